/*
 * Builds in-memory tables that describe the running program: its databases, tables, fields, keys,
 * indexes, foreign keys and resources, and the connection counts of server applications. Each
 * table defines its columns on construction and loads its rows on first use, when CreateRange,
 * FindRecord or FindRecordAlt calls Refresh; a filled flag keeps a finished load from running
 * again. Most tables take the base Refresh, which hands named databases to AddDatabaseRows, while
 * Resources and Connections load from their own sources. Physical writes are refused unless an
 * internal write has raised a flag. RegisterSystemTables hooks creation and row updates into the
 * runtime.
 */
#include "actions/db/system_tables.h"

#include <cstring>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "core/message_text.h"
#include "db/core/client.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/fileeng/validation.h"
#include "platform/os/collation.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/service_hooks.h"

namespace {

// A system table refuses a change through the table interface.
constexpr int32_t kErrSystemTableWrite = 214;
constexpr XiStringId kMsgSystemTableWrite = 2145;

// A field's width in DatabaseFields: characters times this.
constexpr int32_t kPixelsPerCharacter = 8;

// The index FindTableIndex or FindFieldIndex answers for each object of a
// list in turn, without comparing every pair of names: an object's own
// position unless an earlier name is the same without regard to case.
class FirstIndexByName {
public:
    // The answer for the next object, at position, named name; lookup gives
    // the list's own answer where names may clash.
    template <class Lookup> int32_t Next(const XiString& name, int32_t position, Lookup&& lookup) {
        // With tables Orders, Lines and ORDERS the first two names are new and answer 0 and 1; the
        // third hashes like the first, so the lookup decides and gives 0. Two different names with
        // the same hash cost just a needless lookup. Each name has to be passed in list order, or
        // a later clash goes unseen.
        if (seen_.insert(plat::CollateHashIgnoringCase(name.c_str())).second)
            return position;
        return lookup(name);
    }

private:
    std::unordered_set<uint64_t> seen_; // the case-blind hashes of the names before
};

// The position a lookup of the name of the table at position t answers,
// for the tables of the database visited in order.
int32_t TableIndexOf(FirstIndexByName& seen, const XiDbDatabaseImp& database, const XiDbTableImp& table,
                     int32_t t) {
    // The lookup runs over the same list that the caller walks, so t and the answer of FindIndex
    // count the same positions.
    return seen.Next(table.GetName(), t,
                     [&](const XiString& name) { return database.Tables().FindIndex(name); });
}

// The root context of the running application; null without one.
XiCvContextImp* RootContext() {
    XiCvApplication* application = XiCvApplication::Get();
    return application ? application->GetRootContext().Get() : nullptr;
}

} // namespace

// --- Cells --------------------------------------------------------------------------------

namespace systable {

void SetText(XiDbRowImp& row, int32_t column, const XiString& text) {
    (void)row.ColumnAt(column)->GetValue()->SetFromData(kXiTypeVarString, text.c_str());
}

void SetNumber(XiDbRowImp& row, int32_t column, int32_t number) {
    // Number columns are ShortInt, so the number is narrowed to 16 bits first. SetFromData gets an
    // address and reads it as the type named, so it must point to a 16-bit variable and not to the
    // 32-bit parameter.
    const int16_t shortNumber = static_cast<int16_t>(number);
    (void)row.ColumnAt(column)->GetValue()->SetFromData(kXiTypeShortInt, &shortNumber);
}

void SetFlag(XiDbRowImp& row, int32_t column, bool flag) {
    (void)row.ColumnAt(column)->GetValue()->StoreBoolean(flag);
}

int32_t NumberOf(const XiDbRowImp& row, int32_t column) {
    const XiValue& value = row.ColumnAt(column)->GetValue();
    // A null cell counts as zero, so that ChangeCount can add its step to a cell without a number.
    return value->IsNull() ? 0 : value.AsLongInt();
}

// There is one cell for each column, and cells live on from record to record: what is set stays in
// force until it is set anew. A caller therefore sets just the columns that change.
RecordBuilder::RecordBuilder(const XiDbTableImp& table) : table_(table), cells_(table.GetFieldCount()) {}

XiValue RecordBuilder::NewValue(int32_t column) const {
    // The value takes the type of the column's own field, whichever setter fills it afterwards.
    return XiValue(XiMake<XiValueImp>(table_.FieldAt(column)->ValueType()));
}

// Finds a value for the text in three steps: the cell's present text, then the texts this column
// has had before, then a new value. Records with equal text in a column thus share one value
// object, so a value handed out must not be changed in place. A domain name used by 500 fields is
// stored into a value once.
void RecordBuilder::SetText(int32_t column, const XiString& text) {
    Cell& cell = cells_[static_cast<size_t>(column)];
    const std::string_view key(text.c_str(), static_cast<size_t>(text.GetLength()));
    if (cell.kind == kText &&
        std::string_view(cell.text.c_str(), static_cast<size_t>(cell.text.GetLength())) == key)
        return;
    // Kind, text and value have to change together, since the next call compares the first two to
    // decide that the third still fits.
    cell.kind = kText;
    cell.text = text;
    auto found = cell.texts.find(key);
    if (found != cell.texts.end()) {
        cell.value = found->second.second;
        return;
    }
    cell.value = NewValue(column);
    (void)cell.value->SetFromData(kXiTypeVarString, text.c_str());
    // The key points into the text kept beside it.
    cell.texts.emplace(std::string_view(cell.text.c_str(), key.size()),
                       std::make_pair(cell.text, cell.value));
}

void RecordBuilder::SetNumber(int32_t column, int32_t number) {
    // Narrowed before the comparison, so that the number compared, the key of the map and the
    // stored data are the same 16-bit number.
    const int16_t shortNumber = static_cast<int16_t>(number);
    Cell& cell = cells_[static_cast<size_t>(column)];
    if (cell.kind == kNumber && cell.number == shortNumber)
        return;
    cell.kind = kNumber;
    cell.number = shortNumber;
    // Indexing the map adds an empty handle for a number not met before; the test below then fills
    // it in place through the reference.
    XiValue& made = cell.numbers[shortNumber];
    if (made.IsEmpty()) {
        made = NewValue(column);
        (void)made->SetFromData(kXiTypeShortInt, &shortNumber);
    }
    cell.value = made;
}

// Works like SetNumber, with 1 for true and 0 for false, and keeps its values in the same map. One
// column must therefore be set either with flags or with numbers, not with both.
void RecordBuilder::SetFlag(int32_t column, bool flag) {
    Cell& cell = cells_[static_cast<size_t>(column)];
    if (cell.kind == kFlag && cell.number == (flag ? 1 : 0))
        return;
    cell.kind = kFlag;
    cell.number = flag ? 1 : 0;
    XiValue& made = cell.numbers[cell.number];
    if (made.IsEmpty()) {
        made = NewValue(column);
        (void)made->StoreBoolean(flag);
    }
    cell.value = made;
}

// Gives the record as an array of one value per column, made with new[] and not kept here, so it
// belongs to whoever receives it. AddDatabaseRows of the fields table passes it straight to
// InsertValues. The array is new each time, but its entries share the value objects of the cells.
XiValue* RecordBuilder::Make() {
    auto* values = new XiValue[cells_.size()];
    for (size_t i = 0; i < cells_.size(); ++i) {
        // A column that was not set gets a fresh value of its type, and the cell keeps it for the
        // records after this one.
        if (cells_[i].value.IsEmpty())
            cells_[i].value = NewValue(static_cast<int32_t>(i));
        values[i] = cells_[i].value;
    }
    return values;
}

} // namespace systable

