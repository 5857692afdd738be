#pragma once

#include <cstdint>
#include <cstdio>

#include "core/array.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"

class XiDbContextImp;
class XiExprContextImp;
class XiDbKFS2TableImp;
class XiDbKFS2ConversionImp;
class XiDbKFS2ProgressImp;
struct OldEngineApi;
struct Kfs2ReplaceFailure;
class Kfs2SetFolder;

// The database of the newer own file-database engine, kind "Quorvantel"
// (type code 1). One database is one storage-engine file set (base.idx,
// .dat, .inf, .def) holding all its tables as record types, with the lock
// file base.lck beside it while it is open. Besides the tables' record types
// every set holds the catalogue (record type 1: table name -> type number)
// and the info type "CorvelDbInfo" with one record (defined name, version).
//
// The engine works on one current file set per process: curDbName names it,
// and MakeCurrent selects this database's set before any engine work, so
// several open databases of this kind can be used one after another.
//
// States: closed (no lock file) -> open (lock file held, file set open,
// tables bound; the base sets the open flag) -> closed again by Close, which
// closes the tables and the set and deletes the lock file. A failed open
// leaves nothing open or locked. Errors go to the database's receiver.
//
// A set is made only where none of its four files is there: a set of which
// a file is missing, or one that does not open, is refused with the damaged
// file named and left as it is, never completed nor made anew.
class XiDbKFS2DatabaseImp : public XiDbDatabaseImp {
    XI_TYPE_KIND(XiDbKFS2DatabaseImp, XiDbDatabaseImp)

public:
    XiDbKFS2DatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context);
    // Built from a definition: table definitions (2033) become tables of this
    // engine; a non-empty name replaces the defined name.
    XiDbKFS2DatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                        const XiString& name);
    ~XiDbKFS2DatabaseImp() override;

    int32_t GetDatabaseType() const override { return kXiDbTypeFile; }

    // In copy mode the lock of the name stays held from the working copy's
    // close until the set at the name is whole again.
    [[nodiscard]] bool Close(bool closeMode) override;
    [[nodiscard]] bool SaveAs(const XiString& path) override;

    // --- files of the set ---
    // A base path "<prefix>NNNN" under which no file of a set exists (none
    // of the four, the journal, the lock; not even a link). Sets left under
    // such names are never cleared: they may be a crashed session's only
    // copy of its changes.
    XiString MakeTempTableName(const XiString& prefix, bool reuse) override;
    [[nodiscard]] bool CopyDatabase(const XiString& from, const XiString& to) override;
    [[nodiscard]] bool DeleteDatabase(const XiString& path) override;
    // Renames all four files or none; never replaces a file.
    [[nodiscard]] bool MoveDatabase(const XiString& from, const XiString& to) override;
    // Replaces the set at to as one step under to's lock (kfs2_replace.h):
    // a set in another folder, or one to be kept, is first copied beside
    // to. A failure before the commit point leaves the set at to as it
    // was; one after it is finished by the next open of to.
    [[nodiscard]] bool ReplaceDatabase(const XiString& from, const XiString& to,
                                       XiDbReplaceSource source) override;
    // Fills the table (base name, modification time of .dat) with the file
    // sets of the current folder that belong to this database; true.
    bool ListTables(const XiHandleBase& table) override;
    // The first argument is a value holding the path; see ReadInfoAt.
    bool ReadInfo(const XiHandleBase& path, const XiHandleBase& b, const XiHandleBase& c) override;
    // Reads the info record of the set at the path into the stored version
    // without opening the database; false when the set belongs to another.
    bool ReadInfoAt(const XiString& path);
    const XiString& GetStoredVersion() const noexcept { return storedVersion_; }
    XiString GetStoredVersionText() const override { return storedVersion_; }

    // --- selection, storage, maintenance ---
    void MakeCurrent() override;
    [[nodiscard]] bool OpenStorage(const XiString& path, const XiString& openArgument, const XiString& a3,
                                   const XiString& a4, bool create) override;
    [[nodiscard]] bool CloseStorage() override;
    // kfs_verify / kfs_reorganize while open; false when closed.
    bool CheckFiles() override;
    [[nodiscard]] bool Compress() override;
    // Every table compares its stored record type with its definition; the
    // argument is an XiErrorImp receiving the findings (empty: this
    // database's receiver). True only when all match; every table is asked.
    bool CheckTables(const XiHandleBase& argument) override;
    // Hands the file set to the new database and upgrades every table by the
    // plan (an XiDbKFS2ConversionImp), referenced tables first; then the
    // info record takes the new name and version.
    [[nodiscard]] bool ExecuteConversion(const XiHandleBase& plan, const XiDbDatabase& newDatabase,
                                         const XiHandleBase& progress) override;

    // --- transactions ---
    // Refused on a closed database unless definitions are being loaded
    // (210/2122).
    [[nodiscard]] bool BeginEngineTransaction(bool bulk) override;
    [[nodiscard]] bool CommitEngineTransaction(bool notify) override;
    [[nodiscard]] bool RollbackEngineTransaction() override;

    // The path of the lock file while open.
    const XiString& GetLockPath() const noexcept { return lockPath_; }
    // The engine's current base path.
    static const XiString& CurrentDatabaseName();
    // Forgets the engine's current set (the next MakeCurrent selects again).
    static void ForgetCurrent();
    // Process teardown: empties curDbName and releases the query rule set.
    static void ReleaseStatics();

    // Converts the older engine generation's database at the path into a
    // file set of this engine under the same path; the old files stay as a
    // copy beside it (path + "Old"). Every failure leaves the files at the
    // path as they were and removes the copy and the new set.
    [[nodiscard]] bool ConvertOldFormat(const XiString& path, const XiHandleBase& progress,
                                        const XiString& openArgument, const XiString& a3,
                                        const XiHandleBase& definitions, const XiString& conversionName,
                                        const XiHandle<XiExprContextImp>& conversionArgument) override;

