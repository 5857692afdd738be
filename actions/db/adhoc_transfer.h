#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/string.h"
#include "db/core/database.h"
#include "db/core/progress_bar.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiCvApplication;
class XiCvInterfaceImp;
class XiResourceImp;
class XiCOMDispatcher;
namespace plat {
class IDispatch;
}
// The automation caller of the transfer: the one dispatcher class.
using XiCOMDispatchCaller = XiCOMDispatcher;

// The ad-hoc transfer's work tables and the project's association tables.
inline constexpr const char* kAdHocSourceFileTable = "IESourceFile";
inline constexpr const char* kAdHocMemoryImportTable = "IEMemoryImport";
inline constexpr const char* kAdHocSelectionTable = "IECorvelTableField2";
inline constexpr const char* kAdHocAssociationTable = "IECorvelTableField3";
// The automation class that stands for the spreadsheet application.
inline constexpr const char* kAdHocWorkbookProgId = "Excel.Application";

// The state of one ad-hoc import or export run. Set up anew by each run's
// prepare step; the file, the buffer, the progress window and the automation
// objects belong to that run and are released by its finish. The automation
// caller lives as long as the transfer.
//
// States of a run: idle (no file, no buffer, no objects) -> prepared (source
// or target open, tables found) -> finished (idle again). CheckIdle asserts
// the idle state between runs.
struct AdHocTransfer {
    // Formats, layouts and quote modes of the settings below.
    enum : int32_t { kFormatText = 1, kFormatWorkbook = 2, kFormatOdbc = 3 };
    enum : int32_t { kLayoutFixed = 1, kLayoutDelimited = 2 };
    enum : int32_t { kQuoteNever = 1, kQuoteText = 2, kQuoteAll = 3 };
    // Steps and the kinds of column maps.
    enum : int32_t { kModeLoadImport = 1, kModeLoadSource = 2, kModeImport = 3, kModeExport = 4 };
    static constexpr int32_t kMaxColumns = 256;
    // Fields read from a text file hold at most this many characters.
    static constexpr int32_t kFieldBuffer = 2048;
    // Row and column numbers travel to the workbook as 16-bit integers.
    static constexpr int32_t kMaxSheetRows = 32767;

    // One column of the map: the target column position, the start offset
    // of the file column (fixed-width reading) and the width (fixed-width
    // export); -1 when not given.
    struct ColumnMapEntry {
        int32_t target = -1;
        int32_t start = -1;
        int32_t width = -1;
    };

    // Made with its caller, which alone knows the workbook application; the
    // two live in adhoc_workbook.cpp with the other automation calls.
    AdHocTransfer();
    ~AdHocTransfer();
    AdHocTransfer(const AdHocTransfer&) = delete;
    AdHocTransfer& operator=(const AdHocTransfer&) = delete;

    // Copies the settings (not the run's state) of another transfer.
    void CopySettingsFrom(const AdHocTransfer& other);
    // Between runs nothing is open or held.
    void CheckIdle() const;

    // Composes the failure line of the run, "IMPORT ERROR:" in the import,
    // "EXPORT ERROR:" otherwise (with withSystemError the text of errno is
    // added), keeps the run's first one and shows it, except in the
    // loading modes, which fill work tables for a window and stay silent.
    void Report(const char* text, const char* second = nullptr, bool withSystemError = false);
    // Sets the progress position; true when the user asked to cancel.
    bool Progress(int32_t position) const;
    void ProgressRange(int32_t range) const;

    // Settings of the run.
    int32_t mode = 0;
    XiString fileName;
    XiString spareText;
    XiString separators;
    XiString tableName;
    int32_t format = kFormatText;
    int32_t layout = kLayoutFixed;
    char quote = '"';
    int32_t quoteMode = kQuoteAll;
    int32_t quoteKind = 2;
    int32_t fieldLengthLimit = 0;
    uint8_t spareFlag = 0;
    uint8_t headerFlag = 0;
    int32_t firstLine = 0;
    int32_t lastLine = 0;

    // The text file of the run.
    int32_t fileSize = 0;
    int file = -1;                  // open descriptor, -1 when none
    std::string staged;             // export: the file beside the name until moved; empty when none
    std::unique_ptr<char[]> buffer; // the whole file read, followed by a NUL and zero padding

    int32_t recordCount = 0;       // export: records of the view or table
    int32_t fieldCount = 0;        // fields of the project table
    int32_t sourceColumnCount = 0; // columns found in the file
    int32_t mappedCount = 0;       // entries of the column map in use
    ColumnMapEntry columnMap[kMaxColumns];

    XiDbProgressBar progress;
    XiCvApplication* application = nullptr;
    XiDbDatabase defaultDatabase;
    XiDbView view;          // records of the project table to export
    XiDbTable table;        // the project table
    XiDbRowGroup rowGroup;  // its current row
    XiDbTable selection;    // "IECorvelTableField2"
    XiDbView selectionView; // sorted on its position-2 column
    XiDbTable sourceFile;   // "IESourceFile"
    XiDbTable memoryImport; // "IEMemoryImport"

