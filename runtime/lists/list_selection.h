#pragma once

#include <cstdint>
#include <set>

#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "db/views/view.h"

class XiCvContextImp;
class XiCvListImp;
class XiDbRowImp;
class XiDbTableImp;

// The selection of a data-bound list: the view indexes of the rows shown
// selected and, for a list that keeps its selection, the selection table
// (the selected records, the list's own table, in no database's list) with
// an optional view over it that the window's scripts read under the row
// names with the selection view name appended.
//
// The table is made once the definition is read (Create): an empty memory
// copy of the view's table that stores the selected records with their own
// keys, or for an aggregating view an XiDbSelectionTableImp of the view's
// grouped rows. A reload keeps only the selected records the view still
// holds (KeepInView); a change of the view as a whole empties it (Clear).
//
// A member of its list; the marks, the row window, the drag and drop, the
// row changes and the snapshot read it through XiCvListImp::Selection().
// GUI thread only.
class XiCvListSelection {
public:
    explicit XiCvListSelection(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListSelection(const XiCvListSelection&) = delete;
    XiCvListSelection& operator=(const XiCvListSelection&) = delete;

    // The selection table (when the list keeps its selection and has a view
    // with a table) and the selection view (with a selection view name); the
    // selection view's row group becomes a row scope of the scope context.
    void Create(XiCvContextImp* scope, const XiError& errors);
    // Whether Create ran.
    bool IsCreated() const noexcept { return created_; }

    // Selects or deselects the row that shows the group's current record;
    // a selection table gains or loses the record.
    void Select(const XiDbRowGroup& group, bool select);
    bool IsSelected(int32_t index) const { return selected_.count(index) != 0; }
    bool IsEmpty() const noexcept { return selected_.empty(); }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(selected_.size()); }
    // The selected view indexes in ascending order.
    const std::set<int32_t>& Indexes() const noexcept { return selected_; }

    // A kept selection loses every record, in one transaction, and the
    // shown selection is emptied with it; nothing without a kept table.
    void Clear();
    // Reload's step: the selection table loses the records the view no
    // longer holds, the shown selection follows the records that stayed at
    // their new places, and the marked count variable takes the count.
    void KeepInView();

    // Mark-table mode: the selected records are kept in the table.
    void SetKeep(bool on) noexcept { keep_ = on; }
    bool Keeps() const noexcept { return keep_; }
    // Whether the selected records are kept and the table to keep them exists.
    bool HasKeptTable() const noexcept { return keep_ && table_.IsSet(); }
    // The selected records; empty when the list keeps no selection.
    const XiHandle<XiDbTableImp>& GetTable() const noexcept { return table_; }
    // The view over the selected records (named after the list's view with
    // the selection view name appended); empty without that name or table.
    const XiDbView& GetView() const noexcept { return view_; }
    // Drops the selection view (before a table the list owns goes).
    void ReleaseView() { view_.Reset(); }
    const XiString& GetViewName() const noexcept { return viewName_; }
    void SetViewName(const XiString& name) { viewName_ = name; }

private:
    // The record joins or leaves the selection table, in a transaction of
    // its own.
    // REQUIRES: a selection table.
    void Store(const XiDbRowImp& record, bool select);

    XiCvListImp& list_;
    std::set<int32_t> selected_;   // view indexes of the selected records
    bool created_ = false;         // see IsCreated
    bool keep_ = false;            // see SetKeep
    XiHandle<XiDbTableImp> table_; // see GetTable
    XiDbView view_;                // see GetView
    XiString viewName_;            // 3770
};
