#pragma once

#include <cstdint>

#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/range.h"
#include "db/core/table.h"

class XiDbContextImp;

// Keyword of a table definition inside a placeholder's definition.
inline constexpr int32_t kXiKwUnresolvedTable = 2033;

// A database whose engine is not named yet (type code 7). It carries the
// schema, so that the rest of a project can be bound to it, but has no
// storage: opening or creating it reports 106/2144 and leaves it closed.
// The runtime context replaces it once the engine is named; holders tell it
// apart by its own type identifier.
class XiDbUnresolvedDatabaseImp : public XiDbDatabaseImp {
    XI_TYPE_OWN(XiDbUnresolvedDatabaseImp)

public:
    // Registered with the context at once; table definitions (keyword 2033)
    // become unresolved tables, added without the primary-key test (a second
    // table of a name is dropped without message); every other property is
    // read as by a plain database.
    XiDbUnresolvedDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                              const XiString& name, int32_t loadMode);
    ~XiDbUnresolvedDatabaseImp() override { CloseOnDestroy(); }

    static XiTypeId TypeId() noexcept { return StaticTypeId(); }

    int32_t GetDatabaseType() const override { return kXiDbTypeUnresolved; }
    bool IsUnresolved() const override { return true; }
    // Reports 106/2144 and answers false.
    bool OpenStorage(const XiString& path, const XiString& openArgument, const XiString& a3,
                     const XiString& a4, bool create) override;

private:
    bool ReadOwnProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context);
};

// A table of a placeholder: the schema read from its definition, no
// records; storing, changing and deleting records fail.
class XiDbUnresolvedTableImp : public XiDbTableImp {
    XI_TYPE_OWN(XiDbUnresolvedTableImp)

public:
    XiDbUnresolvedTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                           const XiHandle<XiExprContextImp>& context);
    ~XiDbUnresolvedTableImp() override = default;

    bool IsExtendedKind() const override { return true; }
    // A range that refuses every move; the arguments are not used.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    [[nodiscard]] bool InsertPhysical(XiDbRowImp&, bool) override { return false; }
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp&, XiDbRowImp&) override { return false; }
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp&) override { return false; }
};

// The range of an unresolved table: every move and positioning reports
// 210/2144 to the table's and then to its database's error receiver and
// answers false; the count is -1.
class XiDbUnresolvedRangeImp : public XiDbRangeImp {
    XI_TYPE_OWN(XiDbUnresolvedRangeImp)

public:
    explicit XiDbUnresolvedRangeImp(XiDbUnresolvedTableImp& table) : table_(&table) {}

    int32_t GetRecordCount(bool) override { return -1; }
    bool UsesResultSet() const override { return true; }
    bool MoveFirst(XiDbRowGroupImp&) override { return Refuse(); }
    bool MoveNext(XiDbRowGroupImp&) override { return Refuse(); }
    bool MoveLast(XiDbRowGroupImp&) override { return Refuse(); }
    bool MovePrevious(XiDbRowGroupImp&) override { return Refuse(); }
    bool FindRecord(const XiDbRowImp&, XiDbRowGroupImp&) override { return Refuse(); }
    bool MoveTo(int32_t, XiDbRowGroupImp&) override { return Refuse(); }
    bool Seek(const XiDbRowImp&, XiDbRowGroupImp&) override { return Refuse(); }

private:
    bool Refuse();

    XiHandle<XiDbUnresolvedTableImp> table_; // held: the range keeps its table
};

void MakeUnresolvedDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                            int32_t loadMode, const XiString& name);
void RegisterUnresolvedDatabase(int32_t code);
