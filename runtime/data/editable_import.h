#pragma once

// Editable imports: a definition whose records of chosen tables are parsed
// into work tables instead of their real tables. A work row holds the
// record's field texts and its control fields (error flags, first message,
// valid, accepted, a third flag, a sequence number); field errors are kept
// in the row instead of stopping the run. At the end the work rows are
// transferred into the real tables, or a window of the project lets the
// user correct and transfer them one by one.

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/rules/impexp/import_definition.h"
#include "db/rules/impexp/import_record.h"
#include "db/rules/impexp/import_values.h"

enum XiCvEditableImportKeyword : int32_t {
    kXiKwEditWindowName = 2151,
    kXiKwEditTable = 2152,
    kXiKwEditSourceTable = 2153,
    kXiKwEditWorkTable = 2154,
    kXiKwEditLookupName = 2155,
    kXiKwEditFlagsField = 2156,
    kXiKwEditMessageField = 2157,
    kXiKwEditValidField = 2158,
    kXiKwEditAcceptedField = 2159,
    kXiKwEditSequenceField = 2160,
    kXiKwEditValidate = 2161,
    kXiKwEditWindowOnErrors = 2162,
    kXiKwEditIncompleteRecords = 2163,
    kXiKwEditRecord = 2164,
    kXiKwEditField = 2167,
    kXiKwEditExpression = 2168,
    kXiKwEditThirdFlagField = 2169,
    kXiKwEditRequired = 2148,
    kXiKwEditErrorMessage = 2149,
};

enum XiCvEditableImportMessage : int32_t {
    kXiMsgEditEmptyRequired = 2096, // (column)
    kXiMsgEditIncomplete = 2100,
};

class XiCvEditingImportDefinitionImp;
class XiCvEditingImportRecordImp;

// One table whose records pass through a work table. Owned by its
// definition; the work table it creates lives in the work database and is
// emptied when the editing table goes.
class XiCvEditingTableImp : public XiImp {
    XI_TYPE_OWN(XiCvEditingTableImp)

public:
    // Reads the node's properties, then finds or creates the work table.
    XiCvEditingTableImp(XiResourceImp& reader, XiCvEditingImportDefinitionImp* owner,
                        const XiResVariableContext& context);
    ~XiCvEditingTableImp() override;

    // Only editable records register; the last one stays.
    void SetRecord(XiDbImportItemImp* item);
    XiCvEditingImportRecordImp* GetRecord() const noexcept { return record_; }
    // Inserts a work row under the next sequence number.
    [[nodiscard]] bool InsertWorkRow(XiDbRowImp& row);
    // Transfers every work row through the record, in key order, stopping at
    // the first that fails (it and the rows after it stay); false then, and
    // false without a record.
    [[nodiscard]] bool ReimportAll();

    const XiDbTable& GetSourceTable() const noexcept { return sourceTable_; }
    const XiDbTable& GetWorkTable() const noexcept { return workTable_; }
    const XiString& GetFlagsField() const noexcept { return flagsField_; }
    const XiString& GetMessageField() const noexcept { return messageField_; }
    const XiString& GetValidField() const noexcept { return validField_; }
    const XiString& GetAcceptedField() const noexcept { return acceptedField_; }
    const XiString& GetSequenceField() const noexcept { return sequenceField_; }
    bool KeepsIncompleteRecords() const noexcept { return incomplete_; }

private:
    bool ReadProperty(XiResourceImp& reader);
    // A "database.table" name, or a table of the import's database.
    XiDbTable Resolve(const XiString& name);
    void BuildWorkTable();
    void CreateWorkTable(const XiDbDatabase& work);
    // True when the work table is a memory table whose first index starts
    // with the sequence: its range then reads the rows in sequence order and
    // goes on past a deleted row.
    bool ReadsInSequenceOrder() const;
    // The two ways of the transfer: reading the live table, or taking the
    // rows first and ordering them by their sequence.
    [[nodiscard]] bool TransferReadingLive();
    [[nodiscard]] bool TransferTakenRows();

    XiString workTableName_; // may carry "database." in front
    XiDbTable sourceTable_;  // the real table
    XiDbTable workTable_;
    XiString lookupName_;
    XiString flagsField_, messageField_, validField_, acceptedField_, sequenceField_, thirdFlagField_;
    bool incomplete_ = false;
    XiCvEditingImportDefinitionImp* owner_;        // not counted
    XiCvEditingImportRecordImp* record_ = nullptr; // not counted
    XiResVariableContext context_;                 // where databases are looked up
    int32_t nextSequence_ = 0;                     // 0: not yet read from the work table
};

// The definition of an editable import (node 2150 under the import root).
class XiCvEditingImportDefinitionImp : public XiDbImportDefinitionImp {
    XI_TYPE_KIND(XiCvEditingImportDefinitionImp, XiDbImportDefinitionImp)

public:
    XiCvEditingImportDefinitionImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

    // The run over the source; the end step follows unless a second pass will.
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    // The second pass, then the end step.
    ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) override;

    // Every editing table transfers its rows; 4 when any failed, else 0.
    int32_t ReimportAll();
    // Opens the named window over the work rows; 4 when it cannot.
    int32_t OpenEditingWindow();
    // The window's AbortImport: status 4 and the run is asked to stop.
    void Abort();
    // Exact name of the source table; null when none.
    XiCvEditingTableImp* FindEditingTable(const XiString& tableName) const;
    // Null outside 0 .. count - 1.
    XiCvEditingTableImp* EditingTableAt(int32_t index) const;
    int32_t GetEditingTableCount() const noexcept { return editingTables_.GetCount(); }
    bool Validates() const noexcept { return validate_; }
    bool WindowOnlyOnErrors() const noexcept { return windowOnlyOnErrors_; }
    const XiString& GetWindowName() const noexcept { return windowName_; }
    int32_t GetStatus() const noexcept { return status_; }

    // The window opener: the runtime window layer installs it; without one a
    // window cannot open (4).
    using WindowOpener = int32_t (*)(XiCvEditingImportDefinitionImp& definition);
    static void SetWindowOpener(WindowOpener opener) noexcept;

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

