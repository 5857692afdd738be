/*
 * Builds, compares, measures and unpacks the byte strings that serve as index keys and type
 * definitions. A definition entry is parsed into a KfsTypeDefState, which tells the builders what
 * goes into a key and the comparisons how to read it back. Both comparison paths, direct and
 * prepared, take field types from the shared g_kfs.typeDef and not from a parameter, so the
 * definition selected there decides the order. The two paths must agree on every pair of keys, so
 * a change of order belongs in both. The record address at offset 0 takes no part in either.
 */
#include "db/storage/record_types.h"

#include <cstring>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "platform/os/string_compare.h"

namespace {

// Field descriptors start at this offset. The inline readers in the header write the same 10 out,
// so the two must change together.
constexpr int32_t kDefHeader = 10;

int Sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// A number from up to width bytes (missing bytes read as zero).
uint64_t Number(const uint8_t* p, int length, int width) {
    // Least significant byte first: 34 12 gives 0x1234. Short input is not sign-extended: a lone
    // FF read with width 2 is 255, while FF FF becomes -1 once the caller casts to int16_t.
    uint64_t v = 0;
    for (int i = 0; i < width && i < length; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

int CompareSignedBytes(const uint8_t* a, int la, const uint8_t* b, int lb) {
    int n = la < lb ? la : lb;
    for (int i = 0; i < n; ++i) {
        // Bytes are ordered as signed numbers, so 0x80 (-128) sorts before 0x00 and 0x7F comes
        // last; memcmp would give another order.
        int8_t x = static_cast<int8_t>(a[i]);
        int8_t y = static_cast<int8_t>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common prefix the shorter value comes first.
    return Sign(la - lb);
}

// A text value as a terminated string and its length up to its first zero.
// Key bytes normally end with the string's zero; a value without one is
// given as a terminated copy in copy (room for length + 1). The search for
// the zero measures the text as well.
const char* TerminatedText(const uint8_t* bytes, int& length, char* copy) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, static_cast<size_t>(length)));
    if (end) {
        length = static_cast<int>(end - bytes);
        return reinterpret_cast<const char*>(bytes);
    }
    std::memcpy(copy, bytes, static_cast<size_t>(length));
    copy[length] = '\0';
    return copy;
}

int CompareStrings(const uint8_t* a, int la, const uint8_t* b, int lb) {
    // Room for the longest key value and a zero. A longer value without a zero must not get here;
    // KfsValueChanged handles those itself.
    char copyA[kKfsKeyBytesMax + 1];
    char copyB[kKfsKeyBytesMax + 1];
    const char* textA = TerminatedText(a, la, copyA);
    const char* textB = TerminatedText(b, lb, copyB);
    return plat::XinStringCompare(textA, la, textB, lb);
}

// Two values of one field by the field's type.
int CompareValues(uint8_t type, int fixed, const uint8_t* a, int la, const uint8_t* b, int lb) {
    // Whole numbers of their full width (what every stored key holds) are
    // read in one load; shorter ones go the byte-wise way below.
    if (type == kKfsTypeI32 && la >= 4 && lb >= 4) {
        const auto x = static_cast<int32_t>(KfsGet32(a));
        const auto y = static_cast<int32_t>(KfsGet32(b));
        // Two comparisons instead of a subtraction, which could overflow for operands of opposite
        // sign.
        return (x > y) - (x < y);
    }
    switch (type) {
    case kKfsTypeI16:
        return Sign(static_cast<int16_t>(Number(a, la, 2)) - static_cast<int16_t>(Number(b, lb, 2)));
    case kKfsTypeI32:
        // Widened to 64 bits before subtracting: -2147483648 minus 1 does not fit 32 bits and
        // would turn the sign round.
        return Sign(static_cast<int64_t>(static_cast<int32_t>(Number(a, la, 4))) -
                    static_cast<int32_t>(Number(b, lb, 4)));
    case kKfsTypeDouble: {
        uint64_t ba = Number(a, la, 8);
        uint64_t bb = Number(b, lb, 8);
        double x;
        double y;
        std::memcpy(&x, &ba, 8);
        std::memcpy(&y, &bb, 8);
        // Equality is numeric, not bitwise, so 0.0 and -0.0 count as the same value.
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case kKfsTypeString:
        return CompareStrings(a, la, b, lb);
    case kKfsTypeBytes:
        return CompareSignedBytes(a, la, b, lb);
    default:
        // Other types are compared only over their fixed size; without one there is nothing to
        // compare by and all values are equal.
        if (fixed == 0)
            return 0;
        return CompareSignedBytes(a, la < fixed ? la : fixed, b, lb < fixed ? lb : fixed);
    }
}

// Walks both keys part by part until one differs. Each part is a length byte and its value, so a
// 4-byte first part has its length at 8, its value at 9 to 12 and the next length at 13.
int CompareCompound(const KfsTypeDefState& def, int key, const uint8_t* a, const uint8_t* b, int parts) {
    int count = KfsKeyPartCount(def, key) & 0x7F;
    if (parts > 0 && parts < count)
        count = parts;
    int ia = 8;
    int ib = 8;
    int endA = 8 + a[7];
    int endB = 8 + b[7];
    for (int i = 0; i < count; ++i) {
        int la = ia < endA ? a[ia] : 0;
        int lb = ib < endB ? b[ib] : 0;
        // An empty part in a sorts first even when b's part is empty too, so the result depends on
        // which key is a. A search key with its later parts left empty therefore lands before all
        // entries sharing its leading parts.
        if (la == 0)
            return -1;
        if (lb == 0)
            return 1;
        // A length byte that reaches past the key's end is cut to the bytes that are there, so the
        // walk stays inside the key.
        if (ia + 1 + la > endA)
            la = endA - ia - 1;
        if (ib + 1 + lb > endB)
            lb = endB - ib - 1;
        int field = KfsKeyPartField(def, key, i);
        int r = CompareValues(KfsFieldType(def, field), KfsFieldFixedSize(def, field), a + ia + 1, la,
                              b + ib + 1, lb);
        if (r != 0)
            return r;
        ia += 1 + la;
        ib += 1 + lb;
    }
    return 0;
}

// The bytes and length of a field's value from an array or a raw value.
const uint8_t* ValueBytes(const KfsTypeDefState& def, int field, const KfsArray* value, const uint8_t* raw,
                          int32_t& length) {
    // An array takes precedence over a raw value. With neither, the length stays 0 and the
    // returned pointer is null, so callers must test the length before copying.
    length = 0;
    if (value) {
        length = kfs_array_bytes(value);
        return value->data;
    }
    if (!raw)
        return raw;
    int fixed = KfsFieldFixedSize(def, field);
    if (fixed) {
        length = fixed;
        return raw;
    }
    if (KfsFieldType(def, field) == kKfsTypeString) {
        // Counts the terminating zero. The search stops after 256 bytes, so a text with no zero by
        // then gives 257, which KfsBuildFieldKey rejects; 254 characters plus the zero just fit.
        length = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(raw), kKfsKeyBytesMax + 1)) + 1;
        return raw;
    }
    // A value without a fixed size that is no string carries its own count in its first byte.
    length = raw[0];
    return raw + 1;
}

