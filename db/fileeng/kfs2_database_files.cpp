// The file-set operations of the newer file database: temporary names,
// copying, deleting, renaming, listing, and reading the info record of a set
// that is not open.

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/date_time.h"
#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs2_open_sets.h"
#include "db/fileeng/kfs2_replace.h"
#include "db/storage/kfs.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_list.h"
#include "platform/os/file_move.h"
#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"

namespace {

// The four files of a set in the order they are copied and renamed.
constexpr const char* kExtensions[4] = {".def", ".inf", ".dat", ".idx"};

// Makes the names made, moved or removed in the folder of the set durable;
// false (errno set) when the folder cannot be synced.
bool SetNamesSynced(const XiString& base) {
    return plat::RawSyncFolderOf(base.PlusText(".dat").c_str());
}

bool Exists(const XiString& path) {
    long long seconds;
    return plat::GetModificationTime(path.c_str(), seconds);
}

XiString WithExtension(const XiString& base, const char* extension) {
    return base.PlusText(extension);
}

// Every file a set may have beside it; a name is free for a new set only
// when none of them is there.
constexpr const char* kSetAndSideFiles[] = {".def", ".inf", ".dat", ".idx", ".trl", ".lck"};

// The errors of a file held by another opener, which go away when it lets
// go: worth waiting for. Every other error (a full disk, a failing device,
// a name in the way) stays what it is, and is reported at once.
bool IsSharingConflict(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EBUSY || error == ETXTBSY;
}

// One copy attempt; false with the code and message of the cause kept and
// the system's error in cause. No destination file is left by a failure.
bool CopyOnce(const XiString& source, const XiString& destination, XiErrorImp& errors, int& cause) {
    plat::CopySide side = plat::CopySide::kNone;
    if (plat::CopyToNewFile(source.c_str(), destination.c_str(), &side))
        return true;
    cause = errno;
    XiString text;
    if (side == plat::CopySide::kSource)
        LookupString(text, kKfs2MsgCopySource, source, static_cast<int32_t>(cause));
    else if (cause == EEXIST || cause == ELOOP)
        LookupString(text, kKfs2MsgNameTaken, destination);
    else
        LookupString(text, kKfs2MsgCopyDestination, destination, XiString(std::strerror(cause)));
    errors.Report(kKfs2ErrFiles, text);
    return false;
}

// The prefix of a staging copy's name beside the target: its folder and
// the first letters of its name, as a working copy's.
XiString StagingPrefix(const XiString& target) {
    const char* text = target.c_str();
    const char* name = text;
    for (const char* c = text; *c; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    const int32_t folder = static_cast<int32_t>(name - text);
    const int32_t length = target.GetLength() - folder;
    return XiString(text, folder + (length <= 4 ? length : 3));
}

} // namespace

XiString XiDbKFS2DatabaseImp::MakeTempTableName(const XiString& prefix, bool) {
    // The first free name is taken, with or without reuse: a set under a
    // temporary-looking name may be somebody's own database, or the only
    // copy of a crashed session's changes, so none is ever cleared to make
    // room. Any file of a set, or a link planted under its name, makes the
    // name taken.
    for (int32_t n = 0;; ++n) {
        XiString name;
        name.Format("%s%.4d", prefix.c_str(), static_cast<int>(n));
        bool free = true;
        for (const char* extension : kSetAndSideFiles)
            free = free && !plat::EntryExists(WithExtension(name, extension).c_str());
        if (free)
            return name;
    }
}

bool XiDbKFS2DatabaseImp::CopyFileWithRetry(const XiString& source, const XiString& destination) {
    XiError attempts(new XiErrorImp());
    const int32_t waits = static_cast<int32_t>(sizeof kKfs2RetryWaits / sizeof kKfs2RetryWaits[0]);
    for (int32_t attempt = 0;; ++attempt) {
        int cause = 0;
        if (CopyOnce(source, destination, *attempts, cause))
            return true;
        // Only another opener's hold is worth a wait: a full disk or a
        // name in the way would keep the caller (the GUI thread) waiting
        // for minutes to fail the same way.
        if (attempt == waits || !IsSharingConflict(cause))
            break;
        Kfs2RetryWait(kKfs2RetryWaits[attempt]);
    }
    if (attempts->GetCode() != 0) {
        ReportError(attempts->GetCode(), attempts->GetMessage());
        return false;
    }
    return Report(kKfs2ErrFiles, kKfs2MsgCopyNoCause, source, destination);
}

bool XiDbKFS2DatabaseImp::CopyDatabase(const XiString& from, const XiString& to) {
    const XiString source = StripFileSetExtension(from);
    const XiString target = StripFileSetExtension(to);
    if (!FileSetPathFits(source))
        return Report(kKfs2ErrFiles, kKfs2MsgPathTooLong, source);
    if (!FinishReplacementAt(source))
        return false;
    // Under the set's lock, so that the copy is never made of a set that a
    // close or save is replacing, or that another opener writes.
    FILE* own = nullptr;
    XiString ownPath;
    if (!HoldLockOf(source, own, ownPath))
        return false;
    const bool copied = CopySetFiles(source, target);
    ReleaseOwnLock(own, ownPath);
    return copied;
}

bool XiDbKFS2DatabaseImp::CopySetFiles(const XiString& source, const XiString& target) {
    for (const char* extension : kExtensions)
        if (!Exists(WithExtension(source, extension)))
            return Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, source);
    for (int32_t i = 0; i < 4; ++i) {
        if (CopyFileWithRetry(WithExtension(source, kExtensions[i]), WithExtension(target, kExtensions[i])))
            continue;
        // Every destination file made so far goes (a copy cut short removed
        // its own; a file that was in the way is not this copy's).
        for (int32_t j = i - 1; j >= 0; --j)
            (void)plat::DeleteFile(WithExtension(target, kExtensions[j]).c_str());
        // The older kind tells a failed definition file from a later one.
        const int32_t code = !IsOlderKind() ? int32_t(kKfs2ErrFiles)
                             : i == 0       ? int32_t(kKfsErrCopyDefinition)
                                            : int32_t(kKfsErrCopyLater);
        return Report(code, kXiMsgWorkingCopy, source, target);
    }
    // A copy of a set whose writer stopped takes its journal too, so that
    // opening the copy undoes what the writer left uncommitted; a journal of
    // no set under the new name goes.
    const XiString journal = WithExtension(source, ".trl");
    const XiString targetJournal = WithExtension(target, ".trl");
    (void)plat::DeleteFile(targetJournal.c_str());
    // Each copy's bytes are on the disk; its name is only once its folder is
    // synced, and a copy answered as made must outlast a power cut.
    const bool copied =
        (!Exists(journal) || CopyFileWithRetry(journal, targetJournal)) && SetNamesSynced(target);
    if (!copied) {
        (void)plat::DeleteFile(targetJournal.c_str());
        for (int32_t j = 3; j >= 0; --j)
            (void)plat::DeleteFile(WithExtension(target, kExtensions[j]).c_str());
        return Report(kKfs2ErrFiles, kXiMsgWorkingCopy, source, target);
    }
    return true;
}