protected:
    bool ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) override;

private:
    ImportParseStatus EndStep(ImportParseStatus status);

    XiString windowName_;
    XiHandleArray editingTables_{10}; // XiCvEditingTableImp, in definition order
    bool validate_ = true;
    bool windowOnlyOnErrors_ = true;
    int32_t status_ = 0;
};

// A record that, when its table has an editing table, writes into the work
// table and keeps its errors in the work row.
class XiCvEditingImportRecordImp : public XiDbImportRecordImp {
    XI_TYPE_KIND(XiCvEditingImportRecordImp, XiDbImportRecordImp)

public:
    XiCvEditingImportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                               const XiResVariableContext& context);

    bool IsDirect() override { return editingTable_ == nullptr; }
    void ReportFieldError(const XiString& message, int32_t position) override;
    bool HasErrors() override { return hasErrors_; }
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    // Binds the table, redirecting it to its work table when it has one.
    void SetTable(const XiDbTable& table) override;
    void BindTable(const XiDbTable& table) { SetTable(table); }
    // The first message of the row, a record-level error.
    void ReportRecordError(const XiString& message);

    // Transfers the work row of the group's first access row into the real
    // table; on success the work row is deleted, else its flags and message
    // are stored and the group sees them.
    [[nodiscard]] bool ImportRow(XiDbRowGroupImp& group);
    // Recomputes the row's errors; write-back 1 stores them in the work table.
    void CheckRow(XiDbRowGroupImp& group, int32_t writeBack);
    // As CheckRow, for the field items of the column name only; the flags stay.
    void CheckField(XiDbRowGroupImp& group, const XiString& fieldName, int32_t writeBack);

    XiCvEditingTableImp* GetEditingTable() const noexcept { return editingTable_; }
    const XiDbRowGroup& GetRealRowGroup() const noexcept { return realRowGroup_; }
    // The work row of the record's own group.
    XiDbRowImp* WorkRow() const;

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    void SetColumn(const XiDbColumn& column, const XiValue& value);
    // Copies the group's first access row in; back out with CopyOut.
    void CopyIn(XiDbRowGroupImp& group);
    void CopyOut(XiDbRowGroupImp& group);
    // Stores the work row over its stored copy (found by the primary key).
    void WriteBackWorkRow();
    [[nodiscard]] bool TransferChildren(const XiString* onlyField);
    // Finds the stored record of the real row's primary key into a row of
    // the real row's shape; empty when there is none.
    XiDbRow FindExisting(XiDbTableImp& real, const XiDbIndex& primary, const XiDbRowImp& row);

    XiCvEditingTableImp* editingTable_ = nullptr; // owned by the definition
    XiDbColumn flagsColumn_, messageColumn_, validColumn_, acceptedColumn_;
    XiDbRowGroup realRowGroup_;
    XiDbRow probeRow_; // the lookups' target while nothing else holds it
    bool hasErrors_ = false;
};

// A field item that keeps its text in the work row and converts into the
// real row at transfer.
class XiCvEditingImportFieldImp : public XiDbImportFieldImp {
    XI_TYPE_KIND(XiCvEditingImportFieldImp, XiDbImportFieldImp)

public:
    XiCvEditingImportFieldImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    // Converts the work text into the real row; false with a field error.
    [[nodiscard]] bool Transfer();
    // The real column's value of one row into another of the same table.
    void CopyValue(XiDbRowImp& to, const XiDbRowImp& from) const;
    const XiString& GetColumnName() const noexcept { return name_; }

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    void FieldError(int32_t id, const XiString& a = XiString(), const XiString& b = XiString());
    // The value by the true/false texts and the date pattern into the target;
    // false (with a field error) when it does not fit.
    bool Convert(const XiValue& target, const XiString& text, const XiString& columnName, bool working);

    // The column of the record's real row at the real index; null when none.
    XiDbColumnImp* RealColumn() const;

    bool required_ = false;
    XiString errorMessage_;
    int32_t realIndex_ = -1; // of the work column's name in the real row; -1: none
};

// An expression item that computes into the real row of an editable record
// and checks what it computed against the real column's type.
class XiCvEditingImportExpressionImp : public XiDbImportExpressionImp {
    XI_TYPE_KIND(XiCvEditingImportExpressionImp, XiDbImportExpressionImp)

public:
    XiCvEditingImportExpressionImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    // Converts into the real row; false with a field error.
    [[nodiscard]] bool Transfer();
    void CopyValue(XiDbRowImp& to, const XiDbRowImp& from) const;

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    XiValue Evaluate();
    // The value (as text) into the real column by its type; false with a
    // field error. Dates by the pattern, or the default pattern.
    [[nodiscard]] bool Store(XiDbColumnImp& real, const XiString& text);

    XiString name_;          // the target's name as written
    int32_t realIndex_ = -1; // of the target's name in the real row; -1: none
};

// The nearest editable definition among the item and its parents; null when none.
XiCvEditingImportDefinitionImp* FindEditingDefinition(XiDbImportExportImp* item);
// The nearest editable record among the item and its parents; null when none.
XiCvEditingImportRecordImp* FindEditingRecord(XiDbImportExportImp* item);

// Registers 2164 record, 2167 field and 2168 expression, and the root's maker
// of 2150 definitions.
void RegisterEditableImport();
