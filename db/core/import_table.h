#pragma once

#include <cstdint>

#include "core/string.h"
#include "db/core/range.h"
#include "db/core/table.h"

class XiDbDatabaseImp;

// A table that stands for an import source: it has a schema (fields, keys,
// indexes) but keeps no records. Opening, creating, closing and clearing
// its storage succeed without doing anything; it counts no records; reading
// a record by key succeeds without reading anything; inserts, updates and
// deletes are refused by the table base. Not a registered table kind: a
// table of this kind exists only where code constructs it.
class XiDbImportTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiDbImportTableImp, XiDbTableImp)

public:
    XiDbImportTableImp(const XiString& name, XiDbDatabaseImp* database) : XiDbTableImp(name, database) {}
    // The base's copy of the schema.
    explicit XiDbImportTableImp(const XiDbImportTableImp& source) : XiDbTableImp(source) {}

    // The source decides about case and engine switches, not a database.
    bool IsCaseSensitive() const override { return false; }
    bool GetEngineSwitch() const override { return false; }
    // A range that finds no record.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    int32_t GetRecordCount() override { return 0; }
    [[nodiscard]] bool CreateStorage() override { return true; }
    [[nodiscard]] bool Open() override { return true; }
    [[nodiscard]] bool Close() override { return true; }
    [[nodiscard]] bool DeleteAll() override { return true; }
    bool FindRecord(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) override {
        return true;
    }
    bool FindRecordAlt(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) override {
        return false;
    }
    // Nothing is stored, so the database has nothing new to save.
    void MarkChanged() override {}
};

// The cursor of an import table: it holds no record, so every move answers
// false and a loop over it ends at once; the count is 0.
class XiDbImportTableRangeImp : public XiDbRangeImp {
    XI_TYPE_OWN(XiDbImportTableRangeImp)

public:
    XiDbImportTableRangeImp(XiDbImportTableImp& table, const XiHandle<XiDbRangeArgumentsImp>& arguments);

    void GetResultRow(XiHandle<XiDbRowImp>& out) const override { out.Reset(); }
    void Open(const XiDbRangeArguments&) override {}
    int32_t GetRecordCount(bool) override { return 0; }
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp&) override { return false; }
    bool MoveNext(XiDbRowGroupImp&) override { return false; }

private:
    XiHandle<XiDbImportTableImp> table_;        // held: the range keeps its table
    XiHandle<XiDbRangeArgumentsImp> arguments_; // as given; nothing is filtered
};