bool XiDbKFS2DatabaseImp::DeleteDatabase(const XiString& path) {
    const XiString base = StripFileSetExtension(path);
    // Deleting under a replacement left half done would let its finish
    // bring the new set back afterwards.
    if (!FinishReplacementAt(base))
        return false;
    for (const char* extension : kExtensions) {
        const XiString file = WithExtension(base, extension);
        if (Exists(file) && !plat::DeleteFile(file.c_str()))
            return Report(kKfs2ErrFiles, kKfs2MsgDeleteFile, file, static_cast<int32_t>(errno));
    }
    // A journal left by a stopped writer goes with its set.
    (void)plat::DeleteFile(WithExtension(base, ".trl").c_str());
    // A power cut must not bring some of the files back: a part of a set is
    // refused as damaged, and no new set could then be made under the name.
    if (!SetNamesSynced(base))
        return Report(kKfs2ErrFiles, kKfs2MsgDeleteFile, WithExtension(base, ".dat"), static_cast<int32_t>(errno));
    return true;
}

bool XiDbKFS2DatabaseImp::MoveDatabase(const XiString& from, const XiString& to) {
    const XiString source = StripFileSetExtension(from);
    const XiString target = StripFileSetExtension(to);
    if (!FinishReplacementAt(source))
        return false;
    for (int32_t i = 0; i < 4; ++i) {
        const XiString a = WithExtension(source, kExtensions[i]);
        const XiString b = WithExtension(target, kExtensions[i]);
        if (plat::MoveFile(a.c_str(), b.c_str()))
            continue;
        Report(kKfs2ErrFiles, kKfs2MsgRenameFile, a, b, static_cast<int32_t>(errno));
        MoveBack(source, target, i);
        return false;
    }
    // The journal goes with its set: a set moved after a stopped writer must
    // still undo what that writer left uncommitted, and no journal may stay
    // behind to be taken for one of a later set under the old name. One
    // already under the new name belongs to no set (the four files were not
    // there): it goes.
    const XiString journal = WithExtension(source, ".trl");
    const XiString targetJournal = WithExtension(target, ".trl");
    (void)plat::DeleteFile(targetJournal.c_str());
    if (Exists(journal) && !plat::MoveFile(journal.c_str(), targetJournal.c_str())) {
        Report(kKfs2ErrFiles, kKfs2MsgRenameFile, journal, targetJournal, static_cast<int32_t>(errno));
        MoveBack(source, target, 4);
        return false;
    }
    // A power cut must not take back some of the renames and leave the set
    // split between the two names: both folders keep them before the move
    // answers. The set is then under its new name, synced or not.
    const XiString targetData = WithExtension(target, ".dat");
    const bool oneFolder = plat::InSameFolder(WithExtension(source, ".def").c_str(), targetData.c_str());
    if (!SetNamesSynced(target) || (!oneFolder && !SetNamesSynced(source)))
        return Report(kKfs2ErrFiles, kKfs2MsgRenameFile, WithExtension(source, ".dat"), targetData,
                      static_cast<int32_t>(errno));
    return true;
}

