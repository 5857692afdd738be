// Changes of definition nodes written back into the text of a project-aware
// edit buffer.
#include <cctype>
#include <string>

#include "core/defs/keyword.h"
#include "project/edit/res_edit_buffer.h"

namespace {

// A null node and a root both give 0, and a child of the root gives 1; WriteAddition uses the
// target's count as the indent level of the node it adds below it.
int32_t CountAncestors(const XiResNodeImp* node) {
    int32_t count = 0;
    for (const XiResNodeImp* p = node ? node->GetParentPointer() : nullptr; p; p = p->GetParentPointer())
        ++count;
    return count;
}

// Steps from the node up to the root, 0 when the node is the root.
int32_t DepthBelow(const XiResNodeImp* node, const XiResNodeImp* root) {
    int32_t depth = 0;
    for (const XiResNodeImp* p = node; p && p != root; p = p->GetParentPointer())
        ++depth;
    return depth;
}

} // namespace

// The result begins with the line break, so level 0 gives a bare newline and text written after it
// starts a fresh line.
XiString XiResEditBufferImp::MakeIndent(int32_t level) {
    XiString out("\n");
    for (int32_t i = 0; i < level * kXiIndentWidth; ++i)
        out += ' ';
    return out;
}

XiResEditDescriptor* XiResEditBufferImp::PieceAtPublic(int32_t pos) {
    return PieceAt(pos);
}

// Inserts one fragment and labels the piece that holds it, so that later edits can find the node
// by its piece. The hook's earlier state is put back at the end, which lets callers such as
// WriteNode run with it already suppressed.
void XiResEditBufferImp::InsertMarked(const XiString& text, int32_t pos, const XiResNode& node, int32_t state,
                                      bool isClose) {
    if (text.IsEmpty())
        return;
    const bool suppressed = IsHookSuppressed();
    SuppressHook(true);
    BeginGroup();
    InsertText(text, pos, true);
    EndGroup();
    XiDescriptorListInfo* list = GetCurrentList();
    list->Find(pos);
    // A position inside a piece needs a split first, because the labels below apply to a whole
    // piece and would otherwise cover neighbouring text.
    if (static_cast<int32_t>(list->GetFinger()->GetFoundPosition()) != pos)
        SplitAt(pos);
    XiResEditDescriptor* piece = PieceAt(pos);
    if (piece) {
        XiResNode parent(node->GetParentPointer());
        // A closing brace carries no node and names the composite as its parent; WriteRemoval and
        // WriteAddition recognise it by that pair.
        piece->node = isClose ? XiResNode() : node;
        piece->parent = isClose ? node : parent;
        piece->textType = kXiTextDefinition;
        piece->parseState = state;
        piece->startsDefinition = 1;
        piece->startedNodes.RemoveAll();
        XiResDescriptorListInfo* context = GetCurrentContext();
        piece->depth = DepthBelow(parent.Get(), context ? context->root.Get() : nullptr);
    }
    SuppressHook(suppressed);
}

