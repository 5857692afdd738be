/*
 * Parses the text of an edit buffer piece by piece, and writes on the pieces and into the node
 * tree what the parser finds. ReadRawChar feeds the base class with characters and remembers the
 * pieces they came from; the hooks mark the pieces read since the last record through Record,
 * which keeps the tree in step through FollowTree. The current node, property, parse state and
 * depth are shared by these hooks. Splitting a piece and switching to or from an include are put
 * off until the next character is read.
 */
#include "project/edit/parse_buffer.h"

#include <cctype>

#include "core/defs/stream.h"
#include "project/edit/source_file.h"
#include "script/model/variable_context.h"

// Places the frame on the first piece with text between piece and last. With a null piece or
// nothing but empty ones, next stays null and ReadRawChar answers -1.
void XiResParseFrame::Start(XiResEditDescriptor* piece, XiResEditDescriptor* last, int32_t start) {
    firstPiece = piece;
    lastPiece = last;
    currentPiece = piece;
    position = start;
    line = 1;
    afterNewline = false;
    enteredPiece = true;
    next = nullptr;
    remaining = 0;
    // Empty pieces (a header, an empty pending piece) are passed over.
    while (currentPiece && currentPiece->GetLength() == 0) {
        if (currentPiece == lastPiece || !currentPiece->GetNext(0)) {
            if (!lastPiece)
                lastPiece = currentPiece;
            return;
        }
        currentPiece = static_cast<XiResEditDescriptor*>(currentPiece->GetNext(0));
    }
    if (currentPiece) {
        next = currentPiece->GetText(*buffer);
        remaining = static_cast<int32_t>(currentPiece->GetLength());
    }
}

XiResParseBufferImp::XiResParseBufferImp(const XiHandle<XiResEditBufferImp>& buffer,
                                         XiResEditDescriptor* first, XiResEditDescriptor* last, int32_t start,
                                         const XiError& errors, const XiResScope& context,
                                         const XiString& fileName)
    : XiResCharStreamImp(errors, XiHandleBase()), fileName_(fileName), context_(context) {
    frame_ = new XiResParseFrame;
    frame_->buffer = buffer;
    frame_->Start(first, last, start);
    markStart_ = markEnd_ = frame_->currentPiece;
    // Parsing can begin in the middle of a buffer: the first piece supplies the parent, node,
    // state and depth that held when it was recorded.
    if (first) {
        currentNode_ = first->parent;
        currentProperty_ = first->node;
        parseState_ = first->parseState == 0 ? 1 : first->parseState;
        depth_ = first->depth;
    }
    if (currentNode_.IsEmpty()) {
        if (XiResDescriptorListInfo* list = buffer->GetCurrentContext())
            currentNode_ = list->root;
    }
    XiResCharStreamImp::depth_ = depth_;
    if (context_.IsEmpty())
        context_ = XiMake<XiResVariableContextImp>();
}

XiResParseBufferImp::~XiResParseBufferImp() {
    delete frame_;
    delete pendingFrame_;
    for (int32_t i = 0; i < includeStack_.GetCount(); ++i)
        delete static_cast<XiResParseFrame*>(includeStack_.At(i));
    if (currentNode_.IsSet())
        currentNode_->ClearSourceReferences();
}

void XiResParseBufferImp::Run() {
    XiResEditBufferImp& buffer = FrameBuffer();
    // Includes can replace the frame during the loop, so the buffer is held here to make sure the
    // hook is released on the same one.
    XiHandle<XiResEditBufferImp> keep(&buffer);
    buffer.SuppressHook(true);
    while ((FrameHasText() || includeStack_.GetCount() > 0 || pendingFrame_ || GetPushedTokenCount() > 0) &&
           !IsStopped() && currentNode_.IsSet()) {
        ReadNode(currentNode_->GetProperty(), context_, false);
    }
    Flush();
    buffer.SuppressHook(false);
    if (GetSymbols().IsSet())
        GetSymbols()->ClearDefinedThisPass();
}

