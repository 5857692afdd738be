#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "script/model/variable_context.h"

class XiDbConversionDefImp;
class XiDbConversionImp;
class XiDbCvtDefChangeFieldImp;

// The conversion plan between a stored database (the "old" one, built from
// the schema of its version) and the project's current definition of it
// (the "new" one): table by table, and inside each table field by field,
// key by key, index by index and foreign key by foreign key. The plan holds
// no rows; the engines carry it out through the old database's
// ExecuteConversion, reading the entries through the getters below.
//
// Names inside the planning compare exactly (with case); name lookups in a
// table or database ignore case. Schema objects are the same when they are
// the same object.

// The kind of every conversion entry.
enum XiDbCvtKind : int32_t {
    kXiCvtConvert = 0, // on both sides and changed (for a table: look at its contents)
    kXiCvtDrop = 1,    // the stored object goes
    kXiCvtAdd = 2,     // a new object without stored data
    kXiCvtRename = 3,  // the stored object continues under another name
};

// One field conversion. A Convert with an expression computes the new
// field from the old row (old field empty); a Convert without one converts
// the stored value to the new field's type. An Add with an expression gives
// every record that literal as initial value.
class XiDbCvtFieldImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtFieldImp)

public:
    XiDbCvtFieldImp(int32_t kind, const XiDbField& oldField, const XiDbField& newField,
                    const XiExpr& expression);
    ~XiDbCvtFieldImp() override = default;

    // This entry goes when the newer one is added: a Drop by a Drop of the
    // same old field; an Add by an Add or a Rename of the same new field; a
    // Drop by an Add or a Rename of the same old field.
    bool IsSupersededBy(const XiDbCvtFieldImp& newer) const;
    // Appends every text, in order.
    void AddStatements(const XiStringArray& statements);
    // Runs the statements in order through the database; false without
    // statements and at the first that fails.
    bool ExecuteStatements(XiDbDatabaseImp& database) const;
    // One line of the log, ending in a line break.
    void Describe(XiString& out) const;

    int32_t GetKind() const noexcept { return kind_; }
    const XiDbField& GetOldField() const noexcept { return old_; }
    const XiDbField& GetNewField() const noexcept { return new_; }
    const XiExpr& GetExpression() const noexcept { return expression_; }
    const XiStringArray& GetStatements() const noexcept { return statements_; }

private:
    int32_t kind_;
    XiDbField old_;     // empty for Add and for an expression's Convert
    XiDbField new_;     // empty for Drop
    XiExpr expression_; // see the class comment; may be empty
    XiStringArray statements_{10};
};

// The shape shared by key, index and foreign-key conversions.
template <class T> class XiDbCvtObjectImp : public XiImp {
public:
    // The log texts of one class, by kind.
    struct Texts {
        const char* convert;
        const char* drop;
        const char* add;
        const char* rename;
    };

    XiDbCvtObjectImp(int32_t kind, const XiHandle<T>& oldObject, const XiHandle<T>& newObject)
        : kind_(kind), old_(oldObject), new_(newObject) {}

    // Only a Rename supersedes: an Add of its new object, a Drop of its old.
    bool IsSupersededBy(const XiDbCvtObjectImp& newer) const {
        if (newer.kind_ != kXiCvtRename)
            return false;
        if (kind_ == kXiCvtAdd)
            return new_.IsSet() && new_.SameObject(newer.new_);
        return kind_ == kXiCvtDrop && old_.IsSet() && old_.SameObject(newer.old_);
    }

    int32_t GetKind() const noexcept { return kind_; }
    const XiHandle<T>& GetOld() const noexcept { return old_; }
    const XiHandle<T>& GetNew() const noexcept { return new_; }

protected:
    void DescribeWith(XiString& out, const Texts& texts) const;

private:
    int32_t kind_;
    XiHandle<T> old_; // empty for Add
    XiHandle<T> new_; // empty for Drop
};

