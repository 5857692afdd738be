/*
 * Imports records through editable work tables before they reach the real tables. Parsing stores
 * each record as a row in a work table, together with its messages, error flags and sequence
 * number. EndStep then transfers the rows or opens an editing window for them. In a transfer
 * ImportRow copies a work row into the record, lets the field and expression items convert it into
 * a typed real row, and inserts or updates that row in the source table. Transferred rows are
 * deleted from the work table, while a refused row stays with its error. A record must have been
 * given its table by SetTable before it can transfer.
 */
#include "runtime/data/editable_import.h"
#include <algorithm>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/rules/impexp/import_root.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/data/editing_window.h"

namespace {

// Shared by all definitions and null until SetWindowOpener is called. While it is null,
// OpenEditingWindow answers kImportStop.
XiCvEditingImportDefinitionImp::WindowOpener g_windowOpener = nullptr;

template <class... A> XiString Text(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    return text;
}

// Splits "database.table" at its first point; false without a point.
bool SplitAtPoint(const XiString& name, XiString& before, XiString& after) {
    const char* chars = name.c_str();
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        // The first point decides: "a.b.c" gives "a" and "b.c", and ".b" gives an empty database
        // name.
        if (chars[i] == '.') {
            before = XiString(chars, i);
            after = XiString(chars + i + 1);
            return true;
        }
    }
    return false;
}

// Runs a change in a transaction level of its own unless one is open; a
// commit the database refuses is the change's failure.
template <class F> bool InOwnTransaction(XiDbTableImp& table, F change) {
    XiDbDatabaseImp* database = table.GetDatabase();
    // Inside a transaction that is already open the change merely joins it, and committing or
    // aborting is left to whoever opened it. A table without a database runs the change with no
    // transaction at all.
    const bool own = database && !database->InTransaction(true);
    if (own && !database->BeginTransaction(false))
        return false;
    const bool ok = change();
    if (own) {
        if (ok)
            return database->EndTransaction(true);
        (void)database->AbortTransaction();
    }
    return ok;
}

bool IsNumericKind(int32_t code) {
    return code == kXiTypeShortInt || code == kXiTypeLongInt || code == kXiTypeFloat ||
           code == kXiTypeDouble || code == kXiTypeNumeric;
}

bool IsDateKind(int32_t code) {
    return code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime;
}

bool IsZero(const XiValue& value) {
    // Unset and null values do not count as zero, so a caller can tell a number that came out as 0
    // from no number at all.
    return value.IsSet() && !value->IsNull() && value.AsDouble() == 0.0;
}

// Tells a genuine zero from a lost number. When a conversion gave 0, the text "0.00" explains it,
// but "12x" holds digits that the result does not show.
bool HasDigitOneToNine(const XiString& text) {
    for (const char* c = text.c_str(); *c; ++c)
        if (*c >= '1' && *c <= '9')
            return true;
    return false;
}

bool ParseDate(const XiValue& target, const XiString& text, const XiString& pattern) {
    // The text is parsed into a date of its own first, so the target keeps its old value when the
    // pattern does not fit.
    auto date = XiMake<XiDateTimeImp>(0);
    if (!date->Parse(text.c_str(), pattern.c_str()))
        return false;
    return target->AssignFrom(XiValue(date));
}

} // namespace

// The search starts at the item itself and climbs through the parents, so the nearest definition
// is found. The result is null when there is none or the item is null.
XiCvEditingImportDefinitionImp* FindEditingDefinition(XiDbImportExportImp* item) {
    for (; item; item = item->GetParent())
        if (item->IsKindOf(XiCvEditingImportDefinitionImp::StaticTypeId()))
            return static_cast<XiCvEditingImportDefinitionImp*>(item);
    return nullptr;
}

XiCvEditingImportRecordImp* FindEditingRecord(XiDbImportExportImp* item) {
    for (; item; item = item->GetParent())
        if (item->IsKindOf(XiCvEditingImportRecordImp::StaticTypeId()))
            return static_cast<XiCvEditingImportRecordImp*>(item);
    return nullptr;
}

// --- Editing table ---------------------------------------------------------------------

XiCvEditingTableImp::XiCvEditingTableImp(XiResourceImp& reader, XiCvEditingImportDefinitionImp* owner,
                                         const XiResVariableContext& context)
    : owner_(owner), context_(context) {
    // A handle taken and released while the properties are read would bring the count back to zero
    // and destroy the object inside its own constructor. The extra reference prevents that until
    // DecRef below.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
    }
    if (lookupName_.IsEmpty())
        lookupName_ = workTableName_;
    // This has to wait until the whole node has been read, because the table takes its columns
    // from the source table and its control fields from names that may come in any order.
    BuildWorkTable();
    DecRef();
}

XiCvEditingTableImp::~XiCvEditingTableImp() {
    // Work rows last no longer than this object. The table is emptied whether it was created here
    // or found already existing.
    if (workTable_.IsSet())
        (void)workTable_->DeleteAll();
}

bool XiCvEditingTableImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwEditSourceTable: {
        const XiString name = reader.GetName();
        sourceTable_ = Resolve(name);
        if (sourceTable_.IsSet())
            return true;
        XiDbReportAt(reader, kXiMsgUnknownTable, name);
        return false;
    }
    case kXiKwEditWorkTable:
        workTableName_ = reader.GetName();
        return true;
    case kXiKwEditLookupName:
        lookupName_ = reader.GetName();
        return true;
    case kXiKwEditFlagsField:
        flagsField_ = reader.GetName();
        return true;
    case kXiKwEditMessageField:
        messageField_ = reader.GetName();
        return true;
    case kXiKwEditValidField:
        validField_ = reader.GetName();
        return true;
    case kXiKwEditAcceptedField:
        acceptedField_ = reader.GetName();
        return true;
    case kXiKwEditSequenceField:
        sequenceField_ = reader.GetName();
        return true;
    case kXiKwEditThirdFlagField:
        thirdFlagField_ = reader.GetName();
        return true;
    case kXiKwEditIncompleteRecords:
        incomplete_ = reader.GetBoolean();
        return true;
    default:
        return false;
    }
}

// A name with a point is looked for only in the database it names. A plain name is tried in the
// owner's database first and then through the context. A table that is not found gives an empty
// handle, not an error.
XiDbTable XiCvEditingTableImp::Resolve(const XiString& name) {
    XiDbTable out;
    XiString databaseName, tableName;
    if (SplitAtPoint(name, databaseName, tableName)) {
        XiDbDatabaseImp* database = FindDatabaseOf(context_.Get(), databaseName);
        if (database)
            FindTableOf(out, context_.Get(), tableName, database);
        return out;
    }
    XiDbDatabase database;
    if (owner_)
        owner_->GetDatabase(database);
    if (database.IsSet())
        database->FindTable(out, name);
    if (out.IsEmpty())
        FindTableOf(out, context_.Get(), name, database.Get());
    return out;
}

