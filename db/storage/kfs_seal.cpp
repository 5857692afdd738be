#include "db/storage/kfs_seal.h"

#include <algorithm>
#include <cstring>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "db/storage/kfs_read_map.h"
#include "platform/os/file_stamp.h"
#include "platform/os/raw_file.h"

namespace {

constexpr uint8_t kMarker[4] = {'Q', 'S', 'L', '1'};
constexpr uint32_t kDurable = 1;
constexpr uint32_t kThisBoot = 2;
constexpr int32_t kKindAt = 4;
constexpr int32_t kCommitAt = 8;
constexpr int32_t kBootAt = 16;
constexpr int32_t kStampsAt = 64;
constexpr int32_t kStampSize = 40;
constexpr int32_t kDefSizeAt = 184;
constexpr int32_t kCheckAt = 192;
static_assert(kCheckAt + 4 == kKfsSealSize, "the check value ends the seal");
static_assert(kKfsSealOffset >= 16 + kKfsEntryMax && kKfsSealOffset + kKfsSealSize <= kKfsNodeSize,
              "the seal lies in the header block behind the tree's header");

void Put64(uint8_t* p, uint64_t v) {
    KfsPut32(p, static_cast<uint32_t>(v));
    KfsPut32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The boot's id, asked once per process (it cannot change in one).
const char* ThisBoot() {
    static char id[plat::kBootIdLength];
    static const bool known = plat::BootId(id);
    return known ? id : nullptr;
}

void PutStamp(uint8_t* at, const plat::RawFileStamp& stamp) {
    Put64(at, static_cast<uint64_t>(stamp.size));
    Put64(at + 8, stamp.inode);
    Put64(at + 16, stamp.device);
    Put64(at + 24, static_cast<uint64_t>(stamp.modifiedNs));
    Put64(at + 32, static_cast<uint64_t>(stamp.changedNs));
}

// What the seal says of the files: the stamps of .idx, .dat and .inf, and
// the size of .def.
struct FileStamps {
    plat::RawFileStamp files[3];
    int64_t defSize;
};

// The stamps of the files as they are now (descriptors in the order .idx,
// .dat, .inf, .def); false when the system does not give one.
bool StampsNow(const int* fds, FileStamps& out) {
    for (int i = 0; i < 3; ++i)
        if (!plat::RawStampOf(fds[i], out.files[i]))
            return false;
    out.defSize = plat::RawSize(fds[3]);
    return out.defSize >= 0;
}

// The stamps of the current set's files as its open found them: the ones
// their mappings took as each was opened (nothing of the set was written
// since, or no seal is looked at), else the system's.
bool StampsAtOpen(FileStamps& out) {
    const KfsReadMap* maps[4] = {&g_kfs.index.map, &g_kfs.data.datMap, &g_kfs.data.infMap, &g_kfs.defs.map};
    const int fds[4] = {g_kfs.index.fd, g_kfs.data.datFd, g_kfs.data.infFd, g_kfs.defs.fd};
    for (const KfsReadMap* map : maps)
        if (!map->stamped)
            return StampsNow(fds, out);
    for (int i = 0; i < 3; ++i)
        out.files[i] = maps[i]->opened;
    out.defSize = maps[3]->opened.size;
    return true;
}

// The seal for the files (all bytes set); false when the boot's id is not
// to be had.
bool BuildSeal(uint8_t* seal, uint32_t kind, uint32_t lastCommit, const FileStamps& stamps) {
    std::memset(seal, 0, kKfsSealSize);
    std::memcpy(seal, kMarker, 4);
    KfsPut32(seal + kKindAt, kind);
    KfsPut32(seal + kCommitAt, lastCommit);
    if (kind == kThisBoot) {
        const char* boot = ThisBoot();
        if (!boot)
            return false;
        std::memcpy(seal + kBootAt, boot, plat::kBootIdLength);
    }
    for (int i = 0; i < 3; ++i)
        PutStamp(seal + kStampsAt + i * kStampSize, stamps.files[i]);
    Put64(seal + kDefSizeAt, static_cast<uint64_t>(stamps.defSize));
    KfsPut32(seal + kCheckAt, KfsCheckValue(seal, kCheckAt));
    return true;
}

// The kind of the seal the current set's definition file holds when it
// fits the set as the open found it, else 0; stale: the place holds more
// than a cleared seal (whose marker is zeros; a clear writes no more), or
// could not be read.
uint32_t MatchingSeal(uint32_t lastCommit, bool& stale) {
    uint8_t stored[kKfsSealSize];
    stale = true;
    if (plat::RawReadAt(g_kfs.defs.fd, kKfsSealOffset, stored, kKfsSealSize) != kKfsSealSize)
        return 0;
    stale = std::any_of(stored, stored + 4, [](uint8_t b) { return b != 0; });
    if (std::memcmp(stored, kMarker, 4) != 0 ||
        KfsGet32(stored + kCheckAt) != KfsCheckValue(stored, kCheckAt))
        return 0;
    const uint32_t kind = KfsGet32(stored + kKindAt);
    if (kind != kDurable && kind != kThisBoot)
        return 0;
    FileStamps stamps;
    uint8_t now[kKfsSealSize];
    // Built as a close would seal the files now: equal bytes, the same state.
    if (!StampsAtOpen(stamps) || !BuildSeal(now, kind, lastCommit, stamps) ||
        std::memcmp(now, stored, kKfsSealSize) != 0)
        return 0;
    return kind;
}

} // namespace

void KfsSealCheckAtOpen(uint32_t lastCommit, bool created) {
    g_kfs.sealed = g_kfs.sealDurable = false;
    // A set made now is sound, and all of it is still to be written.
    g_kfs.walked = g_kfs.filesDurable = created;
    // An open that wrote (an undo, a conversion) left other files than the
    // ones sealed, whatever their stamps say, and may have brought a seal
    // back.
    g_kfs.staleSeal = !created && (g_kfs.restored || g_kfs.data.converted);
    if (created || g_kfs.staleSeal)
        return;
    bool stale = true;
    const uint32_t kind = MatchingSeal(lastCommit, stale);
    g_kfs.staleSeal = kind == 0 && stale;
    g_kfs.sealed = kind != 0;
    g_kfs.sealDurable = kind == kDurable;
    g_kfs.filesDurable = g_kfs.sealDurable;
}

bool KfsSealClear() {
    const uint8_t cleared[4] = {};
    // Through the journal, as every write of the set: its entry is on the
    // disk before anything that follows is written, so that after a power
    // cut either the journal undoes the session (and the open that undoes
    // it verifies whole) or its commit synced the cleared seal. An undo
    // brings the files back byte for byte, the seal with them. Only a
    // durable seal cleared without durable commits is synced here: nothing
    // else would keep it from outliving the writes that follow.
    if (!KfsWriteAt(g_kfs.journal, kKfsDef, g_kfs.defs.fd, kKfsSealOffset, cleared, sizeof cleared) ||
        (g_kfs.sealDurable && !KfsJournalSyncs(g_kfs.journal) && !plat::RawSync(g_kfs.defs.fd)))
        return false;
    g_kfs.sealed = false;
    return true;
}

KfsSealPlan KfsSealPlanAtClose() {
    // A seal still on the disk holds as it is: nothing was written since.
    const bool sound = g_kfs.walked && KfsDamagedFile() < 0 && !g_kfs.reorgUnsettled;
    return {sound && !g_kfs.sealed && g_kfs.data.writeThrough, KfsJournalSyncs(g_kfs.journal),
            g_kfs.staleSeal};
}

void KfsSealAfterClose(const KfsSealPlan& plan, const int* fds, uint32_t lastCommit) {
    if (!plan.seal)
        return;
    for (int i = 0; i < 4; ++i)
        if (fds[i] < 0)
            return;
    bool ok = true;
    // A durable seal vouches for bytes on the disk: files that an earlier
    // session may have left unsynced are synced first (a sync of a file
    // with nothing unwritten is cheap).
    if (plan.durable && !g_kfs.filesDurable)
        for (int i = 0; i < 4 && ok; ++i)
            ok = plat::RawSync(fds[i]);
    FileStamps stamps;
    uint8_t seal[kKfsSealSize];
    // Not synced where its place holds a cleared seal: the seal is no part
    // of what the close answers as done (every other byte of the set is on
    // the disk before it is written), only a note that the files were
    // found sound. A power cut that loses it, whole or in part, leaves the
    // cleared place, or bytes whose marker or check value fails: the next
    // open walks the set, as for a set never sealed. A seal that holds
    // after the cut was written after the files' syncs, so it vouches for
    // bytes on the disk. Over a seal that did not hold at the open, the new
    // one is synced: losing it must not bring the old one back over files
    // that have moved on.
    ok = ok && StampsNow(fds, stamps) &&
         BuildSeal(seal, plan.durable ? kDurable : kThisBoot, lastCommit, stamps) &&
         plat::RawWriteAt(fds[3], kKfsSealOffset, seal, kKfsSealSize) &&
         (!plan.durable || !plan.overStale || plat::RawSync(fds[3]));
    (void)ok; // an unwritten or torn seal only makes the next open verify whole
}
