/*
 * Finds a context's databases, and the tables and domains in them, by name, and turns definition
 * records read from a resource into live databases. A record enters definitions_ first and then
 * gets its database; OpenDatabases later binds the tables and runs conversions, and
 * ReplaceDatabase puts a database of another engine in a record's place and moves the rows over to
 * it. Name lookups and the default database search this context before those above it, while the
 * work flag on a database marks a default that has no record. The two switches live in the root
 * context, so the whole tree shares them.
 */
#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/unresolved.h"
#include "db/fileeng/kfs_database.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/odbc_settings.h"

namespace {

// Messages of the database side of a context.
constexpr int32_t kXiMsgDatabaseNotMade = 3086;    // code 206
constexpr int32_t kXiMsgDatabaseUnresolved = 3156; // code 106, the database's name
constexpr int32_t kXiErrDatabaseNotMade = 206;

// The type text of the resources that hold a database's schema.
const char* const kSchemaTypeText = "DatabaseSchema";

// Conversion modes: 0 for a database that converts itself on its server.
constexpr int32_t kConvertOnServer = 0;
constexpr int32_t kConvertLocally = 2;

// Splits "a.b" at the first point; false (rest untouched) without one.
bool SplitAtFirstPoint(const XiString& name, XiString& before, XiString& after) {
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return false;
    // The pointer difference is the length of the first part: "Stock.Item" gives 5 characters,
    // "Stock", and then "Item". Only the first point counts, so "a.b.c" gives "a" and "b.c".
    before = XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str()));
    after = XiString(dot + 1);
    return true;
}

bool IsServerHeld(const XiDbDatabaseImp& database) {
    return database.GetDatabaseType() == kXiDbTypeNetwork;
}

// The "Databases" table: one row per database, filled by its user.
void BuildDatabasesTable(XiHandle<XiDbTableImp>& out) {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Databases"), nullptr, false);
    auto name =
        XiMake<XiDbFieldImp>(XiString("Name"), XiValueType(XiMake<XiDbDomainImp>(XiString("Name"), 8)));
    auto stamp = XiMake<XiDbFieldImp>(
        XiString("Timestamp"), XiValueType(XiMake<XiDbDomainImp>(XiString("DateTime"), kXiTypeDateTime, 0)));
    (void)table->AddField(name, true);
    (void)table->AddField(stamp, true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(name), false));
    (void)table->AddKey(key);
    out = table;
}

} // namespace

// --- Lookups ------------------------------------------------------------------------

void XiCvContextImp::GetDatabase(XiDbDatabase& out, int32_t index) const {
    // An index out of range is allowed and leaves the result empty.
    out.Reset();
    if (index >= 0 && index < GetDatabaseCount())
        out = XiDbDatabase(DatabaseAt(index));
}

// The context's own databases come first, so a database here hides one of the same name further
// up. Null means that the whole chain above has none.
XiDbDatabaseImp* XiCvContextImp::FindDatabase(const XiString& name) const {
    if (XiDbDatabaseImp* here = XiDbContextImp::FindDatabase(name))
        return here;
    const XiCvContextImp* above = Above();
    return above ? above->FindDatabase(name) : nullptr;
}

namespace {
// Qualified names of tables and domains: "database.item" in the database of
// that name; a plain name from the fallback when it has it, else from the
// work database.
template <class Out, class Lookup>
void FindQualified(const XiCvContextImp& context, Out& out, const XiString& name, XiDbDatabaseImp* fallback,
                   Lookup lookup) {
    out.Reset();
    XiString databaseName, item;
    XiDbDatabase database;
    if (SplitAtFirstPoint(name, databaseName, item)) {
        // A database named in the text is binding: if no context up the chain has it, the result
        // stays empty and neither the fallback nor the work database is tried.
        database = XiDbDatabase(context.FindDatabase(databaseName));
    } else {
        item = name;
        // For a plain name the fallback wins over the work database. With "Price" in both, the
        // fallback's is returned and the work database is never asked for.
        if (fallback) {
            lookup(*fallback, out, item);
            if (out.IsSet())
                return;
        }
        context.GetWorkDatabase(database);
    }
    if (database.IsSet())
        lookup(*database, out, item);
}
} // namespace

