#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "core/string.h"
#include "editors/res_text_editor.h"
#include "project/edit/edit_buffer.h"
#include "project/edit/res_edit_buffer.h"
#include "project/edit/source_file.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/dropdown_window.h"
#include "xi/classes/window.h"

class XiCvInterfaceImp;
class XiCvResourceEditorImp;
class XiResBasePropertyImp;
class XiResourceImp;

// The definition type code of the resource editor control.
constexpr XiResKeywordId kXiTypeResourceEditor = 3943;
// The menu command and the key that open the completion list.
constexpr int32_t kXiCmdOpenCompletion = 200;
constexpr int32_t kXiKeyCompletion = 338; // F8
// The window resource that shows the completion list.
constexpr XiResKeywordId kXiTypeWindowResource = 3113;
inline constexpr const char* kXiCompletionWindowName = "EditorDropDown";
// The variable of the editor's window that shows the title.
inline constexpr const char* kXiResourceTitleVariable = "res_name";

// Ends the editor's completion state when the list window closes by itself.
class XiCvResourceEditorNotifyCloseClientImp : public XiNotifyCloseClientImp {
    XI_TYPE_OWN(XiCvResourceEditorNotifyCloseClientImp)

public:
    explicit XiCvResourceEditorNotifyCloseClientImp(XiCvResourceEditorImp* editor) noexcept
        : editor_(editor) {}
    void OnWindowClosed() override;
    void Detach() noexcept { editor_ = nullptr; }

private:
    XiCvResourceEditorImp* editor_; // not counted; the editor owns this client
};

// Keeps the editor's caret and selection in step with edits made through
// other views of the shared buffer.
class XiCvResourceEditorEditBufferClientImp : public XiEditBufferClientImp {
    XI_TYPE_OWN(XiCvResourceEditorEditBufferClientImp)

public:
    explicit XiCvResourceEditorEditBufferClientImp(XiCvResourceEditorImp* editor) noexcept
        : editor_(editor) {}
    void OnBufferChange(int32_t kind, int32_t position, int32_t inserted, int32_t deleted) override;
    void Detach() override { editor_ = nullptr; }
    void OnBufferDestroyed() override {}

private:
    XiCvResourceEditorImp* editor_; // not counted; null once detached
};

// Keeps the editor's title current when the file's modified state changes.
class XiCvResourceEditorFileClientImp : public XiResFileClientImp {
    XI_TYPE_OWN(XiCvResourceEditorFileClientImp)

public:
    explicit XiCvResourceEditorFileClientImp(XiCvResourceEditorImp* editor) noexcept : editor_(editor) {}
    void OnModifiedChanged(XiResEditBufferImp* buffer) override;
    void OnIncludeOpened(XiResFileImp*) override {}
    void OnNotification3(XiResFileImp*) override {}
    void OnFileWritten(XiResFileImp*) override {}
    void OnNotification5() override {}
    void Detach() noexcept { editor_ = nullptr; }
    void OnNotification6() override {}

private:
    XiCvResourceEditorImp* editor_; // not counted; null once detached
};

// The runtime editor of one resource's script source: the text editor of a
// window definition, shown over the shared edit buffer of the file that the
// application has chosen for editing (its current resource file). It is a
// view and a client of that buffer and a client of the file: edits made
// through another view move this view's caret and selection, a change of
// the modified state rewrites the window's "res_name" variable, saving
// writes the file and reverting reads it again. F8 or command 200 offers
// the property names or values the definition schema allows at the caret
// in a drop-down list window; a pick is inserted with the braces or
// parentheses its property needs.
//
// Without a current resource file the editor shows an empty, read-only
// text: Save answers false, Revert and completion do nothing.
//
// Completion list states: closed (no list window, no close client, no
// candidates) and open (the list window with the close client registered;
// the candidates are the property definitions the list offers, possibly
// none for value lists). GUI thread only.
class XiCvResourceEditorImp : public XiResTextEditorImp {
    XI_TYPE_KIND(XiCvResourceEditorImp, XiResTextEditorImp)

public:
    XiCvResourceEditorImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvResourceEditorImp() override;
    XiCvResourceEditorImp(const XiCvResourceEditorImp&) = delete;
    XiCvResourceEditorImp& operator=(const XiCvResourceEditorImp&) = delete;

    // The buffer this editor works on; empty without a current resource file.
    XiHandle<XiResEditBufferImp>& GetEditBuffer(XiHandle<XiResEditBufferImp>& out) const;
    const XiHandle<XiResFileImp>& GetFile() const noexcept { return file_; }
    const XiString& GetResourceName() const noexcept { return resourceName_; }
    const XiString& GetFileLabel() const noexcept { return fileLabel_; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenuName_; }

