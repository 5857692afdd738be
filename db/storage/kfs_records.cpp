#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_records.h"
#include "platform/os/string_compare.h"

namespace {

// An index key as built from field values (at most kKfsKeyMax bytes), with
// a little slack for the size routines.
struct Key {
    uint8_t bytes[kKfsKeyMax + 16];
    int32_t length;
};

// The value list of the last TempValues that ended, kept with the room its
// arrays grew to, so that the next record read into one (every update and
// delete reads the stored record) allocates nothing. A list whose arrays
// grew past kSpareValueBytes is given back instead. It serves the engine's
// one current set, as the rest of its state does; never destroyed (a set may
// be changed while the process ends).
constexpr int32_t kSpareValueBytes = 4096;
struct SpareValues {
    KfsArray** values;
    int count;
    bool inUse;
};
SpareValues g_spareValues = {nullptr, 0, false};

// A temporary field value list, freed (or kept as the spare) on scope exit;
// its arrays start empty.
class TempValues {
public:
    explicit TempValues(int count) : count_(count) {
        SpareValues& spare = g_spareValues;
        if (count > 0 && !spare.inUse && spare.values && spare.count >= count) {
            spare.inUse = true;
            values_ = spare.values;
            for (int f = 0; f < count; ++f)
                values_[f]->count = 0;
            return;
        }
        values_ = KfsNewValueList(count);
    }
    ~TempValues() {
        SpareValues& spare = g_spareValues;
        const bool kept = spare.inUse && values_ == spare.values;
        if (kept)
            spare.inUse = false;
        if (!values_ || count_ == 0 || Large()) {
            Drop(kept);
            return;
        }
        if (kept)
            return;
        if (spare.inUse || (spare.values && spare.count >= count_)) {
            KfsFreeValueList(values_, count_);
            return;
        }
        KfsFreeValueList(spare.values, spare.count);
        spare.values = values_;
        spare.count = count_;
    }
    TempValues(const TempValues&) = delete;
    TempValues& operator=(const TempValues&) = delete;
    KfsArray** get() const { return values_; }

private:
    bool Large() const {
        for (int f = 0; f < count_; ++f) {
            if (values_[f]->capacity * values_[f]->elementSize > kSpareValueBytes)
                return true;
        }
        return false;
    }
    // Frees the list; the spare's own list stops being the spare.
    void Drop(bool kept) {
        SpareValues& spare = g_spareValues;
        if (kept) {
            KfsFreeValueList(spare.values, spare.count);
            spare.values = nullptr;
            spare.count = 0;
            return;
        }
        KfsFreeValueList(values_, count_);
    }

