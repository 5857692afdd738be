/*
 * Implements the nodes of a tree control: each holds child nodes and a row of elements, with the
 * row's rectangle kept in content coordinates. Layout walks the shown nodes in order and stores
 * these rectangles; painting, hit tests and edit placement read them and shift them by the
 * selected pane's scroll. Parent and control are raw back pointers that must be cleared before
 * their targets go. Changes of shape settle an owed layout first, except a collapse in an unsplit
 * control, which may lay out a few rows and owe the rest. The control's count of selected nodes
 * lets walks over the tree stop early.
 */
#include "xi/controls/tree/hier_node.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/controls/tree/hier_control.h"

namespace {

// Rows are at least this high inside their 2-pixel border, elements stand
// 4 pixels apart, and children of a shown node are indented.
constexpr int32_t kMinElementHeight = 10;
// Children of the root get no indent, so below a root at left 0 the levels start at 0, 14, 28 and
// so on.
constexpr int32_t kIndent = 14;

// Remembers the control's pane selector and puts it back.
class PaneRestore {
public:
    // A null control is accepted: pane 0 is then a filler that the destructor does not use.
    explicit PaneRestore(XiHierControlImp* control)
        : control_(control), pane_(control ? control->Panes().GetCurrentPane() : 0) {}
    // Runs on each way out of the scope, so code that selects a pane may return early without
    // leaving the wrong one selected.
    ~PaneRestore() {
        if (control_)
            control_->Panes().SelectPane(pane_);
    }
    PaneRestore(const PaneRestore&) = delete;
    PaneRestore& operator=(const PaneRestore&) = delete;

private:
    XiHierControlImp* control_;
    int32_t pane_;
};

// The panes a row is drawn in: the upper, and the lower while split.
template <class Op> void ForEachPane(XiHierControlImp* control, Op op) {
    // While split, op runs twice and must bear that. A return inside op ends the turn of one pane,
    // not the whole loop, and the caller's pane is selected again afterwards.
    PaneRestore restore(control);
    control->Panes().SelectPane(XiHierControlImp::kUpperPane);
    op();
    if (control->IsSplit()) {
        control->Panes().SelectPane(XiHierControlImp::kLowerPane);
        op();
    }
}

// Touching edges do not count: a row from 20 to 34 does not meet a pane that starts at 34.
bool MeetsPane(const XiRect& row, const XiRect& pane) {
    return row.bottom > pane.top && row.top < pane.bottom;
}

} // namespace

// The same record can be filled again for another event, so the handled mark of the earlier one is
// reset here.
void XiHierMouseEvent::Set(const XiMouseEvent& mouse, const XiHierNodeHandle& node) {
    where_ = mouse.point;
    button_ = mouse.button;
    control_ = mouse.control;
    shift_ = mouse.shift;
    handled_ = false;
    node_ = node;
}

XiHierNodeImp::XiHierNodeImp(const XiHierControlHandle& control, bool isRoot)
    : isRoot_(isRoot), control_(control.Get()) {}

// Children may outlive this node through other handles, so their raw parent pointers are cleared
// here; climbing walks would otherwise follow a dead node.
XiHierNodeImp::~XiHierNodeImp() {
    // The control's count must drop with a selected node that dies, as SetSelected and
    // CollectSelected end their walks by that count.
    if (selected_ && control_)
        control_->SelectionState().NoteSelected(false);
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->parent_ = nullptr;
}

// Clears the raw pointer in the whole subtree. Nodes without a control still keep their flags and
// children, but skip repainting, notices and scrolling.
void XiHierNodeImp::ForgetControl() noexcept {
    control_ = nullptr;
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->ForgetControl();
}

XiHierControlHandle XiHierNodeImp::GetControl() const {
    return XiHierControlHandle(control_);
}

XiHierNodeHandle XiHierNodeImp::GetParent() const {
    return XiHierNodeHandle(parent_);
}

int32_t XiHierNodeImp::IndexOfChild(const XiHierNodeImp* child) const {
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        if (children_.At(i).Get() == child)
            return i;
    return -1;
}

// A null element, as when nothing was pressed, is not found and gives -1; the mouse handlers use
// that as their way out.
int32_t XiHierNodeImp::IndexOfElement(const XiNodeElementImp* element) const {
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        if (elements_.At(i).Get() == element)
            return i;
    return -1;
}