class XiDbCvtKeyImp : public XiDbCvtObjectImp<XiDbKeyImp> {
    XI_TYPE_OWN(XiDbCvtKeyImp)

public:
    using XiDbCvtObjectImp::XiDbCvtObjectImp;
    void Describe(XiString& out) const;
};

class XiDbCvtIndexImp : public XiDbCvtObjectImp<XiDbIndexImp> {
    XI_TYPE_OWN(XiDbCvtIndexImp)

public:
    using XiDbCvtObjectImp::XiDbCvtObjectImp;
    void Describe(XiString& out) const;
};

class XiDbCvtForeignKeyImp : public XiDbCvtObjectImp<XiDbForeignKeyImp> {
    XI_TYPE_OWN(XiDbCvtForeignKeyImp)

public:
    using XiDbCvtObjectImp::XiDbCvtObjectImp;
    void Describe(XiString& out) const;
};

// One table conversion. A Convert compares the two tables when it is made
// and plans its member conversions; it also builds an access row over each
// table (named like it), and the scope in which expressions over the old
// row are bound: its variables are the old access row's columns, so an
// engine that fills that row gets their values from the bound expressions.
class XiDbCvtTableImp : public XiImp {
    XI_TYPE_OWN(XiDbCvtTableImp)

public:
    XiDbCvtTableImp(int32_t kind, const XiDbTable& oldTable, const XiDbTable& newTable,
                    XiDbConversionImp& plan);
    ~XiDbCvtTableImp() override = default;

    // Any member conversion, or a view to recreate.
    bool HasConversions() const;
    // Each removes the entries that the new one supersedes, then appends it.
    void AddFieldConversion(const XiHandle<XiDbCvtFieldImp>& entry);
    void AddKeyConversion(const XiHandle<XiDbCvtKeyImp>& entry);
    void AddIndexConversion(const XiHandle<XiDbCvtIndexImp>& entry);
    void AddForeignKeyConversion(const XiHandle<XiDbCvtForeignKeyImp>& entry);
    // The automatic comparisons: two cursors over the old and new lists.
    void PlanFields();
    void PlanKeys();
    void PlanIndexes();
    void PlanForeignKeys(const XiDbConversionImp& plan);
    // Convert only: the key, index and foreign-key lists planned afresh.
    void ReplanKeys(const XiDbConversionImp& plan);
    // The first Rename of the old field decides; else equal names.
    bool FieldsCorrespond(const XiDbFieldImp* oldField, const XiDbFieldImp* newField) const;
    // The statements go to the first field conversion whose new field has
    // the definition's field name (with case).
    void AttachStatements(const XiDbCvtDefChangeFieldImp& definition);
    void SetExplicit() noexcept { automatic_ = 0; }
    // Which of this (existing) entry and the new one survives: out is the
    // new one, this one, or empty (both stay). Conflicts are reported.
    void Merge(XiHandle<XiDbCvtTableImp>& out, const XiHandle<XiDbCvtTableImp>& newEntry,
               const XiError& errors);
    // The log text of the table: every line ends in a line break.
    void Describe(XiString& out) const;

