// The newer file database: definition, open and close under the lock file,
// selection of the engine's current file set, transactions, verification.

#include "db/fileeng/kfs2_database.h"

#include <cassert>
#include <cerrno>
#include <string>

#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs2_open_sets.h"
#include "db/fileeng/kfs2_range.h"
#include "db/fileeng/kfs2_replace.h"
#include "db/fileeng/kfs2_table.h"
#include "db/storage/kfs.h"
#include "platform/os/file_share.h"
#include "platform/os/lock_holder.h"

namespace {

constexpr int32_t kTableKeyword = 2033;

XiString& CurDbName() {
    // Never a path, so that the first selection always reaches the engine.
    static XiString name("XiDbKFS2DatabaseImp::curDbName");
    return name;
}

void MakeKFS2Database(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                      int32_t loadMode, const XiString& name) {
    out = XiDbDatabase(new XiDbKFS2DatabaseImp(reader, context, loadMode, name));
}

// The files that make a set: it exists when any of them is there, and only
// a set that has them all is given to the engine, which would otherwise
// make an empty data or fill file in place of a missing one.
constexpr const char* kSetFiles[] = {".idx", ".dat", ".inf", ".def"};

bool FileIsThere(const XiString& path) {
    long long seconds;
    return plat::GetModificationTime(path.c_str(), seconds);
}

enum class SetPresence { kNone, kPartial, kWhole };

// What of the set at the base is there; for a partial set the first file
// that is missing goes to missing. A regular file that a listing of the
// folder holds as spelt is there without asking the system.
SetPresence FindSetFiles(const XiString& base, XiString& missing, const Kfs2SetFolder* listed = nullptr) {
    int32_t present = 0;
    for (const char* extension : kSetFiles) {
        if ((listed && listed->IsListed() && listed->HoldsFile(extension)) ||
            FileIsThere(base.PlusText(extension)))
            ++present;
        else if (missing.IsEmpty())
            missing = base.PlusText(extension);
    }
    if (present == 0)
        return SetPresence::kNone;
    return present == 4 ? SetPresence::kWhole : SetPresence::kPartial;
}

} // namespace

XiDbKFS2DatabaseImp::XiDbKFS2DatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context)
    : XiDbDatabaseImp(name, context, kXiDbLoadProject) {}

XiDbKFS2DatabaseImp::XiDbKFS2DatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context,
                                         int32_t loadMode)
    : XiDbDatabaseImp(name, context, loadMode) {}

bool XiDbKFS2DatabaseImp::IsOwnTable(const XiDbTableImp& table) const {
    return table.IsKindOf(XiDbKFS2TableImp::StaticTypeId());
}

XiDbKFS2DatabaseImp::XiDbKFS2DatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                         int32_t loadMode, const XiString& name)
    : XiDbDatabaseImp(XiString("database"), context, loadMode) {
    IncRef();
    ReadDefinition(reader, context, loadMode);
    FinishDefinition(context, name);
    DecRef();
}

XiDbKFS2DatabaseImp::~XiDbKFS2DatabaseImp() {
    CloseOnDestroy();
    ReleaseLockFile();
    ReleaseKeptLock();
}

void XiDbKFS2DatabaseImp::ReadDefinition(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                         int32_t loadMode) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder())
        if (!ReadKfs2Property(reader, context, loadMode))
            reader.ReportUnknownProperty();
}

bool XiDbKFS2DatabaseImp::ReadKfs2Property(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                           int32_t loadMode) {
    if (reader.GetKeywordId() != kTableKeyword)
        return ReadProperty(reader, context, loadMode);
    XiHandle<XiDbTableImp> table(
        new XiDbKFS2TableImp(reader, this, XiHandle<XiExprContextImp>(context.Get())));
    (void)AddDefinedTable(reader, table);
    return true;
}

// --- selection -----------------------------------------------------------------

const XiString& XiDbKFS2DatabaseImp::CurrentDatabaseName() {
    return CurDbName();
}

void XiDbKFS2DatabaseImp::ForgetCurrent() {
    CurDbName() = XiString();
}

