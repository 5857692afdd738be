// The column events of a window's lists, handed to the window's list
// synchronisation sets, and the object events of its controls, offered to
// its event handlers.

#include <algorithm>
#include <vector>

#include "runtime/windows/interface.h"

namespace {

// Null until SetSyncSetMaker is called.
XiCvSyncSetMaker syncSetMaker = nullptr;

} // namespace

// Returns the maker it replaces, so that the caller can put it back.
XiCvSyncSetMaker SetSyncSetMaker(XiCvSyncSetMaker maker) {
    const XiCvSyncSetMaker before = syncSetMaker;
    syncSetMaker = maker;
    return before;
}

XiCvSyncSetMaker GetSyncSetMaker() {
    return syncSetMaker;
}

// Asks the sets in order and stops at the first that takes the event. The busy flag is shared with
// FlushListSync and SuspendListSync, so an event raised during a flush or a suspension reaches no
// set and yields false.
template <typename Offer> bool XiCvInterfaceImp::OfferToSyncSets(Offer&& offer) {
    if (syncBusy_)
        return false;
    XiHandle<XiControlImp> keep(this);
    // A set repeats the event on its other lists, which raise it again here.
    syncBusy_ = true;
    bool taken = false;
    for (int32_t i = 0; i < syncSets_.GetCount() && !taken; ++i)
        taken = offer(*XiHandle<XiCvSyncSetBase>(syncSets_.AtAs<XiCvSyncSetBase>(i)));
    syncBusy_ = false;
    return taken;
}

// The answer is inverted: false means a set took the change, true that none did. When a set
// repeats the width on another list and that raises this event again, the inner call finds the
// busy flag and answers true. A column without a parent is offered with list id 0.
bool XiCvInterfaceImp::OnColumnWidthChanged(XiControlImp& column, int32_t width) {
    const XiHandle<XiControlImp> list = column.GetParent();
    const int32_t listId = list.IsSet() ? list->GetId() : 0;
    const int32_t columnId = column.GetId();
    return !OfferToSyncSets([&](XiCvSyncSetBase& set) { return set.OnColumnWidth(listId, columnId, width); });
}

void XiCvInterfaceImp::SyncColumnMoved(XiControlImp& list, const XiCvColumnMove& move) {
    OfferToSyncSets([&](XiCvSyncSetBase& set) { return set.OnColumnMoved(list, move); });
}

void XiCvInterfaceImp::SyncColumnRemoved(XiControlImp& list, int32_t position) {
    OfferToSyncSets([&](XiCvSyncSetBase& set) { return set.OnColumnRemoved(list, position); });
}

void XiCvInterfaceImp::SyncColumnAdded(XiControlImp& list, XiControlImp& column) {
    OfferToSyncSets([&](XiCvSyncSetBase& set) { return set.OnColumnShown(list, column); });
}

void XiCvInterfaceImp::SyncListValue(XiControlImp& list, int32_t position) {
    OfferToSyncSets([&](XiCvSyncSetBase& set) { return set.OnHorizontalScroll(list, position); });
}

// A list is queued once however often it is reported; lists are compared as objects, not by id.
void XiCvInterfaceImp::QueueListSync(const XiHandle<XiControlImp>& list) {
    if (list.IsEmpty())
        return;
    for (int32_t i = 0; i < pendingSyncLists_.GetCount(); ++i)
        if (pendingSyncLists_.AtAs<XiControlImp>(i) == list.Get())
            return;
    pendingSyncLists_.Append(list);
}

// A flush that comes while the sets are busy leaves the queue as it is, so a later flush still
// finds the lists.
void XiCvInterfaceImp::FlushListSync() {
    if (syncBusy_)
        return;
    XiHandle<XiControlImp> keep(this);
    // Column events that the resynchronisation itself raises are turned away by this flag.
    syncBusy_ = true;
    // Lists queued while the sets resynchronise wait for the next flush.
    std::vector<XiHandle<XiControlImp>> work;
    for (int32_t i = 0; i < pendingSyncLists_.GetCount(); ++i)
        work.emplace_back(pendingSyncLists_.AtAs<XiControlImp>(i));
    pendingSyncLists_.RemoveAll();
    // With A, B and C queued and one set holding A and C, the first round removes C along with A
    // and resynchronises once; the second finds no set for B and just drops it. The handle in
    // first keeps A usable after it has left the vector.
    while (!work.empty()) {
        const XiHandle<XiControlImp> first = work.front();
        work.erase(work.begin());
        for (int32_t i = 0; i < syncSets_.GetCount(); ++i) {
            XiHandle<XiCvSyncSetBase> set(syncSets_.AtAs<XiCvSyncSetBase>(i));
            if (!set->Contains(*first))
                continue;
            // One resync serves every queued list of the set.
            work.erase(
                std::remove_if(work.begin(), work.end(),
                               [&](const XiHandle<XiControlImp>& list) { return set->Contains(*list); }),
                work.end());
            set->Resync(*this);
        }
    }
    syncBusy_ = false;
}

// Suspensions nest: two calls need two resumes, the count going 1, 2, 1, 0, and only the last one
// clears the flag. Events raised meanwhile are dropped, but QueueListSync still collects lists.
void XiCvInterfaceImp::SuspendListSync() {
    if (syncSuspendCount_++ == 0)
        syncBusy_ = true;
}

// A resume without a matching suspension changes nothing. The queued lists are not flushed here;
// that takes a call of FlushListSync.
void XiCvInterfaceImp::ResumeListSync() {
    if (syncSuspendCount_ > 0 && --syncSuspendCount_ == 0)
        syncBusy_ = false;
}

// --- Event handlers --------------------------------------------------------------

bool XiCvInterfaceImp::OfferEvent(const XiHandle<XiControlImp>& control, const XiCvObjectEvent& event) {
    // A handler may close the window; the list lives in the interface.
    XiHandle<XiControlImp> keep(this);
    return eventHandlers_.Offer(control, event);
}

bool XiCvInterfaceEventHandlers::Offer(const XiHandle<XiControlImp>& control, const XiCvObjectEvent& event) {
    if (offering_)
        return false;
    offering_ = true;
    bool taken = false;
    // The count is read again in each round, so a handler added by another handler during the
    // offering is asked too, unless the event is taken first.
    for (int32_t i = 0; i < handlers_.GetCount() && !taken; ++i)
        taken = XiHandle<XiCvInterfaceEventHandler>(handlers_.AtAs<XiCvInterfaceEventHandler>(i))
                    ->OnObjectEvent(control, event);
    offering_ = false;
    return taken;
}
