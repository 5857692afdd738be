// The self-drawn tree's row model: the rows are the instances of the node
// definitions in one depth-first order; the definitions count them, find
// the display node of a row number, locate a display node's number, and
// answer the expanded and hidden state and the connector bits of a row.
#include "runtime/trees/tree_v2_display.h"
#include "runtime/trees/tree_v2_nodes.h"

#include <algorithm>

#include "core/expr/expr_node.h"
#include "runtime/controls/change_notice.h"
#include "runtime/trees/tree_v2.h"

namespace {

// No value (an evaluation that failed or gave null) counts as false.
bool BooleanOf(const XiValue& value) {
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

// A place made with empty rows carries only its instance number, and PositionOn then goes back to
// the record through SelectInstance. A place made with a copied row group can be shown again
// without the view.
XiCvTreeViewIndex NewPlace(XiCvTreeScriptNodeV2Imp* node, int32_t position, const XiDbRowGroup& rows,
                           const XiCvTreeViewIndex& parent) {
    return XiMake<XiCvTreeViewIndexImp>(XiHandle<XiCvTreeScriptNodeV2Imp>(node), position, rows, parent);
}

// A copy of the cursor's current records, empty without a cursor.
XiDbRowGroup CursorCopy(const XiCvTreeScriptNodeV2Imp& node) {
    // The place needs records of its own because the node's cursor is refilled by each later
    // SelectInstance. A shared group would make every kept place follow the cursor.
    XiDbRowGroup cursor;
    node.GetCursor(cursor);
    if (cursor.IsEmpty())
        return {};
    return XiDbRowGroup(new XiDbRowGroupImp(*cursor));
}

} // namespace

// --- Expanded and hidden state ------------------------------------------------------------

bool XiCvTreeScriptNodeV2Imp::SharedValue(ActionExpression& expression, int8_t& shared, bool asInteger) {
    // A negative shared value means not yet evaluated. The first call stores the result and later
    // calls answer from it, so a change of the expression's inputs reaches the rows only when
    // RefreshDisplayNode rewrites the stored value. With asInteger a number other than zero counts
    // as true.
    if (shared < 0) {
        const XiValue value = Evaluate(expression);
        if (asInteger)
            shared = static_cast<int8_t>(value.IsSet() && !value->IsNull() ? value.AsLong() : 0);
        else
            shared = BooleanOf(value) ? 1 : 0;
    }
    return shared != 0;
}

// The answer comes from the first source that can settle it: the displayed row, the value shared
// by all rows, the hidden state, and last the expression evaluated on the row's own record. The
// cheap tests come first, since the last one moves the cursor.
bool XiCvTreeScriptNodeV2Imp::IsRowExpanded(const XiCvTreeViewIndex& index, bool askDisplay) {
    if (IsRoot())
        return true;
    // A row on display may have been opened or closed since its expression was evaluated, so its
    // own state wins over the expression. Position -1 stands for no instance and has no such row.
    if (askDisplay && index.IsSet() && index->GetPosition() != -1 && tree_) {
        XiHandle<XiCvTreeDisplayNodeImp> row;
        tree_->FindDisplayRow(row, index);
        if (row.IsSet())
            return row->IsExpanded() && !row->IsHidden();
    }
    if (!expandedPerRow_ && !SharedValue(expanded_, expandedShared_, false))
        return false;
    // A hidden row counts as collapsed, which keeps everything below it out of the row count.
    if (IsRowHidden(index))
        return false;
    if (!expandedPerRow_)
        return true;
    if (index.IsEmpty() || index->GetPosition() == -1)
        return false;
    // A per-row expression reads the nearest database node's record, so the cursor has to stand on
    // this row before the evaluation.
    PositionOn(index);
    return BooleanOf(Evaluate(expanded_));
}

// A hidden expression without a per-row value is evaluated once through SharedValue. Otherwise the
// cursor is moved to the row first, and an empty index or position -1 counts as not hidden.
bool XiCvTreeScriptNodeV2Imp::IsRowHidden(const XiCvTreeViewIndex& index) {
    if (!hiddenPerRow_)
        return SharedValue(hidden_, hiddenShared_, true);
    if (index.IsEmpty() || index->GetPosition() == -1)
        return false;
    PositionOn(index);
    return BooleanOf(Evaluate(hidden_));
}

// Writes the state back through the expanded expression. That works only if the bound expression
// is an accessor, something that can be assigned to; for a constant, a computed expression or a
// missing context the result is false and nothing is stored. The method does no positioning
// itself.
bool XiCvTreeScriptNodeV2Imp::StoreExpanded(bool state) {
    if (!expanded_.IsEvaluable() || expanded_.Bound->IsConstant() || !expanded_.Bound->IsAccessor())
        return false;
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    if (context.IsEmpty())
        return false;
    XiValue place;
    // The last argument is true here, while EvaluateIn passes false: the value obtained is
    // assigned to, not just read. Release follows only after the assignment.
    expanded_.Evaluate(place, XiExprContext(context.Get()), true);
    const bool stored = place.IsSet();
    if (stored)
        place.AssignValue(XiValue(state));
    expanded_.Release();
    return stored;
}

// The instance is a number of this node and so the parent instance for the child. With one child
// definition its count decides: group ends 2, 2, 5 give instance 1 a count of 2 - 2 = 0 and no
// children. Two or more definitions answer true without counting.
bool XiCvTreeScriptNodeV2Imp::HasChildren(int32_t instance) {
    if (children_.GetCount() == 0)
        return false;
    if (children_.GetCount() >= 2)
        return true;
    return ChildPointer(0)->InstanceCount(instance) != 0;
}

// --- Counting, finding and locating rows ---------------------------------------------------

int32_t XiCvTreeScriptNodeV2Imp::CountChildRows(const XiCvTreeViewIndex& parent) {
    // A collapsed row ends the walk here, so nothing below it is counted, found or located.
    // ChildDisplayNodeAtRow and LocateInChildren make the same test, and the three must agree or
    // row numbers drift apart.
    if (children_.GetCount() == 0 || !IsRowExpanded(parent, true))
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        count += ChildPointer(i)->CountRows(parent);
    return count;
}

// A plain node has no row of its own and passes on the rows of its children. The action and
// database nodes add theirs.
int32_t XiCvTreeScriptNodeV2Imp::CountRows(const XiCvTreeViewIndex& parent) {
    return CountChildRows(parent);
}

// An action node has no place of its own. It enters itself as the node of the place it hangs
// under, so that the display row lookup in IsRowExpanded searches for this node's row. The place
// must therefore be set, and each action sibling enters itself anew.
int32_t XiCvTreeActionNodeV2Imp::CountRows(const XiCvTreeViewIndex& parent) {
    if (hidden_)
        return 0;
    parent->SetNode(this);
    return 1 + CountChildRows(parent);
}

int32_t XiCvTreeDatabaseNodeV2Imp::CountRows(const XiCvTreeViewIndex& parent) {
    const int32_t group = ParentPosition(parent);
    // Instances are numbered through all groups. With ends 2, 2, 5 and parent position 2, first is
    // 2, the count is 3 and end is 5, so the loop runs over instances 2, 3 and 4.
    const int32_t first = FirstInstance(group), end = first + InstanceCount(group);
    // Without children every instance is one row, and CountChildRows would
    // answer 0 without looking at the place: none is made for it.
    if (GetChildCount() == 0)
        return std::max(0, end - first);
    int32_t count = 0;
    for (int32_t k = first; k < end; ++k)
        count += 1 + CountChildRows(NewPlace(this, k, XiDbRowGroup(), parent));
    return count;
}

// One countdown is shared by the whole walk: each row passed lowers remaining by one, and a row
// found in one child keeps the loop from entering the next.
void XiCvTreeScriptNodeV2Imp::ChildDisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                                                    const XiCvTreeViewIndex& parent) {
    if (children_.GetCount() == 0 || !IsRowExpanded(parent, true))
        return;
    for (int32_t i = 0; i < children_.GetCount() && out.IsEmpty(); ++i)
        ChildPointer(i)->DisplayNodeAtRow(out, remaining, parent);
}

