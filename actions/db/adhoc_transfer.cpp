/*
 * Runs one ad-hoc import, export or loading step as a script statement, with the constructor's
 * mode choosing which. Execute evaluates the arguments into the action's one transfer record. Run
 * then clears what an earlier run left, finds the tables, opens the file and branches by mode, and
 * Finish closes and releases what was opened. An import takes separate statements: loading the
 * import table parses the file into a memory table with the fields the associations name, and the
 * import itself moves those records into the project table. That memory table is looked up by
 * name, so it has to stay in the default database between the two.
 */
#include "actions/db/adhoc_transfer.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/xin_services.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/core/sort_order.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xin/dialogs.h"
#include "xin/window_ops.h"

namespace {

// The codes under which RegisterAdHocTransferActions registers the creators, one for each mode.
enum : XiResKeywordId {
    kCodeExport = 3901,
    kCodeImport = 3904,
    kCodeLoadImport = 3905,
    kCodeLoadSource = 3906,
};

// The keyword of each argument, in the order of the action's argument array.
constexpr XiResKeywordId kArgumentKeywords[] = {3469, 3468, 3907, 3908, 3909, 3910, 3911, 3912,
                                                3913, 3058, 3914, 3795, 3008, 3916, 3917, 3937};

// The domain setting of the work tables' text fields: their display width.
constexpr int32_t kSourceColumnWidth = 12;
constexpr int32_t kErrorColumnWidth = 32;

// A width of 0 leaves the domain's display width unset, as "Rec" is made; the text fields pass
// their width.
XiDbField WorkField(const char* name, int32_t typeCode, int32_t width) {
    auto domain = XiMake<XiDbDomainImp>(typeCode);
    if (width > 0)
        domain->SetDisplayWidth(width);
    return XiMake<XiDbFieldImp>(XiString(name), XiValueType(domain));
}

// A memory table of the database with the LongInt field "Rec" as its key
// (LongInt, so that records past 32,767 keep distinct keys).
XiHandle<XiDbMemoryTableImp> NewWorkTable(const char* name, XiDbDatabaseImp* database) {
    // "Rec" goes in first and so takes position 0. AddRecKey builds the key on that position and
    // the text reader writes the record number there. An empty handle tells the caller that the
    // field was refused.
    auto table = XiMake<XiDbMemoryTableImp>(XiString(name), database, false);
    if (!table->AddField(WorkField("Rec", kXiTypeLongInt, 0), true))
        return XiHandle<XiDbMemoryTableImp>();
    return table;
}

// Keys the table on whatever field stands at position 0, so it may run only on a table that
// already has "Rec" there.
bool AddRecKey(XiDbTableImp& table) {
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table.FieldAt(0)), false));
    return table.AddKey(key);
}

// Adds a VarString field of the name unless the table has one.
bool EnsureTextField(XiDbTableImp& table, const XiString& name) {
    // A field that exists is kept as it is, so a reused table only grows: with Column1 to Column5
    // present and a file of seven columns, just Column6 and Column7 are added.
    if (table.FindFieldIndex(name) >= 0)
        return true;
    return table.AddField(WorkField(name.c_str(), kXiTypeVarString, kSourceColumnWidth), true);
}

// Copies of every record of the table, in the order of its range.
std::vector<XiDbRow> RecordsOf(XiDbTableImp& table) {
    // The result is a list of copies, detached from the walk, so a caller can delete records of
    // the same table while it loops over them.
    std::vector<XiDbRow> rows;
    auto group = XiMake<XiDbRowGroupImp>(table);
    XiHandle<XiDbRangeImp> range;
    table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiDbRowGroup(group)));
    // Each move refills the one group, so a row has to be copied before the next move. A range
    // that was not created gives an empty list.
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        XiDbRow copy(new XiDbRowImp(table));
        copy->CopyValuesFrom(*group->GetFirstRow());
        rows.push_back(copy);
    }
    return rows;
}

// Lends the target the stored values of the work record, each for the
// target column its field fills (the last such field, as the row's copies
// are made); held here, so that they outlive the record.
void LendStoredValues(XiDbMemoryTableImp& target, const std::vector<XiValue>& stored, const XiDbRowImp& row,
                      const std::vector<int32_t>& targets, std::vector<XiValue>& lent) {
    // The last record's loans are dropped first; otherwise a column that this record does not fill
    // would still offer the earlier value. The list is indexed by target column: targets {-1, -1,
    // 4, 0} put stored[2] into lent[4] and stored[3] into lent[0].
    for (XiValue& value : lent)
        value.Reset();
    for (size_t j = 2; j < targets.size() && j < stored.size(); ++j)
        if (targets[j] >= 0 && static_cast<size_t>(targets[j]) < lent.size())
            lent[static_cast<size_t>(targets[j])] = stored[j];
    // The table gets a bare pointer into lent, so the list must neither change nor go until
    // ImportRecords takes the loan back after the insert.
    target.LendValues(row, lent.data());
}

// A text copied through the work row's text column comes out as the text
// up to its first zero byte, which is what a direct copy into a text
// column gives: the row's copy can be left out.
bool CopiesStraight(const XiValue& stored, const XiValue& through, const XiValue& into) {
    // One other type among the three, or a null, sends the value through the work row's column
    // instead, so that its conversion takes place.
    return !stored->IsNull() && stored->GetTypeCode() == kXiTypeVarString &&
           through->GetTypeCode() == kXiTypeVarString && into->GetTypeCode() == kXiTypeVarString;
}

// A position at which the row has no column gives empty text, so callers need no test of their
// own.
XiString ColumnTextAt(const XiDbRowImp& row, int32_t position) {
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    return column ? column->GetValue().AsString() : XiString();
}

