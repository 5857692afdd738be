/*
 * Builds record type definitions, stores them as entries of the definition tree in g_kfs.defs, and
 * reads them back. An entry is a ten-byte header, two bytes per field, then one part count per key
 * and two bytes per key part. Both define calls assemble one in a local buffer and hand it to
 * AddDefinition, which numbers, parses and inserts it. The parsed form of one type at a time is
 * kept in g_kfs.typeDef, so selecting, reading or defining another type replaces it.
 */
#include <cstring>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"

namespace {

bool Begin() {
    KfsClearError();
    if (KfsHaveSet())
        return true;
    KfsSetError(kKfsErrorArgument);
    return false;
}

// The number after the highest defined type, 1 for none; 0 when full.
int16_t NextTypeNumber() {
    // The tree is in type order, so the entry just before the end one carries the highest number.
    if (kfs_tree_end(&g_kfs.defs) != 0)
        return 0;
    uint8_t entry[kKfsNodeBuffer];
    if (kfs_tree_prev(entry, &g_kfs.defs) != 0)
        return 1;
    int16_t last = KfsGetI16(entry + 4);
    // The highest number given out is kKfsEndType - 1, the last one KfsSelect accepts.
    if (last < 1 || last >= kKfsEndType - 1)
        return 0;
    return static_cast<int16_t>(last + 1);
}

// Inserts a built definition under the next number and makes it current.
int16_t AddDefinition(uint8_t* entry, int32_t length) {
    int16_t type = NextTypeNumber();
    if (type == 0)
        return 0;
    // PutHeader left the number zero; it has to be in place before the parse and the search, which
    // both work from these bytes.
    KfsPut16(entry + 4, static_cast<uint16_t>(type));
    KfsTypeDefState parsed;
    // Parsed before the insert: an entry that does not parse would make a later KfsSelect mark the
    // whole tree damaged.
    if (!KfsParseTypeDef(entry, length, parsed)) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    uint8_t key[kKfsNodeBuffer];
    std::memcpy(key, entry, static_cast<size_t>(length));
    int found = kfs_tree_search(key, &g_kfs.defs, 0);
    // A search result of 0 is an exact match, so a number already in the tree is refused, not
    // defined twice.
    if (found == 0 || found == kKfsTreeFailed || kfs_tree_insert(entry, &g_kfs.defs) != 0)
        return 0;
    g_kfs.typeDef = parsed;
    return type;
}

// Returns the offset where the field pairs start.
int32_t PutHeader(uint8_t* entry, uint32_t pointer, uint16_t fields, uint8_t parent, uint8_t keys) {
    KfsPut32(entry, pointer);
    KfsPut16(entry + 4, 0);
    KfsPut16(entry + 6, fields);
    entry[8] = parent;
    entry[9] = keys;
    return 10;
}

int32_t PutFields(uint8_t* entry, int32_t at, const KfsFieldDesc* fields, int count) {
    for (int f = 0; f < count; ++f) {
        entry[at++] = fields[f].type;
        entry[at++] = fields[f].flags;
    }
    return at;
}

} // namespace

int KfsSelect(int16_t type) {
    if (type != 0 && g_kfs.typeDef.type == type)
        return 1;
    // Cleared first, so that a failed selection never leaves the earlier type looking current; 0
    // never passes the test above.
    g_kfs.typeDef.type = 0;
    if (type < 1 || type >= kKfsEndType) {
        KfsSetError(kKfsErrorNoType);
        return 0;
    }
    // A definition's key is its type: the search reads no further into it
    // than an entry reaches.
    uint8_t key[kKfsEntryMax] = {};
    KfsPut32(key, kKfsNone);
    KfsPut16(key + 4, static_cast<uint16_t>(type));
    KfsPut16(key + 6, 0);
    uint8_t entry[kKfsNodeBuffer];
    int32_t length;
    if (kfs_tree_search(key, &g_kfs.defs, 0) != 0 || (length = kfs_tree_current(entry, &g_kfs.defs)) < 0) {
        g_kfs.typeDef.type = 0;
        KfsSetError(kKfsErrorNoType);
        return 0;
    }
    if (!KfsParseTypeDef(entry, length, g_kfs.typeDef)) {
        // The type is there but its definition is not one: a caller that
        // took it for missing would define it again beside its records.
        g_kfs.typeDef.type = 0;
        g_kfs.defs.damaged = true;
        KfsSetError(kKfsErrorDamaged);
        return 0;
    }
    return 1;
}

