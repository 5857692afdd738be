#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/string.h"
#include "xi/base/font.h"
#include "xi/controls/tree/node_elements.h"

struct XI_TEXT;
struct XinEvent;
struct XinWindow;

// The editable text of a tree row: a sunken frame with a text editor over
// it. Idle, the editor only draws the text; with the tree's editing focus
// it takes the row's mouse, keys, timer and scroll-bar events. A
// multi-line field wraps and grows to five lines, then scrolls.
class XiNodeFieldElementImp : public XiNodeElementImp {
    XI_TYPE_KIND(XiNodeFieldElementImp, XiNodeElementImp)

public:
    static constexpr int32_t kMaxLines = 5;

    XiNodeFieldElementImp(int32_t width, const XiFontHandle& font, bool multiLine);
    ~XiNodeFieldElementImp() override;

    // The shown and committed text; an editor keeps its selection.
    void SetText(const XiString& text) override;
    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override;
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
    void PlaceEdit(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                   bool selected) override;
    void ResumeEdit() override;
    void SuspendEdit() override;
    void OnMouseUp(const XiHierControlHandle& control, const XiHierNodeHandle& node, bool inside,
                   XiMouseEvent& mouse) override;
    // Takes the editing focus first when it does not have it.
    void OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                     XiMouseEvent& mouse) override;
    void OnDoubleClick(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                       XiMouseEvent& mouse) override;
    bool OnMouseMove(const XiHierControlHandle& control, const XiHierNodeHandle& node, bool inside,
                     XiMouseEvent& mouse) override;
    // Enter, control keys and, in a one-line field, the page keys go on to
    // the tree; everything else to the editor.
    bool OnChar(XiKeyEvent& key) override;
    bool StartEdit(const XiHierNodeHandle& node) override;
    // Commits the edited text; the node hears of a change.
    bool EndEdit(const XiHierNodeHandle& node) override;
    bool OnEditorScroll(XiNotifyEvent& record) override;
    bool OnTimer(int32_t id) override;
    // Cut, copy and paste while editing.
    void OnCommand(const XiHierControlHandle& control, int32_t command) override;

    void Revert() { SetText(XiString(committedText_)); }
    bool HasSelection() const;
    const XiString& GetDisplayText() const noexcept { return displayText_; }
    const XiString& GetCommittedText() const noexcept { return committedText_; }
    int32_t GetLines() const noexcept { return lines_; }
    int32_t GetTextWidth() const noexcept { return textWidth_; }
    bool IsEditing() const;
    XI_TEXT* GetEditor() const noexcept { return editor_; }

private:
    void Create(XinWindow* window, bool multiLine, const XiRect& clip);
    void Destroy();
    // Loads the shown text into an idle editor placed at the point.
    void PrepareIdle(const XiPoint& at, const XiRect& clip);
    bool Send(XinEvent& event, bool click);
    void SendMouse(uint32_t type, const XiMouseEvent& mouse);
    int32_t LineHeight() const;
    // The selected characters of the active editor; empty when none.
    XiString Selected() const;

    XiString displayText_;
    XiString committedText_;
    XiFontHandle font_;
    XiColor textColor_;
    XiColor backColor_ = 0xFFFFFFu;
    XI_TEXT* editor_ = nullptr;
    XinWindow* editorWindow_ = nullptr;
    bool buttonDown_ = false;
    bool clickStarted_ = false;
    XiString editedText_;
    int32_t selectionStart_ = 0, selectionEnd_ = 0;
    int32_t textWidth_;
    int32_t lines_ = 1;
    bool multiLine_;
};