void XiCvEditingTableImp::BuildWorkTable() {
    // Both the source table and a work table name are needed. Without them workTable_ stays empty,
    // and ReimportAll later answers false.
    if (sourceTable_.IsEmpty() || workTableName_.IsEmpty())
        return;
    XiString databaseName, tableName;
    XiDbDatabase work;
    GetWorkDatabaseOf(work, context_.Get());
    if (SplitAtPoint(workTableName_, databaseName, tableName)) {
        workTable_ = Resolve(workTableName_);
    } else {
        XiDbDatabase database;
        if (owner_)
            owner_->GetDatabase(database);
        // The lookup uses lookupName_, which may differ from the name a new table gets. The
        // owner's database comes before the work database.
        if (database.IsSet())
            database->FindTable(workTable_, lookupName_);
        if (workTable_.IsEmpty() && work.IsSet())
            work->FindTable(workTable_, lookupName_);
    }
    // A table that was found is used as it stands. It must keep the sequence number in its last
    // field, because the insert and the transfer look for it there.
    if (workTable_.IsEmpty() && work.IsSet())
        CreateWorkTable(work);
}

void XiCvEditingTableImp::CreateWorkTable(const XiDbDatabase& work) {
    XiDbTable table(new XiDbMemoryTableImp(workTableName_, work.Get(), true));
    XiDbRow row(new XiDbRowImp(*sourceTable_));
    for (int32_t i = 0; i < row->GetColumnCount(); ++i) {
        const XiDbColumnImp& column = *row->ColumnAt(i);
        // Each source column becomes a text column of the same name, in the same order. A text
        // that does not fit the source type, such as "abc" for a number, can thus still be stored
        // and edited.
        auto domain = XiMake<XiDbDomainImp>(XiString(), kXiTypeVarString, 0);
        auto field = XiMake<XiDbFieldImp>(column.GetName(), XiHandle<XiValueTypeImp>(domain.Get()));
        if (column.GetInfo().IsSet())
            field->SetDescription(column.GetInfo()->GetDescription());
        (void)table->AddField(XiDbField(field.Get()), true);
    }
    auto text = XiMake<XiDbDomainImp>(XiString(), kXiTypeVarString, 0);
    auto flag = XiMake<XiDbDomainImp>(XiString(), kXiTypeBoolean, 0);
    auto number = XiMake<XiDbDomainImp>(XiString(), kXiTypeLongInt, 0);
    // The sequence field must stay last in this list. The key below is built over the last field,
    // and InsertWorkRow, ReadsInSequenceOrder and TransferTakenRows all find the number at
    // GetFieldCount() - 1.
    const struct {
        const XiString* name;
        XiDbDomainImp* domain;
    } controls[] = {{&flagsField_, text.Get()},     {&messageField_, text.Get()},
                    {&validField_, flag.Get()},     {&acceptedField_, flag.Get()},
                    {&thirdFlagField_, flag.Get()}, {&sequenceField_, number.Get()}};
    for (const auto& control : controls)
        (void)table->AddField(XiMake<XiDbFieldImp>(*control.name, XiHandle<XiValueTypeImp>(control.domain)),
                              true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->SetSequential(true);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(table->GetFieldCount() - 1)), false));
    (void)table->AddKey(key);
    // If the work database does not take the table, workTable_ stays empty and the new table goes
    // with its handle.
    if (work->AddTable(table))
        workTable_ = table;
}

bool XiCvEditingTableImp::InsertWorkRow(XiDbRowImp& row) {
    // The rows are numbered here, after the highest number stored, so that
    // the key gives the order of reading whatever the table's own numbering.
    if (nextSequence_ == 0) {
        // The scan runs before the first insert. Rows already stored with the numbers 1, 2 and 7
        // make the next number 8; an empty table starts at 1, and null numbers are passed over.
        nextSequence_ = 1;
        auto view = XiMake<XiDbViewImp>(*workTable_);
        XiDbRowGroup group = view->GetRowGroup();
        const int32_t last = workTable_->GetFieldCount() - 1;
        for (int32_t at = 0, count = view->GetRecordCount(); at < count && view->GetRecordAt(at, group);
             ++at) {
            const XiValue& stored = group->GetFirstRow()->ColumnAt(last)->GetValue();
            if (!stored->IsNull() && stored.AsLongInt() >= nextSequence_)
                nextSequence_ = stored.AsLongInt() + 1;
        }
    }
    XiDbColumnImp* sequence = row.ColumnAtOrNull(workTable_->GetFieldCount() - 1);
    if (sequence)
        (void)sequence->GetValue()->AssignFrom(XiValue(kXiLiteralType, nextSequence_));
    // The table is given a copy, so the row of the record, which the next record fills again, is
    // not the one handed over.
    XiDbRow copy(new XiDbRowImp(row));
    copy->CopyValuesFrom(row);
    if (!workTable_->InsertRecord(*copy, true))
        return false;
    // The number moves on only after a successful insert, so a refused row uses up none.
    ++nextSequence_;
    return true;
}

void XiCvEditingTableImp::SetRecord(XiDbImportItemImp* item) {
    // Items of other kinds are ignored. If several records share the table, the last one to
    // register carries out the transfer of its rows.
    if (item && item->IsKindOf(XiCvEditingImportRecordImp::StaticTypeId()))
        record_ = static_cast<XiCvEditingImportRecordImp*>(item);
}

bool XiCvEditingTableImp::ReimportAll() {
    // Without a record nobody can convert the rows, and the false answer becomes kImportStop in
    // the definition.
    if (!record_ || workTable_.IsEmpty())
        return false;
    return ReadsInSequenceOrder() ? TransferReadingLive() : TransferTakenRows();
}

// Walking the table while rows are deleted from it is chosen only for a memory table whose first
// index begins with the sequence field in ascending order. In other cases the index would not give
// the order of reading, and the rows are collected and sorted first.
bool XiCvEditingTableImp::ReadsInSequenceOrder() const {
    if (!workTable_->IsKindOf(XiDbMemoryTableImp::StaticTypeId()) || workTable_->GetIndexCount() == 0)
        return false;
    XiDbIndex first;
    workTable_->GetIndex(first, 0);
    return first.IsSet() && first->GetPartCount() > 0 && !first->PartAt(0)->IsDescending() &&
           first->PartAt(0)->GetFieldPosition() == workTable_->GetFieldCount() - 1;
}

