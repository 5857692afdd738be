/*
 * Shows a resource's source text as one view of its file's shared edit buffer and offers
 * completion from the definition schema at the caret. Help and completion take the same path:
 * flush the pending reparse, find the text piece at an offset, go from the piece to its node and
 * from the node to its definition. Collecting leaves the start offset and the candidate
 * definitions in members, which the insertion of a pick reads later, so the two must run in that
 * order. Small client objects bring notices from the list window, the buffer and the file back to
 * the editor through plain pointers, which are cleared before the editor lets go of them.
 */
#include "runtime/controls/resource_editor.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "project/project.h"
#include "runtime/controls/typed_key.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/setup_windows.h"
#include "runtime/windows/window.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/res_registry.h"
#include "xi/lib/interface.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/window_ops.h"

namespace {

constexpr const char* kNoDefinitionHelp = "Resource Editor";

// Keys of the completion routing.
constexpr int32_t kKeyLineFeed = 10;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;

// The line feed is left out on purpose: CompletionText walks back over blanks with this test and
// has to stop at the start of the line.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The upper range takes the accented letters of Latin-1 without its multiplication and division
// signs. RouteOf uses the answer to decide whether a key keeps the completion list open, so an
// underscore, for example, closes it.
bool IsLetterOrDigit(int32_t key) {
    return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') ||
           (key >= 0xC0 && key <= 0xFF && key != 0xD7 && key != 0xF7);
}

// Case counts, and the part may stand anywhere in the text.
bool ContainsText(const XiString& text, const char* part) {
    return std::strstr(text.c_str(), part) != nullptr;
}

// Marks the buffer busy with a change made through this view: meanwhile
// it does not write definition-node notices back into the text. The
// previous state is restored on every path.
class BusyMark {
public:
    // The buffer may be null, as OnChar makes a mark even when the editor has no resource buffer.
    // The mark holds no reference, so the caller needs a handle that outlives it; declaring the
    // handle first does that.
    explicit BusyMark(XiResEditBufferImp* buffer) : buffer_(buffer) {
        if (buffer_) {
            // Marks can nest: a key sent to the list from OnChar may lead to InsertCompletion,
            // which makes its own. Going back to the saved state instead of to false keeps the
            // outer mark in force.
            was_ = buffer_->IsIgnoringNodeNotices();
            buffer_->SetIgnoreNodeNotices(true);
        }
    }
    ~BusyMark() {
        if (buffer_)
            buffer_->SetIgnoreNodeNotices(was_);
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    XiResEditBufferImp* buffer_;
    bool was_ = false;
};

// Answers null while the control belongs to no interface.
XinWindow* NativeWindowOf(const XiControlImp& control) {
    XiHandle<XiInterfaceImp> itf;
    control.GetInterface(itf);
    return itf.IsSet() ? itf->GetWindowHandle() : nullptr;
}

// The nearest node that holds both (either may be null).
XiResNodeImp* CommonAncestor(XiResNodeImp* a, XiResNodeImp* b) {
    // A missing node does not count against the other one, so a selection with a node at just one
    // end still gives that node.
    if (!a || !b)
        return a ? a : b;
    // A node counts as its own ancestor, so equal arguments give that node back. The outer loop
    // climbs from a, which makes the first match the deepest shared one.
    for (XiResNodeImp* x = a; x; x = x->GetParentPointer())
        for (XiResNodeImp* y = b; y; y = y->GetParentPointer())
            if (x == y)
                return x;
    // The two nodes belong to separate trees.
    return nullptr;
}

XiResNodeImp* NodeOfPiece(XiResEditDescriptor* piece) {
    return piece ? piece->node.Get() : nullptr;
}

// Null gives null, so a parent pointer can be passed in without a test, also at the root.
const XiResBasePropertyImp* DefinitionOf(const XiResNodeImp* node) {
    return node ? node->GetProperty().Get() : nullptr;
}

// The help keyword a definition gives itself, else its name.
XiString OwnHelp(const XiResBasePropertyImp& definition) {
    return definition.GetText32().IsEmpty() ? definition.GetName() : definition.GetText32();
}

// Looks at direct children and not deeper. Two definition objects with the same id count as the
// same property. The definition must not be null, because its id is read as soon as a child has a
// different one.
bool NodeHolds(const XiResNodeImp& node, const XiResBasePropertyImp* definition) {
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        const XiResBasePropertyImp* child = DefinitionOf(node.ChildAt(i));
        if (child == definition || (child && child->GetId() == definition->GetId()))
            return true;
    }
    return false;
}

} // namespace

// ---- clients ----

void XiCvResourceEditorNotifyCloseClientImp::OnWindowClosed() {
    if (editor_)
        editor_->OnCompletionListClosed();
}

void XiCvResourceEditorEditBufferClientImp::OnBufferChange(int32_t kind, int32_t position, int32_t inserted,
                                                           int32_t deleted) {
    if (editor_)
        editor_->OnBufferChanged(kind, position, inserted, deleted);
}