// Climbs from the node, so the cost is its depth and not the size of this subtree. A node is not
// its own descendant.
bool XiHierNodeImp::ContainsDescendant(const XiHierNodeImp* node) const {
    if (!node)
        return false;
    for (const XiHierNodeImp* p = node->parent_; p; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

// Keeps the top row of a pane in place while rows above it appear or vanish. That row is taken as
// an anchor under the old shape, the rows are laid out, and the pane is scrolled to the anchor's
// new top. With the node at 100, the scroll at 400 and 140 pixels of children collapsing above the
// anchor at 400, the anchor lands at 260 and so does the scroll.
void XiHierNodeImp::SetExpanded(bool flag) {
    if (flag == expanded_)
        return;
    XiHierControlImp* control = control_;
    // Without a control there is no pane to hold still and no layout to run; the flag is all that
    // changes.
    if (!control) {
        expanded_ = flag;
        return;
    }
    // Rows owed a layout by an earlier collapse of the batch would move the
    // other way now, or lie under the lower pane's top: settled first.
    if (flag || control->IsSplit())
        control->SettleLayout();
    XiHierNodeHandle anchors[2];
    {
        PaneRestore restore(control);
        const XiHierNodeHandle& root = control->GetRoot();
        auto anchorOf = [&]() {
            // The search looks one pixel inside the pane. An anchor below this node would vanish
            // with the collapse, so this node takes its place.
            const XiRect area = control->GetVisibleArea();
            XiHierNodeHandle at = root.IsSet() ? root->FindNodeAtY(area.top + 1, true) : XiHierNodeHandle();
            if (at.IsSet() && ContainsDescendant(at.Get()))
                at = Self();
            return at;
        };
        control->Panes().SelectPane(XiHierControlImp::kUpperPane);
        // rect_ is read as it stands: a row owed a layout starts below the
        // pane's top both where it sits and where it belongs.
        if (control->GetPaneScroll() > rect_.top)
            anchors[0] = anchorOf();
        if (control->IsSplit()) {
            control->Panes().SelectPane(XiHierControlImp::kLowerPane);
            anchors[1] = anchorOf();
        }
        // The flag turns only after both anchors are found, because the search walks the rows by
        // their old shape.
        expanded_ = flag;
        // With no anchor, nothing is laid out here and no scroll changes.
        if ((anchors[0].IsSet() || anchors[1].IsSet()) && root.IsSet()) {
            // Without a shown child the rows stay where they are.
            if (VisibleChildCount() > 0)
                LayoutForAnchor(anchors[0], anchors[1].IsSet());
            const int32_t panes[2] = {XiHierControlImp::kUpperPane, XiHierControlImp::kLowerPane};
            for (int i = 0; i < 2; ++i) {
                if (anchors[i].IsEmpty())
                    continue;
                // Each pane has its own scroll, so the pane must be selected before its scroll is
                // set. The anchor's top is read after the layout has moved it.
                control->Panes().SelectPane(panes[i]);
                control->SetPaneScroll(anchors[i]->rect_.top);
            }
        }
    }
    // A current node inside the collapsed subtree would have no shown row, so this node becomes
    // the current one.
    if (!flag && control->GetCurrentNode().IsSet() && ContainsDescendant(control->GetCurrentNode().Get())) {
        control->SettleLayout();
        control->SetCurrentNode(Self(), true);
    }
}

// Brings the anchor's row to its new position, with a whole-tree layout or, in a batch, with the
// few rows that lead to it. The caller has already changed expanded_.
void XiHierNodeImp::LayoutForAnchor(const XiHierNodeHandle& anchor, bool lowerAnchor) {
    XiHierControlImp* control = control_;
    const XiHierNodeHandle& root = control->GetRoot();
    const XiWindowHandle window = control->GetTreeWindow();
    // The short way holds for a collapse with an anchor in the upper pane alone. An expansion
    // moves rows down, and a lower anchor could lie beyond the rows laid out here.
    const bool batched =
        control->LayoutDebt().InBatch() && !expanded_ && !lowerAnchor && anchor.IsSet() && !isRoot_;
    if (!batched) {
        root->Layout(window, XiRect{});
        return;
    }
    // A collapse in a batch: the rows above this one do not move, those
    // under a hidden or collapsed node are not shown; only the rows from
    // here down to the pane's top row are needed now.
    if (!IsDisplayed())
        return;
    // The result is the bottom of the anchor's row, from which the other rows are owed. If the
    // anchor ends at 274, rows starting at 274 or below may be stale. A negative result means the
    // walk could not finish, and the whole tree is laid out.
    const int32_t after = LayoutDownTo(anchor.Get(), window, control->GetVisibleArea());
    if (after < 0)
        root->Layout(window, XiRect{});
    else
        control->LayoutDebt().OweFrom(after);
}

// True when the row has a place in the control's tree: nothing on the way up is hidden or
// collapsed, and the climb ends at the control's own root. A detached subtree fails that last
// test. The node's own expanded flag does not matter.
bool XiHierNodeImp::IsDisplayed() const {
    if (hidden_ || isRoot_)
        return false;
    const XiHierNodeImp* p = parent_;
    for (; p && !p->isRoot_; p = p->parent_)
        if (p->hidden_ || !p->expanded_)
            return false;
    return p && !p->hidden_ && p->expanded_ && control_ && control_->GetRoot().Get() == p;
}

// Lays out rows in display order from this one to until, and returns the bottom of until's row, or
// -1 when the caller must lay out the whole tree. REQUIRES: this row's stored top and left are
// right, since the walk starts from them.
int32_t XiHierNodeImp::LayoutDownTo(const XiHierNodeImp* until, const XiWindowHandle& window,
                                    const XiRect& pane) {
    // The walk goes on where each ancestor's child loop would: a frame per
    // ancestor holds the next child to visit.
    struct Frame {
        const XiHierNodeImp* parent;
        int32_t next;
    };
    std::vector<Frame> frames;
    // Each frame resumes after the branch the walk came from. If this is child 2 of P and P is
    // child 5 of the root, the frames end up as {root, 6}, {P, 3}, with the nearest parent at the
    // back after the reversal.
    for (const XiHierNodeImp* n = this; n->parent_; n = n->parent_)
        frames.push_back(Frame{n->parent_, n->parent_->IndexOfChild(n) + 1});
    std::reverse(frames.begin(), frames.end());
    XiHierNodeImp* node = this;
    int32_t top = rect_.top, left = rect_.left;
    for (;;) {
        // Taken before LayoutRow overwrites rect_; the comparison below needs the older height.
        const int32_t oldHeight = node->rect_.bottom - node->rect_.top;
        node->LayoutRow(window, top, left, pane);
        // A row measured to another height moves the rows below it down as
        // well: their older places are no longer bounds for them.
        if (node->rect_.bottom - node->rect_.top != oldHeight)
            return -1;
        top = node->rect_.bottom;
        if (node == until)
            return top;
        // A collapsed node gets no frame, which is how the children of the node just collapsed are
        // passed over.
        if (node->expanded_ && node->children_.GetCount() > 0)
            frames.push_back(Frame{node, 0});
        node = nullptr;
        while (!frames.empty() && !node) {
            // The reference is taken anew on each pass, because a later push_back may move the
            // frames in memory.
            Frame& f = frames.back();
            while (f.next < f.parent->children_.GetCount() && f.parent->ChildAt(f.next)->hidden_)
                ++f.next;
            if (f.next < f.parent->children_.GetCount()) {
                // The index moves on before the child is visited, so the walk resumes at the next
                // sibling once the child's subtree is done.
                node = f.parent->ChildAt(f.next++);
                // Must follow the same indent rule as LayoutRows, or rows laid out this way would
                // stand apart from those of a full layout.
                left = f.parent->rect_.left + (f.parent->isRoot_ ? 0 : kIndent);
            } else {
                frames.pop_back();
            }
        }
        if (!node)
            return -1; // the anchor was never met
    }
}

// Called before the child list or the hidden flag changes, even when the call then turns out to
// change nothing.
void XiHierNodeImp::SettleShape() {
    // Rows owed a layout are bounded by where a collapse left them; another
    // change of shape would break that.
    if (control_)
        control_->SettleLayout();
}

// Applies the flag to the subtree and tells whether a node changed. Each level opens a nested
// batch, and the debt is settled when the outermost one ends. On a collapse this node goes first,
// so the nodes below are no longer displayed and need no row layout of their own.
bool XiHierNodeImp::SetExpandedAll(bool expand, XiExpandReach reach) {
    XiHierControlImp* control = control_;
    if (control)
        control->BeginExpandBatch();
    bool changed = false;
    if (reach == XiExpandReach::kWithSelf && expand != expanded_) {
        SetExpanded(expand);
        changed = true;
    }
    // The call stands left of the || so that it runs for each child; the other way round, the
    // first change would end the recursion for the later ones.
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        changed = ChildAt(i)->SetExpandedAll(expand, XiExpandReach::kWithSelf) || changed;
    if (control)
        control->EndExpandBatch();
    return changed;
}

// Overwrites the state of each element, including one set singly before. Child nodes and the
// selection are not touched.
void XiHierNodeImp::SetEnabled(bool flag) {
    enabled_ = flag;
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        ElementAt(i)->SetEnabled(flag);
}

// An empty handle or a child already in this list is refused. The duplicate test walks all
// children, so adding many costs more with each one. No layout runs for the new row here.
bool XiHierNodeImp::AddChild(const XiHierNodeHandle& child) {
    SettleShape();
    if (child.IsEmpty() || IndexOfChild(child.Get()) >= 0)
        return false;
    children_.Append(child);
    child->parent_ = this;
    return true;
}

// An empty sibling puts the child first; a sibling that is not in this list makes the call fail
// with nothing changed.
bool XiHierNodeImp::InsertChildAfter(const XiHierNodeHandle& sibling, const XiHierNodeHandle& child) {
    SettleShape();
    if (child.IsEmpty())
        return false;
    int32_t at = 0;
    if (sibling.IsSet()) {
        // Rows read in order are put after the last child: found without a walk.
        const int32_t last = children_.GetCount() - 1;
        const int32_t index =
            last >= 0 && children_.At(last).Get() == sibling.Get() ? last : IndexOfChild(sibling.Get());
        if (index < 0)
            return false;
        at = index + 1;
    }
    // A position past the last child is passed as -1. With three children and the last as sibling,
    // at is 3 and becomes -1; an empty list gives -1 too.
    children_.InsertAt(child, at < children_.GetCount() ? at : -1);
    child->parent_ = this;
    return true;
}

bool XiHierNodeImp::RemoveChild(const XiHierNodeHandle& child) {
    SettleShape();
    const int32_t index = child.IsSet() ? IndexOfChild(child.Get()) : -1;
    if (index < 0)
        return false;
    // The current node must not stay inside a subtree that leaves the tree, whether it is the
    // child itself or lies below it.
    if (control_) {
        const XiHierNodeHandle& current = control_->GetCurrentNode();
        if (current.IsSet() && (current.Get() == child.Get() || child->ContainsDescendant(current.Get())))
            control_->SetCurrentNode(XiHierNodeHandle(), false);
    }
    // Done while the list still holds the child, since removing the entry may drop its last
    // handle.
    child->parent_ = nullptr;
    children_.RemoveAt(index);
    return true;
}

void XiHierNodeImp::RemoveAllChildren() {
    SettleShape();
    // The back pointers go before the handles, for the sake of children that other handles keep
    // alive.
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->parent_ = nullptr;
    children_.RemoveAll();
    if (control_)
        control_->UpdateToolTips();
}

void XiHierNodeImp::SetHidden(bool flag) {
    if (flag == hidden_)
        return;
    SettleShape();
    hidden_ = flag;
    if (flag) {
        // Layout passes over hidden nodes and would leave the old place standing. The pending mark
        // goes too, or SettleRight would give the empty rectangle a width again.
        rect_ = XiRect{};
        rightPending_ = false;
        if (control_) {
            const XiHierNodeHandle& current = control_->GetCurrentNode();
            if (current.IsSet() && (current.Get() == this || ContainsDescendant(current.Get())))
                control_->SetCurrentNode(XiHierNodeHandle(), true);
        }
    }
    // The rows below move at the next layout; here the layout is marked as out of date and a
    // redraw is asked for.
    if (control_) {
        control_->SetLayoutDirty(true);
        control_->Invalidate(false);
    }
}

void XiHierNodeImp::SetSelected(bool select, XiSelectReach reach, XiSelectPaint paint) {
    const bool repaint = paint == XiSelectPaint::kRepaint;
    // Selecting stops at a disabled node and does not reach its children. Deselecting goes
    // through, so a node disabled while selected can still be cleared.
    if (select && !enabled_)
        return;
    if (selected_ != select) {
        // The control may refuse a selection, but is not asked about a deselection. A refusal
        // holds for this node alone: with kSubtree the children are still tried.
        const bool allowed = !select || !control_ || control_->CanSelectNode(Self());
        if (allowed) {
            // The count is told only of real changes, so selecting a selected node twice does not
            // count it twice.
            selected_ = select;
            if (control_)
                control_->SelectionState().NoteSelected(select);
            if (repaint && IsInView())
                RepaintTexts();
        }
    }
    if (reach == XiSelectReach::kNode)
        return;
    // Rows under a collapsed node are not on screen: nothing of them to repaint.
    const XiSelectPaint childPaint = repaint && expanded_ ? XiSelectPaint::kRepaint : XiSelectPaint::kQuiet;
    // Deselecting ends as soon as the control's count reaches zero, so clearing one selected node
    // in a large tree need not visit the rows after it.
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        if (!select && control_ && control_->SelectionState().GetSelectedCount() == 0)
            break; // nothing of the tree is selected any more
        ChildAt(i)->SetSelected(select, XiSelectReach::kSubtree, childPaint);
    }
}

// Returns true when this node is one end of the range; the parent then selects the siblings that
// follow, up to the other end. Among children a to e with ends b and d, b reports true, c and d
// are selected with their subtrees, and e is visited as outside the range and cleared if clear is
// set. The ends may come in either order.
bool XiHierNodeImp::SelectRange(const XiHierNodeHandle& first, const XiHierNodeHandle& second, bool clear,
                                bool& inRange) {
    if (first.Get() == this || second.Get() == this) {
        SetSelected(true, XiSelectReach::kSubtree, XiSelectPaint::kRepaint);
        return true;
    }
    if (clear)
        SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kRepaint);
    if (!expanded_)
        return false;
    bool between = false;
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        XiHierNodeImp* child = ChildAt(i);
        if (between) {
            // The other end is selected before between drops, so both ends belong to the range.
            child->SetSelected(true, XiSelectReach::kSubtree, XiSelectPaint::kRepaint);
            if (child == first.Get() || child == second.Get())
                between = false;
        } else {
            between = child->SelectRange(first, second, clear, inRange);
        }
    }
    return false;
}