bool XiCvEditingTableImp::TransferReadingLive() {
    // A suspended view reads straight from the range and follows no change,
    // so the deletes of the transferred rows cost it nothing.
    auto view = XiMake<XiDbViewImp>(*workTable_);
    view->SetUpdatesSuspended(true);
    // Nor is it told of them: it would pass over every notice, and one of
    // the whole table (a bulk level's) would make it open its range anew and
    // step past the first row left behind. The range alone goes on after a
    // deleted row.
    view->SetRegisterClient(false);
    XiDbRowGroup walk = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
    // Two row groups are needed. The walk keeps the row from which Next finds its way on, while
    // ImportRow may overwrite the group it is given with error marks.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*workTable_);
    for (bool got = view->First(walk); got; got = view->Next(walk, walk)) {
        group->GetFirstRow()->CopyValuesFrom(*walk->GetFirstRow());
        // The first refused row ends the transfer. The rows before it are already in the source
        // table, and those after it remain in the work table.
        if (!record_->ImportRow(*group))
            return false;
    }
    return true;
}

bool XiCvEditingTableImp::TransferTakenRows() {
    // The rows are taken first, in sequence order, so that deleting the
    // transferred ones does not disturb the walk. The view goes before the
    // transfer: it would follow every deleted row.
    const int32_t sequence = workTable_->GetFieldCount() - 1;
    std::vector<std::pair<int32_t, XiDbRow>> rows;
    {
        auto view = XiMake<XiDbViewImp>(*workTable_);
        XiDbRowGroup walk = view->GetRowGroup();
        for (int32_t at = 0, count = view->GetRecordCount(); at < count && view->GetRecordAt(at, walk);
             ++at) {
            // The view fills the same row group at each step, so every row has to be copied to
            // outlast the walk.
            XiDbRow copy(new XiDbRowImp(*walk->GetFirstRow()));
            copy->CopyValuesFrom(*walk->GetFirstRow());
            const XiValue& number = copy->ColumnAt(sequence)->GetValue();
            // A missing number counts as 0. Rows numbered 3, null, 1, null are therefore
            // transferred as null, null, 1, 3, and the stable sort keeps the two nulls in the
            // order of the view.
            rows.emplace_back(number->IsNull() ? 0 : number.AsLongInt(), copy);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*workTable_);
    for (const auto& entry : rows) {
        group->GetFirstRow()->CopyValuesFrom(*entry.second);
        if (!record_->ImportRow(*group))
            return false;
    }
    return true;
}

// --- Definition --------------------------------------------------------------------------

XiCvEditingImportDefinitionImp::XiCvEditingImportDefinitionImp(XiResourceImp& reader,
                                                               XiDbImportExportImp* parent,
                                                               const XiResVariableContext& context)
    : XiDbImportDefinitionImp(parent, DeferReading{}) {
    IncRef();
    // The base constructor is told to defer reading because a virtual call made from there would
    // not reach this class's ReadItemProperty. The node is therefore read here, where the override
    // is in force.
    ReadNode(reader, context);
    // Without validation the fields are not checked while parsing, so waiting for errors would
    // hide the window from rows nobody has looked at. EndStep then opens a named window in any
    // case.
    if (!validate_)
        windowOnlyOnErrors_ = false;
    DecRef();
}

bool XiCvEditingImportDefinitionImp::ReadItemProperty(XiResourceImp& reader,
                                                      const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwEditWindowName:
        windowName_ = reader.GetName();
        return true;
    case kXiKwEditTable:
        // The table reads its node and builds its work table at once, and asks this definition for
        // the database while doing so. A record finds its editing table only if the table has been
        // appended before the record's SetTable runs.
        editingTables_.Append(XiMake<XiCvEditingTableImp>(reader, this, context));
        return true;
    case kXiKwEditValidate:
        validate_ = reader.GetBoolean();
        return true;
    case kXiKwEditWindowOnErrors:
        windowOnlyOnErrors_ = reader.GetBoolean();
        return true;
    default:
        return XiDbImportDefinitionImp::ReadItemProperty(reader, context);
    }
}

XiCvEditingTableImp* XiCvEditingImportDefinitionImp::FindEditingTable(const XiString& tableName) const {
    for (int32_t i = 0; i < editingTables_.GetCount(); ++i) {
        auto* table = editingTables_.AtAs<XiCvEditingTableImp>(i);
        // The comparison uses the source table's own name, without a database. If two editing
        // tables have sources of the same name, the first one is taken.
        if (table->GetSourceTable().IsSet() && table->GetSourceTable()->GetName().Equals(tableName))
            return table;
    }
    return nullptr;
}

XiCvEditingTableImp* XiCvEditingImportDefinitionImp::EditingTableAt(int32_t index) const {
    if (index < 0 || index >= editingTables_.GetCount())
        return nullptr;
    return editingTables_.AtAs<XiCvEditingTableImp>(index);
}

ImportParseStatus XiCvEditingImportDefinitionImp::Parse(XiDbImportSource& source,
                                                        const XiDbProgressBar& progress) {
    const ImportParseStatus status = XiDbImportDefinitionImp::Parse(source, progress);
    // The root runs the second pass only after a pass that did not stop.
    if (status != kImportStop && NeedsSecondPass())
        return status;
    // EndStep runs once per import step. If a second pass follows, ParseAgain calls it instead, so
    // that no row is transferred before that pass is done.
    return EndStep(status);
}

ImportParseStatus XiCvEditingImportDefinitionImp::ParseAgain(XiDbImportSource& source,
                                                             const XiDbProgressBar& progress) {
    return EndStep(XiDbImportDefinitionImp::ParseAgain(source, progress));
}

ImportParseStatus XiCvEditingImportDefinitionImp::EndStep(ImportParseStatus status) {
    const bool hasWindow = !windowName_.IsEmpty();
    // The window opens before any transfer if the pass stopped or found errors, or if it is to
    // open in any case. The rows are then still all in the work tables.
    if (hasWindow && (status == kImportStop || HasErrors() || !windowOnlyOnErrors_))
        return static_cast<ImportParseStatus>(OpenEditingWindow());
    // Here there is no window, or it is wanted only for errors and none were found so far. The
    // transfer itself can still fail on what the real table refuses; a named window then opens
    // below for the rows left behind.
    const int32_t transfer = ReimportAll();
    if (!hasWindow) {
        // A pass that failed stays failed, whatever the transfer answers.
        return status == kImportStop ? kImportStop : static_cast<ImportParseStatus>(transfer);
    }
    if (transfer == kImportStop || HasErrors() || !windowOnlyOnErrors_)
        return static_cast<ImportParseStatus>(OpenEditingWindow());
    return static_cast<ImportParseStatus>(transfer);
}