void XiCvResourceEditorFileClientImp::OnModifiedChanged(XiResEditBufferImp*) {
    if (editor_)
        editor_->UpdateTitle();
}

// ---- construction ----

XiCvResourceEditorImp::XiCvResourceEditorImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    (void)interface;
    IncRef(); // the handles made on the way must not end the editor
    XiCvApplication* application = XiCvApplication::Get();
    if (application) {
        file_ = application->EditInPlace().GetResourceFile();
        requestedResource_ = application->GetResourceName();
    }
    if (file_.IsSet()) {
        // The file's piece list of the requested resource becomes the
        // buffer's current context, so that the editor shows its text.
        (void)file_->SelectResourceInfo(requestedResource_);
        fileClient_ = XiMake<XiCvResourceEditorFileClientImp>(this);
        file_->AddClient(XiHandle<XiResFileClientImp>(fileClient_.Get()));
        AttachToBuffer();
        SetFilePath(file_->GetFullPath());
        ComputeFileLabel();
        // The application needs no test here: file_ can be set only after it was found above.
        const XiHandle<XiResProjectImp>& project = application->EditInPlace().GetResourceProject();
        // Without a project, or when the project does not know the name, resourceName_ stays empty
        // and the title shows the file label alone.
        const int32_t index = project.IsSet() ? project->FindResourceIndex(requestedResource_) : -1;
        if (index >= 0) {
            XiString name, fileName, description, resultType;
            (void)project->GetResourceInfoAt(index, name, fileName, description, resultType);
            resourceName_ = name;
        }
    }
    if (!GetBuffer() || !file_.IsSet() || !file_->GetEditBuffer().IsSet())
        SetReadOnly(true); // nothing to edit: an empty text that stays so
    // Reading the definition after the buffer is attached and the read-only state is set means
    // that whatever its properties set is applied last.
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n); });
    DecRef();
}

XiCvResourceEditorImp::~XiCvResourceEditorImp() {
    // The client exists only if attaching succeeded, so an editor without a file skips this step.
    if (bufferClient_.IsSet())
        DetachFromBuffer();
    if (fileClient_.IsSet()) {
        // Detached before it is removed, so that a notice sent during the removal no longer
        // reaches an editor that is being destroyed.
        fileClient_->Detach();
        if (file_.IsSet())
            file_->RemoveClient(fileClient_.Get());
        fileClient_.Reset();
    }
    // This detaches the close client before it closes the window, so the closing does not call
    // back into the destructor's object.
    CloseCompletionList();
}

// Takes the popup menu's name for itself and leaves the other properties to the text editor. True
// means that the property was used.
bool XiCvResourceEditorImp::ReadProperty(XiResourceImp& node) {
    if (node.GetKeywordId() == kXiKwControlPopupMenu) {
        popupMenuName_ = node.GetName();
        return true;
    }
    return XiResTextEditorImp::ReadProperty(node);
}

// Needs file_ to be set. If the file has no buffer, bufferClient_ stays empty, which is what the
// destructor and DiscardChanges test before they detach.
void XiCvResourceEditorImp::AttachToBuffer() {
    const XiHandle<XiResEditBufferImp>& buffer = file_->GetEditBuffer();
    if (buffer.IsEmpty())
        return;
    bufferClient_ = XiMake<XiCvResourceEditorEditBufferClientImp>(this);
    buffer->AddClient(XiHandle<XiEditBufferClientImp>(bufferClient_.Get()));
    // Attaching as the view also passes the file's read-only state on.
    SetBuffer(XiHandle<XiEditBufferImp>(buffer.Get()));
}

void XiCvResourceEditorImp::DetachFromBuffer() {
    bufferClient_->Detach();
    // The client is taken off whichever buffer the view holds now, so this has to happen before
    // NewBuffer replaces it.
    if (XiEditBufferImp* buffer = GetBuffer())
        buffer->RemoveClient(XiHandle<XiEditBufferClientImp>(bufferClient_.Get()));
    bufferClient_.Reset();
    // An empty buffer of its own, so that the editor never points at the
    // released one.
    NewBuffer();
}

void XiCvResourceEditorImp::ComputeFileLabel() {
    // The full path remains the label when there is no project, when its directory is empty, or
    // when the path is not longer than the directory or does not begin with it.
    fileLabel_ = file_->GetFullPath();
    XiCvApplication* application = XiCvApplication::Get();
    // The conditional yields a handle of its own, which the reference keeps alive until the
    // function ends.
    const XiHandle<XiResProjectImp>& project =
        application ? application->EditInPlace().GetResourceProject() : XiHandle<XiResProjectImp>();
    if (project.IsEmpty())
        return;
    const XiString& directory = project->GetProjectDirectory();
    const int32_t length = directory.GetLength();
    if (length == 0 || fileLabel_.GetLength() <= length)
        return;
    // Mid takes the first and the last index, both included. For the directory "C:\proj" of length
    // 7, Mid(0, 6) gives the first seven characters of the path.
    const XiString head = fileLabel_.Mid(0, length - 1);
    if (head.CompareString(directory, true) != 0)
        return;
    // A directory given with its separator leaves none to skip.
    const char last = directory.c_str()[length - 1];
    const int32_t skip = (last == '/' || last == '\\') ? length : length + 1;
    // With "C:\proj" and "C:\proj\a.res" skip is 8 and the label becomes "a.res". With the
    // directory written as "C:\proj\", length and skip are both 8 and the result is the same.
    fileLabel_ = fileLabel_.Mid(skip, fileLabel_.GetLength() - 1);
}

