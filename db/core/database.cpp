/*
 * Holds the tables, domains and sets of one database and builds them from definition nodes. The
 * reading constructor registers the object with its context, then feeds property after property to
 * ReadProperty, which fills settings or creates tables. A foreign key may name a table that is
 * read later, so such keys wait as pending records until AddTable, a lookup in the context or the
 * final report removes them. The storage operations at the end are plain defaults for an engine
 * that keeps no data. Errors gather in the database's own receiver unless a record or the reader
 * supplies a place.
 */
#include "db/core/database.h"

#include <cassert>

#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/foreign_key.h"
#include "db/core/set.h"
#include "db/core/table.h"

namespace {

// One slot serves all databases. It stays null until SetReader is called, and a later reader
// replaces the earlier one.
XiDbDomainReader& DomainReaderSlot() {
    static XiDbDomainReader reader = nullptr;
    return reader;
}

// Passes over the current property, a composite with all it holds.
void PassOver(XiResourceImp& reader) {
    // A property without children needs no step here, as the caller's next NextInOrder moves on
    // from it. Skipping starts only after a step into the composite has succeeded.
    if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite &&
        reader.NextInOrder()) {
        reader.SkipRest();
        reader.NextInOrder();
    }
}

} // namespace

// --- Weak references ----------------------------------------------------------

void XiDbDatabaseWeakRef::Assign(XiDbDatabaseImp* database) {
    // A reference is a member of the set of the database it points to, and of no other. It must
    // leave the old set before the pointer changes, or the old database would later reset a
    // reference that already points elsewhere. Assigning null only takes it out.
    if (database_ == database)
        return;
    if (database_)
        database_->weakRefs_.erase(this);
    database_ = database;
    if (database_)
        database_->weakRefs_.insert(this);
}

// --- Construction -------------------------------------------------------------

XiDbDatabaseImp::XiDbDatabaseImp(const XiString& name) : errors_(new XiErrorImp()) {
    Initialise(name);
}

// The count is raised while the constructor runs, because the temporary handle made in
// RegisterWith would otherwise bring it back to zero on an unfinished object. The flags are set
// after Initialise, which resets them.
XiDbDatabaseImp::XiDbDatabaseImp(const XiHandle<XiDbContextImp>& context) : errors_(new XiErrorImp()) {
    IncRef();
    Initialise(XiString());
    hidden_ = 1;
    options_.workDatabase_ = 0;
    RegisterWith(context);
    DecRef();
}

// Turns the load mode into two flags: a conversion load gives conversionLoad_ 1 and
// checkGlobalNames_ 0, a schema load gives 0 and 0, any other mode gives 0 and 1. They are set
// before registration, so the context receives a database whose mode is already settled.
XiDbDatabaseImp::XiDbDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context,
                                 int32_t loadMode)
    : errors_(new XiErrorImp()) {
    IncRef();
    TouchDefaultDatabase(context);
    Initialise(name);
    options_.conversionLoad_ = loadMode == kXiDbLoadConversion ? 1 : 0;
    options_.checkGlobalNames_ = loadMode == kXiDbLoadConversion || loadMode == kXiDbLoadSchema ? 0 : 1;
    RegisterWith(context);
    DecRef();
}

// The name "database" holds only until the definition's own name property or the caller's name
// replaces it. The count is raised again because reading hands out handles to this object, for
// example to the table creators.
XiDbDatabaseImp::XiDbDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                 int32_t loadMode, const XiString& name)
    : XiDbDatabaseImp(XiString("database"), context, loadMode) {
    IncRef();
    ReadDefinitionNode(reader, context, loadMode);
    FinishDefinition(context, name);
    DecRef();
}