using systable::SetFlag;
using systable::SetNumber;
using systable::SetText;

// --- The base -------------------------------------------------------------------------------

XiCvSystemTableImp::XiCvSystemTableImp(const char* name, XiDbDatabaseImp* database)
    : XiDbMemoryTableImp(XiString(name), database, false) {
    // The Hidden column of DatabaseTables reads this flag back when a system table is itself
    // listed there.
    SetHidden(true);
}

void XiCvSystemTableImp::MakeColumns(const Column* columns, int32_t count, int32_t keyParts,
                                     bool clearAllowNull) {
    // The key is made of the first keyParts columns: 2 for DatabaseTables gives DatabaseName and
    // TableName. The list holds four positions, so a longer key, or one that skips a column, needs
    // the overload below.
    static constexpr int32_t kLeading[] = {0, 1, 2, 3};
    assert(keyParts <= 4);
    MakeColumns(columns, count, kLeading, keyParts, clearAllowNull);
}

void XiCvSystemTableImp::MakeColumns(const Column* columns, int32_t count, const int32_t* keyColumns,
                                     int32_t keyParts, bool clearAllowNull) {
    XiDbDomain domains[3]; // VarString, ShortInt, Boolean; made when first used
    auto domainOf = [&](int32_t typeCode) -> XiDbDomain& {
        // Columns with the same type code share one domain; the fifteen columns of DatabaseFields
        // need just three. The last slot takes whatever is neither VarString nor ShortInt, so a
        // fourth column type would need a slot of its own.
        XiDbDomain& slot = domains[typeCode == kXiTypeVarString ? 0 : (typeCode == kXiTypeShortInt ? 1 : 2)];
        if (slot.IsEmpty())
            slot = XiMake<XiDbDomainImp>(XiString(), typeCode, 0);
        return slot;
    };
    for (int32_t i = 0; i < count; ++i) {
        auto field =
            XiMake<XiDbFieldImp>(XiString(columns[i].name), XiValueType(domainOf(columns[i].typeCode)));
        // The call stays outside the assert, since an assert and everything inside it vanish when
        // NDEBUG is defined. The same goes for AddKey below.
        const bool added = AddField(field, true);
        assert(added);
        (void)added;
    }
    // The key comes after the fields, because its parts are looked up by position among the fields
    // already added.
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    for (int32_t i = 0; i < keyParts; ++i)
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(FieldAt(keyColumns[i])), false));
    const bool keyed = AddKey(key);
    assert(keyed);
    (void)keyed;
    if (clearAllowNull)
        ClearAllowNull();
}

void XiCvSystemTableImp::ClearAllowNull() {
    // Reaches the fields present at the time of the call, so it has to follow the adding of
    // columns.
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        FieldAt(i)->SetAllowNull(false);
}

// Loads the rows once; later calls return at the first test. A change to a database after the load
// therefore does not come in through here, but through an update of the stored row such as
// RefreshDatabaseRow makes.
void XiCvSystemTableImp::Refresh() {
    if (filled_)
        return;
    // Set before loading: a range made while the rows load does not load again.
    filled_ = true;
    ClearIndexLists();
    XiCvApplication* application = XiCvApplication::Get();
    // The flag is already set here, so without an application the table counts as filled and has
    // no rows.
    if (!application)
        return;
    auto addAll = [this](const XiCvContextImp& context) {
        for (int32_t i = 0; i < context.GetDatabaseCount(); ++i) {
            XiDbDatabaseImp* database = context.DatabaseAt(i);
            // A database without a name gets no rows, and its name is the leading key column in
            // each table that loads this way.
            if (database && !database->GetName().IsEmpty())
                AddDatabaseRows(*database);
        }
    };
    // The databases of the report context are read before those of the root context. Either
    // context may be missing, and the other is still read.
    XiCvContext further;
    application->GetReportContext(further);
    if (further.IsSet())
        addAll(*further);
    if (application->GetRootContext().IsSet())
        addAll(*application->GetRootContext());
}