XiHandle<XiResEditBufferImp>& XiCvResourceEditorImp::GetEditBuffer(XiHandle<XiResEditBufferImp>& out) const {
    XiEditBufferImp* buffer = GetBuffer();
    // The cast below is valid only because of this kind test. A buffer of another kind gives an
    // empty handle, which help and completion take as nothing to work on, and out never keeps an
    // earlier value.
    if (buffer && buffer->IsKindOf(XiResEditBufferImp::StaticTypeId()))
        out = XiHandle<XiResEditBufferImp>(static_cast<XiResEditBufferImp*>(buffer));
    else
        out.Reset();
    return out;
}

// ---- control ----

void XiCvResourceEditorImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvResourceEditorHookImp>(this, out, hookType);
}

void XiCvResourceEditorImp::Refresh() {
    UpdateTitle();
    if (XinWindow* window = NativeWindowOf(*this))
        View().ShowStatus(window, GetFirstVisibleLine());
}

bool XiCvResourceEditorImp::OnContextMenu() {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (!itf)
        return false;
    // Holds the interface until the menu call has returned, in case a command chosen there
    // releases it.
    XiHandle<XiControlImp> keep(itf);
    if (popupMenuName_.IsEmpty())
        return itf->ContextMenu();
    {
        // Brings the buffer's parsed definitions up to date for the menu's
        // commands; what it collects is not needed here.
        XiStringArray names{10}, marked{10};
        XiHandleArray resources{10};
        (void)CollectCompletions(names, marked, resources);
        candidates_.RemoveAll();
    }
    // This may scroll the text sideways, so it comes before the caret point, which is computed
    // from the first visible column.
    KeepCaretColumnVisible();
    const XiPoint caret = View().CaretPoint(GetFirstVisibleColumn());
    itf->ShowPopupMenu(popupMenuName_, caret, GetId());
    return true;
}

void XiCvResourceEditorImp::OnEvent42(XiEvent42Record& record) {
    if (!popupMenuName_.IsEmpty()) {
        (void)OnContextMenu();
        return;
    }
    XiResTextEditorImp::OnEvent42(record);
}

XiString XiCvResourceEditorImp::HelpKeyword() {
    XiHandle<XiResEditBufferImp> buffer;
    if (GetEditBuffer(buffer).IsEmpty() || buffer->GetLength() == 0)
        return XiString(kNoDefinitionHelp);
    // Pieces and nodes may lag behind recent edits until the pending reparse has run, and the
    // lookups below would then find outdated definitions.
    buffer->FlushReparse();
    const XiTextViewState& view = View();
    // Null when no piece is found at the offset.
    auto pieceAt = [&](int32_t offset) -> XiResEditDescriptor* {
        XiEditDescriptor* finger = buffer->FindDescriptor(offset);
        XiEditDescriptor* found = finger ? finger->GetFound() : nullptr;
        if (!found && offset > 0)
            return nullptr;
        return static_cast<XiResEditDescriptor*>(found);
    };
    XiResNodeImp* node = nullptr;
    if (view.sel_start != -1) {
        // The nodes of the pieces from the selection's start to its end.
        XiResEditDescriptor* piece = pieceAt(view.sel_start);
        // Looked up again because pieceAt gives the piece but not the offset at which it begins,
        // and the loop below adds up lengths from that offset.
        XiEditDescriptor* finger = buffer->FindDescriptor(view.sel_start);
        int32_t start = finger ? static_cast<int32_t>(finger->GetFoundPosition()) : 0;
        node = NodeOfPiece(piece);
        XiResNodeImp* last = node;
        // Steps on while the piece ends before the selection does. With pieces of lengths 10 and 5
        // from offset 0 and a selection from 3 to 12, 0 + 10 < 12 moves to the second piece and 10
        // + 5 < 12 stops there. A selection that ends exactly at 10 stays in the first piece.
        // Pieces without a node leave last as it was.
        while (piece && start + static_cast<int32_t>(piece->GetLength()) < view.sel_end) {
            start += static_cast<int32_t>(piece->GetLength());
            piece = piece->Next();
            if (XiResNodeImp* n = NodeOfPiece(piece))
                last = n;
        }
        node = CommonAncestor(node, last);
    } else {
        node = NodeOfPiece(pieceAt(view.caret_offset));
    }
    const XiResBasePropertyImp* definition = DefinitionOf(node);
    if (!definition)
        return XiString(kNoDefinitionHelp);
    // A composite, or a definition with a help keyword of its own, answers for itself. What
    // remains below are simple properties, whose topic depends on the parent.
    if (definition->GetKind() == kXiKindComposite || !definition->GetText32().IsEmpty())
        return OwnHelp(*definition);
    const XiResBasePropertyImp* parent = DefinitionOf(node->GetParentPointer());
    if (!parent)
        return definition->GetName();
    const XiString& name = definition->GetName();
    const XiString& parentName = parent->GetName();
    // A simple property under a parent with "Action" or "List" in its name, or directly under
    // "Window" or "Application", gives its own name. These two list properties are the exception
    // and give the parent's keyword, as do simple properties under any other parent.
    const bool listProperty = name == "ListId" || name == "PerformOnParentList";
    const bool ownTopic = ContainsText(parentName, "Action") || ContainsText(parentName, "List") ||
                          parentName == "Window" || parentName == "Application";
    if (!listProperty && ownTopic)
        return name;
    return OwnHelp(*parent);
}