int32_t XiCvEditingImportDefinitionImp::ReimportAll() {
    bool failed = false;
    for (int32_t i = 0; i < editingTables_.GetCount(); ++i)
        if (!editingTables_.AtAs<XiCvEditingTableImp>(i)->ReimportAll())
            failed = true;
    return failed ? kImportStop : kImportGoOn;
}

int32_t XiCvEditingImportDefinitionImp::OpenEditingWindow() {
    // The status starts anew for each window; Abort sets it to kImportStop.
    status_ = kImportGoOn;
    if (!g_windowOpener)
        return kImportStop;
    return g_windowOpener(*this);
}

void XiCvEditingImportDefinitionImp::SetWindowOpener(WindowOpener opener) noexcept {
    g_windowOpener = opener;
}

void XiCvEditingImportDefinitionImp::Abort() {
    status_ = kImportStop;
    // Besides this definition, the nearest import above it is told to abort, so that the rest of
    // the import ends too. Imports further up are not touched.
    for (XiDbImportExportImp* item = GetParent(); item; item = item->GetParent()) {
        if (item->IsKindOf(XiDbImportImp::StaticTypeId())) {
            static_cast<XiDbImportImp*>(item)->SetAbort(true);
            return;
        }
    }
}

XiDbImportItemImp* XiCvEditingImportDefinitionImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                        const XiResVariableContext& context) {
    return new XiCvEditingImportDefinitionImp(reader, parent, context);
}

// --- Record ------------------------------------------------------------------------------

XiCvEditingImportRecordImp::XiCvEditingImportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                       const XiResVariableContext& context)
    : XiDbImportRecordImp(reader, parent, DeferReading{}) {
    IncRef();
    // Reading waits for this constructor's body so that the virtual SetTable called for the
    // record's table is this class's version. It sets editingTable_, which is tested right after.
    ReadRecordNode(reader, context);
    // Work rows are always new: the update switches mean nothing there.
    if (editingTable_)
        ClearUpdateSwitches();
    DecRef();
}

void XiCvEditingImportRecordImp::SetTable(const XiDbTable& table) {
    realRowGroup_.Reset();
    editingTable_ = nullptr;
    XiDbTable passOn = table;
    if (table.IsSet()) {
        // The record keeps two rows from here on: the real row, typed like the source table, and
        // the base class's own row, which belongs to the work table if there is an editing table.
        // Parsing fills the latter, and a transfer converts from it into the former.
        realRowGroup_ = XiMake<XiDbRowGroupImp>(*table);
        if (XiCvEditingImportDefinitionImp* definition = FindEditingDefinition(this))
            editingTable_ = definition->FindEditingTable(table->GetName());
        if (editingTable_)
            passOn = editingTable_->GetWorkTable();
    }
    // The base class has to take the table first, because the control columns are looked up below
    // in the row group it then provides. The old column handles belong to the previous row and are
    // dropped for that reason.
    XiDbImportRecordImp::SetTable(passOn);
    flagsColumn_.Reset(), messageColumn_.Reset(), validColumn_.Reset(), acceptedColumn_.Reset();
    if (!editingTable_)
        return;
    XiDbRowGroup own;
    GetRowGroup(own);
    if (own.IsSet()) {
        flagsColumn_ = own->FindColumn(editingTable_->GetFlagsField(), false);
        messageColumn_ = own->FindColumn(editingTable_->GetMessageField(), false);
        validColumn_ = own->FindColumn(editingTable_->GetValidField(), false);
        acceptedColumn_ = own->FindColumn(editingTable_->GetAcceptedField(), false);
    }
    editingTable_->SetRecord(this);
}

// The row remains owned by the record's row group, so the pointer must not be kept beyond a later
// SetTable. It is null while there is no row group.
XiDbRowImp* XiCvEditingImportRecordImp::WorkRow() const {
    XiDbRowGroup own;
    const_cast<XiCvEditingImportRecordImp*>(this)->GetRowGroup(own);
    return own.IsSet() ? own->GetFirstRow().Get() : nullptr;
}

void XiCvEditingImportRecordImp::SetColumn(const XiDbColumn& column, const XiValue& value) {
    if (column.IsSet())
        (void)column->GetValue()->AssignFrom(value);
}

void XiCvEditingImportRecordImp::ReportRecordError(const XiString& message) {
    if (!editingTable_)
        return;
    hasErrors_ = true;
    // The first message is kept, and later errors of the same row do not replace it. CheckRow and
    // CheckField set the column to null beforehand so that a new check can write its own.
    if (messageColumn_.IsSet() && messageColumn_->GetValue()->IsNull())
        SetColumn(messageColumn_, XiValue(message));
}

void XiCvEditingImportRecordImp::ReportFieldError(const XiString& message, int32_t position) {
    if (!editingTable_)
        return;
    ReportRecordError(message);
    if (flagsColumn_.IsSet() && position >= 0) {
        XiString flags;
        if (!flagsColumn_->GetValue()->IsNull())
            flagsColumn_->GetValue().AsString(flags);
        std::string text(flags.c_str());
        // The flags hold one character for each column position, '1' marking an error. With "01"
        // stored and an error at position 4, the text is first filled up to "01000" and then
        // becomes "01001".
        if (static_cast<int32_t>(text.size()) <= position)
            text.resize(static_cast<size_t>(position) + 1, '0');
        text[static_cast<size_t>(position)] = '1';
        SetColumn(flagsColumn_, XiValue(XiString(text.c_str())));
    }
    SetColumn(validColumn_, XiValue(false));
}