void XiDbKFS2DatabaseImp::MoveBack(const XiString& source, const XiString& target, int32_t moved) {
    assert(moved >= 0 && moved <= 4);
    // Back under the source name; the set stays usable there.
    for (int32_t j = moved - 1; j >= 0; --j)
        (void)plat::MoveFile(WithExtension(target, kExtensions[j]).c_str(),
                             WithExtension(source, kExtensions[j]).c_str());
}

// --- the lock of a set being replaced -------------------------------------------------

void XiDbKFS2DatabaseImp::ReleaseKeptLock() {
    ReleaseOwnLock(keptLock_, keptLockPath_);
}

bool XiDbKFS2DatabaseImp::HoldLockOf(const XiString& base, FILE*& own, XiString& ownPath) {
    own = nullptr;
    ownPath = Kfs2LockPathOf(base);
    if (plat::IsFileAt(lockFile_, ownPath.c_str()) || plat::IsFileAt(keptLock_, ownPath.c_str()))
        return true;
    own = plat::OpenLockAsSpelt(ownPath.c_str());
    if (own)
        return true;
    // As the database's own lock: only a lock held by another opener is "in use".
    if (errno == EWOULDBLOCK)
        return ReportInUse(ownPath);
    return Report(kKfs2ErrAccess, kXiMsgFileNotOpened, base);
}

