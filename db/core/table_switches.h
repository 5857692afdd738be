#pragma once

#include <cstdint>

class XiDbTableImp;

// The switches of a table that the record changes read: whether foreign
// keys are checked and referential actions run, whether the engine numbers
// Sequential and Identity keys, and whether a whole-table entry is logged
// in the open transaction already. Owned by the table, reached through
// XiDbTableImp::Switches().
class XiDbTableSwitches {
public:
    XiDbTableSwitches() = default;
    XiDbTableSwitches(const XiDbTableSwitches&) = delete;
    XiDbTableSwitches& operator=(const XiDbTableSwitches&) = delete;

    // Foreign-key checks and referential actions; on from construction.
    bool ChecksReferences() const noexcept { return checkReferences_ != 0; }
    void SetCheckReferences(bool flag) noexcept { checkReferences_ = flag ? 1 : 0; }
    // The engine numbers Sequential and Identity keys; on from construction.
    bool NumbersAutomatically() const noexcept { return autoNumber_ != 0; }
    void SetAutoNumbering(bool flag) noexcept { autoNumber_ = flag ? 1 : 0; }
    // A kind-8 (whole-table) entry is logged in this transaction.
    bool IsRefreshPending() const noexcept { return refreshPending_ != 0; }

private:
    friend class XiDbTableImp; // logs and ends changes

    uint8_t refreshPending_ = 0;  // a kind-8 entry is logged in this transaction
    uint8_t checkReferences_ = 1; // foreign-key checks and referential actions on
    uint8_t autoNumber_ = 1;      // the engine numbers Sequential and Identity keys
};
