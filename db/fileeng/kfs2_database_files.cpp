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
#include "db/storage/kfs.h"
#include "platform/os/file_list.h"
#include "platform/os/file_move.h"
#include "platform/os/file_share.h"

namespace {

// The four files of a set in the order they are copied and renamed.
constexpr const char* kExtensions[4] = {".def", ".inf", ".dat", ".idx"};

bool Exists(const XiString& path) {
    long long seconds;
    return plat::GetModificationTime(path.c_str(), seconds);
}

XiString WithExtension(const XiString& base, const char* extension) {
    return base.PlusText(extension);
}

// One copy attempt; false with the code and message of the cause kept.
bool CopyOnce(const XiString& source, const XiString& destination, XiErrorImp& errors) {
    FILE* in = plat::OpenShared(source.c_str(), "rb", plat::kShareDenyNone);
    if (!in) {
        XiString text;
        LookupString(text, kKfs2MsgCopySource, source, static_cast<int32_t>(errno));
        errors.Report(kKfs2ErrFiles, text);
        return false;
    }
    FILE* out = plat::OpenShared(destination.c_str(), "w+b", plat::kShareDenyNone);
    if (!out) {
        const int32_t cause = errno;
        std::fclose(in);
        XiString text;
        LookupString(text, kKfs2MsgCopyDestination, destination, cause);
        errors.Report(kKfs2ErrFiles, text);
        return false;
    }
    char piece[8192];
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(piece, 1, sizeof piece, in)) > 0)
        ok = std::fwrite(piece, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    const int32_t cause = errno;
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        // A copy cut short must not count as made.
        XiString text;
        LookupString(text, kKfs2MsgCopyDestination, destination, cause);
        errors.Report(kKfs2ErrFiles, text);
    }
    return ok;
}

} // namespace

XiString XiDbKFS2DatabaseImp::MakeTempTableName(const XiString& prefix, bool) {
    // The first free name is taken, with or without reuse: a set under a
    // temporary-looking name may be somebody's own database, so none is
    // ever cleared to make room.
    for (int32_t n = 0;; ++n) {
        XiString name;
        name.Format("%s%.4d", prefix.c_str(), static_cast<int>(n));
        if (!Exists(WithExtension(name, ".dat")))
            return name;
    }
}

bool XiDbKFS2DatabaseImp::CopyFileWithRetry(const XiString& source, const XiString& destination) {
    XiError attempts(new XiErrorImp());
    const int32_t waits = static_cast<int32_t>(sizeof kKfs2RetryWaits / sizeof kKfs2RetryWaits[0]);
    for (int32_t attempt = 0;; ++attempt) {
        if (CopyOnce(source, destination, *attempts))
            return true;
        if (attempt == waits)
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
    for (const char* extension : kExtensions)
        if (!Exists(WithExtension(source, extension)))
            return Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, source);
    for (int32_t i = 0; i < 4; ++i) {
        if (CopyFileWithRetry(WithExtension(source, kExtensions[i]), WithExtension(target, kExtensions[i])))
            continue;
        // Every destination file made so far goes, the one cut short too.
        for (int32_t j = i; j >= 0; --j)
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
    if (Exists(journal) && !CopyFileWithRetry(journal, targetJournal)) {
        (void)plat::DeleteFile(targetJournal.c_str());
        for (int32_t j = 3; j >= 0; --j)
            (void)plat::DeleteFile(WithExtension(target, kExtensions[j]).c_str());
        return Report(kKfs2ErrFiles, kXiMsgWorkingCopy, source, target);
    }
    return true;
}

bool XiDbKFS2DatabaseImp::DeleteDatabase(const XiString& path) {
    const XiString base = StripFileSetExtension(path);
    for (const char* extension : kExtensions) {
        const XiString file = WithExtension(base, extension);
        if (Exists(file) && !plat::DeleteFile(file.c_str()))
            return Report(kKfs2ErrFiles, kKfs2MsgDeleteFile, file, static_cast<int32_t>(errno));
    }
    // A journal left by a stopped writer goes with its set.
    (void)plat::DeleteFile(WithExtension(base, ".trl").c_str());
    return true;
}

bool XiDbKFS2DatabaseImp::MoveDatabase(const XiString& from, const XiString& to) {
    const XiString source = StripFileSetExtension(from);
    const XiString target = StripFileSetExtension(to);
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
    return true;
}

void XiDbKFS2DatabaseImp::MoveBack(const XiString& source, const XiString& target, int32_t moved) {
    assert(moved >= 0 && moved <= 4);
    // Back under the source name; the set stays usable there.
    for (int32_t j = moved - 1; j >= 0; --j)
        (void)plat::MoveFile(WithExtension(target, kExtensions[j]).c_str(),
                             WithExtension(source, kExtensions[j]).c_str());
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