bool XiCvResourceEditorImp::OnHelp() {
    const XiString keyword = HelpKeyword();
    // HelpKeyword falls back to a definition's name and then to a fixed text, so an empty keyword
    // can come only from a definition without a name.
    if (keyword.IsEmpty())
        return XiResTextEditorImp::OnHelp();
    (void)XinHelpShow(NativeWindowOf(*this), keyword.c_str());
    return true;
}

// ---- file ----

bool XiCvResourceEditorImp::SaveToFile() {
    if (file_.IsEmpty() || file_->GetEditBuffer().IsEmpty())
        return false;
    // An unmodified buffer counts as saved, so the file on disk is left untouched.
    if (!file_->GetEditBuffer()->IsModified())
        return true;
    XiCvApplication* application = XiCvApplication::Get();
    bool saved = false;
    {
        // The guard covers the write alone. Errors gathered there are shown after this block, and
        // only if the save failed.
        XiCvErrorCollectGuard collect;
        saved = file_->Save(application ? application->ErrorHandlers().GetDialogHandler() : XiError(), false);
    }
    if (!saved && application)
        (void)application->FlushCollectedErrors();
    return saved;
}

void XiCvResourceEditorImp::DiscardChanges() {
    if (file_.IsEmpty())
        return;
    // The order matters: the client has to leave the old buffer while the view still holds it,
    // then the file reads its text again, and attaching picks up the buffer the file has after
    // that. In between the view shows an empty buffer.
    if (bufferClient_.IsSet())
        DetachFromBuffer();
    file_->Reload();
    AttachToBuffer();
    UpdateTitle();
}

void XiCvResourceEditorImp::UpdateTitle() {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    // Without a window context there is no variable to write. The title is built anew at the next
    // refresh or change of the modified state.
    if (!itf || itf->GetContext().IsEmpty())
        return;
    // The label "forms\a.res" with the resource "Main" and unsaved edits gives "forms\a.res - Main
    // *".
    XiString title = fileLabel_;
    if (!resourceName_.IsEmpty())
        title += XiString(" - ") + resourceName_;
    XiHandle<XiResEditBufferImp> buffer;
    if (GetEditBuffer(buffer).IsSet() && buffer->IsModified())
        title += " *";
    (void)XiCvLoadWindowVariable(*itf, kXiResourceTitleVariable, XiValue(title));
}

void XiCvResourceEditorImp::OnBufferChanged(int32_t change, int32_t p, int32_t n, int32_t d) {
    (void)change;
    assert(p >= 0 && n >= 0 && d >= 0 && "a buffer edit is a position and two lengths");
    XiTextViewState& view = View();
    // Works on copies, because SetCaret below drops the selection that has to be put back. A
    // replacement is treated as a deletion followed by an insertion at the same position: for p 5,
    // d 10 and n 3, a caret at 20 goes to 10 and then to 13.
    int32_t c = view.caret_offset, s = view.sel_start, e = view.sel_end;
    bool caretMoved = false, selectionChanged = false;
    if (d > 0) {
        // A caret inside the deleted span lands on its start: with p 5 and d 10, a caret at 8 goes
        // to 5. A caret exactly at p does not move, here or for an insertion.
        if (p < c) {
            c = c < p + d ? p : c - d;
            caretMoved = true;
        }
        if (s != -1 && p < e) {
            // A selection wholly behind the deleted span moves along with its text. One that
            // overlaps the span, even in part, is given up, and one that ends at or before p is
            // not touched.
            if (s >= p + d) {
                s -= d;
                e -= d;
            } else {
                s = e = -1;
            }
            selectionChanged = true;
        }
    }
    if (n > 0) {
        if (p < c) {
            c += n;
            caretMoved = true;
        }
        if (s != -1 && e > p) {
            // An insertion inside the selection or exactly at its start clears it; only a
            // selection that begins behind p moves along.
            if (s > p) {
                s += n;
                e += n;
            } else {
                s = e = -1;
            }
            selectionChanged = true;
        }
    }
    // The offsets computed above belong to the changed text, so the line starts must match that
    // text before the caret is set.
    RebuildLineStarts();
    XinWindow* window = NativeWindowOf(*this);
    if (caretMoved)
        SetCaret(c); // also drops the old highlight
    else if (selectionChanged)
        view.ClearSelection(window);
    // Also needed when the selection itself did not change, as SetCaret has dropped it by then.
    if ((caretMoved || selectionChanged) && s != -1) {
        // The anchor is not shifted like the other offsets, so the old one is cleared before the
        // selection is made again.
        view.anchor = -1;
        view.Select(window, s, e, -1);
    }
    XiRect rect;
    GetRect(rect);
    InvalidateRect(rect);
}

