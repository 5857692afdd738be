#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "runtime/lists/bound_column.h"

class XiControlImp;
class XiCvListImp;

// The columns of a data-bound list: its column objects, shown or not, in
// definition order, and the shown column controls among the list's
// children that stand for some of them. A column object keeps its list
// (SetCvList) once it joins; a shown control takes its column object's id.
// The user's column changes made here (a move, a removal) are reported to
// the list's interface, which hands them on to the lists synchronised with
// this one, as a change made in the window would be.
//
// A member of its list; the list forwards AddColumn, FindColumnObject and
// FindShownColumn. GUI thread only.
class XiCvListColumnSet {
public:
    explicit XiCvListColumnSet(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListColumnSet(const XiCvListColumnSet&) = delete;
    XiCvListColumnSet& operator=(const XiCvListColumnSet&) = delete;

    // --- Column objects ----------------------------------------------------------

    int32_t GetColumnObjectCount() const noexcept { return columns_.GetCount(); }
    // REQUIRES: 0 <= index < GetColumnObjectCount().
    XiCvColumnImp* ColumnObjectAt(int32_t index) const noexcept {
        assert(index >= 0 && index < columns_.GetCount());
        return columns_.AtAs<XiCvColumnImp>(index);
    }
    // The column object joins the column objects; a visible one also gets
    // its shown control among the children. Nothing for an empty handle.
    void AddColumn(const XiHandle<XiCvColumnImp>& column);
    // Among every column object (shown or not), the one with the id.
    void FindColumnObject(XiHandle<XiCvColumnImp>& out, int32_t id) const;
    // For lists that make their columns from data: every child control
    // leaves the list, the sort marks and the focus column go, and every
    // column object goes.
    void RemoveAllColumns();

    // --- Shown columns -----------------------------------------------------------

    // The shown column control with the id; empty when none is shown.
    void FindShownColumn(XiHandle<XiControlImp>& out, int32_t id) const;
    // Removes the shown column control from the children; the focus forgets it.
    void RemoveShownColumn(XiControlImp& column);
    // Shows the column object of the id first, the columns shown before
    // after it in their order; nothing when it is shown already or the list
    // has no such column object.
    void BringColumnForward(int32_t id);
    // A user's column changes: applied, then reported to the interface (a
    // removal first, since the other lists find the column by its place).
    void MoveColumn(int32_t from, int32_t to, bool flag);
    void RemoveColumnAt(int32_t position);
    // The column object of the id becomes visible and gets a shown control
    // (the interface hears of it as of any new child); nothing without one.
    void ShowColumn(int32_t id);
    // The first column of the scrolled part, also before creation.
    int32_t GetScrollColumn() const;

private:
    XiCvListImp& list_;
    XiHandleArray columns_{10}; // XiCvColumnImp column objects in definition order
};