void XiDbKFS2DatabaseImp::ReleaseOwnLock(FILE*& own, const XiString& ownPath) {
    if (!own)
        return;
    std::fclose(own);
    own = nullptr;
    (void)plat::DeleteFile(ownPath.c_str());
}

bool XiDbKFS2DatabaseImp::FinishReplacementAt(const XiString& base, Kfs2SetFolder* listed) {
    if (!Kfs2ReplacementLeft(base, listed))
        return true;
    if (listed)
        listed->Forget();
    FILE* own = nullptr;
    XiString ownPath;
    if (!HoldLockOf(base, own, ownPath))
        return false;
    Kfs2ReplaceFailure failure;
    const bool finished = Kfs2FinishReplacement(base, failure);
    ReleaseOwnLock(own, ownPath);
    return finished || ReportReplaceFailure(base, failure);
}

bool XiDbKFS2DatabaseImp::ReportReplaceFailure(const XiString& target, const Kfs2ReplaceFailure& failure) {
    const XiString cause(std::strerror(failure.error));
    return Report(kKfs2ErrFiles, failure.committed ? kKfs2MsgReplaceUnfinished : kKfs2MsgReplaceRefused,
                  target, failure.file, cause);
}

bool XiDbKFS2DatabaseImp::Close(bool closeMode) {
    // The copy's close hands the lock over (CloseStorage) instead of
    // letting it go; the write-back lets it go once the set is whole.
    keepLockAtClose_ = IsOpen() && OpenState().IsCopyMode();
    const bool closed = XiDbDatabaseImp::Close(closeMode);
    keepLockAtClose_ = false;
    ReleaseKeptLock();
    return closed;
}

bool XiDbKFS2DatabaseImp::SaveAs(const XiString& path) {
    keepLockAtClose_ = IsOpen() && OpenState().IsCopyMode();
    const bool saved = XiDbDatabaseImp::SaveAs(path);
    keepLockAtClose_ = false;
    ReleaseKeptLock();
    return saved;
}

// --- replacing a set as one step ------------------------------------------------------

bool XiDbKFS2DatabaseImp::ReplaceDatabase(const XiString& from, const XiString& to, XiDbReplaceSource how) {
    const XiString source = StripFileSetExtension(from);
    const XiString target = StripFileSetExtension(to);
    if (!FileSetPathFits(target))
        return Report(kKfs2ErrFiles, kKfs2MsgPathTooLong, target);
    FILE* own = nullptr;
    XiString ownPath;
    const bool replaced = HoldLockOf(target, own, ownPath) && ReplaceUnderLock(source, target, how);
    ReleaseOwnLock(own, ownPath);
    // The set at the name is whole: a save's open that follows takes the
    // lock anew.
    ReleaseKeptLock();
    return replaced;
}

bool XiDbKFS2DatabaseImp::ReplaceUnderLock(const XiString& source, const XiString& target,
                                           XiDbReplaceSource how) {
    Kfs2ReplaceFailure failure;
    if (Kfs2ReplacementLeft(target) && !Kfs2FinishReplacement(target, failure))
        return ReportReplaceFailure(target, failure);
    // The renames that put the set in place work within one folder only; a
    // set to be kept must stay where it is.
    const bool staged =
        how == XiDbReplaceSource::kCopy ||
        !plat::InSameFolder(WithExtension(source, ".dat").c_str(), WithExtension(target, ".dat").c_str());
    XiString newSet = source;
    if (staged) {
        newSet = MakeTempTableName(StagingPrefix(target), true);
        if (!CopyDatabase(source, newSet))
            return false;
    }
    if (!Kfs2ReplaceFileSet(newSet, target, failure)) {
        if (staged && !failure.committed)
            (void)DeleteDatabase(newSet);
        return ReportReplaceFailure(target, failure);
    }
    if (staged && how == XiDbReplaceSource::kMove)
        (void)DeleteDatabase(source);
    return true;
}