    int count_;
    KfsArray** values_;
};

bool Begin(int16_t type) {
    KfsClearError();
    if (!KfsHaveSet()) {
        KfsSetError(kKfsErrorArgument);
        return false;
    }
    return KfsSelect(type) != 0;
}

// As Begin, for the operations that write: a damaged set refuses them.
bool BeginWrite(int16_t type) {
    return Begin(type) && !KfsRefuseDamaged();
}

// The field codes of the type's indexes: indexed fields, then compound keys
// (into a list the caller keeps, so that a change allocates nothing).
void IndexCodes(const KfsTypeDefState& def, std::vector<uint8_t>& codes) {
    codes.clear();
    for (int f = 0; f < def.fieldCount; ++f) {
        if (KfsFieldHasIndex(def, f))
            codes.push_back(static_cast<uint8_t>(f));
    }
    for (int k = 0; k < def.keyCount; ++k)
        codes.push_back(static_cast<uint8_t>(kKfsCompoundBase + k));
}

bool IsUnique(const KfsTypeDefState& def, uint8_t code) {
    if (code < kKfsCompoundBase)
        return KfsFieldFlags(def, code) & kKfsUnique;
    return KfsKeyPartCount(def, code - kKfsCompoundBase) & kKfsKeyUnique;
}

bool BuildKey(Key& key, const KfsTypeDefState& def, uint8_t code, KfsArray* const* values, uint32_t address,
              int partLimit = 0) {
    key.length =
        code < kKfsCompoundBase
            ? KfsBuildFieldKey(key.bytes, def, code, values[code], nullptr, address)
            : KfsBuildCompoundKey(key.bytes, def, code - kKfsCompoundBase, values, address, partLimit);
    return key.length > 0;
}

// Every key of a record; false (error 4) when a value does not fit a key.
bool BuildKeys(std::vector<Key>& keys, const KfsTypeDefState& def, const std::vector<uint8_t>& codes,
               KfsArray* const* values, uint32_t address) {
    keys.resize(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        if (!BuildKey(keys[i], def, codes[i], values, address)) {
            KfsSetError(kKfsErrorArgument);
            return false;
        }
    }
    return true;
}

// True when a unique index holds an entry equal to the key.
int HasEqual(Key key) {
    KfsPut32(key.bytes, kKfsNone);
    return kfs_tree_search(key.bytes, &g_kfs.index, 0);
}

void DeleteKeys(const std::vector<Key>& keys, size_t count) {
    for (size_t i = count; i-- > 0;)
        kfs_tree_delete_exact(keys[i].bytes, &g_kfs.index);
}

void AddKeys(const std::vector<Key>& keys, size_t count) {
    for (size_t i = 0; i < count; ++i)
        kfs_tree_add_exact(keys[i].bytes, &g_kfs.index);
}

// True when the index holds the entry of the key without a search: the
// last whole-key find landed on exactly that entry and the index has not
// changed since.
bool FoundEntryIs(const Key& key) {
    if (g_kfs.foundLength == 0 || g_kfs.foundChanges != g_kfs.index.changes)
        return false;
    const int size = KfsKeySize(key.bytes);
    return KfsKeySize(g_kfs.foundEntry) == size &&
           std::memcmp(g_kfs.foundEntry, key.bytes, static_cast<size_t>(size)) == 0;
}

// Puts the cursor back on the entry the last whole-key find landed on;
// false when its path was not kept. REQUIRES: the index unchanged since.
bool ReturnToFoundEntry() {
    assert(g_kfs.foundChanges == g_kfs.index.changes);
    KfsArray* path = g_kfs.index.path;
    if (g_kfs.foundPathLength == 0 || g_kfs.foundPathLength != path->count)
        return false;
    std::memcpy(path->data, g_kfs.foundPath, sizeof(KfsPathStep) * static_cast<size_t>(path->count));
    return true;
}

int InsertRecord(KfsArray* const* values, uint32_t* address) {
    // Nothing below selects another type, so the current definition holds
    // for the whole insert and is not copied.
    const KfsTypeDefState& def = g_kfs.typeDef;
    static thread_local std::vector<uint8_t> codes;
    IndexCodes(def, codes);
    static thread_local std::vector<Key> keys; // kept: an insert allocates nothing
    if (!BuildKeys(keys, def, codes, values, kKfsNone))
        return 0;
    uint32_t stored = KfsWriteRecord(&g_kfs.data, def, values, kKfsNone);
    if (stored == kKfsNone)
        return 0;
    int result = 1;
    size_t done = 0;
    for (; done < keys.size(); ++done) {
        Key& key = keys[done];
        int found = kfs_tree_search(key.bytes, &g_kfs.index, 0);
        if (found == kKfsTreeFailed) {
            result = 0;
            break;
        }
        if (found == 0 && IsUnique(def, codes[done])) {
            result = 3;
            break;
        }
        KfsPut32(key.bytes, stored);
        if (kfs_tree_insert(key.bytes, &g_kfs.index) != 0) {
            result = 0;
            break;
        }
    }
    if (result != 1) {
        DeleteKeys(keys, done);
        KfsDeleteRecord(&g_kfs.data, stored);
        return result;
    }
    if (address)
        *address = stored;
    return 1;
}

// True when the values of the index's fields are the same bytes in both
// lists, so that its key is too.
bool SameKeyValues(const KfsTypeDefState& def, uint8_t code, KfsArray* const* a, KfsArray* const* b) {
    auto same = [&](int field) {
        const KfsArray* x = a[field];
        const KfsArray* y = b[field];
        if (x == y)
            return true;
        const int32_t n = x ? kfs_array_bytes(x) : -1;
        return y && n == kfs_array_bytes(y) && std::memcmp(x->data, y->data, static_cast<size_t>(n)) == 0;
    };
    if (code < kKfsCompoundBase)
        return same(code);
    const int key = code - kKfsCompoundBase;
    const int parts = KfsKeyPartCount(def, key) & 0x7F;
    for (int p = 0; p < parts; ++p) {
        if (!same(KfsKeyPartField(def, key, p)))
            return false;
    }
    return true;
}

} // namespace