void XiDbKFS2DatabaseImp::ReleaseStatics() {
    CurDbName() = XiString();
    ReleaseQueryRuleSet();
}

void XiDbKFS2DatabaseImp::SelectWorkingSet() {
    // Every read asks this: a name still sharing the path's text (as the
    // assignment below leaves it) is the path without comparing the texts.
    XiString& current = CurDbName();
    if (current.c_str() == OpenState().GetWorkingPath().c_str() ||
        current.Equals(OpenState().GetWorkingPath()))
        return;
    // The set was opened under its base, which is what selects it again.
    (void)kfs_open(0, StripFileSetExtension(OpenState().GetWorkingPath()).c_str());
    current = OpenState().GetWorkingPath();
}

void XiDbKFS2DatabaseImp::MakeCurrent() {
    if (IsOpen())
        SelectWorkingSet();
}

// --- open and close --------------------------------------------------------------

bool XiDbKFS2DatabaseImp::OpenLockFile() {
    // The base opens storage only while closed, and every close and failed
    // open lets the lock go.
    assert(!lockFile_);
    const XiString& file = GetFileName();
    XiString folder;
    if (!file.FindText(":") && !file.FindText("/") && !file.FindText("\\")) {
        folder = OpenState().GetDirectory();
        const int32_t n = folder.GetLength();
        if (n > 0 && folder[n - 1] != '/' && folder[n - 1] != '\\')
            folder += "/";
    }
    lockPath_ = Kfs2LockPathOf(folder + file);
    lockFile_ = plat::OpenLockAsSpelt(lockPath_.c_str());
    if (lockFile_)
        return true;
    // Only a lock that another opener holds means "in use"; a folder that
    // is not there (or not writable) is a path that cannot be opened.
    if (errno == EWOULDBLOCK)
        return ReportInUse(lockPath_);
    return Report(kKfs2ErrAccess, kXiMsgFileNotOpened, folder + file);
}

bool XiDbKFS2DatabaseImp::ReportInUse(const XiString& lockPath) {
    // The user can only end the other program, or wait for it, when told
    // which one it is; a holder this machine does not see goes unnamed.
    plat::LockHolder holder;
    if (!plat::FindLockHolder(lockPath.c_str(), holder))
        return Report(kKfs2ErrInUse, kKfs2MsgInUse, GetName());
    return Report(kKfs2ErrInUse, kKfs2MsgInUseBy, GetName(), XiString(holder.program.c_str()),
                  XiString(std::to_string(holder.pid).c_str()));
}

void XiDbKFS2DatabaseImp::ReleaseLockFile() {
    if (!lockFile_)
        return;
    std::fclose(lockFile_);
    lockFile_ = nullptr;
    (void)plat::DeleteFile(lockPath_.c_str());
}

bool XiDbKFS2DatabaseImp::OpenEngineSet(const XiString& base, const XiString& reportPath) {
    // A set held open by a database of the process is taken as it stands.
    if (!Kfs2OpenSets::Holds(base) && !CheckSetWhole(base, reportPath))
        return false;
    if (kfs_open(0, base.c_str()) == 1)
        return true;
    return ReportOpenFailure(reportPath);
}

bool XiDbKFS2DatabaseImp::CheckSetWhole(const XiString& base, const XiString& reportPath) {
    XiString missing;
    switch (FindSetFiles(base, missing)) {
    case SetPresence::kWhole:
        return true;
    case SetPresence::kNone:
        return Report(kKfs2ErrAccess, kXiMsgFileNotOpened, reportPath);
    case SetPresence::kPartial:
        break;
    }
    return Report(kKfs2ErrAccess, kKfs2MsgSetFileMissing, UserPathOf(missing));
}

XiString XiDbKFS2DatabaseImp::UserPathOf(const XiString& path) const {
    // A working copy's file is named by the file it copies: that is the one
    // the user knows, and the one left damaged.
    if (!OpenState().IsCopyMode() || path.IsEmpty())
        return path;
    const XiString copy = StripFileSetExtension(OpenState().GetWorkingPath());
    const int32_t n = copy.GetLength();
    if (n == 0 || path.GetLength() < n || XiString(path.c_str(), n).NotEquals(copy))
        return path;
    return StripFileSetExtension(GetFileName()).PlusText(path.c_str() + n);
}