void XiCvContextImp::FindDomain(XiDbDomain& out, const XiString& name, XiDbDatabaseImp* fallback) const {
    FindQualified(*this, out, name, fallback,
                  [](const XiDbDatabaseImp& database, XiDbDomain& found, const XiString& item) {
                      database.FindDomain(found, item);
                  });
}

void XiCvContextImp::LookupDomain(XiDbDomain& out, const XiString& name, XiDbDatabaseImp* database) const {
    FindDomain(out, name, database);
}

void XiCvContextImp::FindTable(XiHandle<XiDbTableImp>& out, const XiString& name,
                               XiDbDatabaseImp* fallback) const {
    FindQualified(*this, out, name, fallback,
                  [](const XiDbDatabaseImp& database, XiHandle<XiDbTableImp>& found, const XiString& item) {
                      database.FindTable(found, item);
                  });
}

// Without a work database the domain is dropped silently, as is a table in AddTableToDefault.
void XiCvContextImp::AddDomain(const XiDbDomain& domain) {
    XiDbDatabase work;
    GetWorkDatabase(work);
    if (work.IsSet())
        (void)work->AddDomain(domain); // a domain of a taken name is dropped
}

void XiCvContextImp::AddTableToDefault(const XiHandle<XiDbTableImp>& table) {
    XiDbDatabase work;
    GetWorkDatabase(work);
    if (work.IsSet())
        (void)work->AddTable(table); // a table of a taken name is dropped
}

void XiCvContextImp::RemoveTableFromDefault(const XiDbTableImp* table) {
    XiDbDatabase work;
    GetWorkDatabase(work);
    if (work.IsSet())
        (void)work->RemoveTable(table);
}

void XiCvContextImp::AddDatabase(const XiDbDatabase& database) {
    XiDbContextImp::AddDatabase(database);
    // The options get the address of the root's flag and not its value; it is the same byte that
    // SetSecondSwitch writes.
    database->Options().SetContextFlag(&Root()->trimFlag_);
}

// Closes the databases but leaves them in the list. The results are dropped, so one that fails to
// close does not keep the rest open.
void XiCvContextImp::CloseDatabases() {
    for (int32_t i = 0; i < GetDatabaseCount(); ++i)
        (void)DatabaseAt(i)->Close(true);
}

void XiCvContextImp::ReleaseDatabases() {
    // Every database is closed before the first one leaves the list. The loop below ends only
    // because each removal shortens the list. The definition records are not touched and keep
    // their own handles.
    CloseDatabases();
    while (GetDatabaseCount() > 0)
        RemoveDatabase(DatabaseAt(GetDatabaseCount() - 1));
}

// --- Flags of the root ----------------------------------------------------------------

bool XiCvContextImp::GetRootSwitch() const {
    return Root()->resolveFlag_ != 0;
}

void XiCvContextImp::SetRootSwitch(bool on) {
    Root()->resolveFlag_ = on ? 1 : 0;
}

namespace {
// Every database of every execution context of the tree works off its
// pending references, depth first, children in list order.
void ResolveTree(XiResScopeImp& scope, const XiCvContextImp& root) {
    // A scope that is not an execution context has no databases to work off, but its children are
    // still visited, since contexts may sit below it.
    if (scope.IsKindOf(XiCvContextImp::StaticTypeId())) {
        const auto& context = static_cast<const XiCvContextImp&>(scope);
        for (int32_t i = 0; i < context.GetDatabaseCount(); ++i)
            context.DatabaseAt(i)->ResolvePendingInContext(&root);
    }
    for (int32_t i = 0; i < scope.GetChildCount(); ++i)
        ResolveTree(*scope.GetChildAt(i), root);
}
} // namespace