int32_t FinishKey(uint8_t* out, int32_t bytes) {
    out[7] = static_cast<uint8_t>(bytes);
    // The pad byte is cleared so that equal keys are equal byte for byte. For 5 key bytes, offset
    // 13 is zeroed and 14 is returned; for 255 the result is 264, or kKfsKeyMax. KfsKeySize must
    // round the same way.
    if (bytes & 1)
        out[8 + bytes] = 0;
    return (8 + bytes + 1) & ~1;
}

} // namespace

// Writes 6 bytes and nothing at the code and length offsets, so readers have to test for the end
// type before they look at offset 6 or beyond.
void KfsEndEntry(uint8_t* out) {
    KfsPut32(out, kKfsNone);
    KfsPut16(out + 4, static_cast<uint16_t>(kKfsEndType));
}

int KfsKeyCompare(const uint8_t* a, const uint8_t* b, int parts) {
    int16_t ta = KfsGetI16(a + 4);
    int16_t tb = KfsGetI16(b + 4);
    if (ta != tb)
        return ta < tb ? -1 : 1;
    if (ta == kKfsEndType)
        return 0;
    if (a[6] != b[6])
        return a[6] < b[6] ? -1 : 1;
    // Tested before b's length, so an empty key sorts before every entry of its code, another
    // empty one included, and never compares equal.
    if (a[7] == 0)
        return -1;
    if (b[7] == 0)
        return 1;
    const KfsTypeDefState& def = g_kfs.typeDef;
    int code = a[6];
    bool known = def.type == ta &&
                 (code < kKfsCompoundBase ? code < def.fieldCount : code - kKfsCompoundBase < def.keyCount);
    // Without the matching definition the parts cannot be typed, and the order may differ from the
    // typed one: i32 256 is 00 01 00 00 and sorts before 1, stored as 01 00 00 00.
    if (!known)
        return CompareSignedBytes(a + 8, a[7], b + 8, b[7]);
    if (code < kKfsCompoundBase)
        return CompareValues(KfsFieldType(def, code), KfsFieldFixedSize(def, code), a + 8, a[7], b + 8, b[7]);
    return CompareCompound(def, code - kKfsCompoundBase, a, b, parts);
}