int KfsUpdateRecord(uint32_t address, KfsArray* const* values) {
    // Nothing below selects another type, so the current definition holds
    // for the whole update and is not copied.
    const KfsTypeDefState& def = g_kfs.typeDef;
    TempValues old(def.fieldCount);
    if (!old.get() || !KfsReadRecord(&g_kfs.data, def, address, old.get()))
        return 0;
    static thread_local std::vector<KfsArray*> merged; // kept between updates
    merged.resize(def.fieldCount);
    for (int f = 0; f < def.fieldCount; ++f)
        merged[f] = values[f] ? values[f] : old.get()[f];
    static thread_local std::vector<uint8_t> codes;
    IndexCodes(def, codes);
    static thread_local std::vector<Key> oldKeys;
    static thread_local std::vector<Key> newKeys;
    if (!BuildKeys(oldKeys, def, codes, old.get(), address))
        return 0;
    // An index whose fields keep their bytes keeps its key (which fits, as
    // the old one does): its new key is not built.
    newKeys.resize(codes.size());
    static thread_local std::vector<size_t> changed;
    changed.clear();
    for (size_t i = 0; i < codes.size(); ++i) {
        if (SameKeyValues(def, codes[i], old.get(), merged.data()))
            continue;
        if (!BuildKey(newKeys[i], def, codes[i], merged.data(), address)) {
            KfsSetError(kKfsErrorArgument);
            return 0;
        }
        if (oldKeys[i].length != newKeys[i].length ||
            std::memcmp(oldKeys[i].bytes + 4, newKeys[i].bytes + 4,
                        static_cast<size_t>(oldKeys[i].length - 4)) != 0)
            changed.push_back(i);
    }
    // The unique values are checked before anything is written.
    for (size_t i : changed) {
        uint8_t code = codes[i];
        if (!IsUnique(def, code))
            continue;
        bool differs = code >= kKfsCompoundBase ||
                       KfsValueChanged(KfsFieldType(def, code), old.get()[code], merged[code]);
        if (differs && HasEqual(newKeys[i]) == 0)
            return 3;
    }
    // Checked last to first, so that the cursor ends on the first changed
    // key's old entry, which the rewrite of the record leaves there: its
    // removal needs no search. That the new entries are not there yet is
    // left to their adds below, which search anyway (an entry already there
    // means a damaged index; the change is then taken back as a whole).
    for (size_t n = changed.size(); n-- > 0;) {
        if (kfs_tree_find_exact(oldKeys[changed[n]].bytes, &g_kfs.index) != 0)
            return 0;
    }
    if (KfsRewriteRecord(&g_kfs.data, def, address, merged.data()) == kKfsNone)
        return 0;
    for (size_t n = 0; n < changed.size(); ++n) {
        size_t i = changed[n];
        bool removed = (n == 0 ? kfs_tree_delete_current(&g_kfs.index)
                               : kfs_tree_delete_exact(oldKeys[i].bytes, &g_kfs.index)) == 0;
        if (removed && kfs_tree_add_exact(newKeys[i].bytes, &g_kfs.index) == 0)
            continue;
        // Put the indexes and the record back as they were.
        if (removed)
            kfs_tree_add_exact(oldKeys[i].bytes, &g_kfs.index);
        for (size_t m = n; m-- > 0;) {
            kfs_tree_delete_exact(newKeys[changed[m]].bytes, &g_kfs.index);
            kfs_tree_add_exact(oldKeys[changed[m]].bytes, &g_kfs.index);
        }
        KfsRewriteRecord(&g_kfs.data, def, address, old.get());
        return 0;
    }
    return 1;
}

