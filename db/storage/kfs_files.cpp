#include <cstdlib>
#include <cstring>
#include <string>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "db/storage/kfs_read_map.h"
#include "db/storage/kfs_seal.h"
#include "platform/os/file_copy.h"
#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"
#include "platform/os/string_compare.h"

KfsContext g_kfs;
bool g_kfsReadChecks = true;
bool g_kfsSync = true;

namespace {

// One open set: its base path and the saved working state.
struct KfsFileSet {
    char* base;
    KfsContext saved;
};

const char* const kExtensions[kKfsNameCount] = {".idx", ".dat", ".inf", ".err", ".trl", ".def"};

uint16_t g_error = 0;
int g_lastOpenError = 0;
// KfsFileSet; made at the first open and kept when the last set closes, so
// that a close and open again do not make and clear its room anew.
KfsArray* g_sets = nullptr;
int32_t g_current = -1; // index of the current set
bool g_loaded = false;  // g_kfs holds the current set's state
FILE* g_report = nullptr;
std::string g_damagedPath; // the file named by the last damage finding
std::string g_finding;     // the last verification problem

KfsFileSet& SetAt(int32_t i) {
    return *reinterpret_cast<KfsFileSet*>(kfs_array_at(g_sets, i));
}

void FreeNames(KfsContext& context) {
    for (char*& name : context.names) {
        std::free(name);
        name = nullptr;
    }
    KfsCloseReport();
}

bool BuildNames(KfsContext& context, const char* base) {
    size_t length = std::strlen(base);
    for (int i = 0; i < kKfsNameCount; ++i) {
        context.names[i] = static_cast<char*>(std::malloc(length + 5));
        if (!context.names[i]) {
            FreeNames(context);
            return false;
        }
        std::memcpy(context.names[i], base, length);
        std::memcpy(context.names[i] + length, kExtensions[i], 5);
    }
    return true;
}

void ClearWorking() {
    std::memset(g_kfs.cursorKey, 0, sizeof g_kfs.cursorKey);
    g_kfs.typeDef.type = 0;
}

// Opens (creating when asked, and then setting created) one tree file of
// the set; a created one is due for a sync, with its folder, at the set's
// first durable commit.
int OpenTree(const char* path, KfsTree* tree, bool create, KfsCompareFn compare, KfsEntrySizeFn size,
             int file, bool& created) {
    // Opened first: an existing file (every open of an existing set) is
    // looked for once.
    const int opened = kfs_tree_open(path, tree, compare, size);
    if (opened == 0 || !create || tree->damaged || plat::RawCanOpen(path))
        return opened;
    uint8_t end[6];
    KfsEndEntry(end);
    if (kfs_tree_create(path, end, 6) != 0)
        return -1;
    created = true;
    const int made = kfs_tree_open(path, tree, compare, size);
    if (made == 0)
        KfsJournalNoteWritten(g_kfs.journal, file, tree->fd, true);
    return made;
}

// The file of the context found damaged, -1 when none.
int DamagedFileOf(const KfsContext& context) {
    if (context.verifyFinding > 0)
        return context.verifyFinding - 1;
    if (context.index.damaged)
        return kKfsIdx;
    if (context.defs.damaged)
        return kKfsDef;
    if (context.data.damagedInf)
        return kKfsInf;
    if (context.data.damagedDat)
        return kKfsDat;
    return -1;
}

void NoteDamagedPath(const KfsContext& context) {
    int file = DamagedFileOf(context);
    if (file >= 0 && context.names[file])
        g_damagedPath = context.names[file];
}

// Whether the set's index or definition file is there, as EntryExists
// finds one; a listing holding either as spelt answers without a call.
bool TreeFileThere(const std::vector<plat::ListedName>* listed) {
    if (listed &&
        (KfsListedAsSpelt(*listed, g_kfs.names[kKfsIdx]) || KfsListedAsSpelt(*listed, g_kfs.names[kKfsDef])))
        return true;
    return plat::EntryExists(g_kfs.names[kKfsIdx]) || plat::EntryExists(g_kfs.names[kKfsDef]);
}

bool OpenFiles(bool create, const char* base, const std::vector<plat::ListedName>* listed) {
    std::memset(&g_kfs, 0, sizeof g_kfs);
    g_kfs.index.fd = g_kfs.defs.fd = -1;
    g_kfs.data.datFd = g_kfs.data.infFd = -1;
    if (!BuildNames(g_kfs, base)) {
        KfsSetError(kKfsErrorMemory);
        return false;
    }
    // A writer stopped between two commits left its journal: the set is
    // brought back to its last commit before anything of it is read. A
    // journal without its trees belongs to a set that is gone, never to
    // the one created now.
    // Its removal is made durable, or it could come back over the new set
    // (the new set's first sync of its folder would do so too).
    // So do the files a reorganisation keeps beside it. A tree that is
    // there but cannot be opened (no right to it, a folder in its place)
    // is no sign of a set that is gone: what would bring its set back stays.
    if (!TreeFileThere(listed)) {
        KfsRemoveReorganisationFiles(g_kfs.names);
        if (plat::RawRemove(g_kfs.names[kKfsTrl]) && g_kfsSync)
            (void)plat::RawSyncFolderOf(g_kfs.names[kKfsTrl]);
    }
    // A reorganisation stopped before its end is settled first: its kept
    // old files go back under the set's names when the journal still
    // undoes its index, so that the undo finds the files it was made for.
    if (!KfsSettleReorganisation(g_kfs.names, listed)) {
        g_damagedPath = g_kfs.names[kKfsDat];
        KfsSetError(kKfsErrorDamaged);
        FreeNames(g_kfs);
        return false;
    }
    uint32_t lastGeneration = 0;
    int undone = KfsJournalRecover(g_kfs.names, &lastGeneration);
    g_kfs.restored = undone == 1;
    g_kfs.journal = undone >= 0 ? KfsJournalNew(g_kfs.names[kKfsTrl], lastGeneration) : nullptr;
    if (!g_kfs.journal) {
        if (undone < 0)
            g_damagedPath = g_kfs.names[kKfsTrl];
        KfsSetError(undone < 0 ? kKfsErrorDamaged : kKfsErrorMemory);
        FreeNames(g_kfs);
        return false;
    }
    bool indexCreated = false;
    bool defsCreated = false;
    g_lastOpenError = OpenTree(g_kfs.names[kKfsIdx], &g_kfs.index, create, KfsKeyCompare, KfsKeySize, kKfsIdx,
                               indexCreated);
    if (g_lastOpenError == 0)
        g_lastOpenError = OpenTree(g_kfs.names[kKfsDef], &g_kfs.defs, create, KfsDefCompare, KfsDefSize,
                                   kKfsDef, defsCreated);
    g_kfs.index.journal = g_kfs.defs.journal = g_kfs.journal;
    g_kfs.index.journalFile = kKfsIdx;
    g_kfs.defs.journalFile = kKfsDef;
    bool ok = g_lastOpenError == 0 &&
              KfsDataOpen(&g_kfs.data, g_kfs.names[kKfsDat], g_kfs.names[kKfsInf], g_kfs.journal);
    KfsMapDropSpares(); // the set took the ones of its files
    if (ok) {
        KfsSealCheckAtOpen(lastGeneration, indexCreated && defsCreated && KfsBlockCount(&g_kfs.data) == 0);
        return true;
    }
    NoteDamagedPath(g_kfs);
    if (g_kfs.index.fd >= 0)
        kfs_tree_close(&g_kfs.index);
    if (g_kfs.defs.fd >= 0)
        kfs_tree_close(&g_kfs.defs);
    (void)KfsJournalClose(g_kfs.journal, false);
    g_kfs.journal = nullptr;
    FreeNames(g_kfs);
    return false;
}

// Removes entry i from the table; the one before it (or the new first)
// becomes current, not loaded.
void RemoveSet(int32_t i) {
    std::free(SetAt(i).base);
    kfs_array_remove(g_sets, i, 1);
    g_loaded = false;
    if (g_sets->count == 0) {
        g_current = -1;
        return;
    }
    g_current = i > 0 ? i - 1 : 0;
}

} // namespace