// The handle is emptied before the search. The import table's handle stays set between runs, and a
// search that finds nothing must not leave that earlier table looking like its result.
void FindTable(XiDbTable& out, const XiExprContextImp* start, const char* name, XiDbDatabaseImp* fallback) {
    out.Reset();
    FindTableOf(out, start, XiString(name), fallback);
}

} // namespace

// --- The transfer -----------------------------------------------------------------------------

void AdHocTransfer::CopySettingsFrom(const AdHocTransfer& other) {
    // Takes over the settings and no run state. The file descriptor, read buffer, progress window
    // and table handles stay with the other transfer, so two actions do not close one file or
    // remove one import table twice.
    mode = other.mode;
    fileName = other.fileName;
    spareText = other.spareText;
    separators = other.separators;
    tableName = other.tableName;
    format = other.format;
    layout = other.layout;
    quote = other.quote;
    quoteMode = other.quoteMode;
    quoteKind = other.quoteKind;
    fieldLengthLimit = other.fieldLengthLimit;
    spareFlag = other.spareFlag;
    headerFlag = other.headerFlag;
    firstLine = other.firstLine;
    lastLine = other.lastLine;
}

void AdHocTransfer::CheckIdle() const {
    // Holds on entry to Prepare and at the end of Finish: nothing is open, staged or buffered
    // between runs. These are asserts, so a build with NDEBUG checks nothing here.
    assert(file < 0 && staged.empty() && !buffer && progress.IsEmpty());
    assert(!spreadsheet && !workbooks && !workbook && !sheet);
}

// Builds one line from the mode's prefix, the text and the optional parts. In import mode, "Unable
// to find table" with "Orders" gives "IMPORT ERROR:  Unable to find table Orders." and a line end.
// With withSystemError set, the call has to follow the failed system call directly, because the
// reason comes from errno.
void AdHocTransfer::Report(const char* text, const char* second, bool withSystemError) {
    const char* prefix = mode == kModeImport ? "IMPORT ERROR:" : "EXPORT ERROR:";
    const char* system = withSystemError ? std::strerror(errno) : nullptr;
    // snprintf cuts the line at 2047 characters and its NUL, so a very long path shortens the
    // message and does not overrun the array.
    char line[2048];
    if (second && system)
        std::snprintf(line, sizeof line, "%s  %s %s.  %s.\r\n", prefix, text, second, system);
    else if (system)
        std::snprintf(line, sizeof line, "%s  %s.  %s.\r\n", prefix, text, system);
    else if (second)
        std::snprintf(line, sizeof line, "%s  %s %s.\r\n", prefix, text, second);
    else
        std::snprintf(line, sizeof line, "%s  %s.\r\n", prefix, text);
    // The first failure of a run is kept. A step reports its particular cause before Run adds the
    // general "was not completed" line, and that later line must not replace it.
    if (lastFailure.empty())
        lastFailure = line;
    // The loading modes show no dialog; their failure is found in lastFailure alone.
    if (mode == kModeLoadImport || mode == kModeLoadSource)
        return;
    // The line may hold '%' (a file name): it is the argument, never the format.
    XinDialogWarning("%s", line);
}

// True means that the person cancelled and the caller has to stop. Without a progress window the
// answer is false, so such a run cannot be cancelled here.
bool AdHocTransfer::Progress(int32_t position) const {
    if (progress.IsEmpty())
        return false;
    progress->SetPosition(position);
    return progress->IsCancelled();
}

void AdHocTransfer::ProgressRange(int32_t range) const {
    if (progress.IsSet())
        progress->SetRange(range);
}

XiString AdHocColumnText(const XiDbRowImp& row, int32_t position) {
    return ColumnTextAt(row, position);
}

// True when access finds no such file, or when the dialog answers 0, the place of the "&Yes"
// button. Nothing is removed: the text export writes a staged file beside the name and replaces
// the old one by renaming.
bool AdHocAskOverwrite(const XiString& path) {
    return ::access(path.c_str(), F_OK) != 0 ||
           XinDialogAsk("&Yes", "&No", nullptr, "%s already exists.  Would you like to overwrite it?",
                        path.c_str()) == 0;
}

