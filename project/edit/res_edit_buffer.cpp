/*
 * Keeps the pieces of an edited script text in step with the tree of resource nodes that the text
 * defines. An edit arrives in DescriptorsChanged, is widened to whole definitions by ReparseChange
 * and goes through RunParse to XiResParseBufferImp; a large edit leads to a reparse of everything
 * instead. Removed pieces take their nodes out of the tree in OnRemoved. One text can have several
 * lists of pieces, one per context, and symbolTables_ runs parallel to them by index. The flags
 * reparsing_ and fullReparsePending_ keep a change from starting a second parse, and a single node
 * client is shared by the roots of the lists.
 */
#include "project/edit/res_edit_buffer.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/xin_services.h"
#include "project/edit/parse_buffer.h"
#include "project/edit/source_file.h"

namespace {

// Null, and a node without a property, count as not composite, so callers can pass the bare
// pointer of an empty handle.
bool IsComposite(const XiResNodeImp* node) {
    return node && node->GetProperty().IsSet() && node->GetProperty()->GetKind() == kXiKindComposite;
}

// The walk starts at the parent, so a node is not its own ancestor. A null ancestor is never
// found, since the loop ends before it would compare one.
bool IsAncestor(const XiResNodeImp* ancestor, const XiResNodeImp* node) {
    for (const XiResNodeImp* p = node ? node->GetParentPointer() : nullptr; p; p = p->GetParentPointer())
        if (p == ancestor)
            return true;
    return false;
}

// Null for an empty entry, which stands for the end of a composite rather than for a missing
// value.
XiResNodeImp* StartedAt(const XiResEditDescriptor& piece, int32_t index) {
    return piece.startedNodes.AtAs<XiResNodeImp>(index);
}

// Steps a composite counter over one entry: a composite opens, an empty
// entry closes (never below 0).
void Count(const XiResNodeImp* entry, int32_t& depth) {
    // A set entry that is not composite leaves the depth alone, as it opens no body that a later
    // empty entry would close.
    if (!entry) {
        if (depth > 0)
            --depth;
    } else if (IsComposite(entry)) {
        ++depth;
    }
}

} // namespace

// ---- pieces ----

void XiResEditDescriptor::GetForeColor(XiColor& out) const {
    // textType is the index, so the order of the colors has to follow the text type values, and
    // the bound of 5 has to move with the six entries. A type outside 0 to 5 gets the same color
    // as type 1.
    static const uint32_t kColors[] = {0xFF0000, 0x80000000, 0x0000FF, 0x008000, 0x808080, 0xFF0000};
    out.Set(textType >= 0 && textType <= 5 ? kColors[textType] : 0x80000000);
}

// The other piece must be a XiResEditDescriptor, as the cast is unchecked. Entries of startedNodes
// are appended, so the result matches the source only if this piece had none before.
void XiResEditDescriptor::CopyFrom(const XiEditDescriptor& other) {
    XiEditDescriptor::CopyFrom(other);
    const auto& from = static_cast<const XiResEditDescriptor&>(other);
    parent = from.parent;
    node = from.node;
    parseState = from.parseState;
    textType = from.textType;
    startsDefinition = from.startsDefinition;
    depth = from.depth;
    for (int32_t i = 0; i < from.startedNodes.GetCount(); ++i)
        startedNodes.Append(from.startedNodes.At(i));
}

XiResEditDescriptor* XiResEditDescriptor::Prev() const {
    XiEditDescriptor* prev = GetPrev();
    // The header has no predecessor of its own.
    return prev && prev->GetPrev() ? static_cast<XiResEditDescriptor*>(prev) : nullptr;
}

bool XiResEditDescriptor::HasNode(const XiResNodeImp* n) const {
    // Without this test null would match a piece that has no node, or one whose entries include
    // the end of a composite.
    if (!n)
        return false;
    if (node.Get() == n)
        return true;
    for (int32_t i = 0; i < startedNodes.GetCount(); ++i)
        if (StartedAt(*this, i) == n)
            return true;
    return false;
}

