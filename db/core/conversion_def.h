#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/core/database.h"

class XiDbConversionImp;
class XiDbCvtDefCvtFieldImp;
class XiDbCvtTableImp;
class XiResProjectImp;

// The conversion definitions of a project ("DatabaseConversion" resources):
// each names the "DatabaseSchema" resource that describes a database as it
// was in one earlier version, and lists what matching by name cannot find
// out: renamed and dropped tables, and per table renamed fields, keys,
// indexes and foreign keys, added fields with an initial value, fields
// computed from the old row, statements to run for a changed field.
//
// Built once from definition nodes, read in source order, and not changed
// afterwards. Every item remembers the error receiver and the source
// reference of the reader that read it: errors found while a definition is
// applied to a plan name the place of the item in the project.

// Keywords of the definitions.
enum XiDbConversionKeyword : int32_t {
    kXiKwCvtName = 2011,           // a table's or a field's name
    kXiKwCvtChangedField = 2010,   // statements for a changed field
    kXiKwCvtChangedName = 2026,    // the changed field's name
    kXiKwCvtStatementList = 2027,  // holds 2028 groups
    kXiKwCvtStatementGroup = 2028, // holds 2191 texts
    kXiKwCvtTable = 2033,          // the instructions for one table
    kXiKwCvtExpression = 2102,     // a converted field's expression
    kXiKwCvtInitialValue = 2170,   // an added field's initial value
    kXiKwCvtSchemaName = 2172,     // the "DatabaseSchema" resource
    kXiKwCvtDefinition = 2174,     // one conversion definition
    kXiKwCvtTableRename = 2175,
    kXiKwCvtOldName = 2176,
    kXiKwCvtNewName = 2177,
    kXiKwCvtFieldRename = 2178,
    kXiKwCvtKeyRename = 2179,
    kXiKwCvtIndexRename = 2180,
    kXiKwCvtForeignKeyRename = 2181,
    kXiKwCvtAddedField = 2182,
    kXiKwCvtConvertedField = 2183,
    kXiKwCvtStatement = 2191,
    kXiKwCvtSchemaResource = 2192,     // the keyword of "DatabaseSchema" resources
    kXiKwCvtConversionResource = 2195, // the keyword of "DatabaseConversion" resources
    kXiKwCvtTableDrop = 2212,
};

// Where an item was defined: the reader's receiver and the place.
struct XiDbCvtDefOrigin {
    XiError errors;
    XiResErrorReference source; // may be empty

    void TakeFrom(const XiResourceImp& reader);
    // The message prefixed with the place, reported with the code.
    void Report(int32_t code, const XiString& message) const;
};

// A rename of a table, field, key, index or foreign key; with an empty new
// name the old one is dropped instead.
class XiDbCvtDefRenameImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtDefRenameImp)

public:
    explicit XiDbCvtDefRenameImp(XiResourceImp& reader);
    // A drop of the old name; reads no property.
    XiDbCvtDefRenameImp(XiResourceImp& reader, const XiString& oldName);

    bool ReadProperty(XiResourceImp& reader);
    void ReportError(int32_t code, const XiString& message) const { origin_.Report(code, message); }
    const XiString& GetOldName() const noexcept { return oldName_; }
    const XiString& GetNewName() const noexcept { return newName_; }
    bool IsDrop() const noexcept { return newName_.IsEmpty(); }

private:
    XiString oldName_;
    XiString newName_;
    XiDbCvtDefOrigin origin_;
};

// A field added with an initial value, worked out once when read.
class XiDbCvtDefAddFieldImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtDefAddFieldImp)

public:
    explicit XiDbCvtDefAddFieldImp(XiResourceImp& reader);

    bool ReadProperty(XiResourceImp& reader);
    void ReportError(int32_t code, const XiString& message) const { origin_.Report(code, message); }
    const XiString& GetFieldName() const noexcept { return fieldName_; }
    // Empty when none was given or it could not be worked out.
    const XiValue& GetInitialValue() const noexcept { return initialValue_; }

private:
    XiString fieldName_;
    XiValue initialValue_;
    XiDbCvtDefOrigin origin_;
};

// A field whose new value an expression computes from the old row.
class XiDbCvtDefCvtFieldImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtDefCvtFieldImp)

public:
    explicit XiDbCvtDefCvtFieldImp(XiResourceImp& reader);

    bool ReadProperty(XiResourceImp& reader);
    void ReportError(int32_t code, const XiString& message) const { origin_.Report(code, message); }
    const XiString& GetFieldName() const noexcept { return fieldName_; }
    // As written: not yet bound.
    const XiExpr& GetExpression() const noexcept { return expression_; }

private:
    XiString fieldName_;
    XiExpr expression_;
    XiDbCvtDefOrigin origin_;
};

// Statement texts to run for a changed field, in document order.
class XiDbCvtDefChangeFieldImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtDefChangeFieldImp)

public:
    explicit XiDbCvtDefChangeFieldImp(XiResourceImp& reader);

    bool ReadProperty(XiResourceImp& reader);
    const XiString& GetFieldName() const noexcept { return fieldName_; }
    const XiStringArray& GetStatements() const noexcept { return statements_; }

private:
    void ReadStatements(XiResourceImp& reader);

    XiString fieldName_;
    XiStringArray statements_{10};
    XiDbCvtDefOrigin origin_;
};

