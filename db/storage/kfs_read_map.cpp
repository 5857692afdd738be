#include "db/storage/kfs_read_map.h"

#include <algorithm>
#include <cstring>

#include "platform/os/raw_file.h"

namespace {

// Address space reserved past the file's end: a set that grows by this much
// maps again once (costless for the memory: nothing is read into it).
constexpr int64_t kGrowthRoom = int64_t{256} << 20;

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
    const int64_t size = plat::RawSize(fd);
    if (size >= 0)
        (void)Map(map, fd, size);
}

void KfsMapClose(KfsReadMap* map) {
    plat::RawUnmap(map->base, map->length);
    *map = KfsReadMap{};
}

void KfsMapExtend(KfsReadMap* map, int fd) {
    const int64_t inside = map->inside;
    KfsMapClose(map);
    (void)Map(map, fd, inside);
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