namespace {

void PreparePart(KfsSearchPart& part, const uint8_t* bytes, int32_t length, uint8_t type, int fixed,
                 char*& copies) {
    part.bytes = bytes;
    part.length = length;
    part.type = type;
    part.fixed = fixed;
    if (type != kKfsTypeString)
        return;
    int textLength = length;
    part.text = TerminatedText(bytes, textLength, copies);
    part.textLength = textLength;
    // Claims the space only when the text was really copied. Each copy takes its length plus one,
    // no more than the part takes in the key with its length byte, so the copies fit. Since text
    // may point into the same KfsSearchKey, a struct copied by value would still refer to the
    // first one's buffer.
    if (part.text == copies)
        copies += textLength + 1;
}

// A prepared text against an entry's text, as CompareStrings compares them.
// A stored text ends with its zero, so it is compared where it stands,
// bounded by its bytes rather than measured: the comparison looks at a
// length only to bound the common prefix, and that prefix stops at the
// entry's first zero whichever bound it is given, since the prepared text
// holds no zero before its end. Only a text without its zero is copied.
// The copying way, out of line: its buffer would otherwise cost every
// comparison the stack guard's check.
[[gnu::noinline]] int CompareCopiedEntryText(const KfsSearchPart& part, const uint8_t* b, int lb) {
    char copy[kKfsKeyBytesMax + 1];
    const char* text = TerminatedText(b, lb, copy);
    return plat::XinStringCompare(part.text, part.textLength, text, lb);
}

int CompareEntryText(const KfsSearchPart& part, const uint8_t* b, int lb) {
    if (lb > 0 && b[lb - 1] == 0)
        return plat::XinStringCompare(part.text, part.textLength, reinterpret_cast<const char*>(b), lb - 1);
    return CompareCopiedEntryText(part, b, lb);
}

// A prepared value against an entry's value of the same field, as
// CompareValues compares them.
int ComparePart(const KfsSearchPart& part, const uint8_t* b, int lb) {
    if (part.type != kKfsTypeString)
        return CompareValues(part.type, part.fixed, part.bytes, part.length, b, lb);
    return CompareEntryText(part, b, lb);
}

// The entry's parts against the prepared ones, as CompareCompound walks
// both keys.
int ComparePreparedParts(const KfsSearchKey& prepared, const uint8_t* b) {
    int ib = 8;
    const int endB = 8 + b[7];
    for (int i = 0; i < prepared.partCount; ++i) {
        int lb = ib < endB ? b[ib] : 0;
        if (lb == 0)
            return 1;
        if (ib + 1 + lb > endB)
            lb = endB - ib - 1;
        const int r = ComparePart(prepared.part[i], b + ib + 1, lb);
        if (r != 0)
            return r;
        ib += 1 + lb;
    }
    // Every prepared part matched. If the key ran out before the wanted number of parts it sorts
    // before the entry, as an empty part does in CompareCompound.
    return prepared.endsEarly ? -1 : 0;
}

} // namespace