    int32_t GetKind() const noexcept { return kind_; }
    const XiDbTable& GetOldTable() const noexcept { return old_; }
    const XiDbTable& GetNewTable() const noexcept { return new_; }
    const XiDbRowGroup& GetOldRowGroup() const noexcept { return oldRows_; }
    const XiDbRowGroup& GetNewRowGroup() const noexcept { return newRows_; }
    // Where expressions over the old row are bound; empty unless Convert.
    const XiResVariableContext& GetOldRowScope() const noexcept { return oldScope_; }
    bool IsAutomatic() const noexcept { return automatic_ != 0; }
    bool RecreatesView() const noexcept { return recreateView_ != 0; }
    const XiHandleArray& GetFieldConversions() const noexcept { return fields_; }
    const XiHandleArray& GetKeyConversions() const noexcept { return keys_; }
    const XiHandleArray& GetIndexConversions() const noexcept { return indexes_; }
    const XiHandleArray& GetForeignKeyConversions() const noexcept { return foreignKeys_; }

private:
    void MakeRowGroups();
    // The field step of a same-named pair: nothing, a Convert, or a Drop
    // and an Add when the old type's values do not convert.
    void PlanFieldPair(const XiDbField& oldField, const XiDbField& newField);
    bool KeyChanged(const XiDbKeyImp& a, const XiDbKeyImp& b) const;
    bool IndexChanged(const XiDbIndexImp& a, const XiDbIndexImp& b) const;
    bool ForeignKeyChanged(const XiDbForeignKeyImp& a, const XiDbForeignKeyImp& b,
                           const XiDbConversionImp& plan) const;

    int32_t kind_;
    XiDbTable old_;                 // empty for Add
    XiDbTable new_;                 // empty for Drop
    XiDbRowGroup oldRows_;          // Convert only: an access row over the old table
    XiDbRowGroup newRows_;          // Convert only: an access row over the new table
    XiResVariableContext oldScope_; // Convert only: the old row's columns as variables
    uint8_t automatic_ = 1;         // made by matching names, not by a table definition
    uint8_t recreateView_ = 0;      // the view texts differ
    XiHandleArray fields_{10};      // XiDbCvtFieldImp, in the order added
    XiHandleArray keys_{10};        // XiDbCvtKeyImp
    XiHandleArray indexes_{10};     // XiDbCvtIndexImp
    XiHandleArray foreignKeys_{10}; // XiDbCvtForeignKeyImp
};

// The conversion plan, built completely by its constructor: the explicit
// instructions of the conversion definition first, then a Convert (kept
// only when it has something to do) or an Add for every new table, then a
// Drop for every stored table that nothing took. Conflicts go to the error
// receiver; a caller does not carry out a plan for which one was reported.
// The plan holds both databases, so their schema objects live as long as it.
class XiDbConversionImp : public XiImp {
    XI_TYPE_OWN(XiDbConversionImp)

public:
    // The definition may be empty: then only names match tables.
    XiDbConversionImp(const XiHandle<XiDbConversionDefImp>& definition, const XiDbDatabase& oldDatabase,
                      const XiDbDatabase& newDatabase, const XiError& errors);
    ~XiDbConversionImp() override = default;

    // Merges the entry with the existing ones, else appends it.
    void AddTableConversion(const XiHandle<XiDbCvtTableImp>& entry);
    // The name the table had in the stored database; empty for a new table.
    void OldTableName(XiString& out, const XiString& newName) const;
    // The name the stored table has afterwards; empty when it is dropped.
    void NewTableName(XiString& out, const XiString& oldName) const;
    // The first Rename or Convert of the old table decides; else equal names.
    bool TablesCorrespond(const XiDbTableImp* oldTable, const XiDbTableImp* newTable) const;
    // The conversion log: every table's text, in order.
    void Describe(XiString& out) const;

    const XiError& GetErrorReceiver() const noexcept { return errors_; }
    int32_t GetTableConversionCount() const noexcept { return tables_.GetCount(); }
    // REQUIRES: 0 <= index < GetTableConversionCount().
    XiDbCvtTableImp* TableConversionAt(int32_t index) const noexcept {
        assert(index >= 0 && index < tables_.GetCount());
        return tables_.AtAs<XiDbCvtTableImp>(index);
    }
    const XiDbDatabase& GetOldDatabase() const noexcept { return old_; }
    const XiDbDatabase& GetNewDatabase() const noexcept { return new_; }

private:
    XiError errors_;           // conflicts between table conversions
    XiHandleArray tables_{10}; // XiDbCvtTableImp
    XiDbDatabase old_;
    XiDbDatabase new_;
};

using XiDbConversion = XiHandle<XiDbConversionImp>;