bool XiDbKFS2DatabaseImp::ReportOpenFailure(const XiString& reportPath) {
    if (kfs_last_open_error() == -3)
        return Report(kKfs2ErrTreeFile, kKfs2MsgWrongTreeVersion, reportPath);
    // A damaged file is named itself, so that the user knows which one.
    const XiString damaged = UserPathOf(XiString(kfs_damaged_path()));
    return Report(kKfs2ErrAccess, kXiMsgFileNotOpened, damaged.IsEmpty() ? reportPath : damaged);
}

bool XiDbKFS2DatabaseImp::ReportDamage() {
    // The damaged file is named; what the check found is in the set's
    // report file beside it.
    const XiString path = UserPathOf(XiString(kfs_damaged_path()));
    return Report(kKfs2ErrAccess, kXiMsgFileNotOpened, path.IsEmpty() ? GetFileName() : path);
}

bool XiDbKFS2DatabaseImp::OpenStorage(const XiString& path, const XiString&, const XiString&, const XiString&,
                                      bool create) {
    if (!OpenLockFile())
        return false;
    const XiString base = StripFileSetExtension(path);
    if (!FileSetPathFits(base)) {
        ReleaseLockFile();
        return Report(kKfs2ErrFiles, kKfs2MsgPathTooLong, base);
    }
    // A replacement that a stop left half done is finished (or undone)
    // before anything looks at the files. One listing of the folder, taken
    // under the lock, answers which markers, set files and files a stopped
    // reorganisation left are there: on a reopen those lookups are most of
    // the open's calls to the system.
    Kfs2SetFolder folder(base);
    if (!FinishReplacementAt(base, &folder)) {
        ReleaseLockFile();
        return false;
    }
    // Only where no file of the set is there may one be made: an existing
    // set that does not open is damaged, and making a new one over it (or
    // completing it with empty files) would take the user's data. Only a
    // set that this open creates is given its catalogue and info type
    // without further ado; an existing one is read before anything is
    // written into it.
    XiString missing;
    const SetPresence present = FindSetFiles(base, missing, &folder);
    const bool fresh = present == SetPresence::kNone;
    if (!(fresh && create) && present != SetPresence::kWhole && !CheckSetWhole(base, GetFileName())) {
        ReleaseLockFile();
        return false;
    }
    const bool listed = present == SetPresence::kWhole && folder.IsListed();
    if ((listed ? kfs_open_listed(base.c_str(), folder.Entries())
                : kfs_open(fresh && create ? 1 : 0, base.c_str())) != 1) {
        ReleaseLockFile();
        return ReportOpenFailure(GetFileName());
    }
    Kfs2OpenSets::Add(base);
    if (!OpenState().IsCopyMode())
        kfs_set_write_through(1);
    CurDbName() = path;
    if (IsOlderKind() && kfs_was_converted())
        SetChanged(true);
    // Not a failure: the user learns that the last changes before an
    // interruption are gone.
    if (kfs_was_restored())
        ReportError(
            kKfs2ErrAccess,
            XiString("Changes that were not committed when the database was last interrupted were undone: ") +
                base);
    // An existing set is checked whole before anything reads or writes it:
    // an index that disagrees with its data hides rows from every read
    // (a scan ends early at a changed entry without any read failing) and
    // would still take writes. The check costs time linear in the set's
    // size; a set its last clean close sealed, untouched since, is taken
    // on its seal and walked by its first write.
    if ((fresh || kfs_verify_opened() == 1 || ReportDamage()) && PrepareFileSet(fresh) &&
        (!kfs_is_damaged() || ReportDamage()))
        return true;
    // A refused set is left as it was, seal or none.
    SelectWorkingSet();
    kfs_forgo_seal();
    (void)CloseStorage();
    return false;
}

