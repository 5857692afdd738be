// The file-database target: the four files of a set taken from the input,
// opened and scanned through every index of every record type, verified and
// closed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "db/storage/kfs.h"
#include "fuzz/fuzz_entries.h"

namespace {

const char* const kExtensions[] = {".idx", ".dat", ".inf", ".def"};
const char* const kLeftOver[] = {".err", ".trl"};
constexpr int16_t kTypesScanned = 64;
constexpr int kStepsPerIndex = 5000; // a scan of a damaged cycle ends anyway

std::string gBase; // base path in the process's private folder

void RemoveFolder() {
    const std::string folder = gBase.substr(0, gBase.rfind('/'));
    const std::string command = "rm -rf '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "fuzz: could not remove %s\n", folder.c_str());
}

const std::string& Base() {
    if (gBase.empty()) {
        char pattern[] = "/tmp/qn_fuzz_kfs_XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        gBase = std::string(pattern) + "/set";
        std::atexit(RemoveFolder);
    }
    return gBase;
}

uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Writes the sections of the input as the set's files; a section that the
// input does not hold leaves its file missing.
void WriteSet(const uint8_t* data, size_t size) {
    for (const char* extension : kLeftOver)
        ::unlink((Base() + extension).c_str());
    size_t at = 0;
    for (const char* extension : kExtensions) {
        const std::string path = Base() + extension;
        ::unlink(path.c_str());
        if (size - at < 4)
            continue;
        size_t length = Get32(data + at);
        at += 4;
        if (length > size - at)
            length = size - at;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || (length > 0 && std::fwrite(data + at, 1, length, file) != length))
            std::abort();
        std::fclose(file);
        at += length;
    }
}

// Walks one index from its first entry, reading each entry's record.
void ScanIndex(int16_t type, uint8_t fieldCode, KfsArray** values) {
    uint8_t buffer[256];
    int steps = 0;
    for (int more = kfs_index_first(type, fieldCode, nullptr, buffer); more && steps < kStepsPerIndex;
         more = kfs_index_next(nullptr, buffer), ++steps)
        (void)kfs_read_current(values);
}

void ScanType(int16_t type) {
    KfsTypeHeader header;
    KfsFieldDesc fields[kKfsMaxFields];
    if (kfs_get_type(type, &header, fields) != 1 || header.fieldCount > kKfsMaxFields)
        return;
    std::vector<KfsArray*> values(header.fieldCount > 0 ? header.fieldCount : 1, nullptr);
    for (KfsArray*& value : values)
        value = kfs_array_new(1, 2);
    for (int f = 0; f < header.fieldCount; ++f)
        if (fields[f].flags & kKfsIndexed)
            ScanIndex(type, static_cast<uint8_t>(f), values.data());
    for (int k = 0; k < header.keyCount && k < kKfsMaxKeys; ++k)
        ScanIndex(type, static_cast<uint8_t>(kKfsCompoundBase + k), values.data());
    for (KfsArray* value : values)
        kfs_array_free(value);
}

} // namespace

int FuzzFileDatabase(const uint8_t* data, size_t size) {
    WriteSet(data, size);
    if (kfs_open(0, Base().c_str()) != 1)
        return 0;
    for (int16_t type = 1; type <= kTypesScanned; ++type)
        ScanType(type);
    (void)kfs_verify();
    (void)kfs_close();
    return 0;
}