// Covers the whole tree below the root, whichever context it is called on, and does nothing while
// the switch is off.
void XiCvContextImp::ApplyRootSwitch() {
    XiCvContextImp* root = Root();
    if (root->resolveFlag_)
        ResolveTree(*root, *root);
}

void XiCvContextImp::ResolvePendingReferencesAtRoot() {
    if (!GetResolveFlag())
        return;
    // Only the root's own databases are worked off here; unlike ApplyRootSwitch, this does not go
    // down into the child contexts.
    XiCvContextImp* root = Root();
    for (int32_t i = 0; i < root->GetDatabaseCount(); ++i)
        root->DatabaseAt(i)->ResolvePendingInContext(root);
}

void XiCvContextImp::GetDatabasesTable(XiHandle<XiDbTableImp>& out) const {
    BuildDatabasesTable(out);
}

void XiCvContextImp::SetSecondSwitch(bool on) {
    Root()->trimFlag_ = on ? 1 : 0;
}

uint8_t* XiCvContextImp::GetSecondSwitch() {
    return &Root()->trimFlag_;
}

// --- Work and default database -----------------------------------------------------------

void XiCvContextImp::FindPreferredDatabase(XiDbDatabase& out) const {
    out.Reset();
    // The search goes to the topmost context before it looks at any list, so every context of a
    // chain gets the same database.
    if (const XiCvContextImp* above = Above()) {
        above->FindPreferredDatabase(out);
        return;
    }
    // A const lookup can thus change the context: the first call on an empty list creates a
    // database. The local handle ends with the block, and the list is what the code below reads.
    if (GetDatabaseCount() == 0) {
        // The plain database enters itself into the list.
        XiDbDatabase made(new XiDbDatabaseImp(XiHandle<XiDbContextImp>(const_cast<XiCvContextImp*>(this))));
    }
    if (GetDatabaseCount() > 0)
        out = XiDbDatabase(DatabaseAt(0));
}

// Looks at this context's list only and takes the first flagged database, so the work flag should
// be cleared on the old default before a new one is flagged.
XiDbDatabaseImp* XiCvContextImp::FlaggedDefault() const {
    for (int32_t i = 0; i < GetDatabaseCount(); ++i)
        if (DatabaseAt(i)->Options().IsWorkDatabase())
            return DatabaseAt(i);
    return nullptr;
}

void XiCvContextImp::GetDefaultDatabase(XiDbDatabase& out) const {
    out.Reset();
    // The default record outranks a flagged database, and that outranks the contexts above. The
    // record ends the search even when its database was not made; the result is then empty.
    if (const XiCvDatabaseDefinition* record = definitions_.GetDefault()) {
        out = record->database;
        return;
    }
    if (XiDbDatabaseImp* flagged = FlaggedDefault()) {
        out = XiDbDatabase(flagged);
        return;
    }
    if (const XiCvContextImp* above = Above())
        above->GetDefaultDatabase(out);
}

// Gives the context a default only when it has neither a default record nor a flagged database.
// Defaults of the contexts above are not considered, so a context can adopt its own beside theirs.
void XiCvContextImp::AdoptDefaultDatabase(XiDbDatabaseImp& database) {
    if (definitions_.GetDefault() || FlaggedDefault())
        return;
    database.SetWorkFlag(true);
    // A database can already be in the list, so it is looked for by identity first; adding it
    // blindly would enter it twice.
    for (int32_t i = 0; i < GetDatabaseCount(); ++i)
        if (DatabaseAt(i) == &database)
            return;
    AddDatabase(XiDbDatabase(&database));
}

// --- Definition records ---------------------------------------------------------------------

XiCvDatabaseDefinition* XiCvContextImp::ReadDefinition(XiResourceImp& reader) {
    auto* record = new XiCvDatabaseDefinition;
    record->Read(reader);
    // The list owns the record from here on, also when PrepareDatabase makes no database for it.
    // Such a record stays with an empty database handle, which is why users of the records test
    // it.
    definitions_.Append(record);
    PrepareDatabase(*record);
    return record;
}