bool XiDbKFS2DatabaseImp::MayCreateInFileSet(bool fresh) {
    if (fresh)
        return true;
    // An existing set without them: written into only when all of it is
    // sound (a damaged catalogue reads as a missing one, and so does one
    // whose entries of stored tables are gone).
    if (kfs_is_damaged() || kfs_verify() != 1 || !CatalogueCoversStoredTypes())
        return ReportDamage();
    return true;
}

bool XiDbKFS2DatabaseImp::PrepareFileSet(bool fresh) {
    KfsTypeHeader header;
    KfsFieldDesc fields[kKfsMaxFields];
    if (kfs_get_type(1, &header, fields) != 1 && (!MayCreateInFileSet(fresh) || CreateCatalogueType() != 1))
        return kfs_is_damaged() ? false : Report(kKfs2ErrAccess, kKfs2MsgNoCatalogue);
    if (!BookkeepingTypesAreSound(0))
        return ReportDefinitionDamage();
    int16_t infoType = LookupTypeNumber(kKfs2InfoTypeName, nullptr);
    if (infoType == 0) {
        if (!MayCreateInFileSet(fresh))
            return false;
        infoType = CreateInfoType();
        if (infoType == 0)
            return Report(kKfs2ErrAccess, kKfs2MsgNoCatalogue);
        (void)InsertInfoRecord(infoType, GetFileBaseName(), GetVersion());
        SetChanged(true);
    }
    if (!BookkeepingTypesAreSound(infoType))
        return ReportDefinitionDamage();
    if (kfs_index_first(infoType, 0, nullptr, nullptr) != 1)
        return Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, GetFileName());
    return CheckInfoRecord(infoType) && CheckTableKeys() && (fresh || FindTableTypes());
}

bool XiDbKFS2DatabaseImp::ReportDefinitionDamage() {
    // From now on the set refuses writes, as for damage a read found.
    kfs_note_definition_damage();
    return ReportDamage();
}

bool XiDbKFS2DatabaseImp::FindTableTypes() {
    // One catalogue lookup per table: a damaged catalogue is found now, not
    // by the first write that would create the table's type anew. A name
    // it lacks is a table never stored only while the catalogue still
    // names every type that holds records.
    bool checked = false;
    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        if (!IsOwnTable(*Tables().At(i)))
            continue;
        auto* table = static_cast<XiDbKFS2TableImp*>(Tables().At(i));
        const int16_t type = LookupTypeNumber(table->GetName().c_str(), nullptr);
        const bool found = type != 0;
        // The table's first open takes the answer while nothing has
        // changed since.
        if (found)
            table->NoteTypeFoundAtOpen(type, kfs_record_stamp());
        if (!found && !kfs_is_damaged() && !checked) {
            checked = true;
            if (!CatalogueCoversStoredTypes())
                return ReportDamage();
        }
        if (kfs_is_damaged())
            return ReportDamage();
    }
    return true;
}

bool XiDbKFS2DatabaseImp::CheckInfoRecord(int16_t infoType) {
    if (Options().IsMaintenance())
        return true;
    XiString storedName;
    if (!ReadInfoRecord(infoType, storedName, storedVersion_))
        return Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, GetFileName());
    if (storedName.NotEquals(GetName()) && storedName.NotEquals(GetDefinedName()))
        return Report(kKfs2ErrAccess, kKfs2MsgOtherDatabase, GetFileName(), storedName, GetFileBaseName());
    if (storedVersion_.NotEquals(GetVersion()))
        return Report(kKfs2ErrVersion, kXiMsgOtherVersion, GetFileName(), storedVersion_, GetVersion());
    return true;
}

bool XiDbKFS2DatabaseImp::CheckTableKeys() {
    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        auto* table = Tables().At(i);
        if (!IsOwnTable(*table))
            continue;
        if (!static_cast<XiDbKFS2TableImp*>(table)->CheckKeyLengths(nullptr)) {
            ReportError(table->GetErrorReceiver()->GetCode(), table->GetErrorReceiver()->GetMessage());
            return false;
        }
    }
    return true;
}

