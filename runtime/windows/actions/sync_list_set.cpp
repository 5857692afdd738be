/*
 * Keeps two or more lists of a window in step, by columns, by rows or both. The constructor reads
 * the list references and the two switches, Attach resolves the references and links the lists for
 * row synchronisation, and Bind checks that the lists fit together and aligns their columns to the
 * first list. BindColumns and Resync fill a table of column ids with one row per list, through
 * which a column event in one list finds the matching columns of the others. Horizontal scrolling
 * goes by position and does not use that table. Attach has to run before Bind, because it drops
 * the references that did not resolve and later code casts and dereferences the rest unchecked.
 */
#include "runtime/windows/actions/sync_list_set.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "runtime/lists/list.h"
#include "runtime/lists/matrix_list.h"
#include "runtime/windows/interface.h"

namespace {

XiString MessageText(XiStringId id) {
    XiString text;
    LookupString(text, id);
    return text;
}

// A missing order and one without columns count as the same. Otherwise each has to be a prefix of
// the other, which means equal: (name) is a prefix of (name, date) but not the reverse, so these
// two differ.
bool SameOrder(const XiDbSortOrder& a, const XiDbSortOrder& b) {
    const bool aEmpty = a.IsEmpty() || a->GetColumnCount() == 0;
    const bool bEmpty = b.IsEmpty() || b->GetColumnCount() == 0;
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a->IsPrefixOf(*b) && b->IsPrefixOf(*a);
}

// Null for an empty handle or a control of another kind, so callers can test the result instead of
// the kind.
XiColumnImp* AsColumn(const XiHandle<XiControlImp>& control) {
    if (control.IsEmpty() || !control->IsKindOf(XiColumnImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiColumnImp*>(control.Get());
}

// The position of the child with the id among the list's children; -1.
int32_t ChildPositionOf(const XiControlImp& list, int32_t id) {
    for (int32_t i = 0; i < list.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list.GetChild(child, i);
        if (child.IsSet() && child->GetId() == id)
            return i;
    }
    return -1;
}

} // namespace

XiCvSyncListSetImp::XiCvSyncListSetImp(XiResourceImp& reader) {
    reader.MakeErrorReference(errorReference_);
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwObjectIndex:
                // The order of the references matters: the first list becomes the model that the
                // others are aligned to and compared with.
                lists_.push_back(std::make_unique<ObjectReference>());
                lists_.back()->ReadIndex(reader);
                break;
            case kXiKwSyncColumns:
                syncColumns_ = reader.GetBoolean();
                break;
            case kXiKwSyncRows:
                syncRows_ = reader.GetBoolean();
                break;
            default:
                reader.ReportUnknownProperty();
            }
        }
    }
    // Reports the error but still leaves an object behind, which is why Attach, Bind and Resync
    // test the number of lists again.
    if (lists_.size() < 2)
        reader.ReportError(MessageText(kXiMsgSyncTooFewLists));
}

// Without an error reference the message is dropped silently.
void XiCvSyncListSetImp::Report(int32_t code, const XiString& text) const {
    if (errorReference_.IsSet())
        (void)errorReference_->Report(code, text);
}

// Null while the reference is unresolved. The index is checked by the assertion alone.
XiCvListImp* XiCvSyncListSetImp::ListAt(size_t index) const {
    assert(index < lists_.size());
    // Resolution made sure of the kind.
    return static_cast<XiCvListImp*>(lists_[index]->GetObject());
}

int32_t XiCvSyncListSetImp::IndexOfList(const XiControlImp& list) const {
    return IndexOfListId(list.GetId());
}

// Compares the id in the reference and also requires a resolved object, so a position answered
// here can be passed to ListAt and dereferenced.
int32_t XiCvSyncListSetImp::IndexOfListId(int32_t id) const {
    for (size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i]->GetIndex() == id && ListAt(i))
            return static_cast<int32_t>(i);
    return -1;
}

// Answers 0 for a list outside the table, a list that does not take part or a column out of range.
// The table is flat, row after row: with 4 columns, list 2 and column 1 are at 2 * 4 + 1 = 9.
int32_t XiCvSyncListSetImp::IdAt(int32_t list, int32_t column) const {
    if (list < 0 || static_cast<size_t>(list) >= inTable_.size() || !inTable_[list] || column < 0 ||
        column >= columns_)
        return 0;
    // Both tables are made together, a row of columns_ ids for each list.
    assert(idTable_.size() == inTable_.size() * static_cast<size_t>(columns_));
    return idTable_[static_cast<size_t>(list) * columns_ + column];
}

