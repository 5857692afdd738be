#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "db/views/view.h"
#include "script/model/action_expression.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiResourceImp;
class XiResVariableContextImp;

// The link values of a data-bound list, also called its key values: one
// expression per key field of the view, in key order, naming the variable
// (or column) that takes that key part of the current record. They work
// both ways: a record made current hands its key on to them, and their
// values position the list on the record with that key (at Refresh, at
// Reload and through GoTo). A list with key values shows that record as
// its one selected row.
//
// A member of its list. The list keeps SelectRow, AssignLinkValues and
// Reload virtual (list kinds choose and reload otherwise) and forwards the
// operations its callers use. GUI thread only.
class XiCvListKeyValues {
public:
    explicit XiCvListKeyValues(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListKeyValues(const XiCvListKeyValues&) = delete;
    XiCvListKeyValues& operator=(const XiCvListKeyValues&) = delete;

    // --- The expressions -------------------------------------------------------

    bool IsEmpty() const noexcept { return targets_.empty(); }
    int32_t GetCount() const noexcept { return static_cast<int32_t>(targets_.size()); }
    // REQUIRES: 0 <= index < GetCount().
    ActionExpression& At(int32_t index) {
        assert(index >= 0 && static_cast<size_t>(index) < targets_.size());
        return *targets_[static_cast<size_t>(index)];
    }
    // The expression of a value-target node (3495 of 3499) joins the end.
    void AddTarget(XiResourceImp& node);
    void Add(const ActionExpression& expression) {
        targets_.push_back(std::make_unique<ActionExpression>(expression));
    }
    // The value object the expression at the index stands for in the
    // context (a variable's or a column's own value); empty without one.
    XiValue Place(int32_t index, const XiExprContext& context);
    // The definition's link-value composite: one entry per key field of the
    // view (another count is reported and leaves the list unlinked).
    void Read(XiResourceImp& node);
    // Binds each expression; one that does not bind, is no place that can be
    // assigned, or is an object sets AreNotVariables.
    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // Set by Bind: the next Refresh drops the key values.
    bool AreNotVariables() const noexcept { return notVariables_; }
    bool AreCleared() const noexcept { return cleared_; }

    // --- Record to variables -----------------------------------------------------

    // The record's key fields go in order into the variables (in the
    // interface's context); then the link action runs.
    void Assign(const XiDbRowGroup& record);
    // The same for the record at the XI row; false without one.
    bool AssignFromRow(int32_t row);
    // One new variable per key field of the view, made in out (a new row of
    // the key fields), becomes the key values.
    void MakeFromKey(XiDbRow& out);
    // The variables the key names take nulls.
    void Clear();
    // The chosen row's columns go into the variables in order (the first
    // target the first column), then the select action runs. False without
    // key values.
    bool AssignChosenRow(const XiDbRowGroup& row);
    // Whether the row's key equals the key values, as the list marks the
    // row they name; false without key values or outside a window.
    bool Names(const XiDbRowGroupImp& row);

    // --- Variables to position -----------------------------------------------------

    // Refresh's use of the key values: dropped when they are no variables,
    // waiting while one is null, else positioning the list (GoTo). Without
    // key values but with keyed positioning the list goes to its start.
    void Refresh(XiCvInterfaceImp& interface);
    // Finds the view's record whose key parts take the key values in order
    // (evaluated in the interface's context). A created list forgets the
    // rows it fetched, shows the record selected among rows fetched afresh
    // and makes its row record the loaded record; with loadCurrent its
    // values go into the current-row group. With a start record the list
    // first scrolls to that record, and a found record among the rows
    // fetched then is only selected there. Not found: the list goes to its
    // top (unless a start record placed it) and the answer is false. A
    // found record is a visible change the application hears of.
    bool GoTo(bool loadCurrent, const XiDbRowGroup& start);
    // With keyed positioning but no key values left: the record is shown as
    // GoTo shows a found one (selected, loaded and current); an empty record
    // or one the view does not hold brings the list to its start.
    void ShowInitialRecord(const XiDbRowGroup& record);
    // Whether one of the changes reaches a key value that no longer equals
    // the key of the row shown selected (no row selected counts as such);
    // false without key values, before creation, or without view or context.
    bool NameOtherThanSelected(const XiHandleArray& changes, const XiExprContext& context);

private:
    // The found record is shown selected and becomes the loaded record (see
    // GoTo); rows fetched since the start record are searched first when
    // onlySelect is set.
    void ShowFoundRecord(const XiDbRowGroup& found, bool onlySelect, bool loadCurrent);

    XiCvListImp& list_;
    std::vector<std::unique_ptr<ActionExpression>> targets_; // 3495 of 3499, in order
    bool notVariables_ = false;                              // see AreNotVariables
    bool cleared_ = false;                                   // see AreCleared
};