int16_t kfs_define_type(const KfsTypeHeader* header, const KfsFieldDesc* fields, const uint8_t* partCounts,
                        const uint16_t* partFields) {
    if (!Begin() || KfsRefuseDamaged())
        return 0;
    if (!header || !fields || header->parentType != 0 || header->fieldCount == 0 ||
        header->fieldCount > kKfsMaxFields || header->keyCount > kKfsMaxKeys ||
        (header->keyCount && (!partCounts || !partFields))) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    // The low seven bits of a part count are the number of parts; the top bit is stored with it
    // but not counted, so 0x82 means 2 parts.
    int parts = 0;
    for (int k = 0; k < header->keyCount; ++k)
        parts += partCounts[k] & 0x7F;
    // Three fields and two keys of 1 and 2 parts take 10 + 6 + 2 + 6 = 24 bytes.
    int32_t length = 10 + 2 * header->fieldCount + (header->keyCount ? header->keyCount + 2 * parts : 0);
    if (length > kKfsEntryMax) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    uint8_t entry[kKfsNodeBuffer] = {};
    int32_t at = PutHeader(entry, 0, header->fieldCount, 0, header->keyCount);
    at = PutFields(entry, at, fields, header->fieldCount);
    for (int k = 0; k < header->keyCount; ++k) {
        if ((partCounts[k] & 0x7F) == 0) {
            KfsSetError(kKfsErrorArgument);
            return 0;
        }
        entry[at++] = partCounts[k];
    }
    // partFields is one run over all keys: the first key's parts, then the second's.
    for (int p = 0; p < parts && header->keyCount; ++p) {
        KfsPut16(entry + at, partFields[p]);
        at += 2;
    }
    return AddDefinition(entry, length);
}

// The entry holds the parent's fields followed by the new ones, so reading it never needs the
// parent. Its key count is written as 0, whatever the header says.
int16_t kfs_define_derived_type(const KfsTypeHeader* header, const KfsFieldDesc* fields) {
    if (!Begin() || KfsRefuseDamaged())
        return 0;
    if (!header || !fields) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    KfsTypeHeader parentHeader{0, 0, 0};
    KfsFieldDesc parentFields[kKfsMaxFields];
    // This makes the parent the current type, and it stays so if a later step fails.
    if (header->parentType != 0 && !kfs_get_type(header->parentType, &parentHeader, parentFields))
        return 0;
    int total = parentHeader.fieldCount + header->fieldCount;
    if (total == 0 || total > kKfsMaxFields) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    uint8_t entry[kKfsNodeBuffer] = {};
    int32_t at = PutHeader(entry, kKfsNone, static_cast<uint16_t>(total), header->parentType, 0);
    at = PutFields(entry, at, parentFields, parentHeader.fieldCount);
    at = PutFields(entry, at, fields, header->fieldCount);
    return AddDefinition(entry, at);
}

// The caller's array must have room for all the type's fields, at most kKfsMaxFields for types
// defined here. An earlier error is not cleared, and on failure neither output is written.
int kfs_get_type(int16_t type, KfsTypeHeader* header, KfsFieldDesc* fields) {
    if (!header || !fields) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (!KfsHaveSet()) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (!KfsSelect(type))
        return 0;
    const KfsTypeDefState& def = g_kfs.typeDef;
    *header = KfsTypeHeader{def.fieldCount, def.parentType, def.keyCount};
    for (int f = 0; f < def.fieldCount; ++f)
        fields[f] = KfsFieldDesc{KfsFieldType(def, f), KfsFieldFlags(def, f)};
    return 1;
}

int kfs_select_type(int16_t type) {
    if (!Begin())
        return 0;
    return KfsSelect(type);
}
