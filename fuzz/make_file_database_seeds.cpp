// Writes the file-database seeds of the fuzz corpus into the folder given:
// the four files of small sets, each file as a u32 length and its bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "db/storage/kfs.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as the empty string, so it becomes a section of length 0.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutSection(std::string& out, const std::string& bytes) {
    // The length goes out low byte first, whatever the host's byte order: 5000 (0x1388) becomes 88
    // 13 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(bytes.size() >> (8 * i)));
    out += bytes;
}

// Setting the count to 0 first lets one array be refilled for record after record; without it each
// value would be appended to the one before.
bool SetValue(KfsArray* value, const void* bytes, int32_t n) {
    value->count = 0;
    return kfs_array_append(value, n, bytes) != 0;
}

// A set of two record types: numbered records with an indexed name, a
// memo of varying length (one longer than a block, so that it spans
// chunks) and a number, and notes under a compound key.
bool MakeSet(const std::string& base, int records) {
    if (kfs_open(1, base.c_str()) != 1)
        return false;
    KfsFieldDesc items[] = {{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique},
                            {kKfsTypeString, kKfsIndexed},
                            {kKfsTypeString, 0},
                            {kKfsTypeDouble, 8}};
    KfsTypeHeader itemHeader{4, 0, 0};
    KfsFieldDesc notes[] = {{kKfsTypeI16, 2}, {kKfsTypeString, 0}};
    KfsTypeHeader noteHeader{2, 0, 1};
    // One key of two parts, fields 0 and 1 of the note type, unique as a pair.
    const uint8_t partCounts[] = {2 | kKfsKeyUnique};
    const uint16_t partFields[] = {0, 1};
    const int16_t item = kfs_define_type(&itemHeader, items, nullptr, nullptr);
    const int16_t note = kfs_define_type(&noteHeader, notes, partCounts, partFields);
    bool ok = item != 0 && note != 0;
    KfsArray* values[4] = {kfs_array_new(1, 2), kfs_array_new(1, 2), kfs_array_new(1, 2),
                           kfs_array_new(1, 2)};
    // The loop ends at the first failed insert; with 0 records the set holds just its two type
    // definitions.
    for (int i = 0; ok && i < records; ++i) {
        const int32_t id = i + 1;
        const std::string name = "item " + std::to_string(i);
        // Record 7 gets the long memo; the others run from 0 to 89 characters, for example 12 for
        // record 6 (102 % 90).
        const std::string memo(i == 7 ? 5000 : static_cast<size_t>(i * 17 % 90), 'x');
        const double price = i * 0.25;
        uint32_t address;
        ok = SetValue(values[0], &id, 4) &&
             SetValue(values[1], name.c_str(), static_cast<int32_t>(name.size() + 1)) &&
             SetValue(values[2], memo.c_str(), static_cast<int32_t>(memo.size() + 1)) &&
             SetValue(values[3], &price, 8) && kfs_insert(item, values, &address) == 1;
        // Of 120 records, 12 also get a note (0, 10, up to 110). Their text is the same, so the
        // number alone keeps the compound key unique.
        if (ok && i % 10 == 0) {
            const int16_t number = static_cast<int16_t>(i);
            ok = SetValue(values[0], &number, 2) && SetValue(values[1], "note", 5) &&
                 kfs_insert(note, values, &address) == 1;
        }
    }
    for (KfsArray* value : values)
        kfs_array_free(value);
    // The close stands before ok so that it runs even after a failed insert.
    return kfs_close() == 1 && ok;
}

bool WriteSeed(const fs::path& folder, const char* name, int records) {
    const fs::path base = fs::temp_directory_path() / ("qn_seed_kfs_" + std::to_string(::getpid()));
    std::string seed;
    bool ok = MakeSet(base.string(), records);
    // Sections carry no name, so a reader can tell the files apart by this order alone. Removing
    // each one also clears the base name, which the next seed of this process uses again.
    for (const char* extension : {".idx", ".dat", ".inf", ".def"}) {
        PutSection(seed, Contents(base.string() + extension));
        fs::remove(base.string() + extension);
    }
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << seed;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder(argv[1]);
    fs::create_directories(folder);
    if (!WriteSeed(folder, "seed_small_set", 120) || !WriteSeed(folder, "seed_empty_set", 0)) {
        std::fprintf(stderr, "%s: a seed set could not be made\n", argv[0]);
        return 1;
    }
    return 0;
}