// The reverse of IdAt: turns a column id of one list into the column index shared by the set. A
// list position of -1 is accepted and gives -1, so the result of IndexOfListId can be passed in
// untested.
int32_t XiCvSyncListSetImp::ColumnOfId(int32_t list, int32_t id) const {
    if (list < 0 || static_cast<size_t>(list) >= inTable_.size() || !inTable_[list])
        return -1;
    for (int32_t j = 0; j < columns_; ++j)
        if (IdAt(list, j) == id)
            return j;
    return -1;
}

// Sized from columns_, which the caller has to set first. Earlier contents are discarded, so
// callers fill in both tables afterwards.
void XiCvSyncListSetImp::AllocateTable() {
    // Rows of lists that do not take part stay zero: "not in the set".
    idTable_.assign(lists_.size() * static_cast<size_t>(columns_), 0);
    inTable_.assign(lists_.size(), 0);
}

// Answers 0 when the position yields no child.
int32_t XiCvSyncListSetImp::ChildIdAt(const XiControlImp& list, int32_t position) {
    XiHandle<XiControlImp> child;
    list.GetChild(child, position);
    return child.IsSet() ? child->GetId() : 0;
}

// Compares object identity, not ids, so it finds a list only after its reference has been
// resolved.
bool XiCvSyncListSetImp::Contains(const XiControlImp& list) const {
    for (const auto& reference : lists_)
        if (reference->GetObject() == &list)
            return true;
    return false;
}

// --- Attach and bind ----------------------------------------------------------------