void XiHierNodeImp::SelectTo(const XiHierNodeHandle& current, const XiHierNodeHandle& anchor, bool clear) {
    assert(isRoot_);
    const bool same = current.Get() == anchor.Get();
    // With both ends on one node there is no range to walk, and clearing is left to the control.
    if (!same) {
        bool inRange = false;
        SelectRange(current, anchor, clear, inRange);
    } else if (clear && control_) {
        control_->ClearSelection();
    }
    if (control_)
        control_->SetCurrentNode(current, false);
    // The range walk does not enter collapsed nodes and may have missed current, so it is selected
    // here too; if it is selected already, nothing changes.
    if (current.IsSet() && !(same && control_ && control_->Settings().GetMultipleSelection()))
        current->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kRepaint);
}

// The ancestors are checked before any geometry, because rows under a collapsed node keep
// rectangles from an older layout. Showing in one of the panes is enough.
bool XiHierNodeImp::IsInView() const {
    if (isRoot_)
        return false;
    for (const XiHierNodeImp* p = parent_; p; p = p->parent_)
        if (!p->expanded_)
            return false;
    if (!control_)
        return false;
    bool seen = false;
    ForEachPane(control_, [&]() {
        if (MeetsPane(RowInPane(control_->GetHorizontalScroll()), control_->GetVisibleArea()))
            seen = true;
    });
    return seen;
}

