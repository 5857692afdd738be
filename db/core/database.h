#pragma once

#include <cassert>
#include <cstdint>
#include <set>
#include <vector>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database_change_log.h"
#include "db/core/database_domains.h"
#include "db/core/database_open_state.h"
#include "db/core/database_options.h"
#include "db/core/database_pending.h"
#include "db/core/database_sql_names.h"
#include "db/core/database_tables.h"
#include "db/core/domain.h"

class XiDbContextImp;
class XiDbDatabaseImp;
class XiDbForeignKeyImp;
class XiDbSetImp;
class XiDbTableImp;
class XiExprContextImp;
struct XiDbChangeEntry;

// Engine codes of databases: the key of the database-type registry.
enum XiDbDatabaseType : int32_t {
    kXiDbTypePlain = 0,      // the base class itself: memory and text tables only
    kXiDbTypeFile = 1,       // the newer own file database
    kXiDbTypeOdbc = 2,       // an ODBC data source
    kXiDbTypeWatcom = 3,     // named kind without an engine
    kXiDbTypeIms = 4,        // named kind without an engine
    kXiDbTypeNetwork = 5,    // held by the application server
    kXiDbTypeDBase = 6,      // dBase files
    kXiDbTypeUnresolved = 7, // a placeholder whose engine is not named yet
    kXiDbTypeNone = 8,       // no engine
    kXiDbTypeFileOld = 9,    // the older own file database
};

// Load modes, the fourth argument of every database creator.
enum XiDbLoadMode : int32_t {
    kXiDbLoadProject = 0,    // a project's databases
    kXiDbLoadConversion = 2, // a stored schema read for a conversion
    kXiDbLoadSchema = 3,     // a schema read without the global-name test
};

// Keywords of a database definition that the base reads itself.
enum XiDbDatabaseKeyword : int32_t {
    kXiKwDatabaseName = 2011,
    kXiKwDatabaseDomain = 2039,
    kXiKwDatabaseVersion = 2171,
    kXiKwDatabaseOpenDebug = 2187,
    kXiKwDatabaseCaseSensitive = 2188,
    kXiKwDatabaseSystemTables = 2218,
};

// A weak reference to a database: a plain pointer that the database sets to
// null when it is destroyed. Holders that must survive the database's
// replacement keep it this way and look the database up again by name.
class XiDbDatabaseWeakRef {
public:
    XiDbDatabaseWeakRef() noexcept = default;
    explicit XiDbDatabaseWeakRef(XiDbDatabaseImp* database) { Assign(database); }
    XiDbDatabaseWeakRef(const XiDbDatabaseWeakRef& other) { Assign(other.database_); }
    XiDbDatabaseWeakRef& operator=(const XiDbDatabaseWeakRef& other) {
        Assign(other.database_);
        return *this;
    }
    XiDbDatabaseWeakRef& operator=(XiDbDatabaseImp* database) {
        Assign(database);
        return *this;
    }
    ~XiDbDatabaseWeakRef() { Assign(nullptr); }

    // Leaves the set of the database pointed at before and joins the new
    // one's (null joins none).
    void Assign(XiDbDatabaseImp* database);
    XiDbDatabaseImp* Get() const noexcept { return database_; }
    XiDbDatabaseImp* operator->() const noexcept { return database_; }
    bool IsNull() const noexcept { return database_ == nullptr; }

private:
    friend class XiDbDatabaseImp;
    XiDbDatabaseImp* database_ = nullptr; // not counted
};

// The name under which the database actions hold their database.
using WatchedDatabasePointer = XiDbDatabaseWeakRef;

// The target side of weak references: the addresses of every weak reference
// that points at the object. The object's destructor resets them.
template <class T> class XiDynamicObject {
public:
    int32_t GetWeakRefCount() const noexcept { return static_cast<int32_t>(weakRefs_.size()); }

protected:
    XiDynamicObject() = default;
    XiDynamicObject(const XiDynamicObject&) = delete;
    ~XiDynamicObject() = default;

    std::set<XiDbDatabaseWeakRef*> weakRefs_; // each points at this object
};

// What becomes of the source set when ReplaceDatabase puts it in place of
// the storage at another name: moved there (a working copy, a converted
// set), or copied and kept (a database saved under another name).
enum class XiDbReplaceSource { kMove, kCopy };

