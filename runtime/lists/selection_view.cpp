/*
 * Narrows the walk of another view to the records that a selection table holds. First, Last, Next
 * and Prev let the list view make one step and then hand over to SkipToSelected, which goes on in
 * the same direction until IsSelected accepts a record. The lookups share the scratch rows key_
 * and found_, so one lookup overwrites what the last one left there.
 */
#include "runtime/lists/selection_view.h"

#include "db/core/key.h"

XiCvListSelectionViewImp::XiCvListSelectionViewImp(const XiDbView& listView, const XiDbTable& selection,
                                                   const XiString& suffix)
    : listView_(listView), selection_(selection), suffix_(suffix) {
    assert(listView_.IsSet() && selection_.IsSet() && listView_->GetRowGroup().IsSet());
    SetNameOnly(listView_->GetName().PlusText(suffix_.c_str()));
    // The access rows take their new names on a copy; a second copy then
    // defines the group's variables under those names.
    XiDbRowGroup renamed = XiMake<XiDbRowGroupImp>(*listView_->GetRowGroup());
    for (int32_t i = renamed->GetAccessRowCount() - 1; i >= 0; --i) {
        XiDbAccessRowImp& row = *renamed->AccessRowAt(i);
        row.SetName(row.GetName().PlusText(suffix_.c_str()));
    }
    rowGroup_ = XiMake<XiDbRowGroupImp>(*renamed);
    key_ = XiDbRow(new XiDbRowImp(*selection_));
    found_ = XiDbRow(new XiDbRowImp(*selection_));
}

bool XiCvListSelectionViewImp::IsSelected(const XiDbRowGroupImp& group) {
    // Without a row to copy or an index to search by, nothing counts as selected.
    if (group.GetAccessRowCount() == 0 || selection_->GetIndexCount() == 0)
        return false;
    // The first access row is copied into a row of the selection table's own shape, which then
    // serves as the search key for index 0.
    key_->CopyValuesFrom(*group.GetFirstRow());
    XiDbIndex index;
    selection_->GetIndex(index, 0);
    return selection_->FindRecord(index, *key_, *found_, XiHandleBase());
}

bool XiCvListSelectionViewImp::SkipToSelected(XiDbRowGroup& out, bool forward) {
    for (;;) {
        // The record already in out is tested before any step, so the caller must have placed out
        // on a record first. On false the caller must go by the answer and not by what out holds.
        if (IsSelected(*out))
            return true;
        const bool more = forward ? listView_->Next(out, out) : listView_->Prev(out, out);
        if (!more)
            return false;
    }
}

bool XiCvListSelectionViewImp::First(XiDbRowGroup& out) {
    return listView_->First(out) && SkipToSelected(out, true);
}

bool XiCvListSelectionViewImp::Last(XiDbRowGroup& out) {
    return listView_->Last(out) && SkipToSelected(out, false);
}

bool XiCvListSelectionViewImp::Next(const XiDbRowGroup& key, XiDbRowGroup& out) {
    return listView_->Next(key, out) && SkipToSelected(out, true);
}

bool XiCvListSelectionViewImp::Prev(const XiDbRowGroup& key, XiDbRowGroup& out) {
    return listView_->Prev(key, out) && SkipToSelected(out, false);
}

int32_t XiCvListSelectionViewImp::GetRecordCount() {
    const int32_t shown = listView_->GetRecordCount();
    // A count below 1 is passed on as it came: -1 stays -1. With 12 records shown and an empty
    // selection the answer is 0 without a walk.
    if (shown < 1 || selection_->GetRecordCount() == 0)
        return shown < 1 ? shown : 0;
    // Selected records that the list view no longer shows (a filter changed
    // since they were selected) do not count: the walk decides.
    int32_t count = 0;
    XiDbRowGroup record;
    for (bool more = First(record); more; more = Next(record, record))
        ++count;
    return count;
}

bool XiCvListSelectionViewImp::FindRecord(const XiDbRowGroup& key, XiDbRowGroup& out) {
    return listView_->FindRecord(key, out) && IsSelected(*out);
}

XiHandle<XiDbViewImp> XiCvListSelectionViewImp::CreateSubView(const XiString& prefix,
                                                              const XiString& suffix) const {
    (void)prefix;
    (void)suffix;
    // The constructor makes new lookup rows, so walking the sub view does not disturb this view's
    // key_ and found_.
    return XiHandle<XiDbViewImp>(new XiCvListSelectionViewImp(listView_, selection_, suffix_));
}