// Settles once what depends only on the key and the definition, and records it as a form. The
// tests run in the order KfsKeyCompare uses: end, empty, unknown, then single or compound.
void KfsPrepareSearchKey(KfsSearchKey& prepared, const uint8_t* a, int parts) {
    prepared.key = a;
    prepared.type = KfsGetI16(a + 4);
    prepared.code = a[6];
    prepared.partCount = 0;
    prepared.endsEarly = false;
    if (prepared.type == kKfsEndType) {
        prepared.form = KfsSearchKey::kEnd;
        return;
    }
    const KfsTypeDefState& def = g_kfs.typeDef;
    const int code = a[6];
    const bool known = def.type == prepared.type && (code < kKfsCompoundBase ? code < def.fieldCount
                                                                             : code - kKfsCompoundBase < def.keyCount);
    char* copies = prepared.copies;
    if (a[7] == 0) {
        prepared.form = KfsSearchKey::kEmpty;
    } else if (!known) {
        prepared.form = KfsSearchKey::kBytes;
    } else if (code < kKfsCompoundBase) {
        prepared.form = KfsSearchKey::kValue;
        PreparePart(prepared.part[0], a + 8, a[7], KfsFieldType(def, code), KfsFieldFixedSize(def, code), copies);
    } else {
        prepared.form = KfsSearchKey::kCompound;
        const int key = code - kKfsCompoundBase;
        int count = KfsKeyPartCount(def, key) & 0x7F;
        if (parts > 0 && parts < count)
            count = parts;
        int ia = 8;
        const int endA = 8 + a[7];
        for (int i = 0; i < count; ++i) {
            int la = ia < endA ? a[ia] : 0;
            // For a two-part key holding 04 07 00 00 00 00, parts 0 gives one prepared part and
            // endsEarly, so it sorts before entries starting with 7. With parts 1 the loop ends
            // first and those entries compare equal.
            if (la == 0) {
                prepared.endsEarly = true;
                break;
            }
            if (ia + 1 + la > endA)
                la = endA - ia - 1;
            const int field = KfsKeyPartField(def, key, i);
            PreparePart(prepared.part[prepared.partCount++], a + ia + 1, la, KfsFieldType(def, field),
                        KfsFieldFixedSize(def, field), copies);
            ia += 1 + la;
        }
    }
}

int KfsSearchKeyCompare(const KfsSearchKey& prepared, const uint8_t* b) {
    const int16_t tb = KfsGetI16(b + 4);
    if (prepared.type != tb)
        return prepared.type < tb ? -1 : 1;
    // Must come before the code is looked at, because an end entry has no byte there.
    if (prepared.form == KfsSearchKey::kEnd)
        return 0;
    if (prepared.code != b[6])
        return prepared.code < b[6] ? -1 : 1;
    if (prepared.form == KfsSearchKey::kEmpty)
        return -1;
    if (b[7] == 0)
        return 1;
    switch (prepared.form) {
    case KfsSearchKey::kBytes:
        return CompareSignedBytes(prepared.key + 8, prepared.key[7], b + 8, b[7]);
    case KfsSearchKey::kValue:
        return ComparePart(prepared.part[0], b + 8, b[7]);
    default:
        return ComparePreparedParts(prepared, b);
    }
}

// Only the type number counts, so a definition can be found with an entry that has nothing else
// filled in. The end type, 32767, is the largest i16 and sorts last.
int KfsDefCompare(const uint8_t* a, const uint8_t* b, int) {
    int16_t ta = KfsGetI16(a + 4);
    int16_t tb = KfsGetI16(b + 4);
    return ta == tb ? 0 : (ta < tb ? -1 : 1);
}

int KfsDefSize(const uint8_t* entry) {
    if (KfsGetI16(entry + 4) == kKfsEndType)
        return 6;
    int fields = KfsGet16(entry + 6);
    int keys = entry[9];
    if (fields > kKfsMaxFields || keys > kKfsMaxKeys)
        return kKfsEntryMax + 1; // damaged: longer than any entry
    // With 3 fields and one key of 2 parts: 10 + 6 for the descriptors, 1 part-count byte and 4
    // bytes of field indexes make 21.
    int size = kDefHeader + 2 * fields;
    if (keys == 0)
        return size;
    int parts = 0;
    for (int k = 0; k < keys; ++k)
        parts += entry[size + k] & 0x7F;
    return size + keys + 2 * parts;
}

bool KfsParseTypeDef(const uint8_t* entry, int32_t length, KfsTypeDefState& def) {
    // The exact size match ensures that every descriptor and part index read later lies within the
    // bytes copied to def.entry. A failure here leaves def untouched; the later ones leave it
    // filled with the rejected definition.
    if (length < kDefHeader || length > kKfsEntryMax || KfsDefSize(entry) != length)
        return false;
    std::memcpy(def.entry, entry, static_cast<size_t>(length));
    def.length = length;
    def.type = KfsGetI16(entry + 4);
    def.fieldCount = KfsGet16(entry + 6);
    def.parentType = entry[8];
    def.keyCount = entry[9];
    uint16_t start = 0;
    for (int k = 0; k < def.keyCount; ++k) {
        // Has to be set before KfsKeyPartField is called, which reads it. Keys of 2 and 3 parts
        // start at 0 and 2 in the common part list.
        def.partStart[k] = start;
        int parts = KfsKeyPartCount(def, k) & 0x7F;
        for (int p = 0; p < parts; ++p) {
            def.partStart[k] = start;
            if (KfsKeyPartField(def, k, p) >= def.fieldCount)
                return false;
        }
        start = static_cast<uint16_t>(start + parts);
    }
    // Zero stands for no selected type and 32767 for the end entry, so neither can be a real type
    // number.
    return def.type > 0 && def.type < kKfsEndType;
}