// One database of a project: its name and version, the path of its storage,
// its tables, domains and sets, the foreign-key references that wait for
// their table while a definition is read, its flags and its own error
// receiver. Every engine derives from it and replaces the operations that
// touch storage; the base keeps the definition reader, the table list with
// its lookups, the open and close protocol with an optional working copy,
// and answers the storage operations as an engine without storage would.
//
// Ownership: the context holds the database by handle; the database holds
// its tables (handles), domains, sets and pending records; a table holds its
// database by plain pointer, which the database clears when it is destroyed.
//
// States: closed (open flag false, file name "Database") and open; Create
// and Open move to open, Close, CloseDiscard and destruction back to closed;
// Reopen and SaveAs close and open again. The requested copy mode takes
// effect at every close.
//
// An engine closes its storage in its own destructor (CloseOnDestroy): the
// base destructor can reach only the base's CloseStorage.
class XiDbDatabaseImp : public XiImp, public XiDynamicObject<XiDbDatabaseImp> {
    XI_TYPE_OWN(XiDbDatabaseImp)

public:
    // A database outside any context (engines and tests that make one alone).
    explicit XiDbDatabaseImp(const XiString& name);
    // The context's own default database: no name, hidden, registered.
    explicit XiDbDatabaseImp(const XiHandle<XiDbContextImp>& context);
    // For engines: registered with the context, which is first asked for its
    // default database; load modes 2 and 3 switch the global-name test off.
    XiDbDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
    // Built from a definition: every property read with ReadProperty, the
    // refused ones reported as not valid. A non-empty name argument becomes
    // the name, the defined one is kept as the defined name. Pending
    // references are reported at the end unless the context resolves them.
    XiDbDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                    const XiString& name);
    // Closes the base's storage when still open (tables only), drops the
    // pending records, clears its tables' database pointers and resets every
    // weak reference.
    ~XiDbDatabaseImp() override;

    XiDbDatabaseImp(const XiDbDatabaseImp&) = delete;
    XiDbDatabaseImp& operator=(const XiDbDatabaseImp&) = delete;

    // --- Operations that engines replace ----------------------------------

    // The engine's type code (XiDbDatabaseType).
    virtual int32_t GetDatabaseType() const { return kXiDbTypePlain; }
    // True for a placeholder whose engine is not named yet.
    virtual bool IsUnresolved() const { return false; }
    // The domain of the name (case ignored); empty when none.
    virtual void FindDomain(XiDbDomain& out, const XiString& name) const;
    // The first table of the name (case ignored); empty when none.
    virtual void FindTable(XiHandle<XiDbTableImp>& out, const XiString& name) const;
    // Updates are read back through the primary index; false here.
    virtual bool RereadsAfterUpdate() const { return false; }
    // Views may use their view property; true here.
    virtual bool AllowsViewOption() const { return true; }
    // The engine checks references between rows itself; false here.
    virtual bool EnforcesForeignKeys() const { return false; }
    virtual XiString GetDateLiteralFormat(int32_t a, int32_t b) const;
    virtual char GetQuoteChar() const { return '"'; }
    // Ignored here; the SQL engine keeps it.
    virtual void SetEngineArgument(intptr_t argument) { (void)argument; }

    // The open and close protocol. Every failure answers false, reports to
    // the error receiver and leaves the database closed.
    [[nodiscard]] virtual bool Create(const XiString& path, const XiString& openArgument, const XiString& a3,
                                      const XiString& a4);
    [[nodiscard]] virtual bool Open(const XiString& path, const XiString& openArgument, const XiString& a3,
                                    const XiString& a4);
    // In copy mode an unchanged working copy is discarded and a changed one
    // replaces the storage at the file name. When that replacement fails
    // the copy is kept and its path reported (211/2174: copy, file name).
    [[nodiscard]] virtual bool Close(bool closeMode);
    [[nodiscard]] virtual bool CloseDiscard(bool closeMode);
    virtual bool Reopen();
    [[nodiscard]] virtual bool SaveAs(const XiString& path);
    // Saves under the database's own file name; an engine whose storage is
    // not a file of that name saves its own way.
    [[nodiscard]] virtual bool Save() { return SaveAs(GetFileName()); }

    // The engine's storage operations, answered here as by an engine
    // without storage.
    // The prefix unchanged; file engines append a free four-digit number.
    virtual XiString MakeTempTableName(const XiString& prefix, bool flag);
    virtual XiString GetServerName() const { return XiString(); }
    // Whether the engine offers its extended services (access rows limited
    // to listed fields among them); the name server-held databases use for
    // AllowsAccessRowOption.
    bool HasServerFeature() const { return AllowsAccessRowOption(); }
    [[nodiscard]] virtual bool CopyDatabase(const XiString& from, const XiString& to);
    [[nodiscard]] virtual bool DeleteDatabase(const XiString& path);
    virtual bool MoveDatabase(const XiString& from, const XiString& to);
    // Puts the storage at from in place of the storage at to (which may not
    // exist yet), moving or copying it as source says: what close and save
    // of a working copy and SaveAs to another name do. An engine that can
    // replaces as one step (the name then holds the old storage or the new,
    // whatever stops the process); here the storage at to is deleted first
    // and the other moved or copied there.
    [[nodiscard]] virtual bool ReplaceDatabase(const XiString& from, const XiString& to,
                                               XiDbReplaceSource source);
    // Makes this database the current one of its engine; nothing here.
    virtual void MakeCurrent() {}
    virtual bool ListTables(const XiHandleBase& argument) {
        (void)argument;
        return false;
    }
    virtual bool ExecuteStatement(const XiString& statement) {
        (void)statement;
        return false;
    }
    virtual bool ReadInfo(const XiHandleBase& a, const XiHandleBase& b, const XiHandleBase& c);
    // Carries a conversion plan out on this (old) database; false here.
    virtual bool ExecuteConversion(const XiHandleBase& plan, const XiHandle<XiDbDatabaseImp>& newDatabase,
                                   const XiHandleBase& progress);
    // Converts the database of an older engine generation at the path into
    // storage of this engine under the same path (progress: optional
    // progress object; openArgument and a3 go to Create; definitions, the
    // conversion name and argument choose another target when the stored
    // version differs). False here.
    [[nodiscard]] virtual bool ConvertOldFormat(const XiString& path, const XiHandleBase& progress,
                                                const XiString& openArgument, const XiString& a3,
                                                const XiHandleBase& definitions,
                                                const XiString& conversionName,
                                                const XiHandle<XiExprContextImp>& conversionArgument);

    // How a project brings its database up to the schema it defines. Each
    // answers success; a failure leaves its code in the error receiver.
    // Whether the stored database at the source matches the definition: an
    // open database matches; otherwise the open tells, leaving 213 (old
    // format), 212 (schema differs) or 210 (missing) when it does not.
    virtual bool MatchSource(const XiString& source, const XiString& text1, const XiString& text2,
                             const XiString& description) {
        return IsOpen() || Open(source, text1, text2, description);
    }
    // Makes the database anew at the source.
    [[nodiscard]] virtual bool CreateAtSource(const XiString& source, const XiString& text1,
                                              const XiString& text2, const XiString& description) {
        return Create(source, text1, text2, description);
    }
    // Removes an existing database at the source.
    [[nodiscard]] virtual bool RemoveAtSource(const XiString& source) { return DeleteDatabase(source); }
    // Changes that a close without saving would lose.
    virtual bool HasUnsavedChanges() const { return IsChanged(); }
    // The version text the stored database carries; empty when the engine
    // keeps none.
    virtual XiString GetStoredVersionText() const { return XiString(); }
    // Binds the integrity checks and post-change processing of every table;
    // answers false.
    virtual bool BindTables();
    virtual bool Unregister() { return false; }
    // A text for the engine's server and its reply; no engine answers
    // anything but an empty text.
    virtual void ServerMessage(XiString& reply, const XiString& message) {
        (void)message;
        reply = XiString();
    }
    virtual XiString GetEngineText(int32_t what) const;
    virtual bool AllowsAccessRowOption() const { return false; }
    // The SQL engine's kind of driver (4: the SQL Server driver); 0 here.
    virtual int32_t GetDriverKind() const { return 0; }
    // The SQL dialect of a database definition; the SQL engine keeps it,
    // every other engine ignores it.
    virtual void SetDialect(int32_t code) { (void)code; }
    // Nulls sort before every value; false here.
    virtual bool NullsFirst() const { return false; }
    virtual bool CheckFiles() { return true; }
    virtual bool Compress() { return true; }
    virtual bool CheckTables(const XiHandleBase& argument) {
        (void)argument;
        return true;
    }
    // Opens (or with create set creates) the storage at the path; true here.
    [[nodiscard]] virtual bool OpenStorage(const XiString& path, const XiString& openArgument,
                                           const XiString& a3, const XiString& a4, bool create);
    // Closes every table in list order; a table that fails passes its error
    // on. False when any failed; the other tables are still closed.
    [[nodiscard]] virtual bool CloseStorage();

    // --- Transactions ---------------------------------------------------------
    //
    // Levels nest. A level begun while no engine level is open is deferred:
    // it reaches the engine only when a record change of a table with
    // storage asks for it (InTransaction with start set). Changes are logged
    // from the first begin to the outermost end; the outermost End with
    // notify hands every logged entry to its table for its clients, End
    // without notify drops them, an Abort hands them back. An abort of
    // deferred levels leaves memory records changed and only drops their
    // announcements; an engine rollback announces each changed table once as
    // changed as a whole, latest first.

    // Start false: whether any level is open. Start true: deferred levels are
    // first turned into engine levels; whether an engine level is open
    // (false when the engine refuses, the rest staying deferred).
    virtual bool InTransaction(bool start);
    [[nodiscard]] virtual bool BeginTransaction(bool bulk);
    // False when no level is open or the engine refuses to end it.
    [[nodiscard]] virtual bool EndTransaction(bool notify);
    [[nodiscard]] virtual bool AbortTransaction();
    // The engine-level operations; engines replace them, keep the engine
    // count and flags as these do and end with EndTransactionChanges.
    [[nodiscard]] virtual bool BeginEngineTransaction(bool bulk);
    [[nodiscard]] virtual bool CommitEngineTransaction(bool notify);
    [[nodiscard]] virtual bool RollbackEngineTransaction();
    // A level opened while records are loaded from definitions or files.
    [[nodiscard]] virtual bool BeginLoadTransaction(bool bulk);
    virtual bool EndLoadTransaction(bool notify);

    // Takes the entry over: kept while a level is open and no rollback is
    // under way (ChangeLog().KeepsChanges()), else destroyed.
    void LogChange(XiDbChangeEntry* entry);
    // A begin of the open transaction asked for bulk notification.
    bool IsBulk() const noexcept;
    // The end of the outermost level: notify false drops the logged
    // entries; true delivers them (entries logged by clients while they are
    // told are delivered in the same pass, after the earlier ones).
    void EndTransactionChanges(bool notify);
    // The transaction levels and the logged changes.
    XiDbChangeLog& ChangeLog() noexcept { return log_; }
    const XiDbChangeLog& ChangeLog() const noexcept { return log_; }

    // --- Definitions --------------------------------------------------------

    // One property of a database definition; false for a property it does
    // not know (the caller reports it).
    bool ReadProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
    // A table made from the definition property by the table-type registry;
    // empty for a keyword without table kind. With resolve set the pending
    // references are reported afterwards. The table is not added.
    // Whether ranges of the database's tables group and aggregate; true here.
    virtual bool SupportsAggregates() const { return true; }
    void CreateTable(XiHandle<XiDbTableImp>& out, XiResourceImp& reader,
                     const XiHandle<XiDbContextImp>& context, bool resolve);
    // For a table just read: its own error, or 2082 when it has no primary
    // key, is reported at the reader's position and the table is not added;
    // else AddTable decides (a duplicate is dropped without message).
    bool AddDefinedTable(XiResourceImp& reader, const XiHandle<XiDbTableImp>& table);

    // --- Tables, domains, sets ----------------------------------------------

    // Adds the table and makes this its database, then binds the pending
    // references waiting for its name; false (nothing changed) when a table
    // of that name is present.
    [[nodiscard]] bool AddTable(const XiHandle<XiDbTableImp>& table);
    // Removes the first entry holding that very object; false when absent.
    bool RemoveTable(const XiDbTableImp* table);
    XiHandleArrayConstIterator GetTableIterator() const noexcept { return tables_.GetIterator(); }
    // The tables in the order added.
    const XiDbDatabaseTables& Tables() const noexcept { return tables_; }

    // False (the domain dropped) when a domain of that name is present.
    [[nodiscard]] bool AddDomain(const XiDbDomain& domain);
    // The domains of the definition.
    const XiDbDatabaseDomains& Domains() const noexcept { return domains_; }
    // False when a set of that name is present; else both linked tables
    // get the set too.
    [[nodiscard]] bool AddSet(const XiHandle<XiDbSetImp>& set);
    int32_t GetSetCount() const noexcept { return sets_.GetCount(); }
    // The set of that name (case ignored); empty when none.
    void FindSet(XiHandle<XiDbSetImp>& out, const XiString& name) const;

    // --- Pending references -------------------------------------------------

    // Keeps a reference to bind once the referenced table is known.
    void AddPendingReference(const XiHandle<XiDbForeignKeyImp>& foreignKey, const XiString& tableName,
                             const XiResErrorReference& source, const XiError& errorReference);
    // The references that wait for their table.
    const XiDbPendingReferences& PendingReferences() const noexcept { return pending_; }
    // Binds every record that waits for the table's name (with case).
    void BindPendingReferences(XiDbTableImp& table);
    // Binds the records whose table the object's database context finds;
    // the others stay.
    void ResolvePendingInContext(const XiExprContextImp* object);
    // Reports 101/2083 (foreign key, table name) at each record's position
    // and empties the list.
    void ReportPendingReferences();
    // The foreign key takes the table; a key whose fields do not fit it
    // leaves its owning table.
    void BindReference(XiDbPendingReference& record, XiDbTableImp& table);
    // Releases the global names of every table.
    void ReleaseGlobalTableNames();

    // --- State ----------------------------------------------------------------

    const XiString& GetName() const noexcept { return name_; }
    void SetName(const XiString& name) { name_ = name; }
    const XiString& GetVersion() const noexcept { return version_; }
    const XiString& GetDefinedName() const noexcept { return definedName_; }
    // The defined name when there is one, else the name.
    const XiString& GetFileBaseName() const noexcept { return definedName_.IsEmpty() ? name_ : definedName_; }
    const XiString& GetFileName() const noexcept { return fileName_; }
    // The path the database was last opened, created or saved under; kept
    // after the close (empty when it never was).
    const XiString& GetPath() const noexcept { return path_; }
    // The open argument while open; empty otherwise.
    XiString GetOpenArgument() const { return open_ ? openArgument_ : XiString(); }

    const XiError& GetErrorReceiver() const noexcept { return errors_; }
    void SetErrorReceiver(const XiError& receiver) { errors_ = receiver; }
    // Passes the code and message to the error receiver.
    void ReportError(int32_t code, const XiString& message) { errors_->Report(code, message); }

    // Stores the requested copy mode; while closed also the effective one.
    void SetOpenMode(bool copyMode) noexcept;
    // Open and changed false, file name "Database", requested copy mode
    // effective.
    void ResetOpenState();
    bool IsOpen() const noexcept { return open_ != 0; }
    // The copy modes, the last close's argument, where the storage is open.
    const XiDbOpenState& OpenState() const noexcept { return openState_; }

    void SetChanged(bool flag) noexcept { changed_ = flag ? 1 : 0; }
    bool IsChanged() const noexcept { return changed_ != 0; }
    void SetWriteProtected(bool flag) noexcept { writeProtected_ = flag ? 1 : 0; }
    bool IsWriteProtected() const noexcept { return writeProtected_ != 0; }
    void SetCaseSensitive(bool flag) noexcept { caseSensitive_ = flag ? 1 : 0; }
    bool IsCaseSensitive() const noexcept { return caseSensitive_ != 0; }
    void SetEngineSwitch(bool flag) noexcept { engineSwitch_ = flag ? 1 : 0; }
    bool GetEngineSwitch() const noexcept { return engineSwitch_ != 0; }
    void SetHidden(bool flag) noexcept { hidden_ = flag ? 1 : 0; }
    bool IsHidden() const noexcept { return hidden_ != 0; }
    void SetWorkFlag(bool flag) noexcept { options_.SetWorkFlag(flag); }
    // The default flag is the work flag: the context's choice of its default
    // database sets it on that database and clears it on the one before.
    void SetDefault(bool flag) noexcept { options_.SetWorkFlag(flag); }
    void SetDebug(bool flag) noexcept { options_.SetDebug(flag); }
    // The store option that the OpenDatabase action sets before each open.
    void SetStoreFlag(bool flag) noexcept { options_.SetOpenActionOption(flag); }
    // The blank-trimming option: the context's flag while it is set; false
    // for a database no context gave a flag.
    bool IsTrimOn() const noexcept { return options_.IsTrimOn(); }
    // Whether the tables of the definition are checked against the storage
    // at open; on from construction.
    bool IsTableCheckOn() const noexcept { return tableCheck_ != 0; }
    void SetTableCheck(bool flag) noexcept { tableCheck_ = flag ? 1 : 0; }
    // The reference option of the OpenDatabase action; false from
    // construction.
    bool HasReferenceOption() const noexcept { return options_.HasReferenceOption(); }
    // The schema option that the OpenDatabase action sets before each open,
    // read by schema changes: the reference option.
    void SetSchemaFlag(bool flag) noexcept { options_.SetReferenceOption(flag); }
    // The schema of the connected user: the open argument (the user name)
    // while open, else empty.
    XiString GetSchemaName() const { return GetOpenArgument(); }
    // The name of the SQL engine's sequence table as its statements use it;
    // empty here.
    const XiString& GetSequenceTableName() const noexcept { return sqlNames_.GetSequenceTableName(); }
    // The SQL engine's sequence and information table names.
    XiDbSqlTableNames& SqlTableNames() noexcept { return sqlNames_; }
    const XiDbSqlTableNames& SqlTableNames() const noexcept { return sqlNames_; }
    // The switches set from outside: debug, the OpenDatabase action's
    // options, the context's flags, system tables, maintenance, the work
    // database, what the load mode left.
    XiDbDatabaseOptions& Options() noexcept { return options_; }
    const XiDbDatabaseOptions& Options() const noexcept { return options_; }

    // For an engine's upgrade of its storage to a new definition: this
    // database takes over the other's file name and working path and counts
    // as open until ClearOpenFlag.
    void TakeOverFiles(const XiDbDatabaseImp& from) {
        fileName_ = from.fileName_;
        openState_.workingPath_ = from.openState_.workingPath_;
        open_ = 1;
    }
    void ClearOpenFlag() noexcept { open_ = 0; }
    // For an engine whose opening steps run statements that need the open
    // flag before the open protocol sets it.
    void SetOpenFlag() noexcept { open_ = 1; }

    // Every member to its initial value, with the name.
    void Initialise(const XiString& name);