// Writes the node and, recursively, its children, and returns the length written from the starting
// pos. An empty indent means that MakeIndent builds the line start from level; a given indent is
// used as it is. A value node named W with value 5 comes out as the line start, "W( " and then "5
// )", in two pieces: head and value.
int32_t XiResEditBufferImp::WriteNode(const XiResNode& node, int32_t pos, int32_t level, int32_t& total,
                                      const XiString& indent) {
    const int32_t first = pos;
    XiString text;
    if (node->GetKeywordId() == kXiKwRawText) {
        node->GetSourceText(text);
        InsertMarked(text, pos, node, kXiParseHead, false);
        return text.GetLength();
    }
    XiString head = indent.IsEmpty() ? MakeIndent(level) : indent;
    head += node->GetProperty()->GetName();
    auto put = [&](const XiString& fragment, int32_t state, bool isClose) {
        InsertMarked(fragment, pos, node, state, isClose);
        pos += fragment.GetLength();
        total += fragment.GetLength();
    };
    const XiResPropertyKind kind = node->GetKind();
    if (kind == kXiKindNone) {
        put(head.PlusText("()"), kXiParseHead, false);
    } else if (kind == kXiKindComposite) {
        put(head.PlusText(" {"), kXiParseHead, false);
    } else {
        put(head.PlusText("( "), kXiParseHead, false);
        node->GetSourceText(text);
        put(text.PlusText(" )"), kXiParseValue, false);
    }
    XiString childIndent = indent;
    if (indent.FindText("\n"))
        for (int32_t i = 0; i < kXiIndentWidth; ++i)
            childIndent += ' ';
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        const int32_t written = WriteNode(XiResNode(node->ChildAt(i)), pos, level + 1, total, childIndent);
        pos += written;
    }
    if (kind == kXiKindComposite)
        put((indent.IsEmpty() ? MakeIndent(level) : indent).PlusText("}"), kXiParseHead, true);
    return pos - first;
}

// Replaces the value text of one node while its head stays untouched. It answers false, with
// nothing changed, when the hook is suppressed or the node has no value of its own; start and the
// two lengths are then not set.
bool XiResEditBufferImp::RewriteValue(XiResEditDescriptor* piece, int32_t pos, int32_t& start,
                                      int32_t& newLength, int32_t& oldLength) {
    if (IsHookSuppressed())
        return false;
    // A piece that started several nodes, as a macro name does, has no separate value text to
    // replace, so its nodes are written out in full.
    if (piece->startedNodes.GetCount() > 0) {
        RewriteNodes(piece, pos, nullptr, start, newLength, oldLength);
        return true;
    }
    if (piece->node.IsEmpty() || piece->node->GetKind() == kXiKindNone ||
        piece->node->GetKind() == kXiKindComposite)
        return false;
    const XiResNode node = piece->node;
    XiResEditDescriptor* p = piece;
    while (p && p->node.Get() == node.Get() && p->parseState != kXiParseValue) {
        pos += static_cast<int32_t>(p->GetLength());
        p = p->Next();
    }
    std::string old;
    for (; p && p->node.Get() == node.Get(); p = p->Next())
        old.append(p->GetText(*this), p->GetLength());
    size_t tail = old.size();
    // Backs over the closing parenthesis and the blanks around it, to keep them as they were. For
    // "5 )" plus a newline, tail stops at 1; with the new value 12 the text becomes " 12 )" and
    // the same newline.
    while (tail > 0 && (std::isspace(static_cast<unsigned char>(old[tail - 1])) || old[tail - 1] == ')'))
        --tail;
    XiString text(" ");
    XiString value;
    node->GetSourceText(value);
    text += value;
    if (old.find(')', tail) != std::string::npos)
        text += XiString(old.c_str() + tail);
    else
        text += " )\n";
    // Copied before Delete, since the old pieces may not outlast it and the labels below need
    // these values.
    const XiResNode parent = piece->parent;
    const int32_t depth = piece->depth;
    BeginGroup();
    SuppressHook(true);
    start = pos;
    oldLength = static_cast<int32_t>(old.size());
    if (oldLength > 0)
        Delete(pos, oldLength, true);
    InsertText(text, pos, true);
    newLength = text.GetLength();
    for (int32_t at = pos; at < pos + newLength;) {
        XiEditDescriptor* finger = FindDescriptor(at);
        auto* q = static_cast<XiResEditDescriptor*>(finger->GetFound());
        if (!q)
            break;
        q->parseState = kXiParseValue;
        q->parent = parent;
        q->node = node;
        q->depth = depth;
        q->textType = kXiTextDefinition;
        q->startsDefinition = 0;
        at = static_cast<int32_t>(finger->GetFoundPosition() + q->GetLength());
    }
    SuppressHook(false);
    EndGroup();
    return true;
}