void XiCvTreeScriptNodeV2Imp::DisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                                               const XiCvTreeViewIndex& parent) {
    ChildDisplayNodeAtRow(out, remaining, parent);
}

void XiCvTreeActionNodeV2Imp::DisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                                               const XiCvTreeViewIndex& parent) {
    if (hidden_)
        return;
    parent->SetNode(this);
    // The countdown starts at 1 for the first row. With remaining 3 the first row leaves 2, the
    // second 1, and the third reaches 0 and is the one wanted.
    if (--*remaining > 0) {
        ChildDisplayNodeAtRow(out, remaining, parent);
        return;
    }
    if (GetTree())
        GetTree()->FindDisplayRow(out, parent);
    // On return remaining is -1 for a row that was already on display and 0 for one made here.
    if (out.IsSet()) {
        *remaining = -1;
    } else {
        if (XiCvTreeScriptNodeV2Imp* database = GetDatabaseNode())
            database->SelectInstance(parent->GetPosition());
        if (GetParent())
            GetParent()->PositionOn(parent);
        out = XiMake<XiCvTreeDisplayNodeImp>(parent);
    }
    // The box is set for reused rows as well, since the number of children may have changed while
    // the row was on display.
    if (XiNodeExpandBoxElementV2Imp* box = out->FindExpandBox())
        box->SetHasChildren(HasChildren(parent->GetPosition()));
}