// Answers whether a write must be stopped, and reports the error itself, so it is to be called
// once for each attempt. During an internal write it answers false and reports nothing.
bool XiCvSystemTableImp::Refused() {
    if (internalWrite_)
        return false;
    XiString message;
    LookupString(message, kMsgSystemTableWrite);
    ReportError(kErrSystemTableWrite, message);
    return true;
}

void XiCvSystemTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                     const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    // The rows must be there before the range is made, or the first range over the table would
    // have nothing to walk.
    Refresh();
    XiDbMemoryTableImp::CreateRange(out, arguments);
}

// The answer of Refused is ignored because the call is there for its error report. The table is
// not emptied this way even while an internal write is running.
bool XiCvSystemTableImp::DeleteAll() {
    (void)Refused();
    return false;
}

bool XiCvSystemTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                    const XiHandleBase& extra) {
    Refresh();
    return XiDbMemoryTableImp::FindRecord(index, key, out, extra);
}

bool XiCvSystemTableImp::FindRecordAlt(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                       const XiHandleBase& extra) {
    Refresh();
    return XiDbMemoryTableImp::FindRecordAlt(index, key, out, extra);
}

bool XiCvSystemTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    // Refused stands first in the condition, so a refused write does not reach the memory table.
    // UpdatePhysical and DeletePhysical work the same way.
    return !Refused() && XiDbMemoryTableImp::InsertPhysical(row, keepGivenKey);
}

bool XiCvSystemTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    return !Refused() && XiDbMemoryTableImp::UpdatePhysical(oldRow, newRow);
}

bool XiCvSystemTableImp::DeletePhysical(const XiDbRowImp& row) {
    return !Refused() && XiDbMemoryTableImp::DeletePhysical(row);
}

namespace {
// Sets the flag for the life of one internal write.
class InternalWrite {
public:
    // Raising the flag in a constructor leaves the lowering to the destructor, which runs on every
    // way out of the block, an exception included.
    explicit InternalWrite(bool& flag) : flag_(flag) { flag_ = true; }
    // The flag goes to false and not back to an earlier state, so an internal write must not be
    // wrapped around another one on the same table.
    ~InternalWrite() { flag_ = false; }
    // A copy would lower the flag when it is destroyed, while the write it was made for may still
    // be running.
    InternalWrite(const InternalWrite&) = delete;
    InternalWrite& operator=(const InternalWrite&) = delete;

private:
    bool& flag_;
};
} // namespace

// Goes in through InsertRecord and not straight to the physical insert; the raised flag makes the
// InsertPhysical override let the row pass. UpdateInternal and DeleteInternal follow the same
// pattern with their own record calls.
bool XiCvSystemTableImp::InsertInternal(XiDbRowImp& row, bool keepGivenKey) {
    InternalWrite writing(internalWrite_);
    return InsertRecord(row, keepGivenKey);
}

bool XiCvSystemTableImp::UpdateInternal(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    InternalWrite writing(internalWrite_);
    return UpdateRecord(oldRow, newRow);
}

bool XiCvSystemTableImp::DeleteInternal(const XiDbRowImp& row, const XiHandleBase& client) {
    InternalWrite writing(internalWrite_);
    return DeleteRecord(row, client);
}

// Reads a row back by the primary key: row brings the key cells and also receives the result.
// Naming the memory table's FindRecord goes round the override, so this call does not start a
// load.
bool XiCvSystemTableImp::ReadStored(XiDbRowImp& row) {
    XiDbIndex primary;
    GetIndex(primary, 0);
    return XiDbMemoryTableImp::FindRecord(primary, row, row, XiHandleBase());
}

// Calls the memory table's update directly, which goes round the refusal without raising the
// internal-write flag, and then sends the change notice itself.
void XiCvSystemTableImp::ReplaceAndNotify(const XiDbRowImp& before, XiDbRowImp& after) {
    // A row that is not stored is refused (209/2050) and nobody hears of a
    // change that did not happen.
    if (!XiDbMemoryTableImp::UpdatePhysical(before, after))
        return;
    XiDbChangeEntry entry(kXiDbChangeUpdate, XiDbTable(this), &before, &after, XiHandleBase());
    NotifyChange(entry);
}

// --- DatabaseSchemas -----------------------------------------------------------------------

namespace {
// The values are column positions and must run in the same order as kSchemasColumns:
// kSchemaTableCount is 3, and the entry at position 3 is TableCount. A column put into one list
// alone would shift the cells after it. The same rule binds the other column enums below to their
// lists.
enum SchemasColumn : int32_t {
    kSchemaDatabaseName,
    kSchemaDomainCount,
    kSchemaFileName,
    kSchemaTableCount,
    kSchemaVersion,
    kSchemaOpen,
    kSchemaHidden,
    kSchemaDefault,
};
constexpr XiCvSystemTableImp::Column kSchemasColumns[] = {
    {"DatabaseName", kXiTypeVarString}, {"DomainCount", kXiTypeShortInt}, {"FileName", kXiTypeVarString},
    {"TableCount", kXiTypeShortInt},    {"Version", kXiTypeVarString},    {"Open", kXiTypeBoolean},
    {"Hidden", kXiTypeBoolean},         {"Default", kXiTypeBoolean},
};

// The three cells that follow the database's opening and closing.
void SetOpenState(XiDbRowImp& row, const XiDbDatabaseImp& database) {
    // Shared by the load and by RefreshDatabaseRow, so that both fill these cells alike.
    SetText(row, kSchemaFileName, database.GetFileName());
    SetFlag(row, kSchemaOpen, database.IsOpen());
    SetFlag(row, kSchemaDefault, database.Options().IsWorkDatabase());
}
} // namespace