int KfsDeleteRecordWithKeys(uint32_t address, KfsArray* const* values) {
    const KfsTypeDefState def = g_kfs.typeDef;
    TempValues stored(values ? 0 : def.fieldCount);
    if (!values) {
        if (!stored.get() || !KfsReadRecord(&g_kfs.data, def, address, stored.get()))
            return 0;
        values = stored.get();
    }
    static thread_local std::vector<uint8_t> codes;
    IndexCodes(def, codes);
    static thread_local std::vector<Key> keys;
    if (!BuildKeys(keys, def, codes, values, address))
        return 0;
    // A key whose entry the find before landed on needs no check (a delete
    // by key locates its record by that find).
    size_t known = keys.size(); // none
    for (size_t i = 0; i < keys.size() && known == keys.size(); ++i) {
        if (FoundEntryIs(keys[i]))
            known = i;
    }
    // The record's chunks are checked before anything changes. The entries
    // are not searched for beforehand: each delete finds its own, and one
    // that is missing (given values that are not the stored ones, or a
    // damaged index) fails it, and the entries deleted before are put back.
    // The entry the find before landed on goes first, from where the find
    // left the cursor, without a search.
    if (!KfsRecordChainSound(&g_kfs.data, address))
        return 0;
    if (known < keys.size() && !ReturnToFoundEntry())
        known = keys.size();
    // The key deleted at each step: the known one first, then the others in
    // their order.
    const size_t none = keys.size();
    auto keyAt = [known, none](size_t step) {
        if (known == none)
            return step;
        return step == 0 ? known : step - (step <= known ? 1 : 0);
    };
    for (size_t step = 0; step < keys.size(); ++step) {
        const size_t i = keyAt(step);
        if ((i == known ? kfs_tree_delete_current(&g_kfs.index)
                        : kfs_tree_delete_exact(keys[i].bytes, &g_kfs.index)) != 0) {
            for (size_t back = 0; back < step; ++back)
                kfs_tree_add_exact(keys[keyAt(back)].bytes, &g_kfs.index);
            return 0;
        }
    }
    if (!KfsDeleteRecord(&g_kfs.data, address)) {
        AddKeys(keys, keys.size());
        return 0;
    }
    return 1;
}

int kfs_insert(int16_t type, KfsArray** values, uint32_t* address) {
    if (address)
        *address = kKfsNone;
    if (!BeginWrite(type))
        return 0;
    if (!values) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    return InsertRecord(values, address);
}

void kfs_prefetch(uint32_t address) {
    if (KfsHaveSet())
        KfsPrefetchRecord(&g_kfs.data, address);
}

void kfs_prefetch_after(uint32_t current, uint32_t later) {
    // Addresses closer than this (the largest block of a record file) name
    // records in the same or the next blocks.
    constexpr uint32_t kNearAddresses = 8192;
    if (later - current >= kNearAddresses && current - later >= kNearAddresses)
        kfs_prefetch(later);
}

int kfs_read(int16_t type, uint32_t address, KfsArray** values) {
    return kfs_read_fields(type, address, values, INT32_MAX);
}

int kfs_read_fields(int16_t type, uint32_t address, KfsArray** values, int fieldLimit) {
    if (!Begin(type))
        return 0;
    if (!values) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (KfsReadRecord(&g_kfs.data, g_kfs.typeDef, address, values, fieldLimit))
        return 1;
    if (KfsDamagedFile() >= 0)
        KfsSetError(kKfsErrorDamaged);
    return 0;
}

int kfs_view_fields(int16_t type, uint32_t address, KfsArray* views, int viewCount, int fieldLimit) {
    if (!Begin(type) || !views || viewCount < g_kfs.typeDef.fieldCount)
        return 0;
    return KfsViewRecord(&g_kfs.data, g_kfs.typeDef, address, views, fieldLimit);
}

int kfs_update(int16_t type, uint32_t address, KfsArray** values) {
    if (!BeginWrite(type))
        return 0;
    if (!values) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    return KfsUpdateRecord(address, values);
}

int kfs_delete(int16_t type, uint32_t address, KfsArray** values) {
    if (!BeginWrite(type))
        return 0;
    return KfsDeleteRecordWithKeys(address, values);
}

// --- cursor ---