void XiCvSyncListSetImp::Attach(XiCvInterfaceImp& interface) {
    // The index advances only past an entry that stays; erasing moves the next entry into the
    // current place, and advancing then would skip it.
    for (size_t i = 0; i < lists_.size();) {
        lists_[i]->Resolve(&interface, XiCvListImp::StaticTypeId(), kXiMsgNotAList);
        if (lists_[i]->GetObject())
            ++i;
        else
            lists_.erase(lists_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Counted again after the removals, as a set defined with three lists may have one left.
    if (lists_.size() < 2) {
        Report(kXiErrContent, MessageText(kXiMsgSyncTooFewLists));
        return;
    }
    if (!syncRows_)
        return;
    // A ring: each list follows the one before it, the first the last.
    for (size_t i = 0; i < lists_.size(); ++i) {
        // With three lists, list 0 gets the id of list 2, list 1 that of list 0 and list 2 that of
        // list 1.
        const size_t before = i == 0 ? lists_.size() - 1 : i - 1;
        ListAt(i)->SetValueE(ListAt(before)->GetId());
    }
}

void XiCvSyncListSetImp::Bind(XiCvInterfaceImp& interface) {
    (void)interface;
    if (lists_.size() < 2)
        return;
    // A failed column check also skips the row check, so its error is the one reported.
    if (syncColumns_ && !BindColumns())
        return;
    if (syncRows_)
        BindRows();
}

// Makes the checks first and changes lists only after they have passed, so a mismatch leaves the
// widths and visibility of the columns as they were.
bool XiCvSyncListSetImp::BindColumns() {
    XiCvListImp* first = ListAt(0);
    assert(first && "binding follows Attach, which keeps only resolved lists");
    // Matrix lists and other lists cannot be mixed in one set; the first list decides which kind
    // is expected.
    const bool matrix = first->IsKindOf(XiCvMatrixListImp::StaticTypeId());
    for (size_t i = 1; i < lists_.size(); ++i)
        if (ListAt(i)->IsKindOf(XiCvMatrixListImp::StaticTypeId()) != matrix) {
            Report(kXiErrSyncDefinition, MessageText(kXiMsgSyncMatrixKind));
            return false;
        }
    // Counts column objects, hidden ones included, unlike Resync, which counts the children shown.
    columns_ = first->Columns().GetColumnObjectCount();
    for (size_t i = 1; i < lists_.size(); ++i)
        if (ListAt(i)->Columns().GetColumnObjectCount() != columns_) {
            // Back to zero, so that no column index is in range for a set that was refused.
            columns_ = 0;
            Report(kXiErrSyncDefinition, MessageText(kXiMsgSyncColumnCount));
            return false;
        }
    AllocateTable();
    const int32_t scroll = first->Columns().GetScrollColumn();
    for (size_t i = 0; i < lists_.size(); ++i) {
        XiCvListImp* list = ListAt(i);
        inTable_[i] = 1;
        for (int32_t j = 0; j < columns_; ++j) {
            // Columns are paired by their place among the column objects: object j of one list
            // belongs with object j of the others, whatever their ids are.
            idTable_[i * columns_ + j] = list->Columns().ColumnObjectAt(j)->GetId();
            if (i > 0)
                AlignColumn(*list, j);
        }
        if (i > 0)
            list->SetFirstVisibleColumn(scroll);
    }
    return true;
}

// Gives column j of the list the width and visibility of the first list's column j. The column
// object and the control that shows it are separate, so both have to be updated.
void XiCvSyncListSetImp::AlignColumn(XiCvListImp& list, int32_t j) {
    assert(j >= 0 && j < columns_);
    XiCvListImp* first = ListAt(0);
    XiCvColumnImp* model = first->Columns().ColumnObjectAt(j);
    XiHandle<XiCvColumnImp> column(list.Columns().ColumnObjectAt(j));
    const int32_t width = model->GetWidth();
    column->SetWidth(width);
    const bool shown = model->IsVisible();
    // When visibility already agrees no control is made or removed; a shown control still needs
    // the new width, as it is set apart from the object's.
    if (column->IsVisible() == shown) {
        XiHandle<XiControlImp> control;
        list.FindShownColumn(control, column->GetId());
        if (XiColumnImp* shownColumn = shown ? AsColumn(control) : nullptr)
            shownColumn->SetWidth(width);
        return;
    }
    column->SetVisible(shown);
    XiHandle<XiControlImp> control;
    // The handle holds the control while it is taken out of the list.
    if (!shown) {
        list.FindShownColumn(control, column->GetId());
        if (control.IsSet())
            list.Columns().RemoveShownColumn(*control);
        return;
    }
    // A column that becomes visible has no control yet. It is made after the width was set on the
    // object, and added to the list before it is moved into place.
    column->MakeControl(control);
    list.AddChild(control);
    // The place is taken from the model's control in the first list. The flag tells whether it
    // lies beyond the fixed columns: with 2 fixed columns, position 1 gives false and position 2
    // gives true.
    const int32_t position = ChildPositionOf(*first, model->GetId());
    if (XiColumnImp* made = AsColumn(control); made && position >= 0)
        made->SetPosition(position, position >= first->GetFixedColumnCount());
}

// Changes nothing in the lists: it checks that the views share the first list's table and sort
// order, and stops at the first mismatch after reporting it.
void XiCvSyncListSetImp::BindRows() {
    XiCvListImp* first = ListAt(0);
    const XiDbView& firstView = first->GetView();
    XiDbTableImp* table = firstView.IsSet() ? firstView->GetTable() : nullptr;
    for (size_t i = 1; i < lists_.size(); ++i) {
        XiCvListImp* list = ListAt(i);
        const XiDbView& view = list->GetView();
        XiString text;
        // A list without a view counts as having no table, so two lists without views agree.
        if ((view.IsSet() ? view->GetTable() : nullptr) != table) {
            LookupString(text, kXiMsgSyncOtherTable, first->GetId(), lists_[i]->GetIndex());
            Report(kXiErrContent, text);
            return;
        }
        // Stands in for the order of a list without a view, which SameOrder treats like an order
        // with no columns.
        const XiDbSortOrder none;
        if (!SameOrder(firstView.IsSet() ? firstView->GetSortOrder() : none,
                       view.IsSet() ? view->GetSortOrder() : none)) {
            LookupString(text, kXiMsgSyncOtherOrder, first->GetId(), lists_[i]->GetIndex());
            Report(kXiErrContent, text);
            return;
        }
    }
}

// Rebuilds the table from the columns now shown, by child position, where BindColumns used the
// column objects. Widths are copied again, but visibility and column order are left alone.
void XiCvSyncListSetImp::Resync(XiCvInterfaceImp& interface) {
    if (!syncColumns_ || lists_.size() < 2)
        return;
    XiCvListImp* first = ListAt(0);
    columns_ = std::max(first->GetChildCount(), 1);
    AllocateTable();
    const int32_t scroll = first->Columns().GetScrollColumn();
    for (size_t i = 0; i < lists_.size(); ++i) {
        XiCvListImp* list = ListAt(i);
        // A list with a different number of children cannot be paired by position. It is queued
        // with the interface and its table row stays zero, so the column events pass it over.
        if (i > 0 && list->GetChildCount() != columns_) {
            interface.QueueListSync(XiHandle<XiControlImp>(list));
            continue;
        }
        inTable_[i] = 1;
        for (int32_t j = 0; j < columns_; ++j) {
            idTable_[i * columns_ + j] = ChildIdAt(*list, j);
            if (i == 0)
                continue;
            XiColumnImp* column = list->ColumnAt(j);
            XiColumnImp* model = first->ColumnAt(j);
            if (column && model)
                column->SetWidth(model->GetWidth());
        }
    }
    // Scrolled in a second pass, after the widths are set. A list with 4 children is left where it
    // is when the first list's scroll column is 5.
    for (size_t i = 1; i < lists_.size(); ++i)
        if (inTable_[i] && scroll < ListAt(i)->GetChildCount())
            ListAt(i)->SetFirstVisibleColumn(scroll);
}

// --- Column events ---------------------------------------------------------------

template <class Fn> void XiCvSyncListSetImp::ForShownColumns(int32_t except, int32_t j, Fn&& fn) const {
    // Only a column found in the table comes here, so the table is built.
    assert(inTable_.size() == lists_.size() && j >= 0 && j < columns_);
    // Calls fn for the control showing column j in each participating list other than the excepted
    // one; lists where that column is not shown are passed over. An exception of -1 leaves no list
    // out.
    for (size_t k = 0; k < lists_.size(); ++k) {
        if (static_cast<int32_t>(k) == except || !inTable_[k])
            continue;
        XiHandle<XiControlImp> shown;
        ListAt(k)->FindShownColumn(shown, IdAt(static_cast<int32_t>(k), j));
        if (shown.IsSet())
            fn(*ListAt(k), *shown);
    }
}

// Like the move, removal and show events, answers true when columns are not synchronised or the
// change was passed on, and false when the list or column is not in the table.
bool XiCvSyncListSetImp::OnColumnWidth(int32_t listId, int32_t columnId, int32_t width) {
    if (!syncColumns_)
        return true;
    const int32_t j = ColumnOfId(IndexOfListId(listId), columnId);
    if (j < 0)
        return false;
    // No list is excepted here: the event brings ids instead of a control, so the width is set in
    // the list it came from as well.
    ForShownColumns(-1, j, [&](XiCvListImp&, XiControlImp& shown) {
        if (XiColumnImp* column = AsColumn(XiHandle<XiControlImp>(&shown)))
            column->SetWidth(width);
    });
    return true;
}

bool XiCvSyncListSetImp::OnColumnMoved(XiControlImp& list, const XiCvColumnMove& move) {
    if (!syncColumns_)
        return true;
    const int32_t i = IndexOfList(list);
    // The column is identified by the child now at the old position, so this has to be called
    // before the list itself moves it; afterwards another column would be found there.
    const int32_t j = i < 0 ? -1 : ColumnOfId(i, ChildIdAt(list, move.from));
    if (j < 0)
        return false;
    ForShownColumns(i, j, [&](XiCvListImp&, XiControlImp& shown) {
        if (XiColumnImp* column = AsColumn(XiHandle<XiControlImp>(&shown)))
            column->SetPosition(move.to, move.flag);
    });
    return true;
}

// As with a move, the column is looked up by position and must still be in the list when this is
// called.
bool XiCvSyncListSetImp::OnColumnRemoved(XiControlImp& list, int32_t position) {
    if (!syncColumns_)
        return true;
    const int32_t i = IndexOfList(list);
    const int32_t j = i < 0 ? -1 : ColumnOfId(i, ChildIdAt(list, position));
    if (j < 0)
        return false;
    ForShownColumns(i, j, [](XiCvListImp& other, XiControlImp& shown) {
        XiHandle<XiControlImp> keep(&shown); // removal lets the list's reference go
        other.Columns().RemoveShownColumn(shown);
    });
    return true;
}

// The column control is passed in, so its id is used directly and its position in the list does
// not matter.
bool XiCvSyncListSetImp::OnColumnShown(XiControlImp& list, XiControlImp& column) {
    if (!syncColumns_)
        return true;
    const int32_t i = IndexOfList(list);
    const int32_t j = i < 0 ? -1 : ColumnOfId(i, column.GetId());
    if (j < 0)
        return false;
    for (size_t k = 0; k < lists_.size(); ++k) {
        if (static_cast<int32_t>(k) == i || !inTable_[k])
            continue;
        // The other lists may have no control for this column yet, so the search goes to the
        // column objects, and a new control is made from the one found.
        XiHandle<XiCvColumnImp> object;
        ListAt(k)->FindColumnObject(object, IdAt(static_cast<int32_t>(k), j));
        if (object.IsEmpty())
            continue;
        XiHandle<XiControlImp> control;
        object->MakeControl(control);
        ListAt(k)->AddChild(control);
    }
    return true;
}

// Answers false when columns are not synchronised, unlike the column events above.
bool XiCvSyncListSetImp::OnHorizontalScroll(XiControlImp& list, int32_t position) {
    if (!syncColumns_)
        return false;
    const int32_t i = IndexOfList(list);
    if (i < 0)
        return false;
    // The list that scrolled is left out, and a list with too few children for the position stays
    // where it is.
    for (size_t k = 0; k < lists_.size(); ++k)
        if (static_cast<int32_t>(k) != i && position < ListAt(k)->GetChildCount())
            ListAt(k)->SetFirstVisibleColumn(position);
    return true;
}

namespace {

// The new object is handed over as a plain pointer; nothing here keeps or frees it.
XiCvSyncSetBase* MakeSyncListSet(XiResourceImp& reader) {
    return new XiCvSyncListSetImp(reader);
}

} // namespace

// Installs the maker through which sync sets are created, so it has to run before a definition
// containing one is read.
void RegisterListSyncSets() {
    (void)SetSyncSetMaker(&MakeSyncListSet);
}