int32_t KfsBuildFieldKey(uint8_t* out, const KfsTypeDefState& def, int field, const KfsArray* value,
                         const uint8_t* raw, uint32_t address) {
    int32_t length;
    const uint8_t* bytes = ValueBytes(def, field, value, raw, length);
    // Checked before anything is written, so out is unchanged on failure. It needs room for
    // kKfsKeyMax bytes otherwise.
    if (length > kKfsKeyBytesMax)
        return -1;
    KfsPut32(out, address);
    KfsPut16(out + 4, static_cast<uint16_t>(def.type));
    out[6] = static_cast<uint8_t>(field);
    if (length)
        std::memcpy(out + 8, bytes, static_cast<size_t>(length));
    return FinishKey(out, length);
}

int32_t KfsBuildCompoundKey(uint8_t* out, const KfsTypeDefState& def, int key, KfsArray* const* values,
                            uint32_t address, int partLimit) {
    KfsPut32(out, address);
    KfsPut16(out + 4, static_cast<uint16_t>(def.type));
    out[6] = static_cast<uint8_t>(kKfsCompoundBase + key);
    int parts = KfsKeyPartCount(def, key) & 0x7F;
    int32_t pos = 8;
    for (int p = 0; p < parts; ++p) {
        // The values are indexed by field number, not by part. A null one still gets its zero
        // length byte, which keeps the later parts in their places.
        const KfsArray* value =
            partLimit > 0 && p >= partLimit ? nullptr : values[KfsKeyPartField(def, key, p)];
        int32_t length = value ? kfs_array_bytes(value) : 0;
        // Length bytes count towards the 255, so a single part can hold at most 254 value bytes.
        // On failure out already holds the header and the parts before this one.
        if (pos + 1 + length > 8 + kKfsKeyBytesMax)
            return -1;
        out[pos++] = static_cast<uint8_t>(length);
        if (length)
            std::memcpy(out + pos, value->data, static_cast<size_t>(length));
        pos += length;
    }
    return FinishKey(out, pos - 8);
}

void KfsCopyKeyValue(const KfsTypeDefState& def, const uint8_t* key, KfsArray* value, uint8_t* buffer) {
    int n = key[7];
    if (value) {
        // Emptied first so that the append replaces the old contents. Only whole elements are
        // copied, and a failed append sets the error but still lets the buffer be filled.
        value->count = 0;
        if (!kfs_array_append(value, n / value->elementSize, key + 8))
            KfsSetError(kKfsErrorMemory);
    }
    if (!buffer)
        return;
    // The code is checked against both limits before it is used as a field index. Compound keys go
    // out below with their length bytes still in them.
    if (key[6] < kKfsCompoundBase && key[6] < def.fieldCount && KfsFieldType(def, key[6]) == kKfsTypeBytes) {
        buffer[0] = static_cast<uint8_t>(n);
        std::memcpy(buffer + 1, key + 8, static_cast<size_t>(n));
        return;
    }
    std::memcpy(buffer, key + 8, static_cast<size_t>(n));
}

bool KfsValueChanged(uint8_t fieldType, const KfsArray* a, const KfsArray* b) {
    int la = a ? kfs_array_bytes(a) : 0;
    int lb = b ? kfs_array_bytes(b) : 0;
    const uint8_t* da = a ? a->data : nullptr;
    const uint8_t* db = b ? b->data : nullptr;
    // Stands in for absent data, because memchr and memcmp need a valid pointer even for zero
    // bytes.
    static const uint8_t kNothing[1] = {0};
    if (!da)
        da = kNothing;
    if (!db)
        db = kNothing;
    if (fieldType < kKfsTypeI16 || fieldType > kKfsTypeBytes)
        return false;
    // No value (0 bytes) and an empty text (just its zero, 1 byte) differ here, though
    // CompareStrings would see two texts of length 0.
    if (fieldType == kKfsTypeString && (la == 0 || lb == 0))
        return la != lb;
    // Too long for the copy buffers in CompareStrings, so these are compared as plain bytes; the
    // length test comes first so that memcmp stays within both values.
    if (la > kKfsKeyBytesMax || lb > kKfsKeyBytesMax)
        return la != lb || std::memcmp(da, db, static_cast<size_t>(la)) != 0;
    return CompareValues(fieldType, 0, da, la, db, lb) != 0;
}