void KfsClearError() {
    g_error = 0;
}

void KfsSetError(uint16_t code) {
    if (g_error == 0)
        g_error = code;
}

bool KfsHaveSet() {
    if (g_current < 0)
        return false;
    if (!g_loaded) {
        g_kfs = SetAt(g_current).saved;
        g_loaded = true;
    }
    return true;
}

int KfsDamagedFile() {
    return DamagedFileOf(g_kfs);
}

namespace {

// The first write of a set opened sealed: the walk its open put off comes
// first, and the seal goes from the disk before anything is written. False
// when the seal could not be cleared; a damaged set keeps it (it is left
// as it is) and is refused by the caller.
bool PrepareFirstWrite() {
    if (KfsDamagedFile() >= 0)
        return true;
    // The walk selects the types it meets; the write goes on with its own.
    const int16_t selected = g_kfs.typeDef.type;
    const bool sound = g_kfs.walked || KfsVerifyWhole();
    if (selected != 0)
        (void)KfsSelect(selected);
    else
        g_kfs.typeDef.type = 0;
    return !sound || KfsSealClear();
}

} // namespace

bool KfsRefuseDamaged() {
    if (g_kfs.sealed && !PrepareFirstWrite()) {
        KfsSetError(kKfsErrorSeek);
        return true;
    }
    if (KfsDamagedFile() < 0)
        return false;
    KfsSetError(kKfsErrorDamaged);
    return true;
}

