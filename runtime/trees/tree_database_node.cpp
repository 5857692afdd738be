// The database node of the first-generation tree: its definition, row
// nodes, row contexts, current record, fills with the recursion guard, and
// the handlers of its view's changes.
#include <memory>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "runtime/app/context.h"
#include "runtime/controls/change_notice.h"
#include "runtime/trees/tree.h"
#include "runtime/trees/tree_node.h"
#include "runtime/windows/interface.h"

namespace {

// Gives the caller a group object of its own, made from the given one; an empty handle comes back
// empty, so callers test the result or the source before they use it.
XiDbRowGroup CopyOf(const XiDbRowGroup& group) {
    return group.IsSet() ? XiMake<XiDbRowGroupImp>(*group) : XiDbRowGroup();
}

} // namespace

// Builds the definition from which row nodes are cloned. The groups can be made only after the
// property loop, because the view, the recursion flag and the row name may come in any of its
// rounds. Without a view that has a row group they stay empty, and the later methods test for
// that.
XiCvTreeDatabaseNodeImp::XiCvTreeDatabaseNodeImp(XiResourceImp& reader, XiCvInterfaceImp* interface,
                                                 XiCvTreeImp* tree, bool isRoot)
    : XiCvTreeAbstractNodeImp(reader, tree, isRoot) {
    // The node holds a reference to itself while it reads. A temporary handle to it, made and
    // released on the way, would otherwise take the count to zero and delete the half-built node.
    IncRef();
    XiHierNodeImp::SetExpanded(false);
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            if (!ReadProperty(reader, interface))
                reader.ReportUnknownProperty();
    if (view_.IsSet() && view_->GetRowGroup().IsSet()) {
        // The current record of the level: its access rows are variables of
        // the window under their names.
        argumentGroup_ = CopyOf(view_->GetRowGroup());
        // The context is kept in scopeContext_ because the interface pointer itself is not stored,
        // and the destructor must pop this scope from the same context it was pushed on.
        if (interface && interface->GetContext().IsSet()) {
            XiError errors;
            reader.MakeErrorReference(errors);
            scopeContext_ = interface->GetContext();
            scopeContext_->PushRowScope(argumentGroup_, view_, XiDbClient(), errors, XiResAction());
        }
        // A second group beside argumentGroup_: fills and row changes write into rowGroup_, and
        // row nodes are cloned from it, while argumentGroup_ keeps the record the window sees as
        // current.
        rowGroup_ = CopyOf(view_->GetRowGroup());
        if (recursive_ && childView_.IsSet()) {
            childRowGroup_ = CopyOf(childView_->GetRowGroup());
            if (!recursionRowName_.IsEmpty() && childRowGroup_->GetAccessRowCount() > 0)
                childRowGroup_->RenameFirstRow(recursionRowName_);
        }
    }
    DecRef();
}

// Makes a row node from the definition's present record. View, child view and argument group are
// shared handles. definitionGroup_ and definitionChildGroup_ point at the definition's own groups,
// so that the row node can later load its record there for expressions bound to them.
XiCvTreeDatabaseNodeImp::XiCvTreeDatabaseNodeImp(const XiCvTreeDatabaseNodeImp& definition)
    : XiCvTreeAbstractNodeImp(definition), view_(definition.view_), childView_(definition.childView_),
      argumentGroup_(definition.argumentGroup_), definitionGroup_(definition.GetRowGroup()),
      definitionChildGroup_(definition.childRowGroup_), recursive_(definition.recursive_),
      fromMainView_(definition.fromMainView_) {
    static uint64_t made = 0; // row nodes are made on the GUI thread alone
    // CompareGroupFor notes the serial beside the node's address. A node made later at the address
    // of a deleted one has another serial and can be told from it.
    serial_ = ++made;
    if (view_.IsSet() && definition.HasRecord()) {
        const XiDbRowGroup& source = definition.GetRowGroup();
        // Most row nodes are only shown and compared: their values suffice
        // until someone asks for the group.
        if (!TakeRecordValues(*source)) {
            // Fallback when the record cannot be held as plain values: the node makes its full
            // group at once, and record_ stays empty.
            rowGroup_ = CopyOf(view_->GetRowGroup());
            rowGroup_->CopyFrom(*source);
        }
    }
    if (childView_.IsSet() && definition.childRowGroup_.IsSet()) {
        childRowGroup_ = CopyOf(childView_->GetRowGroup());
        childRowGroup_->CopyFrom(*definition.childRowGroup_);
    }
}

// Undoes what the constructor and OpenData registered. Row nodes share the definition's view but
// registered nothing there, so they leave at once.
XiCvTreeDatabaseNodeImp::~XiCvTreeDatabaseNodeImp() {
    if (!IsDefinition() || view_.IsEmpty())
        return;
    // The clients exist only after OpenData; a definition that was read but not opened has none to
    // remove.
    if (tableClient_.IsSet() && view_->GetTable())
        view_->GetTable()->RemoveClient(tableClient_.Get());
    if (viewClient_.IsSet())
        view_->RemoveClient(viewClient_.Get());
    if (scopeContext_.IsSet() && argumentGroup_.IsSet())
        (void)scopeContext_->PopRowScope(argumentGroup_.Get(), nullptr);
}