// ---- completion ----

bool XiCvResourceEditorImp::CollectCompletions(XiStringArray& names, XiStringArray& markedNames,
                                               XiHandleArray& resources) {
    // Refusing while a list is open protects completionStart_ and candidates_, which belong to
    // that list until it closes.
    if (IsCompletionListOpen() || IsReadOnly())
        return false;
    XiHandle<XiResEditBufferImp> buffer;
    if (GetEditBuffer(buffer).IsEmpty())
        return false;
    buffer->FlushReparse();
    const int32_t caret = View().caret_offset;
    completionStart_ = caret;
    candidates_.RemoveAll();

    XiEditDescriptor* finger = buffer->FindDescriptor(caret);
    XiEditDescriptor* found = finger ? finger->GetFound() : nullptr;
    if (!found && caret > 0) {
        // At the very end of the text the caret belongs to the last piece.
        finger = buffer->FindDescriptor(caret - 1);
        // The finger is replaced together with the piece, because the start offset is read from it
        // below and must belong to the piece that was found.
        found = finger ? finger->GetFound() : nullptr;
    }
    if (!found)
        return false;
    auto* piece = static_cast<XiResEditDescriptor*>(found);
    const int32_t start = static_cast<int32_t>(finger->GetFoundPosition());
    XiResNode node(piece->node);
    // Noted before ClassifyPosition is given the node: values are offered only where the piece had
    // a node of its own, while property names need just a node after the call.
    const bool pieceHasNode = node.IsSet();
    const int32_t code = piece->ClassifyPosition(*buffer, caret, start, node);
    switch (code) {
    case kXiPositionInValue:
        if (!pieceHasNode || node.IsEmpty())
            return false;
        return CollectValues(node, names, resources);
    case kXiPositionAfter:
    case kXiPositionInComposite:
        if (node.IsEmpty())
            return false;
        return CollectPropertyNames(node, names, markedNames);
    default:
        return false;
    }
}

// Sorts the definition's properties by ordinal, leaves out those that cannot be added at this node
// and splits the rest into required ones, which go to markedNames, and others.
bool XiCvResourceEditorImp::CollectPropertyNames(const XiResNode& node, XiStringArray& names,
                                                 XiStringArray& markedNames) {
    const XiResBasePropertyImp* definition = DefinitionOf(node.Get());
    if (!definition)
        return false;
    XiHandleArray collected{10};
    definition->CollectProperties(collected);
    // Offered in the order the schema gives them, not by name.
    std::vector<XiResBasePropertyImp*> children;
    for (int32_t i = 0; i < collected.GetCount(); ++i)
        children.push_back(collected.AtAs<XiResBasePropertyImp>(i));
    // The sort is stable, so properties with equal ordinals stay in the order in which they were
    // collected. Null entries count as ordinal 0 and are skipped in the loop below.
    std::stable_sort(children.begin(), children.end(),
                     [](const XiResBasePropertyImp* a, const XiResBasePropertyImp* b) {
                         return (a ? a->GetOrdinal() : 0) < (b ? b->GetOrdinal() : 0);
                     });
    for (XiResBasePropertyImp* child : children) {
        if (!child || child->IsHidden())
            continue;
        // A property that may occur once is no longer offered when the node already holds it; a
        // repeatable one stays on offer.
        if (!child->IsRepeatable() && NodeHolds(*node, child))
            continue;
        (child->IsRequired() ? markedNames : names).Append(child->GetName());
        // Candidates stand in schema order with both groups mixed, while the list shows the plain
        // names before the marked ones. A position in the list is therefore no index into this
        // array, and InsertCompletion searches by name.
        candidates_.Append(XiHandle<XiResBasePropertyImp>(child));
    }
    return true;
}

bool XiCvResourceEditorImp::CollectValues(const XiResNode& node, XiStringArray& names,
                                          XiHandleArray& resources) {
    (void)resources;
    // Values add nothing to candidates_, so InsertCompletion puts a picked value into the text as
    // it is, without parentheses or braces.
    const XiResBasePropertyImp* definition = DefinitionOf(node.Get());
    if (!definition)
        return false;
    switch (definition->GetKind()) {
    case kXiKindBoolean:
        names.Append(XiString("True"));
        names.Append(XiString("False"));
        return true;
    case kXiKindKeyword:
        definition->GetKeywordNames(names);
        return true;
    case kXiKindName:
    case kXiKindExpression:
        // The definition scopes of this system list no resources, and the
        // application offers no scope of its own: nothing to offer.
        return true;
    default:
        return false;
    }
}