// Goes further than the question alone and removes the file once the person agrees. ENOENT counts
// as success, since the file may have gone while the dialog was open.
bool AdHocMayOverwrite(const XiString& path) {
    if (::access(path.c_str(), F_OK) != 0)
        return true;
    if (!AdHocAskOverwrite(path))
        return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// --- The action -------------------------------------------------------------------------------

XiCvActionAdHocImportExportImp::XiCvActionAdHocImportExportImp(XiResourceImp& reader, int32_t mode)
    : mode_(mode), arguments_(kArgCount) {
    // The argument array already has its kArgCount places when reading starts, because
    // ReadProperty writes into it by index. A keyword it does not take is reported by
    // ReadProperties.
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    dbaction::ReadProperties(reader, [&](XiResKeywordId) { return ReadProperty(reader); });
}

// The copy gets the arguments and settings but not the import table's handle, so destroying a copy
// does not take the table away from the action that loaded it.
XiCvActionAdHocImportExportImp::XiCvActionAdHocImportExportImp(const XiCvActionAdHocImportExportImp& other)
    : XiResActionImp(other), mode_(other.mode_) {
    // Room for the whole set is reserved first, so that adding the arguments one by one moves none
    // of those already copied.
    arguments_.reserve(kArgCount);
    for (const ActionExpression& argument : other.arguments_)
        arguments_.emplace_back(argument);
    transfer_.CopySettingsFrom(other.transfer_);
}

// Takes the import table out of the default database along with the action. This depends on Finish
// leaving defaultDatabase set, and memoryImport too in the modes that load or import.
XiCvActionAdHocImportExportImp::~XiCvActionAdHocImportExportImp() {
    if (transfer_.memoryImport.IsSet() && transfer_.defaultDatabase.IsSet())
        (void)transfer_.defaultDatabase->RemoveTable(transfer_.memoryImport.Get());
}

// The place of a keyword in kArgumentKeywords is the index of its argument: 3907 stands third and
// so fills arguments_[2]. A new argument needs its keyword at the matching place.
bool XiCvActionAdHocImportExportImp::ReadProperty(XiResourceImp& reader) {
    const XiResKeywordId id = reader.GetKeywordId();
    for (int32_t i = 0; i < kArgCount; ++i)
        if (kArgumentKeywords[i] == id) {
            arguments_[i].Read(reader);
            return true;
        }
    return false;
}

// The outcome of each binding is ignored on purpose: an argument that does not bind becomes
// absent, and Execute then reads it as empty text, 0 or false.
void XiCvActionAdHocImportExportImp::Bind(const XiResVariableContext& context) {
    for (ActionExpression& argument : arguments_)
        (void)XiBindStatementArgument(argument, context);
}

namespace {

// Absent, without a value and null all come out as 0, so each setting read this way has to accept
// 0 as its default. For lastLine, 0 means no last line.
int32_t IntegerOf(ActionExpression& argument, const XiResVariableContext& context) {
    if (argument.IsEmpty())
        return 0;
    XiValue value;
    argument.Evaluate(value, context, false);
    return value.IsSet() && !value->IsNull() ? value.AsLongInt() : 0;
}

} // namespace

// Each path returns kXiExecuteGoOn, so a failed transfer does not stop the script. Success or
// failure shows only in the result value.
ExecuteStatus XiCvActionAdHocImportExportImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    // The result is set to 0 before anything can fail, so the early returns below need not answer
    // for themselves.
    if (result.IsSet())
        const_cast<XiValue&>(result).AssignValue(XiValue(int32_t{0}));
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    // When the window does not pass its input check, the statement ends here without a report and
    // with the result still 0.
    if (interface && !static_cast<XiInterfaceImp*>(interface)->CheckInput())
        return kXiExecuteGoOn;
    AdHocTransfer& t = transfer_;
    // Report takes its prefix from the mode and decides by it whether to show a dialog, so the
    // mode is set before the first possible report.
    t.mode = mode_;
    // Cleared for each run, since Report keeps only the first failure it finds room for.
    t.lastFailure.clear();
    t.fileName = dbaction::TextOf(arguments_[kArgFileName], context);
    if (t.fileName.IsEmpty()) {
        t.Report("File name not specified.");
        return kXiExecuteGoOn;
    }
    t.spareText = dbaction::TextOf(arguments_[kArgSpareText], context);
    t.separators = dbaction::TextOf(arguments_[kArgSeparators], context);
    // Without separators a delimited file is split at spaces. The text reader takes the characters
    // as a set, while the export writes them as one string: with ",;" the line "a;b" reads as two
    // fields, but two fields are written as "a,;b".
    if (t.separators.IsEmpty())
        t.separators = XiString(" ");
    t.tableName = dbaction::TextOf(arguments_[kArgTableName], context);
    // Loading the source file can do without a table name, which there serves only to compare
    // associations.
    if (t.tableName.IsEmpty() && mode_ != AdHocTransfer::kModeLoadSource) {
        t.Report("Corvel table not specified.");
        return kXiExecuteGoOn;
    }
    // The view stays empty when there is no list argument, no window, or when the control found is
    // not a list. Prepare then works on the whole table.
    XiDbView listView;
    if (!arguments_[kArgList].IsEmpty() && interface) {
        XiHandle<XiControlImp> found;
        static_cast<XiInterfaceImp*>(interface)->FindById(found, IntegerOf(arguments_[kArgList], context));
        if (found.IsSet() && found->IsKindOf(XiCvListImp::StaticTypeId()))
            listView = static_cast<XiCvListImp*>(found.Get())->GetView();
    }
    const XiString format = dbaction::TextOf(arguments_[kArgFormat], context);
    // The names are compared exactly, including case. Anything else, an absent format among them,
    // means a text file: "excel" in small letters is read as text.
    if (std::strcmp(format.c_str(), "Excel") == 0) {
        t.format = AdHocTransfer::kFormatWorkbook;
    } else if (std::strcmp(format.c_str(), "ODBC") == 0) {
        t.format = AdHocTransfer::kFormatOdbc;
        t.Report("ODBC format not yet supported.");
        return kXiExecuteGoOn;
    } else {
        t.format = AdHocTransfer::kFormatText;
    }
    // An absent argument counts as 0 and so selects the fixed-width layout.
    t.layout = IntegerOf(arguments_[kArgDelimited], context) != 0 ? AdHocTransfer::kLayoutDelimited
                                                                  : AdHocTransfer::kLayoutFixed;
    // Only the kind is kept here; Prepare turns 1 into a single quote and 2 into a double one.
    t.quoteKind = IntegerOf(arguments_[kArgSingleQuotes], context) != 0 ? 1 : 2;
    const int32_t quoteMode = IntegerOf(arguments_[kArgQuoteMode], context);
    // 0 quotes every field, and an absent argument also reads as 0. 1 quotes text columns, and any
    // other number turns quoting off.
    t.quoteMode = quoteMode == 0   ? AdHocTransfer::kQuoteAll
                  : quoteMode == 1 ? AdHocTransfer::kQuoteText
                                   : AdHocTransfer::kQuoteNever;
    // The text export cuts fields only for a limit above 0, so an absent limit leaves them at full
    // length.
    t.fieldLengthLimit = IntegerOf(arguments_[kArgLengthLimit], context);
    t.spareFlag = dbaction::FlagOf(arguments_[kArgSpareFlag], context) ? 1 : 0;
    t.headerFlag = dbaction::FlagOf(arguments_[kArgHeader], context) ? 1 : 0;
    t.firstLine = IntegerOf(arguments_[kArgFirstLine], context);
    t.lastLine = IntegerOf(arguments_[kArgLastLine], context);
    // -1 stands for no limit. The text reader treats every value up to 0 that way, so an argument
    // of 0 also reads the whole file.
    int32_t limit = -1;
    if (arguments_[kArgRecordLimit].IsEvaluable())
        limit = IntegerOf(arguments_[kArgRecordLimit], context);
    const bool keep = dbaction::FlagOf(arguments_[kArgKeep], context);

    XinCursorWaitBegin();
    // No return may come between Run and Finish. Run leaves the file, the progress window and the
    // tables set even when it fails, and the next run's CheckIdle expects them gone.
    const bool ok = Run(context, listView, limit, keep);
    Finish();
    dbaction::Answer(result, ok);
    XinWindowCursorSet(XinWindowGetActive(), 0);
    return kXiExecuteGoOn;
}

