#pragma once

#include <cstdint>

#include "db/fileeng/kfs2_database.h"

class XiDbContextImp;

// The database of the older binding of the own file-database engine, kind
// "Quorvantel1" (type code 9). It lies on disk exactly as the newer kind
// (one storage-engine file set with its catalogue, info record and lock
// file) and shares all its file, open, close, transaction and maintenance
// steps; what differs:
//   - its tables are XiDbKFSTableImp, whose ranges run their own query code,
//     and it holds sets (XiDbKFSSetImp) read from set definitions (2064);
//   - opening a file set whose data file had the old layout marks it changed;
//   - a failed copy of a file set reports 201 (the ".def" file) or 208 (a
//     later file) with 2174;
//   - an upgrade purges no dangling references and does not hand a
//     referenced table's error to the table that waited for it.
//
// Both kinds drive the one storage engine through one record of its current
// file set, so a database of either kind selects its own set whenever a
// database of the other kind was used in between.
class XiDbKFSDatabaseImp : public XiDbKFS2DatabaseImp {
    XI_TYPE_KIND(XiDbKFSDatabaseImp, XiDbKFS2DatabaseImp)

public:
    XiDbKFSDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context);
    // Built from a definition: tables (2033) become XiDbKFSTableImp, sets
    // (2064) XiDbKFSSetImp; a non-empty name replaces the defined name.
    XiDbKFSDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                       const XiString& name);
    ~XiDbKFSDatabaseImp() override = default;

    int32_t GetDatabaseType() const override { return kXiDbTypeFileOld; }

protected:
    bool IsOwnTable(const XiDbTableImp& table) const override;
    bool IsOlderKind() const override { return true; }

private:
    bool ReadKfsProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
};

// Registers the creator of the kind under the type code (9).
void RegisterKFSDatabase(int32_t code);