void XiCvResourceEditorImp::OpenCompletionList() {
    if (IsCompletionListOpen() || IsReadOnly())
        return;
    XiStringArray names{10}, markedNames{10};
    XiHandleArray resources{10};
    if (!CollectCompletions(names, markedNames, resources))
        return;
    // True from collecting may still mean an empty offer, as for names and expressions, and no
    // window is made for that. candidates_ is empty here as well, since a name was added with
    // every candidate.
    if (names.GetCount() == 0 && markedNames.GetCount() == 0 && resources.GetCount() == 0)
        return;
    XiCvApplication* application = XiCvApplication::Get();
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    if (!application || !itf)
        return;
    // Keeps the editor alive while the list window is created and shown.
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiCvDDLWindowImp> list;
    {
        XiCvErrorCollectGuard collect;
        XiHandle<XiResProjectImp> project;
        application->FindProjectOf(project, XiString());
        XiResource definition;
        if (project.IsSet())
            project->FindResourceOfKind(definition, XiString(kXiCompletionWindowName), kXiTypeWindowResource,
                                        XiString("Window"), 0);
        // Without the window's definition the errors gathered so far are shown and the completion
        // state stays closed.
        if (definition.IsEmpty()) {
            (void)application->FlushCollectedErrors();
            return;
        }
        XiHandle<XiWindowImp> owner;
        itf->GetWindow(owner);
        list = XiMake<XiCvDDLWindowImp>(definition.Get(), owner, XiString(), XiResAction(), XiResAction(),
                                        XiString());
        // Moves the defined rectangle, so it has to come before Show.
        PlaceList(*list);
        for (int32_t i = 0; i < names.GetCount(); ++i)
            list->AddItem(names.At(i), 0, 0);
        for (int32_t i = 0; i < markedNames.GetCount(); ++i)
            list->AddItem(markedNames.At(i), 0, 1);
        // The list gets the plain editor pointer, which OnListPick casts back to this same class.
        list->SetSelectCallback(this, &XiCvResourceEditorImp::OnListPick);
        XiCvPrepareWindowContext(list->GetCvInterface(), true);
        const bool opened = list->Show();
        (void)application->FlushCollectedErrors();
        // completionList_ is not set yet, so dropping the candidates is enough to be back in the
        // closed state.
        if (!opened) {
            candidates_.RemoveAll();
            return;
        }
    }
    // The list and its close client are stored together, and only after the window has opened,
    // which keeps the rule that CheckCompletionState asserts.
    completionList_ = list;
    closeClient_ = XiMake<XiCvResourceEditorNotifyCloseClientImp>(this);
    list->AddNotifyCloseClient(XiHandle<XiNotifyCloseClientImp>(closeClient_.Get()));
    CheckCompletionState();
    // Keys have to keep arriving at the editor, whose OnChar passes them on to the list, so the
    // editor's window is made active again after the list has opened.
    if (XinWindow* window = NativeWindowOf(*this))
        XinWindowActivate(window);
    if (XinWindow* task = XinWindowTaskGet())
        XinWindowBringToTop(task);
}

void XiCvResourceEditorImp::PlaceList(XiCvDDLWindowImp& list) {
    const XiTextViewState& view = View();
    XiRect text;
    GetTextRect(text);
    XinPoint offset{};
    // With the caret in column 12, the first visible column 2, a character width of 8 and a left
    // edge of 4, this gives (12 - 2) * 8 + 4 = 84.
    offset.horizontal = (view.caret_col - GetFirstVisibleColumn()) * view.char_width + text.left;
    offset.vertical = (view.caret_line + 1) * view.line_height + text.top + 8;
    // The offset so far is relative to the editor's window; this turns it into coordinates of the
    // task window.
    if (XinWindow* window = NativeWindowOf(*this))
        XinWindowPointsTranslate(window, XinWindowTaskGet(), &offset, 1);
    XiCvInterfaceImp& listInterface = list.GetCvInterface();
    XiRect rect = listInterface.GetDefinitionRect();
    // The size is taken before the edges move, so the window keeps it. A definition from 10 to 110
    // with an offset of 84 comes to lie from 94 to 194.
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    rect.left += offset.horizontal;
    rect.top += offset.vertical;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    listInterface.SetDefinitionRect(rect);
}

void XiCvResourceEditorImp::OnListPick(void* editor, const XiString* selection) {
    if (editor && selection)
        static_cast<XiCvResourceEditorImp*>(editor)->InsertCompletion(*selection);
}