void KfsNoteFinding(int fileName, const char* text) {
    g_kfs.verifyFinding = static_cast<int8_t>(fileName + 1);
    g_finding = text;
}

FILE*& KfsReportStream() {
    return g_report;
}

void KfsCloseReport() {
    if (g_report)
        std::fclose(g_report);
    g_report = nullptr;
}

KfsArray** KfsNewValueList(int fieldCount) {
    auto** values = static_cast<KfsArray**>(std::calloc(fieldCount > 0 ? fieldCount : 1, sizeof(KfsArray*)));
    if (!values) {
        KfsSetError(kKfsErrorMemory);
        return nullptr;
    }
    for (int f = 0; f < fieldCount; ++f) {
        values[f] = kfs_array_new(1, 2);
        if (!values[f]) {
            KfsFreeValueList(values, fieldCount);
            KfsSetError(kKfsErrorMemory);
            return nullptr;
        }
    }
    return values;
}

void KfsFreeValueList(KfsArray** values, int fieldCount) {
    if (!values)
        return;
    for (int f = 0; f < fieldCount; ++f)
        kfs_array_free(values[f]);
    std::free(values);
}

int kfs_is_damaged() {
    return KfsHaveSet() && KfsDamagedFile() >= 0 ? 1 : 0;
}

void kfs_note_damage() {
    if (KfsHaveSet())
        g_kfs.data.damagedDat = true;
}

void kfs_note_definition_damage() {
    if (KfsHaveSet())
        g_kfs.defs.damaged = true;
}

const char* kfs_damaged_path() {
    if (KfsHaveSet())
        NoteDamagedPath(g_kfs);
    return g_damagedPath.c_str();
}

const char* kfs_verify_finding() {
    return g_finding.c_str();
}

namespace {

int OpenSet(int create, const char* base, const std::vector<plat::ListedName>* listed) {
    KfsClearError();
    g_damagedPath.clear();
    const char* name = base ? base : "db";
    if (!g_sets) {
        g_sets = kfs_array_new(sizeof(KfsFileSet), 2);
        if (!g_sets) {
            KfsSetError(kKfsErrorMemory);
            return 0;
        }
    } else if (g_loaded) {
        SetAt(g_current).saved = g_kfs;
        ClearWorking();
    }
    for (int32_t i = g_sets->count - 1; i >= 0; --i) {
        if (plat::XinStringCompare(SetAt(i).base, name) == 0) {
            g_current = i;
            g_kfs = SetAt(i).saved;
            g_loaded = true;
            return 1;
        }
    }
    char* copy = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    if (!copy || !kfs_array_append(g_sets, 1, nullptr)) {
        std::free(copy);
        KfsSetError(kKfsErrorMemory);
        g_loaded = false;
        return 0;
    }
    std::strcpy(copy, name);
    int32_t added = g_sets->count - 1;
    std::memset(&SetAt(added), 0, sizeof(KfsFileSet));
    SetAt(added).base = copy;
    g_current = added;
    if (OpenFiles(create != 0, name, listed)) {
        g_loaded = true;
        return 1;
    }
    RemoveSet(added);
    if (g_current >= 0)
        KfsHaveSet();
    return 0;
}

} // namespace

int kfs_open(int create, const char* base) {
    return OpenSet(create, base, nullptr);
}

int kfs_open_listed(const char* base, const std::vector<plat::ListedName>& folder) {
    // A name with a backslash is looked up under another spelling: the listing
    // of names as spelt does not answer for it.
    const bool plain = base && !std::strchr(base, '\\');
    return OpenSet(0, base, plain ? &folder : nullptr);
}

