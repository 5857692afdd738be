// The newer file database: definition, open and close under the lock file,
// selection of the engine's current file set, transactions, verification.

#include "db/fileeng/kfs2_database.h"

#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs2_open_sets.h"
#include "db/fileeng/kfs2_range.h"
#include "db/fileeng/kfs2_table.h"
#include "db/storage/kfs.h"
#include "platform/os/file_share.h"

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
    if (CurDbName().Equals(GetWorkingPath()))
        return;
    // The set was opened under its base, which is what selects it again.
    (void)kfs_open(0, StripFileSetExtension(GetWorkingPath()).c_str());
    CurDbName() = GetWorkingPath();
}

void XiDbKFS2DatabaseImp::MakeCurrent() {
    if (IsOpen())
        SelectWorkingSet();
}

// --- open and close --------------------------------------------------------------

bool XiDbKFS2DatabaseImp::OpenLockFile() {
    const XiString& file = GetFileName();
    XiString folder;
    if (!file.FindText(":") && !file.FindText("/") && !file.FindText("\\")) {
        folder = GetDirectory();
        const int32_t n = folder.GetLength();
        if (n > 0 && folder[n - 1] != '/' && folder[n - 1] != '\\')
            folder += "/";
    }
    lockPath_ = folder + file.PlusText(".lck");
    lockFile_ = plat::OpenShared(lockPath_.c_str(), "w", plat::kShareDenyReadWrite);
    if (lockFile_)
        return true;
    return Report(kKfs2ErrInUse, kKfs2MsgInUse, GetName());
}

void XiDbKFS2DatabaseImp::ReleaseLockFile() {
    if (!lockFile_)
        return;
    std::fclose(lockFile_);
    lockFile_ = nullptr;
    (void)plat::DeleteFile(lockPath_.c_str());
}

bool XiDbKFS2DatabaseImp::OpenEngineSet(const XiString& base, const XiString& reportPath) {
    if (kfs_open(0, base.c_str()) == 1)
        return true;
    if (kfs_last_open_error() == -3)
        return Report(kKfs2ErrTreeFile, kKfs2MsgWrongTreeVersion, reportPath);
    return Report(kKfs2ErrAccess, kKfs2MsgCannotOpen, reportPath);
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
    if (kfs_open(create ? 1 : 0, base.c_str()) != 1) {
        const bool version = kfs_last_open_error() == -3;
        ReleaseLockFile();
        if (version)
            return Report(kKfs2ErrTreeFile, kKfs2MsgWrongTreeVersion, GetFileName());
        return Report(kKfs2ErrAccess, kKfs2MsgCannotOpen, GetFileName());
    }
    Kfs2OpenSets::Add(base);
    if (!IsCopyMode())
        kfs_set_write_through(1);
    CurDbName() = path;
    if (IsOlderKind() && kfs_was_converted())
        SetChanged(true);
    if (PrepareFileSet())
        return true;
    (void)CloseStorage();
    return false;
}

bool XiDbKFS2DatabaseImp::PrepareFileSet() {
    KfsTypeHeader header;
    KfsFieldDesc fields[kKfsMaxFields];
    if (kfs_get_type(1, &header, fields) != 1 && CreateCatalogueType() != 1)
        return Report(kKfs2ErrAccess, kKfs2MsgNoCatalogue);
    int16_t infoType = LookupTypeNumber(kKfs2InfoTypeName, nullptr);
    if (infoType == 0) {
        infoType = CreateInfoType();
        if (infoType == 0)
            return Report(kKfs2ErrAccess, kKfs2MsgNoCatalogue);
        (void)InsertInfoRecord(infoType, GetFileBaseName(), GetVersion());
        SetChanged(true);
    }
    if (kfs_index_first(infoType, 0, nullptr, nullptr) != 1)
        return Report(kKfs2ErrAccess, kKfs2MsgNoInfoRecord, GetFileName());
    return CheckInfoRecord(infoType) && CheckTableKeys();
}

bool XiDbKFS2DatabaseImp::CheckInfoRecord(int16_t infoType) {
    if (IsMaintenance())
        return true;
    XiString storedName;
    if (!ReadInfoRecord(infoType, storedName, storedVersion_))
        return Report(kKfs2ErrAccess, kKfs2MsgNoInfoRecord, GetFileName());
    if (storedName.NotEquals(GetName()) && storedName.NotEquals(GetDefinedName()))
        return Report(kKfs2ErrAccess, kKfs2MsgOtherDatabase, GetFileName(), storedName, GetFileBaseName());
    if (storedVersion_.NotEquals(GetVersion()))
        return Report(kKfs2ErrVersion, kKfs2MsgOtherVersion, GetFileName(), storedVersion_, GetVersion());
    return true;
}

bool XiDbKFS2DatabaseImp::CheckTableKeys() {
    for (int32_t i = 0; i < GetTableCount(); ++i) {
        auto* table = TableAt(i);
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
    for (int32_t i = 0; i < GetTableCount(); ++i) {
        XiDbTableImp* table = TableAt(i);
        table->GetErrorReceiver()->Clear();
        if (table->Close())
            continue;
        ok = false;
        if (table->GetErrorReceiver()->GetCode() != 0)
            table->GetErrorReceiver()->ForwardTo(GetErrorReceiver());
        else
            Report(kKfs2ErrFiles, kKfs2MsgTableClose, table->GetName());
    }
    CurDbName() = XiString();
    Kfs2OpenSets::Remove(StripFileSetExtension(GetWorkingPath()));
    if (kfs_close() != 1 || !ok) {
        Report(kKfs2ErrFiles, kKfs2MsgEngineClose);
        ok = false;
    }
    ReleaseLockFile();
    return ok;
}

// --- maintenance ------------------------------------------------------------------

bool XiDbKFS2DatabaseImp::CheckFiles() {
    if (!IsOpen())
        return false;
    MakeCurrent();
    return kfs_verify() == 1;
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
    if (argument.IsSet() && argument.Get()->IsKindOf(XiErrorImp::StaticTypeId()))
        receiver = XiError(static_cast<XiErrorImp*>(argument.Get()));
    bool ok = true;
    for (int32_t i = 0; i < GetTableCount(); ++i) {
        XiDbTableImp* table = TableAt(i);
        if (IsOwnTable(*table) && !static_cast<XiDbKFS2TableImp*>(table)->CompareStoredSchema(receiver))
            ok = false;
    }
    return ok;
}

// --- transactions --------------------------------------------------------------------

bool XiDbKFS2DatabaseImp::BeginEngineTransaction(bool bulk) {
    if (!IsOpen() && !IsLoadingDefinitions())
        return Report(kKfs2ErrAccess, kKfs2MsgClosed);
    return XiDbDatabaseImp::BeginEngineTransaction(bulk);
}

bool XiDbKFS2DatabaseImp::CommitEngineTransaction(bool notify) {
    if (GetEngineLevelCount() == 0)
        return false;
    if (GetEngineLevelCount() == 1 && IsOpen()) {
        MakeCurrent();
        (void)kfs_commit();
    }
    return XiDbDatabaseImp::CommitEngineTransaction(notify);
}

bool XiDbKFS2DatabaseImp::RollbackEngineTransaction() {
    if (GetEngineLevelCount() == 0)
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