    // ---- control ----
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // The title, then the status line of the editor's window.
    void Refresh() override;
    // The context-menu key: the popup menu at the caret; without a name of
    // its own, the interface's answer.
    bool OnContextMenu() override;
    // A context menu asked for at a point opens at the caret when the
    // editor has a menu of its own; else the interface's menu.
    void OnEvent42(XiEvent42Record& record) override;
    // Context help on the definition under the caret; false when no
    // keyword results.
    bool OnHelp() override;
    // The help keyword ShowHelp shows; "Resource Editor" outside any definition.
    XiString HelpKeyword();

    // ---- file ----
    // Writes the file when the buffer is modified; true when nothing had
    // to be written. False without a file or when writing fails (the
    // collected errors are shown).
    [[nodiscard]] bool SaveToFile() override;
    // Drops the edits: the file is read again into a fresh buffer, which
    // this editor then shows.
    void DiscardChanges() override;
    // Writes file label, " - " resource name and " *" while modified into
    // the window's "res_name" variable, when there is one.
    void UpdateTitle();
    // An edit made through another view at position: inserted characters
    // added, deleted ones removed.
    void OnBufferChanged(int32_t change, int32_t position, int32_t inserted, int32_t deleted);

    // ---- completion ----
    // Fills the collections with what the schema allows at the caret; false
    // when a list is open, the editor is read-only or nothing can be
    // completed there.
    bool CollectCompletions(XiStringArray& names, XiStringArray& markedNames, XiHandleArray& resources);
    void OpenCompletionList();
    // The list's pick: replaces what was typed since the list opened.
    void InsertCompletion(const XiString& text);
    void CloseCompletionList();
    void OnCompletionListClosed();
    bool IsCompletionListOpen() const noexcept { return completionList_.IsSet(); }
    const XiHandle<XiCvDDLWindowImp>& GetCompletionList() const noexcept { return completionList_; }
    const XiHandleArray& GetCandidateProperties() const noexcept { return candidates_; }

    // ---- input routing ----
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& event) override;
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& event) override;
    bool OnMouseDown(XiMouseEvent& event) override;
    bool OnMouseUp(XiMouseEvent& event) override;
    bool OnMouseDoubleClick(XiMouseEvent& event) override;
    bool OnMouseWheel(XiMouseEvent& event) override;

private:
    bool ReadProperty(XiResourceImp& node);
    void AttachToBuffer();
    void DetachFromBuffer();
    void ComputeFileLabel();
    void RouteKeyToList(const XiKeyEvent& event);
    bool CollectPropertyNames(const XiResNode& node, XiStringArray& names, XiStringArray& markedNames);
    bool CollectValues(const XiResNode& node, XiStringArray& names, XiHandleArray& resources);
    static void OnListPick(void* editor, const XiString* selection);
    // Moves the list window's defined rectangle below the caret.
    void PlaceList(XiCvDDLWindowImp& list);
    // The text a pick of the definition inserts at start, and where the
    // caret goes in it.
    static XiString CompletionText(XiEditBufferImp& buffer, int32_t start,
                                   const XiResBasePropertyImp& definition, int32_t& caretOffset);
    // Where a key goes while the completion list is open.
    enum class KeyRoute { kListOnly, kCloseAndConsume, kCloseThenEditor, kEditorOnly, kBoth };
    static KeyRoute RouteOf(int32_t key);
    // Debug check of the completion list state: the list window and its
    // close client are held together or not at all.
    void CheckCompletionState() const;

    XiHandle<XiResFileImp> file_;               // the application's current resource file
    XiString resourceName_;                     // the resource's own name; empty when unknown
    XiString fileLabel_;                        // the path, relative below the project directory
    XiString requestedResource_;                // the name the application asked for
    XiHandle<XiCvDDLWindowImp> completionList_; // the open list; empty when none
    XiHandle<XiCvResourceEditorNotifyCloseClientImp> closeClient_; // registered with the open list
    int32_t completionStart_ = 0;                                  // caret when the list opened
    XiHandleArray candidates_{10}; // XiResBasePropertyImp offered, in list order
    XiString popupMenuName_;       // the control's popup menu; empty: none
    XiHandle<XiCvResourceEditorEditBufferClientImp> bufferClient_; // registered with the buffer
    XiHandle<XiCvResourceEditorFileClientImp> fileClient_;         // registered with the file
};

// The editor's hook: a refresh of its window refreshes the editor.
using XiCvResourceEditorHookImp = XiCvKindHook<XiCvResourceEditorImp>;

// Registers the editor's creator under its type code.
void RegisterResourceEditor();