bool XiCvActionAdHocImportExportImp::Run(const XiResVariableContext& context, XiDbView listView,
                                         int32_t recordLimit, bool keep) {
    AdHocTransfer& t = transfer_;
    // Nothing is added to the report here: Prepare gives its own reasons, and an overwrite the
    // person declined is not reported as an error.
    if (!Prepare(context, listView)) {
        return false;
    }
    switch (mode_) {
    case AdHocTransfer::kModeLoadImport:
        if (LoadImportTable(FindInterfaceOf(context.Get()), recordLimit))
            return true;
        t.Report("Loading the import table cannot be completed");
        return false;
    case AdHocTransfer::kModeLoadSource:
        if (LoadSourceFileTable(context, keep, recordLimit))
            return true;
        t.Report("Loading the source file table cannot be completed.");
        return false;
    case AdHocTransfer::kModeImport:
        if ((t.format == AdHocTransfer::kFormatText || t.format == AdHocTransfer::kFormatWorkbook) &&
            Import(context))
            return true;
        t.Report("Importing was not completed.");
        return false;
    case AdHocTransfer::kModeExport: {
        // BuildExportMap reports an empty choice of fields itself. The text export's staged file
        // is open by now, and Finish removes it.
        if (!BuildExportMap())
            return false;
        const bool exported = t.format == AdHocTransfer::kFormatText       ? adhoctext::Export(t)
                              : t.format == AdHocTransfer::kFormatWorkbook ? adhocbook::Export(t)
                                                                           : true;
        if (!exported)
            t.Report("Exporting was not completed.");
        return exported;
    }
    default:
        return false;
    }
}

// Tables are checked before the file is opened, so that an export with no table or no records ends
// before the person is asked about overwriting. The progress window comes last, once the file is
// open.
bool XiCvActionAdHocImportExportImp::Prepare(const XiResVariableContext& context, XiDbView listView) {
    AdHocTransfer& t = transfer_;
    t.CheckIdle();
    // Names on Linux use '/'; a name written with '\' still reaches its file.
    std::string path(t.fileName.c_str());
    // For example, "out\may.txt" becomes "out/may.txt". The changed name is also the one that
    // later messages show.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    t.fileName = XiString(path.c_str());
    t.file = -1;
    t.odbc = 0;
    t.view.Reset();
    t.rowGroup.Reset();
    t.table.Reset();
    t.selection.Reset();
    t.selectionView.Reset();
    t.recordCount = 0;
    t.fieldCount = 0;
    t.sourceColumnCount = 0;
    t.mappedCount = 0;
    // Entries that this run does not map must hold their defaults, not a target, start or width
    // from an earlier file.
    for (AdHocTransfer::ColumnMapEntry& entry : t.columnMap)
        entry = AdHocTransfer::ColumnMapEntry();
    t.quote = t.quoteKind == 1 ? '\'' : '"';
    t.application = XiCvApplication::Get();
    // Fetched anew for each run. Without an application it stays empty, and both loading steps
    // then fail at their first test.
    t.defaultDatabase.Reset();
    if (t.application)
        t.application->GetDefaultDatabase(t.defaultDatabase);

    // Only import and export work on the project table and the selection table; the loading steps
    // find their own tables later.
    if (mode_ == AdHocTransfer::kModeImport || mode_ == AdHocTransfer::kModeExport) {
        FindTableOf(t.table, context.Get(), t.tableName, t.defaultDatabase.Get());
        if (t.table.IsEmpty()) {
            t.Report("Unable to find table", t.tableName.c_str());
            return false;
        }
        // A list over another table is reported but does not end the run: the view is dropped and
        // the whole table takes its place.
        if (listView.IsSet() && listView->GetTable() != t.table.Get()) {
            t.Report("Table name and view base table don't match", t.tableName.c_str());
            listView.Reset();
        }
        if (listView.IsSet()) {
            t.view = listView;
            // The walk gets a group of its own, made from the view's, so that stepping through the
            // records does not refill the group the list's view holds.
            t.rowGroup = XiMake<XiDbRowGroupImp>(*listView->GetRowGroup());
            t.recordCount = listView->GetRecordCount();
        } else {
            t.view = XiMake<XiDbViewImp>(*t.table);
            t.rowGroup = XiMake<XiDbRowGroupImp>(*t.table);
            t.recordCount = t.table->GetRecordCount();
        }
        t.fieldCount = t.table->GetFieldCount();
        // Only an export needs records to be there; an import may fill an empty table.
        if (mode_ == AdHocTransfer::kModeExport && (t.recordCount == 0 || t.fieldCount == 0)) {
            t.Report(t.tableName.c_str(), "is empty.");
            return false;
        }
        FindTable(t.selection, context.Get(), kAdHocSelectionTable, t.defaultDatabase.Get());
        if (t.selection.IsEmpty()) {
            t.Report("Unable to find IECorvelTableField2 table.");
            return false;
        }
        t.selectionView = XiMake<XiDbViewImp>(*t.selection);
        auto order = XiMake<XiDbSortOrderImp>();
        (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 2), false));
        // This order decides the order of the exported fields, because BuildExportMap walks the
        // view and numbers its entries as they come.
        t.selectionView->SetSortOrder(order);
    }
    const bool opened = t.format == AdHocTransfer::kFormatWorkbook ? adhocbook::Open(t) : adhoctext::Open(t);
    if (!opened)
        return false;
    static const char* const kTitles[] = {"Loading Import Table", "Loading Source File Table",
                                          "Importing Text Records", "Exporting Corvel Table"};
    // The titles stand in the order of the mode numbers, which start at 1. A new mode needs its
    // title at the matching place, or this index leaves the array.
    t.progress = dbaction::MakeProgress(kTitles[mode_ - 1]);
    if (t.progress.IsSet()) {
        t.progress->SetCaption(XiString(kTitles[mode_ - 1]));
        if (mode_ == AdHocTransfer::kModeImport || mode_ == AdHocTransfer::kModeExport) {
            t.progress->SetTitle(t.tableName);
            t.progress->SetMessage(XiString(mode_ == AdHocTransfer::kModeImport ? "bytes" : "fields"));
        }
        // A provisional range; the reading or writing step sets its own through ProgressRange once
        // it knows how much there is.
        t.progress->SetRange(1000);
        t.progress->SetPosition(0);
    }
    return true;
}

