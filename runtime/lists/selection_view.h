#pragma once

#include "core/block_pool.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "db/views/view.h"

// The view of a list's selected records: it walks the list's view in the
// list's order and passes on only the records that its selection table
// holds. Its name and its access rows' names are the list view's followed
// by a suffix, so that expressions can name both views side by side. It is
// read-only: it cannot be sorted, positioned by index or sought, and no
// change reaches it.
class XiCvListSelectionViewImp : public XiDbViewImp {
    XI_TYPE_KIND(XiCvListSelectionViewImp, XiDbViewImp)
    XI_POOLED(XiCvListSelectionViewImp, 25)

public:
    // REQUIRES: both are set, and the list view has a row group.
    XiCvListSelectionViewImp(const XiDbView& listView, const XiDbTable& selection, const XiString& suffix);
    ~XiCvListSelectionViewImp() override = default;

    XiDbRangeArguments MakeRangeArguments() const override { return listView_->MakeRangeArguments(); }
    XiExpr GetFilter() const override { return listView_->GetFilter(); }
    // The order is the list view's.
    void SetSortOrder(const XiDbSortOrder& order) override { (void)order; }
    int32_t IndexOf(const XiDbRowGroup& key) override {
        (void)key;
        return -1;
    }
    // The selected records that the list view shows.
    int32_t GetRecordCount() override;
    bool First(XiDbRowGroup& out) override;
    bool Last(XiDbRowGroup& out) override;
    bool Next(const XiDbRowGroup& key, XiDbRowGroup& out) override;
    bool Prev(const XiDbRowGroup& key, XiDbRowGroup& out) override;
    bool GetRecordAt(int32_t index, XiDbRowGroup& out) override {
        (void)index;
        (void)out;
        return false;
    }
    // The list view's record, when it is selected.
    bool FindRecord(const XiDbRowGroup& key, XiDbRowGroup& out) override;
    bool Seek(const XiDbRowGroup& key, XiDbRowGroup& out) override {
        (void)key;
        (void)out;
        return false;
    }
    void Requery() override {}
    // The list view is bound with its list.
    void Bind(const XiResScope& context) override { (void)context; }
    bool NotifyChange(const XiExprContext& item, const XiExprContext& context) override {
        (void)item;
        (void)context;
        return false;
    }
    void CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const override {
        (void)target;
        (void)prefix;
        (void)suffix;
    }
    // A selection view over the same list view and selection, same suffix.
    XiHandle<XiDbViewImp> CreateSubView(const XiString& prefix, const XiString& suffix) const override;

    const XiDbView& GetListView() const noexcept { return listView_; }
    const XiString& GetSuffix() const noexcept { return suffix_; }

private:
    // Whether the record in the group's first access row is in the selection.
    bool IsSelected(const XiDbRowGroupImp& group);
    // From the record in out on, in the direction, the first selected one.
    bool SkipToSelected(XiDbRowGroup& out, bool forward);

    XiDbView listView_;
    XiDbTable selection_;
    XiDbRow key_;   // over the selection table: the record looked up
    XiDbRow found_; // over the selection table: receives the lookup's record
    XiString suffix_;
};