// Storage is closed first, while the tables are still in the list. Pending records are raw
// pointers owned by the list, so they are deleted here, without a report.
XiDbDatabaseImp::~XiDbDatabaseImp() {
    if (open_) {
        (void)XiDbDatabaseImp::CloseStorage();
        open_ = 0;
    }
    for (int32_t i = 0; i < pending_.list_.GetCount(); ++i)
        delete static_cast<XiDbPendingReference*>(pending_.list_.At(i));
    log_.DestroyLists();
    // A table can be kept alive by other handles, so its pointer back is cleared. A table that
    // meanwhile belongs to another database keeps that one.
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        if (tables_.At(i)->GetDatabase() == this)
            tables_.At(i)->SetDatabase(nullptr);
    // The entry is already out of the set, so the pointer is cleared directly and not through
    // Assign. Afterwards the reference reads as null.
    while (!weakRefs_.empty()) {
        XiDbDatabaseWeakRef* ref = *weakRefs_.begin();
        weakRefs_.erase(weakRefs_.begin());
        ref->database_ = nullptr;
    }
}

// Gives the flags their defaults and must run before a constructor sets its own values, which it
// would overwrite. Case sensitivity, system tables, global name checks and the table check start
// switched on.
void XiDbDatabaseImp::Initialise(const XiString& name) {
    openState_.closeMode_ = 0;
    name_ = name;
    fileName_ = XiString("Database");
    changed_ = openState_.copyMode_ = openState_.requestedCopyMode_ = open_ = 0;
    options_.debug_ = options_.openDebug_ = 0;
    options_.openActionOption_ = 1;
    caseSensitive_ = 1;
    engineSwitch_ = hidden_ = options_.workDatabase_ = options_.contextEngineFlag_ = 0;
    options_.systemTables_ = 1;
    options_.conversionLoad_ = 0;
    options_.checkGlobalNames_ = 1;
    writeProtected_ = options_.engineOption_ = options_.maintenance_ = 0;
    tableCheck_ = 1;
    options_.referenceOption_ = 0;
    options_.contextFlag_ = nullptr;
}

// With an empty context the database stays unregistered.
void XiDbDatabaseImp::RegisterWith(const XiHandle<XiDbContextImp>& context) {
    if (context.IsSet())
        context->AddDatabase(XiDbDatabase(this));
}

// Only the call counts: the handle received is dropped on return.
void XiDbDatabaseImp::TouchDefaultDatabase(const XiHandle<XiDbContextImp>& context) {
    XiDbDatabase unused;
    XiDbContextImp::DefaultDatabaseFor(unused, context.Get());
}

// An unknown property is reported and reading goes on, so one pass can report several.
void XiDbDatabaseImp::ReadDefinitionNode(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                         int32_t loadMode) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder())
        if (!ReadProperty(reader, context, loadMode))
            reader.ReportUnknownProperty();
}

// A name from the caller wins over the one in the definition, which is kept in definedName_. With
// "Orders" in the definition and "OrdersOld" passed in, definedName_ becomes "Orders" and name_
// "OrdersOld". An empty name changes neither.
void XiDbDatabaseImp::FinishDefinition(const XiHandle<XiDbContextImp>& context, const XiString& name) {
    if (!name.IsEmpty()) {
        definedName_ = name_;
        name_ = name;
    }
    XiDbContextImp* found = XiDbContextImp::FindDbContext(context.Get());
    // In a context with qualified lookup the open references are kept, so that
    // ResolvePendingInContext can still bind them to tables of other databases. Otherwise no more
    // tables are expected, and what is left is an error.
    if (!found || !found->UsesQualifiedLookup())
        ReportPendingReferences();
}

void XiDbDatabaseImp::CloseOnDestroy() {
    // Clearing open_ afterwards keeps the base destructor from closing the storage a second time.
    if (!open_)
        return;
    (void)CloseStorage();
    open_ = 0;
}

// --- Definition reading ---------------------------------------------------------