// Turns the selected field names into column positions. With table fields Name, City, Zip and the
// selection City, Name, the targets are 1 and 0. A name the table lacks is passed over without a
// report, and only an empty map fails.
bool XiCvActionAdHocImportExportImp::BuildExportMap() {
    AdHocTransfer& t = transfer_;
    t.mappedCount = 0;
    XiDbRowGroup group = t.selectionView->GetRowGroup();
    if (t.selection->GetRecordCount() > 0) {
        for (bool more = t.selectionView->First(group); more && t.mappedCount < AdHocTransfer::kMaxColumns;
             more = t.selectionView->Next(group, group)) {
            const XiDbRowImp& record = *group->GetFirstRow();
            const XiString name = ColumnTextAt(record, 3);
            for (int32_t p = 0; p < t.fieldCount; ++p) {
                if (std::strcmp(t.table->FieldAt(p)->GetName().c_str(), name.c_str()) != 0)
                    continue;
                // The count goes up only on a match, so the entries have no gaps and the export
                // can walk them from 0 to mappedCount - 1.
                AdHocTransfer::ColumnMapEntry& entry = t.columnMap[t.mappedCount++];
                entry.target = p;
                // The width of the field comes from the record that names it.
                XiDbColumnImp* width = record.ColumnAtOrNull(6);
                // A null or absent width becomes 0. The fixed-width export then writes that field
                // with no characters, while a delimited export does not use the width.
                entry.width = width && !width->GetValue()->IsNull() ? width->GetValue().AsLongInt() : 0;
                break;
            }
        }
    }
    if (t.mappedCount == 0) {
        t.Report("Corvel fields have not been selected.");
        return false;
    }
    return true;
}

// For a fixed-width text file the count also writes each column's start into columnMap, which the
// reader needs to cut the lines. It therefore has to run after Prepare clears the map and before
// ReadInto.
int32_t XiCvActionAdHocImportExportImp::CountColumns() {
    return transfer_.format == AdHocTransfer::kFormatWorkbook ? adhocbook::CountColumns(transfer_)
                                                              : adhoctext::CountColumns(transfer_);
}

// In source loading the columns are mapped here one to one; in import loading LoadImportTable has
// already set the targets from the associations.
bool XiCvActionAdHocImportExportImp::ReadInto(XiDbTableImp& target, int32_t limit) {
    AdHocTransfer& t = transfer_;
    if (mode_ == AdHocTransfer::kModeLoadSource) {
        // Tested before the loop, which would otherwise write past the end of columnMap.
        if (t.sourceColumnCount > AdHocTransfer::kMaxColumns)
            return false;
        // Position 0 holds "Rec", so everything shifts by one: a file of three columns gets the
        // targets 1, 2 and 3, where Column1 to Column3 stand in a table made by NewWorkTable.
        for (int32_t i = 0; i < t.sourceColumnCount; ++i)
            t.columnMap[i].target = i + 1;
        t.mappedCount = t.sourceColumnCount;
    }
    return t.format == AdHocTransfer::kFormatWorkbook ? adhocbook::Read(t, target, limit)
                                                      : adhoctext::Read(t, target, limit);
}