// Replaces a piece that stands for several nodes with their written-out text, in one or two pieces
// per node. The list starts with the piece's own node, followed by startedNodes in order, where an
// empty entry stands for a closing brace. Entries equal to skip or lying below it are left out,
// which is how WriteRemoval drops a node that came from a macro.
void XiResEditBufferImp::RewriteNodes(XiResEditDescriptor* piece, int32_t pos, const XiResNodeImp* skip,
                                      int32_t& start, int32_t& newLength, int32_t& oldLength) {
    BeginGroup();
    SuppressHook(true);
    XiResNode parent = piece->parent;
    int32_t depth = piece->depth;
    XiHandleArray nodes(10);
    nodes.Append(piece->node);
    for (int32_t i = 0; i < piece->startedNodes.GetCount(); ++i)
        nodes.Append(piece->startedNodes.At(i));
    const XiResNode own = piece->node;
    oldLength = 0;
    for (XiResEditDescriptor* p = piece; p && p->node.Get() == own.Get(); p = p->Next())
        oldLength += static_cast<int32_t>(p->GetLength());
    XiString lead;
    for (int32_t i = 0; i < oldLength && std::isspace(static_cast<unsigned char>(GetChar(pos + i))); ++i)
        lead += GetChar(pos + i);
    start = pos;
    if (oldLength > 0)
        Delete(pos, oldLength, true);
    newLength = 0;
    auto mark = [&](const XiString& fragment, const XiResNode& n, const XiResNode& p, int32_t state,
                    bool starts) {
        InsertText(fragment, pos, true);
        if (auto* q = PieceAt(pos)) {
            q->node = n;
            q->parent = p;
            q->startsDefinition = starts ? 1 : 0;
            q->parseState = state;
            q->textType = kXiTextDefinition;
            q->depth = depth;
            q->startedNodes.RemoveAll();
        }
        pos += fragment.GetLength();
        newLength += fragment.GetLength();
    };
    bool firstFragment = true;
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
        XiResNodeImp* e = nodes.AtAs<XiResNodeImp>(i);
        if (e && skip && (e == skip || [&] {
                for (const XiResNodeImp* a = e->GetParentPointer(); a; a = a->GetParentPointer())
                    if (a == skip)
                        return true;
                return false;
            }()))
            continue;
        XiString fragment = firstFragment ? lead : XiString();
        firstFragment = false;
        // Depth falls after the brace is marked and rises after an opening head is marked. A
        // composite at depth 1 thus has its head at 1, its children and closing brace at 2, and
        // what follows at 1.
        if (!e) {
            fragment += " }";
            mark(fragment, XiResNode(), parent, kXiParseHead, true);
            if (parent.IsSet())
                parent = XiResNode(parent->GetParentPointer());
            --depth;
            continue;
        }
        fragment += " ";
        fragment += e->GetProperty()->GetName();
        const bool composite = e->GetKind() == kXiKindComposite;
        fragment += composite ? " {" : "( ";
        parent = XiResNode(e->GetParentPointer());
        mark(fragment, XiResNode(e), parent, kXiParseHead, true);
        if (composite) {
            parent = XiResNode(e);
            ++depth;
            continue;
        }
        XiString value;
        e->GetValueText(value);
        mark(value.PlusText(" )"), XiResNode(e), XiResNode(e->GetParentPointer()), kXiParseValue, false);
    }
    SuppressHook(false);
    EndGroup();
}