bool XiDbDatabaseImp::ReadProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                   int32_t loadMode) {
    switch (reader.GetKeywordId()) {
    case kXiKwDatabaseName:
        name_ = reader.GetName();
        return true;
    case kXiKwDatabaseDomain:
        // Without a registered reader the keyword counts as unknown, and the caller reports it.
        if (!XiDbDatabaseDomains::GetReader())
            return false;
        ReadDomain(reader, context);
        return true;
    case kXiKwDatabaseVersion:
        version_ = reader.GetString();
        return true;
    case kXiKwDatabaseOpenDebug:
        options_.openDebug_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwDatabaseCaseSensitive:
        caseSensitive_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwDatabaseSystemTables:
        options_.systemTables_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        break;
    }
    // In the remaining load modes only the settings above are read. Anything else, tables
    // included, is skipped and still counts as handled.
    if (loadMode != kXiDbLoadProject && loadMode != kXiDbLoadConversion && loadMode != kXiDbLoadSchema) {
        PassOver(reader);
        return true;
    }
    XiHandle<XiDbTableImp> table;
    // References are not reported yet, since a table further down may be the one they wait for.
    CreateTable(table, reader, context, false);
    // No table means that the keyword names no known table type, or that its creator gave none.
    if (table.IsEmpty())
        return false;
    (void)AddDefinedTable(reader, table);
    return true;
}

// Calls the reader without a test, so the caller must have made sure that one is set, as
// ReadProperty does.
void XiDbDatabaseImp::ReadDomain(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context) {
    XiDbDomain domain;
    XiDbDatabaseDomains::GetReader()(domain, reader, *this, XiHandle<XiExprContextImp>(context.Get()));
    if (domain.IsSet())
        (void)AddDomain(domain);
}

// Passing null switches domain reading off again.
void XiDbDatabaseDomains::SetReader(XiDbDomainReader reader) {
    DomainReaderSlot() = reader;
}

XiDbDomainReader XiDbDatabaseDomains::GetReader() noexcept {
    return DomainReaderSlot();
}

// The result is empty when the keyword belongs to no table type. With resolve set, each reference
// still open after the creation is reported and dropped, so this suits a table that is made on its
// own.
void XiDbDatabaseImp::CreateTable(XiHandle<XiDbTableImp>& out, XiResourceImp& reader,
                                  const XiHandle<XiDbContextImp>& context, bool resolve) {
    out.Reset();
    const MakeTableInfoImp* entry = FindTableType(reader.GetKeywordId());
    if (!entry)
        return;
    XiHandle<XiDbTableImp> table;
    entry->GetCreator()(table, reader, XiDbDatabase(this), context);
    if (resolve)
        ReportPendingReferences();
    out = table;
}

// A table enters the database only if it was read without error and has a primary key. Both
// refusals are reported through the reader, and so at the place of the definition.
bool XiDbDatabaseImp::AddDefinedTable(XiResourceImp& reader, const XiHandle<XiDbTableImp>& table) {
    const XiError& tableErrors = table->GetErrorReceiver();
    if (tableErrors->GetCode() != 0) {
        reader.ReportError(tableErrors->GetMessage());
        return false;
    }
    if (!table->PrimaryKey()) {
        XiString text;
        LookupString(text, kXiMsgNoPrimaryKey, table->GetName());
        reader.ReportError(text);
        return false;
    }
    return AddTable(table);
}

// --- Tables, domains, sets ----------------------------------------------------

XiDbTableImp* XiDbDatabaseTables::At(int32_t index) const noexcept {
    // The index is checked only in builds with assertions, so callers must keep it in range.
    assert(index >= 0 && index < list_.GetCount());
    return list_.AtAs<XiDbTableImp>(index);
}

int32_t XiDbDatabaseTables::FindIndex(const XiString& name) const {
    return XiDbFindByName<XiDbTableImp>(list_, name);
}

// Names are unique: a second table with a taken name is refused and left unattached. Once a table
// is in, keys that were waiting for its name are bound. If Orders refers to Customers and is read
// first, its key waits until Customers arrives here; a table's waiting reference to itself is
// settled the same way.
bool XiDbDatabaseImp::AddTable(const XiHandle<XiDbTableImp>& table) {
    if (tables_.FindIndex(table->GetName()) >= 0)
        return false;
    tables_.list_.Append(table);
    table->SetDatabase(this);
    BindPendingReferences(*table);
    return true;
}