// Made on first use, so that a node that asks for no filter carries just an empty pointer. The
// reference stays good as long as the node lives.
XiCvTreeDatabaseNodeImp::DefinitionFilters& XiCvTreeDatabaseNodeImp::Filters() {
    if (!filters_)
        filters_ = std::make_unique<DefinitionFilters>();
    return *filters_;
}

XiCvTreeDatabaseNodeImp::ScratchGroups& XiCvTreeDatabaseNodeImp::Scratch() {
    if (!scratch_)
        scratch_ = std::make_unique<ScratchGroups>();
    return *scratch_;
}

XiDbRowGroup& XiCvTreeDatabaseNodeImp::ProbeGroup(const XiDbView& view) {
    // An aggregating view makes its group anew from each range's result row.
    ScratchGroups& scratch = Scratch();
    // The group is reused while the same view asks and has no aggregates. The caller gets the
    // scratch slot itself, so a later call may replace or overwrite what an earlier caller still
    // refers to.
    if (scratch.probe.IsEmpty() || scratch.probeView != view.Get() || view->HasAggregates()) {
        scratch.probe = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        scratch.probeView = view.Get();
    }
    return scratch.probe;
}

// --- The record of a row node ------------------------------------------------------

namespace {

// The kinds of values a record held as values may have: those the column
// copy stores directly, so that a copy of a copy is the copy.
bool KeepsAsValue(const XiValue& value) {
    // An empty value makes TakeRecordValues refuse the whole record, which then goes into a full
    // group instead.
    if (value.IsEmpty())
        return false;
    const int32_t code = value->GetTypeCode();
    return code == kXiTypeLongInt || code == kXiTypeVarString || code == kXiTypeDouble;
}

} // namespace

// The value as the record holds it: what XiDbCopyColumnValue would copy
// out of a copy of the value.
void XiCvTreeDatabaseNodeImp::HoldValue(const XiValueImp& value, HeldValue& held) {
    held.code = value.GetTypeCode();
    const char* text = held.code == kXiTypeVarString ? value.GetText() : nullptr;
    // The plain number and text fields cannot express null, so a null value, or a text value
    // without text, is held as a complete copy. A set `whole` is the mark that CopyHeldValue tests
    // first.
    if (value.IsNull() || (held.code == kXiTypeVarString && !text)) {
        held.whole = XiValue(new XiValueImp(value));
        return;
    }
    if (held.code == kXiTypeLongInt)
        (void)value.PeekLongInt(held.longInt);
    else if (held.code == kXiTypeDouble)
        (void)value.PeekDouble(held.number);
    else
        held.text = XiString(text, value.LengthOfText(text));
}

// Stores the number or text into a value of the held one's type code.
void XiCvTreeDatabaseNodeImp::StoreHeld(XiValueImp& to, const HeldValue& held) {
    // The target must already have the held type code, since the branch is chosen by the held code
    // and not by the target's. What is neither a long integer nor a double is text, as
    // KeepsAsValue admits just these three kinds.
    if (held.code == kXiTypeLongInt)
        (void)to.StoreLongInt(held.longInt);
    else if (held.code == kXiTypeDouble)
        (void)to.StoreDouble(held.number);
    else
        (void)to.StoreMeasuredText(held.text.c_str(), held.text.GetLength());
}

// XiDbCopyColumnValue(target, copy) for the copy of the value `origin`
// that the record holds. A target of another type code converts from such
// a copy, made again from the origin, whose type the held one shares.
void XiCvTreeDatabaseNodeImp::CopyHeldValue(const XiValue& target, const HeldValue& held,
                                            const XiValueImp& origin) {
    if (held.whole.IsSet()) {
        XiDbCopyColumnValue(target, held.whole);
        return;
    }
    if (target.IsEmpty())
        return;
    // With equal type codes the number or text goes straight in, without a temporary value.
    if (target->GetTypeCode() == held.code) {
        StoreHeld(*target, held);
        return;
    }
    // The detour for differing types: for a held long integer 42 and a text target, the copy of
    // the origin is a long integer, StoreHeld puts 42 into it, and Assign does the conversion to
    // text.
    const XiValue copy(new XiValueImp(origin));
    StoreHeld(*copy, held);
    target->Assign(copy);
}

