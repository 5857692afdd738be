#pragma once

#include <cassert>
#include <cstdint>

// The layout a hierarchy control owes its rows while it expands or collapses
// many nodes at once (a batch, see XiHierControlImp::BeginExpandBatch).
// States: settled (no debt) and owed (only inside a batch: rows starting at
// or below the owed position may still sit where the tree's older shape put
// them, never above where they belong, since collapses only move rows up).
// A collapse in a batch moves settled -> owed or moves the owed position; a
// whole-tree layout moves owed -> settled. Owned by its control; the control
// opens and closes the batches and settles what is owed when the last ends.
class XiHierLayoutDebt {
public:
    // Batches nest; the control settles the debt when the outermost one ends.
    void BeginBatch() noexcept { ++batch_; }
    // REQUIRES: InBatch(). True when this ended the outermost batch.
    [[nodiscard]] bool EndBatch() noexcept {
        assert(InBatch());
        return --batch_ == 0;
    }
    bool InBatch() const noexcept { return batch_ > 0; }

    bool IsOwed() const noexcept { return owed_; }
    // A row starting at this content position may not be laid out yet.
    bool IsRowOwed(int32_t top) const noexcept { return owed_ && top >= owedFrom_; }
    // REQUIRES: InBatch(); every shown row above top is laid out.
    void OweFrom(int32_t top) noexcept {
        assert(InBatch());
        owed_ = true;
        owedFrom_ = top;
    }
    // Told by the root's whole-tree layout.
    void NoteLaidOut() noexcept { owed_ = false; }

private:
    int32_t batch_ = 0; // nesting depth of the open batches
    bool owed_ = false;
    int32_t owedFrom_ = 0; // while owed: the first content position that may be stale
};
