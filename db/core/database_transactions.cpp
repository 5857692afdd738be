#include <cassert>

#include "core/block_pool.h"
#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/table.h"

namespace {

// Entries whose list storage outlives a transaction: beyond it, the storage
// goes back at the end.
constexpr size_t kKeptListCapacity = size_t{1} << 20;

// The empty storage of a change list of a database that is gone, for the
// next database that logs a change on the pool thread: a long transaction
// in a database opened again then does not grow its list from nothing,
// fetching fresh pages and moving the entries at every step. Only the pool
// thread touches it.
std::vector<XiDbChangeEntry*>& SpareListStorage() {
    static auto* spare = new std::vector<XiDbChangeEntry*>();
    return *spare;
}

} // namespace

void XiDbChangeLog::DestroyEntries(std::vector<XiDbChangeEntry*>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        // The next entry's values load while this one goes.
        if (i + 1 < list.size())
            list[i + 1]->PrefetchForDestroy();
        delete list[i];
    }
    list.clear();
    if (list.capacity() > kKeptListCapacity)
        std::vector<XiDbChangeEntry*>().swap(list);
    ReleaseArenaWhenIdle();
}

void XiDbChangeLog::DestroyLists() noexcept {
    DestroyEntries(openList_);
    DestroyEntries(notifyList_);
    if (!XiOnPoolThread())
        return;
    std::vector<XiDbChangeEntry*>& spare = SpareListStorage();
    for (std::vector<XiDbChangeEntry*>* list : {&openList_, &notifyList_}) {
        if (list->capacity() > spare.capacity())
            list->swap(spare);
    }
}

void XiDbChangeLog::ReleaseArenaWhenIdle() noexcept {
    // An entry of either list may lie in the arena: one being delivered
    // while a client's own transaction ends or aborts still needs its memory.
    if (openList_.empty() && notifyList_.empty())
        changeArena_.Reset();
}

bool XiDbDatabaseImp::InTransaction(bool start) {
    if (!start)
        return log_.deferredCount_ > 0 || log_.engineCount_ > 0;
    if (log_.deferredCount_ <= 0)
        return log_.engineCount_ > 0;
    while (log_.deferredCount_ != 0) {
        if (!BeginEngineTransaction(log_.deferredBulk_ != 0))
            return false;
        --log_.deferredCount_;
    }
    return true;
}

bool XiDbDatabaseImp::BeginTransaction(bool bulk) {
    if (log_.engineCount_ > 0)
        return BeginEngineTransaction(bulk);
    if (log_.deferredCount_ == 0) {
        // A new outermost level starts clean: an earlier abort of deferred
        // levels must not keep this level's changes from being announced.
        log_.rollback_ = 0;
    }
    if (bulk)
        log_.deferredBulk_ = 1;
    ++log_.deferredCount_;
    return true;
}

bool XiDbDatabaseImp::EndTransaction(bool notify) {
    if (log_.engineCount_ > 0) {
        const bool result = CommitEngineTransaction(notify);
        if (!InTransaction(false))
            log_.deferredBulk_ = 0;
        return result;
    }
    if (log_.deferredCount_ <= 0)
        return false;
    if (--log_.deferredCount_ == 0) {
        log_.deferredBulk_ = 0;
        EndTransactionChanges(notify);
    }
    return true;
}

bool XiDbDatabaseImp::AbortTransaction() {
    if (log_.engineCount_ > 0) {
        const bool result = RollbackEngineTransaction();
        if (!InTransaction(false))
            log_.deferredBulk_ = 0;
        return result;
    }
    if (log_.deferredCount_ <= 0)
        return false;
    log_.rollback_ = 1;
    if (--log_.deferredCount_ == 0)
        log_.deferredBulk_ = 0;
    for (size_t i = log_.openList_.size(); i-- > 0;) {
        XiDbChangeEntry* entry = log_.openList_[i];
        if (entry->table.IsSet())
            entry->table->EndChange(*entry);
        delete entry;
    }
    log_.openList_.clear();
    log_.ReleaseArenaWhenIdle();
    return true;
}