// Tries to hold the record as a flat list of plain values. It is all or nothing: the checks run
// over the whole record before record_ is touched, so false leaves the node unchanged and the
// caller makes a full group.
bool XiCvTreeDatabaseNodeImp::TakeRecordValues(const XiDbRowGroupImp& source) {
    // An aggregating view makes its group anew: the group of a later call
    // may be of another make.
    if (view_->HasAggregates() || definitionGroup_.Get() != &source)
        return false;
    // GetRowGroup will later make the full group from the view's group, so that group must agree
    // with the source in access rows, columns and data types.
    const XiDbRowGroup& make = view_->GetRowGroup();
    if (make.IsEmpty() || make->GetAccessRowCount() != source.GetAccessRowCount())
        return false;
    int32_t count = 0;
    for (int32_t i = 0; i < source.GetAccessRowCount(); ++i) {
        const XiDbRow& row = source.AccessRowAt(i)->GetRow();
        const XiDbRow& made = make->AccessRowAt(i)->GetRow();
        if (row.IsEmpty() || made.IsEmpty() || row->GetColumnCount() != made->GetColumnCount())
            return false;
        for (int32_t j = 0; j < row->GetColumnCount(); ++j)
            if (!KeepsAsValue(row->ColumnAt(j)->GetValue()) ||
                made->ColumnAt(j)->GetDataType() != row->ColumnAt(j)->GetDataType())
                return false;
        count += row->GetColumnCount();
    }
    // An empty record_ means that no values are held, so a record without columns has to be kept
    // as a group.
    if (count == 0)
        return false;
    // The columns of the access rows lie one after the other. With rows of 3 and 2 columns record_
    // has 5 entries, and the first column of the second row is entry 3.
    record_.resize(static_cast<size_t>(count));
    size_t at = 0;
    for (int32_t i = 0; i < source.GetAccessRowCount(); ++i) {
        const XiDbRow& row = source.AccessRowAt(i)->GetRow();
        for (int32_t j = 0; j < row->GetColumnCount(); ++j)
            HoldValue(*row->ColumnAt(j)->GetValue(), record_[at++]);
    }
    return true;
}

// Writes the node's record into a group of the caller's, from the full group if there is one, else
// from the held values. The second way needs definitionGroup_, which is set whenever
// TakeRecordValues succeeded.
void XiCvTreeDatabaseNodeImp::CopyRecordInto(XiDbRowGroupImp& target) const {
    if (rowGroup_.IsSet()) {
        target.CopyFrom(*rowGroup_);
        return;
    }
    // The layout of record_ is the definition's group's.
    const XiDbRowGroupImp& layout = *definitionGroup_;
    size_t at = 0;
    for (int32_t i = 0; i < target.GetAccessRowCount() && i < layout.GetAccessRowCount(); ++i) {
        const int32_t held = layout.AccessRowAt(i)->GetRow()->GetColumnCount();
        if (const XiDbRow& mine = target.AccessRowAt(i)->GetRow(); mine.IsSet())
            for (int32_t j = 0; j < mine->GetColumnCount(); ++j) {
                // Target columns beyond the held ones become null, so that nothing of an earlier
                // record stays in a reused group. With 3 held columns and 5 in the target, columns
                // 3 and 4 are set to null.
                const XiValue& value = mine->ColumnAt(j)->GetValue();
                if (j < held)
                    CopyHeldValue(value, record_[at + static_cast<size_t>(j)],
                                  *layout.AccessRowAt(i)->GetRow()->ColumnAt(j)->GetValue());
                else
                    value->SetNull(true);
            }
        // Advances by the held width and not by the target's, and also when the target's row is
        // empty; otherwise the following rows would read their neighbours' values.
        at += static_cast<size_t>(held);
    }
    assert(at <= record_.size());
}

// Turns the held values into a full group on the first request. From then on the group is the
// record, and record_ is empty.
const XiDbRowGroup& XiCvTreeDatabaseNodeImp::GetRowGroup() const {
    if (rowGroup_.IsEmpty() && !record_.empty()) {
        // The group the node would have made when it was cloned.
        XiDbRowGroup group = CopyOf(view_->GetRowGroup());
        // Must run before rowGroup_ is assigned: CopyRecordInto prefers rowGroup_ when it is set
        // and would then copy the new group onto itself instead of the held values.
        CopyRecordInto(*group);
        rowGroup_ = group;
        record_.clear();
        record_.shrink_to_fit();
    }
    return rowGroup_;
}