bool XiCvActionAdHocImportExportImp::LoadSourceFileTable(const XiResVariableContext& context, bool keep,
                                                         int32_t limit) {
    AdHocTransfer& t = transfer_;
    if (t.defaultDatabase.IsEmpty())
        return false;
    FindTable(t.sourceFile, context.Get(), kAdHocSourceFileTable, t.defaultDatabase.Get());
    // The table stays in the default database from run to run: one that is found is emptied and
    // used again, with the fields it has.
    if (t.sourceFile.IsSet()) {
        if (!t.sourceFile->DeleteAll())
            return false;
    } else {
        auto made = NewWorkTable(kAdHocSourceFileTable, t.defaultDatabase.Get());
        if (made.IsEmpty() || !t.defaultDatabase->AddTable(made))
            return false;
        if (!AddRecKey(*made))
            return false;
        t.sourceFile = made;
    }
    // The columns are counted before any record is read, since the table must have a field for
    // each. A count of 0 also stands for a file that could not be laid out.
    t.sourceColumnCount = CountColumns();
    if (t.sourceColumnCount <= 0)
        return false;
    for (int32_t i = 1; i <= t.sourceColumnCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Column%d", i);
        if (!EnsureTextField(*t.sourceFile, XiString(name)))
            return false;
    }
    // Associations that no longer fit the file or the table go.
    XiDbTable associations;
    FindTable(associations, context.Get(), kAdHocAssociationTable, t.defaultDatabase.Get());
    // Associations are optional in this step, unlike in LoadImportTable, which cannot map a column
    // without them.
    if (associations.IsSet() && associations->GetDatabase()) {
        // Only the part after the last dot is compared: "sales.Orders" becomes "Orders", and a
        // name without a dot is used whole.
        const char* dot = std::strrchr(t.tableName.c_str(), '.');
        const XiString compared(dot ? dot + 1 : t.tableName.c_str());
        const int32_t databaseColumn = associations->FindFieldIndex(XiString("DatabaseName"));
        const int32_t tableColumn = associations->FindFieldIndex(XiString("TableName"));
        const int32_t indexColumn = associations->FindFieldIndex(XiString("Index"));
        XiDbDatabaseImp* database = associations->GetDatabase();
        (void)database->BeginTransaction(true);
        // The loop runs over copies because it deletes from the same table.
        for (const XiDbRow& record : RecordsOf(*associations)) {
            // Without keep every association goes. With it, one stays if it names this database
            // and table and a column the file has: for a file of five columns, Index 5 stays and
            // Index 6 goes. A table without an "Index" field skips that last test.
            bool drop = !keep;
            if (keep) {
                drop = std::strcmp(ColumnTextAt(*record, databaseColumn).c_str(),
                                   t.defaultDatabase->GetName().c_str()) != 0 ||
                       std::strcmp(ColumnTextAt(*record, tableColumn).c_str(), compared.c_str()) != 0 ||
                       (indexColumn >= 0 &&
                        record->ColumnAt(indexColumn)->GetValue().AsLongInt() > t.sourceColumnCount);
            }
            if (drop)
                (void)associations->DeleteRecord(*record, XiHandleBase());
        }
        (void)database->EndTransaction(true);
    }
    // A failed read (an over-long field, a cancel) is the step's failure.
    return ReadInto(*t.sourceFile, limit);
}

// Builds the memory import table anew and reads the file into it. The fields come from the
// associations, so the table has "Rec", "Error" and then one field for each distinct associated
// name.
bool XiCvActionAdHocImportExportImp::LoadImportTable(XiCvInterfaceImp* interface, int32_t limit) {
    AdHocTransfer& t = transfer_;
    if (!interface || t.defaultDatabase.IsEmpty())
        return false;
    const XiHandle<XiCvContextImp>& windowContext = interface->GetContext();
    XiDbTable old;
    FindTable(old, windowContext.Get(), kAdHocMemoryImportTable, t.defaultDatabase.Get());
    // The earlier import table is removed, not emptied, because its fields belong to the earlier
    // associations.
    if (old.IsSet() && old->GetDatabase())
        (void)old->GetDatabase()->RemoveTable(old.Get());
    auto made = NewWorkTable(kAdHocMemoryImportTable, t.defaultDatabase.Get());
    // "Error" must come directly after "Rec", at position 1. The import starts at position 2 when
    // it matches fields and writes the message for a refused record into position 1.
    if (made.IsEmpty() || !made->AddField(WorkField("Error", kXiTypeVarString, kErrorColumnWidth), true))
        return false;
    XiDbTable registered;
    interface->AddTable(registered, made);
    // The table is added only when the database does not already list one of that name, as it may
    // after the window has taken it.
    if (t.defaultDatabase->Tables().FindIndex(made->GetName()) < 0 && !t.defaultDatabase->AddTable(made))
        return false;
    made->SetDatabase(t.defaultDatabase.Get());
    if (!AddRecKey(*made))
        return false;
    // Held from this point on, so that the destructor can remove the table even when a later step
    // of the loading fails.
    t.memoryImport = made;

    t.sourceColumnCount = CountColumns();
    if (t.sourceColumnCount <= 0 || t.sourceColumnCount > AdHocTransfer::kMaxColumns)
        return false;
    // This counts the file's columns, not the associations. The text reader ends a record after
    // mappedCount fields, so a smaller number would break one line into several records. Columns
    // without a target are read and passed over.
    t.mappedCount = t.sourceColumnCount;
    XiDbTable associations;
    FindTable(associations, windowContext.Get(), kAdHocAssociationTable, t.defaultDatabase.Get());
    if (associations.IsEmpty())
        return false;
    int32_t associated = 0;
    for (const XiDbRow& record : RecordsOf(*associations)) {
        XiDbColumnImp* index = record->ColumnAtOrNull(2);
        // The association's index counts from 1, so index 3 sets columnMap[2]. A null index
        // becomes 0 and is skipped by the range test.
        const int32_t i = index && !index->GetValue()->IsNull() ? index->GetValue().AsLongInt() : 0;
        if (i < 1 || i > AdHocTransfer::kMaxColumns)
            continue;
        const XiString name = ColumnTextAt(*record, 3);
        // An association with a usable index but no field name fails the whole loading; it is not
        // skipped like one whose index is out of range.
        if (name.IsEmpty() || !EnsureTextField(*made, name))
            return false;
        // Two associations of one field both go to its one column.
        t.columnMap[i - 1].target = made->FindFieldIndex(name);
        ++associated;
    }
    // With no column associated, the records would hold nothing but their number, so the loading
    // stops before it reads.
    if (associated == 0)
        return false;
    return ReadInto(*made, limit);
}