void XiCvContextImp::AddDatabaseDefinition(XiResourceImp& reader) {
    (void)ReadDefinition(reader);
}

void XiCvContextImp::SetDefaultDatabaseDefinition(XiResourceImp& reader) {
    XiCvDatabaseDefinition* record = ReadDefinition(reader);
    XiCvDatabaseDefinition* present = definitions_.GetDefault();
    // A default marked as such gives way only to another marked record. If A is marked and B is
    // not, A stays; if both are marked, or A is not, the later B takes over. A refused record
    // still remains in the list.
    if (!record->isDefault && present && present->isDefault)
        return;
    // The old flag is cleared before the new one is set, so that FlaggedDefault does not come upon
    // the former default.
    if (present && present->database.IsSet())
        present->database->SetWorkFlag(false);
    definitions_.SetDefault(record);
    if (record->database.IsSet()) {
        record->database->SetWorkFlag(true);
        // The lookup scope follows the default: ReadRowScope passes it as the fallback for plain
        // table names. It keeps its former value when the record has no database.
        GlobalLookupScopeRef() = record->database;
    }
}

void XiCvContextImp::FindDatabaseDefinition(const XiDbDatabaseImp* database, XiString& lookupName,
                                            int32_t& engineType) const {
    // Both results are cleared first, so a database without a record gives an empty name and
    // engine type 0.
    lookupName = XiString();
    engineType = 0;
    for (int32_t i = 0; i < Definitions().GetCount(); ++i)
        if (Definitions().At(i)->database.Get() == database) {
            lookupName = Definitions().At(i)->lookupName;
            engineType = Definitions().At(i)->engineType;
            return;
        }
}

void XiCvContextImp::FindSchema(XiResource& out, const XiCvDatabaseDefinition& record) const {
    out.Reset();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiHandle<XiResProjectImp> project;
    // The record's name serves twice: it finds the project, and then the schema resource within
    // it. The result stays empty without an application or without such a project.
    application->FindProjectOf(project, record.name);
    if (project.IsSet())
        project->GetResource(out, record.name, kXiKwDatabaseSchemaResource, XiString(kSchemaTypeText), 0);
}

namespace {
// The record's settings the database keeps.
void HandSettings(XiDbDatabaseImp& database, const XiCvDatabaseDefinition& record, bool openMode) {
    // The open mode is a parameter of its own because ReplaceDatabase turns it on for a KFS
    // database whatever the record says.
    database.SetOpenMode(openMode);
    database.SetDialect(record.dialect);
    database.SetWorkFlag(record.isDefault != 0);
    database.Options().SetEngineOption(record.option3921 != 0);
    if (record.engineInterface)
        XiCvUseEngineInterface(database);
    database.SetHidden(record.hidden != 0);
}

void ReportNotMade() {
    XiString text;
    LookupString(text, kXiMsgDatabaseNotMade);
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(kXiErrDatabaseNotMade, text);
}
} // namespace

void XiCvContextImp::PrepareDatabase(XiCvDatabaseDefinition& record) {
    XiResource schema;
    FindSchema(schema, record);
    if (schema.IsEmpty())
        return;
    // Needs no null check: FindSchema gives a schema only when there is an application.
    // ReplaceDatabase relies on the same.
    XiCvApplication* application = XiCvApplication::Get();
    application->WatchProjectSources(*schema);
    XiDbDatabase made;
    // The database is made in the application's root context, even when the record belongs to
    // another context.
    CreateDatabase(made, record.engineType, *schema, XiHandle<XiDbContextImp>(application->GetRootContext()),
                   kXiDbLoadProject, record.engineArgument);
    if (made.IsEmpty()) {
        ReportNotMade();
        return;
    }
    record.database = made;
    XiCvContextImp& root = *application->GetRootContext();
    // The database's domains become types of the root context. A name the root already knows keeps
    // its type: if "Price" is known there, the domain "Price" is passed over.
    for (int32_t i = 0; i < made->Domains().GetCount(); ++i) {
        XiValueType known;
        root.FindType(known, made->Domains().At(i)->GetName());
        if (known.IsEmpty())
            (void)root.AddType(XiValueType(made->Domains().At(i)), false);
    }
    HandSettings(*made, record, record.openMode != 0);
}

