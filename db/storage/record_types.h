#pragma once

#include <cstdint>

#include "db/storage/kfs.h"
#include "db/storage/tree_file.h"

// Record type definitions (entries of the definition tree) and index keys
// (entries of the index tree): their layouts, how keys are built from field
// values, and the comparison and size routines the two trees use.
//
// Definition entry:
//   offset    size          meaning
//   0         4             0 (own type) or -1 (derived type)
//   4         2             type number, i16
//   6         2             field count, u16
//   8         1             parent type
//   9         1             compound key count
//   10        2 per field   field descriptors: type, flags
//   10+2f     1 per key     part-count bytes (bit 7 unique)
//   then      2 per part    field indexes of all parts (bit 15 ignored)
// Index key:
//   0         4             record address
//   4         2             type number, i16
//   6         1             field code: field index (0-239) or 240 + key
//   7         1             key length n
//   8         n             key bytes (compound: per part a length byte and
//                           the value bytes); padded to even
// End entry (both trees): pointer -1, type 32767 (6 bytes).

constexpr int32_t kKfsKeyMax = 264; // 8 + 255, rounded up to even
constexpr int32_t kKfsKeyBytesMax = 255;
constexpr int kKfsMaxSingleField = 239; // fields with a single-field index

// The current type definition, parsed for fast access.
struct KfsTypeDefState {
    int16_t type; // 0 when none is selected
    uint16_t fieldCount;
    uint8_t parentType;
    uint8_t keyCount;
    int32_t length;                  // bytes of entry
    uint16_t partStart[kKfsMaxKeys]; // first part of each key in the part list
    uint8_t entry[kKfsEntryMax];     // the definition entry as stored
};

inline uint8_t KfsFieldType(const KfsTypeDefState& def, int field) {
    return def.entry[10 + 2 * field];
}
inline uint8_t KfsFieldFlags(const KfsTypeDefState& def, int field) {
    return def.entry[11 + 2 * field];
}
inline int KfsFieldFixedSize(const KfsTypeDefState& def, int field) {
    return KfsFieldFlags(def, field) & kKfsSizeMask;
}
inline uint8_t KfsKeyPartCount(const KfsTypeDefState& def, int key) {
    return def.entry[10 + 2 * def.fieldCount + key];
}
// The field index of part p of key k.
inline int KfsKeyPartField(const KfsTypeDefState& def, int key, int p) {
    int at = 10 + 2 * def.fieldCount + def.keyCount + 2 * (def.partStart[key] + p);
    return (def.entry[at] | (def.entry[at + 1] << 8)) & 0x7FFF;
}
inline bool KfsFieldHasIndex(const KfsTypeDefState& def, int field) {
    return field <= kKfsMaxSingleField && (KfsFieldFlags(def, field) & kKfsIndexed);
}

// Tree routines: index keys, and definitions (ordered by type number).
// The index keys' size routine is inline: the tree's walks through a node
// call it directly.
int KfsKeyCompare(const uint8_t* a, const uint8_t* b, int parts);
inline int KfsKeySize(const uint8_t* entry) {
    if (static_cast<int16_t>(entry[4] | (entry[5] << 8)) == kKfsEndType)
        return 6;
    return (8 + entry[7] + 1) & ~1;
}

// An index key prepared for the comparisons of one search: its type, its
// parts and the length of each text are taken out once, so that each
// comparison reads only the entry's side. KfsSearchKeyCompare (prepared,
// entry) answers what KfsKeyCompare (key, entry, parts) does. The key's
// bytes and the current type definition must stay as they are while it is
// used.
struct KfsSearchPart {
    const uint8_t* bytes; // the value's bytes in the key
    int32_t length;       // and their count
    const char* text;     // a text value: terminated, here or in the copies
    int32_t textLength;   // up to its first zero
    uint8_t type;
    int fixed;
};
struct KfsSearchKey {
    enum Form : uint8_t { kEnd, kEmpty, kBytes, kValue, kCompound };
    const uint8_t* key;
    int16_t type;
    uint8_t code;
    Form form;
    int32_t partCount;         // parts compared one by one
    bool endsEarly;            // part partCount is empty: the key sorts before
    KfsSearchPart part[128];   // a key of 255 bytes holds at most 127 parts
    char copies[2 * kKfsKeyBytesMax + 2]; // terminated copies of texts without a zero
};
void KfsPrepareSearchKey(KfsSearchKey& prepared, const uint8_t* key, int parts);
int KfsSearchKeyCompare(const KfsSearchKey& prepared, const uint8_t* entry);
int KfsDefCompare(const uint8_t* a, const uint8_t* b, int parts);
int KfsDefSize(const uint8_t* entry);

// The end entry of both trees.
void KfsEndEntry(uint8_t* out);

// Parses a definition entry into def; false when it is damaged.
bool KfsParseTypeDef(const uint8_t* entry, int32_t length, KfsTypeDefState& def);

// Single-field key from a value array, or a raw value, or neither (empty).
// The key's length, or -1 when the value does not fit a key.
int32_t KfsBuildFieldKey(uint8_t* out, const KfsTypeDefState& def, int field, const KfsArray* value,
                         const uint8_t* raw, uint32_t address);
// Compound key of key number k; parts from partLimit on (when above 0) are
// written empty. The key's length, or -1 when it does not fit.
int32_t KfsBuildCompoundKey(uint8_t* out, const KfsTypeDefState& def, int key, KfsArray* const* values,
                            uint32_t address, int partLimit);
// The value of a key copied out to an array (its bytes as elements) and/or
// a buffer (type 5: length byte and bytes; others: the key bytes).
void KfsCopyKeyValue(const KfsTypeDefState& def, const uint8_t* key, KfsArray* value, uint8_t* buffer);
// Whether two values of a field differ, compared by the field's type.
bool KfsValueChanged(uint8_t fieldType, const KfsArray* a, const KfsArray* b);