// Compares by identity, not by name, so another table with the same name is not removed.
bool XiDbDatabaseImp::RemoveTable(const XiDbTableImp* table) {
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        if (tables_.At(i) == table) {
            tables_.list_.RemoveAt(i);
            return true;
        }
    return false;
}

void XiDbDatabaseImp::FindTable(XiHandle<XiDbTableImp>& out, const XiString& name) const {
    int32_t index = tables_.FindIndex(name);
    out = XiHandle<XiDbTableImp>(index < 0 ? nullptr : tables_.At(index));
}

// The first domain of a name stays; a later one is refused.
bool XiDbDatabaseImp::AddDomain(const XiDbDomain& domain) {
    if (XiDbFindByName<XiDbDomainImp>(domains_.list_, domain->GetName()) >= 0)
        return false;
    domains_.list_.Append(domain);
    return true;
}

void XiDbDatabaseImp::FindDomain(XiDbDomain& out, const XiString& name) const {
    int32_t index = XiDbFindByName<XiDbDomainImp>(domains_.list_, name);
    out = XiDbDomain(index < 0 ? nullptr : domains_.list_.AtAs<XiDbDomainImp>(index));
}

void XiDbDatabaseImp::FindSet(XiHandle<XiDbSetImp>& out, const XiString& name) const {
    const int32_t index = XiDbFindByName<XiDbSetImp>(sets_, name);
    out = XiHandle<XiDbSetImp>(index < 0 ? nullptr : sets_.AtAs<XiDbSetImp>(index));
}

bool XiDbDatabaseImp::AddSet(const XiHandle<XiDbSetImp>& set) {
    if (XiDbFindByName<XiDbSetImp>(sets_, set->GetName()) >= 0)
        return false;
    sets_.Append(set);
    if (set->GetOwnerTable())
        (void)set->GetOwnerTable()->AddSet(set);
    // A set that links a table with itself has the same owner and member, and the second test
    // keeps it from being added to that table twice. Either side may be absent.
    if (set->GetMemberTable() && set->GetMemberTable() != set->GetOwnerTable())
        (void)set->GetMemberTable()->AddSet(set);
    return true;
}

void XiDbDatabaseImp::ReleaseGlobalTableNames() {
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        tables_.At(i)->ReleaseGlobalName();
}

bool XiDbDatabaseImp::BindTables() {
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        tables_.At(i)->BindProcessing();
    return false;
}

// --- Pending references ---------------------------------------------------------

void XiDbDatabaseImp::AddPendingReference(const XiHandle<XiDbForeignKeyImp>& foreignKey,
                                          const XiString& tableName, const XiResErrorReference& source,
                                          const XiError& errorReference) {
    // The list owns the record from here on; DropPendingAt or the destructor deletes it.
    pending_.list_.Append(new XiDbPendingReference{foreignKey, tableName, source, errorReference});
}

// Later records move down by one, so a loop that drops a record must look at the same index again.
void XiDbDatabaseImp::DropPendingAt(int32_t index) {
    delete static_cast<XiDbPendingReference*>(pending_.list_.RemoveAt(index));
}

void XiDbDatabaseImp::BindPendingReferences(XiDbTableImp& table) {
    // The index advances only past records that stay. With records for A, B and B and a table B,
    // the first is passed, the second dropped at index 1, and the third, now also at index 1,
    // dropped next.
    for (int32_t i = 0; i < pending_.list_.GetCount();) {
        auto* record = static_cast<XiDbPendingReference*>(pending_.list_.At(i));
        if (!record->tableName.Equals(table.GetName())) {
            ++i;
            continue;
        }
        BindReference(*record, table);
        DropPendingAt(i);
    }
}

