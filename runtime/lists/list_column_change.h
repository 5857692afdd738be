#pragma once

#include <cassert>
#include <cstdint>

#include "core/string.h"
#include "db/views/view.h"

class XiCvListImp;

// The state of a data-bound list while statements change its columns.
// States: idle (depth 0) and changing (depth > 0). While changing, a
// Refresh or Reload asked for is only noted; the outermost End carries out
// the noted ones once (a reload before the refresh). Begin and End nest and
// must pair. Also what follows such a change: the shown columns read again
// and the text of one cell. A member of its list. GUI thread only.
class XiCvListColumnChange {
public:
    explicit XiCvListColumnChange(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListColumnChange(const XiCvListColumnChange&) = delete;
    XiCvListColumnChange& operator=(const XiCvListColumnChange&) = delete;

    void Begin() noexcept {
        // Idle, nothing is noted: the outermost end took what was.
        assert(depth_ > 0 || (!reloadAfter_ && !refreshAfter_));
        ++depth_;
    }
    // REQUIRES: a Begin that is not yet ended.
    void End();
    bool IsChanging() const noexcept { return depth_ > 0; }
    // While changing, the list's Refresh (Reload) is noted for the
    // outermost End and the answer is true; idle, false: it runs now.
    bool PutOffRefresh() noexcept {
        if (IsChanging())
            refreshAfter_ = true;
        return IsChanging();
    }
    bool PutOffReload() noexcept {
        if (IsChanging())
            reloadAfter_ = true;
        return IsChanging();
    }

    // The list's RebuildColumns: its shown columns are read again after they
    // were changed from outside: each takes its column object's id, the sort
    // marks follow the view, and the interface's synchronised lists are told.
    void RebuildColumns();
    // The list's GetCellText: the text the shown column at the index shows
    // for the record, cut to maxLength characters; empty outside the shown
    // columns or without view.
    XiString CellText(int32_t column, const XiDbRowGroup& record, int32_t maxLength);

private:
    XiCvListImp& list_;
    int32_t depth_ = 0;         // nesting of Begin
    bool refreshAfter_ = false; // a Refresh was asked for while changing
    bool reloadAfter_ = false;  // a Reload was asked for while changing
};