    // The automation objects of a workbook run; null when not obtained.
    std::unique_ptr<XiCOMDispatchCaller> caller;
    plat::IDispatch* spreadsheet = nullptr;
    plat::IDispatch* workbooks = nullptr;
    plat::IDispatch* workbook = nullptr;
    plat::IDispatch* sheet = nullptr;
    int32_t odbc = 0;        // never set: the ODBC format is refused
    std::string lastFailure; // the line of the run's first failure; empty when none
};

// The text file steps of a transfer (adhoc_text.cpp).
namespace adhoctext {
// Opens the file: for export made new beside its name (after the overwrite
// question when something is under the name), else read whole into the
// buffer. False after reporting.
[[nodiscard]] bool Open(AdHocTransfer& t);
// The columns of the file's first line (delimited) or of its first 1002
// lines (fixed width, which also fills the start offsets of the map).
int32_t CountColumns(AdHocTransfer& t);
// Reads the buffer into the target table, one record per line or per
// mapped count of fields; limit <= 0: no limit.
[[nodiscard]] bool Read(AdHocTransfer& t, XiDbTableImp& target, int32_t limit);
// Writes the mapped fields of the view's records; true once the file is
// synced, closed and under its name, which a file written only in part
// never takes (what was there stays).
[[nodiscard]] bool Export(AdHocTransfer& t);
// Closes the file and removes a staged one the run did not finish.
void Discard(AdHocTransfer& t);
} // namespace adhoctext

// The workbook steps of a transfer, through the automation caller
// (adhoc_workbook.cpp).
namespace adhocbook {
[[nodiscard]] bool Open(AdHocTransfer& t);
int32_t CountColumns(AdHocTransfer& t);
[[nodiscard]] bool Read(AdHocTransfer& t, XiDbTableImp& target, int32_t limit);
[[nodiscard]] bool Export(AdHocTransfer& t);
// Quits the application and releases every automation object.
void Quit(AdHocTransfer& t);
} // namespace adhocbook

// The overwrite question of an export whose target exists: true when the
// file does not exist, or the user chose "&Yes" and the file was deleted.
[[nodiscard]] bool AdHocMayOverwrite(const XiString& path);
// The question alone: true when the file does not exist or the user chose
// "&Yes"; the file is left where it is.
[[nodiscard]] bool AdHocAskOverwrite(const XiString& path);
// The text of a record column for an export: the value's text form.
XiString AdHocColumnText(const XiDbRowImp& row, int32_t position);

// The ad-hoc import and export action (3905 load import table, 3906 load
// source file table, 3904 import, 3901 export): moves rows between one
// project table and a text file or a workbook through the work tables.
// Answers Boolean true when the run succeeded; LongInt 0 when the arguments
// stop it (no file name, no table name, the ODBC format). Status 0 always.
class XiCvActionAdHocImportExportImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAdHocImportExportImp)

public:
    XiCvActionAdHocImportExportImp(XiResourceImp& reader, int32_t mode);
    // Same mode and arguments, the settings of the transfer; a caller of its own.
    XiCvActionAdHocImportExportImp(const XiCvActionAdHocImportExportImp& other);
    // Removes "IEMemoryImport" from the default database when a run left it there.
    ~XiCvActionAdHocImportExportImp() override;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAdHocImportExportImp>(*this); }

    int32_t GetMode() const noexcept { return mode_; }
    AdHocTransfer& Transfer() noexcept { return transfer_; }

private:
    enum Arg : int32_t {
        kArgDelimited,
        kArgFormat,
        kArgQuoteMode,
        kArgSingleQuotes,
        kArgLengthLimit,
        kArgSpareFlag,
        kArgHeader,
        kArgFirstLine,
        kArgLastLine,
        kArgFileName,
        kArgSpareText,
        kArgSeparators,
        kArgTableName,
        kArgList,
        kArgKeep,
        kArgRecordLimit,
        kArgCount
    };
    bool ReadProperty(XiResourceImp& reader);
    // The run after the arguments: prepare, the mode's step, finish.
    bool Run(const XiResVariableContext& context, XiDbView listView, int32_t recordLimit, bool keep);
    bool Prepare(const XiResVariableContext& context, XiDbView listView);
    bool BuildExportMap();
    [[nodiscard]] bool LoadSourceFileTable(const XiResVariableContext& context, bool keep, int32_t limit);
    [[nodiscard]] bool LoadImportTable(XiCvInterfaceImp* interface, int32_t limit);
    [[nodiscard]] bool Import(const XiResVariableContext& context);
    void Finish();
    int32_t CountColumns();
    bool ReadInto(XiDbTableImp& target, int32_t limit);

    AdHocTransfer transfer_;
    int32_t mode_ = 0;
    std::vector<ActionExpression> arguments_; // kArgCount, in the order of Arg
};

// Registers 3901, 3904, 3905 and 3906; false when a code was taken.
[[nodiscard]] bool RegisterAdHocTransferActions();