// Pushed-back characters were already counted by ReadRawChar: with position at 12 and one pushed
// back, the answer is 11.
int32_t XiResParseBufferImp::GetCurrentPosition() const {
    int32_t pushed = (pushedChar_ != -1 ? 1 : 0) + (pushedChar2_ != -1 ? 1 : 0);
    return frame_->position - pushed;
}

bool XiResParseBufferImp::AreAllPropertiesAttached() const {
    for (XiResEditDescriptor* p = frame_->buffer->FirstPiece(); p; p = p->Next())
        if (p->startsDefinition && p->node.IsSet() && !p->node->IsRoot() && !p->node->GetParentPointer())
            return false;
    return true;
}

// Separates the recorded front of a piece from its unread rest. With 4 of 10 characters read, the
// front piece takes the 4, while the current piece goes on with the other 6 and loses its node. At
// a piece boundary nothing is cut, but the marks still move, so the next record starts here.
void XiResParseBufferImp::Split() {
    splitPending_ = false;
    XiResEditDescriptor* piece = frame_->currentPiece;
    if (piece && frame_->next && frame_->remaining > 0 &&
        frame_->remaining < static_cast<int32_t>(piece->GetLength())) {
        auto* front = static_cast<XiResEditDescriptor*>(FrameBuffer().SplitAt(frame_->position));
        if (front) {
            piece->startsDefinition = 0;
            piece->node.Reset();
            piece->startedNodes.RemoveAll();
            piece->parent = front->GetParentAfter();
            if (frame_->firstPiece == piece)
                frame_->firstPiece = front;
        }
    }
    markStart_ = markEnd_ = piece;
}

// Hands out the next byte, or -1 at the end of the frame's text. Work left over by Record,
// OpenInclude and CloseInclude is done first, so the hooks still see the old piece and buffer
// until then.
int32_t XiResParseBufferImp::ReadRawChar() {
    if (pendingFrame_) {
        if (splitPending_)
            Split();
        includeStack_.Append(frame_);
        frame_ = pendingFrame_;
        pendingFrame_ = nullptr;
        markStart_ = markEnd_ = frame_->currentPiece;
        readCount_ = 0;
    }
    if (returnPending_ && includeStack_.GetCount() > 0) {
        if (splitPending_)
            Split();
        returnPending_ = false;
        FrameBuffer().SetFullReparsePending(false);
        delete frame_;
        frame_ = static_cast<XiResParseFrame*>(includeStack_.RemoveAt(includeStack_.GetCount() - 1));
        markStart_ = markEnd_ = frame_->currentPiece;
        readCount_ = 0;
    }
    XiResParseFrame& f = *frame_;
    if (!f.next)
        return -1;
    // Counting the line one character late keeps a newline on the line it ends.
    if (f.afterNewline) {
        ++f.line;
        f.afterNewline = false;
    }
    const int32_t c = static_cast<uint8_t>(*f.next);
    if (c == '\n')
        f.afterNewline = true;
    if (splitPending_)
        Split();
    // Pieces of the last three characters, in a ring, so Record can look back past two pushed-back
    // ones.
    readPieces_[readCount_ % 3] = f.currentPiece;
    ++readCount_;
    ++f.position;
    --f.remaining;
    f.enteredPiece = false;
    if (f.remaining > 0) {
        ++f.next;
        return c;
    }
    // The end of a piece: on to the next one that holds text.
    XiResEditDescriptor* previous = f.currentPiece;
    for (;;) {
        XiResEditDescriptor* next = f.currentPiece->Next();
        if (f.currentPiece == f.lastPiece || !next) {
            if (!f.lastPiece)
                f.lastPiece = f.currentPiece;
            f.next = nullptr;
            return c;
        }
        f.currentPiece = next;
        if (next->GetLength() > 0)
            break;
    }
    f.next = f.currentPiece->GetText(*f.buffer);
    f.remaining = static_cast<int32_t>(f.currentPiece->GetLength());
    f.enteredPiece = true;
    if (splitPending_ && std::isspace(static_cast<unsigned char>(*f.next))) {
        XiResEditDescriptor* piece = f.currentPiece;
        piece->parent = previous->parent;
        piece->node = previous->node;
        piece->parseState = previous->parseState;
        piece->textType = previous->textType;
        piece->depth = previous->depth;
        piece->startedNodes.RemoveAll();
        for (int32_t i = 0; i < previous->startedNodes.GetCount(); ++i)
            piece->startedNodes.Append(previous->startedNodes.At(i));
        piece->startsDefinition = 0;
    }
    return c;
}