void XiCvTreeDatabaseNodeV2Imp::DisplayNodeAtRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t* remaining,
                                                 const XiCvTreeViewIndex& parent) {
    const int32_t group = ParentPosition(parent);
    const int32_t first = FirstInstance(group), end = first + InstanceCount(group);
    for (int32_t k = first; k < end; ++k) {
        // Rows that are only passed get a place without records. The cursor moves for them only if
        // a per-row expression asks for it; selecting and copying the record is left to the row
        // that is wanted.
        if (--*remaining > 0) {
            ChildDisplayNodeAtRow(out, remaining, NewPlace(this, k, XiDbRowGroup(), parent));
            if (out.IsSet())
                return;
            continue;
        }
        SelectInstance(k);
        if (GetParent())
            GetParent()->PositionOn(parent);
        // The levels of a recursive node share their argument rows, which
        // the levels above just took: the row's texts read this level's.
        if (recursive_)
            ShowCursorInArguments();
        // The copy is taken after SelectInstance has filled the cursor, and it lets the display
        // row keep its record when the cursor moves on.
        XiCvTreeViewIndex place = NewPlace(this, k, CursorCopy(*this), parent);
        if (GetTree())
            GetTree()->FindDisplayRow(out, place);
        if (out.IsSet()) {
            // The display row found may still carry instance numbers from an earlier count, so it
            // takes over those of the fresh place.
            out->ViewIndex()->CopyPositions(*place);
            *remaining = -1;
        } else {
            out = XiMake<XiCvTreeDisplayNodeImp>(std::move(place));
        }
        if (XiNodeExpandBoxElementV2Imp* box = out->FindExpandBox())
            box->SetHasChildren(HasChildren(k));
        return;
    }
}

// Under a collapsed parent the answer is false and position is unchanged, just as CountChildRows
// adds nothing there. Otherwise position advances over every row passed until the row is found.
bool XiCvTreeScriptNodeV2Imp::LocateInChildren(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent,
                                               int32_t* position) {
    if (children_.GetCount() == 0 || !IsRowExpanded(parent, true))
        return false;
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        if (ChildPointer(i)->LocateRow(row, parent, position))
            return true;
    return false;
}

bool XiCvTreeScriptNodeV2Imp::LocateRow(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent,
                                        int32_t* position) {
    return LocateInChildren(row, parent, position);
}

bool XiCvTreeActionNodeV2Imp::LocateRow(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent,
                                        int32_t* position) {
    parent->SetNode(this);
    // Below a database node the same definition yields a row for each instance, so the places must
    // match too. Without a database node above there is just one row and the node alone decides.
    if (row.GetNode() == this && (!GetDatabaseNode() || row.ViewIndex()->Matches(parent, true))) {
        if (hidden_)
            *position = -1;
        // Position is raised only after the comparison, so at a match it is the row's own number.
        // A hidden row is reported as found, with number -1.
        row.SetRow(*position);
        return true;
    }
    // A hidden node contributes no rows to count past.
    if (hidden_)
        return false;
    ++*position;
    return LocateInChildren(row, parent, position);
}