// Tells whether node is a shown row somewhere below this one. The node itself does not count, nor
// does one whose climb ends without meeting this. The hidden and expanded flags of this node are
// not looked at.
bool XiHierNodeImp::ShowsBelow(const XiHierNodeImp* node) const {
    if (!node || node == this || node->hidden_)
        return false;
    for (const XiHierNodeImp* up = node->parent_; up != this; up = up->parent_)
        if (!up || up->hidden_ || !up->expanded_)
            return false;
    return true;
}

// Both walks start at the target and climb only as far as they must, so a
// step costs the target's depth and its siblings, not the rows above it.
XiHierNodeHandle XiHierNodeImp::NextNode(const XiHierNodeImp* target, bool siblingsOnly) const {
    XiHierNodeHandle out;
    // Sibling steps go by the target's own parent and do not depend on this node.
    if (siblingsOnly) {
        if (!target || !target->parent_)
            return out;
        const XiHierNodeImp* parent = target->parent_;
        for (int32_t i = parent->IndexOfChild(target) + 1; i < parent->children_.GetCount(); ++i)
            if (!parent->ChildAt(i)->hidden_)
                return XiHierNodeHandle(parent->ChildAt(i));
        return out;
    }
    // Also guards the climb below: it proves that the parents lead from target up to this without
    // a null.
    if (!ShowsBelow(target))
        return out;
    if (target->expanded_)
        for (int32_t i = 0; i < target->children_.GetCount(); ++i)
            if (!target->ChildAt(i)->hidden_)
                return XiHierNodeHandle(target->ChildAt(i));
    // Goes up until an ancestor has a later shown sibling. With A holding a1 and a2, and B after
    // A, the step from a2 finds nothing more in A, climbs to A and returns B.
    for (const XiHierNodeImp* n = target; n != this; n = n->parent_) {
        const XiHierNodeImp* parent = n->parent_;
        for (int32_t i = parent->IndexOfChild(n) + 1; i < parent->children_.GetCount(); ++i)
            if (!parent->ChildAt(i)->hidden_)
                return XiHierNodeHandle(parent->ChildAt(i));
    }
    return out;
}

XiHierNodeHandle XiHierNodeImp::PreviousNode(const XiHierNodeImp* target, bool siblingsOnly) const {
    XiHierNodeHandle out;
    if (siblingsOnly) {
        if (!target || !target->parent_)
            return out;
        const XiHierNodeImp* parent = target->parent_;
        for (int32_t i = parent->IndexOfChild(target) - 1; i >= 0; --i)
            if (!parent->ChildAt(i)->hidden_)
                return XiHierNodeHandle(parent->ChildAt(i));
        return out;
    }
    if (!ShowsBelow(target))
        return out;
    const XiHierNodeImp* parent = target->parent_;
    for (int32_t i = parent->IndexOfChild(target) - 1; i >= 0; --i) {
        const XiHierNodeImp* row = parent->ChildAt(i);
        if (row->hidden_)
            continue;
        // The last shown row of the sibling's open subtree.
        for (bool deeper = row->expanded_; deeper;) {
            // Dropped first, so that an open node without a shown child ends the descent and is
            // itself the row returned. With A open over a1 and a2, the row before its sibling B is
            // a2; with A collapsed it is A.
            deeper = false;
            for (int32_t k = row->children_.GetCount() - 1; k >= 0; --k)
                if (!row->ChildAt(k)->hidden_) {
                    row = row->ChildAt(k);
                    deeper = row->expanded_;
                    break;
                }
        }
        return XiHierNodeHandle(const_cast<XiHierNodeImp*>(row));
    }
    // Before the first shown child comes its parent, unless that is the node the walk is bounded
    // by, which gives an empty handle.
    return parent == this ? out : XiHierNodeHandle(const_cast<XiHierNodeImp*>(parent));
}