XiCvSchemasTableImp::XiCvSchemasTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseSchemas", database) {
    DefineColumns();
}

void XiCvSchemasTableImp::DefineColumns() {
    MakeColumns(kSchemasColumns, std::size(kSchemasColumns), 1);
}

void XiCvSchemasTableImp::AddDatabaseRows(XiDbDatabaseImp& database) {
    XiDbRowImp row(*this);
    SetText(row, kSchemaDatabaseName, database.GetName());
    SetNumber(row, kSchemaDomainCount, database.Domains().GetCount());
    SetNumber(row, kSchemaTableCount, database.Tables().GetCount());
    SetText(row, kSchemaVersion, database.GetVersion());
    SetFlag(row, kSchemaHidden, database.IsHidden());
    SetOpenState(row, database);
    Store(row);
}

void XiCvSchemasTableImp::RefreshDatabaseRow(const XiString& databaseName) {
    XiCvSchemasTableImp* table = Current();
    // Before the first load there is no row to update, and the load will read the state as it is
    // then.
    if (!table || !table->IsFilled())
        return;
    XiCvContextImp* root = RootContext();
    // The search starts at the root context, so a name that cannot be found from there leaves the
    // table as it is.
    XiDbDatabaseImp* database = root ? FindDatabaseOf(root, databaseName) : nullptr;
    if (!database)
        return;
    // The row is picked by its DatabaseName cell, and the function passed in writes the new state
    // into it. The counts and the version keep the values of the load.
    table->ChangeStoredRow(kSchemaDatabaseName, databaseName,
                           [&](XiDbRowImp& row) { SetOpenState(row, *database); });
}

// --- DatabaseTables ------------------------------------------------------------------------

namespace {
enum TablesColumn : int32_t {
    kTablesDatabaseName,
    kTablesTableName,
    kTablesFieldCount,
    kTablesForeignKeyCount,
    kTablesIndexCount,
    kTablesKeyCount,
    kTablesTableIndex,
    kTablesHidden,
    kTablesGlobal,
};
constexpr XiCvSystemTableImp::Column kTablesColumns[] = {
    {"DatabaseName", kXiTypeVarString},   {"TableName", kXiTypeVarString}, {"FieldCount", kXiTypeShortInt},
    {"ForeignKeyCount", kXiTypeShortInt}, {"IndexCount", kXiTypeShortInt}, {"KeyCount", kXiTypeShortInt},
    {"TableIndex", kXiTypeShortInt},      {"Hidden", kXiTypeBoolean},      {"Global", kXiTypeBoolean},
};
} // namespace

XiCvTablesTableImp::XiCvTablesTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseTables", database) {
    DefineColumns();
}

void XiCvTablesTableImp::DefineColumns() {
    MakeColumns(kTablesColumns, std::size(kTablesColumns), 2);
}

void XiCvTablesTableImp::AddDatabaseRows(XiDbDatabaseImp& database) {
    // One row serves all tables of the database. DatabaseName is set once, and the loop sets each
    // of the other cells before Store, so nothing is left over from the table before.
    XiDbRowImp row(*this);
    SetText(row, kTablesDatabaseName, database.GetName());
    // Made anew for each database, since table positions start again at 0 in each.
    FirstIndexByName tableIndexes;
    for (int32_t t = 0; t < database.Tables().GetCount(); ++t) {
        const XiDbTableImp& table = *database.Tables().At(t);
        SetText(row, kTablesTableName, table.GetName());
        SetNumber(row, kTablesFieldCount, table.GetFieldCount());
        SetNumber(row, kTablesForeignKeyCount, table.ForeignKeys().GetCount());
        SetNumber(row, kTablesIndexCount, table.GetIndexCount());
        SetNumber(row, kTablesKeyCount, table.GetKeyCount());
        // The number stored is the position that a lookup by name answers. It differs from t when
        // an earlier table has the same name apart from case.
        SetNumber(row, kTablesTableIndex, TableIndexOf(tableIndexes, database, table, t));
        SetFlag(row, kTablesHidden, table.IsHidden());
        // Every table kind is global.
        SetFlag(row, kTablesGlobal, true);
        Store(row);
    }
}

// --- DatabaseFields ------------------------------------------------------------------------

namespace {
enum FieldsColumn : int32_t {
    kFieldsDatabaseName,
    kFieldsTableName,
    kFieldsFieldName,
    kFieldsAllowNull,
    kFieldsDataType,
    kFieldsDescription,
    kFieldsDomainName,
    kFieldsFieldIndex,
    kFieldsHeading,
    kFieldsLength,
    kFieldsPrecision,
    kFieldsScientific,
    kFieldsTableIndex,
    kFieldsHidden,
    kFieldsWidth,
};
constexpr XiCvSystemTableImp::Column kFieldsColumns[] = {
    {"DatabaseName", kXiTypeVarString}, {"TableName", kXiTypeVarString}, {"FieldName", kXiTypeVarString},
    {"AllowNull", kXiTypeBoolean},      {"DataType", kXiTypeShortInt},   {"Description", kXiTypeVarString},
    {"DomainName", kXiTypeVarString},   {"FieldIndex", kXiTypeShortInt}, {"Heading", kXiTypeVarString},
    {"Length", kXiTypeShortInt},        {"Precision", kXiTypeShortInt},  {"Scientific", kXiTypeBoolean},
    {"TableIndex", kXiTypeShortInt},    {"Hidden", kXiTypeBoolean},      {"Width", kXiTypeShortInt},
};
} // namespace