// Routes a tree change to the matching text edit: a new value to RewriteValue, a removal to
// WriteRemoval, an added child to WriteAddition. The edit is made in the list whose root tops the
// changed node; a tree that no list holds is ignored, and so are additions outside the main file.
void XiResEditBufferImp::OnNodeUpdated(const XiResNode& node, const XiResNode& changed, uint32_t change,
                                       uint32_t kind) {
    // The nodes that a running parse builds, reuses or drops follow the
    // text: writing them back could only damage the text being read.
    if (ignoreNodeNotices_ || reparsing_ || change < 1 || change > 3 || changed.IsEmpty())
        return;
    // The tree's root and the context that reads it.
    const XiResNodeImp* top = kind == kXiChangeChildRemoved ? node.Get() : changed.Get();
    // For a removal the climb starts at node, because the changed one need not have a parent any
    // more.
    while (top->GetParentPointer())
        top = top->GetParentPointer();
    XiResDescriptorListInfo* list = nullptr;
    int32_t index = -1;
    for (int32_t i = 0; i < GetListCount() && !list; ++i) {
        auto* candidate = static_cast<XiResDescriptorListInfo*>(GetListAt(i));
        if (candidate && candidate->root.Get() == top)
            list = candidate, index = i;
    }
    if (!list || (!list->isMainFile && kind == kXiChangeChildAdded))
        return;
    if (list != GetCurrentList())
        XiEditBufferImp::SelectList(index, list->GetName());
    // Set while the text is edited, so notices arriving meanwhile are ignored; both ways out below
    // must clear it, or later changes would never reach the text.
    ignoreNodeNotices_ = 1;
    const XiResNode target = kind == kXiChangeChildAdded ? XiResNode(changed->GetParentPointer()) : changed;
    int32_t pos = 0;
    XiResEditDescriptor* piece = FirstPiece();
    if (target.Get() != list->root.Get()) {
        while (piece && !piece->HasNode(target.Get())) {
            pos += static_cast<int32_t>(piece->GetLength());
            piece = piece->Next();
        }
    }
    if (!piece || (piece->GetLength() == 0 && !piece->Next())) {
        if (pos == 0 && kind == kXiChangeChildAdded && GetLength() == 0) {
            int32_t total = 0;
            SuppressHook(true);
            BeginGroup();
            WriteNode(changed, 0, 0, total, XiString());
            EndGroup();
            SuppressHook(false);
            NotifyClients(0, 0, total, 0);
        }
        ignoreNodeNotices_ = 0;
        return;
    }
    if (kind == kXiChangeValue) {
        int32_t start = 0, newLength = 0, oldLength = 0;
        if (changed->GetKind() != kXiKindComposite && RewriteValue(piece, pos, start, newLength, oldLength))
            NotifyClients(1, start, newLength, oldLength);
    } else if (kind == kXiChangeChildRemoved) {
        if (!target->IsRoot())
            WriteRemoval(piece, pos, target.Get());
    } else {
        WriteAddition(piece, pos, *list, target, changed);
    }
    ignoreNodeNotices_ = 0;
}

// Measures the node's text, from head to closing brace, and deletes it in one step at pos, so the
// walk over the pieces is not disturbed. Pieces of 6, 10 and 2 characters give a single Delete of
// 18.
void XiResEditBufferImp::WriteRemoval(XiResEditDescriptor* piece, int32_t pos, const XiResNodeImp* target) {
    BeginGroup();
    SuppressHook(true);
    int32_t removed = 0;
    int32_t s = 0, n = 0, o = 0;
    if (piece->startedNodes.GetCount() > 0) {
        RewriteNodes(piece, pos, target, s, n, o);
        piece = PieceAt(pos);
    }
    while (piece && piece->node.Get() == target) {
        removed += static_cast<int32_t>(piece->GetLength());
        piece = piece->Next();
    }
    if (piece && piece->IsInside(target)) {
        int32_t counter = 1;
        while (piece && !piece->ClosesNode(target, counter)) {
            removed += static_cast<int32_t>(piece->GetLength());
            piece = piece->Next();
        }
        // A macro name that closes the node may stand for more than the brace; writing it out
        // gives the brace a piece of its own.
        if (piece && piece->startedNodes.GetCount() > 0) {
            RewriteNodes(piece, pos + removed, nullptr, s, n, o);
            piece = PieceAt(pos + removed);
        }
        counter = 1;
        while (piece && piece->ClosesNode(target, counter)) {
            removed += static_cast<int32_t>(piece->GetLength());
            piece = piece->Next();
            counter = 1;
            break;
        }
    } else if (piece && piece->node.IsEmpty() && piece->parent.Get() == target) {
        // The closing brace of a composite without children.
        removed += static_cast<int32_t>(piece->GetLength());
    }
    if (removed > 0)
        Delete(pos, removed, true);
    SuppressHook(false);
    EndGroup();
    NotifyClients(2, pos, 0, removed);
}