// True if a node the piece holds lies below n at any level. Holding n itself is not enough,
// because IsAncestor begins at the parent.
bool XiResEditDescriptor::IsInside(const XiResNodeImp* n) const {
    if (IsAncestor(n, node.Get()))
        return true;
    for (int32_t i = 0; i < startedNodes.GetCount(); ++i)
        if (StartedAt(*this, i) && IsAncestor(n, StartedAt(*this, i)))
            return true;
    return false;
}

// Carries the count of open composites from one piece to the next. Pieces that merely continue a
// definition, or hold another kind of text, are passed over so that a composite split over several
// pieces is counted once.
void XiResEditDescriptor::TrackDepth(int32_t& counter) const {
    if (!startsDefinition || textType != kXiTextDefinition)
        return;
    if (IsComposite(node.Get())) {
        ++counter;
    } else if (node.IsEmpty()) {
        // Reaching 0 ends the step at once. With a counter of 1, a piece that closes the composite
        // and then starts another one leaves 0, where counting its entries as well would bring it
        // back to 1 and hide the end from the caller.
        if (counter > 0 && --counter == 0)
            return;
    }
    for (int32_t i = 0; i < startedNodes.GetCount(); ++i)
        Count(StartedAt(*this, i), counter);
}

// Tells whether n's composite is closed once this piece has been read, with counter holding the
// composites still open from the pieces before. What counts depends on where n is: if it is the
// piece's node, all entries follow it; if it is an entry, only the later ones do; otherwise the
// piece's own node is counted first.
bool XiResEditDescriptor::ClosesNode(const XiResNodeImp* n, int32_t& counter) const {
    int32_t from = 0;
    if (node.Get() != n) {
        int32_t at = -1;
        for (int32_t i = 0; i < startedNodes.GetCount(); ++i)
            if (StartedAt(*this, i) == n) {
                at = i;
                break;
            }
        if (at >= 0) {
            from = at + 1;
        } else if (IsComposite(node.Get())) {
            ++counter;
        } else if (node.IsEmpty() && textType == kXiTextDefinition) {
            // An empty node closes a composite only in definition text; in a comment or directive
            // it just means that no node belongs to the piece.
            if (counter > 0 && --counter == 0)
                return true;
        }
    }
    for (int32_t i = from; i < startedNodes.GetCount(); ++i)
        Count(StartedAt(*this, i), counter);
    return counter == 0;
}

int32_t XiResEditDescriptor::DepthAfter(const XiResNodeImp* n) const {
    // Starts at 1 for n's own open body. With entries n, a composite, empty, empty, the count goes
    // 1, 2, 1, 0, so n is closed within the piece. If n is not among the entries, all of them are
    // counted.
    int32_t counter = 1;
    int32_t from = 0;
    for (int32_t i = 0; i < startedNodes.GetCount(); ++i)
        if (StartedAt(*this, i) == n)
            from = i + 1;
    for (int32_t i = from; i < startedNodes.GetCount(); ++i)
        Count(StartedAt(*this, i), counter);
    return counter;
}

// Follows the entries to find the parent that applies behind the piece. A set entry supplies its
// own parent; an empty one moves up a level only if the item before it was empty too. For a node A
// under P under Q, the entries A, empty, empty give P, then P again, then Q.
XiResNode XiResEditDescriptor::GetParentAfter() const {
    XiResNode p = parent;
    const XiResNodeImp* last = node.Get();
    bool lastEmpty = node.IsEmpty();
    for (int32_t i = 0; i < startedNodes.GetCount(); ++i) {
        XiResNodeImp* e = StartedAt(*this, i);
        if (e) {
            p = XiResNode(e->GetParentPointer());
        } else if (lastEmpty && p.IsSet()) {
            p = XiResNode(p->GetParentPointer());
        }
        last = e;
        lastEmpty = e == nullptr;
    }
    (void)last;
    return p;
}