XiCvFieldsTableImp::XiCvFieldsTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseFields", database) {
    DefineColumns();
}

void XiCvFieldsTableImp::DefineColumns() {
    MakeColumns(kFieldsColumns, std::size(kFieldsColumns), 3);
}

// Takes the width from the first source that has one: an explicit display width as it stands, then
// the length in a domain's validation rules times 8, then the type's display width times 8. A
// length of 20 gives 160; without such a length a display width of 10 gives 80.
int32_t XiCvFieldsTableImp::WidthOf(const XiValueTypeImp& type) {
    if (type.HasExplicitWidth())
        return type.GetDisplayWidth();
    // The kind is tested before the cast, because validation rules are asked of a domain and not
    // of a plain value type.
    if (type.IsKindOf(XiDbDomainImp::StaticTypeId())) {
        const XiHandle<XiImp>& rules = static_cast<const XiDbDomainImp&>(type).GetValidateDef();
        if (rules.HoldsKind<XiDbValidateDefImp>()) {
            const int32_t characters = static_cast<const XiDbValidateDefImp*>(rules.Get())->GetLength();
            // A length of zero or less counts as no length, and the last line decides instead.
            if (characters > 0)
                return kPixelsPerCharacter * characters;
        }
    }
    return kPixelsPerCharacter * type.GetDisplayWidth();
}

void XiCvFieldsTableImp::AddDatabaseRows(XiDbDatabaseImp& database) {
    // One record per field of every table: the largest of the system tables,
    // so its records are built as values without a row between.
    systable::RecordBuilder record(*this);
    record.SetText(kFieldsDatabaseName, database.GetName());
    FirstIndexByName tableIndexes;
    for (int32_t t = 0; t < database.Tables().GetCount(); ++t) {
        const XiDbTableImp& table = *database.Tables().At(t);
        // Table name and table index are set once per table; the builder repeats them in the
        // record of each field.
        record.SetText(kFieldsTableName, table.GetName());
        record.SetNumber(kFieldsTableIndex, TableIndexOf(tableIndexes, database, table, t));
        // Field positions are counted per table, so each table begins with no names seen.
        FirstIndexByName fieldIndexes;
        for (int32_t f = 0; f < table.GetFieldCount(); ++f) {
            const XiDbFieldImp& field = *table.FieldAt(f);
            const XiValueTypeImp& type = *field.ValueType();
            record.SetText(kFieldsFieldName, field.GetName());
            record.SetFlag(kFieldsAllowNull, field.AllowsNull());
            record.SetNumber(kFieldsDataType, type.GetTypeCode());
            record.SetText(kFieldsDescription, field.GetDescription());
            record.SetText(kFieldsDomainName, type.GetName());
            record.SetNumber(kFieldsFieldIndex,
                             fieldIndexes.Next(field.GetName(), f, [&](const XiString& name) {
                                 return table.FindFieldIndex(name);
                             }));
            record.SetText(kFieldsHeading, field.GetHeading());
            record.SetNumber(kFieldsLength, type.GetLength());
            record.SetNumber(kFieldsPrecision, type.GetDecimals());
            record.SetFlag(kFieldsScientific, type.GetGeneralFormat());
            record.SetFlag(kFieldsHidden, field.IsHidden());
            record.SetNumber(kFieldsWidth, WidthOf(type));
            (void)InsertValues(record.Make());
        }
    }
}

// --- DatabasePrimaryKeys ---------------------------------------------------------------------

namespace {
enum KeysColumn : int32_t {
    kKeysDatabaseName,
    kKeysTableName,
    kKeysKeyPart,
    kKeysFieldName,
    kKeysSequential,
    kKeysTableIndex,
};
constexpr XiCvSystemTableImp::Column kKeysColumns[] = {
    {"DatabaseName", kXiTypeVarString}, {"TableName", kXiTypeVarString}, {"KeyPart", kXiTypeShortInt},
    {"FieldName", kXiTypeVarString},    {"Sequential", kXiTypeBoolean},  {"TableIndex", kXiTypeShortInt},
};

// The name of the field a part of a key, index or foreign key refers to.
const XiString& FieldNameOf(const XiDbIndexFieldImp& part) {
    return part.GetField()->GetName();
}
} // namespace

XiCvKeysTableImp::XiCvKeysTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabasePrimaryKeys", database) {
    DefineColumns();
}

void XiCvKeysTableImp::DefineColumns() {
    // The third key column is KeyPart, so each part of a table's key has a row of its own.
    MakeColumns(kKeysColumns, std::size(kKeysColumns), 3);
}

void XiCvKeysTableImp::AddDatabaseRows(XiDbDatabaseImp& database) {
    XiDbRowImp row(*this);
    SetText(row, kKeysDatabaseName, database.GetName());
    FirstIndexByName tableIndexes;
    for (int32_t t = 0; t < database.Tables().GetCount(); ++t) {
        const XiDbTableImp& table = *database.Tables().At(t);
        // Taken for a table without key too: a later name may repeat its own.
        const int32_t tableIndex = TableIndexOf(tableIndexes, database, table, t);
        const XiDbKeyImp* key = table.PrimaryKey();
        // A table without a primary key gives no rows at all.
        if (!key)
            continue;
        SetText(row, kKeysTableName, table.GetName());
        SetFlag(row, kKeysSequential, key->IsSequential());
        SetNumber(row, kKeysTableIndex, tableIndex);
        for (int32_t p = 0; p < key->GetPartCount(); ++p) {
            // Parts are numbered from 1: a key of two fields gives two rows, with KeyPart 1 and 2.
            SetNumber(row, kKeysKeyPart, p + 1);
            SetText(row, kKeysFieldName, FieldNameOf(*key->PartAt(p)));
            Store(row);
        }
    }
}