namespace {

// The target column of each work-table field, by name; -1 for none.
std::vector<int32_t> ImportTargets(XiDbTableImp& source, XiDbTableImp& target) {
    // Positions 0 and 1 keep -1, so "Rec" and "Error" do not reach the target. Work fields Rec,
    // Error, City, Zip against target fields Name, City, Zip give {-1, -1, 1, 2}.
    std::vector<int32_t> targets(static_cast<size_t>(source.GetFieldCount()), -1);
    for (int32_t j = 2; j < source.GetFieldCount(); ++j)
        targets[static_cast<size_t>(j)] = target.FindFieldIndex(source.FieldAt(j)->GetName());
    return targets;
}

// Imported key values stay as imported when the work table carries the
// sequential key's field.
bool KeepsImportedKeys(XiDbTableImp& source, XiDbTableImp& target) {
    bool numberingOff = false;
    XiDbKeyImp* key = target.PrimaryKey();
    // Answers true only while automatic numbering is switched on. Import turns numbering back on
    // whenever this was true, and must not do so for a table that had it off before.
    if (key && key->IsSequential() && key->GetPartCount() > 0 && target.Switches().NumbersAutomatically()) {
        const XiString keyName = key->PartAt(0)->GetField()->GetName();
        for (int32_t j = source.GetFieldCount() - 1; j >= 0 && !numberingOff; --j)
            numberingOff = std::strcmp(source.FieldAt(j)->GetName().c_str(), keyName.c_str()) == 0;
    }
    return numberingOff;
}

XiDbRow CopyOfWorkRecord(XiDbTableImp& source, const XiDbRowImp& record) {
    XiDbRow copy(new XiDbRowImp(source));
    copy->CopyValuesFrom(record);
    return copy;
}

// Fills the target row from one work record. Fields that no work-table
// field fills are null, not the last record's.
void FillImportRow(XiDbRowImp& row, const XiDbRowImp& record, const std::vector<XiValue>& stored,
                   const std::vector<int32_t>& targets) {
    // The one row serves every record, so it is reset before it is filled.
    row.ResetColumns();
    for (size_t j = 2; j < targets.size(); ++j) {
        if (targets[j] < 0)
            continue;
        const XiValue& into = row.ColumnAt(targets[j])->GetValue();
        const XiValue& through = record.ColumnAt(static_cast<int32_t>(j))->GetValue();
        // The work table's texts convert by the column's assignment, as
        // they come out of the work row.
        if (!stored.empty()) {
            // With stored values at hand, the work row may hold just its key, and a value has to
            // come from stored. Without them, the record's own columns are already filled.
            assert(j < stored.size());
            if (CopiesStraight(stored[j], through, into)) {
                XiDbCopyColumnValue(into, stored[j]);
                continue;
            }
            // The value is put into the work row's column first and copied on from there below, so
            // that it converts in the same way as a record delivered whole.
            XiDbCopyColumnValue(through, stored[j]);
        }
        XiDbCopyColumnValue(into, through);
    }
}

// Inserts each work record into the target. The records that stay in the
// work table go to staying: the refused ones with their error, and after a
// cancel those not reached. False when the person cancelled.
bool ImportRecords(AdHocTransfer& t, XiDbTableImp& source, XiDbTableImp& target,
                   const std::vector<int32_t>& targets, std::vector<XiDbRow>& staying) {
    XiDbRowImp row(target);
    auto group = XiMake<XiDbRowGroupImp>(source);
    XiHandle<XiDbRangeImp> range;
    source.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiDbRowGroup(group)));
    // A memory work table's walk hands over its stored values: the import
    // reads each record from them and fills the work row only where a
    // record has to be copied whole.
    auto* workRange = range.IsSet() && range->IsKindOf(XiDbMemoryTableRangeImp::StaticTypeId())
                          ? static_cast<XiDbMemoryTableRangeImp*>(range.Get())
                          : nullptr;
    // Set before the first move. From here on the record's own columns cannot be relied on beyond
    // the key until wholeRecord or FillImportRow has filled them.
    if (workRange)
        workRange->SetKeysOnly(true);
    // A memory table takes the work table's stored texts themselves where
    // they are what it would store: the records move instead of being
    // copied, and the work table's emptying frees no text of theirs.
    auto* memoryTarget = target.IsKindOf(XiDbMemoryTableImp::StaticTypeId())
                             ? static_cast<XiDbMemoryTableImp*>(&target)
                             : nullptr;
    // The list has places only if both tables allow lending; its being empty is what switches
    // lending off in the loop.
    std::vector<XiValue> lent(memoryTarget && workRange ? static_cast<size_t>(target.GetFieldCount()) : 0);
    // The stored values of the record at hand, held so that they outlive a
    // change of the work table while the record is imported.
    std::vector<XiValue> stored;
    bool ok = true;
    int32_t done = 0;
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& record = *group->GetFirstRow();
        int32_t count = 0;
        const XiValue* values = workRange ? workRange->CurrentValues(count) : nullptr;
        // The values are used only when their number equals the record's columns. Otherwise stored
        // is left empty, and that makes the steps below read from the record.
        if (values && count == record.GetColumnCount())
            stored.assign(values, values + count);
        else
            stored.clear();
        // The work row as a delivery fills it: where the walk filled only its key.
        auto wholeRecord = [&]() -> const XiDbRowImp& {
            // A copy made without this step would hold only what the walk delivered, and a staying
            // record would go back to the work table without its texts.
            if (!stored.empty())
                group->AccessRowAt(0)->AssignValues(stored.data(), count, source);
            return record;
        };
        // The walk continues to the end after a cancel. Import empties the work table afterwards,
        // so a record not collected here would be lost.
        if (!ok) {
            staying.push_back(CopyOfWorkRecord(source, wholeRecord()));
            continue;
        }
        // The row is filled before anything is lent, because the loan offers the table values for
        // a row that already holds the same contents.
        FillImportRow(row, record, stored, targets);
        if (!lent.empty() && !stored.empty())
            LendStoredValues(*memoryTarget, stored, row, targets, lent);
        const bool inserted = target.InsertRecord(row, false);
        // The loan ends after each insert, whether the record was taken or refused, because lent
        // is changed for the next record.
        if (memoryTarget)
            memoryTarget->LendValues(row, nullptr);
        if (!inserted) {
            // The message is read directly after the refusal, before another insert can change
            // what the receiver holds.
            const XiString message =
                target.GetErrorReceiver().IsSet() ? target.GetErrorReceiver()->GetMessage() : XiString();
            XiDbRow refused = CopyOfWorkRecord(source, wholeRecord());
            (void)refused->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, message.c_str());
            staying.push_back(refused);
        }
        // The record at hand is already dealt with when the cancel is seen. With five records and
        // a cancel after the third, the first three are done and the fourth and fifth stay.
        if (t.Progress(++done))
            ok = false;
    }
    return ok;
}

} // namespace