// --- the info record of a set that is not open ------------------------------------

bool XiDbKFS2DatabaseImp::ReadInfo(const XiHandleBase& path, const XiHandleBase&, const XiHandleBase&) {
    if (path.IsEmpty() || !path.Get()->IsKindOf(XiValueImp::StaticTypeId()))
        return false;
    return ReadInfoAt(XiValue(static_cast<XiValueImp*>(path.Get())).AsString());
}

bool XiDbKFS2DatabaseImp::ReadInfoAt(const XiString& path) {
    const XiString base = StripFileSetExtension(path);
    if (!FileSetPathFits(base))
        return Report(kKfs2ErrFiles, kKfs2MsgPathTooLong, base);
    if (!FinishReplacementAt(base))
        return false;
    // A set that an open database holds is read where it stands: closing it
    // afterwards would close it under that database.
    const bool held = Kfs2OpenSets::Holds(base);
    if (!OpenEngineSet(base, path))
        return false;
    ForgetCurrent();
    XiString storedName;
    bool ok = true;
    KfsTypeHeader header;
    KfsFieldDesc fields[kKfsMaxFields];
    const int16_t infoType =
        kfs_get_type(1, &header, fields) == 1 ? LookupTypeNumber(kKfs2InfoTypeName, nullptr) : 0;
    if (infoType == 0)
        ok = Report(kKfs2ErrAccess, kKfs2MsgNoCatalogue);
    else if (!ReadInfoRecord(infoType, storedName, storedVersion_))
        ok = Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, path);
    if (!held)
        (void)kfs_close();
    if (ok && storedName.NotEquals(GetName()) && storedName.NotEquals(GetDefinedName()))
        return Report(kKfs2ErrAccess, kKfs2MsgOtherDatabase, path, storedName, GetFileBaseName());
    return ok;
}

bool XiDbKFS2DatabaseImp::IsOwnFileSet(const XiString& path) {
    const bool held = Kfs2OpenSets::Holds(path);
    if (!OpenEngineSet(path, path))
        return false;
    bool ok = true;
    const int16_t infoType = LookupTypeNumber(kKfs2InfoTypeName, nullptr);
    if (infoType != 0) {
        XiString storedName, storedVersion;
        if (kfs_index_first(infoType, 0, nullptr, nullptr) != 1 ||
            !ReadInfoRecord(infoType, storedName, storedVersion))
            ok = Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, path);
        else
            ok = storedName.Equals(GetName()) || storedName.Equals(GetDefinedName());
    }
    if (!held && kfs_close() != 1)
        return Report(kKfs2ErrRecord, kKfs2MsgListCloseFailed);
    return ok;
}

bool XiDbKFS2DatabaseImp::ListTables(const XiHandleBase& argument) {
    if (argument.IsEmpty() || !argument.Get()->IsKindOf(XiDbTableImp::StaticTypeId()))
        return false;
    XiDbTable table(static_cast<XiDbTableImp*>(argument.Get()));
    (void)table->DeleteAll();
    plat::XinFilePattern pattern;
    pattern.pattern = "*.def";
    // The list belongs to the native layer until its next call: copy it.
    const std::vector<std::string> names = plat::XinFileListGet(pattern).names;
    for (const std::string& name : names) {
        const XiString base(name.c_str(), static_cast<int32_t>(name.find('.')));
        const bool own = IsOwnFileSet(base);
        ForgetCurrent();
        if (!own)
            continue;
        XiDbRow row(new XiDbRowImp(*table));
        if (row->GetColumnCount() < 2)
            continue;
        long long seconds = 0;
        (void)plat::GetModificationTime(WithExtension(base, ".dat").c_str(), seconds);
        row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(base));
        XiHandle<XiDateTimeImp> when(new XiDateTimeImp(static_cast<time_t>(seconds)));
        row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(when));
        (void)table->InsertRecord(*row, false);
    }
    return true;
}
