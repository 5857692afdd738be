#pragma once

// An import record: a group whose children fill one row of its table, which
// it then stores by the run's mode (insert only, insert or update, merge). A
// rejected record is logged in the import's two log tables, counted, and
// skipped to its end; the import stops when the count reaches its limit. In
// a second pass the record reads its lines again and lets its fields
// connect the stored records to their owners.

#include <cstdint>

#include "db/rules/impexp/import_groups.h"
#include "script/model/action.h"

enum XiDbImportRecordKeyword : int32_t {
    kXiKwImportRecord = 2099,
    kXiKwImportNoStore = 2092,
    kXiKwImportMustExist = 2131,
    kXiKwImportNoReferenceChecks = 2136,
    kXiKwImportKeepKeys = 2138,
    kXiKwImportActions = 2205,
    kXiKwImportDefaultMode = 2213,
    kXiKwImportModeInsertOnly = 2147,
    kXiKwImportModeInsertOrUpdate = 2214,
    kXiKwImportModeMerge = 2215,
};

enum XiDbImportRecordMessage : int32_t {
    kXiMsgImportNamedRecord = 2069, // (name)
    kXiMsgImportNotStored = 2089,
    kXiMsgImportRefusedByActions = 2124,
    kXiMsgImportEmptyRecord = 2158,
};

enum XiDbImportRecordCode : int32_t {
    kXiCodeImportMustExist = 204,
    kXiCodeImportEmptyRecord = 209,
};

// Storing modes of a run.
enum XiDbImportMode : int32_t {
    kImportInsertOnly = 1,
    kImportInsertOrUpdate = 2,
    kImportMerge = 3,
};

class XiDbImportRecordImp : public XiDbImportGroupImp {
    XI_TYPE_KIND(XiDbImportRecordImp, XiDbImportGroupImp)

public:
    XiDbImportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                        const XiResVariableContext& context);

    void GetRowGroup(XiDbRowGroup& out) override { out = rowGroup_; }
    // The row group's context; the parent's without one.
    void GetContext(XiResVariableContext& out) override;
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    XiString Describe() override;
    void MarkValueRead() override { valueRead_ = true; }
    // Fixes the run's mode (the default when the run gives none).
    void Prepare() override;
    // A new row group on the table, under the parent's context.
    void SetTable(const XiDbTable& table) override;

    // Counts the record and writes it with its columns to the log tables.
    void LogRejected();
    // Reads to the end of the record by its record-end mode, with the line end.
    void SkipToRecordEnd(XiDbImportSource& source);
    const XiError& GetErrors() const noexcept { return recordErrors_; }
    int32_t GetMode() const noexcept { return mode_; }

    // The mode of records whose run gives none; InsertOnly at start-up.
    static void SetDefaultMode(int32_t mode) noexcept;
    static int32_t GetDefaultMode() noexcept;

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

protected:
    // For records that bind their table themselves: nothing is read until
    // the derived constructor calls ReadRecordNode.
    struct DeferReading {};
    XiDbImportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent, DeferReading);
    // Binds the parent's table, reads the node, reports a record without table.
    void ReadRecordNode(XiResourceImp& reader, const XiResVariableContext& context);
    bool ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) override;
    bool HasRowGroup() const noexcept { return rowGroup_.IsSet(); }
    bool IsNoStore() const noexcept { return noStore_; }
    bool MustExist() const noexcept { return mustExist_; }
    bool NoReferenceChecks() const noexcept { return noReferenceChecks_; }
    void ClearUpdateSwitches() noexcept { mustExist_ = false, keepKeys_ = false; }
    void SetLine(int32_t line) noexcept { line_ = line; }
    int32_t GetLine() const noexcept { return line_; }
    void ResetRow();
    void ClearValueRead() noexcept { valueRead_ = false; }

private:
    // The end of a rejected record: logged, counted (4 at the limit),
    // skipped to its end.
    ImportParseStatus Reject(XiDbImportSource& source, const XiDbProgressBar& progress);
    // Stores the row by the mode; failures are reported at the source.
    void Store(XiDbImportSource& source, XiDbTableImp& table);
    void ReportTableError(XiDbImportSource& source, XiDbTableImp& table);
    // The record's own reports go on to its receiver.
    void HandOnOwnErrors();
    bool AtLimit() { return GetErrorCount() >= GetErrorLimit(); }

    int32_t line_ = 0;
    XiError recordErrors_; // the definition reader's; fields and checks report here too
    XiDbRowGroup rowGroup_;
    bool noStore_ = false;
    bool mustExist_ = false;
    bool noReferenceChecks_ = false;
    bool keepKeys_ = false;
    bool valueRead_ = false;
    int32_t defaultMode_;
    int32_t mode_ = kImportInsertOnly;
    XiResAction actionGroup_;
};

// True when the receiver holds an error (a code or a message).
bool XiDbHoldsError(const XiError& errors);

// Registers the import item kinds in their order: 2026 field, 2102
// expression, 2097 check, 2099 record, 2104 repeat, 2105 switch.
void XiDbRegisterImportKinds();