// --- DatabaseIndexes -----------------------------------------------------------------------

namespace {
enum IndexesColumn : int32_t {
    kIndexesDatabaseName,
    kIndexesTableName,
    kIndexesIndexName,
    kIndexesIndexPart,
    kIndexesFieldName,
    kIndexesUnique,
    kIndexesTableIndex,
};
constexpr XiCvSystemTableImp::Column kIndexesColumns[] = {
    {"DatabaseName", kXiTypeVarString}, {"TableName", kXiTypeVarString}, {"IndexName", kXiTypeVarString},
    {"IndexPart", kXiTypeShortInt},     {"FieldName", kXiTypeVarString}, {"Unique", kXiTypeBoolean},
    {"TableIndex", kXiTypeShortInt},
};
// The index of the primary key under its usual name, which the list leaves out.
constexpr const char* kPrimaryIndexName = "Primary";
} // namespace

XiCvIndexesTableImp::XiCvIndexesTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseIndexes", database) {
    DefineColumns();
}

void XiCvIndexesTableImp::DefineColumns() {
    // All four leading columns are needed: a table may have several indexes and an index several
    // parts, so the first three would repeat.
    MakeColumns(kIndexesColumns, std::size(kIndexesColumns), 4);
}

void XiCvIndexesTableImp::AddDatabaseRows(XiDbDatabaseImp& database) {
    XiDbRowImp row(*this);
    SetText(row, kIndexesDatabaseName, database.GetName());
    const XiString primary(kPrimaryIndexName);
    FirstIndexByName tableIndexes;
    for (int32_t t = 0; t < database.Tables().GetCount(); ++t) {
        const XiDbTableImp& table = *database.Tables().At(t);
        SetText(row, kIndexesTableName, table.GetName());
        SetNumber(row, kIndexesTableIndex, TableIndexOf(tableIndexes, database, table, t));
        XiHandleArrayConstIterator it = table.GetIndexIterator();
        for (bool more = it.First(); more; more = it.Next()) {
            const XiDbIndexImp& index = *it.CurrentAs<XiDbIndexImp>();
            // The name alone decides: an index called Primary is left out, and one with another
            // name is listed whatever fields it has.
            if (index.GetName().Equals(primary))
                continue;
            // Name and uniqueness are set once per index; the inner loop changes just the part
            // number and the field. An index without parts stores no row.
            SetText(row, kIndexesIndexName, index.GetName());
            SetFlag(row, kIndexesUnique, index.IsUnique());
            for (int32_t p = 0; p < index.GetPartCount(); ++p) {
                SetNumber(row, kIndexesIndexPart, p + 1);
                SetText(row, kIndexesFieldName, FieldNameOf(*index.PartAt(p)));
                Store(row);
            }
        }
    }
}

// --- DatabaseForeignKeys ---------------------------------------------------------------------

namespace {
enum ForeignKeysColumn : int32_t {
    kForeignDatabaseName,
    kForeignChildTableName,
    kForeignKeyName,
    kForeignParentTableName,
    kForeignKeyPart,
    kForeignFieldName,
    kForeignTableIndex,
};
constexpr XiCvSystemTableImp::Column kForeignKeysColumns[] = {
    {"DatabaseName", kXiTypeVarString},   {"ChildTableName", kXiTypeVarString},
    {"ForeignKeyName", kXiTypeVarString}, {"ParentTableName", kXiTypeVarString},
    {"KeyPart", kXiTypeShortInt},         {"FieldName", kXiTypeVarString},
    {"TableIndex", kXiTypeShortInt},
};
} // namespace

XiCvForeignKeysTableImp::XiCvForeignKeysTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseForeignKeys", database) {
    DefineColumns();
}

void XiCvForeignKeysTableImp::DefineColumns() {
    // The positions are 0, 1, 2 and 4. ParentTableName, at 3, lies between the key columns without
    // belonging to the key, so the overload that takes the leading columns does not fit here.
    static constexpr int32_t kKey[] = {kForeignDatabaseName, kForeignChildTableName, kForeignKeyName,
                                       kForeignKeyPart};
    MakeColumns(kForeignKeysColumns, std::size(kForeignKeysColumns), kKey, 4);
}

void XiCvForeignKeysTableImp::AddDatabaseRows(XiDbDatabaseImp& database) {
    XiDbRowImp row(*this);
    SetText(row, kForeignDatabaseName, database.GetName());
    FirstIndexByName tableIndexes;
    for (int32_t t = 0; t < database.Tables().GetCount(); ++t) {
        const XiDbTableImp& table = *database.Tables().At(t);
        SetText(row, kForeignChildTableName, table.GetName());
        SetNumber(row, kForeignTableIndex, TableIndexOf(tableIndexes, database, table, t));
        XiHandleArrayConstIterator it = table.GetForeignKeyIterator();
        for (bool more = it.First(); more; more = it.Next()) {
            const XiDbForeignKeyImp& foreignKey = *it.CurrentAs<XiDbForeignKeyImp>();
            const XiDbTableImp* parent = foreignKey.ReferencedTable();
            // Without a referenced table there is no name for ParentTableName, so such a foreign
            // key is left out.
            if (!parent)
                continue;
            SetText(row, kForeignKeyName, foreignKey.GetName());
            SetText(row, kForeignParentTableName, parent->GetName());
            for (int32_t p = 0; p < foreignKey.GetPartCount(); ++p) {
                SetNumber(row, kForeignKeyPart, p + 1);
                SetText(row, kForeignFieldName, FieldNameOf(*foreignKey.PartAt(p)));
                Store(row);
            }
        }
    }
}

