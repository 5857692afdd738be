/*
 * Links between records are kept on both sides, in one link field of each record, and changed,
 * looked up or listed here. A change reads the field, finds the entry for the set and the other
 * type, rebuilds its address list and writes the field through KfsUpdateRecord. kfs_link does this
 * for the owner and then for each member, keeping every replaced value so that a failure part way
 * can be taken back. The two lookups only read: one works on a field value the caller already has,
 * the other reads the record itself. All but the lookup in a given value depend on the current set
 * in g_kfs and on the type selected there.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_records.h"

// A link field value is a run of entries sorted by (set id, other type),
// both signed:
//   offset  size       meaning
//   0       2          entry length: 6 + 4 * count
//   2       2          set id (positive: owner side; negated: member side)
//   4       2          other type: the type of the records listed
//   6       4 * count  record addresses, ascending as signed, no duplicates

namespace {

struct EntryPlace {
    int32_t pos;    // byte position of the entry, or where it would go
    int32_t length; // its length when found
    bool found;
};

// Walks to the entry; false when the value is damaged.
bool FindEntry(const uint8_t* bytes, int32_t size, int16_t setId, int16_t other, EntryPlace& place) {
    place = EntryPlace{0, 0, false};
    while (place.pos < size) {
        // Fewer than 6 bytes left cannot hold an entry's header, so this is checked before the
        // header is read.
        if (place.pos + 6 > size)
            return false;
        int32_t length = KfsGet16(bytes + place.pos);
        // The shortest entry lists one address (6 + 4 = 10 bytes), so a length of 6 counts as
        // damage. The lower bound also makes every step go forward, so the walk ends.
        if (length < 10 || (length - 6) % 4 != 0 || place.pos + length > size)
            return false;
        int16_t entrySet = KfsGetI16(bytes + place.pos + 2);
        int16_t entryOther = KfsGetI16(bytes + place.pos + 4);
        // The entries are sorted, so the first greater one marks the place for the missing entry:
        // looking for (3, 1) among (1, 2) and (5, 1) stops at the second. Damage behind that point
        // is not noticed.
        if (entrySet > setId || (entrySet == setId && entryOther > other))
            return true;
        if (entrySet == setId && entryOther == other) {
            place.found = true;
            place.length = length;
            return true;
        }
        place.pos += length;
    }
    return true;
}

// Addresses appended before memory runs out stay in the list.
bool AppendAddresses(KfsArray* out, const uint8_t* entry, int32_t length) {
    for (int32_t at = 6; at < length; at += 4) {
        uint32_t address = KfsGet32(entry + at);
        if (!kfs_array_append(out, 1, &address)) {
            KfsSetError(kKfsErrorMemory);
            return false;
        }
    }
    return true;
}

// The first link field counts when a type has several; -1 means the type cannot take part in
// links.
int LinkField(const KfsTypeDefState& def) {
    for (int f = 0; f < def.fieldCount; ++f) {
        if (KfsFieldType(def, f) == kKfsTypeLinks)
            return f;
    }
    return -1;
}

// The entry's new address list after the operation; false when it would
// hold more addresses than an entry can.
bool Apply(std::vector<int32_t>& list, int op, const std::vector<int32_t>& given) {
    // Each address is searched for on its own, so the given ones may come in any order and repeat.
    // Adding 9, 7 and 7 to {5, 9} gives {5, 7, 9}; adding a present address or removing an absent
    // one changes nothing.
    for (int32_t address : given) {
        auto at = std::lower_bound(list.begin(), list.end(), address);
        bool present = at != list.end() && *at == address;
        if (op == kKfsLinkRemove && present)
            list.erase(at);
        else if (op == kKfsLinkAdd && !present)
            list.insert(at, address);
    }
    return static_cast<int32_t>(list.size()) <= kKfsLinkMaxAddresses;
}

// A record's link field before a change, to put back on failure.
struct Saved {
    int16_t type;
    uint32_t address;
    int field;
    std::vector<uint8_t> value;
};

// Writes a link field value through the record update, which keeps the
// record's indexes in step.
bool WriteLinkField(int16_t type, uint32_t address, int field, const uint8_t* bytes, int32_t size) {
    // KfsUpdateRecord works with the selected type's definition, and a link change moves between
    // the owner's and the members' types, so the type is selected before each write.
    if (!KfsSelect(type))
        return false;
    const KfsTypeDefState& def = g_kfs.typeDef;
    // A null value makes the update keep the stored field, so only the link field is replaced.
    std::vector<KfsArray*> values(def.fieldCount, nullptr);
    KfsArray* value = kfs_array_new(1, size);
    if (!value || !kfs_array_append(value, size, bytes)) {
        kfs_array_free(value);
        KfsSetError(kKfsErrorMemory);
        return false;
    }
    values[field] = value;
    int result = KfsUpdateRecord(address, values.data());
    kfs_array_free(value);
    // The update also answers 3, for a unique value already taken, which is a failure here.
    return result == 1;
}

// Changes one record's entry (setId, other); the old value goes to saved.
bool UpdateOne(int16_t type, uint32_t address, int16_t setId, int16_t other, int op,
               const std::vector<int32_t>& given, std::vector<Saved>& saved) {
    if (!KfsSelect(type))
        return false;
    const KfsTypeDefState def = g_kfs.typeDef;
    int field = LinkField(def);
    if (field < 0)
        return false;
    std::vector<KfsArray*> values(def.fieldCount, nullptr);
    KfsArray* current = kfs_array_new(1, 16);
    if (!current)
        return false;
    values[field] = current;
    bool ok = KfsReadRecord(&g_kfs.data, def, address, values.data());
    std::vector<uint8_t> bytes(current->data, current->data + (ok ? kfs_array_bytes(current) : 0));
    kfs_array_free(current);
    EntryPlace place;
    if (!ok || !FindEntry(bytes.data(), static_cast<int32_t>(bytes.size()), setId, other, place))
        return false;
    std::vector<int32_t> list;
    for (int32_t at = 6; place.found && at < place.length; at += 4)
        list.push_back(static_cast<int32_t>(KfsGet32(&bytes[place.pos + at])));
    std::vector<int32_t> sortedGiven(given);
    if (!Apply(list, op, sortedGiven))
        return false;
    std::vector<uint8_t> entry;
    // An emptied list leaves the entry without bytes, so the splice below drops it whole.
    if (!list.empty()) {
        entry.resize(6 + 4 * list.size());
        KfsPut16(entry.data(), static_cast<uint16_t>(entry.size()));
        KfsPut16(entry.data() + 2, static_cast<uint16_t>(setId));
        KfsPut16(entry.data() + 4, static_cast<uint16_t>(other));
        for (size_t i = 0; i < list.size(); ++i)
            KfsPut32(&entry[6 + 4 * i], static_cast<uint32_t>(list[i]));
    }
    // When no entry was found, place.length is 0 and the new one is inserted. With entries of 10
    // and 14 bytes and a place between them, the parts are 10 bytes, the new entry and the last
    // 14.
    std::vector<uint8_t> updated(bytes.begin(), bytes.begin() + place.pos);
    updated.insert(updated.end(), entry.begin(), entry.end());
    updated.insert(updated.end(), bytes.begin() + place.pos + place.length, bytes.end());
    // An unchanged value succeeds without a write and without a saved copy, so taking back touches
    // only records that were changed.
    if (updated == bytes)
        return true;
    if (!WriteLinkField(type, address, field, updated.data(), static_cast<int32_t>(updated.size())))
        return false;
    saved.push_back(Saved{type, address, field, std::move(bytes)});
    return true;
}

} // namespace

// Linking owner A of type 1 to members of type 2 in set 3 puts the members under (3, 2) in A, and
// A under (-3, 1) in each member. Returns 1 when both sides are done, else 0.
int kfs_link(int op, int16_t setId, int16_t ownerType, uint32_t ownerAddress, int16_t memberType,
             const KfsArray* members) {
    KfsClearError();
    // INT16_MIN is refused because its negation, needed for the member side, does not fit 16 bits.
    if (!members || members->elementSize != 4 || (op != kKfsLinkAdd && op != kKfsLinkRemove) ||
        setId == INT16_MIN || !KfsHaveSet()) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (KfsRefuseDamaged())
        return 0;
    std::vector<int32_t> given(static_cast<size_t>(members->count));
    if (members->count)
        std::memcpy(given.data(), members->data, 4 * static_cast<size_t>(members->count));
    std::vector<Saved> saved;
    bool ok = UpdateOne(ownerType, ownerAddress, setId, memberType, op, given, saved);
    std::vector<int32_t> owner{static_cast<int32_t>(ownerAddress)};
    for (size_t i = 0; ok && i < given.size(); ++i)
        ok = UpdateOne(memberType, static_cast<uint32_t>(given[i]), static_cast<int16_t>(-setId), ownerType,
                       op, owner, saved);
    if (ok)
        return 1;
    // Newest first matters when a record was changed twice, as one linked to itself is: its oldest
    // value must be written last.
    for (size_t i = saved.size(); i-- > 0;) {
        const Saved& s = saved[i];
        WriteLinkField(s.type, s.address, s.field, s.value.data(), static_cast<int32_t>(s.value.size()));
    }
    return 0;
}

// Without out this only tests for the entry. When the entry is missing, position receives the
// place where it would go; for a damaged value it stays 0.
int kfs_link_members(int16_t setId, int16_t otherType, const KfsArray* fieldValue, KfsArray* out,
                     int32_t* position) {
    KfsClearError();
    if (!position) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    *position = 0;
    if (!fieldValue)
        return 0;
    EntryPlace place;
    if (!FindEntry(fieldValue->data, kfs_array_bytes(fieldValue), setId, otherType, place))
        return 0;
    *position = place.pos;
    if (!place.found)
        return 0;
    if (out && !AppendAddresses(out, fieldValue->data + place.pos, place.length))
        return 0;
    return 1;
}

// A set id of 0 takes every owner-side entry and an other type of 0 takes every type; a negative
// set id lists a member's owners. Addresses are added behind what out already holds.
int kfs_link_query(int16_t setId, int16_t type, uint32_t address, int16_t otherType, KfsArray* out) {
    KfsClearError();
    if (!out || !KfsHaveSet()) {
        KfsSetError(kKfsErrorArgument);
        return 0;
    }
    if (!KfsSelect(type))
        return 0;
    const KfsTypeDefState def = g_kfs.typeDef;
    int field = LinkField(def);
    if (field < 0)
        return 0;
    std::vector<KfsArray*> values(def.fieldCount, nullptr);
    KfsArray* value = kfs_array_new(1, 16);
    if (!value)
        return 0;
    values[field] = value;
    int matched = 0;
    if (KfsReadRecord(&g_kfs.data, def, address, values.data())) {
        const uint8_t* bytes = value->data;
        int32_t size = kfs_array_bytes(value);
        for (int32_t pos = 0; pos + 6 <= size;) {
            int32_t length = KfsGet16(bytes + pos);
            if (length < 10 || pos + length > size)
                break;
            int16_t entrySet = KfsGetI16(bytes + pos + 2);
            int16_t entryOther = KfsGetI16(bytes + pos + 4);
            bool setMatches = setId == 0 ? entrySet > 0 : entrySet == setId;
            if (setMatches && (otherType == 0 || entryOther == otherType)) {
                AppendAddresses(out, bytes + pos, length);
                matched = 1;
                // With both given, at most one entry can match, so the rest need not be walked.
                if (setId != 0 && otherType != 0)
                    break;
            }
            pos += length;
        }
    }
    kfs_array_free(value);
    return matched;
}