XiHandle<XiNodeElementImp> XiHierNodeImp::FirstFieldElement() const {
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        if (ElementAt(i)->IsKindOf(XiNodeFieldElementTypeId()))
            return XiHandle<XiNodeElementImp>(ElementAt(i));
    return XiHandle<XiNodeElementImp>();
}

// Counts by the hidden flag alone, whether or not this node is expanded; SetExpanded relies on
// that when it asks after a collapse.
int32_t XiHierNodeImp::VisibleChildCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        n += ChildAt(i)->hidden_ ? 0 : 1;
    return n;
}

// The index skips hidden children: with a, hidden b and c, index 1 is c. A negative index or one
// past the end gives an empty handle.
XiHierNodeHandle XiHierNodeImp::VisibleChildAt(int32_t index) const {
    for (int32_t i = 0; i < children_.GetCount() && index >= 0; ++i) {
        if (ChildAt(i)->hidden_)
            continue;
        if (index-- == 0)
            return XiHierNodeHandle(ChildAt(i));
    }
    return XiHierNodeHandle();
}

void XiHierNodeImp::CollectSelected(XiHandleArray& out) const {
    // The control's count covers the whole tree, so it can bound the walk only from the root.
    // Elsewhere INT32_MAX lets the walk run through the subtree.
    int32_t remaining = isRoot_ && control_ ? control_->SelectionState().GetSelectedCount() : INT32_MAX;
    CollectSelectedUpTo(out, remaining);
}

// Adds selected nodes in display order, parents before children, whether shown or not. False means
// the expected number has been found, and it ends the loops of all callers up the tree.
bool XiHierNodeImp::CollectSelectedUpTo(XiHandleArray& out, int32_t& remaining) const {
    if (remaining <= 0)
        return false;
    if (selected_) {
        out.Append(XiHierNodeHandle(const_cast<XiHierNodeImp*>(this)));
        --remaining;
    }
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        if (!ChildAt(i)->CollectSelectedUpTo(out, remaining))
            return false;
    return true;
}

// The first element that takes the timer ends the search.
bool XiHierNodeImp::OnTimer(int32_t id) {
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        if (ElementAt(i)->OnTimer(id))
            return true;
    return false;
}

// ---- mouse

void XiHierNodeImp::OnMouseUp(const XiHierControlHandle& control, XiMouseEvent& mouse) {
    // Goes to the element pressed earlier even when the pointer has left it, with inside telling
    // which. Nothing happens if none was pressed or it is no longer among the elements.
    const int32_t index = IndexOfElement(pressedElement_.Get());
    if (index < 0)
        return;
    // The local handle goes on naming this element even if its handler leads to a change of
    // pressedElement_.
    XiHandle<XiNodeElementImp> element = pressedElement_;
    const bool inside = ElementBox(index, rect_).Contains(mouse.point);
    element->OnMouseUp(control, Self(), inside, mouse);
}

bool XiHierNodeImp::OnMouseDown(const XiHierControlHandle& control, XiMouseEvent& mouse) {
    // A press beside every element forgets an earlier one, so that its
    // release cannot activate an element that was not pressed now.
    pressedElement_ = FindElementAt(mouse.point);
    if (pressedElement_.IsSet()) {
        XiHandle<XiNodeElementImp> element = pressedElement_;
        element->OnMouseDown(control, Self(), mouse);
    }
    return true;
}

void XiHierNodeImp::OnDoubleClick(const XiHierControlHandle& control, XiMouseEvent& mouse) {
    XiHandle<XiNodeElementImp> element = FindElementAt(mouse.point);
    if (element.IsSet())
        element->OnDoubleClick(control, Self(), mouse);
}

// The element pressed earlier gets the moves, wherever the pointer is now. The point is compared
// with boxes made from rect_, so it must be in content coordinates.
bool XiHierNodeImp::OnMouseMove(const XiHierControlHandle& control, XiMouseEvent& mouse) {
    const int32_t index = IndexOfElement(pressedElement_.Get());
    if (index < 0)
        return false;
    XiHandle<XiNodeElementImp> element = pressedElement_;
    return element->OnMouseMove(control, Self(), ElementBox(index, rect_).Contains(mouse.point), mouse);
}

// ---- geometry

XiPoint XiHierNodeImp::ElementOrigin(int32_t index, const XiRect& row) const {
    assert(index >= 0 && index < elements_.GetCount());
    // After elements 16 and 40 wide, the third starts at row.left + 2 + 20 + 44, that is 66 pixels
    // in.
    int32_t left = row.left + 2;
    for (int32_t i = 0; i < index; ++i)
        left += ElementAt(i)->GetWidth() + 4;
    const XiNodeElementImp* e = ElementAt(index);
    // Field elements are centred in the full row, the others in rowHeight_, which leaves field
    // elements out. With a 12-pixel text beside a 30-pixel field the row is 34 high and rowHeight_
    // is 16, so both start 2 pixels down and the text stays level with the top.
    const int32_t available = e->IsKindOf(XiNodeFieldElementTypeId()) ? row.bottom - row.top : rowHeight_;
    // Points and rectangles list the vertical value first.
    return XiPoint{row.top + (available - e->GetHeight()) / 2, left};
}

XiRect XiHierNodeImp::ElementBox(int32_t index, const XiRect& row) const {
    const XiPoint at = ElementOrigin(index, row);
    const XiNodeElementImp* e = ElementAt(index);
    return XiRect{at.vertical, at.horizontal, at.vertical + e->GetHeight(), at.horizontal + e->GetWidth()};
}

