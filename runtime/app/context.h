#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/variable.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/context_definitions.h"
#include "runtime/app/context_requests.h"
#include "runtime/app/context_row_scopes.h"
#include "runtime/app/database_definition.h"
#include "script/model/action.h"

class XiCvInterfaceImp; // a window's runtime interface; made by the window layer
class XiResNodeBuilder;
class XiResourceImp;
class XiDbClientImp;
class XiCvCopyImp;
struct XiCvCopyLists;
class XiMenuItemImp;
class XiVariableImp;

// The value object of a runtime field or cell as the change pass sees it:
// the variable the field's text goes into, and the edited byte, which the
// field sets when the user changes its text and the pass clears once it has
// reported the variable. A field owns its value object; a context names the
// value objects of the fields that had the focus, so a field that goes
// first leaves nothing dangling.
class XiCvFieldValueObject : public XiImp {
    XI_TYPE_OWN(XiCvFieldValueObject)

public:
    XiHandle<XiVariableImp> variable; // what the field edits; may be empty
    uint8_t edited = 0;               // the user changed the text since the last pass
};

// The execution context of the runtime. Every action runs with one, every
// expression of an action is bound and evaluated in one, and an action finds
// its window, its databases and tables, its current rows and its views
// through it. Contexts form a tree under the application's root context
// (the one without a parent); plain variable contexts of function calls and
// script texts hang beneath them.
//
// The resolve flag, the trim flag and the work database are kept at the
// root: every other context forwards them to the nearest execution context
// above it, and a context with none above acts as a root.
//
// Ownership: the context owns its scope entries and database definitions
// and counted references to what it holds by handle; the owning interface
// and the default definition are plain pointers. Lookups never report;
// they answer empty, -1 or false. GUI thread only.
//
// Its collections live in member objects, each reached through one
// accessor: the database definitions (Definitions), the row and view
// scopes (RowScopes) and what the next change pass is asked for besides
// comparing values (Requests). The operations on them stay here.
class XiCvContextImp : public XiDbContextImp {
    XI_TYPE_KIND(XiCvContextImp, XiDbContextImp)

public:
    XiCvContextImp();
    // Destroys the scope entries, releases the objects of the variable
    // snapshot, clears the variables and destroys the definitions.
    ~XiCvContextImp() override;

    XiCvContextImp& operator=(const XiCvContextImp&) = delete;

    // --- Variables ------------------------------------------------------------

    // A new context with the same owning interface and, per row scope, an
    // entry with the same rows, view and calculated mark (no client, no
    // listener); databases and definitions start empty.
    void Clone(XiHandle<XiExprContextImp>& out) override;
    // With byRows, a name that matches an access row of a scope (oldest
    // first) is looked up as that access row spells it.
    int32_t IndexOfVariable(const XiString& name, bool byRows) override;
    int32_t FindVariable(const XiString& name, bool viaRows) { return IndexOfVariable(name, viaRows); }
    // A variable whose name is the first access row of a scope becomes a row
    // scope over a copy of that row group in the target; every other
    // variable is cloned into it (duplicates refused).
    void CopyVariablesTo(const XiHandle<XiResVariableContextImp>& target) override;
    void CopyVariablesInto(const XiHandle<XiResVariableContextImp>& target) { CopyVariablesTo(target); }
    // Invalidates the view of every row scope, then initialises the variables.
    void InitialiseVariables() override;
    // The owning interface's focus check; else the parent's answer; true at
    // a root without interface.
    bool ValidateFocus() override;
    bool MayProceed() { return ValidateFocus(); }
    // The variables, then per access row of every scope a node 3148 with the
    // row's name (1004) and per column a node 3002 (1004 name, 1028 value).
    void WriteVariables(XiResNodeBuilder& builder) override;
    void WriteDefinitions(XiResNodeBuilder& builder) { WriteVariables(builder); }
    // Enters the context into, and takes it out of, the application's list
    // of contexts for the next change pass.
    void Register() override;
    void Unregister() override;
    void RequestChangePass() { Register(); }
    void WithdrawChangePass() { Unregister(); }
    // The contents of every scope's rows first, then the variables.
    void CollectContents(XiHandleArray& out) override;
    void ListContents(XiHandleArray& out) { CollectContents(out); }

    // The runtime interface that owns the context; null for the root.
    XiCvInterfaceImp* GetOwningInterface() const noexcept { return interface_; }
    void SetOwningInterface(XiCvInterfaceImp* owner) noexcept { interface_ = owner; }

