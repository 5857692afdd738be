#include "db/fileeng/kfs2_files.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "platform/os/file_move.h"
#include "platform/os/file_share.h"
#include "platform/os/raw_file.h"

namespace {

Kfs2WaitFunction& WaitSlot() {
    static Kfs2WaitFunction wait = nullptr;
    return wait;
}

// Layout of the catalogue type (record type 1):
//   field 0  type 4 string, indexed unique   table name with its zero
//   field 1  type 1 i16, fixed size 2        record type number
// and of the info type:
//   field 0  type 4 string, indexed unique   defined name of the database
//   field 1  type 4 string, indexed unique   version text
constexpr KfsFieldDesc kCatalogueFields[2] = {{kKfsTypeString, kKfsIndexed | kKfsUnique}, {kKfsTypeI16, 2}};
constexpr KfsFieldDesc kInfoFields[2] = {{kKfsTypeString, kKfsIndexed | kKfsUnique},
                                         {kKfsTypeString, kKfsIndexed | kKfsUnique}};
constexpr int16_t kCatalogueType = 1;

} // namespace

XiString StripFileSetExtension(const XiString& path) {
    const int32_t length = path.GetLength();
    if (length <= 4)
        return path;
    const char* tail = path.c_str() + length - 4;
    for (const char* extension : {".dat", ".def", ".idx", ".inf"})
        if (std::strcmp(tail, extension) == 0)
            return XiString(path.c_str(), length - 4);
    return path;
}

XiString Kfs2LockPathOf(const XiString& named) {
    const XiString base = StripFileSetExtension(named);
    const XiString definition = base.PlusText(".def");
    if (plat::RawExistsAsSpelt(definition.c_str()))
        return named.PlusText(".lck");
    // Named in another letter case than its files: the files' spelling.
    plat::PathSeen seen = plat::PathSeen::kUnknown;
    const std::string found = plat::ResolvePath(definition.c_str(), &seen);
    if (seen == plat::PathSeen::kThere && found.size() > 4) {
        const XiString spelt(found.c_str(), static_cast<int32_t>(found.size() - 4));
        return spelt.PlusText(named.c_str() + base.GetLength()).PlusText(".lck");
    }
    // No set there yet: a lock file that its maker named in another letter
    // case is the one to take.
    return XiString(plat::ResolvePath(named.PlusText(".lck").c_str()).c_str());
}

Kfs2SetFolder::Kfs2SetFolder(const XiString& base) {
    const std::string path = base.c_str();
    if (path.find('\\') != std::string::npos || path.find("//") != std::string::npos)
        return;
    const size_t slash = path.rfind('/');
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..")
        return;
    // Every name an open looks for is the set's name and an ending: the
    // other files of the folder (other sets among them) are passed over by
    // the listing instead of by each lookup.
    listed_ = plat::ListFolderAsSpelt(slash == std::string::npos ? std::string() : path.substr(0, slash + 1),
                                      entries_, name_);
}

bool Kfs2SetFolder::HoldsFile(const char* extension) const {
    assert(listed_);
    const size_t length = std::strlen(extension);
    for (const plat::ListedName& entry : entries_)
        if (entry.regular && entry.name.size() == name_.size() + length &&
            entry.name.compare(0, name_.size(), name_) == 0 &&
            entry.name.compare(name_.size(), length, extension) == 0)
            return true;
    return false;
}

bool Kfs2SetFolder::HoldsAnyInAnyCase(const char* const* extensions, int count) const {
    assert(listed_ && count <= 4);
    std::string names[4];
    const char* wanted[4];
    for (int i = 0; i < count; ++i) {
        names[i] = name_ + extensions[i];
        wanted[i] = names[i].c_str();
    }
    return plat::ListingHasAny(entries_, wanted, count);
}

void Kfs2SetFolder::Forget() noexcept {
    listed_ = false;
    entries_.clear();
}