bool XiDbKFS2DatabaseImp::CloseStorage() {
    SelectWorkingSet();
    bool ok = true;
    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        XiDbTableImp* table = Tables().At(i);
        // A table that reports into the database's own receiver closes into
        // a receiver of its own, so that what the database reported (the
        // cause of a refused open among it) stays for the caller.
        const XiError shared = table->GetErrorReceiver();
        const bool own = shared.Get() != GetErrorReceiver().Get();
        if (!own)
            table->SetErrorReceiver(XiMake<XiErrorGroupImp>(0));
        table->GetErrorReceiver()->Clear();
        const bool closed = table->Close();
        const XiError receiver = table->GetErrorReceiver();
        if (!own)
            table->SetErrorReceiver(shared);
        if (closed)
            continue;
        ok = false;
        if (receiver->GetCode() != 0)
            receiver->ForwardTo(GetErrorReceiver());
        else
            Report(kKfs2ErrFiles, kKfs2MsgTableClose, table->GetName());
    }
    CurDbName() = XiString();
    Kfs2OpenSets::Remove(StripFileSetExtension(OpenState().GetWorkingPath()));
    if (kfs_close() != 1 || !ok) {
        Report(kKfs2ErrFiles, kKfs2MsgEngineClose);
        ok = false;
    }
    if (keepLockAtClose_ && ok && !keptLock_) {
        keptLock_ = lockFile_;
        keptLockPath_ = lockPath_;
        lockFile_ = nullptr;
    }
    ReleaseLockFile();
    return ok;
}

// --- maintenance ------------------------------------------------------------------

bool XiDbKFS2DatabaseImp::CheckFiles() {
    if (!IsOpen())
        return false;
    MakeCurrent();
    if (kfs_verify() == 1)
        return true;
    // From now on the set refuses writes (the engine keeps the finding).
    return ReportDamage();
}

bool XiDbKFS2DatabaseImp::Compress() {
    if (!IsOpen())
        return false;
    MakeCurrent();
    return kfs_reorganize() == 1;
}

bool XiDbKFS2DatabaseImp::CheckTables(const XiHandleBase& argument) {
    if (!IsOpen())
        return false;
    XiError receiver = GetErrorReceiver();
    // Any receiver kind (a group answers only its own kind to IsKindOf).
    if (auto* given = dynamic_cast<XiErrorImp*>(argument.Get()))
        receiver = XiError(given);
    bool ok = true;
    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        XiDbTableImp* table = Tables().At(i);
        if (IsOwnTable(*table) && !static_cast<XiDbKFS2TableImp*>(table)->CompareStoredSchema(receiver))
            ok = false;
    }
    return ok;
}

// --- transactions --------------------------------------------------------------------

bool XiDbKFS2DatabaseImp::BeginEngineTransaction(bool bulk) {
    if (!IsOpen() && !ChangeLog().IsLoadingDefinitions())
        return Report(kKfs2ErrAccess, kXiMsgDatabaseClosed);
    return XiDbDatabaseImp::BeginEngineTransaction(bulk);
}

bool XiDbKFS2DatabaseImp::CommitEngineTransaction(bool notify) {
    assert(ChangeLog().GetEngineLevelCount() >= 0);
    if (ChangeLog().GetEngineLevelCount() == 0)
        return false;
    bool written = true;
    if (ChangeLog().GetEngineLevelCount() == 1 && IsOpen()) {
        MakeCurrent();
        written = kfs_commit() == 1;
    }
    const bool ok = XiDbDatabaseImp::CommitEngineTransaction(notify);
    if (written)
        return ok;
    // The rows are not in the files: the commit does not answer true.
    return Report(kKfs2ErrFiles, kKfs2MsgEngineClose);
}

bool XiDbKFS2DatabaseImp::RollbackEngineTransaction() {
    assert(ChangeLog().GetEngineLevelCount() >= 0);
    if (ChangeLog().GetEngineLevelCount() == 0)
        return false;
    // The engine keeps no undo log: the base walks the logged changes back,
    // each table undoing its own, and announces every touched table once.
    const bool ok = XiDbDatabaseImp::RollbackEngineTransaction();
    if (IsOpen()) {
        MakeCurrent();
        (void)kfs_commit();
    }
    return ok;
}

void RegisterKFS2Database(int32_t code) {
    RegisterDatabaseType(code, MakeKFS2Database);
}