    // --- Databases and tables -------------------------------------------------

    // Empty for an index that is negative or not below the count.
    void GetDatabase(XiDbDatabase& out, int32_t index) const;
    // Here (case ignored), else in the nearest execution context above.
    XiDbDatabaseImp* FindDatabase(const XiString& name) const override;
    // "database.item" in the named database; a plain name from the fallback
    // when it has it, else from the work database.
    void FindDomain(XiDbDomain& out, const XiString& name, XiDbDatabaseImp* fallback) const;
    void FindTable(XiHandle<XiDbTableImp>& out, const XiString& name,
                   XiDbDatabaseImp* fallback) const override;
    // Definitions read in the context look tables and domains up the same way.
    void LookupTable(XiHandle<XiDbTableImp>& out, const XiString& name,
                     XiDbDatabaseImp* database) const override {
        FindTable(out, name, database);
    }
    void LookupDomain(XiDbDomain& out, const XiString& name, XiDbDatabaseImp* database) const override;
    // The work database's domains keep an earlier domain of the same name.
    void AddDomain(const XiDbDomain& domain) override;
    void AddTableToDefault(const XiHandle<XiDbTableImp>& table) override;
    void RemoveTableFromDefault(const XiDbTableImp* table) override;
    void AddTable(const XiHandle<XiDbTableImp>& table) { AddTableToDefault(table); }
    void RemoveTable(const XiDbTableImp* table) { RemoveTableFromDefault(table); }
    // Appends the database and gives it the root's trim flag.
    void AddDatabase(const XiDbDatabase& database) override;
    // Every database of this context closed, keeping its changes.
    void CloseDatabases() override;
    // As CloseDatabases, then the list emptied.
    void ReleaseDatabases() override;
    void CloseAndForgetDatabases() { ReleaseDatabases(); }
    // The root's resolve flag: while set, databases keep their pending
    // references for ResolvePendingReferences.
    bool GetRootSwitch() const override;
    void SetRootSwitch(bool on) override;
    void ApplyRootSwitch() override;
    bool UsesQualifiedLookup() const override { return GetRootSwitch(); }
    bool GetResolveFlag() const { return GetRootSwitch(); }
    void SetResolveFlag(bool on) { SetRootSwitch(on); }
    void ResolvePendingReferences() { ApplyRootSwitch(); }
    // Forwarded to the nearest execution context above; at the root every
    // database works off its pending references against the root.
    void ResolvePendingReferencesAtRoot();
    // The "Databases" table: "Name" String(8), "Timestamp" DateTime, key
    // "Primary" over "Name"; empty of rows.
    void GetDatabasesTable(XiHandle<XiDbTableImp>& out) const override;
    void CreateDatabasesTable(XiHandle<XiDbTableImp>& out) const { GetDatabasesTable(out); }
    // The root's trim flag; every database holds its address.
    void SetSecondSwitch(bool on) override;
    uint8_t* GetSecondSwitch() override;
    void SetTrimTrailingBlanks(bool on) { SetSecondSwitch(on); }
    uint8_t& TrimTrailingBlanksRef() { return *GetSecondSwitch(); }
    // At the root: the first database, a plain one made when there is none.
    // Elsewhere the answer of the nearest execution context above.
    void FindPreferredDatabase(XiDbDatabase& out) const override;
    void GetWorkDatabase(XiDbDatabase& out) const { FindPreferredDatabase(out); }
    // The default definition's database, else the first database flagged
    // default, else the answer of the context above.
    void GetDefaultDatabase(XiDbDatabase& out) const override;
    // An inline table's database becomes the default only when the context
    // has none of its own; an existing default is never displaced.
    void AdoptDefaultDatabase(XiDbDatabaseImp& database) override;

    // Reads a definition record from the reader's composite, appends it and
    // makes its database.
    void AddDatabaseDefinition(XiResourceImp& reader);
    // As AddDatabaseDefinition, then the record becomes the default
    // definition unless the present one asks to be the default and the new
    // one does not.
    void SetDefaultDatabaseDefinition(XiResourceImp& reader);
    // The lookup name and engine type of the record of the database; empty
    // and 0 when none.
    void FindDatabaseDefinition(const XiDbDatabaseImp* database, XiString& lookupName,
                                int32_t& engineType) const;
    // Checks (and converts where asked) every record's database in order;
    // the first failure hands the database's error to the handler and
    // answers false.
    [[nodiscard]] bool OpenDatabases(const XiError& handler);
    // Reports 106/3156 for every database that is still a placeholder.
    void CheckUnresolvedDatabases(const XiError& receiver);
    // Asks the application to save each record's database; false when any
    // save failed (every database is tried).
    [[nodiscard]] bool SaveDatabases();
    // Replaces the database of a record by one of another engine.
    [[nodiscard]] bool ReplaceDatabase(const XiDbDatabaseImp* old, int32_t engineType);
    // "QNSystem" and "QNServerSystem": plain hidden databases with their
    // system tables; nothing when one of that exact name is listed.
    void CreateSystemDatabase();
    void CreateServerSystemDatabase();
    // The definitions read here, in reading order, and the default one.
    const XiCvDatabaseDefinitions& Definitions() const noexcept { return definitions_; }