// Finds the place for a new child, takes over the indentation found there and writes the child
// through WriteNode. If the walk meets a piece that already carries the added node, it returns
// without writing.
void XiResEditBufferImp::WriteAddition(XiResEditDescriptor* piece, int32_t pos, XiResDescriptorListInfo& list,
                                       const XiResNode& target, const XiResNode& added) {
    const bool isRoot = target.Get() == list.root.Get();
    int32_t counter = 1;
    int32_t s = 0, n = 0, o = 0;
    if (piece->startedNodes.GetCount() > 0 && piece->ClosesNode(target.Get(), counter)) {
        RewriteNodes(piece, pos, nullptr, s, n, o);
        piece = PieceAt(pos);
    }
    const XiResNodeImp* anchor = nullptr;
    for (int32_t i = 0; i < target->GetChildCount() && !anchor; ++i) {
        const XiResNodeImp* c = target->ChildAt(i);
        if (c == added.Get())
            continue;
        // The anchor is the first sibling placed after the new node with the same order value, and
        // the text goes in front of it. Under the root, a hint collection also serves, wherever it
        // stands.
        const bool after = target->IndexOf(c) > target->IndexOf(added.Get());
        if ((after && c->GetOrder() == added->GetOrder()) ||
            (isRoot && c->GetKeywordId() == kXiKwHintCollection))
            anchor = c;
    }
    int32_t depth = isRoot ? 1 : (piece ? piece->DepthAfter(target.Get()) : 1);
    if (!isRoot)
        while (piece && piece->HasNode(target.Get())) {
            pos += static_cast<int32_t>(piece->GetLength());
            piece = piece->Next();
        }
    if (piece)
        piece->TrackDepth(depth);
    // Without an anchor the walk runs to the closing brace, or until depth drops to 0 or the
    // pieces end.
    while (piece && depth > 0) {
        if ((piece->textType == kXiTextError || piece->textType == kXiTextDefinition) &&
            piece->node.IsEmpty() && piece->parent.Get() == target.Get())
            break;
        if (piece->HasNode(added.Get()))
            return;
        if (anchor && piece->HasNode(anchor))
            break;
        pos += static_cast<int32_t>(piece->GetLength());
        piece = piece->Next();
        if (piece)
            piece->TrackDepth(depth);
    }
    XiString indent;
    bool newline = false;
    for (int32_t at = pos; at < GetLength() && std::isspace(static_cast<unsigned char>(GetChar(at))); ++at) {
        // Each newline restarts the indent, so a blank line followed by four spaces yields one
        // newline and four spaces.
        if (GetChar(at) == '\n') {
            indent = "\n";
            newline = true;
        } else {
            indent += GetChar(at);
        }
    }
    if (!newline)
        indent.Empty();
    int32_t closeCounter = 1;
    // These blanks belong to the closing brace, and a child sits one step deeper.
    if (newline && piece && piece->ClosesNode(target.Get(), closeCounter))
        for (int32_t i = 0; i < kXiIndentWidth; ++i)
            indent += ' ';
    const int32_t level = CountAncestors(target.Get());
    int32_t total = 0;
    SuppressHook(true);
    BeginGroup();
    WriteNode(added, pos, level, total, indent);
    EndGroup();
    SuppressHook(false);
    NotifyClients(0, pos, total, 0);
}