Kfs2ValueList::Kfs2ValueList(int32_t count) : arrays_(new KfsArray*[count > 0 ? count : 1]), count_(count) {
    for (int32_t i = 0; i < count_; ++i) {
        arrays_[i] = kfs_array_new(1, 16);
        valid_ = valid_ && arrays_[i] != nullptr;
    }
}

Kfs2ValueList::~Kfs2ValueList() {
    for (int32_t i = 0; i < count_; ++i)
        kfs_array_free(arrays_[i]);
    delete[] arrays_;
}

bool Kfs2ValueList::SetText(int32_t i, const char* text) {
    assert(valid_ && i >= 0 && i < count_ && text);
    arrays_[i]->count = 0;
    return kfs_array_append(arrays_[i], static_cast<int32_t>(std::strlen(text)) + 1, text) == 1;
}

bool Kfs2ValueList::SetShort(int32_t i, int16_t number) {
    assert(valid_ && i >= 0 && i < count_);
    const uint8_t bytes[2] = {static_cast<uint8_t>(number & 0xFF),
                              static_cast<uint8_t>((number >> 8) & 0xFF)};
    arrays_[i]->count = 0;
    return kfs_array_append(arrays_[i], 2, bytes) == 1;
}

XiString Kfs2ValueList::GetText(int32_t i) const {
    assert(valid_ && i >= 0 && i < count_);
    const KfsArray* array = arrays_[i];
    if (array->count == 0)
        return XiString();
    const char* bytes = reinterpret_cast<const char*>(array->data);
    return XiString(bytes, static_cast<int32_t>(strnlen(bytes, static_cast<size_t>(array->count))));
}

int16_t LookupTypeNumber(const char* name, uint32_t* address) {
    KfsArray* found = kfs_array_new(4, 4);
    Kfs2ValueList key(1);
    int16_t result = 0;
    if (found && key.IsValid() && key.SetText(0, name) &&
        kfs_scan_field(kCatalogueType, kKfsScanEqual, 0, key.At(0), nullptr, found) == 1 &&
        found->count > 0) {
        uint32_t at;
        std::memcpy(&at, kfs_array_at(found, 0), 4);
        Kfs2ValueList record(2);
        if (record.IsValid() && kfs_read(kCatalogueType, at, record.Get()) == 1 && record.At(1)->count >= 2) {
            const uint8_t* bytes = record.At(1)->data;
            result = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
            if (address)
                *address = at;
        }
    }
    kfs_array_free(found);
    return result;
}

namespace {

// True when the type's stored definition is the two fields given, with no
// parent and no compound key.
bool HasFixedDefinition(int16_t type, const KfsFieldDesc (&expected)[2]) {
    KfsTypeHeader header;
    KfsFieldDesc fields[kKfsMaxFields];
    return kfs_get_type(type, &header, fields) == 1 && header.fieldCount == 2 && header.parentType == 0 &&
           header.keyCount == 0 && std::memcmp(fields, expected, sizeof expected) == 0;
}

// True when an index of the type holds an entry: its first compound key,
// else its first indexed field (the info type has no compound key). A type
// with no index at all is not looked at.
bool HoldsRecords(int16_t type, const KfsTypeHeader& header, const KfsFieldDesc* fields) {
    if (header.keyCount > 0)
        return kfs_index_first(type, kKfsCompoundBase, nullptr, nullptr) == 1;
    for (int f = 0; f < header.fieldCount && f < kKfsCompoundBase; ++f)
        if (fields[f].flags & kKfsIndexed)
            return kfs_index_first(type, static_cast<uint8_t>(f), nullptr, nullptr) == 1;
    return false;
}

} // namespace

bool BookkeepingTypesAreSound(int16_t infoType) {
    return HasFixedDefinition(kCatalogueType, kCatalogueFields) &&
           (infoType == 0 || HasFixedDefinition(infoType, kInfoFields));
}