    // --- Row scopes -----------------------------------------------------------

    // The row scopes, oldest first, and the scopes holding only a view.
    const XiCvRowScopes& RowScopes() const noexcept { return scopes_; }
    // Appends a scope and gives each access row with a row a variable of its
    // name (a taken name is reported as 101/3080 when a receiver is given);
    // registers the table client on each row's last-read copy. Nothing for
    // an empty group.
    void PushRowScope(const XiDbRowGroup& group, const XiDbView& view, const XiDbClient& tableClient,
                      const XiError& errors, const XiResAction& listener);
    // A scope of one access row (a taken name is refused silently).
    void PushSingleRowScope(const XiDbAccessRow& row, const XiDbView& view, bool calculated,
                            const XiDbClient& viewClient);
    // A scope of an access row named after the table.
    void PushTableScope(const XiHandle<XiDbTableImp>& table, const XiDbClient& recordClient);
    void AddViewScope(const XiDbView& view);
    // The lists that show the rows of the name read them again (through the
    // list layer's hook; nothing until one is installed).
    void RefreshListsOfTable(const XiString& name);
    // Removes the first scope of the group; false when there is none. The
    // row variables stay.
    bool PopRowScope(const XiDbRowGroupImp* group, const XiDbClientImp* tableClient);
    // Reads a row-scope definition at the reader's composite and pushes it.
    void ReadRowScope(XiResourceImp& reader, const XiDbClient& tableClient);
    // Reads a calculated-view definition (3367): its view (3152) gives the
    // context a one-row scope named after the view that holds the view's
    // first record and follows the view's changes. Without a view, 3053.
    void DefineCalculatedView(XiResourceImp& reader, XiCvInterfaceImp* owner);
    // Reads a structure definition: a class (3024) whose members are the
    // fields (2026) of the definition, and an Object variable of its name.
    void ReadStructure(XiResourceImp& reader);
    // The lookups of the scopes, oldest first, names case ignored. An empty
    // name means the only scope when there is exactly one.
    void FindRowGroup(XiDbRowGroup& out, const XiString& name) const;
    // The scope whose first access row has the name; the report wizard's name.
    void FindRowGroupByRowName(XiDbRowGroup& out, const XiString& name) const { FindRowGroup(out, name); }
    // The first scope's row group that has an access row over the table of
    // that name (case ignored); empty when none.
    void FindTableRows(XiDbRowGroup& out, const XiString& tableName) const;
    void FindAccessRow(XiDbAccessRow& out, const XiString& name) const;
    void FindView(XiDbView& out, const XiString& name) const;
    // "row.column" split at the last point.
    void FindRowColumn(XiDbColumn& out, const XiString& name) const;
    // The column that a dotted name designates: the part before the point
    // names a variable holding a row (an access row of the scopes), the
    // part after it a column of that row. Empty when either is missing and
    // for a name without a point.
    using XiResVariableContextImp::LookupVariable;
    void LookupVariable(XiDbColumn& out, const XiString& name) const;
    // Binds the views, listeners and rows after loading and re-queries the
    // views whose parent rows lie in this or an enclosing context.
    void BindScopes();
    // True when some scope that is not calculated has a changed row.
    bool AnyScopeModified() const;
    // The first scope whose first access row has exactly the name (the first
    // scope for an empty name) takes a copy of the view named after the row
    // and bound here; without a view its view is cleared.
    void PassViewToScope(const XiString& rowName, const XiDbView& view);
    // Every scope's first access row updates its dependent rows.
    void RefreshScopes();
    // Takes the client off the table of every access row of every scope.
    void RemoveTableClient(const XiDbClientImp* client);
    // A record of the table changed: the rows that held it (compared along
    // the primary key) are written back or reset; false when a row holding
    // it could do neither.
    bool OnRecordChanged(const XiDbTableImp& table, const XiDbRowImp& record);
    // --- The change pass (context_changes.cpp) --------------------------------------