bool XiDbChangeLog::UndoChangesSince(int32_t mark) {
    assert(mark >= 0 && mark <= GetLoggedChangeCount());
    const size_t first = static_cast<size_t>(mark);
    for (size_t i = first; i < openList_.size(); ++i) {
        const XiDbTable& table = openList_[i]->table;
        if (table.IsSet() && !table->UndoesFromLog())
            return false;
    }
    while (openList_.size() > first) {
        XiDbChangeEntry* entry = openList_.back();
        openList_.pop_back();
        if (entry->table.IsSet())
            entry->table->EndChange(*entry);
        delete entry;
    }
    ReleaseArenaWhenIdle();
    return true;
}

bool XiDbDatabaseImp::BeginEngineTransaction(bool bulk) {
    if (log_.engineCount_ == 0) {
        log_.rollback_ = 0;
        log_.engineBulk_ = 0;
    }
    ++log_.engineCount_;
    if (bulk)
        log_.engineBulk_ = 1;
    return true;
}

bool XiDbDatabaseImp::CommitEngineTransaction(bool notify) {
    if (log_.engineCount_ == 0)
        return false;
    if (--log_.engineCount_ == 0)
        EndTransactionChanges(notify);
    return true;
}

bool XiDbDatabaseImp::RollbackEngineTransaction() {
    if (log_.engineCount_ == 0)
        return false;
    --log_.engineCount_;
    log_.rollback_ = 1;
    // Every table of this database that logged changes is announced once as
    // changed as a whole, in the order of its last logged change, latest
    // first.
    XiPtrArray announced(10);
    for (size_t i = log_.openList_.size(); i-- > 0;) {
        XiDbChangeEntry* entry = log_.openList_[i];
        XiDbTableImp* table = entry->table.Get();
        if (table) {
            table->EndChange(*entry);
            bool seen = false;
            for (int32_t j = 0; j < announced.GetCount() && !seen; ++j)
                seen = static_cast<XiDbChangeEntry*>(announced.At(j))->table.Get() == table;
            if (!seen && table->GetDatabase() == this)
                announced.Append(new XiDbChangeEntry(kXiDbChangeTable, entry->table, XiDbRow(), XiDbRow(),
                                                     XiHandleBase()));
        }
        delete entry;
    }
    log_.openList_.clear();
    // The announcements below are made with new, not in the arena.
    log_.ReleaseArenaWhenIdle();
    for (int32_t i = 0; i < announced.GetCount(); ++i)
        log_.openList_.push_back(static_cast<XiDbChangeEntry*>(announced.At(i)));
    announced.RemoveAll();
    EndTransactionChanges(true);
    return true;
}

bool XiDbDatabaseImp::BeginLoadTransaction(bool bulk) {
    log_.loadFlag_ = 1;
    return BeginTransaction(bulk);
}

bool XiDbDatabaseImp::EndLoadTransaction(bool notify) {
    const bool result = EndTransaction(notify);
    if (result)
        log_.loadFlag_ = 0;
    return result;
}

void XiDbDatabaseImp::LogChange(XiDbChangeEntry* entry) {
    assert(entry);
    if ((log_.deferredCount_ > 0 || log_.engineCount_ > 0) && !log_.rollback_) {
        if (log_.openList_.capacity() == 0 && XiOnPoolThread())
            log_.openList_.swap(SpareListStorage());
        log_.openList_.push_back(entry);
        return;
    }
    delete entry;
}

bool XiDbDatabaseImp::IsBulk() const noexcept {
    // The engine's flag is cleared only when its next level starts: once its
    // levels are done, a later deferred level must not read it.
    return (log_.engineCount_ > 0 && log_.engineBulk_ != 0) ||
           (log_.deferredCount_ > 0 && log_.deferredBulk_ != 0);
}

void XiDbDatabaseImp::EndTransactionChanges(bool notify) {
    if (!notify) {
        log_.DestroyEntries(log_.openList_);
        return;
    }
    if (!log_.notifyList_.empty()) {
        // The pass further up the call chain delivers them.
        log_.notifyList_.insert(log_.notifyList_.end(), log_.openList_.begin(), log_.openList_.end());
        log_.openList_.clear();
        return;
    }
    // The entries move as they stand: the empty list's storage serves the
    // next transaction.
    log_.openList_.swap(log_.notifyList_);
    // The length is read again at every step: clients that commit while
    // they are told append to the list being walked.
    for (size_t i = 0; i < log_.notifyList_.size(); ++i) {
        XiDbChangeEntry* entry = log_.notifyList_[i];
        if (entry->table.IsSet() && !entry->undoOnly)
            entry->table->NotifyChange(*entry);
    }
    log_.DestroyEntries(log_.notifyList_);
}