// Looks beyond this database: the context searches for each name, with its default database as the
// fallback. What is not found keeps waiting, and without a context nothing changes.
void XiDbDatabaseImp::ResolvePendingInContext(const XiExprContextImp* object) {
    XiDbContextImp* context = XiDbContextImp::FindDbContext(object);
    if (!context)
        return;
    XiDbDatabase fallback;
    context->GetDefaultDatabase(fallback);
    for (int32_t i = 0; i < pending_.list_.GetCount();) {
        auto* record = static_cast<XiDbPendingReference*>(pending_.list_.At(i));
        XiHandle<XiDbTableImp> table;
        context->LookupTable(table, record->tableName, fallback.Get());
        if (table.IsEmpty()) {
            ++i;
            continue;
        }
        BindReference(*record, *table);
        DropPendingAt(i);
    }
}

// Takes records from the front until none is left. The message needs the record's key and table
// name, so the record is dropped last.
void XiDbDatabaseImp::ReportPendingReferences() {
    while (pending_.list_.GetCount() > 0) {
        auto* record = static_cast<XiDbPendingReference*>(pending_.list_.At(0));
        XiString message;
        LookupString(message, kXiMsgUnresolvedReference, record->foreignKey->GetName(), record->tableName);
        // Without a source the bare message is reported; with one, the source puts its place into
        // the text.
        XiString text = message;
        if (record->source.IsSet())
            record->source->FormatMessage(text, message);
        ReportError(kXiDbErrDefinition, text);
        DropPendingAt(0);
    }
}

// The table is set before Validate, which checks the key against it.
void XiDbDatabaseImp::BindReference(XiDbPendingReference& record, XiDbTableImp& table) {
    XiDbForeignKey key = record.foreignKey;
    key->SetReferencedTable(&table);
    // A key that does not fit its late table is told at its own place, as
    // one that does not fit a table read before it.
    if (key->Validate(record.errorReference.IsSet() ? record.errorReference : errors_))
        return;
    // A key that does not fit is taken out of its owning table. If it has no owner, only the link
    // to the referenced table is undone.
    if (XiDbTableImp* owner = key->GetOwningTable())
        owner->RemoveForeignKey(key.Get());
    else
        key->SetReferencedTable(nullptr);
}

// --- Answers of an engine without storage ------------------------------------------

XiString XiDbDatabaseImp::GetDateLiteralFormat(int32_t, int32_t) const {
    return XiString();
}

// Returns the prefix unchanged, so two calls with the same prefix give the same name.
XiString XiDbDatabaseImp::MakeTempTableName(const XiString& prefix, bool) {
    return prefix;
}

bool XiDbDatabaseImp::CopyDatabase(const XiString&, const XiString&) {
    return false;
}

bool XiDbDatabaseImp::DeleteDatabase(const XiString&) {
    return false;
}

bool XiDbDatabaseImp::MoveDatabase(const XiString&, const XiString&) {
    return false;
}

bool XiDbDatabaseImp::ReadInfo(const XiHandleBase&, const XiHandleBase&, const XiHandleBase&) {
    return false;
}

bool XiDbDatabaseImp::ExecuteConversion(const XiHandleBase&, const XiDbDatabase&, const XiHandleBase&) {
    return false;
}

bool XiDbDatabaseImp::ConvertOldFormat(const XiString&, const XiHandleBase&, const XiString&, const XiString&,
                                       const XiHandleBase&, const XiString&,
                                       const XiHandle<XiExprContextImp>&) {
    return false;
}

XiString XiDbDatabaseImp::GetEngineText(int32_t) const {
    return XiString();
}

// There is nothing to open, so this succeeds. It does not touch open_.
bool XiDbDatabaseImp::OpenStorage(const XiString&, const XiString&, const XiString&, const XiString&, bool) {
    return true;
}

// A table that fails to close does not stop the loop; the others are still closed and the result
// is false. Its error is passed to the database's receiver only if it has a code, otherwise the
// return value alone tells of the failure.
bool XiDbDatabaseImp::CloseStorage() {
    bool ok = true;
    for (int32_t i = 0; i < tables_.GetCount(); ++i) {
        XiDbTableImp* table = tables_.At(i);
        if (table->Close())
            continue;
        ok = false;
        if (table->GetErrorReceiver()->GetCode() != 0)
            table->GetErrorReceiver()->ForwardTo(errors_);
    }
    return ok;
}