// False after a cancel does not mean that nothing was imported: the transaction is still ended
// normally, and records inserted before the cancel stay in the target. Refused records alone do
// not make the import fail; they remain in the work table with their message.
bool XiCvActionAdHocImportExportImp::Import(const XiResVariableContext& context) {
    AdHocTransfer& t = transfer_;
    FindTable(t.memoryImport, context.Get(), kAdHocMemoryImportTable, t.defaultDatabase.Get());
    if (t.memoryImport.IsEmpty() || t.memoryImport->GetFieldCount() < 2 ||
        t.memoryImport->GetRecordCount() == 0) {
        t.Report("Corvel field asociations have not been made.");
        return false;
    }
    XiDbTableImp& source = *t.memoryImport;
    XiDbTableImp& target = *t.table;
    const std::vector<int32_t> targets = ImportTargets(source, target);
    const bool numberingOff = KeepsImportedKeys(source, target);
    // Switched off before the first insert and back on after the commit. No return may come in
    // between, or the table would stay without automatic numbering.
    if (numberingOff)
        target.Switches().SetAutoNumbering(false);
    // Both databases take part: the project table's, and the work table's,
    // whose imported rows leave it.
    XiDbDatabaseImp* database = target.GetDatabase();
    // Null when both tables share one database, so that its transaction is begun and ended once,
    // not twice.
    XiDbDatabaseImp* workDatabase = source.GetDatabase() != database ? source.GetDatabase() : nullptr;
    if (database)
        (void)database->BeginTransaction(true);
    if (workDatabase)
        (void)workDatabase->BeginTransaction(true);
    // The progress counts records here, as ImportRecords advances it by one for each record it
    // handles.
    t.ProgressRange(source.GetRecordCount());
    std::vector<XiDbRow> staying;
    const bool ok = ImportRecords(t, source, target, targets, staying);
    // A commit the target's database refuses imported nothing. The work
    // table in another database is changed only once the target's commit
    // went through; in the target's own database the refused commit takes
    // its changes back with the imported rows.
    bool committed = true;
    if (workDatabase && database)
        committed = database->EndTransaction(true);
    // After a refused commit this is skipped, so the work table keeps its records and the import
    // can be run again.
    if (committed) {
        // The imported records leave the work table: it is emptied and the
        // staying ones go back under their own "Rec".
        (void)source.DeleteAll();
        for (const XiDbRow& record : staying)
            (void)source.InsertRecord(*record, true);
    }
    // Two databases: the target's transaction has already ended and this ends the work table's.
    // One database: its only transaction ends here, after the inserts and the emptying, so both
    // succeed or fail together.
    if (workDatabase)
        (void)workDatabase->EndTransaction(true);
    else if (database)
        committed = database->EndTransaction(true);
    if (numberingOff)
        target.Switches().SetAutoNumbering(true);
    return ok && committed;
}

// Runs after success and failure alike. An export that did not complete still has its staged name,
// and Discard deletes that file; a completed one has cleared the name. The default database stays
// held, because the destructor needs it to remove the import table.
void XiCvActionAdHocImportExportImp::Finish() {
    AdHocTransfer& t = transfer_;
    adhoctext::Discard(t);
    t.progress.Reset();
    t.buffer.reset();
    t.fileSize = 0;
    // The spreadsheet side is shut down only if this run started it; a text transfer has nothing
    // to quit.
    if (t.spreadsheet)
        adhocbook::Quit(t);
    t.view.Reset();
    t.rowGroup.Reset();
    t.table.Reset();
    t.selection.Reset();
    t.selectionView.Reset();
    t.sourceFile.Reset();
    // The import table stays held after the loading and the import, so that
    // the action takes it out of the default database when it goes.
    if (mode_ != AdHocTransfer::kModeLoadImport && mode_ != AdHocTransfer::kModeImport)
        t.memoryImport.Reset();
    t.CheckIdle();
}

// --- Registration ----------------------------------------------------------------------------

namespace {

// The mode is a template argument, so each mode has a plain function of its own to register and
// needs no extra data at creation.
template <int32_t Mode> XiResActionImp* CreateAdHoc(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiCvActionAdHocImportExportImp(reader, Mode);
}

} // namespace

bool RegisterAdHocTransferActions() {
    // In the lines below the call stands before "&& all", so each registration is attempted even
    // when an earlier one failed. With the operands the other way round, the first failure would
    // skip the rest.
    bool all = RegisterAction(kCodeExport, CreateAdHoc<AdHocTransfer::kModeExport>);
    all = RegisterAction(kCodeImport, CreateAdHoc<AdHocTransfer::kModeImport>) && all;
    all = RegisterAction(kCodeLoadImport, CreateAdHoc<AdHocTransfer::kModeLoadImport>) && all;
    all = RegisterAction(kCodeLoadSource, CreateAdHoc<AdHocTransfer::kModeLoadSource>) && all;
    return all;
}
