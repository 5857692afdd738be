#pragma once

#include <cstdint>

#include "core/object.h"

// What an edit buffer needs of the text editor attached to it. The editor
// control of the GUI layers implements it; the buffer holds the editor
// through a plain, uncounted pointer and calls these operations only while
// the editor is attached, from the user-interface thread.
class XiBufferEditorImp : public XiImp {
public:
    // Sets the scroll extents from the buffer's line count and updates the
    // scroll bars; called after an undo or redo step.
    virtual void RecalcExtents() = 0;
    // Recomputes the table of line starts from the buffer's pieces (a last
    // line without a newline counts too); called after an undo or redo step.
    virtual void RebuildLineTable() = 0;
    // Moves the caret to the text position.
    virtual void SetCaretPosition(int32_t position) = 0;
    // Stores the read-only flag and refreshes the display.
    virtual void SetReadOnly(bool readOnly) = 0;
    // Repaints the editor's whole area: its rectangle is invalidated in the
    // window of the interface that holds it (nothing while it is detached
    // from an interface). Called after an undo or redo step.
    virtual void RepaintAll() = 0;

    // Closes the window that shows the editor, as a user would, without
    // the question about unsaved changes once the buffer's prompt is
    // cleared; nothing for an editor outside a window.
    virtual void CloseWindow() {}

    // The editor's state word; the project's source files close an
    // editor's window when it is 0.
    int32_t GetEditorState() const noexcept { return editorState_; }

protected:
    int32_t editorState_ = 0; // kept by the editor itself
};