// --- Resources -----------------------------------------------------------------------------

namespace {
constexpr XiCvSystemTableImp::Column kResourcesColumns[] = {{"ResourceName", kXiTypeVarString}};
}

XiCvResourcesTableImp::XiCvResourcesTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("Resources", database) {
    DefineColumns();
}

void XiCvResourcesTableImp::DefineColumns() {
    // The one column keeps taking null.
    MakeColumns(kResourcesColumns, 1, 1, false);
}

// Replaces the base load, which walks databases: the rows here come from the resource list of a
// project, one for each resource.
void XiCvResourcesTableImp::Refresh() {
    if (IsFilled())
        return;
    // Marked before anything is read, as in the base, so the early returns below also leave the
    // table filled, with no rows.
    MarkFilled();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, XiString());
    if (project.IsEmpty())
        return;
    XiDbRowImp row(*this);
    for (int32_t i = 0; i < project->GetResourceCount(); ++i) {
        // The call below asks for all three variables, but the table keeps just the name.
        XiString name, timestamp;
        uint8_t isString = 0;
        project->GetResourceNameAt(i, name, isString, timestamp);
        SetText(row, 0, name);
        Store(row);
    }
}

// --- Connections ---------------------------------------------------------------------------

namespace {
enum ConnectionsColumn : int32_t { kConnectionsAppName, kConnectionsCount };
constexpr XiCvSystemTableImp::Column kConnectionsColumns[] = {
    {"AppName", kXiTypeVarString},
    {"ConnectionCount", kXiTypeShortInt},
};
constexpr const char* kAppServerName = "AppServer";
constexpr const char* kAppServerLogin = "qnas/qnas";
constexpr const char* kApplicationTable = "Application";
constexpr const char* kAppNameColumn = "AppName";

// "AppServer" of the root context, opened, and its table "Application";
// opened tells whether this opening opened it (and the caller closes it
// again). False, with nothing open, when any of it is missing.
bool OpenAppServer(XiDbDatabase& database, XiDbTable& table, bool& opened) {
    // Cleared first, so that a false answer leaves the caller nothing to close.
    opened = false;
    XiCvContextImp* root = RootContext();
    XiDbDatabaseImp* found = root ? FindDatabaseOf(root, XiString(kAppServerName)) : nullptr;
    // The lookup ignores case; only the exact name is the server's database.
    if (!found || !found->GetName().Equals(XiString(kAppServerName)))
        return false;
    database = XiDbDatabase(found);
    // A database that is open already is used as it is, and opened stays false, so that the caller
    // will not close it.
    if (!database->IsOpen()) {
        if (!database->Open(XiString(kAppServerLogin), XiString(), XiString(), XiString()))
            return false;
        opened = true;
    }
    database->FindTable(table, XiString(kApplicationTable));
    if (table.IsSet())
        return true;
    // A missing table undoes what this call did and no more: the database is closed if it was
    // opened here, and stays open if it was open before.
    if (opened)
        (void)database->Close(true);
    opened = false;
    return false;
}

// Closes "AppServer" again when the load opened it; a database the project
// had open stays open.
void CloseAppServer(const XiDbDatabase& database, bool opened) {
    if (opened)
        (void)database->Close(true);
}

// A row group of one access row over the table and a plain range over it.
XiDbRowGroup GroupOver(XiDbTableImp& table) {
    return XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(table.GetName(), table));
}
// A row of the same columns holding the row's values.
XiDbRow CopyOf(const XiDbRowImp& row) {
    // A walk over a range writes each record into the same row, so a row to be kept past the next
    // step needs values of its own.
    auto copy = XiMake<XiDbRowImp>(row);
    copy->CopyValuesFrom(row);
    return copy;
}
XiDbRange RangeOver(XiDbTableImp& table, const XiDbRowGroup& group) {
    XiDbRange range;
    // The group given here is the one the callers pass to MoveFirst and MoveNext, which put each
    // record into its row.
    table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    return range;
}
} // namespace

XiCvConnectionsTableImp::XiCvConnectionsTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("Connections", database) {
    DefineColumns();
}

void XiCvConnectionsTableImp::DefineColumns() {
    MakeColumns(kConnectionsColumns, std::size(kConnectionsColumns), 1);
}

void XiCvConnectionsTableImp::Refresh() {
    if (IsFilled())
        return;
    XiDbDatabase server;
    XiDbTable applications;
    bool opened = false;
    // When the server's table cannot be reached the method returns before MarkFilled, so the next
    // use of the table tries again.
    if (!OpenAppServer(server, applications, opened))
        return;
    XiDbRowImp row(*this);
    ClearIndexLists();
    XiDbRowGroup group = GroupOver(*applications);
    XiDbRange range = RangeOver(*applications, group);
    // Each application starts with no connections; the cell is set once and goes into every stored
    // row.
    SetNumber(row, kConnectionsCount, 0);
    // The column belongs to the group that the range moves through, so one lookup is enough and
    // its value changes with each step.
    const XiDbColumn appName = group->FindColumn(XiString(kAppNameColumn), false);
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        if (appName.IsSet())
            (void)row.ColumnAt(kConnectionsAppName)->GetValue()->AssignFrom(appName->GetValue());
        Store(row);
    }
    // The range is given up before the database it reads from may be closed.
    range.Reset();
    CloseAppServer(server, opened);
    MarkFilled();
}