// Four pixels plus each element's width and a gap of 4: widths 16 and 40 give 68. With measure
// false it adds up the elements' width bounds instead of their measured widths.
int32_t XiHierNodeImp::RowWidth(bool measure) const {
    int32_t width = 4;
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        width += (measure ? ElementAt(i)->GetWidth() : ElementAt(i)->GetWidthBound()) + 4;
    return width;
}

// Replaces the right edge that LayoutRow built from width bounds with the measured one.
void XiHierNodeImp::SettleRight() {
    rightPending_ = false;
    rect_.right = rect_.left + RowWidth(true);
}

// Compares the width bound first, so elements are measured only in rows that could raise the
// maximum.
void XiHierNodeImp::RaiseRight(int32_t left, int32_t& maxRight) const {
    if (left + RowWidth(false) <= maxRight)
        return; // no wider than what is already known
    maxRight = std::max(maxRight, left + RowWidth(true));
}

// Visits the shown rows of the subtree; shift turns content positions into the coordinates in
// which the caller keeps maxRight.
void XiHierNodeImp::WidestRight(int32_t shift, int32_t& maxRight) const {
    if (hidden_)
        return;
    RaiseRight(rect_.left + shift, maxRight);
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i)
            ChildAt(i)->WidestRight(shift, maxRight);
}

// Laying out a subtree alone leaves the debt as it is, since rows elsewhere may still be stale.
// The result is a cursor of no size at the bottom of the last row, ready for the next sibling.
XiRect XiHierNodeImp::Layout(const XiWindowHandle& window, const XiRect& cursor) {
    // The whole tree laid out pays any debt (told first: nothing below reads
    // positions through the debt check).
    if (isRoot_ && control_ && control_->GetRoot().Get() == this)
        control_->LayoutDebt().NoteLaidOut();
    // The pane does not change during a pass: asked once, not for each row.
    return LayoutRows(window, cursor, control_ ? control_->GetVisibleArea() : XiRect{});
}

void XiHierNodeImp::PrefetchRowsAfter(int32_t index) const {
    // Each step asks for what the step after it reads through what this one
    // asked for: the node three rows on, the element slots two rows on, the
    // elements of the next row.
    const int32_t count = children_.GetCount();
    // A prefetch is a hint and changes no result, but ChildAt really reads the list, so each step
    // needs its own bound. With 10 children and index 8, only the last step runs.
    if (index + 3 < count) {
        const char* node = reinterpret_cast<const char*>(ChildAt(index + 3));
        __builtin_prefetch(node);
        __builtin_prefetch(node + 64);
    }
    if (index + 2 < count) {
        const XiHierNodeImp* node = ChildAt(index + 2);
        if (node->elements_.GetCount() > 0)
            __builtin_prefetch(&node->elements_.At(0));
    }
    if (index + 1 < count) {
        const XiHierNodeImp* node = ChildAt(index + 1);
        for (int32_t i = 0; i < node->elements_.GetCount() && i < 4; ++i) {
            const char* element = reinterpret_cast<const char*>(node->ElementAt(i));
            __builtin_prefetch(element);
            __builtin_prefetch(element + 64);
        }
    }
}

// Sizes the elements and stores the row's rectangle. A row without elements is 14 high and 4 wide.
void XiHierNodeImp::LayoutRow(const XiWindowHandle& window, int32_t top, int32_t left, const XiRect& pane) {
    int32_t tallest = kMinElementHeight, tallestAll = kMinElementHeight, width = 4;
    bool pending = false;
    fieldElements_ = false;
    for (int32_t i = 0; i < elements_.GetCount(); ++i) {
        XiNodeElementImp* e = ElementAt(i);
        // Must come before the heights and width bounds are read, as it is the step that sizes the
        // element for this pane.
        e->CalcSize(window, pane);
        tallestAll = std::max(tallestAll, e->GetHeight());
        if (e->IsKindOf(XiNodeFieldElementTypeId()))
            fieldElements_ = true;
        else
            tallest = std::max(tallest, e->GetHeight());
        width += e->GetWidthBound() + 4;
        pending = pending || e->IsWidthPending();
    }
    // The 4 is the border above and below. rowHeight_ leaves out field elements, while rect_
    // covers the tallest of all.
    rowHeight_ = 4 + tallest;
    rect_ = XiRect{top, left, top + 4 + tallestAll, left + width};
    // While this is set, rect_.right rests on width bounds and may lie right of the true edge.
    rightPending_ = pending;
}

XiRect XiHierNodeImp::LayoutRows(const XiWindowHandle& window, const XiRect& cursor, const XiRect& pane) {
    // The cursor goes back unchanged, so the next row takes the place this one would have had.
    if (hidden_)
        return cursor;
    // The root takes the cursor as its own rectangle and adds no height; its children start at the
    // cursor's bottom.
    if (isRoot_)
        rect_ = cursor;
    else
        LayoutRow(window, cursor.top, cursor.left, pane);
    const int32_t childLeft = rect_.left + (isRoot_ ? 0 : kIndent);
    XiRect next{rect_.bottom, childLeft, rect_.bottom, childLeft};
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            PrefetchRowsAfter(i);
            next = ChildAt(i)->LayoutRows(window, next, pane);
        }
    // The left edge is the caller's again, so the next sibling is not indented. A node at top 0,
    // left 0 and 16 high puts its first child at 16, 14, and the cursor returned has left 0.
    return XiRect{next.bottom, cursor.left, next.bottom, cursor.left};
}