void XiResEditDescriptor::OnRemoved(XiEditBufferImp& base) {
    // Only the piece that starts a definition stands for its node. Losing a later piece of the
    // same definition leaves the node in the tree.
    if (!startsDefinition || node.IsEmpty())
        return;
    auto& buffer = static_cast<XiResEditBufferImp&>(base);
    XiResEditDescriptor* next = Next();
    bool blank = true;
    const char* text = GetText(buffer);
    for (uint32_t i = 0; i < GetLength(); ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n')
            blank = false;
    // Losing just blanks in front of a definition does not remove it: the next piece of the same
    // node becomes its start, and the tree stays as it is.
    if (blank && next && next->node.Get() == node.Get()) {
        next->startsDefinition = 1;
        return;
    }
    // Holds handles rather than pointers, because the nodes are still compared and asked for their
    // children after the tree and the pieces have let go of them.
    XiHandleArray removed(10);
    removed.Append(node);
    // If the hook is already suppressed the tree is left alone, and only the records in the pieces
    // are cleared below. Because suppression is taken here only when it was off, switching it off
    // again afterwards cannot end a caller's suppression.
    if (!buffer.IsHookSuppressed()) {
        buffer.SuppressHook(true);
        if (parent.IsSet())
            parent->RemoveChild(node);
        for (int32_t i = 0; i < startedNodes.GetCount(); ++i) {
            XiResNodeImp* e = StartedAt(*this, i);
            if (e && e->GetParentPointer()) {
                removed.Append(startedNodes.At(i));
                XiResNode(e->GetParentPointer())->RemoveChild(XiResNode(e));
            }
        }
        buffer.SuppressHook(false);
    }
    // Matches a removed node or a direct child of one, and sets child for the latter so that the
    // caller can add it to the list. That is how deeper levels are reached: with A removed, a
    // piece of its child B adds B, and a later piece of B's child C then matches through B. It
    // relies on a parent's piece coming before those of its children.
    auto isRemovedOrChild = [&](const XiResNodeImp* n, bool& child) {
        child = false;
        for (int32_t r = 0; r < removed.GetCount(); ++r) {
            XiResNodeImp* gone = removed.AtAs<XiResNodeImp>(r);
            if (n == gone)
                return true;
            if (n && gone->IndexOf(n) != -1) {
                child = true;
                return true;
            }
        }
        return false;
    };
    for (XiResEditDescriptor* p = this; p; p = p->Next()) {
        bool child = false;
        if (p->node.IsSet() && isRemovedOrChild(p->node.Get(), child)) {
            if (child)
                removed.Append(p->node);
            p->node.Reset();
            p->parent.Reset();
        } else if (p->parent.IsSet() && isRemovedOrChild(p->parent.Get(), child)) {
            p->node.Reset();
            p->parent.Reset();
        }
        // Runs backwards because RemoveAt moves the later entries down. Empty entries stay, as
        // they mark ends of composites and not nodes.
        for (int32_t i = p->startedNodes.GetCount() - 1; i >= 0; --i) {
            XiResNodeImp* e = StartedAt(*p, i);
            if (e && isRemovedOrChild(e, child)) {
                if (child)
                    removed.Append(p->startedNodes.At(i));
                p->startedNodes.RemoveAt(i);
            }
        }
        // The first later piece that still has a node or entries ends the walk. If its own node
        // was cleared, its first set entry moves up to take that place, along with that entry's
        // parent, and leaves the list so that it is not recorded twice.
        if (p != this && (p->node.IsSet() || p->startedNodes.GetCount() > 0)) {
            if (p->node.IsEmpty()) {
                for (int32_t i = 0; i < p->startedNodes.GetCount(); ++i) {
                    if (XiResNodeImp* e = StartedAt(*p, i)) {
                        p->node = XiResNode(e);
                        p->parent = XiResNode(e->GetParentPointer());
                        p->startedNodes.RemoveAt(i);
                        break;
                    }
                }
            }
            break;
        }
    }
}

// ---- node client ----

void XiResEditBufferResNodeClientImp::NodeUpdated(const XiResNode& node, const XiResNodeUpdate& notice) {
    // Notices are dropped when there is no buffer to receive them or the notice itself is empty.
    if (buffer_ && notice.IsSet())
        buffer_->OnNodeUpdated(node, notice->Node, notice->Change, notice->Kind);
}

bool XiResEditBufferResNodeClientImp::NodeChanged() {
    return buffer_ ? buffer_->IsIgnoringNodeNotices() : false;
}

// ---- the buffer ----

XiResEditBufferImp::XiResEditBufferImp(XiResFileListImp* fileList, XiResFileImp* file)
    : fileList_(fileList), file_(file), errors_(XiMake<XiErrorImp>()) {}

XiResEditBufferImp::~XiResEditBufferImp() {
    // The roots can outlive the buffer, so the client is taken off each of them first. Detach
    // follows because other holders of the handle may still keep the client alive.
    if (nodeClient_.IsSet()) {
        for (int32_t i = 0; i < GetListCount(); ++i) {
            auto* list = static_cast<XiResDescriptorListInfo*>(GetListAt(i));
            if (list && list->root.IsSet())
                list->root->RemoveClient(nodeClient_.Get());
        }
        nodeClient_->Detach();
    }
}

XiDescriptorListInfo* XiResEditBufferImp::MakeListInfo(const XiString& name) {
    return new XiResDescriptorListInfo(name, XiResNode(), false, XiResScope());
}

XiResDescriptorListInfo* XiResEditBufferImp::MakeList(const XiString& name, const XiResNode& root,
                                                      bool isMainFile, const XiResScope& context) {
    // The client is made with the first root and shared by later lists. Each AddClient here needs
    // its RemoveClient when the list goes, which SelectContext, RemoveList and the destructor see
    // to.
    if (root.IsSet()) {
        if (nodeClient_.IsEmpty())
            nodeClient_ = XiMake<XiResEditBufferResNodeClientImp>(this);
        root->AddClient(XiResNodeClient(nodeClient_));
    }
    return new XiResDescriptorListInfo(name, root, isMainFile, context);
}

XiEditDescriptor* XiResEditBufferImp::MakeDescriptor(uint32_t offset, uint16_t height) {
    auto* piece = new XiResEditDescriptor(offset, static_cast<int16_t>(height));
    // Until a parse records something better, a new piece belongs to the root of the current
    // context. It counts as definition text only if there is a file with no resource infos; with
    // no file at all it starts as an error.
    if (XiResDescriptorListInfo* list = GetCurrentContext())
        piece->parent = list->root;
    piece->textType = file_ && file_->GetResourceInfoCount() == 0 ? kXiTextDefinition : kXiTextError;
    return piece;
}

void XiResEditBufferImp::SelectContext(int32_t index, const XiString& name, const XiResNode& root,
                                       bool isMainFile, const XiResScope& context) {
    assert(index >= 0);
    XiDescriptorListInfo* old = GetCurrentList();
    auto* entry = static_cast<XiResDescriptorListInfo*>(GetListAt(index));
    XiResDescriptorListInfo* replaced = nullptr;
    // An entry is kept only while both its name and its root are the same. Any other difference in
    // the arguments does not replace it, so a kept entry goes on with the context it was made
    // with.
    if (!entry || std::strcmp(entry->GetName().c_str(), name.c_str()) != 0 ||
        entry->root.Get() != root.Get()) {
        if (entry && entry->root.IsSet() && nodeClient_.IsSet())
            entry->root->RemoveClient(nodeClient_.Get());
        // Deleted only at the very end: the replaced entry may also be the old current list, whose
        // pieces are the source of the copy below.
        replaced = entry;
        entry = MakeList(name, root, isMainFile, context);
        PlaceList(index, entry);
    }
    SetCurrentList(entry);
    // A list without a header has no pieces yet. It copies them from the list that was current, or
    // else from the first other one that has some, so edits already made to the text carry over.
    // Failing that, one piece covers the whole loaded text, and an empty text gets none.
    if (!entry->GetHeader()) {
        XiDescriptorListInfo* source = old;
        for (int32_t i = 0; !source && i < GetListCount(); ++i)
            if (GetListAt(i) && GetListAt(i) != entry && GetListAt(i)->GetHeader())
                source = GetListAt(i);
        if (source && source->GetHeader()) {
            entry->CopyFrom(*this, *source);
        } else {
            entry->Init(*this);
            if (GetLoadedLength() > 0) {
                XiEditDescriptor* piece = MakeDescriptor(0, 1);
                piece->SetLoaded(GetLoadedLength());
                entry->Find(0);
                piece->LinkAfter(*entry->GetFinger());
            }
        }
    }
    delete replaced;
    SelectSymbolTable(index, name);
}

void XiResEditBufferImp::SelectSymbolTable(int32_t index, const XiString& name) {
    // Fills the gap so that table and list share an index. Selecting 2 when there are no tables
    // appends two placeholders at 0 and 1, then the named table at 2; a placeholder is replaced
    // once its index is selected under another name.
    while (symbolTables_.GetCount() < index)
        symbolTables_.Append(XiMake<XiResSymbolTableImp>(XiString()));
    if (symbolTables_.GetCount() == index) {
        symbolTables_.Append(XiMake<XiResSymbolTableImp>(name));
    } else if (symbolTables_.AtAs<XiResSymbolTableImp>(index)->GetName().NotEquals(name)) {
        symbolTables_.RemoveAt(index);
        symbolTables_.InsertAt(XiMake<XiResSymbolTableImp>(name), index);
    }
    symbolTable_ = XiResSymbolTable::Cast(symbolTables_.At(index));
}

void XiResEditBufferImp::SelectList(int32_t index, const XiString& name) {
    XiEditBufferImp::SelectList(index, name);
    SelectSymbolTable(index, name);
}

void XiResEditBufferImp::RemoveList(int32_t index) {
    // The client has to leave the root before the base class removes the list, since the root is
    // reached through it. The table at the same index goes too, or the later tables would no
    // longer line up with their lists.
    if (auto* list = static_cast<XiResDescriptorListInfo*>(GetListAt(index)))
        if (list->root.IsSet() && nodeClient_.IsSet())
            list->root->RemoveClient(nodeClient_.Get());
    XiEditBufferImp::RemoveList(index);
    if (index >= 0 && index < symbolTables_.GetCount()) {
        if (symbolTables_.At(index).Get() == symbolTable_.Get())
            symbolTable_.Reset();
        symbolTables_.RemoveAt(index);
    }
}

void XiResEditBufferImp::SetEditor(const XiHandle<XiBufferEditorImp>& editor) {
    XiEditBufferImp::SetEditor(editor);
    if (editor.IsSet() && file_)
        SetEditorReadOnly(file_->IsReadOnly());
}

void XiResEditBufferImp::SetModified(bool modified) {
    // The file hears only of real changes of state, not of repeated calls with the same value.
    if (modified == IsModified())
        return;
    XiEditBufferImp::SetModified(modified);
    if (file_)
        file_->NotifyModifiedChanged(this);
}

bool XiResEditBufferImp::Undo() {
    // The flag stays up until a reparse left pending has run, so node changes made by that reparse
    // fall under it as well as those of the undo itself. Redo follows the same order.
    ignoreNodeNotices_ = 1;
    const bool done = XiEditBufferImp::Undo();
    FlushReparse();
    ignoreNodeNotices_ = 0;
    return done;
}

bool XiResEditBufferImp::Redo() {
    ignoreNodeNotices_ = 1;
    const bool done = XiEditBufferImp::Redo();
    FlushReparse();
    ignoreNodeNotices_ = 0;
    return done;
}

void XiResEditBufferImp::FlushReparse() {
    // The pending flag is cleared only after the reparse, so DescriptorsChanged ignores changes
    // reported in the meantime.
    if (!fullReparsePending_ || reparsing_)
        return;
    if (file_)
        file_->ReparseResources();
    else
        FullReparse();
    fullReparsePending_ = 0;
}

void XiResEditBufferImp::DescriptorsChanged(XiEditDescriptor* first, int32_t position,
                                            XiEditDescriptor* last) {
    XiDescriptorListInfo* editing = GetEditingList();
    // Changes made by a running parse must not start another, and a pending full reparse will
    // cover this change anyway.
    if (reparsing_ || fullReparsePending_ || !editing)
        return;
    XiDescriptorListInfo* current = GetCurrentList();
    if (editing == current) {
        ReparseChange(first, position, last);
        return;
    }
    // Another context of the same text (the file read as an include of
    // another resource, say): its nodes follow too, parsed with its own
    // root, variable context and #define table while it is selected.
    int32_t index = 0;
    // The list being edited must be one of the buffer's lists, as the search has no other end.
    while (GetListAt(index) != editing)
        ++index;
    const XiResSymbolTable table = symbolTable_;
    SetCurrentList(editing);
    SelectSymbolTable(index, editing->GetName());
    ReparseChange(first, position, last);
    // The reparse may have replaced lists, so the former one is made current again only if it is
    // still found. Until then its pointer is compared and not followed.
    for (int32_t i = 0; i < GetListCount(); ++i)
        if (GetListAt(i) == current) {
            SetCurrentList(current);
            symbolTable_ = table;
        }
}

void XiResEditBufferImp::ReparseChange(XiEditDescriptor* firstBase, int32_t position,
                                       XiEditDescriptor* lastBase) {
    auto* first = static_cast<XiResEditDescriptor*>(firstBase);
    auto* last = static_cast<XiResEditDescriptor*>(lastBase);
    // A twentieth of the text is the most that is reparsed in place. For 4000 characters that is
    // 200; below 20 characters the limit is 0, so any change with text in it reparses everything.
    // The size is tested again after each widening, since total keeps growing.
    const uint32_t limit = static_cast<uint32_t>(GetLength()) / 20;
    uint32_t total = first->GetLength();
    auto tooLarge = [&]() {
        if (total <= limit)
            return false;
        if (file_)
            file_->ReparseResources();
        else
            FullReparse();
        return true;
    };
    for (XiResEditDescriptor* p = first; p != last && p->Next(); p = p->Next())
        total += p->Next()->GetLength();
    if (tooLarge())
        return;
    // Goes back to the piece that starts the definition, as the parser cannot begin in the middle
    // of one. For pieces of 10, 4 and 3 characters, where only the first starts a definition, a
    // change in the third moves position from 14 to 10 and then to 0.
    while (first->Prev() && first->Prev()->GetLength() > 0 && !first->startsDefinition) {
        first = first->Prev();
        position -= static_cast<int32_t>(first->GetLength());
        total += first->GetLength();
    }
    if (tooLarge())
        return;
    // With no blank on either side of the boundary, the two pieces may now form one token, such as
    // a name typed onto another, so the next piece has to be read as well.
    if (last->GetLength() > 0 && last->Next() && last->Next()->GetLength() > 0) {
        const char end = last->GetText(*this)[last->GetLength() - 1];
        const char begin = last->Next()->GetText(*this)[0];
        if (!std::isspace(static_cast<unsigned char>(end)) &&
            !std::isspace(static_cast<unsigned char>(begin))) {
            last = last->Next();
            total += last->GetLength();
        }
    }
    // Runs on to just before the next piece that starts a definition and has a parent, so that the
    // range does not stop inside a definition or its trailing text.
    while (last->Next() && !(last->Next()->parent.IsSet() && last->Next()->startsDefinition)) {
        last = last->Next();
        total += last->GetLength();
    }
    if (tooLarge())
        return;
    RunParse(first, last, position);
}

void XiResEditBufferImp::RunParse(XiResEditDescriptor* first, XiResEditDescriptor* last, int32_t position) {
    // There must be a current context here, because its variable context is used without a test.
    XiResDescriptorListInfo* list = GetCurrentContext();
    auto parser = XiMake<XiResParseBufferImp>(XiHandle<XiResEditBufferImp>(this), first, last, position,
                                              errors_, list->context, XiString());
    if (symbolTable_.IsSet())
        parser->SetSymbols(symbolTable_);
    // Set around Run because the parse changes pieces and nodes itself, and DescriptorsChanged,
    // FlushReparse and FullReparse all return while it is up. The symbol table is handed in before
    // and taken back after, so #define entries last from one parse to the next.
    reparsing_ = 1;
    parser->Run();
    reparsing_ = 0;
    symbolTable_ = parser->GetSymbols();
}

void XiResEditBufferImp::FullReparse() {
    if (reparsing_ || !GetCurrentContext() || !GetFirstDescriptor())
        return;
    XiDescriptorListInfo* list = GetCurrentList();
    auto* first = FirstPiece();
    XiResEditDescriptor* last = nullptr;
    if (first) {
        // The largest position puts the finger at the end of the list, from where the last piece
        // is taken. A list with no pieces is read from its first descriptor with a null last,
        // which means to the end.
        list->Find(0x7FFFFFFF);
        last = static_cast<XiResEditDescriptor*>(list->GetFinger()->GetNext(0));
    } else {
        first = static_cast<XiResEditDescriptor*>(GetFirstDescriptor());
    }
    RunParse(first, last, 0);
    fullReparsePending_ = 0;
}

void XiResEditBufferImp::ReportIncludeOpened(XiResFileImp* included) {
    if (file_)
        file_->NotifyIncludeOpened(included);
}

// ---- editor support ----

void XiResEditBufferImp::GetAutoIndent(XiString& out, int32_t position) {
    out.Empty();
    int32_t lineStart = position;
    char lastNonBlank = 0;
    // Walking back from the caret, the first character that is not a blank is the last one before
    // the caret on that line. For a line of two tabs and "foo {", the result is two tabs plus
    // kXiIndentWidth spaces.
    while (lineStart > 0 && GetChar(lineStart - 1) != '\n') {
        const char c = GetChar(lineStart - 1);
        if (!lastNonBlank && c != ' ' && c != '\t')
            lastNonBlank = c;
        --lineStart;
    }
    for (int32_t i = lineStart; i < position; ++i) {
        const char c = GetChar(i);
        if (c != ' ' && c != '\t')
            break;
        out += c;
    }
    if (lastNonBlank == '{')
        for (int32_t i = 0; i < kXiIndentWidth; ++i)
            out += ' ';
}

// Compares only the node each piece holds, not its started nodes, so a node found just among those
// gives -1. A null target matches the first piece without a node.
int32_t XiResEditBufferImp::FindNodePosition(const XiResNodeImp* target) {
    int32_t pos = 0;
    for (XiResEditDescriptor* p = FirstPiece(); p; p = p->Next()) {
        if (p->node.Get() == target)
            return pos;
        pos += static_cast<int32_t>(p->GetLength());
    }
    return -1;
}

XiResEditDescriptor* XiResEditBufferImp::PieceAt(int32_t pos) {
    if (!GetCurrentList() || !GetCurrentList()->GetHeader())
        return nullptr;
    // Moves the finger of the current list, so a finger position found earlier does not survive
    // this call.
    GetCurrentList()->Find(pos);
    return static_cast<XiResEditDescriptor*>(GetCurrentList()->GetFinger()->GetFound());
}

void XiResEditBufferImp::GetIncludeNameAt(XiString& out, int32_t position) {
    out.Empty();
    if (position < 0 || position >= GetLength())
        return;
    XiEditDescriptor* finger = FindDescriptor(position);
    auto* piece = static_cast<XiResEditDescriptor*>(finger->GetFound());
    int32_t pos = static_cast<int32_t>(finger->GetFoundPosition());
    if (!piece || piece->textType != kXiTextDirective)
        return;
    // A directive may span several pieces. Going back to its start lets the text be matched from
    // "#include" on, wherever in the directive the position was.
    while (!piece->startsDefinition && piece->Prev()) {
        piece = piece->Prev();
        pos -= static_cast<int32_t>(piece->GetLength());
    }
    const int32_t length = GetLength();
    while (pos < length && std::isspace(static_cast<unsigned char>(GetChar(pos))))
        ++pos;
    static const char kInclude[] = "#include";
    for (int32_t i = 0; i < 8; ++i, ++pos)
        if (pos >= length || GetChar(pos) != kInclude[i])
            return;
    while (pos < length && (GetChar(pos) == ' ' || GetChar(pos) == '\t'))
        ++pos;
    if (pos >= length || GetChar(pos) != '"')
        return;
    // The name ends at the closing quote. If the line ends first, what was read up to there stays
    // in out; a name in angle brackets was already turned away above and gives an empty result.
    for (++pos; pos < length; ++pos) {
        const char c = GetChar(pos);
        if (c == '"' || c == '\n' || c == '\r')
            return;
        out += c;
    }
}

void XiResEditBufferImp::BeginReload() {
    for (int32_t i = 0; i < GetListCount(); ++i) {
        auto* list = static_cast<XiResDescriptorListInfo*>(GetListAt(i));
        if (!list || list->root.IsEmpty())
            continue;
        // Updates are held back before the children go and released by EndReload, so the two calls
        // must come in pairs with the same roots in the lists. Children are removed from the end,
        // which keeps the remaining indexes valid.
        list->root->SuppressUpdates();
        for (int32_t c = list->root->GetChildCount() - 1; c >= 0; --c)
            list->root->RemoveChild(XiResNode(list->root->ChildAt(c)));
    }
}

void XiResEditBufferImp::EndReload() {
    for (int32_t i = 0; i < GetListCount(); ++i) {
        auto* list = static_cast<XiResDescriptorListInfo*>(GetListAt(i));
        if (list && list->root.IsSet())
            list->root->EndUpdate();
    }
}

void XiResEditBufferImp::DumpDescriptors() {
    XinDebugFormat("\n");
    int32_t pos = 0;
    for (XiResEditDescriptor* p = FirstPiece(); p; p = p->Next()) {
        if (p->GetLength() == 0)
            continue;
        XiString prop;
        if (p->node.IsSet())
            prop.Format("Prop %s", p->node->GetProperty()->GetName().c_str());
        else if (p->parent.IsSet())
            prop.Format("Parent %s", p->parent->GetProperty()->GetName().c_str());
        else
            prop = "No Node!";
        // At most 199 characters are shown, with newlines turned into spaces so that each piece
        // stays on one line of output.
        std::string text(p->GetText(*this), p->GetLength() < 199 ? p->GetLength() : 199);
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        XinDebugFormat(
            "Pos %5.5d  Length %5.5d  Offset %5.5d%s  Parse %d  Type %d  Node %8lx Prop %s Parent %8lx "
            "%c Text \"%s\"\n",
            pos, static_cast<int>(p->GetLength()), static_cast<int>(p->GetOffset()), p->IsInAdd() ? "a" : " ",
            p->parseState, p->textType, reinterpret_cast<unsigned long>(p->node.Get()), prop.c_str(),
            reinterpret_cast<unsigned long>(p->parent.Get()), p->startsDefinition ? 'Y' : 'N', text.c_str());
        pos += static_cast<int32_t>(p->GetLength());
    }
}