namespace {

// The cursor's entry into the cursor key; false on a read failure.
bool LoadCursor() {
    return kfs_tree_current(g_kfs.cursorKey, &g_kfs.index) >= 0;
}

bool CursorIn(int16_t type, uint8_t code) {
    return !kfs_tree_is_end(&g_kfs.index, g_kfs.cursorKey) && KfsGetI16(g_kfs.cursorKey + 4) == type &&
           g_kfs.cursorKey[6] == code;
}

// The cursor on the first entry of the index (type, code); false on a read
// failure. The entry there may belong to another index.
bool SeekFirst(int16_t type, uint8_t code) {
    // An empty value of the index: it compares below every entry of it.
    uint8_t key[kKfsKeyMax + 16];
    std::memset(key, 0, 16);
    KfsPut32(key, kKfsNone);
    KfsPut16(key + 4, static_cast<uint16_t>(type));
    key[6] = code;
    return kfs_tree_search(key, &g_kfs.index, 0) != kKfsTreeFailed && LoadCursor();
}

bool SeekLast(int16_t type, uint8_t code) {
    bool ok = code == 255 ? SeekFirst(static_cast<int16_t>(type + 1), 0)
                          : SeekFirst(type, static_cast<uint8_t>(code + 1));
    if (!ok)
        return false;
    if (kfs_tree_prev(g_kfs.cursorKey, &g_kfs.index) != 0)
        std::memset(g_kfs.cursorKey, 0, 8); // nothing before: in no index
    return true;
}

int CopyOut(KfsArray* value, uint8_t* buffer) {
    KfsCopyKeyValue(g_kfs.typeDef, g_kfs.cursorKey, value, buffer);
    return 1;
}

// Steps of index walks, for taking the first prefetch steps in runs.
uint32_t g_walkSteps = 0;
static_assert((kKfsPrefetchDistance & (kKfsPrefetchDistance - 1)) == 0, "runs are counted by a mask");

int StepIndex(bool forward, KfsArray* value, uint8_t* buffer) {
    KfsClearError();
    if (!KfsHaveSet() || !LoadCursor() || kfs_tree_is_end(&g_kfs.index, g_kfs.cursorKey))
        return 0;
    int16_t type = KfsGetI16(g_kfs.cursorKey + 4);
    uint8_t code = g_kfs.cursorKey[6];
    int moved =
        forward ? kfs_tree_next(g_kfs.cursorKey, &g_kfs.index) : kfs_tree_prev(g_kfs.cursorKey, &g_kfs.index);
    if (moved != 0 || !CursorIn(type, code) || !KfsSelect(type))
        return 0;
    // A walk mostly reads each entry's record: the one some entries on
    // starts coming in now, the first steps for a run of them at a time.
    const int32_t way = forward ? 1 : -1;
    if ((++g_walkSteps & (kKfsPrefetchDistance - 1)) == 0) {
        uint32_t run[kKfsPrefetchDistance];
        kfs_tree_pointers_ahead(&g_kfs.index, way * kKfsPrefetchDistance, way, kKfsPrefetchDistance, run);
        for (const uint32_t address : run)
            KfsPrefetchRecordSlot(&g_kfs.data, address);
    }
    KfsPrefetchRecordLater(&g_kfs.data, kfs_tree_pointer_ahead(&g_kfs.index, way * kKfsPrefetchDistance));
    return CopyOut(value, buffer);
}

} // namespace

int kfs_index_first(int16_t type, uint8_t fieldCode, KfsArray* value, uint8_t* buffer) {
    if (!Begin(type) || !SeekFirst(type, fieldCode) || !CursorIn(type, fieldCode))
        return 0;
    return CopyOut(value, buffer);
}

int kfs_index_last(int16_t type, uint8_t fieldCode, KfsArray* value, uint8_t* buffer) {
    if (!Begin(type) || !SeekLast(type, fieldCode) || !CursorIn(type, fieldCode))
        return 0;
    return CopyOut(value, buffer);
}

int kfs_index_next(KfsArray* value, uint8_t* buffer) {
    return StepIndex(true, value, buffer);
}

int kfs_index_prev(KfsArray* value, uint8_t* buffer) {
    return StepIndex(false, value, buffer);
}

int kfs_cursor_current(int16_t* type, uint8_t* fieldCode, KfsArray* value, uint8_t* buffer,
                       uint32_t* address) {
    KfsClearError();
    if (!KfsHaveSet() || !LoadCursor() || kfs_tree_is_end(&g_kfs.index, g_kfs.cursorKey))
        return 0;
    int16_t entryType = KfsGetI16(g_kfs.cursorKey + 4);
    if (!KfsSelect(entryType))
        return 0;
    if (type)
        *type = entryType;
    if (fieldCode)
        *fieldCode = g_kfs.cursorKey[6];
    if (address)
        *address = KfsGet32(g_kfs.cursorKey);
    return CopyOut(value, buffer);
}

int kfs_read_current(KfsArray** values) {
    KfsClearError();
    if (!values) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (!KfsHaveSet() || !LoadCursor() || kfs_tree_is_end(&g_kfs.index, g_kfs.cursorKey) ||
        !g_kfs.typeDef.type)
        return 0;
    return KfsReadRecord(&g_kfs.data, g_kfs.typeDef, KfsGet32(g_kfs.cursorKey), values);
}

// --- scans ---