int kfs_close() {
    KfsClearError();
    if (!KfsHaveSet())
        return 0;
    RemoveSet(g_current);
    bool ok =
        kfs_tree_flush(&g_kfs.index) == 0 && KfsDataFlush(&g_kfs.data) && kfs_tree_flush(&g_kfs.defs) == 0;
    // Closing writes the tree headers once more (only when they changed)
    // and syncs each file written since the last commit; the journal ends
    // only after that.
    // The descriptors stay open for the seal, which stamps these very files.
    int fds[4]; // .idx, .dat, .inf, .def
    ok = kfs_tree_close(&g_kfs.index, &fds[0]) == 0 && ok;
    ok = KfsDataClose(&g_kfs.data, &fds[1], &fds[2]) && ok;
    ok = kfs_tree_close(&g_kfs.defs, &fds[3]) == 0 && ok;
    const KfsSealPlan seal = KfsSealPlanAtClose();
    // A set a reorganisation left unsettled keeps its journal as it stands:
    // the next open settles the files by it.
    uint32_t lastCommit = 0;
    ok = KfsJournalClose(g_kfs.journal, ok && !g_kfs.reorgUnsettled, &lastCommit) && ok &&
         !g_kfs.reorgUnsettled;
    g_kfs.journal = nullptr;
    // Last, once all of the set is written (and synced, with durable
    // commits): the next open may then skip its walk.
    if (ok)
        KfsSealAfterClose(seal, fds, lastCommit);
    for (int fd : fds)
        if (fd >= 0)
            ok = plat::RawClose(fd) == 0 && ok;
    FreeNames(g_kfs);
    return ok ? 1 : 0;
}

int kfs_commit() {
    KfsClearError();
    if (!KfsHaveSet())
        return 0;
    if (!g_kfs.data.writeThrough)
        return 1;
    return KfsFlushAll();
}

int KfsFlushAll() {
    if (g_kfs.reorgUnsettled) {
        KfsSetError(kKfsErrorDamaged);
        return 0;
    }
    // One journal write saves what the three flushes replace.
    KfsJournalGather(g_kfs.journal);
    kfs_tree_presave(&g_kfs.index);
    KfsDataPresave(&g_kfs.data);
    kfs_tree_presave(&g_kfs.defs);
    bool ok = KfsJournalWriteGathered(g_kfs.journal) && kfs_tree_flush(&g_kfs.index) == 0 &&
              KfsDataFlush(&g_kfs.data) && kfs_tree_flush(&g_kfs.defs) == 0;
    return ok && KfsJournalCommit(g_kfs.journal) ? 1 : 0;
}

void kfs_set_write_through(int on) {
    if (!KfsHaveSet())
        return;
    KfsDataSetWriteThrough(&g_kfs.data, on != 0);
    g_kfs.index.writeThrough = g_kfs.defs.writeThrough = on != 0;
    KfsJournalSetWriteThrough(g_kfs.journal, on != 0);
}

void kfs_set_sync(int on) {
    g_kfsSync = on != 0;
}

int kfs_sync() {
    KfsClearError();
    if (!KfsHaveSet())
        return 0;
    // Files the engine did not write itself (a working copy made by
    // copying) are synced too.
    KfsJournalNoteWritten(g_kfs.journal, kKfsIdx, g_kfs.index.fd, true);
    KfsJournalNoteWritten(g_kfs.journal, kKfsDat, g_kfs.data.datFd, true);
    KfsJournalNoteWritten(g_kfs.journal, kKfsInf, g_kfs.data.infFd, true);
    KfsJournalNoteWritten(g_kfs.journal, kKfsDef, g_kfs.defs.fd, true);
    KfsJournalForceSync(g_kfs.journal, true);
    const int done = KfsFlushAll();
    KfsJournalForceSync(g_kfs.journal, false);
    return done;
}

void kfs_set_read_checks(int on) {
    g_kfsReadChecks = on != 0;
}

int kfs_was_restored() {
    return KfsHaveSet() && g_kfs.restored ? 1 : 0;
}

int kfs_was_converted() {
    return KfsHaveSet() && g_kfs.data.converted ? 1 : 0;
}

uint16_t kfs_last_error() {
    return g_error;
}

int kfs_last_open_error() {
    return g_lastOpenError;
}

int kfs_discard() {
    KfsClearError();
    if (!KfsHaveSet())
        return 0;
    if (g_kfs.index.wroteBlocks || g_kfs.defs.wroteBlocks || g_kfs.data.wroteBlocks)
        return 0;
    g_kfs.typeDef.type = 0;
    return kfs_tree_reload(&g_kfs.index) && KfsDataReload(&g_kfs.data) && kfs_tree_reload(&g_kfs.defs);
}

int kfs_remove_files(const char* base) {
    KfsClearError();
    KfsMapDropSpares();
    KfsContext names{};
    if (!BuildNames(names, base ? base : "db"))
        return 0;
    const int order[] = {kKfsIdx, kKfsDat, kKfsInf, kKfsDef};
    bool ok = true;
    for (int i : order) {
        if (!plat::RawRemove(names.names[i])) {
            ok = false;
            break;
        }
    }
    if (ok) {
        plat::RawRemove(names.names[kKfsTrl]); // a journal left by a stopped writer, if any
        KfsRemoveReorganisationFiles(names.names);
    }
    FreeNames(names);
    return ok ? 1 : 0;
}

int kfs_file_exists(const char* path) {
    return path && plat::RawCanOpen(path) ? 1 : 0;
}