bool CatalogueCoversStoredTypes() {
    KfsTypeHeader header;
    KfsFieldDesc fields[kKfsMaxFields];
    // The catalogue's own definition is fixed: any other one is damage,
    // and a lookup through it would miss every name.
    if (!BookkeepingTypesAreSound(0))
        return false;
    std::vector<bool> named;
    Kfs2ValueList record(2);
    Kfs2ValueList key(1);
    if (!record.IsValid() || !key.IsValid())
        return false;
    // Each entry's key must be the name its record holds: a lookup goes by
    // the key, and a changed key hides the name from it.
    for (int more = kfs_index_first(kCatalogueType, 0, key.At(0), nullptr); more;
         more = kfs_index_next(key.At(0), nullptr)) {
        if (kfs_read_current(record.Get()) != 1 || record.At(1)->count < 2 ||
            key.GetText(0).NotEquals(record.GetText(0)))
            return false;
        const uint8_t* bytes = record.At(1)->data;
        const auto type = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
        // Only a defined type is ever entered: an entry of no type hides
        // its name from every lookup, and would refuse the name entered again.
        if (type <= 0)
            return false;
        if (named.size() <= static_cast<size_t>(type))
            named.resize(static_cast<size_t>(type) + 1);
        named[static_cast<size_t>(type)] = true;
    }
    if (kfs_is_damaged())
        return false;
    // Types are numbered without gaps. A dropped or restructured table's
    // type stays defined without its entry, but holds no records.
    for (int16_t type = 2; type < kKfsEndType && kfs_get_type(type, &header, fields) == 1; ++type) {
        const bool isNamed = static_cast<size_t>(type) < named.size() && named[static_cast<size_t>(type)];
        if (!isNamed && HoldsRecords(type, header, fields))
            return false;
    }
    return !kfs_is_damaged();
}

bool AddCatalogueEntry(const char* name, int16_t typeNumber) {
    Kfs2ValueList record(2);
    uint32_t address;
    return record.IsValid() && record.SetText(0, name) && record.SetShort(1, typeNumber) &&
           kfs_insert(kCatalogueType, record.Get(), &address) == 1;
}

int16_t CreateCatalogueType() {
    const KfsTypeHeader header{2, 0, 0};
    return kfs_define_derived_type(&header, kCatalogueFields);
}

int16_t CreateInfoType() {
    const KfsTypeHeader header{2, 0, 0};
    const int16_t number = kfs_define_derived_type(&header, kInfoFields);
    if (number == 0 || !AddCatalogueEntry(kKfs2InfoTypeName, number))
        return 0;
    return number;
}

bool ReadInfoRecord(int16_t infoType, XiString& name, XiString& version) {
    if (kfs_index_first(infoType, 0, nullptr, nullptr) != 1)
        return false;
    int16_t type;
    uint8_t code;
    uint32_t address;
    Kfs2ValueList record(2);
    if (!record.IsValid() || kfs_cursor_current(&type, &code, nullptr, nullptr, &address) != 1 ||
        kfs_read(type, address, record.Get()) != 1)
        return false;
    name = record.GetText(0);
    version = record.GetText(1);
    return true;
}

int InsertInfoRecord(int16_t infoType, const XiString& name, const XiString& version) {
    Kfs2ValueList record(2);
    uint32_t address;
    if (!record.IsValid() || !record.SetText(0, name.c_str()) || !record.SetText(1, version.c_str()))
        return 0;
    return kfs_insert(infoType, record.Get(), &address);
}

bool UpdateInfoRecord(int16_t infoType, const XiString& name, const XiString& version) {
    int16_t type;
    uint8_t code;
    uint32_t address;
    if (kfs_index_first(infoType, 0, nullptr, nullptr) != 1 ||
        kfs_cursor_current(&type, &code, nullptr, nullptr, &address) != 1)
        return false;
    Kfs2ValueList record(2);
    return record.IsValid() && record.SetText(0, name.c_str()) && record.SetText(1, version.c_str()) &&
           kfs_update(infoType, address, record.Get()) == 1;
}

void SetKfs2RetryWait(Kfs2WaitFunction wait) {
    WaitSlot() = wait;
}

void Kfs2RetryWait(int32_t milliseconds) {
    if (WaitSlot())
        WaitSlot()(milliseconds);
    else
        plat::Sleep(milliseconds);
}
