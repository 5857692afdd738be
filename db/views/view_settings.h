#pragma once

#include <cstdint>

class XiDbViewImp;

// The switches of a view that its definition and its owner set and that
// its reading consults: the record limit, whether updates are suspended and
// whether an open while suspended still reads as usual, whether it reads in
// key order, what one list entry stores, and whether the definition is a
// derived view's, which takes only some properties. Owned by the view,
// reached through XiDbViewImp::Settings(); the view's own setters
// (SetRecordLimit, SetUpdatesSuspended, SetStorageMode, ...) change them.
class XiDbViewSettings {
public:
    XiDbViewSettings() = default;
    XiDbViewSettings(const XiDbViewSettings&) = delete;
    XiDbViewSettings& operator=(const XiDbViewSettings&) = delete;

    // At most this many records; 0 for no limit.
    int32_t GetRecordLimit() const noexcept { return recordLimit_; }
    bool AreUpdatesSuspended() const noexcept { return updatesSuspended_; }
    // Set: an open while updates are suspended does not ask the range to
    // read as for a suspended view.
    bool GetSuspendOption() const noexcept { return ignoreSuspension_; }
    void SetOrderByKey(bool flag) noexcept { orderByKey_ = flag; }
    bool IsOrderByKey() const noexcept { return orderByKey_; }
    // 0 key columns, 1 first row, 2 the whole group.
    int32_t GetStorageMode() const noexcept { return storageMode_; }
    bool IsDefinitionLocked() const noexcept { return definitionLocked_; }

private:
    friend class XiDbViewImp;
    friend class XiDbForeignKeyViewImp; // the related views read like their base
    friend class XiDbSetViewImp;

    int32_t recordLimit_ = 0; // 0: no limit
    bool updatesSuspended_ = false;
    bool ignoreSuspension_ = false;
    bool orderByKey_ = true;
    int32_t storageMode_ = 2; // 0 key columns, 1 first row, 2 whole group
    bool definitionLocked_ = false;
};