// Loads the included file and prepares a frame for it, which ReadRawChar enters at the next
// character. Until then frame_ is the including one, so the directive is recorded there. False
// means there is no file list, path, file or edit buffer.
bool XiResParseBufferImp::OpenInclude(const XiString& name) {
    XiResEditBufferImp& buffer = FrameBuffer();
    XiResFileListImp* files = buffer.GetFileList();
    if (!files)
        return false;
    const XiString path = files->FindInIncludePath(name);
    if (path.IsEmpty())
        return false;
    bool isVirtual = false;
    XiHandle<XiResFileImp> included = files->GetFile(path, nullptr, isVirtual);
    if (included.IsEmpty())
        return false;
    XiResFileImp* including = buffer.GetFile();
    if (including)
        including->NotifyIncludeOpened(included.Get());
    included->SetIncludingFile(including);
    XiString listName;
    buffer.GetListName(listName);
    included->LoadResourceInfo(currentNode_, files, listName, context_, true);
    const XiHandle<XiResEditBufferImp>& target = included->GetEditBuffer();
    if (target.IsEmpty())
        return false;
    delete pendingFrame_;
    pendingFrame_ = new XiResParseFrame;
    pendingFrame_->buffer = target;
    pendingFrame_->Start(target->FirstPiece(), nullptr, 0);
    return true;
}

bool XiResParseBufferImp::CloseInclude() {
    if (includeStack_.GetCount() == 0)
        return false;
    returnPending_ = true;
    return true;
}

void XiResParseBufferImp::GetReference(XiResErrorReference& out) {
    XiString path;
    XiString list;
    if (XiResFileImp* file = FrameBuffer().GetFile())
        path = file->GetFullPath();
    else
        path = fileName_;
    FrameBuffer().GetListName(list);
    out = XiMake<XiResFileReferenceImp>(path, static_cast<uint32_t>(frame_->line), list);
}

// ---- recording ----

void XiResParseBufferImp::RequestFullReparse() {
    FrameBuffer().SetFullReparsePending(true);
}

// Marks the pieces from markStart_ to the one holding the last character used. With readCount_ at
// 7 and one character pushed back, last is 5 and slot 2 names the piece. Directly after a frame
// switch no character has been read, so the current piece serves.
void XiResParseBufferImp::Record(int32_t textType) {
    const int32_t pushed = (pushedChar_ != -1 ? 1 : 0) + (pushedChar2_ != -1 ? 1 : 0);
    const int32_t last = readCount_ - 1 - pushed;
    if (last >= 0 && readCount_ - last <= 3)
        markEnd_ = readPieces_[last % 3];
    else
        markEnd_ = frame_->currentPiece ? frame_->currentPiece : frame_->lastPiece;
    splitPending_ = true;
    bool startsNew = parseState_ == kXiParseHead;
    for (XiResEditDescriptor* p = markStart_; p; p = p->Next()) {
        if (p->GetLength() > 0) {
            RecordPiece(p, textType, startsNew);
            if (!p->IsBlank(FrameBuffer()))
                startsNew = false;
        }
        if (p == markEnd_)
            break;
    }
}