// Lends one of the definition's two scratch groups, filled with the node's record. `busy` is the
// group on the other side of the comparison and is not overwritten; `keep` is a node whose record
// should stay loaded if possible. The loan lasts until a later call picks the same slot.
XiDbRowGroup& XiCvTreeDatabaseNodeImp::CompareGroupFor(const XiCvTreeDatabaseNodeImp& node,
                                                       const XiDbRowGroupImp* busy,
                                                       const XiCvTreeDatabaseNodeImp* keep) {
    const XiDbRowGroup& make = view_->GetRowGroup();
    ScratchGroups& scratch = Scratch();
    // The slots were copied from the view's group. When the view has another group object their
    // make may no longer fit, so both are dropped.
    if (scratch.compareMake != make.Get()) {
        for (int32_t slot = 0; slot < 2; ++slot) {
            scratch.compare[slot].Reset();
            scratch.held[slot] = nullptr;
        }
        scratch.compareMake = make.Get();
    }
    auto usable = [&](int32_t slot) {
        return scratch.compare[slot].IsEmpty() || scratch.compare[slot].Get() != busy;
    };
    // Rows compared one after the other in order meet each node twice in a
    // row: as the one placed and as the one it is placed after.
    for (int32_t slot = 0; slot < 2; ++slot)
        if (usable(slot) && scratch.Holds(slot, &node))
            return scratch.compare[slot];
    // The first pass spares the slot of `keep`, the second takes whichever is not busy. If slot 0
    // holds `keep` and slot 1 is busy, the first pass finds none and the second picks slot 0, so
    // `keep` has to be loaded again later.
    int32_t choice = -1;
    for (int32_t slot = 0; slot < 2 && choice < 0; ++slot)
        if (usable(slot) && !scratch.Holds(slot, keep))
            choice = slot;
    for (int32_t slot = 0; slot < 2 && choice < 0; ++slot)
        if (usable(slot))
            choice = slot;
    assert(choice >= 0); // busy is at most one of the two
    XiDbRowGroup& group = scratch.compare[choice];
    // The slot is disowned before it is refilled, so that it does not count as holding the former
    // node if no group can be made.
    scratch.held[choice] = nullptr;
    if (group.IsEmpty())
        group = CopyOf(make);
    if (group.IsSet()) {
        node.CopyRecordInto(*group);
        scratch.held[choice] = &node;
        scratch.heldSerial[choice] = node.serial_;
    }
    return group;
}

const XiDbRowGroup& XiCvTreeDatabaseNodeImp::RecordToCompare(const XiDbRowGroupImp* busy,
                                                             const XiCvTreeDatabaseNodeImp* keep) const {
    // A node that has its full group, or whose template is no database node, answers with its own
    // group. The others borrow a scratch group, so that sorting many rows does not make a full
    // group for each of them.
    if (rowGroup_.IsSet() || record_.empty() || !GetTemplate() ||
        !GetTemplate()->IsKindOf(XiCvTreeDatabaseNodeImp::StaticTypeId()))
        return GetRowGroup();
    return static_cast<XiCvTreeDatabaseNodeImp*>(GetTemplate())->CompareGroupFor(*this, busy, keep);
}

// The new node takes the record that rowGroup_ holds at this moment, so a fill must load the row
// there before it calls.
XiHandle<XiCvTreeDatabaseNodeImp> XiCvTreeDatabaseNodeImp::MakeRowNode() const {
    return XiHandle<XiCvTreeDatabaseNodeImp>(new XiCvTreeDatabaseNodeImp(*this));
}

XiHandle<XiCvTreeAbstractNodeImp> XiCvTreeDatabaseNodeImp::Clone() const {
    return MakeRowNode();
}