namespace {

// The string of a key's value, terminated.
void KeyString(const uint8_t* key, char* out) {
    int n = key[7];
    std::memcpy(out, key + 8, static_cast<size_t>(n));
    out[n] = '\0';
}

bool Begins(const uint8_t* entry, const uint8_t* key) {
    char entryText[kKfsKeyBytesMax + 1];
    char keyText[kKfsKeyBytesMax + 1];
    KeyString(entry, entryText);
    KeyString(key, keyText);
    return plat::XinStringCompareN(entryText, keyText, static_cast<int>(std::strlen(keyText))) == 0;
}

bool Holds(int mode, int c, const uint8_t* entry, const uint8_t* key) {
    switch (mode) {
    case kKfsScanLess:
        return c < 0;
    case kKfsScanLessEqual:
        return c <= 0;
    case kKfsScanEqual:
        return c == 0;
    case kKfsScanGreaterEqual:
        return c >= 0;
    case kKfsScanGreater:
        return c > 0;
    default:
        return c >= 0 && Begins(entry, key);
    }
}

// The entries from out[start] on, turned round.
void Reverse(KfsArray* out, int32_t start) {
    const int32_t size = out->elementSize;
    uint8_t* low = out->data + static_cast<size_t>(start) * static_cast<size_t>(size);
    if (out->count - start < 2)
        return; // nothing to turn (and no last element of an empty list)
    uint8_t* high = out->data + static_cast<size_t>(out->count - 1) * static_cast<size_t>(size);
    if (size == 4) {
        // A list of record addresses, what every scan makes: each pair is
        // turned as two words, not byte by byte.
        for (; low < high; low += 4, high -= 4) {
            uint32_t a, b;
            std::memcpy(&a, low, 4);
            std::memcpy(&b, high, 4);
            std::memcpy(low, &b, 4);
            std::memcpy(high, &a, 4);
        }
        return;
    }
    for (; low < high; low += size, high -= size)
        std::swap_ranges(low, low + size, high);
}

// What a scan makes of one entry.
enum class Visit { kTaken, kPassed, kStop };

// One scan's bounds and its list of addresses.
struct ScanRun {
    int mode;
    const Key& key;
    int partLimit;
    const Key* end;
    int endParts;
    int16_t type;
    uint8_t code;
    bool upward;
    KfsArray* out;
    // An upward walk has taken an entry: the index is in key order, so every
    // entry of the index behind it stands above the key as well, and only
    // the end key is compared from then on.
    mutable bool aboveKey = false;

    // Appends the entry's address when it stands in the mode's relation to
    // the key; kStop at the first entry past the scan (another index, the
    // end entry, past the end key, or one that ends the mode's run) and
    // when memory runs out.
    Visit Look(const uint8_t* entry) const {
        if (kfs_tree_is_end(&g_kfs.index, entry) || KfsGetI16(entry + 4) != type || entry[6] != code)
            return Visit::kStop;
        if (end && KfsKeyCompare(entry, end->bytes, endParts) > 0)
            return Visit::kStop;
        if (!aboveKey) {
            const int c = KfsKeyCompare(entry, key.bytes, partLimit);
            // Walking up, entries equal to the key come before those above
            // it, and empty entries before an empty key: an empty value
            // compares below another whichever side it stands on, so the
            // search lands on them though they stand below the key.
            if (!Holds(mode, c, entry, key.bytes))
                return upward ? Visit::kPassed : Visit::kStop;
            aboveKey = upward;
        }
        // A full list doubles: the array's own growth by 256 bytes would
        // copy a long list over and over.
        if ((out->count == out->capacity && !kfs_array_reserve(out, out->count)) ||
            !kfs_array_append(out, 1, entry)) {
            KfsSetError(kKfsErrorMemory);
            return Visit::kStop;
        }
        return Visit::kTaken;
    }
};

// Looks at the entries behind the cursor's in its leaf where they stand,
// as many steps of kfs_tree_next would one by one: the cursor ends on the
// first entry that stops the scan (true then; its copy is the cursor key),
// or on the leaf's last entry when every one went on (false). A leaf that
// is not cached is left to the steps.
bool LookThroughLeaf(const ScanRun& run) {
    const uint8_t* node;
    const uint16_t* positions;
    int32_t count, at;
    if (!kfs_tree_leaf_entries(&g_kfs.index, node, positions, count, at))
        return false;
    int32_t k = at + 1;
    while (k < count && run.Look(node + positions[k]) != Visit::kStop)
        ++k;
    const bool stopped = k < count;
    if (!stopped)
        --k;
    if (k == at)
        return false;
    kfs_tree_stand_in_leaf(&g_kfs.index, k, positions[k]);
    std::memcpy(g_kfs.cursorKey, node + positions[k], static_cast<size_t>(KfsKeySize(node + positions[k])));
    return stopped;
}

// An upward scan lists the entries from the last of the index down to the
// key. They are collected walking up from the key and then turned round: a
// step down within a node has to walk the node from its start, a step up
// does not.
int Scan(int mode, Key& key, KfsArray* out, int partLimit, const Key* end = nullptr, int endParts = 0) {
    const ScanRun run{mode,         key,
                      partLimit,    end,
                      endParts,     KfsGetI16(key.bytes + 4),
                      key.bytes[6], mode == kKfsScanGreaterEqual || mode == kKfsScanGreater,
                      out};
    int32_t start = out->count;
    bool positioned;
    if (mode == kKfsScanLess || mode == kKfsScanLessEqual) {
        positioned = SeekFirst(run.type, run.code);
    } else {
        Key probe = key;
        int found = kfs_tree_search(probe.bytes, &g_kfs.index, partLimit);
        positioned = found != kKfsTreeFailed && (mode != kKfsScanEqual || found == 0) && LoadCursor();
    }
    // The cursor's entry, then the rest of its leaf in place; the step to
    // the next leaf goes through the tree.
    while (positioned && run.Look(g_kfs.cursorKey) != Visit::kStop && !LookThroughLeaf(run))
        positioned = kfs_tree_next(g_kfs.cursorKey, &g_kfs.index) == 0;
    if (run.upward)
        Reverse(out, start);
    return out->count > start ? 1 : 0;
}

bool ValidMode(int mode) {
    return mode >= kKfsScanLess && mode <= kKfsScanPrefix;
}

} // namespace

