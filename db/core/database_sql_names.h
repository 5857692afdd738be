#pragma once

#include "core/string.h"

// The names of a SQL engine's sequence and information tables as its
// statements use them; empty for every other engine. Owned by the
// database, reached through XiDbDatabaseImp::SqlTableNames().
class XiDbSqlTableNames {
public:
    XiDbSqlTableNames() = default;
    XiDbSqlTableNames(const XiDbSqlTableNames&) = delete;
    XiDbSqlTableNames& operator=(const XiDbSqlTableNames&) = delete;

    const XiString& GetSequenceTableName() const noexcept { return sequenceTable_; }
    void SetSequenceTableName(const XiString& name) { sequenceTable_ = name; }
    const XiString& GetInformationTableName() const noexcept { return informationTable_; }
    void SetInformationTableName(const XiString& name) { informationTable_ = name; }

private:
    XiString sequenceTable_;    // the sequence table as named in statements
    XiString informationTable_; // the information table as named in statements
};
