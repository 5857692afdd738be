#pragma once

#include "core/object.h"
#include "db/core/sort_order.h"

class XiCvColumnImp;
class XiCvListImp;
class XiResNodeBuilder;
class XiResourceImp;
struct XiCvLayoutOptions;

// The saved state of a data-bound list, one composite of its window's
// layout:
//
//   3170 { 1050 id, 3052 { 3123 { 3037 row, 3172 column, 2031 descending } }
//   only when the view sorts, each child's own state, 3142 the view's filter
//   when it has one, 1611 the fixed columns }
//
// A member of its list; it keeps only whether a restore has taken the
// shown columns down. GUI thread only.
class XiCvListSavedState {
public:
    explicit XiCvListSavedState(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListSavedState(const XiCvListSavedState&) = delete;
    XiCvListSavedState& operator=(const XiCvListSavedState&) = delete;

    void Save(XiResNodeBuilder& builder);
    // Reads such a composite: the sort order reaches the view with the
    // options' applySortOrder; a filter that does not bind leaves the view's;
    // saved columns (1637: a text, then the column id) replace the shown ones.
    // Then the list's sort marks follow the view.
    void Restore(XiResourceImp& reader, const XiCvLayoutOptions& options);

private:
    // One property of a saved state; false when it is none of the list's.
    bool RestoreProperty(XiResourceImp& reader, const XiCvLayoutOptions& options);
    // A 3052 composite into a new order; a position twice counts once.
    void ReadSortOrder(XiResourceImp& reader, XiDbSortOrder& out);
    // A 3123 composite; empty when its place lies outside the row group.
    XiHandle<XiDbOrderColumnImp> ReadOrderColumn(XiResourceImp& reader);
    // The shown column made for the saved one; null when none was made.
    XiCvColumnImp* RestoreColumn(XiResourceImp& reader);

    XiCvListImp& list_;
    bool restoringColumns_ = false; // a restore has taken the shown columns down
};