protected:
    // For the older kind, which reads its definition itself.
    XiDbKFS2DatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
    // The tables that the engine operations of this kind work on.
    virtual bool IsOwnTable(const XiDbTableImp& table) const;
    // The older kind: opening an old-layout data file marks the database
    // changed, copy failures have codes of their own, an upgrade purges no
    // dangling references and keeps a referenced table's error to itself.
    virtual bool IsOlderKind() const { return false; }
    template <class... A> bool Report(int32_t code, int32_t messageId, const A&... args);

private:
    void ReadDefinition(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
    bool ReadKfs2Property(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode);
    // REQUIRES: no lock file held (the database is closed).
    [[nodiscard]] bool OpenLockFile();
    // Code 111: the lock file at the path is held by another opener, named
    // when this machine sees which program holds it. False.
    bool ReportInUse(const XiString& lockPath);
    void ReleaseLockFile();
    // The lock that a close in copy mode kept for the write-back, let go.
    void ReleaseKeptLock();
    // Holds the lock of the set at the base for a replacement: the one
    // this database holds or kept when it is that file, else one taken
    // into own (released by the caller with ReleaseOwnLock). False
    // (reported) when another opener holds it.
    [[nodiscard]] bool HoldLockOf(const XiString& base, FILE*& own, XiString& ownPath);
    static void ReleaseOwnLock(FILE*& own, const XiString& ownPath);
    // Finishes or undoes a replacement left at the base before anything
    // reads the set there; false (reported) when it cannot. A listing of
    // the base's folder answers whether one is left, and is forgotten once
    // one was.
    [[nodiscard]] bool FinishReplacementAt(const XiString& base, Kfs2SetFolder* listed = nullptr);
    // The replacement's steps once to's lock is held.
    [[nodiscard]] bool ReplaceUnderLock(const XiString& source, const XiString& target,
                                        XiDbReplaceSource how);
    bool ReportReplaceFailure(const XiString& target, const Kfs2ReplaceFailure& failure);
    // Steps of OpenStorage after the engine opened the set (fresh: this open
    // created it).
    [[nodiscard]] bool PrepareFileSet(bool fresh);
    // True when the catalogue or the info type may be created in the set;
    // an existing set must verify first (reported when it does not).
    bool MayCreateInFileSet(bool fresh);
    // The engine's reason of a failed open, naming the damaged file if any.
    bool ReportOpenFailure(const XiString& reportPath);
    // The damage the engine found in the current set (the verification
    // finding and the file); false.
    bool ReportDamage();
    // A bookkeeping type's definition found other than its own: the set is
    // marked damaged in its definition file and that reported; false.
    bool ReportDefinitionDamage();
    bool CheckInfoRecord(int16_t infoType);
    bool CheckTableKeys();
    // Looks each table's record type up in the catalogue; false (reported)
    // when that finds the set damaged.
    bool FindTableTypes();
    // Opens a set at the base; reports like Open (a set of which some file
    // is missing as CheckSetWhole does).
    [[nodiscard]] bool OpenEngineSet(const XiString& base, const XiString& reportPath);
    // True when every file of the set at the base is there. Otherwise
    // false, reported (code 210): with none there, kXiMsgFileNotOpened with
    // the report path (no database at the path); with some,
    // kKfs2MsgSetFileMissing naming the first missing file (a damaged set,
    // which nothing may complete or replace).
    [[nodiscard]] bool CheckSetWhole(const XiString& base, const XiString& reportPath);
    // The path, a file of this database's working copy named by the file of
    // the set it copies; any other path unchanged.
    XiString UserPathOf(const XiString& path) const;
    [[nodiscard]] bool CopyFileWithRetry(const XiString& source, const XiString& destination);
    // CopyDatabase's copy of the files once the source's lock is held.
    [[nodiscard]] bool CopySetFiles(const XiString& source, const XiString& target);
    // Moves the first moved files of the set at target back to source.
    // REQUIRES: 0 <= moved <= 4 (the files of a set).
    void MoveBack(const XiString& source, const XiString& target, int32_t moved);
    bool IsOwnFileSet(const XiString& path);
    // The records of the old copy into the target's tables of this kind.
    [[nodiscard]] bool LoadTables(const OldEngineApi& api, XiDbDatabaseImp& target,
                                  const XiHandleBase& progress);
    [[nodiscard]] bool LoadTable(const OldEngineApi& api, XiDbDatabaseImp& target, XiDbKFS2TableImp& table);
    [[nodiscard]] bool UpgradeTable(const XiDbKFS2ConversionImp& plan, XiDbDatabaseImp& newDatabase,
                                    XiDbKFS2TableImp& table, XiDbKFS2ProgressImp* progress);
    void SelectWorkingSet();

    FILE* lockFile_ = nullptr;        // held open while the database is open; owned
    XiString lockPath_;               // kept so that Close can delete the file
    bool keepLockAtClose_ = false;    // set while Close or SaveAs of a working copy runs
    FILE* keptLock_ = nullptr;        // the lock file handed over by that close; owned
    XiString keptLockPath_;           // its path
    XiHandleArray pendingTables_{10}; // tables still to upgrade while ExecuteConversion runs
    XiString storedVersion_;          // version text read from the info record
};

template <class... A> bool XiDbKFS2DatabaseImp::Report(int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    ReportError(code, text);
    return false;
}

// Registers the creator of the kind under the type code (1).
void RegisterKFS2Database(int32_t code);
