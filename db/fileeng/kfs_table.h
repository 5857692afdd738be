#pragma once

#include <cstdint>

#include "db/fileeng/kfs2_table.h"

// A table of the older file database (XiDbKFSDatabaseImp). It stores its
// records in the same record type, with the same value encoding, keys,
// record operations and schema maintenance as the newer kind's table; what
// differs:
//   - its ranges are XiDbKFSTableRangeImp, which choose an index, bound it
//     by the filter and aggregate by themselves;
//   - it answers no searches (SupportsSearch false) and is no extended kind;
//   - GetRecordCount scans compound key 0 every time instead of keeping a
//     count;
//   - a stored date or time text is null only when empty or all zeros, any
//     other text is read as far as it goes ("2024" is a date of 2024);
//   - a restructure ends at the first record the target table refuses.
// The last field buffer is the link field when the table belongs to a set.
class XiDbKFSTableImp : public XiDbKFS2TableImp {
    XI_TYPE_KIND(XiDbKFSTableImp, XiDbKFS2TableImp)

public:
    XiDbKFSTableImp(const XiString& name, XiDbDatabaseImp* database);
    // Reads the table-definition node (more than 256 fields: 206/2155 to the
    // database).
    XiDbKFSTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                    const XiHandle<XiExprContextImp>& context);
    explicit XiDbKFSTableImp(const XiDbKFSTableImp& source);
    ~XiDbKFSTableImp() override = default;

    bool IsExtendedKind() const override { return false; }
    bool SupportsSearch() const override { return false; }
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    // The records under compound key 0, counted afresh; -1 when the storage
    // cannot be opened (210/2122 to the table and the database).
    int32_t GetRecordCount() override;

private:
    void UseOlderRules() noexcept {
        lenientDateTexts_ = true;
        strictRestructure_ = true;
    }
};