    // Adds every variable whose value differs from the last snapshot (and
    // every variable added since) to the list; true when it found any or a
    // change was marked pending, after which both are cleared and a new
    // snapshot is taken.
    bool CollectChanges(XiChangedVariableList& changes);
    // The snapshot grows to the variable list and takes every current value.
    void TakeSnapshot();
    // Listener actions of scopes whose rows' modified state flipped run;
    // another pass is asked for when one ran.
    void NotifyModifiedStates();
    // Each scope's first access row passes the changes on to its dependent rows.
    void PropagateChanges(XiChangedVariableList& changes);
    // Views whose dependency names a changed variable are invalidated; every
    // view is told of the changes.
    void RefreshDependentViews(XiChangedVariableList& changes);
    // The three above, in order.
    void PassOnChanges(XiChangedVariableList& changes);
    // The field that took the focus (its value object): the one before it is
    // kept as the previous field until the next pass, unless one is kept
    // already; the new field's edited byte starts clear.
    void SetCurrentField(const XiHandle<XiCvFieldValueObject>& field);
    // The field (or list cell) holding the focus; empty when none does.
    const XiHandle<XiCvFieldValueObject>& GetCurrentField() const noexcept { return currentField_; }
    // Whether the value object was assigned since the last change pass: a
    // variable or a current row's column holds it and differs from the
    // pass's copy (or the pass has none yet). A field's text the user typed
    // but did not store is no change of its value. Changes nothing.
    bool IsValueChanged(const XiValueImp* value) const;
    // A list of the context put off a reload (the user was working in it):
    // the application's next change pass refreshes the context's lists,
    // which reload what they put off. Asks for that pass.
    void RequestListRefresh() {
        requests_.listRefreshWanted_ = 1;
        Register();
    }
    // A change known that no value comparison shows.
    void MarkChangePending() noexcept { requests_.changePending_ = 1; }
    // The requests above, which the change pass takes.
    XiCvContextRequests& Requests() noexcept { return requests_; }
    const XiCvContextRequests& Requests() const noexcept { return requests_; }

    // --- Copies between contexts (runtime/app/copies.h) ------------------------

    // The copies whose source lies here, those that write into this context
    // and the accept copies it runs. A context that is destroyed takes every
    // copy it knows out of every other context's lists.
    void AddOutgoingCopy(const XiHandle<XiCvCopyImp>& copy);
    void AddIncomingCopy(const XiHandle<XiCvCopyImp>& copy, XiCvContextImp* source);
    void AddAcceptCopy(const XiHandle<XiCvCopyImp>& copy);
    void RemoveOutgoingCopy(const XiCvCopyImp* copy);
    // Runs the outgoing copies of the row's name, then once per copy the
    // notify actions of each interface a copy reached.
    void RunCopiesOfRow(const XiString& rowName);
    void RunAcceptCopies();
    // Whether an accept copy writes into exactly this value object.
    bool IsAcceptTarget(const XiValue& value) const;
    // The lists, made on first use.
    XiCvCopyLists& GetCopyLists();
    const XiCvCopyLists* PeekCopyLists() const noexcept { return copies_.get(); }

    // --- Field and variable menu ------------------------------------------------

    // Fills the root item with an item per access row of every scope (its
    // fields beneath it) and per variable, at most maximum - 1 items and an
    // overflow item per menu; every item takes the counter's value as its
    // command id, which then advances. True when an item was added.
    bool BuildFieldVariableMenu(const XiHandle<XiMenuItemImp>& root, int32_t& commandId, int32_t maximum);
    // Appends an item of the variable unless it holds an array, an object or
    // an unknown value; count is the menu's item count.
    bool AddVariableItem(const XiVariableImp& variable, const XiHandle<XiMenuItemImp>& menu,
                         int32_t& commandId, int32_t& count, int32_t maximum);

private:
    void WithdrawCopies();
    // The copy that Clone makes.
    XiCvContextImp(const XiCvContextImp& other);
    // The nearest execution context above this one; null at a root.
    XiCvContextImp* Above() const;
    // This context's root: the topmost execution context of its chain.
    XiCvContextImp* Root();
    const XiCvContextImp* Root() const;
    // The first database of this context's own list flagged default.
    XiDbDatabaseImp* FlaggedDefault() const;
    // Reads a record and makes its database.
    XiCvDatabaseDefinition* ReadDefinition(XiResourceImp& reader);
    void PrepareDatabase(XiCvDatabaseDefinition& record);
    bool CheckDatabase(XiCvDatabaseDefinition& record);
    // The "DatabaseSchema" definition of the record's name; empty when none.
    void FindSchema(XiResource& out, const XiCvDatabaseDefinition& record) const;
    void MakeSystemDatabase(const char* name, bool server);