ImportParseStatus XiCvEditingImportRecordImp::Parse(XiDbImportSource& source,
                                                    const XiDbProgressBar& progress) {
    if (!editingTable_)
        return XiDbImportRecordImp::Parse(source, progress);
    if (IsAbortRequested())
        return kImportStop;
    SetLine(source.GetLine());
    const XiError& errors = GetErrors();
    if (errors.IsSet())
        errors->Clear();
    ClearValueRead();
    ResetRow();
    // Both columns start as true after the row was reset and before the items run, because a field
    // error met while parsing sets the valid column to false.
    SetColumn(acceptedColumn_, XiValue(true));
    SetColumn(validColumn_, XiValue(true));
    // The group's Parse is called and not the record's, so that only the child items run. Checking
    // and storing follow below, with the work table as the target.
    ImportParseStatus status = XiDbImportGroupImp::Parse(source, progress);
    if (status == kImportEnded) {
        if (editingTable_->KeepsIncompleteRecords()) {
            ReportRecordError(Text(kXiMsgEditIncomplete));
            // A field error met before the record broke off may have set this to false. A kept
            // incomplete record counts as valid and is marked by its message alone.
            SetColumn(validColumn_, XiValue(true));
        }
        if (source.AtEnd())
            return kImportEnded;
        // A record that broke off before the end of the source goes on like a complete one and is
        // stored with what was read.
        status = kImportGoOn;
    }
    // A rejected record is stored too, so that it can be corrected in the work table and is not
    // lost.
    if (status == kImportRejected)
        status = kImportGoOn;
    if (status != kImportGoOn && status != kImportAtEnd)
        return status;
    if (progress.IsSet())
        progress->SetPosition(source.Tell());
    XiDbTable table;
    GetTable(table);
    if (!IsNoStore() && HasRowGroup() && table.IsSet() && status != kImportAtEnd) {
        if (!Check(GetLine()))
            return kImportStop;
        // What the plain items reported stays in the row, not in the log.
        if (XiDbHoldsError(errors)) {
            ReportRecordError(errors->GetMessage());
            errors->Clear();
        }
        XiDbRowImp& row = *WorkRow();
        // The row goes into the work table here; the source table is untouched until the transfer.
        // A refused insert is reported, and the import goes on with the next record.
        if (!InOwnTransaction(*table, [&] { return editingTable_->InsertWorkRow(row); }))
            ReportAt(source, table->GetErrorReceiver().IsSet() ? table->GetErrorReceiver()->GetCode() : 0,
                     table->GetErrorReceiver().IsSet() ? table->GetErrorReceiver()->GetMessage()
                                                       : XiString());
    }
    SkipToRecordEnd(source);
    return kImportGoOn;
}

// The field items and control columns refer to the record's own work row. A row from the transfer
// or from a caller must therefore be copied in before the items run, and CopyOut returns the
// outcome to it.
void XiCvEditingImportRecordImp::CopyIn(XiDbRowGroupImp& group) {
    XiDbRowGroup own;
    GetRowGroup(own);
    if (own.IsSet() && group.GetAccessRowCount() > 0 && group.GetFirstRow().IsSet())
        own->GetFirstRow()->CopyValuesFrom(*group.GetFirstRow());
}

void XiCvEditingImportRecordImp::CopyOut(XiDbRowGroupImp& group) {
    if (group.GetAccessRowCount() > 0 && group.GetFirstRow().IsSet() && WorkRow())
        group.GetFirstRow()->CopyValuesFrom(*WorkRow());
}

// With a null name all fields and expressions run in the order of the definition, so an expression
// sees the real values of the fields before it. With a name only the fields of that column run and
// expressions are left out. A failure does not end the loop, so each faulty field gets its own
// mark.
bool XiCvEditingImportRecordImp::TransferChildren(const XiString* onlyField) {
    bool ok = true;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiDbImportItemImp* child = ChildAt(i);
        if (!onlyField && child->IsKindOf(XiCvEditingImportExpressionImp::StaticTypeId())) {
            if (!static_cast<XiCvEditingImportExpressionImp*>(child)->Transfer())
                ok = false;
            continue;
        }
        if (!child->IsKindOf(XiCvEditingImportFieldImp::StaticTypeId()))
            continue;
        auto* field = static_cast<XiCvEditingImportFieldImp*>(child);
        if (onlyField && !field->GetColumnName().Equals(*onlyField))
            continue;
        if (!field->Transfer())
            ok = false;
    }
    return ok;
}

void XiCvEditingImportRecordImp::WriteBackWorkRow() {
    XiDbTable work;
    GetTable(work);
    XiDbRowImp* row = WorkRow();
    if (work.IsEmpty() || !row || work->GetIndexCount() == 0)
        return;
    XiDbIndex primary;
    work->GetIndex(primary, 0);
    // The update needs the row as it is stored, which is fetched through the first index. If that
    // key finds nothing, nothing is written.
    XiDbRow stored(new XiDbRowImp(*row));
    if (!work->FindRecord(primary, *row, *stored, XiHandleBase()))
        return;
    (void)InOwnTransaction(*work, [&] { return work->UpdateRecord(*stored, *row); });
}

// Without a first index there is no key to search by, and each row counts as new. The probe row is
// used again only while this record holds the sole reference to it and the column count fits;
// overwriting it otherwise would change a row that someone else still holds.
XiDbRow XiCvEditingImportRecordImp::FindExisting(XiDbTableImp& real, const XiDbIndex& primary,
                                                 const XiDbRowImp& row) {
    if (primary.IsEmpty())
        return XiDbRow();
    // Most rows are new: the miss needs no row of its own. A hit is read
    // again into a fresh row, which a lookup may not fill in every column.
    if (probeRow_.IsEmpty() || probeRow_->GetRefCount() != 1 ||
        probeRow_->GetColumnCount() != row.GetColumnCount())
        probeRow_ = XiDbRow(new XiDbRowImp(row));
    if (!real.FindRecord(primary, row, *probeRow_, XiHandleBase()))
        return XiDbRow();
    XiDbRow existing(new XiDbRowImp(row));
    return real.FindRecord(primary, row, *existing, XiHandleBase()) ? existing : XiDbRow();
}

