/*
 * Keeps the opened files in one static map from number to file, mode and at most one byte read
 * ahead. Register hands out the numbers, and the other calls look an entry up by number and fall
 * back to a neutral answer when it is not listed. There is no locking.
 */
#include "xi/classes/open_file_table.h"

#include <limits>
#include <map>

namespace {

// Lies outside the byte range 0 to 255, so it cannot be taken for a byte read ahead.
constexpr int32_t kNoPending = -2;

struct Entry {
    XiHandle<XiFsFileImp> file;
    int32_t mode = 0;
    int32_t pending = kNoPending;
};

struct Table {
    std::map<int32_t, Entry> entries;
    // Kept apart from the map, so that neither Remove nor CloseAll makes a number come round
    // again.
    int32_t last = 0; // the last number given
};

Table& TheTable() {
    static Table table;
    return table;
}

Entry* EntryOf(int32_t number) {
    auto& entries = TheTable().entries;
    auto it = entries.find(number);
    return it == entries.end() ? nullptr : &it->second;
}

} // namespace

int32_t XiFsOpenFileTable::Register(const XiHandle<XiFsFileImp>& file, int32_t mode) {
    Table& table = TheTable();
    // At the largest int32_t the table refuses new files, because counting on would overflow.
    if (file.IsEmpty() || table.last == std::numeric_limits<int32_t>::max())
        return 0;
    const int32_t number = ++table.last;
    table.entries[number] = Entry{file, mode, kNoPending};
    return number;
}

bool XiFsOpenFileTable::Contains(int32_t number) {
    return EntryOf(number) != nullptr;
}

XiFsFileImp* XiFsOpenFileTable::Find(int32_t number) {
    Entry* entry = EntryOf(number);
    return entry ? entry->file.Get() : nullptr;
}

int32_t XiFsOpenFileTable::GetMode(int32_t number) {
    Entry* entry = EntryOf(number);
    return entry ? entry->mode : 0;
}

int32_t XiFsOpenFileTable::TakePending(int32_t number) {
    Entry* entry = EntryOf(number);
    if (!entry)
        return kNoPending;
    // Reading clears the slot, so a byte is handed out once.
    const int32_t byte = entry->pending;
    entry->pending = kNoPending;
    return byte;
}

void XiFsOpenFileTable::SetPending(int32_t number, int32_t byte) {
    if (Entry* entry = EntryOf(number))
        entry->pending = byte;
}

void XiFsOpenFileTable::Remove(int32_t number) {
    TheTable().entries.erase(number);
}

void XiFsOpenFileTable::CloseAll() {
    std::map<int32_t, Entry> entries;
    // Emptied before the first Close, so that a Close which reaches back into the table cannot
    // disturb the loop.
    entries.swap(TheTable().entries);
    for (auto& [number, entry] : entries)
        (void)entry.file->Close();
}

int32_t XiFsOpenFileTable::GetCount() {
    return static_cast<int32_t>(TheTable().entries.size());
}
