#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/defs/resource_reader.h"
#include "db/core/range.h"
#include "db/core/set.h"
#include "db/storage/kfs_array.h"

class XiDbDatabaseImp;
class XiDbKFSTableImp;

// A set of the older file database: a one-to-many relation from the records
// of an owner table to those of a member table, kept by the storage engine
// in the records' link fields under the set id (the owner's entry under the
// id, each member's under its negation).
//
// Set ids: the first set of a (database name, set name) pair takes the next
// value of one process-wide counter, starting at 1; a set made again for the
// same pair, as when a project's database is read once more, takes the id
// the pair got first, so that it finds the links stored under it. The
// default constructor gives id 0.
class XiDbKFSSetImp : public XiDbSetImp {
    XI_TYPE_KIND(XiDbKFSSetImp, XiDbSetImp)

public:
    XiDbKFSSetImp();
    XiDbKFSSetImp(const XiString& name, XiDbKFSTableImp* owner, XiDbKFSTableImp* member);
    // Reads a set definition: name (2011), owner (2058) and member (2059)
    // tables by name in the database (602 when not found), two flags
    // (2060, 2061) and the two delete rules (2072, 2073).
    XiDbKFSSetImp(XiResourceImp& reader, XiDbDatabaseImp& database);
    ~XiDbKFSSetImp() override = default;

    // The members of the owner row's record (member side: the owner of the
    // member row's record); with a group the range reads into it.
    void CreateRelatedRange(XiDbRange& out, const XiDbRowImp& row, int32_t side,
                            const XiDbRowGroup& group) override;
    // Adding a member twice leaves one link. False when a table or a record
    // is missing or the engine refuses.
    [[nodiscard]] bool AddMember(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) override;
    [[nodiscard]] bool RemoveMember(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) override;
    // False when the member's record is missing or has no owner in the set.
    bool GetOwner(const XiDbRowImp& memberRow, XiDbRowImp& ownerRow) override;

    int16_t GetSetId() const noexcept { return setId_; }
    XiDbKFSTableImp* Owner() const noexcept;
    XiDbKFSTableImp* Member() const noexcept;
    bool GetFirstFlag() const noexcept { return firstFlag_; }
    bool GetSecondFlag() const noexcept { return secondFlag_; }

    // The id of the pair: the one it got first, else the counter's next.
    static int16_t IdFor(const XiString& databaseName, const XiString& setName);

private:
    struct Definition;
    explicit XiDbKFSSetImp(const Definition& definition);
    // REQUIRES: op is kKfsLinkAdd or kKfsLinkRemove.
    [[nodiscard]] bool Link(int op, const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow);

    int16_t setId_ = 0;
    bool firstFlag_ = true;
    bool secondFlag_ = false;
};

// The cursor over the records related to one row through a set: the members
// of an owner record, or the owner of a member record. It takes the
// addresses once, when it is made, and delivers them from the highest to the
// lowest, those for which the filter holds; later link changes do not reach
// it.
class XiDbKFSSetRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiDbKFSSetRangeImp, XiDbRangeImp)
    XI_POOLED(XiDbKFSSetRangeImp, 25)

public:
    // toOwner false: the row is an owner row; true: a member row.
    XiDbKFSSetRangeImp(XiDbKFSSetImp& set, const XiDbRowImp& row, bool toOwner);
    ~XiDbKFSSetRangeImp() override;

    // Keeps the filter and the row group (without a group the range reads
    // into one of its own over the target table).
    void Open(const XiDbRangeArguments& arguments) override;
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;

private:
    bool Passes() const;

    XiExpr filter_;                 // may be empty
    XiDbRowGroup rowGroup_;         // records are read into its first row
    XiHandle<XiDbTableImp> table_;  // the XiDbKFSTableImp delivered; empty when the set lacks it
    KfsArray* addresses_ = nullptr; // owned u32 addresses in link-entry order
    int32_t next_ = -1;             // counts down; -1 none
    uint64_t listedStamp_ = 0;      // the engine's record stamp when addresses_ was taken
};