int kfs_scan_field(int16_t type, int mode, int field, const KfsArray* value, const uint8_t* raw,
                   KfsArray* out) {
    if (!Begin(type))
        return 0;
    const KfsTypeDefState& def = g_kfs.typeDef;
    if (!out || !ValidMode(mode) || field < 0 || field > kKfsMaxSingleField || field >= def.fieldCount) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (mode == kKfsScanPrefix && KfsFieldType(def, field) != kKfsTypeString)
        return 0;
    Key key;
    key.length = KfsBuildFieldKey(key.bytes, def, field, value, raw, kKfsNone);
    if (key.length < 0) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    return Scan(mode, key, out, 0);
}

namespace {

// The search key of a compound key's values; false (error 4) on bad
// arguments or values that do not fit the key.
bool CompoundKey(Key& key, uint8_t fieldCode, KfsArray** values, int partLimit) {
    const KfsTypeDefState& def = g_kfs.typeDef;
    if (!values || fieldCode < kKfsCompoundBase || fieldCode - kKfsCompoundBase >= def.keyCount ||
        !BuildKey(key, def, fieldCode, values, kKfsNone, partLimit)) {
        KfsSetError(kKfsErrorArgument);
        return false;
    }
    return true;
}

} // namespace

int kfs_scan_key(int16_t type, int mode, uint8_t fieldCode, KfsArray** values, KfsArray* out, int partLimit) {
    return kfs_scan_key_to(type, mode, fieldCode, values, out, partLimit, nullptr, 0);
}

namespace {

// True when parts 0 to parts-1 of the compound key are numbers, each with a
// value in the list.
bool NumericParts(uint8_t fieldCode, KfsArray* const* values, int parts) {
    const KfsTypeDefState& def = g_kfs.typeDef;
    const int key = fieldCode - kKfsCompoundBase;
    if (parts <= 0 || parts > (KfsKeyPartCount(def, key) & 0x7F))
        return false;
    for (int p = 0; p < parts; ++p) {
        const int field = KfsKeyPartField(def, key, p);
        const uint8_t type = KfsFieldType(def, field);
        if ((type != kKfsTypeI16 && type != kKfsTypeI32 && type != kKfsTypeDouble) || !values[field] ||
            kfs_array_bytes(values[field]) == 0)
            return false;
    }
    return true;
}

} // namespace

int kfs_scan_key_to(int16_t type, int mode, uint8_t fieldCode, KfsArray** values, KfsArray* out,
                    int partLimit, KfsArray** endValues, int endParts) {
    if (!Begin(type))
        return 0;
    if (!out || !ValidMode(mode)) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    Key key;
    if (!CompoundKey(key, fieldCode, values, partLimit))
        return 0;
    if (mode == kKfsScanPrefix)
        return 0;
    Key end;
    const bool bounded = (mode == kKfsScanGreaterEqual || mode == kKfsScanGreater) && endValues &&
                         NumericParts(fieldCode, endValues, endParts) &&
                         BuildKey(end, g_kfs.typeDef, fieldCode, endValues, kKfsNone, endParts);
    return bounded ? Scan(mode, key, out, partLimit, &end, endParts) : Scan(mode, key, out, partLimit);
}