// Visits each shown row, on screen or not, because edits that scrolled out must be moved too and
// maxRight needs the widest row. REQUIRES: the rows are laid out.
bool XiHierNodeImp::PlaceEdits(const XiWindowHandle& window, XiHierPaintContext& context, int32_t& maxRight) {
    if (hidden_)
        return true;
    // From content to window coordinates: with the pane at 20 and a scroll of 280, a row at 300
    // comes to 40.
    const XiRect row{
        rect_.top + context.pane.top - context.scrollV, rect_.left + context.pane.left - context.scrollH,
        rect_.bottom + context.pane.top - context.scrollV, rect_.right + context.pane.left - context.scrollH};
    // Only field elements have an edit to place: a row that the layout just
    // found without any is passed over without looking at its elements.
    if (isRoot_ || fieldElements_)
        for (int32_t i = 0; i < elements_.GetCount(); ++i)
            if (XiNodeElementImp* e = ElementAt(i); e->IsKindOf(XiNodeFieldElementTypeId()))
                e->PlaceEdit(window, ElementOrigin(i, row), context.pane, selected_);
    // The root's rectangle comes from the cursor and says nothing of its elements' width, so their
    // bound is added up instead.
    if (isRoot_)
        RaiseRight(row.left, maxRight);
    else if (row.right > maxRight) // the laid-out right edge is never left of the measured one
        maxRight = std::max(maxRight, row.left + RowWidth(true));
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            if (i + 2 < children_.GetCount()) {
                const char* ahead = reinterpret_cast<const char*>(ChildAt(i + 2));
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            ChildAt(i)->PlaceEdits(window, context, maxRight);
        }
    return true;
}

// REQUIRES: a control, with the wanted pane selected, because the visible area and the scroll are
// those of the selected pane.
XiRect XiHierNodeImp::RowInPane(int32_t scrollH) const {
    const XiRect area = control_->GetVisibleArea();
    const int32_t dv = area.top - control_->GetPaneScroll(), dh = area.left - scrollH;
    const XiRect& r = GetRect();
    return XiRect{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh};
}

void XiHierNodeImp::PaintRowElements(const XiWindowHandle& window, const XiRect& row, const XiRect& pane) {
    for (int32_t i = 0; i < elements_.GetCount(); ++i) {
        const XiRect box = ElementBox(i, row);
        ElementAt(i)->Paint(window, XiPoint{box.top, box.left}, pane, selected_);
    }
}

// A child's subtree ends where its next shown sibling starts, so whole subtrees can be skipped
// without entering them. With siblings at 0, 140 and 300 and y at 150, the first is skipped and
// the second is not. The last shown child gives false, as nothing marks its end.
bool XiHierNodeImp::SubtreeEndsBy(int32_t index, int32_t y) const {
    assert(index >= 0 && index < children_.GetCount());
    for (int32_t i = index + 1; i < children_.GetCount(); ++i) {
        const XiHierNodeImp* next = ChildAt(i);
        // A sibling not laid out yet (not below this one) tells nothing.
        if (!next->hidden_)
            return next->rect_.top <= y && next->rect_.top > ChildAt(index)->rect_.top;
    }
    return false;
}

bool XiHierNodeImp::PaintTree(const XiWindowHandle& window, XiHierPaintContext& context) {
    if (hidden_)
        return true;
    if (isRoot_ && control_) {
        // The span is the content range covering both panes. With scrolls 200 and 500 and panes
        // 100 high it is 200 to 600. The start values let the first pane set both ends.
        context.spanTop = INT32_MAX;
        context.spanBottom = INT32_MIN;
        ForEachPane(control_, [&]() {
            const XiRect pane = control_->GetVisibleArea();
            const int32_t scroll = control_->GetPaneScroll();
            context.spanTop = std::min(context.spanTop, scroll);
            context.spanBottom = std::max(context.spanBottom, scroll + pane.bottom - pane.top);
        });
    }
    // Tops grow in display order, so the false passes up through all the loops and ends the
    // painting.
    if (!isRoot_ && rect_.top >= context.spanBottom)
        return false; // this row and all after it are below every pane
    if (control_) {
        ForEachPane(control_, [&]() {
            const XiRect row = RowInPane(context.scrollH);
            const XiRect pane = control_->GetVisibleArea();
            // Still needed after the span test: while split, a row may lie between the two panes'
            // ranges. The return leaves this pane's turn only.
            if (!MeetsPane(row, pane) || isRoot_)
                return;
            XiDrawContext dc(window);
            dc.SetClipRect(pane);
            if (context.focusNode.Get() == this)
                PaintFocusBackground(window, row);
            else
                PaintBackground(window, row);
            PaintRowElements(window, row, pane);
        });
    }
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            // Subtrees that end above the higher pane are passed over without a visit.
            if (SubtreeEndsBy(i, context.spanTop))
                continue;
            if (!ChildAt(i)->PaintTree(window, context))
                return false;
        }
    return true;
}

void XiHierNodeImp::PaintRow(const XiHierControlHandle& control) {
    XiHierControlImp* c = control.IsSet() ? control.Get() : control_;
    if (!c || isRoot_)
        return;
    const XiWindowHandle window = c->GetTreeWindow();
    XinWindow* native = window.IsSet() ? window->GetNativeWindow() : nullptr;
    ForEachPane(c, [&]() {
        const XiRect row = RowInPane(c->GetHorizontalScroll());
        const XiRect pane = c->GetVisibleArea();
        // The caret is suspended while the row is drawn over it, and each suspend needs its resume
        // within the same turn.
        if (native)
            xi_caret_suspend(native);
        XiDrawContext dc(window);
        dc.SetClipRect(pane);
        if (c->GetCurrentNode().Get() == this)
            PaintFocusBackground(window, row);
        else
            PaintBackground(window, row);
        PaintRowElements(window, row, pane);
        if (native)
            xi_caret_resume(native);
    });
}

// Draws each row not under a hidden or collapsed node, even outside the panes, and leaves the
// cutting to PaintRow's clip rectangle; PaintTree is the walk that skips.
void XiHierNodeImp::PaintVisibleRows(const XiHierControlHandle& control) {
    if (hidden_)
        return;
    if (!isRoot_)
        PaintRow(control);
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i)
            ChildAt(i)->PaintVisibleRows(control);
}