void XiCvResourceEditorImp::InsertCompletion(const XiString& text) {
    XiHandle<XiResEditBufferImp> buffer;
    if (GetEditBuffer(buffer).IsEmpty())
        return;
    XiHandle<XiControlImp> keep(this);
    BusyMark busy(buffer.Get());
    // Detached first, because a close notice arriving now would run OnCompletionListClosed and
    // empty candidates_, which are still needed below.
    if (closeClient_.IsSet())
        closeClient_->Detach();
    completionList_.Reset();
    closeClient_.Reset();
    buffer->BeginGroup();
    // Limited to the length, as the text may have become shorter since the list opened.
    const int32_t start = std::min(completionStart_, buffer->GetLength());
    const int32_t caret = View().caret_offset;
    // Removes what was typed while the list was open. If it opened at 40 and "Ti" was typed, the
    // caret is at 42 and two characters go. A pick of a plain property "Title" then inserts
    // "Title(  )" at 40 and puts the caret at 47, between the two blanks.
    if (caret > start)
        buffer->Delete(start, caret - start, true);

    // The default for values: the bare text with the caret behind it. A candidate of the same name
    // replaces both below.
    XiString inserted = text;
    int32_t caretOffset = text.GetLength();
    const XiResBasePropertyImp* picked = nullptr;
    for (int32_t i = 0; i < candidates_.GetCount() && !picked; ++i) {
        auto* candidate = candidates_.AtAs<XiResBasePropertyImp>(i);
        if (candidate && candidate->GetName().Equals(text))
            picked = candidate;
    }
    // Runs after the deletion, since the layout depends on the characters that now stand before
    // start.
    if (picked)
        inserted = CompletionText(*buffer, start, *picked, caretOffset);
    // Not earlier: picked points to a definition that this array holds.
    candidates_.RemoveAll();

    buffer->InsertText(inserted, start, true);
    buffer->EndGroup();
    // SetCaret gets an offset in the new text, so the line starts are rebuilt first.
    RebuildLineStarts();
    SetCaret(start + caretOffset);
    XiRect rect;
    GetRect(rect);
    InvalidateRect(rect);
}

XiString XiCvResourceEditorImp::CompletionText(XiEditBufferImp& buffer, int32_t start,
                                               const XiResBasePropertyImp& definition, int32_t& caretOffset) {
    const XiString& name = definition.GetName();
    XiString out = name;
    if (definition.GetKind() == kXiKindComposite) {
        // The blanks before the name, back to and including the line feed
        // that starts its line; at the very start of the text one is supplied.
        int32_t p = start;
        // IsSpace stops at a line feed, so p ends at the first blank of the line or right behind
        // other text.
        while (p > 0 && IsSpace(buffer.GetChar(p - 1)))
            --p;
        bool lineFeed = false;
        if (p == 0) {
            lineFeed = true;
        } else if (buffer.GetChar(p - 1) == '\n') {
            // The name is the first thing on its line, so the line feed is taken into the copied
            // blanks and the body gets a deeper line of its own.
            lineFeed = true;
            --p;
        }
        XiString space;
        // Supplies the missing line feed when the blanks reach the start of the text: two leading
        // blanks give a line feed and two blanks. If the text itself begins with a line feed, the
        // loop below copies that one. Testing start first avoids reading a character from an empty
        // buffer.
        if (p == 0 && (start == 0 || buffer.GetChar(0) != '\n'))
            space += '\n';
        for (int32_t i = p; i < start; ++i)
            space += buffer.GetChar(i);
        out += " {";
        // For a name behind a line feed and four blanks, the body line gets those four plus
        // kXiIndentWidth more, the caret goes there, and the closing brace lines up with the name.
        // Behind other text and one blank, the result stays on the line as the name, " {", two
        // blanks and "}", with the caret between the blanks.
        out += space;
        if (lineFeed)
            for (int32_t i = 0; i < kXiIndentWidth; ++i)
                out += ' ';
        caretOffset = out.GetLength();
        out += space;
        out += "}";
        return out;
    }
    // A property without a value needs nothing typed between its parentheses, so the caret goes
    // behind them.
    if (definition.GetKind() == kXiKindNone) {
        out += "()";
        caretOffset = out.GetLength();
        return out;
    }
    out += "( ";
    caretOffset = out.GetLength();
    out += " )";
    return out;
}

void XiCvResourceEditorImp::CheckCompletionState() const {
    assert(completionList_.IsSet() == closeClient_.IsSet() && "an open list has its close client");
}

// Does nothing when no list is open, so the mouse and key handlers call it without asking first.
void XiCvResourceEditorImp::CloseCompletionList() {
    CheckCompletionState();
    if (completionList_.IsEmpty())
        return;
    // The members are cleared and the client is detached before Close runs, so code called during
    // the closing already sees the closed state. The local handle keeps the list alive until then.
    XiHandle<XiCvDDLWindowImp> list = completionList_;
    completionList_.Reset();
    if (closeClient_.IsSet()) {
        closeClient_->Detach();
        list->RemoveNotifyCloseClient(closeClient_.Get());
        closeClient_.Reset();
    }
    (void)list->Close(true);
    candidates_.RemoveAll();
}

