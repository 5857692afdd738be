#include "db/storage/kfs_read_map.h"

#include <algorithm>
#include <cstring>

#include "platform/os/raw_file.h"

namespace {

// Address space reserved past the file's end: a set that grows by this much
// maps again once (costless for the memory: nothing is read into it).
constexpr int64_t kGrowthRoom = int64_t{256} << 20;

// Closed files' mappings, oldest first (the engine is single-threaded):
// room for two sets of four mapped files.
constexpr int kSpareLimit = 8;
KfsReadMap g_spares[kSpareLimit];
int g_spareCount = 0;

void Unmap(KfsReadMap* map) {
    plat::RawUnmap(map->base, map->length);
    *map = KfsReadMap{};
}

// The spare of the file, taken out of the list; false when there is none.
bool TakeSpare(KfsReadMap* map, uint64_t device, uint64_t inode) {
    for (int i = 0; i < g_spareCount; ++i) {
        if (g_spares[i].device == device && g_spares[i].inode == inode) {
            *map = g_spares[i];
            std::copy(g_spares + i + 1, g_spares + g_spareCount, g_spares + i);
            --g_spareCount;
            return true;
        }
    }
    return false;
}

bool Map(KfsReadMap* map, int fd, int64_t inside) {
    const int64_t length = std::max(inside * 2, inside + kGrowthRoom);
    const uint8_t* base = plat::RawMapRead(fd, length);
    if (!base)
        return false;
    map->base = base;
    map->length = length;
    map->inside = inside;
    return true;
}

} // namespace

void KfsMapOpen(KfsReadMap* map, int fd) {
    *map = KfsReadMap{};
    plat::RawFileStamp stamp;
    if (fd < 0 || !plat::RawStampOf(fd, stamp) || stamp.size < 0)
        return;
    // What the file holds now is what may be read; the spare's pages show
    // it as they show every write, whoever made it.
    const bool spare = TakeSpare(map, stamp.device, stamp.inode);
    if (spare)
        map->inside = stamp.size;
    if (spare || Map(map, fd, stamp.size)) {
        map->device = stamp.device;
        map->inode = stamp.inode;
    }
    map->opened = stamp;
    map->stamped = true;
}

void KfsMapClose(KfsReadMap* map) {
    if (!map->base)
        return;
    if (g_spareCount == kSpareLimit) {
        Unmap(&g_spares[0]);
        std::copy(g_spares + 1, g_spares + g_spareCount, g_spares);
        --g_spareCount;
    }
    g_spares[g_spareCount++] = *map;
    *map = KfsReadMap{};
}

void KfsMapDropSpares() {
    for (int i = 0; i < g_spareCount; ++i)
        Unmap(&g_spares[i]);
    g_spareCount = 0;
}

void KfsMapExtend(KfsReadMap* map, int fd) {
    const KfsReadMap old = *map;
    Unmap(map);
    map->opened = old.opened;
    map->stamped = old.stamped;
    if (Map(map, fd, old.inside)) {
        map->device = old.device;
        map->inode = old.inode;
    }
}

int32_t KfsMapReadAt(KfsReadMap* map, int fd, int64_t offset, void* out, int32_t n) {
    if (KfsMapOutgrown(*map, offset, n))
        KfsMapExtend(map, fd);
    if (KfsMapCovers(*map, offset, n)) {
        std::memcpy(out, map->base + offset, static_cast<size_t>(n));
        return n;
    }
    const int32_t got = plat::RawReadAt(fd, offset, out, n);
    if (map->base && got > 0)
        KfsMapWrote(map, offset + got); // the file holds those bytes now
    return got;
}
