#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "db/core/change_arena.h"

class XiDbDatabaseImp;
struct XiDbChangeEntry;

// A database's transaction levels and the changes logged under them.
//
// States: no level; deferred levels (deferred count > 0, engine count 0),
// not yet handed to the engine; engine levels (engine count > 0, the
// deferred count may still count levels not yet handed over). A rollback
// under way logs nothing more. The entries logged since the outermost begin
// wait in the open list; the outermost end moves them to the notify list
// while their tables tell their clients.
//
// Owned by the database, reached through XiDbDatabaseImp::ChangeLog(); the
// database's transaction operations move it between the states. Used only
// by the thread that runs the database's transactions.
class XiDbChangeLog {
public:
    XiDbChangeLog() = default;
    XiDbChangeLog(const XiDbChangeLog&) = delete;
    XiDbChangeLog& operator=(const XiDbChangeLog&) = delete;

    // Whether the database's LogChange keeps an entry given now.
    bool KeepsChanges() const noexcept { return (deferredCount_ > 0 || engineCount_ > 0) && !rollback_; }
    // Where the entries of this log may be made (XiDbChangeEntry::MakeLogged):
    // its memory goes back whenever the log holds no entry any more. Only for
    // entries given to LogChange while KeepsChanges holds.
    XiDbChangeArena& GetChangeArena() noexcept { return changeArena_; }
    int32_t GetDeferredLevelCount() const noexcept { return deferredCount_; }
    int32_t GetEngineLevelCount() const noexcept { return engineCount_; }
    // A load level is open.
    bool IsLoadingDefinitions() const noexcept { return loadFlag_ != 0; }
    bool IsRollingBack() const noexcept { return rollback_ != 0; }
    int32_t GetLoggedChangeCount() const noexcept { return static_cast<int32_t>(openList_.size()); }
    // Takes back the changes logged after the first mark entries, latest
    // first, each through its table as a rollback does, and drops their
    // entries: the open level stands as at the mark, what came before it
    // kept. False, with nothing taken back, when a table among them cannot
    // take its changes back from the log (its engine keeps its own undo).
    // REQUIRES: 0 <= mark <= GetLoggedChangeCount().
    [[nodiscard]] bool UndoChangesSince(int32_t mark);

private:
    friend class XiDbDatabaseImp; // the transaction operations

    // Destroys every entry of the list and empties it. The list keeps its
    // storage (up to a bound) for the next transaction: a long one would
    // otherwise take it from the system page by page each time.
    void DestroyEntries(std::vector<XiDbChangeEntry*>& list);
    // The database's end of both lists: their entries destroyed, the larger
    // storage left to the next database that logs a change.
    void DestroyLists() noexcept;
    // Once neither list holds an entry, the arena's memory is free again.
    void ReleaseArenaWhenIdle() noexcept;

    uint8_t deferredBulk_ = 0;                 // bulk request of the deferred levels
    int32_t deferredCount_ = 0;                // levels not yet handed to the engine
    uint8_t loadFlag_ = 0;                     // a load level is open
    int32_t engineCount_ = 0;                  // levels open in the engine
    uint8_t rollback_ = 0;                     // a rollback started: nothing more is logged
    uint8_t engineBulk_ = 0;                   // bulk request of the engine levels
    std::vector<XiDbChangeEntry*> openList_;   // owned entries logged since the outermost begin
    std::vector<XiDbChangeEntry*> notifyList_; // owned entries being delivered; non-empty only during a pass
    XiDbChangeArena changeArena_;              // memory of the logged entries of both lists
};