bool XiCvEditingImportRecordImp::ImportRow(XiDbRowGroupImp& group) {
    if (!editingTable_ || realRowGroup_.IsEmpty())
        return false;
    CopyIn(group);
    // The real row serves one work row after another, so values of the previous one must be
    // cleared before the items convert.
    realRowGroup_->GetFirstRow()->ResetColumns();
    bool ok = TransferChildren(nullptr);
    if (ok) {
        XiDbTableImp& real = *editingTable_->GetSourceTable();
        XiDbRowImp& row = *realRowGroup_->GetFirstRow();
        // The switch belongs to the table and outlasts this row, so its state is remembered here
        // and put back after the insert or update, whether that succeeded or not.
        const bool checked = real.Switches().ChecksReferences();
        if (NoReferenceChecks())
            real.Switches().SetCheckReferences(false);
        XiDbIndex primary;
        if (real.GetIndexCount() > 0)
            real.GetIndex(primary, 0);
        // An old error left in the receiver would otherwise be written into this row as the reason
        // for its refusal.
        if (real.GetErrorReceiver().IsSet())
            real.GetErrorReceiver()->Clear();
        const auto refused = [&] {
            const XiError& failure = real.GetErrorReceiver();
            ReportRecordError(failure.IsSet() ? failure->GetMessage() : XiString());
            ok = false;
        };
        if (const XiDbRow existing = FindExisting(real, primary, row); existing.IsSet()) {
            // The update starts from the stored row, and only columns with a field or expression
            // item take new values. If the table has ten columns and the import supplies three,
            // the other seven keep what they hold.
            XiDbRow updated(new XiDbRowImp(*existing));
            updated->CopyValuesFrom(*existing);
            for (int32_t i = 0; i < GetChildCount(); ++i) {
                XiDbImportItemImp* child = ChildAt(i);
                if (child->IsKindOf(XiCvEditingImportFieldImp::StaticTypeId()))
                    static_cast<XiCvEditingImportFieldImp*>(child)->CopyValue(*updated, row);
                else if (child->IsKindOf(XiCvEditingImportExpressionImp::StaticTypeId()))
                    static_cast<XiCvEditingImportExpressionImp*>(child)->CopyValue(*updated, row);
            }
            if (!InOwnTransaction(real, [&] { return real.UpdateRecord(*existing, *updated); }))
                refused();
        } else if (MustExist()) {
            // The record may only update, so a missing row is an error and is not inserted.
            ReportRecordError(Text(kXiMsgImportNotStored));
            ok = false;
        } else if (!InOwnTransaction(real, [&] { return real.InsertRecord(row, false); })) {
            refused();
        }
        real.Switches().SetCheckReferences(checked);
    }
    if (!ok) {
        // The error marks are saved into the work table and then copied to the caller's row, so
        // both show why the row was refused.
        WriteBackWorkRow();
        CopyOut(group);
        return false;
    }
    XiDbTable work;
    GetTable(work);
    // The row that has arrived in the source table is deleted from the work table, so that a
    // repeated transfer does not meet it again.
    XiDbRowImp& first = *group.GetFirstRow();
    (void)InOwnTransaction(*work, [&] { return work->DeleteRecord(first, XiHandleBase()); });
    return true;
}

// Runs the same conversion as ImportRow but leaves the source table alone. Flags, message and
// valid mark are cleared first, so what the row shows afterwards comes from this check. The work
// table itself is updated only if writeBack is 1; otherwise just the caller's row receives the
// result.
void XiCvEditingImportRecordImp::CheckRow(XiDbRowGroupImp& group, int32_t writeBack) {
    if (!editingTable_ || realRowGroup_.IsEmpty())
        return;
    CopyIn(group);
    if (flagsColumn_.IsSet())
        flagsColumn_->GetValue()->SetNull(true);
    if (messageColumn_.IsSet())
        messageColumn_->GetValue()->SetNull(true);
    SetColumn(validColumn_, XiValue(true));
    realRowGroup_->GetFirstRow()->ResetColumns();
    (void)TransferChildren(nullptr);
    CopyOut(group);
    if (writeBack == 1)
        WriteBackWorkRow();
}

// Checks the fields of one column. Unlike CheckRow it resets the message alone, because the flags
// and the valid mark may also stem from other fields that are not checked again here.
void XiCvEditingImportRecordImp::CheckField(XiDbRowGroupImp& group, const XiString& fieldName,
                                            int32_t writeBack) {
    if (!editingTable_ || realRowGroup_.IsEmpty())
        return;
    CopyIn(group);
    if (messageColumn_.IsSet())
        messageColumn_->GetValue()->SetNull(true);
    realRowGroup_->GetFirstRow()->ResetColumns();
    (void)TransferChildren(&fieldName);
    CopyOut(group);
    if (writeBack == 1)
        WriteBackWorkRow();
}

XiDbImportItemImp* XiCvEditingImportRecordImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                    const XiResVariableContext& context) {
    return new XiCvEditingImportRecordImp(reader, parent, context);
}

namespace {

// The column at the index of the real row of the item's editable record.
XiDbColumnImp* RealColumnAt(XiDbImportExportImp* item, int32_t index) {
    // An index of -1 stands for a name not found in the real row. It gives null here, and callers
    // then skip the column.
    if (index < 0)
        return nullptr;
    XiCvEditingImportRecordImp* record = FindEditingRecord(item);
    if (!record || record->GetRealRowGroup().IsEmpty())
        return nullptr;
    const XiDbRow& row = record->GetRealRowGroup()->GetFirstRow();
    return row.IsSet() ? row->ColumnAtOrNull(index) : nullptr;
}

// The index of the name in the real row of the parent, when the parent is
// an editable record; -1 otherwise.
int32_t RealIndexOf(XiDbImportExportImp* parent, const XiString& name) {
    if (!parent || !parent->IsKindOf(XiCvEditingImportRecordImp::StaticTypeId()))
        return -1;
    const XiDbRowGroup& real = static_cast<XiCvEditingImportRecordImp*>(parent)->GetRealRowGroup();
    if (real.IsEmpty())
        return -1;
    const XiDbColumn column = real->FindColumn(name, false);
    // The position is kept and not the column itself, because SetTable replaces the real row group
    // and with it the columns.
    return column.IsSet() ? column->GetPosition() : -1;
}

// Copies the real column's value at the index from one row to another,
// only when the source row is the real row itself.
void CopyRealValue(XiDbColumnImp* realColumn, int32_t index, XiDbRowImp& to, const XiDbRowImp& from) {
    if (!realColumn)
        return;
    // The two rows may differ in length, so the index is tested against both before it is used.
    if (index < from.GetColumnCount() && from.ColumnAt(index) == realColumn && index < to.GetColumnCount())
        (void)to.ColumnAt(index)->GetValue()->AssignFrom(from.ColumnAt(index)->GetValue());
}

} // namespace

// --- Field item ----------------------------------------------------------------------------

XiCvEditingImportFieldImp::XiCvEditingImportFieldImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbImportFieldImp(parent, XiMake<XiErrorImp>(), DeferReading{}) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            switch (reader.GetKeywordId()) {
            case kXiKwEditRequired:
                required_ = reader.GetBoolean();
                break;
            case kXiKwEditErrorMessage:
                errorMessage_ = reader.GetString();
                break;
            default:
                if (!ReadFieldProperty(reader))
                    reader.ReportUnknownProperty();
            }
        }
    }
    // The same name is looked up twice, once for the work column and once for the real one,
    // because the two rows have separate columns.
    if (target_.column.IsSet())
        realIndex_ = RealIndexOf(GetParent(), name_);
    DecRef();
}

void XiCvEditingImportFieldImp::FieldError(int32_t id, const XiString& a, const XiString& b) {
    XiDbImportItemImp* parent = GetImportParent();
    if (!parent || target_.column.IsEmpty())
        return;
    // A message given in the definition takes precedence over the general text. The position
    // passed on is that of the work column, which is the place marked in the flags.
    XiString message = errorMessage_;
    if (message.IsEmpty())
        LookupString(message, id, a, b);
    parent->ReportFieldError(message, target_.column->GetPosition());
}

