#pragma once

#include <cstdint>

#include "core/array.h"
#include "db/views/view.h"

class XiCvListImp;

// Reading a data-bound list's rows again while keeping what the data
// allows: the selection table loses the records the view no longer holds
// (the selection count follows); the current record that is the top row
// stays the top row and current; a scrolled list keeps its top row; with
// the focus in the list its loaded record must still be there. A record to
// keep that is gone brings the list to its start (row 0 current with 3893),
// its current values cleared. With key values that are set, the key values
// position the list. Nothing before the first refresh or creation: that
// refresh shows the data.
//
// A reload is put off (pending) while the focus moves into or inside the
// list or one of its cells holds typed text; the next table-change refresh
// of the window's lists carries it out. Key values that no longer name the
// row shown selected also leave a reload pending, which then loads the
// record they find into the current-row group.
//
// A member of its list; the list keeps Reload and RefreshDependents
// virtual and forwards them. GUI thread only.
class XiCvListReload {
public:
    explicit XiCvListReload(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListReload(const XiCvListReload&) = delete;
    XiCvListReload& operator=(const XiCvListReload&) = delete;

    // The reload described above.
    void Run();
    // Something changed: a reload when the view takes a change as its own,
    // when a filter reads a changed variable, or when one is pending (see
    // above); a reload empties a kept selection first. Then the columns'
    // hooks hear of the changes and the empty-list rules apply.
    void RefreshDependents(const XiHandleArray& changes);
    // The reload waits for the next table-change refresh, which the
    // interface's context is asked for.
    void PutOff();
    bool IsPending() const noexcept { return pending_; }
    void ClearPending() noexcept { pending_ = false; }
    // Read and cleared by the next Run, which then loads the record the key
    // values find into the current-row group.
    void SetLoadCurrent(bool on) noexcept { loadCurrent_ = on; }

    // The XI row that shows the record: a held one answers its index at
    // once; another is scrolled to and becomes current. -1 when the list
    // cannot show it (no table, not created, not in the view).
    int32_t ShowRecord(const XiDbRowGroup& record, uint32_t attributes);
    // Set when ShowRecord made a row current.
    bool WasPositioned() const noexcept { return positioned_; }

    // The definition's choices: a reload keeps no record where the list
    // stood (3891); a list brought to its start makes row 0 current (3893).
    void SetFromTop(bool on) noexcept { fromTop_ = on; }
    void SetFirstRowCurrent(bool on) noexcept { firstRowCurrent_ = on; }

    // The list's ApplyVisibility: hidden without a record count variable,
    // the list stops hearing of its view's changes; shown again, it reloads.
    void ApplyVisibility(bool shown);
    // The list's client has joined its view (see ApplyVisibility).
    void NoteListening() noexcept { listening_ = true; }

private:
    // The list goes to its first row, nothing loaded (row 0 current with 3893).
    void AtStart();

    XiCvListImp& list_;
    bool pending_ = false;         // see IsPending
    bool loadCurrent_ = false;     // see SetLoadCurrent
    bool positioned_ = false;      // see WasPositioned
    bool fromTop_ = false;         // see SetFromTop
    bool firstRowCurrent_ = false; // see SetFirstRowCurrent
    bool listening_ = true;        // the list's client is among the view's clients
};
