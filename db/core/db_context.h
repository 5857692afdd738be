#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "script/model/variable_context.h"

class XiDbTableImp;
class XiDbContextImp;
class XiResourceImp;

// Makes a view from the reader's current definition node (reader, the
// context it is defined in, the owner's database or null) into out, with the
// view's name. The view layer installs it.
using XiDbViewFactory = void (*)(XiHandleBase& out, XiString& name, XiResourceImp& reader,
                                 XiDbContextImp& context, XiDbDatabaseImp* database);

// A database context: a scope that knows databases, under which definition
// scopes are linked. Definitions find the nearest enclosing one to look up
// tables and domains by name. The runtime context derives from it and
// answers the queries its own way; the base answers from its list of
// databases.
class XiDbContextImp : public XiResVariableContextImp {
    XI_TYPE_KIND(XiDbContextImp, XiResVariableContextImp)

public:
    XiDbContextImp() = default;
    ~XiDbContextImp() override = default;

    // While true, table references are looked up through the context and a
    // database keeps its pending references for the context to resolve;
    // false here.
    virtual bool UsesQualifiedLookup() const { return false; }
    // The default database; empty here.
    virtual void GetDefaultDatabase(XiDbDatabase& out) const { out.Reset(); }
    // The table of the name: "database.table" in the database of that name,
    // else in the given database, else in the context's databases in order.
    virtual void LookupTable(XiHandle<XiDbTableImp>& out, const XiString& name,
                             XiDbDatabaseImp* database) const;
    // The table of the name in that database alone; empty without one.
    virtual void FindTableInDatabase(XiHandle<XiDbTableImp>& out, const XiString& name,
                                     XiDbDatabaseImp* database) const;
    // The domain of the name, found the same way.
    virtual void LookupDomain(XiDbDomain& out, const XiString& name, XiDbDatabaseImp* database) const;

    // --- Operations the runtime context gives their work; defaults here ----

    // The table of the name, as LookupTable finds it in the context's list.
    virtual void FindTable(XiHandle<XiDbTableImp>& out, const XiString& name,
                           XiDbDatabaseImp* database) const {
        LookupTable(out, name, database);
    }
    // The database a new object is preferably made in; empty here.
    virtual void FindPreferredDatabase(XiDbDatabase& out) const { out.Reset(); }
    // A domain for the default database; nothing here.
    virtual void AddDomain(const XiDbDomain&) {}
    virtual void AddTableToDefault(const XiHandle<XiDbTableImp>&) {}
    virtual void RemoveTableFromDefault(const XiDbTableImp*) {}
    virtual void CloseDatabases() {}
    virtual void ReleaseDatabases() {}
    // A switch held by the outermost runtime context; false and ignored here.
    virtual bool GetRootSwitch() const { return false; }
    virtual void SetRootSwitch(bool) {}
    virtual void ApplyRootSwitch() {}
    // A table describing the context's databases; empty here.
    virtual void GetDatabasesTable(XiHandle<XiDbTableImp>& out) const { out.Reset(); }
    // A second switch of the outermost runtime context; none (null) here.
    virtual void SetSecondSwitch(bool) {}
    virtual uint8_t* GetSecondSwitch() { return nullptr; }

    // --- For the runtime context ---------------------------------------------
    // The database of an inline table offered as the context's default: the
    // runtime context takes it only when it has no default of its own;
    // nothing here.
    virtual void AdoptDefaultDatabase(XiDbDatabaseImp& database) { (void)database; }

    // The nearest database context of the context or of its enclosing
    // scopes; null when none.
    static XiDbContextImp* FindDbContext(const XiExprContextImp* object);
    // The lookups through the nearest database context of the object; empty
    // when there is none.
    static void LookupTableFor(XiHandle<XiDbTableImp>& out, const XiExprContextImp* object,
                               const XiString& name, XiDbDatabaseImp* database);
    // FindTableInDatabase of the nearest database context.
    static void FindTableInDatabaseFor(XiHandle<XiDbTableImp>& out, const XiExprContextImp* object,
                                       const XiString& name, XiDbDatabaseImp* database);
    static void LookupDomainFor(XiDbDomain& out, const XiExprContextImp* object, const XiString& name,
                                XiDbDatabaseImp* database);
    static XiDbDatabaseImp* FindDatabaseFor(const XiExprContextImp* object, const XiString& name);
    static void FindTableFor(XiHandle<XiDbTableImp>& out, const XiExprContextImp* object,
                             const XiString& name, XiDbDatabaseImp* database);
    static void PreferredDatabaseFor(XiDbDatabase& out, const XiExprContextImp* object);
    static void DefaultDatabaseFor(XiDbDatabase& out, const XiExprContextImp* object);

    // Builds a view from the reader's current node through the installed
    // factory and registers it under its name; a name already known here or
    // in an enclosing database context reports 2180 at the node and the new
    // view is dropped. Nothing without a factory.
    void AddViewDefinition(XiResourceImp& reader, XiDbDatabaseImp* owner);
    // The view of the name (case ignored) here, else in the nearest database
    // context above; empty when none.
    void FindViewDefinition(XiHandleBase& out, const XiString& name) const;
    static void FindViewDefinitionFor(XiHandleBase& out, const XiExprContextImp* start, const XiString& name);
    int32_t GetViewDefinitionCount() const noexcept { return views_.GetCount(); }
    // REQUIRES: 0 <= index < GetViewDefinitionCount().
    const XiHandleBase& ViewDefinitionAt(int32_t index) const noexcept {
        assert(index >= 0 && index < views_.GetCount());
        return views_.At(index);
    }
    static void SetViewFactory(XiDbViewFactory factory) noexcept;

    // Appends the database (no test of its name).
    virtual void AddDatabase(const XiDbDatabase& database) { databases_.Append(database); }
    // Takes the database out of the list; nothing when it is not there.
    void RemoveDatabase(const XiDbDatabaseImp* database);
    // The database of that name (case ignored), or null.
    virtual XiDbDatabaseImp* FindDatabase(const XiString& name) const;
    int32_t GetDatabaseCount() const noexcept { return databases_.GetCount(); }
    // REQUIRES: 0 <= index < GetDatabaseCount().
    XiDbDatabaseImp* DatabaseAt(int32_t index) const noexcept {
        assert(index >= 0 && index < databases_.GetCount());
        return databases_.AtAs<XiDbDatabaseImp>(index);
    }

protected:
    // The base of a derived context's copy: variables and definitions as
    // the variable context copies them; no databases, no view definitions.
    XiDbContextImp(const XiDbContextImp& other) : XiResVariableContextImp(other) {}

private:
    // Splits "database.name" when the part before the first dot names a
    // database of the context.
    XiDbDatabaseImp* SplitQualified(const XiString& name, XiString& rest) const;

    XiHandleArray databases_{10}; // XiDbDatabaseImp, in the order added
    XiHandleArray views_{10};     // view definitions, in registration order
    XiStringArray viewNames_{10}; // their names, parallel to views_
};