void XiResParseBufferImp::RecordPiece(XiResEditDescriptor* p, int32_t textType, bool startsNew) {
    // Blank pieces get no node and return before FollowTree, so white space does not affect the
    // tree.
    if (p->IsBlank(FrameBuffer())) {
        p->depth = depth_;
        p->parseState = parseState_;
        p->textType = kXiTextDefinition;
        p->startsDefinition = 0;
        p->node.Reset();
        return;
    }
    // A macro name already recorded for the property it starts keeps that
    // record (its end must not clear where the definition began).
    if (inMacro_ && startedCount_ > 0 && startedCount_ - 1 < p->startedNodes.GetCount() &&
        p->startedNodes.At(startedCount_ - 1).Get() == currentProperty_.Get())
        return;
    const XiResNode oldParent = p->parent;
    const XiResNode oldNode = p->node;
    const bool oldStarted = p->startsDefinition != 0;
    p->parent = currentNode_;
    p->parseState = parseState_;
    p->textType = textType;
    p->depth = depth_;
    p->startsDefinition = startsNew ? 1 : 0;
    // One macro name can start several nodes, so they go into startedNodes by their running
    // number, and a second parse replaces the old entry in place.
    if (inMacro_) {
        if (startedCount_ < p->startedNodes.GetCount()) {
            p->startedNodes.RemoveAt(startedCount_);
            p->startedNodes.InsertAt(currentProperty_, startedCount_);
        } else {
            p->startedNodes.Append(currentProperty_);
        }
    } else {
        p->node = currentProperty_;
    }
    FollowTree(p, oldParent, oldNode, oldStarted);
}

// Searches backwards for the nearest child of the current node, to place the new one after it.
// Reaching the current node's own piece means there is none before, and the empty result leads to
// position 0.
XiResNode XiResParseBufferImp::FindSibling(XiResEditDescriptor* piece) const {
    for (XiResEditDescriptor* p = piece->Prev(); p; p = p->Prev()) {
        if (p->node.IsEmpty())
            continue;
        if (p->node.Get() == currentNode_.Get())
            return XiResNode();
        if (p->node.Get() != currentProperty_.Get() && p->node->GetParentPointer() == currentNode_.Get())
            return p->node;
    }
    return XiResNode();
}

// Brings the tree in line with what was just recorded on a piece. An unchanged node is at most
// moved to its new parent; a node whose definition started here but is gone is removed, unless the
// parse is inside it; a newly started one is inserted.
void XiResParseBufferImp::FollowTree(XiResEditDescriptor* p, const XiResNode& oldParent,
                                     const XiResNode& oldNode, bool oldStarted) {
    const XiResNode& prop = currentProperty_;
    auto siblingPosition = [&]() {
        XiResNode sibling = FindSibling(p);
        return sibling.IsSet() ? static_cast<int32_t>(sibling->GetPosition()) + 1 : 0;
    };
    if (prop.IsSet() && prop.Get() == oldNode.Get()) {
        if (oldParent.Get() != currentNode_.Get() && oldParent.IsSet() &&
            oldParent->IndexOf(prop.Get()) != -1) {
            oldParent->RemoveChild(prop);
            currentNode_->InsertChildSorted(siblingPosition(), prop, kXiLinkParent, 0);
        }
        return;
    }
    if (oldNode.IsSet() && oldStarted && oldNode.Get() != currentNode_.Get() &&
        !IsAncestorOrSelf(oldNode.Get(), currentNode_.Get())) {
        if (XiResNodeImp* parent = oldNode->GetParentPointer())
            XiResNode(parent)->RemoveChild(oldNode);
    }
    if (!p->startsDefinition || prop.IsEmpty() || currentNode_->IndexOf(prop.Get()) != -1)
        return;
    // A composite goes in at once, before its children arrive. Others wait for Flush, which
    // OnNodeEnd calls after the value.
    if (prop->GetKind() == kXiKindComposite) {
        currentNode_->InsertChildSorted(siblingPosition(), prop, kXiLinkParent, 0);
        return;
    }
    pendingChild_ = prop;
    pendingParent_ = currentNode_;
    pendingAfter_ = FindSibling(p);
}

bool XiResParseBufferImp::IsAncestorOrSelf(const XiResNodeImp* node, const XiResNodeImp* of) {
    for (const XiResNodeImp* p = of; p; p = p->GetParentPointer())
        if (p == node)
            return true;
    return false;
}

void XiResParseBufferImp::Flush() {
    if (pendingChild_.IsEmpty())
        return;
    const int32_t position =
        pendingAfter_.IsSet() ? static_cast<int32_t>(pendingAfter_->GetPosition()) + 1 : 0;
    if (pendingParent_->IndexOf(pendingChild_.Get()) == -1)
        pendingParent_->InsertChildSorted(position, pendingChild_, kXiLinkParent, 0);
    pendingChild_.Reset();
    pendingParent_.Reset();
    pendingAfter_.Reset();
}