bool XiCvContextImp::CheckDatabase(XiCvDatabaseDefinition& record) {
    XiDbDatabaseImp* database = record.database.Get();
    // A record without a database, or one whose database already holds an error, fails before
    // anything is converted.
    if (!database || database->GetErrorReceiver()->GetCode() != 0)
        return false;
    database->SetTableCheck(record.tableCheck != 0);
    // Nothing to convert counts as success. So does an unresolved database: its conversion waits
    // for ReplaceDatabase, and CheckUnresolvedDatabases reports it if it is still unresolved then.
    if (record.conversionSource.IsEmpty() || database->IsUnresolved())
        return true;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return false;
    // An ODBC or network database gets mode 0 and converts on its server; any other gets mode 2.
    const int32_t mode =
        XiCvIsOdbcDatabase(*database) || IsServerHeld(*database) ? kConvertOnServer : kConvertLocally;
    return application->ConvertDatabase(*database, record.conversionSource, record.conversionText1,
                                        record.conversionText2, record.description, mode);
}

bool XiCvContextImp::OpenDatabases(const XiError& handler) {
    // Stops at the first record that fails, so the databases after it are neither bound nor
    // checked.
    for (int32_t i = 0; i < Definitions().GetCount(); ++i) {
        XiCvDatabaseDefinition& record = *Definitions().At(i);
        // Binding comes before the check, which reads the database's error code, so an error left
        // there by the binding is seen as well.
        if (record.database.IsSet())
            (void)record.database->BindTables();
        if (CheckDatabase(record))
            continue;
        // The error is kept by the database itself, so a record without one fails without a
        // message to the handler.
        if (record.database.IsSet() && handler.IsSet())
            (void)record.database->GetErrorReceiver()->ForwardTo(handler);
        return false;
    }
    return true;
}

void XiCvContextImp::CheckUnresolvedDatabases(const XiError& receiver) {
    for (int32_t i = 0; i < Definitions().GetCount(); ++i) {
        const XiDbDatabase& database = Definitions().At(i)->database;
        if (database.IsEmpty() || !database->IsUnresolved())
            continue;
        XiString text;
        LookupString(text, kXiMsgDatabaseUnresolved, database->GetName());
        if (receiver.IsSet())
            receiver->Report(kXiErrRunTime, text);
    }
}

bool XiCvContextImp::SaveDatabases() {
    XiCvApplication* application = XiCvApplication::Get();
    // One database that fails to close makes the answer false, but the rest are still closed.
    // Without an application nothing is closed and the answer is true.
    bool all = true;
    for (int32_t i = 0; i < Definitions().GetCount(); ++i)
        if (application && !application->CloseDatabase(Definitions().At(i)->database, true))
            all = false;
    return all;
}