int kfs_find_key(int16_t type, uint8_t fieldCode, KfsArray** values, uint32_t* address) {
    Key key;
    if (!Begin(type) || !address || !CompoundKey(key, fieldCode, values, 0))
        return 0;
    // The key bytes behind the address name the type, the key and its
    // values.
    const auto tail = static_cast<size_t>(key.length - 4);
    if (g_kfs.foundLength == key.length && g_kfs.foundChanges == g_kfs.index.changes &&
        std::memcmp(g_kfs.foundKey + 4, key.bytes + 4, tail) == 0) {
        *address = g_kfs.foundAddress;
        return 1;
    }
    // The search lands on the first entry not below the key: the first
    // equal one when there is one.
    Key probe = key;
    if (kfs_tree_search(probe.bytes, &g_kfs.index, 0) != 0 || !LoadCursor() || !CursorIn(type, fieldCode) ||
        KfsKeyCompare(g_kfs.cursorKey, key.bytes, 0) != 0)
        return 0;
    *address = KfsGet32(g_kfs.cursorKey);
    std::memcpy(g_kfs.foundEntry, g_kfs.cursorKey, static_cast<size_t>(KfsKeySize(g_kfs.cursorKey)));
    const KfsArray* path = g_kfs.index.path;
    g_kfs.foundPathLength = path->count <= static_cast<int32_t>(std::size(g_kfs.foundPath)) ? path->count : 0;
    std::memcpy(g_kfs.foundPath, path->data,
                sizeof(KfsPathStep) * static_cast<size_t>(g_kfs.foundPathLength));
    std::memcpy(g_kfs.foundKey, key.bytes, static_cast<size_t>(key.length));
    g_kfs.foundLength = key.length;
    g_kfs.foundAddress = *address;
    g_kfs.foundChanges = g_kfs.index.changes;
    return 1;
}

uint64_t kfs_index_stamp() {
    return KfsHaveSet() ? g_kfs.index.changes : 0;
}

int kfs_record_removed_since(uint32_t address, uint64_t listedStamp) {
    return KfsHaveSet() ? KfsRecordRemovedSince(&g_kfs.data, address, listedStamp) : 0;
}

uint64_t kfs_listing_stamp() {
    if (!KfsHaveSet())
        return 0;
    const uint64_t stamp = kfs_record_stamp();
    g_kfs.data.latestListing = stamp;
    return stamp;
}

uint64_t kfs_record_stamp() {
    // Both stamps come from one rising count: the larger one changes with
    // either file.
    return KfsHaveSet() ? std::max(g_kfs.data.changes, g_kfs.defs.changes) : 0;
}

namespace {

// Deletes records found by an exact search for the key until none is left.
int DeleteAllEqual(Key& key) {
    int deleted = 0;
    for (;;) {
        Key probe = key;
        int found = kfs_tree_search(probe.bytes, &g_kfs.index, 0);
        if (found == kKfsTreeFailed)
            return 0;
        if (found != 0)
            return deleted > 0 ? 1 : 0;
        if (!KfsDeleteRecordWithKeys(KfsGet32(probe.bytes), nullptr))
            return 0;
        ++deleted;
    }
}

} // namespace

int kfs_delete_by_field(int16_t type, int field, const KfsArray* value, const uint8_t* raw) {
    if (!BeginWrite(type))
        return 0;
    const KfsTypeDefState& def = g_kfs.typeDef;
    Key key;
    if (field < 0 || field >= def.fieldCount ||
        (key.length = KfsBuildFieldKey(key.bytes, def, field, value, raw, kKfsNone)) < 0) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    return DeleteAllEqual(key);
}

int kfs_delete_by_key(int16_t type, uint8_t fieldCode, KfsArray** values) {
    if (!BeginWrite(type))
        return 0;
    const KfsTypeDefState& def = g_kfs.typeDef;
    Key key;
    if (!values || fieldCode < kKfsCompoundBase || fieldCode - kKfsCompoundBase >= def.keyCount ||
        !BuildKey(key, def, fieldCode, values, kKfsNone)) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    return DeleteAllEqual(key);
}