// ---- hooks ----

void XiResParseBufferImp::OnSyntaxError() {
    Flush();
    Record(kXiTextError);
    if (parseState_ == kXiParseValue) {
        parseState_ = kXiParseHead;
        currentProperty_.Reset();
    }
    RequestFullReparse();
}

void XiResParseBufferImp::OnDirective() {
    Record(kXiTextDirective);
    RequestFullReparse();
}

void XiResParseBufferImp::OnRedefinition() {
    Record(kXiTextRedefinition);
}

void XiResParseBufferImp::OnComment() {
    Record(kXiTextComment);
    RequestFullReparse();
}

// Begins a definition. When the piece already carried a node with the same keyword and name that
// still has a parent, that node is put in place of the new one through the reference, so the tree
// keeps its object.
void XiResParseBufferImp::OnNodeStart(XiResNode& node) {
    if (valueDepth_ > 0)
        return;
    Flush();
    // The piece of the node's name: the first one with text since the last
    // record, which may lie after several blank pieces (never beyond the
    // piece being read).
    XiResEditDescriptor* reading = frame_->currentPiece ? frame_->currentPiece : frame_->lastPiece;
    XiResEditDescriptor* p = markStart_;
    while (p && (p->GetLength() == 0 || p->IsBlank(FrameBuffer())) && p != reading && p->Next())
        p = p->Next();
    if (p && node.IsSet()) {
        XiResNode old = p->node;
        if (inMacro_)
            old = startedCount_ < p->startedNodes.GetCount()
                      ? XiResNode::Cast(p->startedNodes.At(startedCount_))
                      : XiResNode();
        if (old.IsSet() && old.Get() != node.Get() && old->GetParentPointer() &&
            old->GetKeywordId() == node->GetKeywordId() &&
            old->GetProperty()->GetName().CompareString(node->GetProperty()->GetName(), true) == 0)
            node = old;
    }
    currentProperty_ = node;
    Record(kXiTextDefinition);
    // This follows Record, so the head is marked with the outer node and depth, and what comes
    // next with the inner ones.
    if (node.IsSet() && node->GetKind() == kXiKindComposite) {
        currentNode_ = node;
        currentProperty_.Reset();
        ++depth_;
        RequestFullReparse();
    } else {
        const XiResKeywordId id = node.IsSet() ? node->GetKeywordId() : 0;
        // No value is awaited for these ids, for 1002 only while its value is empty, so the next
        // thing read is again a head.
        if (id == 1045 || (id == 1002 && node->GetValue().IsEmpty())) {
            parseState_ = kXiParseHead;
            currentProperty_.Reset();
        } else {
            parseState_ = kXiParseValue;
        }
    }
    if (inMacro_)
        ++startedCount_;
}

void XiResParseBufferImp::OnCompositeEnd() {
    if (valueDepth_ > 0)
        return;
    Flush();
    currentProperty_.Reset();
    // Recorded before stepping out: an empty property with the composite as parent is how the
    // editing code recognises a closing brace.
    Record(kXiTextDefinition);
    if (currentNode_.IsSet() && currentNode_->GetParentPointer())
        currentNode_ = XiResNode(currentNode_->GetParentPointer());
    --depth_;
    RequestFullReparse();
    if (inMacro_)
        ++startedCount_;
}

void XiResParseBufferImp::OnNodeEnd() {
    if (valueDepth_ > 0)
        return;
    Flush();
    // The value's pieces are recorded while the property and value state still stand; the resets
    // come after.
    Record(kXiTextDefinition);
    parseState_ = kXiParseHead;
    currentProperty_.Reset();
}

void XiResParseBufferImp::OnMacroExpanded() {
    // A macro met inside another adds to the same count, because the text holds the outer name
    // alone.
    if (inMacro_)
        return;
    inMacro_ = true;
    startedCount_ = 0;
}