void XiHierNodeImp::PaintBackground(const XiWindowHandle& window, const XiRect& row) {
    const XiColor back = control_ ? control_->GetBackColor() : XiColor(0xFFFFFFu);
    XiDrawContext dc(window);
    dc.SetBrush(XiDrawBrush().Set(back, kXiBrushSolid));
    // The pen has the brush's colour, so the frame does not show. The fill covers the whole row
    // and must come before the elements.
    dc.SetPen(XiDrawPen().Set(back, kXiPenSolid, 1));
    dc.Draw3DRect(row, XiDrawContext::kXiFramePlain, XiColor());
}

void XiHierNodeImp::PaintFocusBackground(const XiWindowHandle& window, const XiRect& row) {
    const XiColor back = control_ ? control_->GetBackColor() : XiColor(0xFFFFFFu);
    XiDrawContext dc(window);
    dc.SetBrush(XiDrawBrush().Set(back, kXiBrushSolid));
    // A pen of another colour than the fill draws the frame that marks the current row.
    dc.SetPen(XiDrawPen().Set(XiColor(), kXiPenSolid, 1));
    dc.Draw3DRect(row, XiDrawContext::kXiFramePlain, XiColor());
}

// Redraws the text elements alone and no background, which suffices for a change of selection.
// SetSelected calls it after selected_ has changed, as the new state is handed to Paint.
void XiHierNodeImp::RepaintTexts() {
    if (!control_)
        return;
    const XiWindowHandle window = control_->GetTreeWindow();
    ForEachPane(control_, [&]() {
        const XiRect row = RowInPane(control_->GetHorizontalScroll());
        XiDrawContext dc(window);
        dc.SetClipRect(control_->GetVisibleArea());
        for (int32_t i = 0; i < elements_.GetCount(); ++i) {
            if (!ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
                continue;
            const XiRect box = ElementBox(i, row);
            ElementAt(i)->Paint(window, XiPoint{box.top, box.left}, XiRect{}, selected_);
        }
    });
}

// With pickPane, y chooses the pane, and the caller's pane is selected again on return; otherwise
// the selected pane counts. Although const, it may make the control lay out the tree.
XiHierNodeHandle XiHierNodeImp::FindNodeAtY(int32_t y, bool pickPane) const {
    if (hidden_)
        return XiHierNodeHandle();
    if (pickPane && control_) {
        PaneRestore restore(control_);
        const int32_t pane = control_->PaneAt(y);
        if (pane < 0)
            return XiHierNodeHandle();
        control_->Panes().SelectPane(pane);
        return FindNodeAtY(y, false);
    }
    // With the pane at 20 and a scroll of 200, y 150 is content position 330. Without a control, y
    // is taken as a content position already.
    const int32_t treeY = control_ ? y - control_->GetVisibleArea().top + control_->GetPaneScroll() : y;
    // Rows above the owed position are where they belong, and those owed a
    // layout all start below it: a search above it needs no layout.
    if (control_ && control_->LayoutDebt().IsRowOwed(treeY))
        control_->SettleLayout();
    return FindRowAt(treeY);
}

// Bottom edges are outside, so a position on the border of two rows belongs to the lower one.
// Rectangles are read as they stand; FindNodeAtY settles the debt where needed.
XiHierNodeHandle XiHierNodeImp::FindRowAt(int32_t treeY) const {
    if (hidden_)
        return XiHierNodeHandle();
    if (!isRoot_ && rect_.top <= treeY && treeY < rect_.bottom)
        return XiHierNodeHandle(const_cast<XiHierNodeImp*>(this));
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            if (SubtreeEndsBy(i, treeY))
                continue;
            XiHierNodeHandle found = ChildAt(i)->FindRowAt(treeY);
            if (found.IsSet())
                return found;
        }
    return XiHierNodeHandle();
}

// Finds the first row ending below top and the last one needed to reach bottom. With rows 16 high
// from 0, the range 20 to 40 gives the rows at 16 and 32. Both handles must come in empty, and the
// rows must be laid out, as no debt is checked here. False means that bottom was reached; if the
// rows end sooner, last is the last shown row.
bool XiHierNodeImp::FindRowsInRange(int32_t top, int32_t bottom, XiHierNodeHandle& first,
                                    XiHierNodeHandle& last) const {
    if (hidden_)
        return true;
    if (!isRoot_) {
        if (first.IsEmpty() && top < rect_.bottom)
            first = XiHierNodeHandle(const_cast<XiHierNodeImp*>(this));
        if (first.IsSet()) {
            last = XiHierNodeHandle(const_cast<XiHierNodeImp*>(this));
            if (bottom <= rect_.bottom)
                return false;
        }
    }
    if (expanded_)
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            // Skipping stops once first is set, because from then on each row visited moves last
            // forward.
            if (first.IsEmpty() && SubtreeEndsBy(i, top))
                continue; // every row of it ends at or above top
            if (!ChildAt(i)->FindRowsInRange(top, bottom, first, last))
                return false;
        }
    return true;
}

// The stored top may be stale, but it still answers rightly: an owed row's old place is at or
// below the owed position.
bool XiHierNodeImp::IsRowOwed() const {
    return control_ && control_->LayoutDebt().IsRowOwed(rect_.top);
}

// REQUIRES: a control, which a true IsRowOwed has already shown.
void XiHierNodeImp::SettleOwedRow() const {
    control_->SettleLayout();
}

XiHandle<XiNodeElementImp> XiHierNodeImp::FindElementAt(const XiPoint& point) const {
    // The element boxes are built from rect_, so a stale row must be settled before the point is
    // compared.
    if (IsRowOwed())
        SettleOwedRow();
    for (int32_t i = 0; i < elements_.GetCount(); ++i)
        if (ElementBox(i, rect_).Contains(point))
            return XiHandle<XiNodeElementImp>(ElementAt(i));
    return XiHandle<XiNodeElementImp>();
}

// Hands the control the row's rectangle as placed in the pane selected at the time of the call.
void XiHierNodeImp::StoreRowRect() {
    if (!control_)
        return;
    control_->SetStoredRowRect(RowInPane(control_->GetHorizontalScroll()));
}
