/*
 * Resolves names of tables, domains, databases and views from any scope of a definition tree. The
 * static functions climb from a starting scope to the nearest database context and pass the
 * request to that one context; their result is empty or null when the climb finds none. Table and
 * domain lookups try a qualified name first, then the given database, then the context's list in
 * order. View lookups differ: a miss goes on to the database contexts further out, and registering
 * a view relies on that same search to refuse duplicates.
 */
#include "db/core/db_context.h"

#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"

// Climbs by parent pointers, starting with the object itself; a null object gives null.
XiDbContextImp* XiDbContextImp::FindDbContext(const XiExprContextImp* object) {
    while (object) {
        if (object->IsKindOf(XiDbContextImp::StaticTypeId()))
            return const_cast<XiDbContextImp*>(static_cast<const XiDbContextImp*>(object));
        // Only variable contexts are climbed through here, so a scope of another kind ends the
        // search even if a database context lies above it.
        if (!object->IsKindOf(XiResVariableContextImp::StaticTypeId()))
            return nullptr;
        object = static_cast<const XiResVariableContextImp*>(object)->GetParentPointer();
    }
    return nullptr;
}

// Cuts at the first dot: "sales.orders.x" asks for database "sales" and leaves "orders.x" in rest.
// When no database has the prefix as its name, rest stays untouched and the caller goes on with
// the whole name, dot included.
XiDbDatabaseImp* XiDbContextImp::SplitQualified(const XiString& name, XiString& rest) const {
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return nullptr;
    XiDbDatabaseImp* database =
        FindDatabase(XiString(name.c_str(), static_cast<int32_t>(dot - name.c_str())));
    if (database)
        rest = XiString(dot + 1);
    return database;
}

void XiDbContextImp::LookupTable(XiHandle<XiDbTableImp>& out, const XiString& name,
                                 XiDbDatabaseImp* database) const {
    out.Reset();
    XiString rest;
    // A prefix that names a database settles the lookup: if that database lacks the table, out
    // stays empty and no other database is tried.
    if (XiDbDatabaseImp* named = SplitQualified(name, rest)) {
        named->FindTable(out, rest);
        return;
    }
    if (database)
        database->FindTable(out, name);
    // The test of out ends the loop at the first hit, so a table in the given database hides those
    // of the same name in the list.
    for (int32_t i = 0; out.IsEmpty() && i < GetDatabaseCount(); ++i)
        DatabaseAt(i)->FindTable(out, name);
}

void XiDbContextImp::LookupDomain(XiDbDomain& out, const XiString& name, XiDbDatabaseImp* database) const {
    out.Reset();
    XiString rest;
    if (XiDbDatabaseImp* named = SplitQualified(name, rest)) {
        named->FindDomain(out, rest);
        return;
    }
    if (database)
        database->FindDomain(out, name);
    for (int32_t i = 0; out.IsEmpty() && i < GetDatabaseCount(); ++i)
        DatabaseAt(i)->FindDomain(out, name);
}

void XiDbContextImp::LookupTableFor(XiHandle<XiDbTableImp>& out, const XiExprContextImp* object,
                                    const XiString& name, XiDbDatabaseImp* database) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(object))
        context->LookupTable(out, name, database);
}

void XiDbContextImp::LookupDomainFor(XiDbDomain& out, const XiExprContextImp* object, const XiString& name,
                                     XiDbDatabaseImp* database) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(object))
        context->LookupDomain(out, name, database);
}

void XiDbContextImp::DefaultDatabaseFor(XiDbDatabase& out, const XiExprContextImp* object) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(object))
        context->GetDefaultDatabase(out);
}

// Matches by identity, not by name, and takes out one entry per call.
void XiDbContextImp::RemoveDatabase(const XiDbDatabaseImp* database) {
    for (int32_t i = 0; i < databases_.GetCount(); ++i)
        if (DatabaseAt(i) == database) {
            databases_.RemoveAt(i);
            return;
        }
}

XiDbDatabaseImp* XiDbContextImp::FindDatabase(const XiString& name) const {
    int32_t index = XiDbFindByName<XiDbDatabaseImp>(databases_, name);
    return index < 0 ? nullptr : DatabaseAt(index);
}

// The name goes to the database whole: a "database.table" prefix is not split off here, unlike in
// LookupTable.
void XiDbContextImp::FindTableInDatabase(XiHandle<XiDbTableImp>& out, const XiString& name,
                                         XiDbDatabaseImp* database) const {
    out.Reset();
    if (database)
        database->FindTable(out, name);
}

void XiDbContextImp::FindTableInDatabaseFor(XiHandle<XiDbTableImp>& out, const XiExprContextImp* object,
                                            const XiString& name, XiDbDatabaseImp* database) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(object))
        context->FindTableInDatabase(out, name, database);
}

XiDbDatabaseImp* XiDbContextImp::FindDatabaseFor(const XiExprContextImp* object, const XiString& name) {
    XiDbContextImp* context = FindDbContext(object);
    return context ? context->FindDatabase(name) : nullptr;
}

// Goes through the virtual FindTable, which a derived context can answer differently from
// LookupTable.
void XiDbContextImp::FindTableFor(XiHandle<XiDbTableImp>& out, const XiExprContextImp* object,
                                  const XiString& name, XiDbDatabaseImp* database) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(object))
        context->FindTable(out, name, database);
}

void XiDbContextImp::PreferredDatabaseFor(XiDbDatabase& out, const XiExprContextImp* object) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(object))
        context->FindPreferredDatabase(out);
}

namespace {
// One factory shared by all contexts; null until SetViewFactory is called.
XiDbViewFactory viewFactory = nullptr;
} // namespace

void XiDbContextImp::SetViewFactory(XiDbViewFactory factory) noexcept {
    viewFactory = factory;
}

void XiDbContextImp::AddViewDefinition(XiResourceImp& reader, XiDbDatabaseImp* owner) {
    if (!viewFactory)
        return;
    XiHandleBase view;
    XiString name;
    viewFactory(view, name, reader, *this, owner);
    if (view.IsEmpty())
        return;
    // The search covers enclosing database contexts too, so an inner view cannot hide an outer one
    // of the same name.
    XiHandleBase known;
    FindViewDefinition(known, name);
    if (known.IsSet()) {
        XiString message;
        LookupString(message, 2180, name);
        reader.ReportError(message);
        return;
    }
    // Both lists grow together: FindViewDefinition uses an index found in the names to read the
    // view.
    views_.Append(view);
    viewNames_.Append(name);
}

void XiDbContextImp::FindViewDefinition(XiHandleBase& out, const XiString& name) const {
    out.Reset();
    for (int32_t i = 0; i < viewNames_.GetCount(); ++i)
        if (viewNames_.At(i).CompareString(name, true) == 0) {
            out = views_.At(i);
            return;
        }
    // The climb starts at the parent, since starting at this context would find it again and
    // recurse without end.
    if (const XiDbContextImp* parent = FindDbContext(GetParentPointer()))
        parent->FindViewDefinition(out, name);
}

void XiDbContextImp::FindViewDefinitionFor(XiHandleBase& out, const XiExprContextImp* start,
                                           const XiString& name) {
    out.Reset();
    if (XiDbContextImp* context = FindDbContext(start))
        context->FindViewDefinition(out, name);
}