bool XiCvTreeDatabaseNodeImp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    switch (reader.GetKeywordId()) {
    case kXiKwTreeNodeView: {
        XiCvContextImp* scope = interface ? interface->GetContext().Get() : nullptr;
        XiDbDatabase database;
        GetDefaultDatabaseOf(database, scope);
        view_ = XiDbViewImp::Create(reader, XiResScope(scope), database.Get());
        return true;
    }
    case kXiKwTreeNodeMultiple:
        multipleSelection_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodeRecursion: {
        // Recursion does not go together with a database node or a shown child below this node.
        // The mix is reported as an error, but reading goes on and the node still becomes
        // recursive.
        bool shown = GetDatabaseNode() != nullptr;
        for (int32_t i = 0; i < GetChildCount() && !shown; ++i)
            shown = !ChildAt(i)->IsHidden();
        if (shown) {
            XiString message;
            LookupString(message, kXiMsgTreeNodeKindsMixed);
            reader.ReportError(message);
        }
        recursive_ = true;
        // Recursion without a body is accepted. There is no child view then, and
        // FillChildrenFromChildView adds nothing.
        if (!reader.ExpectComposite())
            return true;
        while (reader.NextInOrder()) {
            switch (reader.GetKeywordId()) {
            case kXiKwTreeNodeChildFilter:
                // A filter before the view has nothing to relate to.
                if (view_.IsSet() && view_->GetRowGroup().IsSet()) {
                    // The child level gets a view of its own over a copy of the row group, so its
                    // filter, sort order and current row stay apart from the main view's.
                    childView_ = XiMake<XiDbViewImp>(CopyOf(view_->GetRowGroup()));
                    Filters().recursion.Read(reader);
                }
                break;
            case kXiKwTreeNodeRowName:
                // Merely noted here; the constructor renames the child group's row after the whole
                // definition is read, so the row name may stand before or after the filter.
                recursionRowName_ = reader.GetName();
                break;
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
        return true;
    }
    default:
        return XiCvTreeAbstractNodeImp::ReadProperty(reader, interface);
    }
}

// --- Contexts -----------------------------------------------------------------------

XiResScope XiCvTreeDatabaseNodeImp::GetContext(bool loadRows) {
    // Expressions are evaluated against the definition's groups, not the row node's own, so the
    // records of this node and its ancestors have to be loaded there first.
    if (loadRows)
        LoadCurrentRows(true);
    // A definition uses its own group, a row from the child view the definition's child group, and
    // other rows the definition's main group.
    const XiDbRowGroup* group = &rowGroup_;
    if (!fromMainView_ && definitionChildGroup_.IsSet())
        group = &definitionChildGroup_;
    else if (definitionGroup_.IsSet())
        group = &definitionGroup_;
    if (group->IsEmpty())
        return XiCvTreeAbstractNodeImp::GetContext(false);
    return XiResScope((*group)->GetContext().Get());
}

void XiCvTreeDatabaseNodeImp::LoadCurrentRows(bool force) {
    // A recursive node loads its record only when forced. Its ancestors from the same definition
    // write to the same groups, and their records would overwrite the one just loaded.
    if (!(recursive_ && !force)) {
        if (definitionGroup_.IsSet() && HasRecord()) {
            CopyRecordInto(*definitionGroup_);
            definitionGroup_->Refresh();
        }
        if (definitionChildGroup_.IsSet() && HasRecord()) {
            CopyRecordInto(*definitionChildGroup_);
            definitionChildGroup_->Refresh();
            // In a recursive chain A > B > C with a child filter, a forced call on C loads C's
            // record and goes up unforced: B and A write nothing, while a non-recursive database
            // node above them still loads its own.
            force = false;
        }
    }
    if (XiCvTreeAbstractNodeImp* parent = ParentNode())
        parent->LoadCurrentRows(force);
}

void XiCvTreeDatabaseNodeImp::MakeRowsCurrent(bool force) {
    // argumentGroup_ is the group pushed as a row scope of the window, so copying the record there
    // is what shows it under the window's row names. The lists of the tables concerned are
    // refreshed after that, when they can see the new record.
    if (!(recursive_ && !force) && argumentGroup_.IsSet() && HasRecord()) {
        CopyRecordInto(*argumentGroup_);
        argumentGroup_->WriteBack();
        argumentGroup_->Refresh();
        XiCvInterfaceImp* interface = OwningTree() ? OwningTree()->GetRuntimeInterface() : nullptr;
        if (interface && interface->GetContext().IsSet())
            for (int32_t i = 0; i < argumentGroup_->GetAccessRowCount(); ++i)
                interface->GetContext()->RefreshListsOfTable(argumentGroup_->AccessRowAt(i)->GetName());
    }
    // Ancestors are called unforced, so a recursive ancestor does not replace the record just made
    // current, while a database node of another level adds its own.
    if (XiCvTreeAbstractNodeImp* parent = ParentNode())
        parent->MakeRowsCurrent(false);
}

// Links the scopes from the outside in: the parent's context, then rowGroup_, then childRowGroup_,
// then the child view. A group must be bound before its context is handed to the next, so the
// order matters.
void XiCvTreeDatabaseNodeImp::CompleteDefinition() {
    XiCvTreeAbstractNodeImp* parent = ParentNode();
    if (view_.IsEmpty() || !parent || GetRowGroup().IsEmpty())
        return;
    const XiResScope above = parent->GetContext(false);
    rowGroup_->Bind(above);
    if (recursive_ && childRowGroup_.IsSet() && childView_.IsSet()) {
        childRowGroup_->Bind(XiResScope(rowGroup_->GetContext().Get()));
        childView_->SetBindContext(XiResScope(childRowGroup_->GetContext().Get()));
    }
    view_->SetBindContext(XiResScope(rowGroup_->GetContext().Get()));
    XiCvTreeAbstractNodeImp::CompleteDefinition();
}

const XiDbRowGroup& XiCvTreeDatabaseNodeImp::GetRecord() const {
    // A definition's group is a working buffer for fills and expressions, not a record of its own,
    // so it is reported as empty.
    if (IsDefinition()) {
        static const XiDbRowGroup none;
        return none;
    }
    return GetRowGroup();
}

bool XiCvTreeDatabaseNodeImp::GetSelectedViewName(XiString& out) {
    if (IsSelected() && view_.IsSet()) {
        out = view_->GetName();
        return true;
    }
    return XiCvTreeAbstractNodeImp::GetSelectedViewName(out);
}

// --- Opening -------------------------------------------------------------------------

void XiCvTreeDatabaseNodeImp::OpenData() {
    // Opens once; further calls go straight to the base class. The flag is set before the work, so
    // a nested call does not open the view a second time.
    if (view_.IsSet() && GetRowGroup().IsSet() && !opened_) {
        opened_ = true;
        view_->Bind(XiResScope(rowGroup_->GetContext().Get()));
        // Taken after the view is bound, so that RowMatchesFilter tests changed rows with the
        // filter as the bound view holds it.
        Filters().view.Set(view_->GetFilter());
        ActionExpression& recursion = Filters().recursion;
        if (recursive_ && childView_.IsSet() && childRowGroup_.IsSet() && !recursion.IsEmpty()) {
            const XiResScope scope(childRowGroup_->GetContext().Get());
            if (recursion.Bind(scope, XiHandle<XiExprParserImp>()) && recursion.Bound.IsSet()) {
                // The view binds its filter itself, so that the candidate's
                // row name means the view's own record.
                childView_->SetFilter(recursion.Defined);
                childView_->Bind(scope);
                recursion.Set(childView_->GetFilter());
                if (const XiDbSortOrder& order = view_->GetSortOrder(); order.IsSet())
                    childView_->SetSortOrder(XiMake<XiDbSortOrderImp>(*order));
                childFilterInstalled_ = true;
            } else {
                // If the filter cannot be bound, childFilterInstalled_ stays false and no child
                // levels are filled from the child view.
                recursion.Set(XiExpr());
            }
        }
        tableClient_ = XiMake<XiCvTreeClientImp>(this, false);
        viewClient_ = XiMake<XiCvTreeClientImp>(this, true);
        // The table client is registered with an empty expression; the row handlers decide with
        // RowMatchesFilter which owners a changed row concerns.
        if (view_->GetTable())
            view_->GetTable()->AddClient(XiDbClient(tableClient_.Get()), rowGroup_->GetFirstRow(), XiExpr(),
                                         kXiDbChangeInsert | kXiDbChangeUpdate | kXiDbChangeDelete);
        view_->AddClient(XiDbClient(viewClient_.Get()));
    }
    XiCvTreeAbstractNodeImp::OpenData();
}

// --- Owners and fills -----------------------------------------------------------------

void XiCvTreeDatabaseNodeImp::RegisterOwner(XiCvTreeAbstractNodeImp* node) {
    // An owner is listed once, because the row handlers walk this list and a double entry would be
    // told of the same change twice.
    for (int32_t i = 0; i < owners_.GetCount(); ++i)
        if (owners_.At(i).Get() == node)
            return;
    owners_.Append(XiHandle<XiCvTreeAbstractNodeImp>(node));
}

void XiCvTreeDatabaseNodeImp::UnregisterOwner(const XiCvTreeAbstractNodeImp* node) {
    for (int32_t i = 0; i < owners_.GetCount(); ++i)
        if (owners_.At(i).Get() == node) {
            owners_.RemoveAt(i);
            return;
        }
}

void XiCvTreeDatabaseNodeImp::FillChildren(XiCvTreeAbstractNodeImp& owner) {
    if (view_.IsEmpty() || GetRowGroup().IsEmpty())
        return;
    // The handle keeps the owner alive until the fill is done, whatever the calls below release.
    XiHandle<XiHierNodeImp> keep(&owner);
    // Set before the rows are read and also when the view yields none, so an empty level counts as
    // built too.
    owner.SetChildrenBuilt(true);
    // The view's filter may refer to records further up, so they must be in the definition's
    // groups before the first row is asked for.
    owner.LoadCurrentRows(true);
    view_->Invalidate();
    // rowGroup_ is both the target and the starting point of the next step. Each row node takes
    // its record from it before the walk moves on.
    for (bool more = view_->First(rowGroup_); more; more = view_->Next(rowGroup_, rowGroup_)) {
        XiHandle<XiCvTreeDatabaseNodeImp> row = MakeRowNode();
        // In a recursive tree a row is itself an owner of child rows, so it has to hear of changes
        // even before it has been expanded.
        if (recursive_)
            RegisterOwner(row.Get());
        (void)owner.AddChild(row);
    }
    RegisterOwner(&owner);
}

void XiCvTreeDatabaseNodeImp::FillChildrenFromChildView(XiCvTreeAbstractNodeImp& owner) {
    // Without a filter that relates the records every node would list the
    // whole view under itself.
    if (!childFilterInstalled_ || childView_.IsEmpty() || childRowGroup_.IsEmpty() || GetRowGroup().IsEmpty())
        return;
    XiHandle<XiHierNodeImp> keep(&owner);
    owner.SetChildrenBuilt(true);
    owner.LoadCurrentRows(true);
    childView_->Invalidate();
    // The walk keeps its place in a group of its own, because rowGroup_ is needed as the source
    // from which the row nodes are cloned.
    XiDbRowGroup candidate = CopyOf(childView_->GetRowGroup());
    for (bool more = childView_->First(candidate); more; more = childView_->Next(candidate, candidate)) {
        // The row node takes the candidate as its record.
        rowGroup_->CopyFrom(*candidate);
        XiHandle<XiCvTreeDatabaseNodeImp> row = MakeRowNode();
        RegisterOwner(row.Get());
        // From here on GetContext and CompareRowWith use the child group and the child view for
        // this row.
        row->SetMainViewRow(false);
        (void)owner.AddChild(row);
        // Possible only after AddChild, since the guard climbs through the parents.
        row->GuardRecursion();
    }
}

void XiCvTreeDatabaseNodeImp::GuardRecursion() {
    // GetRowGroup also turns held values into the full group, so rowGroup_ can be used directly
    // below.
    if (GetRowGroup().IsEmpty() || rowGroup_->GetFirstRow().IsEmpty())
        return;
    // Stops cycles in the data. If record 7 has child 3 and record 3 has child 7, the second 7
    // finds its equal two levels up and is disabled and collapsed, so the tree ends there. The
    // records are compared by their first access row.
    for (XiCvTreeAbstractNodeImp* up = ParentNode(); up && up->IsRecursiveRow(); up = up->ParentNode()) {
        auto* ancestor = static_cast<XiCvTreeDatabaseNodeImp*>(up);
        if (ancestor->IsDefinition())
            break;
        const XiDbRowGroup& record = ancestor->GetRowGroup();
        if (record.IsSet() && record->GetFirstRow().IsSet() &&
            record->GetFirstRow()->Compare(*rowGroup_->GetFirstRow()) == 0) {
            // A record of its own ancestry: shown once, never expanded.
            DisablingExpression().Set(XiExpr());
            ExpandedExpression().Set(XiExpr());
            SetEnabled(false);
            SetExpanded(false);
            return;
        }
    }
}

// --- Comparing and changes ------------------------------------------------------------

int32_t XiCvTreeDatabaseNodeImp::CompareRowWith(const XiDbRowGroup& group) {
    // Rows are ordered by the view they came from, as the two views may sort differently.
    const XiDbView& view = fromMainView_ ? view_ : childView_;
    if (view.IsEmpty() || !HasRecord() || group.IsEmpty())
        return -1;
    // The given group is passed as busy because it may itself be one of the scratch groups. The
    // result is reduced to its sign: 5 becomes 1, and 0 stays 0.
    const int32_t order = view->CompareRecords(RecordToCompare(group.Get(), nullptr), group);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool XiCvTreeDatabaseNodeImp::IsAffectedBy(const XiHandleArray& changes) {
    if (view_.IsEmpty())
        return false;
    // A recursive node with a child view asks that view, whose filter ties child rows to their
    // parent.
    const XiDbView& view = recursive_ && childView_.IsSet() ? childView_ : view_;
    const XiExprContext context = GetContext(true);
    bool affected = false;
    // Every changed context is told, not only up to the first noticed one.
    for (int32_t i = 0; i < changes.GetCount(); ++i)
        if (XiExprContextImp* changed = XiCvChangedContextAt(changes, i))
            if (view->NotifyChange(XiExprContext(changed), context))
                affected = true;
    return affected;
}

bool XiCvTreeDatabaseNodeImp::RowMatchesFilter(bool ownerRecursive, const XiDbRowImp& row) {
    // The filters name the view's own record, so the row is put there before they are evaluated.
    // The caller must have loaded the owner's rows already, because the filters may compare
    // against them.
    view_->GetRowGroup()->AssignRow(row);
    if (childView_.IsSet())
        childView_->GetRowGroup()->AssignRow(row);
    XiValue value;
    if (ownerRecursive) {
        // Without a recursion filter no row belongs below a recursive owner, just as the fill
        // would list none there.
        if (Filters().recursion.IsEmpty() || childRowGroup_.IsEmpty())
            return false;
        Filters().recursion.Evaluate(value, XiExprContext(childRowGroup_->GetContext().Get()), false);
    } else if (!Filters().view.IsEmpty()) {
        Filters().view.Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()), false);
    } else {
        return true;
    }
    // A filter that yields nothing or null counts as not matching.
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

void XiCvTreeDatabaseNodeImp::Repaint() {
    XiCvTreeImp* tree = OwningTree();
    if (!tree)
        return;
    tree->Invalidate(true);
}

void XiCvTreeDatabaseNodeImp::RefreshOwners() {
    XiHandle<XiHierNodeImp> keep(this);
    XinCursorWaitBegin();
    // The owners list may change while owners merge: walk a copy.
    XiHandleArray owners(10);
    for (int32_t i = 0; i < owners_.GetCount(); ++i)
        owners.Append(owners_.At(i));
    for (int32_t i = 0; i < owners.GetCount(); ++i) {
        auto* owner = owners.AtAs<XiCvTreeAbstractNodeImp>(i);
        if (owner->ChildrenBuilt())
            (void)owner->RefreshDatabaseChildren(XiHandleArray(10), true);
        else
            (void)owner->RefreshDatabaseChildren(XiHandleArray(10), false);
    }
    Repaint();
}

bool XiCvTreeDatabaseNodeImp::PatchesRowChange() {
    if (view_.IsEmpty() || rowGroup_.IsEmpty())
        return false;
    // One changed row can alter a result row computed from many, so patching is not enough: the
    // owners are refreshed here, and false tells the caller that nothing is left to do.
    if (view_->HasAggregates()) {
        RefreshOwners();
        return false;
    }
    return true;
}

// Each owner patches the row nodes of the record.
void XiCvTreeDatabaseNodeImp::OnRowInserted(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    XiHandle<XiHierNodeImp> keep(this);
    if (!PatchesRowChange())
        return;
    rowGroup_->AssignRow(row);
    // The owners list may change while owners make row nodes: walk a copy.
    const std::vector<XiHandle<XiCvTreeAbstractNodeImp>> owners = Owners();
    for (const XiHandle<XiCvTreeAbstractNodeImp>& owner : owners) {
        // Loaded anew for each owner, since the filter below may depend on that owner's record and
        // the round before left another one in the shared groups.
        owner->LoadCurrentRows(true);
        if (RowMatchesFilter(owner->IsRecursiveRow(), row))
            owner->RowInserted(row);
    }
    Repaint();
}

void XiCvTreeDatabaseNodeImp::OnRowUpdated(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                           const XiDbRowImp& newRow) {
    XiHandle<XiHierNodeImp> keep(this);
    if (!PatchesRowChange())
        return;
    // A record that changes its place in the order leaves it and comes in
    // again at the new place.
    const XiDbRowGroup now = CopyOf(view_->GetRowGroup()), before = CopyOf(view_->GetRowGroup());
    // The old and the new row need a group each, as both must be present at once for the
    // comparison.
    now->AssignRow(newRow);
    before->AssignRow(oldRow);
    LoadCurrentRows(true);
    view_->Invalidate();
    bool moves = view_->CompareRecords(before, now) != 0;
    // The child view may have an order of its own, so a record that keeps its place in the main
    // view can still move among the recursive rows.
    if (!moves && recursive_ && childView_.IsSet()) {
        childView_->Invalidate();
        moves = childView_->CompareRecords(before, now) != 0;
    }
    if (moves) {
        // The old row goes first, so the record is not in the tree twice. If the order is by name
        // and Miller becomes Adams, the node leaves its old place and comes in again at the new
        // one.
        OnRowDeleted(table, oldRow);
        OnRowInserted(table, newRow);
        return;
    }
    const std::vector<XiHandle<XiCvTreeAbstractNodeImp>> owners = Owners();
    for (const XiHandle<XiCvTreeAbstractNodeImp>& owner : owners) {
        owner->LoadCurrentRows(true);
        if (RowMatchesFilter(owner->IsRecursiveRow(), newRow)) {
            owner->RowUpdated(oldRow, newRow);
            continue;
        }
        // The row no longer fits this owner: with a filter on state 1, a change from 1 to 0
        // removes its node. Afterwards the view's groups are set to the new row again, as
        // RowMatchesFilter had left them.
        owner->RowDeleted(oldRow);
        view_->GetRowGroup()->AssignRow(newRow);
        if (childView_.IsSet())
            childView_->GetRowGroup()->AssignRow(newRow);
    }
    Repaint();
}

void XiCvTreeDatabaseNodeImp::OnRowDeleted(XiDbTableImp& table, const XiDbRowImp& row) {
    (void)table;
    XiHandle<XiHierNodeImp> keep(this);
    if (!PatchesRowChange())
        return;
    // No filter is asked on deletion: each owner is told and looks for the row itself.
    const std::vector<XiHandle<XiCvTreeAbstractNodeImp>> owners = Owners();
    for (const XiHandle<XiCvTreeAbstractNodeImp>& owner : owners)
        owner->RowDeleted(row);
    Repaint();
}

void XiCvTreeDatabaseNodeImp::OnViewReset() {
    XiHandle<XiHierNodeImp> keep(this);
    const std::vector<XiHandle<XiCvTreeAbstractNodeImp>> owners = Owners();
    // A reset names no single row to patch, so each owner reloads its rows.
    for (const XiHandle<XiCvTreeAbstractNodeImp>& owner : owners)
        owner->ReloadRows();
    Repaint();
}

// A copy made of handles: owners may register or leave during a walk, and those in the copy stay
// alive until it ends.
std::vector<XiHandle<XiCvTreeAbstractNodeImp>> XiCvTreeDatabaseNodeImp::Owners() const {
    std::vector<XiHandle<XiCvTreeAbstractNodeImp>> out;
    for (int32_t i = 0; i < owners_.GetCount(); ++i)
        out.emplace_back(owners_.AtAs<XiCvTreeAbstractNodeImp>(i));
    return out;
}

// --- State ----------------------------------------------------------------------------

void XiCvTreeDatabaseNodeImp::RestoreState(XiResourceImp& reader, XiResKeywordId keyword) {
    RestoreKindState(reader, keyword, kXiKwTreeNodeDatabase);
}

// Written under the same keyword that RestoreState passes on, so the two have to be changed
// together.
void XiCvTreeDatabaseNodeImp::SaveState(XiResNodeBuilder& builder) {
    SaveKindState(builder, kXiKwTreeNodeDatabase);
}

void XiCvTreeDatabaseNodeImp::WriteTestState(XiResNodeBuilder& builder) {
    // If the node cannot be begun, nothing is written and nothing must be ended, or the builder's
    // nesting would no longer match.
    if (!builder.BeginNode(kXiKwTreeNodeDatabase))
        return;
    XiCvTreeAbstractNodeImp::WriteTestState(builder);
    (void)builder.EndComposite(kXiKwTreeNodeDatabase);
}