protected:
    // For an engine's destructor: closes the storage through the engine's
    // own CloseStorage while it is open.
    void CloseOnDestroy();
    // The bulk request stored with the engine levels open now.
    bool IsEngineBulk() const noexcept { return log_.engineBulk_ != 0; }
    // For placeholders: the context-only base without the hidden default.
    void RegisterWith(const XiHandle<XiDbContextImp>& context);
    // Reads every property of the reader's composite node with ReadProperty.
    void ReadDefinitionNode(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
    // The ending shared by the definition-built constructors: the name
    // argument and the report of pending references.
    void FinishDefinition(const XiHandle<XiDbContextImp>& context, const XiString& name);
    // Asks the context for its default database and drops the answer.
    static void TouchDefaultDatabase(const XiHandle<XiDbContextImp>& context);

private:
    friend class XiDbDatabaseWeakRef;

    // Reports the code and the message of the id with its arguments.
    template <class... A> bool Fail(int32_t code, int32_t messageId, const A&... args);
    void ReadDomain(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context);
    // Removes and deletes the pending record at the index.
    void DropPendingAt(int32_t index);
    // Close of an open working copy: discard or write back.
    bool FinishCopyClose(bool closeMode);
    void ClearTableErrors();

    XiString name_;
    XiString version_;              // keyword 2171
    XiString furtherText_;          // not used by the base
    XiString fileName_;             // given to Create/Open/SaveAs; "Database" while closed
    XiString path_;                 // the last file name given; not reset by a close
    XiString openArgument_;         // engine-specific second argument of Create/Open
    XiString definedName_;          // the name read from the definition, when replaced
    XiDbOpenState openState_;       // copy modes, close mode, working path, directory
    XiDbDatabaseDomains domains_;   // the definition's domains
    XiDbDatabaseTables tables_;     // in the order added
    XiHandleArray sets_{10};        // XiDbSetImp
    XiDbPendingReferences pending_; // references waiting for their table
    uint8_t changed_ = 0;           // a record changed since the last save
    uint8_t open_ = 0;
    XiError errors_;            // the database's error receiver, never empty
    uint8_t caseSensitive_ = 1; // keyword 2188
    uint8_t engineSwitch_ = 0;  // second engine switch (SQL and server-held databases)
    uint8_t hidden_ = 0;
    XiString furtherText2_;       // not used by the base
    XiString furtherText3_;       // not used by the base
    uint8_t writeProtected_ = 0;  // changes are skipped
    uint8_t tableCheck_ = 1;      // tables checked against the storage at open
    XiDbDatabaseOptions options_; // switches set from outside
    XiDbSqlTableNames sqlNames_;  // SQL engines: sequence and information table names
    XiDbChangeLog log_;           // transaction levels and logged changes
};

template <class... A> bool XiDbDatabaseImp::Fail(int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    ReportError(code, text);
    return false;
}

using XiDbDatabase = XiHandle<XiDbDatabaseImp>;
