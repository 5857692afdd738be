#include "db/fileeng/kfs2_replace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "db/fileeng/kfs2_files.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"

namespace {

// The data files of a set in the order they are moved; the journal goes
// before them.
constexpr const char* kDataFiles[4] = {".def", ".inf", ".dat", ".idx"};
constexpr const char* kJournal = ".trl";
constexpr const char* kMarker = ".rpl";
constexpr const char* kMarkerBeingWritten = ".rpn";

// Layout of the marker, four lines of text, each ended by '\n':
//   line 1  the fixed title below
//   line 2  the new set's base name, without folder
//   line 3  "1" when the new set brings a journal, else "0"
//   line 4  FNV-1a (32 bits) of lines 1 to 3 with their ends, 8 hex digits
constexpr const char* kMarkerTitle = "qncorvel file set replacement";
constexpr size_t kMarkerMaxBytes = 1024;

bool Exists(const std::string& path) {
    return plat::EntryExists(path.c_str());
}

size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

uint32_t Fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string MarkerText(const std::string& stagedName, bool journal) {
    std::string text = std::string(kMarkerTitle) + "\n" + stagedName + "\n" + (journal ? "1" : "0") + "\n";
    char check[16];
    std::snprintf(check, sizeof check, "%08x\n", static_cast<unsigned>(Fnv1a(text)));
    return text + check;
}

// The marker's new set (its base path beside the target) and journal flag;
// false when the marker does not read whole.
bool ReadMarker(const std::string& path, const std::string& folder, std::string& staged, bool& journal) {
    FILE* in = plat::OpenShared(path.c_str(), "rb", plat::kShareDenyNone);
    if (!in)
        return false;
    char bytes[kMarkerMaxBytes + 1];
    const size_t n = std::fread(bytes, 1, sizeof bytes, in);
    std::fclose(in);
    if (n > kMarkerMaxBytes)
        return false;
    const std::string text(bytes, n);
    const size_t title = text.find('\n');
    const size_t name = title == std::string::npos ? title : text.find('\n', title + 1);
    if (name == std::string::npos || name + 12 != text.size())
        return false;
    const std::string stagedName = text.substr(title + 1, name - title - 1);
    journal = text[name + 1] == '1';
    if (stagedName.empty() || stagedName.find_first_of("/\\") != std::string::npos ||
        MarkerText(stagedName, journal) != text)
        return false;
    staged = folder + stagedName;
    return true;
}

bool Fail(Kfs2ReplaceFailure& failure, const std::string& file) {
    failure.file = XiString(file.c_str());
    failure.error = errno;
    return false;
}

bool SyncFolder(const std::string& target, Kfs2ReplaceFailure& failure) {
    return plat::RawSyncFolderOf(target.c_str()) || Fail(failure, target);
}

// The moves from the commit point on; each step is skipped when it was
// done before a stop, so that the same walk finishes a replacement.
bool ApplyReplacement(const std::string& staged, const std::string& target, bool journal,
                      Kfs2ReplaceFailure& failure) {
    failure.committed = true;
    const std::string stagedJournal = staged + kJournal;
    const std::string targetJournal = target + kJournal;
    // The files put in place keep what the user allowed of the set's own
    // (its journal what its data file has), however the new set was made.
    if (journal && Exists(stagedJournal)) {
        plat::RawTakeMode(stagedJournal.c_str(), (Exists(targetJournal) ? targetJournal : target + ".dat").c_str());
        if (!plat::RawRename(stagedJournal.c_str(), targetJournal.c_str()))
            return Fail(failure, stagedJournal);
    } else if (!journal && Exists(targetJournal) && !plat::RawRemove(targetJournal.c_str())) {
        return Fail(failure, targetJournal);
    }
    for (const char* extension : kDataFiles) {
        const std::string from = staged + extension;
        const std::string to = target + extension;
        if (Exists(from)) {
            plat::RawTakeMode(from.c_str(), to.c_str());
            if (!plat::RawRename(from.c_str(), to.c_str()))
                return Fail(failure, from);
        } else if (!Exists(to)) {
            errno = ENOENT;
            return Fail(failure, from);
        }
    }
    const std::string marker = target + kMarker;
    if (!SyncFolder(target, failure))
        return false;
    if (!plat::RawRemove(marker.c_str()) && errno != ENOENT)
        return Fail(failure, marker);
    return SyncFolder(target, failure);
}

} // namespace

bool Kfs2ReplaceFileSet(const XiString& stagedBase, const XiString& targetBase, Kfs2ReplaceFailure& failure) {
    failure = Kfs2ReplaceFailure();
    const std::string staged = stagedBase.c_str();
    const std::string target = targetBase.c_str();
    const bool journal = Exists(staged + kJournal);
    // The new set must be on the disk whole before the marker names it.
    for (const char* extension : kDataFiles)
        if (!plat::RawSyncPath((staged + extension).c_str()))
            return Fail(failure, staged + extension);
    if (journal && !plat::RawSyncPath((staged + kJournal).c_str()))
        return Fail(failure, staged + kJournal);
    if (!SyncFolder(staged, failure))
        return false;
    const std::string marker = target + kMarker;
    const std::string markerBeingWritten = target + kMarkerBeingWritten;
    // One left by a stop before an earlier commit point is no marker.
    (void)plat::RawRemove(markerBeingWritten.c_str());
    const std::string text = MarkerText(staged.substr(NameStart(staged)), journal);
    if (!plat::WriteWholeFile(marker.c_str(), markerBeingWritten.c_str(), text.data(),
                              static_cast<long>(text.size()), (target + ".dat").c_str()))
        return Fail(failure, marker);
    return ApplyReplacement(staged, target, journal, failure);
}

bool Kfs2ReplacementLeft(const XiString& targetBase, const Kfs2SetFolder* listed) {
    const char* const extensions[] = {kMarker, kMarkerBeingWritten};
    if (listed && listed->IsListed())
        return listed->HoldsAnyInAnyCase(extensions, 2);
    const std::string target = targetBase.c_str();
    const std::string marker = target + kMarker;
    const std::string beingWritten = target + kMarkerBeingWritten;
    // Either may lie in another letter case: one look at the folder
    // answers both.
    const char* const markers[] = {marker.c_str(), beingWritten.c_str()};
    return plat::AnyEntryExists(markers, 2);
}

bool Kfs2FinishReplacement(const XiString& targetBase, Kfs2ReplaceFailure& failure) {
    failure = Kfs2ReplaceFailure();
    const std::string target = targetBase.c_str();
    const std::string marker = target + kMarker;
    const std::string markerBeingWritten = target + kMarkerBeingWritten;
    if (Exists(markerBeingWritten) &&
        (!plat::RawRemove(markerBeingWritten.c_str()) || !SyncFolder(target, failure)))
        return Fail(failure, markerBeingWritten);
    if (!Exists(marker))
        return true;
    std::string staged;
    bool journal = false;
    if (ReadMarker(marker, target.substr(0, NameStart(target)), staged, journal))
        return ApplyReplacement(staged, target, journal, failure);
    // Never renamed into place whole: the old set is untouched.
    if (!plat::RawRemove(marker.c_str()))
        return Fail(failure, marker);
    return SyncFolder(target, failure);
}