// Serves both stages: with working set it checks the text in the work column, otherwise it fills
// the typed real column. False means that an error has been reported.
bool XiCvEditingImportFieldImp::Convert(const XiValue& target, const XiString& text,
                                        const XiString& columnName, bool working) {
    // A work column made here is text and cannot show that it stands for a date, so the pattern
    // alone decides there. For a real column the type has to be a date kind as well.
    if (!datePattern_.IsEmpty() && (working || IsDateKind(target->GetTypeCode()))) {
        if (ParseDate(target, text, datePattern_))
            return true;
        FieldError(kXiMsgImportBadDate, text, columnName);
        return false;
    }
    // Other texts are refused only if both words are given. With "Y" for true and no word for
    // false, "N" is assigned like ordinary text.
    if (!trueText_.IsEmpty() && !falseText_.IsEmpty() && !trueText_.Equals(text) &&
        !falseText_.Equals(text)) {
        FieldError(kXiMsgValueNotValid);
        (void)target->AssignFrom(XiValue(true));
        return false;
    }
    if (!trueText_.IsEmpty() && trueText_.Equals(text))
        (void)target->AssignFrom(working ? XiValue(XiString("TRUE")) : XiValue(kXiLiteralType, int32_t{1}));
    else if (!falseText_.IsEmpty() && falseText_.Equals(text))
        (void)target->AssignFrom(working ? XiValue(XiString("FALSE")) : XiValue(kXiLiteralType, int32_t{0}));
    else
        (void)target->AssignFrom(XiValue(text));
    // A text that does not fit the target's type can leave it null, so null after a text that was
    // not empty means the conversion failed.
    if (target->IsNull() && !text.IsEmpty()) {
        FieldError(kXiMsgValueNotValid);
        return false;
    }
    return true;
}

ImportParseStatus XiCvEditingImportFieldImp::Parse(XiDbImportSource& source, const XiDbProgressBar&) {
    if (!ReadText(source, text_))
        return kImportStop;
    // The text has been consumed from the source by now, so the next field starts at the right
    // place even if this one has no target.
    if (target_.column.IsEmpty())
        return kImportGoOn;
    XiDbImportItemImp* parent = GetImportParent();
    // Direct means that the value goes into its final column with no later editing. A field
    // without a parent is treated that way too.
    const bool direct = !parent || parent->IsDirect();
    const XiValue work = target_.column->GetValue();
    const XiString& columnName = name_;
    if (!text_.IsEmpty() && parent)
        parent->MarkValueRead();
    // An empty text becomes null if the field is optional. If it is required, an editable row is
    // stored with null and an error mark, while a direct import reports the error and stops, since
    // nobody could fill in the value later.
    if (text_.IsEmpty() && IsNullOnEmpty(*target_.column)) {
        if (!required_) {
            work->SetNull(true);
            return kImportGoOn;
        }
        if (!direct) {
            work->SetNull(true);
            FieldError(kXiMsgEditEmptyRequired, columnName);
            return kImportGoOn;
        }
        XiString message = errorMessage_;
        if (message.IsEmpty())
            LookupString(message, kXiMsgEditEmptyRequired, columnName);
        (void)ReportAt(source, kXiCodeImportValue, message);
        return kImportStop;
    }
    if (direct) {
        // In a direct import a date that does not parse is reported, but the import goes on.
        if (!datePattern_.IsEmpty() && IsDateKind(work->GetTypeCode())) {
            if (!ParseDate(work, text_, datePattern_))
                (void)ReportAt(source, kXiCodeImportValue, Text(kXiMsgImportBadDate, text_, columnName));
        } else if (!trueText_.IsEmpty() && trueText_.Equals(text_)) {
            (void)work->AssignFrom(XiValue(kXiLiteralType, int32_t{1}));
        } else if (!falseText_.IsEmpty() && falseText_.Equals(text_)) {
            (void)work->AssignFrom(XiValue(kXiLiteralType, int32_t{0}));
        } else {
            (void)work->AssignFrom(XiValue(text_));
        }
        return kImportGoOn;
    }
    (void)work->AssignFrom(XiValue(text_));
    // The text as read is already in the work column. It stays there for editing when validation
    // is off or when a date does not fit its pattern.
    XiCvEditingImportDefinitionImp* definition = FindEditingDefinition(this);
    if (definition && !definition->Validates())
        return kImportGoOn;
    if (!Convert(work, text_, columnName, true))
        return kImportGoOn;
    // Work tables made here hold text, so this concerns tables that were found with numeric
    // columns. A value of zero is accepted from "0.00", but a text with other characters that also
    // came out as zero is marked.
    if (IsNumericKind(work->GetTypeCode()) && IsZero(work)) {
        for (const char* c = text_.c_str(); *c; ++c) {
            if (*c != '0' && *c != '.') {
                FieldError(kXiMsgValueNotValid);
                break;
            }
        }
    }
    return kImportGoOn;
}

XiDbColumnImp* XiCvEditingImportFieldImp::RealColumn() const {
    return RealColumnAt(GetParent(), realIndex_);
}

bool XiCvEditingImportFieldImp::Transfer() {
    XiDbColumnImp* realColumn = RealColumn();
    // A field without a work column or a real column has nothing to transfer, which counts as
    // success and does not hold back the row.
    if (!realColumn || target_.column.IsEmpty())
        return true;
    const XiValue work = target_.column->GetValue();
    const XiValue real = realColumn->GetValue();
    const XiString& columnName = name_;
    if (IsNullOnEmpty(*realColumn) && work->IsNull()) {
        // The real column is set to null even if the field is required; the false result then
        // keeps the row out of the source table.
        real->SetNull(true);
        if (!required_)
            return true;
        FieldError(kXiMsgEditEmptyRequired, columnName);
        return false;
    }
    XiString text;
    if (!work->IsNull())
        work.AsString(text);
    if (!Convert(real, text, columnName, false))
        return false;
    // A text such as "12x" that came out as 0 is refused, while "0" and "0.00" pass because they
    // contain no digit from 1 to 9.
    if (IsNumericKind(real->GetTypeCode()) && IsZero(real) && HasDigitOneToNine(text)) {
        FieldError(kXiMsgValueNotValid);
        return false;
    }
    return true;
}

// Used by ImportRow when the record exists already: it carries this field's converted value into
// the row that will be updated.
void XiCvEditingImportFieldImp::CopyValue(XiDbRowImp& to, const XiDbRowImp& from) const {
    CopyRealValue(RealColumn(), realIndex_, to, from);
}

XiDbImportItemImp* XiCvEditingImportFieldImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                   const XiResVariableContext&) {
    return new XiCvEditingImportFieldImp(reader, parent);
}