    XiCvRowScopes scopes_;
    XiCvInterfaceImp* interface_ = nullptr;        // owning interface; not counted
    XiHandleArray snapshot_{10};                   // variable copies, aligned with the variables
    XiCvContextRequests requests_;                 // see RequestListRefresh, MarkChangePending
    XiHandle<XiCvFieldValueObject> currentField_;  // field whose edit is tracked
    XiHandle<XiCvFieldValueObject> previousField_; // the field tracked before it
    uint8_t resolveFlag_ = 0;                      // meaningful at the root only
    uint8_t trimFlag_ = 0;                         // meaningful at the root only
    XiCvDatabaseDefinitions definitions_;
    std::unique_ptr<XiCvCopyLists> copies_; // made on first registration
    // The change pass's copies of the current rows' column values, so that a
    // row variable reports each changed column (context_changes.cpp).
    XiHandleArray columnSnapshot_{10}; // XiDbColumnImp, the columns seen
    XiHandleArray columnValues_{10};   // XiValueImp, their values when last seen, aligned
};

using XiCvContext = XiHandle<XiCvContextImp>;

// The lookups every action, binding and control of the runtime starts from
// any context or scope; each answers empty when there is nothing.

// Keeps one record of a window's context filled from a calculated view: at
// every change of the view the record takes the view's first record again.
// The view holds this client, so the plain pointers stay valid while the
// view can call it.
class XiCvCalculatedViewClientImp final : public XiDbClientImp {
    XI_TYPE_KIND(XiCvCalculatedViewClientImp, XiDbClientImp)

public:
    XiCvCalculatedViewClientImp(XiCvInterfaceImp* owner, const XiDbAccessRow& record, XiDbViewImp* view);

    void OnRefresh(XiDbTableImp& table, bool flag) override;

private:
    XiCvInterfaceImp* interface_; // not counted
    XiDbViewImp* view_;           // not counted: the view holds this client
    XiDbAccessRow record_;
};

// The nearest execution context on the parent chain, the start included.
XiCvContextImp* FindContextOf(const XiExprContextImp* start);
// The nearest execution context above the context's static parent.
XiCvContextImp* FindContextAbove(const XiCvContextImp* context);
// The owning interface of the nearest execution context that has one, along
// the chain of calling contexts (a function body finds its caller's window).
XiCvInterfaceImp* FindInterfaceOf(const XiExprContextImp* start);
XiDbDatabaseImp* FindDatabaseOf(const XiExprContextImp* start, const XiString& name);
void FindDomainOf(XiDbDomain& out, const XiExprContextImp* start, const XiString& name,
                  XiDbDatabaseImp* fallback);
void FindTableOf(XiHandle<XiDbTableImp>& out, const XiExprContextImp* start, const XiString& name,
                 XiDbDatabaseImp* fallback);
void GetWorkDatabaseOf(XiDbDatabase& out, const XiExprContextImp* start);
void GetDefaultDatabaseOf(XiDbDatabase& out, const XiExprContextImp* start);

// The program-wide lookup fallback for table and view names: the database
// of the default definition, once one is set.
XiDbDatabase& GlobalLookupScopeRef();

// What the layers above runtime/app give the context: they install their
// services from their registration functions; until then the defaults hold.
struct XiCvContextHooks {
    // The focus check of an owning interface (the control holding the focus
    // accepts its input); null: true.
    bool (*interfaceMayProceed)(XiCvInterfaceImp* owner) = nullptr;
    // Adds the system tables of a system database ("QNSystem" or
    // "QNServerSystem"); null: the database holds no tables.
    void (*addSystemTables)(XiDbDatabaseImp& database, bool server) = nullptr;
    // Refreshes the lists registered in the context under the row name;
    // null: there are none.
    void (*refreshListsOfTable)(XiCvContextImp& context, const XiString& name) = nullptr;
    // Carries out the reloads that the context's lists put off (see
    // RequestListRefresh); null: there are none.
    void (*refreshWantedLists)(XiCvContextImp& context) = nullptr;
};
// Installs the hooks; answers the ones installed before.
XiCvContextHooks SetContextHooks(const XiCvContextHooks& hooks);
const XiCvContextHooks& GetContextHooks();