// Adds step to the count in the row of one application. A count of 2 with step -1 becomes 1, and a
// null count with step 1 becomes 1 as well.
void XiCvConnectionsTableImp::ChangeCount(const XiString& applicationName, int32_t step) {
    XiCvConnectionsTableImp* table = Current();
    if (!table)
        return;
    table->ChangeStoredRow(kConnectionsAppName, applicationName, [&](XiDbRowImp& row) {
        SetNumber(row, kConnectionsCount, systable::NumberOf(row, kConnectionsCount) + step);
    });
}

void XiCvConnectionsTableImp::ConnectionOpened(const XiString& applicationName) {
    ChangeCount(applicationName, 1);
}

void XiCvConnectionsTableImp::ConnectionClosed(const XiString& applicationName) {
    ChangeCount(applicationName, -1);
}

// Brings the list of applications in line with the server and keeps the counts of those that
// remain. If the table holds A and B and the server now lists B and C, then A is deleted, C is
// added with 0 and B keeps its count.
void XiCvConnectionsTableImp::Synchronise() {
    XiCvConnectionsTableImp* table = Current();
    if (!table)
        return;
    // A table not yet loaded needs no comparison, because the load reads the server's present
    // list.
    if (!table->IsFilled()) {
        table->Refresh();
        return;
    }
    XiDbDatabase server;
    XiDbTable applications;
    bool opened = false;
    if (!OpenAppServer(server, applications, opened))
        return;
    XiDbRowGroup serverGroup = GroupOver(*applications);
    XiDbRowGroup ownGroup = GroupOver(*table);
    const XiDbColumn serverName = serverGroup->FindColumn(XiString(kAppNameColumn), false);
    // The two rows take turns as record and search key: in the first walk ownRow holds the record
    // and serverRow the key, in the second it is the other way round. Both are references into the
    // groups, which must outlive them.
    XiDbRowImp& serverRow = *serverGroup->GetFirstRow();
    XiDbRowImp& ownRow = *ownGroup->GetFirstRow();
    XiDbIndex serverIndex, ownIndex;
    // Each table is searched through its own primary index.
    if (applications->GetIndexCount() > 0)
        applications->GetIndex(serverIndex, 0);
    table->GetIndex(ownIndex, 0);
    if (serverName.IsSet()) {
        // Rows whose application went; read first, deleted afterwards, so
        // that the walk does not run over the rows it removes.
        std::vector<XiDbRow> gone;
        XiDbRange own = RangeOver(*table, ownGroup);
        for (bool more = own.IsSet() && own->MoveFirst(*ownGroup); more; more = own->MoveNext(*ownGroup)) {
            (void)serverName->GetValue()->AssignFrom(ownRow.ColumnAt(kConnectionsAppName)->GetValue());
            // The result goes into a row of its own, so that the search does not write over the
            // key row.
            XiDbRowImp found(serverRow);
            if (serverIndex.IsEmpty() ||
                !applications->FindRecord(serverIndex, serverRow, found, XiHandleBase()))
                gone.push_back(CopyOf(ownRow));
        }
        // The walk has to end before the deletion below, so that no range is open over rows that
        // go.
        own.Reset();
        if (!gone.empty() && table->GetDatabase()) {
            // Record changes of a table of a database run inside a level.
            XiDbDatabaseImp& own = *table->GetDatabase();
            (void)own.BeginTransaction(false);
            for (const XiDbRow& row : gone)
                (void)table->DeleteInternal(*row, XiHandleBase());
            (void)own.EndTransaction(true);
        }
        // Applications that are new.
        XiDbRowImp fresh(*table);
        // Count 0 holds for each new application; the loop changes just the name.
        SetNumber(fresh, kConnectionsCount, 0);
        XiDbRange serverRange = RangeOver(*applications, serverGroup);
        for (bool more = serverRange.IsSet() && serverRange->MoveFirst(*serverGroup); more;
             more = serverRange->MoveNext(*serverGroup)) {
            (void)ownRow.ColumnAt(kConnectionsAppName)->GetValue()->AssignFrom(serverName->GetValue());
            XiDbRowImp found(ownRow);
            // Naming the memory table's method goes round the override and its Refresh, which has
            // nothing to do here because the table is already filled. A found row means the
            // application is known, and its count is left alone.
            if (table->XiDbMemoryTableImp::FindRecord(ownIndex, ownRow, found, XiHandleBase()))
                continue;
            (void)fresh.ColumnAt(kConnectionsAppName)->GetValue()->AssignFrom(serverName->GetValue());
            table->Store(fresh);
        }
    }
    // Neither range is open any more: own was reset, and serverRange ended with the block above.
    CloseAppServer(server, opened);
}

// --- Creation and registration -------------------------------------------------------------

void AddSystemTables(XiDbDatabaseImp& database, bool server) {
    // A server's database gets the connection counts alone; otherwise the seven tables that
    // describe databases and resources are added.
    if (server) {
        (void)database.AddTable(XiMake<XiCvConnectionsTableImp>(&database));
        return;
    }
    (void)database.AddTable(XiMake<XiCvSchemasTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvTablesTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvFieldsTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvKeysTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvIndexesTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvForeignKeysTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvResourcesTableImp>(&database));
}

void RegisterSystemTables() {
    // The present hooks are fetched, one member is changed and the whole set is put back, so the
    // other hooks stay as they were. The service hooks below are handled the same way.
    XiCvContextHooks hooks = GetContextHooks();
    hooks.addSystemTables = AddSystemTables;
    (void)SetContextHooks(hooks);
    XiCvServiceHooks services = GetServiceHooks();
    // Through this hook a database's stored row can be renewed by name, without the caller knowing
    // the table class.
    services.refreshDatabaseRows = XiCvSchemasTableImp::RefreshDatabaseRow;
    (void)SetServiceHooks(services);
}