// The instructions for one table, named as in the new definition.
class XiDbCvtDefTableImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtDefTableImp)

public:
    explicit XiDbCvtDefTableImp(XiResourceImp& reader);

    bool ReadProperty(XiResourceImp& reader);
    void ReportError(int32_t code, const XiString& message) const { origin_.Report(code, message); }
    // Adds an explicit Convert of the table to the plan and applies the
    // renames, added and converted fields and statements to it. Every
    // item that does not fit the databases is reported and passed over.
    void Apply(XiDbConversionImp& plan, const XiDbDatabaseImp& oldDatabase,
               const XiDbDatabaseImp& newDatabase);

    const XiString& GetTableName() const noexcept { return tableName_; }
    const XiHandleArray& GetFieldRenames() const noexcept { return fieldRenames_; }
    const XiHandleArray& GetKeyRenames() const noexcept { return keyRenames_; }
    const XiHandleArray& GetIndexRenames() const noexcept { return indexRenames_; }
    const XiHandleArray& GetForeignKeyRenames() const noexcept { return foreignKeyRenames_; }
    const XiHandleArray& GetAddedFields() const noexcept { return addedFields_; }
    const XiHandleArray& GetConvertedFields() const noexcept { return convertedFields_; }
    const XiHandleArray& GetChangedFields() const noexcept { return changedFields_; }

private:
    // The item's expression bound over the table conversion's old row and
    // type-checked; false (reported as 109 at this definition) when it
    // cannot be used.
    bool BindOverOldRow(XiExpr& out, const XiDbCvtDefCvtFieldImp& item, const XiDbCvtTableImp& table) const;

    XiString tableName_;
    XiDbCvtDefOrigin origin_;
    XiHandleArray fieldRenames_{10};      // XiDbCvtDefRenameImp
    XiHandleArray keyRenames_{10};        // XiDbCvtDefRenameImp
    XiHandleArray indexRenames_{10};      // XiDbCvtDefRenameImp
    XiHandleArray foreignKeyRenames_{10}; // XiDbCvtDefRenameImp
    XiHandleArray addedFields_{10};       // XiDbCvtDefAddFieldImp
    XiHandleArray convertedFields_{10};   // XiDbCvtDefCvtFieldImp
    XiHandleArray changedFields_{10};     // XiDbCvtDefChangeFieldImp
};

// One conversion definition: the earlier schema and the instructions.
class XiDbConversionDefImp : public XiImp {
    XI_TYPE_OWN(XiDbConversionDefImp)

public:
    explicit XiDbConversionDefImp(XiResourceImp& reader);

    bool ReadProperty(XiResourceImp& reader);
    // The database built from the schema resource: empty when the resource
    // is missing, cannot be read, or holds another version (errors of the
    // first two go to the receiver). The context is where the caller's
    // databases are made; the schema database is withdrawn from its
    // database context again when it is not the result.
    void OpenSchemaDatabase(XiDbDatabase& out, XiResProjectImp& project, const XiString& version,
                            int32_t databaseType, const XiHandle<XiExprContextImp>& context,
                            const XiError& errors) const;
    // Applies the table renames and drops, then the table definitions. The
    // flags, one per table of the old database, are set for every stored
    // table that a rename or drop takes.
    void PlanTables(XiDbConversionImp& plan, const XiDbDatabaseImp& oldDatabase,
                    const XiDbDatabaseImp& newDatabase, std::vector<uint8_t>& done) const;
    // The position of the stored table that the new table continues, or -1
    // (also when its name was taken away from a stored table by a rename).
    int32_t FindOldTableIndex(const XiString& newTableName, const XiDbDatabaseImp& oldDatabase) const;

    const XiString& GetSchemaName() const noexcept { return schemaName_; }
    const XiHandleArray& GetTableRenames() const noexcept { return tableRenames_; }
    const XiHandleArray& GetTableDefinitions() const noexcept { return tables_; }

private:
    XiDbCvtDefRenameImp* RenameAt(int32_t index) const noexcept {
        return tableRenames_.AtAs<XiDbCvtDefRenameImp>(index);
    }
    // The stored name of the table that the item at the index names: its
    // old name followed back over the earlier items.
    XiString StoredName(int32_t index) const;
    // Its final name followed forward over the later items; empty when a
    // later item drops it.
    XiString FinalName(int32_t index) const;

    XiString schemaName_;
    XiHandleArray tableRenames_{10}; // XiDbCvtDefRenameImp; drops have no new name
    XiHandleArray tables_{10};       // XiDbCvtDefTableImp
};

// The conversion definitions of a "DatabaseConversion" resource.
class XiDbConversionDefListImp : public XiImp {
    XI_TYPE_OWN(XiDbConversionDefListImp)

public:
    explicit XiDbConversionDefListImp(XiResourceImp& reader);

    bool ReadProperty(XiResourceImp& reader);
    // The last definition (later ones are preferred) whose schema gives a
    // database of the version; out and the database empty when none does.
    void FindApplicable(XiHandle<XiDbConversionDefImp>& out, XiResProjectImp& project,
                        const XiString& version, int32_t databaseType,
                        const XiHandle<XiExprContextImp>& context, const XiError& errors,
                        XiDbDatabase& database) const;

    const XiHandleArray& GetDefinitions() const noexcept { return definitions_; }

private:
    XiHandleArray definitions_{10}; // XiDbConversionDefImp
};