bool XiCvContextImp::ReplaceDatabase(const XiDbDatabaseImp* old, int32_t engineType) {
    XiCvDatabaseDefinition* record = nullptr;
    for (int32_t i = 0; !record && i < Definitions().GetCount(); ++i)
        if (Definitions().At(i)->database.Get() == old)
            record = Definitions().At(i);
    // Only a database that came from a definition record can be replaced. Up to the schema check
    // below, a refusal leaves everything as it was.
    if (!record)
        return false;
    XiResource schema;
    FindSchema(schema, *record);
    if (schema.IsEmpty())
        return false;
    XiCvApplication* application = XiCvApplication::Get();
    application->WatchProjectSources(*schema);
    // This handle keeps the old database alive after it leaves the list and the record; its tables
    // are needed until the rows have been moved at the end.
    const XiDbDatabase previous = record->database;
    RemoveDatabase(previous.Get());
    // The names must be free before CreateDatabase runs, because the new database takes the same
    // ones.
    previous->ReleaseGlobalTableNames();
    // The fields' table-qualified names go with their tables' names: the new
    // database reads the same definition and takes them again.
    for (int32_t i = 0; i < previous->Tables().GetCount(); ++i) {
        const XiDbTableImp* table = previous->Tables().At(i);
        for (int32_t f = 0; f < table->GetFieldCount(); ++f)
            table->FieldAt(f)->ReleaseGlobalName();
    }
    XiDbDatabase made;
    CreateDatabase(made, engineType, *schema, XiHandle<XiDbContextImp>(this), kXiDbLoadProject,
                   record->engineArgument);
    if (made.IsEmpty()) {
        ReportNotMade();
        // No engine made it: the placeholder stays, so that a later
        // resolution to another engine still finds it.
        AddDatabase(previous);
        return false;
    }
    const bool kfs = made->IsKindOf(XiDbKFSDatabaseImp::StaticTypeId());
    // The record's own open mode is not changed; a KFS database is merely opened as if it were
    // set.
    HandSettings(*made, *record, record->openMode != 0 || kfs);
    made->SetTableCheck(record->tableCheck != 0);
    // Rows still pending on the old database are resolved before the record changes over.
    XiDbAccessRowImp::ResolvePendingRows(*previous, *made);
    record->database = made;
    record->engineType = engineType;
    // When the default is replaced, the lookup scope must change with it, or plain table names
    // would still be looked up in the old database.
    if (record == definitions_.GetDefault())
        GlobalLookupScopeRef() = made;
    (void)made->BindTables();
    bool converted = true;
    if (!record->conversionSource.IsEmpty()) {
        // The ODBC test asks the new database, the network test the one it replaces. Either being
        // true selects mode 0.
        const int32_t mode =
            XiCvIsOdbcDatabase(*made) || IsServerHeld(*previous) ? kConvertOnServer : kConvertLocally;
        converted = application->ConvertDatabase(*made, record->conversionSource, record->conversionText1,
                                                 record->conversionText2, record->description, mode);
    }
    // Every row over the old database's tables follows, also after a failed
    // conversion: the record holds the new database by now, and the old one
    // goes with its last handle, taking the tables those rows point at.
    XiDbAccessRowImp::MoveRowsToDatabase(*previous, *made);
    // False here means that only the conversion failed: the new database is in place all the same,
    // unlike after the earlier returns.
    return converted;
}

// --- System databases -------------------------------------------------------------------------

void XiCvContextImp::MakeSystemDatabase(const char* name, bool server) {
    // A database of that name may be present already; then nothing is added, so calling this again
    // does no harm.
    for (int32_t i = 0; i < GetDatabaseCount(); ++i)
        if (DatabaseAt(i)->GetName().Equals(XiString(name)))
            return;
    XiDbDatabase made(new XiDbDatabaseImp(XiString(name), XiHandle<XiDbContextImp>(this), kXiDbLoadProject));
    made->SetHidden(true);
    // The tables come from a hook; when none is set, the database is left without them. The server
    // flag tells the hook which of the two system databases it is filling.
    if (GetContextHooks().addSystemTables)
        GetContextHooks().addSystemTables(*made, server);
    // The record is filled by hand, since there is no schema to read. Being in the list, the
    // database is bound and checked by OpenDatabases like the others.
    auto* record = new XiCvDatabaseDefinition;
    record->name = XiString(name);
    record->database = made;
    definitions_.Append(record);
}

void XiCvContextImp::CreateSystemDatabase() {
    MakeSystemDatabase("QNSystem", false);
}

void XiCvContextImp::CreateServerSystemDatabase() {
    MakeSystemDatabase("QNServerSystem", true);
}