bool XiCvTreeDatabaseNodeV2Imp::LocateRow(XiCvTreeDisplayNodeImp& row, const XiCvTreeViewIndex& parent,
                                          int32_t* position) {
    const int32_t group = ParentPosition(parent);
    const int32_t first = FirstInstance(group), end = first + InstanceCount(group);
    for (int32_t k = first; k < end; ++k) {
        SelectInstance(k);
        // The place compared here carries a copy of its records, unlike the bare places of
        // CountRows, which is why each instance passed has to be selected first.
        const XiCvTreeViewIndex place = NewPlace(this, k, CursorCopy(*this), parent);
        if (row.GetNode() == this && row.ViewIndex()->Matches(place, true)) {
            row.ViewIndex()->CopyPositions(*place);
            row.SetRow(*position);
            return true;
        }
        ++*position;
        if (LocateInChildren(row, place, position))
            return true;
    }
    return false;
}

// --- Places ---------------------------------------------------------------------------------

void XiCvTreeActionNodeV2Imp::MakeViewIndex(XiCvTreeViewIndex& out, const XiCvTreeViewIndex& parent,
                                            int32_t instance, XiIndexRows rows) {
    (void)instance;
    (void)rows; // the parent's records are shared, not copied
    // The row shares the place of the row it hangs under.
    out = parent.IsSet() ? NewPlace(this, parent->GetPosition(), parent->GetRows(), parent->GetParent())
                         : XiCvTreeViewIndex();
}

void XiCvTreeDatabaseNodeV2Imp::MakeViewIndex(XiCvTreeViewIndex& out, const XiCvTreeViewIndex& parent,
                                              int32_t instance, XiIndexRows rows) {
    // An action node may have entered itself in the parent's place. The database node holding the
    // place is put back before the new place is hung below it.
    if (parent.IsSet())
        if (XiCvTreeScriptNodeV2Imp* holder = parent->GetNode()->GetDatabaseNode())
            parent->SetNode(holder);
    // The cursor must stand on the instance before CursorCopy runs. Without kCopied the place
    // keeps just the number.
    SelectInstance(instance);
    out = NewPlace(this, instance, rows == XiIndexRows::kCopied ? CursorCopy(*this) : XiDbRowGroup(), parent);
}

// --- Siblings and connector bits ---------------------------------------------------------------

bool XiCvTreeDatabaseNodeV2Imp::HasFollowingSibling(const XiCvTreeViewIndex& index) {
    const int32_t position = index.IsSet() ? index->GetPosition() : -1;
    // The first end whose last instance is not below the position closes the row's group. With
    // ends 2, 2, 5, position 3 meets last instance 4 and has a follower, while position 4 is
    // itself the last and has none.
    for (int32_t end : ends_)
        if (end - 1 >= position)
            return end - 1 > position;
    return false;
}

// Each step up shifts the mask right by one, so the topmost level below the root ends in the
// highest bit and each deeper level one bit lower. For a row three levels deep where the first and
// third level have followers, the third's bit moves from 0x80000000 to 0x20000000 and the first
// adds 0x80000000, giving 0xA0000000.
void XiCvTreeScriptNodeV2Imp::AddLineBits(const XiCvTreeViewIndex& index, bool last, uint32_t* mask) {
    (void)last;
    if (!parent_ || parent_->IsRoot())
        return;
    *mask >>= 1;
    parent_->AddLineBits(index, false, mask);
}

// With last set the starting node leaves its own bit out; the levels above are called with false
// and decide for themselves. The same index goes up, since the action node shares its parent's
// place.
void XiCvTreeActionNodeV2Imp::AddLineBits(const XiCvTreeViewIndex& index, bool last, uint32_t* mask) {
    if (!last && HasFollowingSibling(index))
        *mask |= 0x80000000u;
    XiCvTreeScriptNodeV2Imp::AddLineBits(index, last, mask);
}

void XiCvTreeDatabaseNodeV2Imp::AddLineBits(const XiCvTreeViewIndex& index, bool last, uint32_t* mask) {
    if (!last && HasFollowingSibling(index))
        *mask |= 0x80000000u;
    // A database node has a place of its own, so the levels above are asked about the parent
    // place.
    XiCvTreeScriptNodeV2Imp::AddLineBits(index.IsSet() ? index->GetParent() : index, last, mask);
}

// --- Display nodes ------------------------------------------------------------------------------

