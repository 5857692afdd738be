// The workbook side of the ad-hoc transfer: every access goes through the
// transfer's automation caller to the spreadsheet application's objects.

#include <unistd.h>

#include <cstdio>

#include "actions/db/adhoc_transfer.h"
#include "core/date_time.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "platform/automation/workbook.h"
#include "script/model/com_dispatcher.h"

namespace {

using plat::IDispatch;

// These three constants are the call kinds given to PrepareCall and Invoke, and both calls of a
// pair must get the same one.
constexpr uint16_t kMethod = plat::DISPATCH_METHOD;
constexpr uint16_t kGet = plat::DISPATCH_PROPERTYGET;
constexpr uint16_t kPut = plat::DISPATCH_PROPERTYPUT;
// The template of a new workbook with one worksheet, and the file format of
// a normal workbook.
constexpr int16_t kWorksheetTemplate = -4167;
constexpr int32_t kNormalWorkbook = -4143;
// Cell texts read hold at most this many characters (and a NUL).
constexpr int32_t kCellText = 1024;

// Takes the pointer by reference and nulls it, so a second Release of the same variable does
// nothing. The early exits and Quit rely on that.
void Release(IDispatch*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// A call without arguments whose object result replaces out.
bool Get(AdHocTransfer& t, IDispatch* object, const char* member, IDispatch*& out) {
    // The answer goes into a local first, so on any failure out keeps the object it had.
    IDispatch* got = nullptr;
    XiString error;
    const XiString name(member);
    if (!object || !t.caller->PrepareCall(object, kGet, name, 0) ||
        !t.caller->Invoke(object, kGet, name, error, true) ||
        !t.caller->GetResult(kXiTypeLongInt, &got, sizeof got) || !got)
        return false;
    // The old object is given up only now that its replacement is in hand. One variable can
    // therefore be passed again and again and needs a single Release at the end.
    Release(out);
    out = got;
    return true;
}

// Calls the member with the arguments the adder appends (count of them).
template <class Adder>
bool Call(AdHocTransfer& t, IDispatch* object, uint16_t kind, const char* member, int32_t count,
          bool wantResult, Adder&& add) {
    XiString error;
    const XiString name(member);
    // The caller is told the argument count before the adder runs, so count must equal the number
    // of Add calls the adder makes. A null object ends here with false, which lets chained calls
    // fail without a test at each step.
    if (!object || !t.caller->PrepareCall(object, kind, name, count))
        return false;
    add(*t.caller);
    // With wantResult the answer stays in the caller, and it has to be read with GetResult before
    // the next call is prepared.
    return t.caller->Invoke(object, kind, name, error, wantResult) != 0;
}

// The integer that a property get answers.
bool GetCount(AdHocTransfer& t, IDispatch* object, const char* member, int32_t& out) {
    XiString error;
    const XiString name(member);
    // Zeroed first, so a failure before the result is read does not leave an earlier count behind.
    out = 0;
    return object && t.caller->PrepareCall(object, kGet, name, 0) &&
           t.caller->Invoke(object, kGet, name, error, true) &&
           t.caller->GetResult(kXiTypeLongInt, &out, sizeof out);
}

// The object at (row, column) of the cells.
bool CellAt(AdHocTransfer& t, IDispatch* cells, int32_t row, int32_t column, IDispatch*& out) {
    // Row and column count from 1. Both are narrowed to 16 bits, so the loops in Read and Export
    // keep rows within kMaxSheetRows; row 32768 would otherwise turn into -32768.
    if (!Call(t, cells, kGet, "Item", 2, true, [&](XiCOMDispatchCaller& c) {
            (void)c.AddShortArg(static_cast<int16_t>(row));
            (void)c.AddShortArg(static_cast<int16_t>(column));
        }))
        return false;
    IDispatch* got = nullptr;
    if (!t.caller->GetResult(kXiTypeLongInt, &got, sizeof got) || !got)
        return false;
    // As in Get, the former cell is released only on success, so the loops hold at most one cell
    // at a time.
    Release(out);
    out = got;
    return true;
}

// The last result read as a T and printed with the format.
template <class T, class Printed = T>
bool PrintResult(XiCOMDispatchCaller& caller, int32_t typeCode, const char* format, char* text) {
    // T fixes how many bytes are read from the caller, while Printed is the type handed to
    // snprintf. An int16_t is printed as an int, and a float as a double, to match the format.
    T value{};
    if (!caller.GetResult(typeCode, &value, sizeof value))
        return false;
    std::snprintf(text, kCellText, format, static_cast<Printed>(value));
    return true;
}

// The last result as cell text; false for a value without text (empty).
bool ResultText(XiCOMDispatchCaller& caller, char* text) {
    // The type of the value, not the display format of the cell, decides the text: a short 12
    // gives "12", a double 3 gives "3.000000".
    switch (caller.GetResultType()) {
    case kXiTypeString:
        return caller.GetResult(kXiTypeString, text, kCellText);
    case kXiTypeShortInt:
        return PrintResult<int16_t, int>(caller, kXiTypeShortInt, "%d", text);
    case kXiTypeLongInt:
        return PrintResult<int32_t, int>(caller, kXiTypeLongInt, "%d", text);
    case kXiTypeFloat:
        return PrintResult<float, double>(caller, kXiTypeFloat, "%f", text);
    case kXiTypeDouble:
        return PrintResult<double>(caller, kXiTypeDouble, "%lf", text);
    case kXiTypeBoolean: {
        int32_t v = 0;
        // The Boolean is read into 32 bits and reduced to 0 or 1, so a true held as -1 still gives
        // "1".
        if (!caller.GetResult(kXiTypeBoolean, &v, sizeof v))
            return false;
        std::snprintf(text, kCellText, "%d", v != 0 ? 1 : 0);
        return true;
    }
    case kXiTypeDate: {
        // The form that a date column's assignment of a text takes.
        XiHandle<XiDateTimeImp> date;
        if (!caller.GetResult(kXiTypeDate, &date, sizeof date) || date.IsEmpty())
            return false;
        // Each part is padded with zeros: 5 March 2004, 9:07:03 and 40 ms gives "2004/03/05
        // 09:07:03.040".
        std::snprintf(text, kCellText, "%04d/%02d/%02d %02d:%02d:%02d.%03d", date->GetYear(),
                      date->GetMonth(), date->GetDay(), date->GetHour(), date->GetMinute(), date->GetSecond(),
                      date->GetMillisecond());
        return true;
    }
    default:
        // The text buffer is left untouched here and may still hold the previous cell, so it must
        // not be used after false.
        return false;
    }
}

// Fills spreadsheet, workbooks, workbook and sheet of the transfer. What was obtained before a
// failure stays in the transfer, and Quit releases it later.
bool OpenObjects(AdHocTransfer& t) {
    XiString error;
    t.spreadsheet = t.caller->CreateObject(XiString(kAdHocWorkbookProgId), error, XiString());
    if (!t.spreadsheet)
        return false;
    // The application is hidden before any workbook is opened or added.
    if (!Call(t, t.spreadsheet, kPut, "Visible", 1, false,
              [](XiCOMDispatchCaller& c) { (void)c.AddBoolArg(false, false); }))
        return false;
    // Open is called without asking for its result, so the workbook is reached afterwards as the
    // application's active one, and the sheet as that workbook's active one.
    if (t.mode != AdHocTransfer::kModeExport) {
        return Get(t, t.spreadsheet, "Workbooks", t.workbooks) &&
               Call(t, t.workbooks, kMethod, "Open", 1, false,
                    [&](XiCOMDispatchCaller& c) { (void)c.AddStringArg(t.fileName); }) &&
               Get(t, t.spreadsheet, "Workbooks", t.workbooks) &&
               Get(t, t.spreadsheet, "ActiveWorkbook", t.workbook) &&
               Get(t, t.workbook, "ActiveSheet", t.sheet);
    }
    // The sheet count has to be set before Add, since it applies to workbooks created after it.
    if (!Call(t, t.spreadsheet, kPut, "SheetsInNewWorkbook", 1, false,
              [](XiCOMDispatchCaller& c) { (void)c.AddLongArg(1); }) ||
        !Get(t, t.spreadsheet, "Workbooks", t.workbooks) ||
        !Call(t, t.workbooks, kMethod, "Add", 1, true,
              [](XiCOMDispatchCaller& c) { (void)c.AddShortArg(kWorksheetTemplate); }))
        return false;
    // The workbook that Add answers is stored first and then replaced by the active one below. If
    // that last Get fails, the transfer still owns the added workbook.
    IDispatch* added = nullptr;
    if (t.caller->GetResult(kXiTypeLongInt, &added, sizeof added) && added) {
        Release(t.workbook);
        t.workbook = added;
    }
    return Get(t, t.spreadsheet, "ActiveWorkbook", t.workbook) && Get(t, t.workbook, "ActiveSheet", t.sheet);
}

} // namespace

AdHocTransfer::AdHocTransfer() : caller(std::make_unique<XiCOMDispatchCaller>()) {
    // The workbook application is known to this caller only: a script's
    // own automation objects cannot create it.
    caller->AddOwnClass(plat::WorkbookApplicationClass());
}

// The body runs before the members are destroyed, so Quit can still call through the caller. On a
// transfer that was never opened, Quit finds only null pointers and does nothing.
AdHocTransfer::~AdHocTransfer() {
    adhoctext::Discard(*this);
    adhocbook::Quit(*this);
}

namespace adhocbook {

// A refused overwrite ends without a message from here; only a failed start of the automation is
// reported.
bool Open(AdHocTransfer& t) {
    if (t.mode == AdHocTransfer::kModeExport && !AdHocMayOverwrite(t.fileName))
        return false;
    if (OpenObjects(t))
        return true;
    t.Report("Unable to start Excel automation.");
    return false;
}

// Answers 0 when any step fails, so a caller cannot tell a failure from a count of zero.
int32_t CountColumns(AdHocTransfer& t) {
    IDispatch *used = nullptr, *columns = nullptr;
    int32_t count = 0;
    if (!Get(t, t.sheet, "UsedRange", used) || !Get(t, used, "Columns", columns) ||
        !GetCount(t, columns, "Count", count))
        count = 0;
    // Both start as null, so these releases also hold when the chain above stopped halfway.
    Release(columns);
    Release(used);
    return count;
}

// Inserts the sheet's rows into the target table inside one transaction. False means that there
// were no mapped columns, that the sheet could not be reached, that the user stopped the run or
// that the sheet was longer than kMaxSheetRows.
bool Read(AdHocTransfer& t, XiDbTableImp& target, int32_t limit) {
    if (t.mappedCount <= 0)
        return false;
    IDispatch *used = nullptr, *rows = nullptr, *cells = nullptr, *cell = nullptr;
    int32_t rowCount = 0;
    const bool got = Get(t, t.sheet, "UsedRange", used) && Get(t, used, "Rows", rows) &&
                     GetCount(t, rows, "Count", rowCount) && Get(t, t.sheet, "Cells", cells);
    Release(rows);
    Release(used);
    if (!got) {
        Release(cells);
        return false;
    }
    // Rows travel as 16-bit numbers: a longer sheet is read up to the last
    // row that can be named, and the run says it was not read whole.
    const bool whole = rowCount <= AdHocTransfer::kMaxSheetRows;
    if (!whole)
        rowCount = AdHocTransfer::kMaxSheetRows;
    bool ok = true;
    t.ProgressRange(rowCount * t.mappedCount);
    XiDbDatabaseImp* database = target.GetDatabase();
    if (database)
        (void)database->BeginTransaction(true);
    // The limit is compared with the sheet's row numbers, not with the records read: with
    // firstLine 3 and limit 10, rows 3 to 10 are visited.
    if (limit > 0 && limit < rowCount)
        rowCount = limit;
    XiDbRowImp row(target);
    row.ResetColumns();
    char text[kCellText];
    int32_t field = 0, records = 0, counted = 0;
    for (int32_t r = 1; r <= rowCount && ok; ++r) {
        // Both bounds are inclusive and count from 1, and a lastLine of 0 means no upper bound:
        // firstLine 2 and lastLine 4 read rows 2, 3 and 4.
        if (r < t.firstLine)
            continue;
        if (t.lastLine != 0 && r > t.lastLine)
            break;
        for (int32_t c = 1; c <= t.mappedCount; ++c) {
            if (!CellAt(t, cells, r, c, cell))
                continue;
            XiString error;
            if (!t.caller->PrepareCall(cell, kGet, XiString("Value"), 0) ||
                !t.caller->Invoke(cell, kGet, XiString("Value"), error, true))
                continue;
            // An empty or unreadable cell leaves its field null.
            if (ResultText(*t.caller, text) && t.columnMap[field].target >= 0) {
                // A negative target marks a sheet column that is not imported; it gets no further
                // than the test above. Values go in as text, and the conversion to the column's
                // type is left to SetFromData.
                XiDbColumnImp* column = row.ColumnAtOrNull(t.columnMap[field].target);
                if (column)
                    (void)column->GetValue()->SetFromData(kXiTypeVarString, text);
            }
            // Column 0 of the target takes a running number that starts at 0, so the first record
            // gets 0 and the second 1.
            if (++field == t.mappedCount) {
                (void)row.ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &records);
                (void)target.InsertRecord(row, false);
                row.ResetColumns();
                field = 0;
                ++records;
            }
            // Progress answers true to stop. The break leaves the cell loop only; ok ends the row
            // loop.
            if (t.Progress(++counted)) {
                ok = false;
                break;
            }
        }
    }
    Release(cell);
    Release(cells);
    // The transaction is ended in the same way after a full run and after a stop.
    if (database)
        (void)database->EndTransaction(true);
    return ok && whole;
}

// Writes the view's records from row 1 down, after a row of column names if headerFlag is set, and
// saves the workbook only when the loop ran to its end.
bool Export(AdHocTransfer& t) {
    t.ProgressRange(t.recordCount * t.mappedCount);
    IDispatch* cells = nullptr;
    if (!Get(t, t.sheet, "Cells", cells))
        return false;
    XiDbRowGroup group = t.rowGroup;
    if (!t.view->First(group)) {
        Release(cells);
        t.Report(t.tableName.c_str(), "is empty.");
        return false;
    }
    IDispatch *cell = nullptr, *font = nullptr;
    bool ok = true;
    int32_t r = 1, counted = 0;
    // First has already placed group on a record, so the test comes last and Next moves on from
    // there.
    do {
        const XiDbRowImp& record = *group->GetFirstRow();
        for (int32_t j = 0; j < t.mappedCount && ok; ++j) {
            if (r > AdHocTransfer::kMaxSheetRows) {
                ok = false; // rows past the last one a 16-bit number names are not written
                break;
            }
            const int32_t p = t.columnMap[j].target;
            XiString text = t.headerFlag ? t.table->FieldAt(p)->GetName() : AdHocColumnText(record, p);
            // The limit cuts column names as well as values, and 0 means none: with a limit of 5,
            // "Customer" becomes "Custo".
            if (t.fieldLengthLimit > 0 && text.GetLength() > t.fieldLengthLimit)
                text = XiString(text.c_str(), t.fieldLengthLimit);
            if (!CellAt(t, cells, r, j + 1, cell)) {
                ok = false;
                break;
            }
            // Bold type is optional: if the font cannot be had or set, the name is still written.
            if (t.headerFlag && Get(t, cell, "Font", font))
                (void)Call(t, font, kPut, "Bold", 1, false,
                           [](XiCOMDispatchCaller& c) { (void)c.AddBoolArg(true, false); });
            // A cell that cannot be written is skipped and not counted.
            const bool written = Call(t, cell, kPut, "Value", 1, false,
                                      [&](XiCOMDispatchCaller& c) { (void)c.AddStringArg(text); });
            if (written && t.Progress(++counted)) {
                ok = false;
                break;
            }
            // With two mapped columns and the header flag set, row 1 gets the names. At j = 1 the
            // row becomes 2, the flag is cleared and j goes to -1, so the loop's increment
            // restarts the same record at column 0. The flag is cleared in the transfer itself, so
            // a later Export of it writes no names.
            if (j == t.mappedCount - 1) {
                ++r;
                if (t.headerFlag) {
                    t.headerFlag = 0;
                    j = -1; // the record follows on the next row
                }
            }
        }
    } while (ok && t.view->Next(group, group));
    Release(font);
    Release(cell);
    Release(cells);
    // A stop, an unreachable cell or too many rows ends before SaveAs, so this call leaves no
    // partly filled file.
    if (!ok)
        return false;
    return Call(t, t.workbook, kMethod, "SaveAs", 2, false, [&](XiCOMDispatchCaller& c) {
        (void)c.AddStringArg(t.fileName);
        (void)c.AddLongArg(kNormalWorkbook);
    });
}

// Quit has to be called while the application object is still held. The objects are then released
// from the sheet outwards, and the nulled pointers make a second Quit do nothing.
void Quit(AdHocTransfer& t) {
    if (t.spreadsheet)
        (void)Call(t, t.spreadsheet, kMethod, "Quit", 0, false, [](XiCOMDispatchCaller&) {});
    Release(t.sheet);
    Release(t.workbook);
    Release(t.workbooks);
    Release(t.spreadsheet);
}

} // namespace adhocbook
