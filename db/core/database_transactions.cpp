#include <cassert>

#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/table.h"

void XiDbDatabaseImp::DestroyEntries(XiPtrArray& list) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        delete static_cast<XiDbChangeEntry*>(list.At(i));
    list.RemoveAll();
}

bool XiDbDatabaseImp::InTransaction(bool start) {
    if (!start)
        return deferredCount_ > 0 || engineCount_ > 0;
    if (deferredCount_ <= 0)
        return engineCount_ > 0;
    while (deferredCount_ != 0) {
        if (!BeginEngineTransaction(deferredBulk_ != 0))
            return false;
        --deferredCount_;
    }
    return true;
}

bool XiDbDatabaseImp::BeginTransaction(bool bulk) {
    if (engineCount_ > 0)
        return BeginEngineTransaction(bulk);
    if (deferredCount_ == 0) {
        // A new outermost level starts clean: an earlier abort of deferred
        // levels must not keep this level's changes from being announced.
        rollback_ = 0;
    }
    if (bulk)
        deferredBulk_ = 1;
    ++deferredCount_;
    return true;
}

bool XiDbDatabaseImp::EndTransaction(bool notify) {
    if (engineCount_ > 0) {
        const bool result = CommitEngineTransaction(notify);
        if (!InTransaction(false))
            deferredBulk_ = 0;
        return result;
    }
    if (deferredCount_ <= 0)
        return false;
    if (--deferredCount_ == 0) {
        deferredBulk_ = 0;
        EndTransactionChanges(notify);
    }
    return true;
}

bool XiDbDatabaseImp::AbortTransaction() {
    if (engineCount_ > 0) {
        const bool result = RollbackEngineTransaction();
        if (!InTransaction(false))
            deferredBulk_ = 0;
        return result;
    }
    if (deferredCount_ <= 0)
        return false;
    rollback_ = 1;
    if (--deferredCount_ == 0)
        deferredBulk_ = 0;
    for (int32_t i = openList_.GetCount() - 1; i >= 0; --i) {
        auto* entry = static_cast<XiDbChangeEntry*>(openList_.At(i));
        if (entry->table.IsSet())
            entry->table->EndChange(*entry);
        delete entry;
    }
    openList_.RemoveAll();
    return true;
}

bool XiDbDatabaseImp::BeginEngineTransaction(bool bulk) {
    if (engineCount_ == 0) {
        rollback_ = 0;
        engineBulk_ = 0;
    }
    ++engineCount_;
    if (bulk)
        engineBulk_ = 1;
    return true;
}

bool XiDbDatabaseImp::CommitEngineTransaction(bool notify) {
    if (engineCount_ == 0)
        return false;
    if (--engineCount_ == 0)
        EndTransactionChanges(notify);
    return true;
}

bool XiDbDatabaseImp::RollbackEngineTransaction() {
    if (engineCount_ == 0)
        return false;
    --engineCount_;
    rollback_ = 1;
    // Every table of this database that logged changes is announced once as
    // changed as a whole, in the order of its last logged change, latest
    // first.
    XiPtrArray announced(10);
    for (int32_t i = openList_.GetCount() - 1; i >= 0; --i) {
        auto* entry = static_cast<XiDbChangeEntry*>(openList_.At(i));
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
    openList_.RemoveAll();
    for (int32_t i = 0; i < announced.GetCount(); ++i)
        openList_.Append(announced.At(i));
    announced.RemoveAll();
    EndTransactionChanges(true);
    return true;
}

bool XiDbDatabaseImp::BeginLoadTransaction(bool bulk) {
    loadFlag_ = 1;
    return BeginTransaction(bulk);
}

bool XiDbDatabaseImp::EndLoadTransaction(bool notify) {
    const bool result = EndTransaction(notify);
    if (result)
        loadFlag_ = 0;
    return result;
}

void XiDbDatabaseImp::LogChange(XiDbChangeEntry* entry) {
    assert(entry);
    if ((deferredCount_ > 0 || engineCount_ > 0) && !rollback_) {
        openList_.Append(entry);
        return;
    }
    delete entry;
}

bool XiDbDatabaseImp::IsBulk() const noexcept {
    // The engine's flag is cleared only when its next level starts: once its
    // levels are done, a later deferred level must not read it.
    return (engineCount_ > 0 && engineBulk_ != 0) || (deferredCount_ > 0 && deferredBulk_ != 0);
}

void XiDbDatabaseImp::EndTransactionChanges(bool notify) {
    if (!notify) {
        DestroyEntries(openList_);
        return;
    }
    const int32_t running = notifyList_.GetCount();
    for (int32_t i = 0; i < openList_.GetCount(); ++i)
        notifyList_.Append(openList_.At(i));
    openList_.RemoveAll();
    if (running != 0)
        return; // the pass further up the call chain delivers them
    // The length is read again at every step: clients that commit while
    // they are told append to the list being walked.
    for (int32_t i = 0; i < notifyList_.GetCount(); ++i) {
        auto* entry = static_cast<XiDbChangeEntry*>(notifyList_.At(i));
        if (entry->table.IsSet() && !entry->undoOnly)
            entry->table->NotifyChange(*entry);
    }
    DestroyEntries(notifyList_);
}