// Clears the same state as CloseCompletionList but does not call Close, as the window is already
// closing.
void XiCvResourceEditorImp::OnCompletionListClosed() {
    completionList_.Reset();
    if (closeClient_.IsSet())
        closeClient_->Detach();
    closeClient_.Reset();
    candidates_.RemoveAll();
}

// ---- input routing ----

void XiCvResourceEditorImp::RouteKeyToList(const XiKeyEvent& key) {
    if (completionList_.IsEmpty())
        return;
    XinWindow* window = completionList_->GetNativeWindow();
    if (!window)
        return;
    // The key may pick an entry, and InsertCompletion then resets completionList_. This handle
    // keeps the list alive until the call has returned.
    XiHandle<XiCvDDLWindowImp> keep = completionList_;
    XiCvSendCharacter(window, key);
}

XiCvResourceEditorImp::KeyRoute XiCvResourceEditorImp::RouteOf(int32_t key) {
    switch (key) {
    case kKeyLineFeed:
    case kKeyEnter:
    case kXiKeyUp:
    case kXiKeyDown:
    case kXiKeyPageUp:
    case kXiKeyPageDown:
        return KeyRoute::kListOnly;
    case kKeyEscape:
        return KeyRoute::kCloseAndConsume;
    // These keys move the caret in the text, so the list is closed before the editor handles them.
    case kXiKeyRight:
    case kXiKeyLeft:
        return KeyRoute::kCloseThenEditor;
    case kXiKeyInsert:
        return KeyRoute::kEditorOnly;
    case kXiKeyCompletion:
        return KeyRoute::kBoth;
    default:
        // Letters and digits go to the list and into the text, and a later pick replaces what they
        // added. Other characters, such as a blank or a parenthesis, end the completion and are
        // then typed normally.
        return IsLetterOrDigit(key) ? KeyRoute::kBoth : KeyRoute::kCloseThenEditor;
    }
}

bool XiCvResourceEditorImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& event) {
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiResEditBufferImp> buffer;
    GetEditBuffer(buffer);
    BusyMark busy(buffer.Get());
    if (!IsCompletionListOpen()) {
        if (event.key == kXiKeyCompletion)
            OpenCompletionList();
        // If the completion key has just opened the list, control goes on to the switch, where
        // that key is routed to both list and editor. If nothing opened, the text editor handles
        // the key as usual.
        if (!IsCompletionListOpen())
            return XiResTextEditorImp::OnChar(control, event);
    }
    switch (RouteOf(event.key)) {
    case KeyRoute::kListOnly:
        RouteKeyToList(event);
        return false;
    case KeyRoute::kCloseAndConsume:
        CloseCompletionList();
        return true;
    case KeyRoute::kCloseThenEditor:
        CloseCompletionList();
        return XiResTextEditorImp::OnChar(control, event);
    case KeyRoute::kEditorOnly:
        return XiResTextEditorImp::OnChar(control, event);
    case KeyRoute::kBoth:
        RouteKeyToList(event);
        return XiResTextEditorImp::OnChar(control, event);
    }
    return false;
}

void XiCvResourceEditorImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& event) {
    if (event.tag == kXiCmdOpenCompletion) {
        OpenCompletionList();
        return;
    }
    XiResTextEditorImp::OnCommand(control, event);
}

bool XiCvResourceEditorImp::OnMouseDown(XiMouseEvent& event) {
    // The click may move the caret, and the span from completionStart_ to the caret would then no
    // longer be what was typed for the completion.
    CloseCompletionList();
    return XiResTextEditorImp::OnMouseDown(event);
}

bool XiCvResourceEditorImp::OnMouseUp(XiMouseEvent& event) {
    CloseCompletionList();
    return XiResTextEditorImp::OnMouseUp(event);
}

bool XiCvResourceEditorImp::OnMouseDoubleClick(XiMouseEvent& event) {
    CloseCompletionList();
    return XiResTextEditorImp::OnMouseDoubleClick(event);
}

bool XiCvResourceEditorImp::OnMouseWheel(XiMouseEvent& event) {
    // While the list is open the wheel belongs to it, and the text does not scroll even if the
    // list has no native window.
    if (completionList_.IsEmpty())
        return XiResTextEditorImp::OnMouseWheel(event);
    if (XinWindow* window = completionList_->GetNativeWindow()) {
        // Holds the list while its window handles the event, as RouteKeyToList does for keys.
        XiHandle<XiCvDDLWindowImp> keep = completionList_;
        XinEvent wheel{};
        wheel.type = XinEventMouseWheel;
        wheel.v.wheel.shift = event.shift ? 1 : 0;
        wheel.v.wheel.control = event.control ? 1 : 0;
        wheel.v.wheel.delta = event.wheel_delta;
        wheel.v.wheel.v = event.point.vertical;
        wheel.v.wheel.h = event.point.horizontal;
        xi_event(window, &wheel);
    }
    return true;
}

// ---- registration ----

void RegisterResourceEditor() {
    RegisterResMakeInfo(kXiTypeResourceEditor, &XiCvMakeControl<XiCvResourceEditorImp>);
}