void XiCvTreeScriptNodeV2Imp::InitDisplayNode(XiCvTreeDisplayNodeImp& row) {
    // The expressions below read the current record, so the row is positioned before the first of
    // them is evaluated.
    row.Position();
    if (XiNodeTextElementV2Imp* text = row.FindText()) {
        if (text_.IsEvaluable()) {
            XiString value;
            GetText(value);
            text->SetText(value);
        }
        if (background_.IsEvaluable()) {
            const XiValue value = Evaluate(background_);
            // A missing or null colour leaves the element as it was made.
            if (value.IsSet() && !value->IsNull())
                text->SetBackColour(XiColor(static_cast<uint32_t>(value.AsLong())));
        }
        if (textColour_.IsEvaluable()) {
            const XiValue value = Evaluate(textColour_);
            if (value.IsSet() && !value->IsNull())
                text->SetTextColour(XiColor(static_cast<uint32_t>(value.AsLong())));
        }
    }
    if (XiNodeExpandBoxElementV2Imp* box = row.FindExpandBox())
        box->SetHasChildren(HasChildren(row.ViewIndex()->GetPosition()));
}

void XiCvTreeActionNodeV2Imp::InitDisplayNode(XiCvTreeDisplayNodeImp& row) {
    if (hidden_)
        row.ReleaseKeep();
    else
        XiCvTreeScriptNodeV2Imp::InitDisplayNode(row);
}

// Only expressions that refer to a changed context are evaluated again. The result tells whether
// the row needs painting; changes to the number of rows go to the tree through RenumberRows and
// MarkRowsDirty.
bool XiCvTreeScriptNodeV2Imp::RefreshDisplayNode(const XiHandleArray& changes, XiCvTreeDisplayNodeImp& row) {
    PositionOn(row.ViewIndex());
    XiHandle<XiResVariableContextImp> context;
    GetContext(context);
    bool repaint = false;
    if (XiNodeTextElementV2Imp* text = row.FindText()) {
        if (XiCvRefersToChangedContext(changes, text_, context.Get())) {
            XiString value;
            GetText(value);
            text->SetText(value);
            repaint = true;
        }
        // GetBackColor is used here, not the bare expression, because an earlier colour may have
        // to be replaced by the default when the value has become null.
        if (XiCvRefersToChangedContext(changes, background_, context.Get())) {
            XiColor colour;
            GetBackColor(colour);
            text->SetBackColour(colour);
            repaint = true;
        }
        if (XiCvRefersToChangedContext(changes, textColour_, context.Get())) {
            XiColor colour;
            GetTextColor(colour);
            text->SetTextColour(colour);
            repaint = true;
        }
    }
    bool expansionChange = false, expandTo = false, hiddenChange = false, hideTo = false, renumber = false;
    XiNodeExpandBoxElementV2Imp* box = row.FindExpandBox();
    if (box && box->HasChildren() && XiCvRefersToChangedContext(changes, expanded_, context.Get())) {
        expandTo = BooleanOf(Evaluate(expanded_));
        if (expandTo != box->IsExpanded())
            expansionChange = repaint = true;
        // Rows not on display are counted through the shared value, so it has to follow the
        // expression, and a change shifts the numbers of other rows too.
        if (!expandedPerRow_ && expandedShared_ != (expandTo ? 1 : 0)) {
            expandedShared_ = expandTo ? 1 : 0;
            renumber = true;
        }
    }
    if (XiCvRefersToChangedContext(changes, hidden_, context.Get())) {
        hideTo = BooleanOf(Evaluate(hidden_));
        if (hideTo != row.IsHidden())
            hiddenChange = repaint = true;
        if (!hiddenPerRow_ && hiddenShared_ != (hideTo ? 1 : 0)) {
            hiddenShared_ = hideTo ? 1 : 0;
            renumber = true;
        }
    }
    // SetBitmap stands to the left of the or, since a repaint already decided would otherwise skip
    // the call and leave the old bitmap.
    if (HasExpressionBitmaps())
        if (XiNodeBitmapElementV2Imp* bitmap = row.FindBitmap())
            repaint = bitmap->SetBitmap(GetBitmap(0)) || repaint;
    const bool relayout = true;
    // The new states are applied after both expressions are evaluated and the shared values
    // updated, so that a row count started from here already sees them. The renumbering follows
    // last.
    if (expansionChange)
        row.SetExpanded(expandTo, XiExpandMemory::kForget);
    if (hiddenChange)
        row.SetHidden(hideTo, relayout);
    if (renumber && tree_)
        tree_->RenumberRows();
    XiDbView view;
    GetView(view);
    if (view.IsSet() && XiCvViewNoticesChange(*view, changes, XiExprContext(context.Get())) && tree_)
        tree_->MarkRowsDirty();
    return repaint;
}