// --- Expression item -----------------------------------------------------------------------

XiCvEditingImportExpressionImp::XiCvEditingImportExpressionImp(XiResourceImp& reader,
                                                               XiDbImportExportImp* parent)
    : XiDbImportExpressionImp(parent, DeferReading{}) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() == kXiKwImportExpressionValue) {
                // Bound over the real row, where the values are typed.
                expression_.Read(reader);
                XiCvEditingImportRecordImp* record = FindEditingRecord(this);
                // The context comes from the record's real row group, so the record must have
                // received its table before this property is read.
                XiResVariableContext context;
                if (record && record->GetRealRowGroup().IsSet())
                    context = XiResVariableContext(record->GetRealRowGroup()->GetContext().Get());
                // An expression that cannot be bound is replaced by an empty one, and Parse and
                // Transfer then pass the item over.
                if (context.IsEmpty() || !expression_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
                    expression_.Set(XiExpr());
                continue;
            }
            // The name is noted here for the lookup in the real row, and the same property still
            // goes on to the base class below.
            if (reader.GetKeywordId() == kXiKwImportName)
                name_ = reader.GetName();
            if (!ReadExpressionProperty(reader))
                reader.ReportUnknownProperty();
        }
    }
    if (target_.column.IsEmpty())
        XiDbReportAt(reader, kXiMsgTargetRequired);
    else
        realIndex_ = RealIndexOf(GetParent(), name_);
    DecRef();
}

XiValue XiCvEditingImportExpressionImp::Evaluate() {
    XiValue value;
    XiCvEditingImportRecordImp* record = FindEditingRecord(this);
    XiResVariableContext context;
    // The real row is preferred, so that the expression sees values already converted to their
    // types. Without such a record the item's own context is used.
    if (record && record->GetRealRowGroup().IsSet())
        context = XiResVariableContext(record->GetRealRowGroup()->GetContext().Get());
    else
        GetContext(context);
    expression_.Evaluate(value, XiExprContext(context), false);
    return value;
}

bool XiCvEditingImportExpressionImp::Store(XiDbColumnImp& real, const XiString& text) {
    const XiValue target = real.GetValue();
    const int32_t type = real.GetDataType();
    const auto fieldError = [&](int32_t id, const XiString& a = XiString(), const XiString& b = XiString()) {
        XiDbImportItemImp* parent = GetImportParent();
        if (!parent || target_.column.IsEmpty())
            return;
        parent->ReportFieldError(Text(id, a, b), target_.column->GetPosition());
    };
    // These types take the evaluated value itself and not its text, and no error is reported for
    // them.
    if (type == kXiTypeFloat || type == kXiTypeDouble || type == kXiTypeNumeric) {
        const XiValue value = Evaluate();
        if (value.IsSet())
            (void)target->AssignFrom(value);
        return true;
    }
    if (IsDateKind(type)) {
        XiString pattern = datePattern_;
        // Without a pattern the assignment must succeed and also leave a value that is not null.
        // An empty text passes even so, as a missing date is no error here.
        bool ok = pattern.IsEmpty() ? target->AssignFrom(XiValue(text)) && !target->IsNull()
                                    : ParseDate(target, text, pattern);
        if (!ok && !text.IsEmpty()) {
            fieldError(kXiMsgImportBadDate, text, name_);
            return false;
        }
        return true;
    }
    const XiValue value = Evaluate();
    if (value.IsSet())
        (void)target->AssignFrom(value);
    // The text serves only as evidence here: if it is not empty but the target became null, the
    // value did not fit the column.
    if (target->IsNull() && !text.IsEmpty()) {
        fieldError(kXiMsgValueNotValid);
        return false;
    }
    // For whole numbers, a result of zero is doubted if the text has a digit from 1 to 9.
    if ((type == kXiTypeShortInt || type == kXiTypeLongInt) && IsZero(target) && HasDigitOneToNine(text)) {
        fieldError(kXiMsgValueNotValid);
        return false;
    }
    return true;
}

ImportParseStatus XiCvEditingImportExpressionImp::Parse(XiDbImportSource&, const XiDbProgressBar&) {
    XiDbColumnImp* real = RealColumnAt(GetParent(), realIndex_);
    if (!real || expression_.IsEmpty())
        return kImportGoOn;
    const XiValue first = Evaluate();
    // The first result goes into the real column before the checks, so the column is filled even
    // if validation is off. The second evaluation below already sees it there.
    if (first.IsSet())
        (void)real->GetValue()->AssignFrom(first);
    XiDbImportItemImp* parent = GetImportParent();
    XiCvEditingImportDefinitionImp* definition = FindEditingDefinition(this);
    if (!parent || parent->IsDirect() || !definition || !definition->Validates())
        return kImportGoOn;
    const XiValue again = Evaluate();
    XiString text;
    // An unset or null result leaves the text empty, which Store does not treat as an error.
    if (again.IsSet() && !again->IsNull())
        again.AsString(text);
    (void)Store(*real, text);
    return kImportGoOn;
}

bool XiCvEditingImportExpressionImp::Transfer() {
    XiDbColumnImp* real = RealColumnAt(GetParent(), realIndex_);
    // A missing real column or an empty expression counts as success, so the rest of the row can
    // still be transferred.
    if (!real || expression_.IsEmpty())
        return true;
    const XiValue value = Evaluate();
    XiString text;
    if (value.IsSet() && !value->IsNull())
        value.AsString(text);
    return Store(*real, text);
}

void XiCvEditingImportExpressionImp::CopyValue(XiDbRowImp& to, const XiDbRowImp& from) const {
    CopyRealValue(RealColumnAt(GetParent(), realIndex_), realIndex_, to, from);
}

XiDbImportItemImp* XiCvEditingImportExpressionImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                        const XiResVariableContext&) {
    return new XiCvEditingImportExpressionImp(reader, parent);
}

// Has to run before an import definition with editable records is read, because the item kinds are
// made through these registrations. Setting the window opener here lets EndStep open the editing
// window; without it such a step would end in kImportStop.
void RegisterEditableImport() {
    XiDbMakeImportImp::Register(kXiKwEditExpression, XiCvEditingImportExpressionImp::Make);
    XiDbMakeImportImp::Register(kXiKwEditRecord, XiCvEditingImportRecordImp::Make);
    XiDbMakeImportImp::Register(kXiKwEditField, XiCvEditingImportFieldImp::Make);
    XiDbImportImp::SetEditingDefinitionCreator(XiCvEditingImportDefinitionImp::Make);
    XiCvEditingImportDefinitionImp::SetWindowOpener(XiCvOpenEditingWindow);
    RegisterEditingControls();
}
