// The table file: header and descriptors, the record cache, creation,
// appending and rewriting records.

#include "db/fileeng/dbase/dbase_file.h"

#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "core/values/value_type.h"
#include "db/core/db_messages.h"
#include "platform/os/raw_file.h"

namespace {

XiDbDBaseFile* g_current = nullptr;

constexpr int32_t kHeaderSize = 32;
constexpr int32_t kDescriptorSize = 32;
constexpr uint8_t kTerminator = 0x0D;
constexpr int32_t kMaxFieldWidth = 255;
constexpr int32_t kMaxNameLength = 11;

uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The dBase field letter of a value type; 0 for a type no field holds.
char FieldTypeOf(int32_t code) {
    switch (code) {
    case kXiTypeString:
    case kXiTypeVarString:
        return 'C';
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return 'N';
    case kXiTypeBoolean:
        return 'L';
    default:
        return 0;
    }
}

std::string FilePath(const XiString& path, const char* extension) {
    return std::string(path.c_str()) + extension;
}

} // namespace

XiDbDBaseFile* XiDbDBaseFile::Current() noexcept {
    return g_current;
}

void XiDbDBaseFile::SetCurrent(XiDbDBaseFile* file) noexcept {
    g_current = file;
}

XiDbDBaseFile::~XiDbDBaseFile() {
    if (indexDirty_ && fd_ >= 0)
        WriteIndexFile();
    Close();
    if (g_current == this)
        g_current = nullptr;
}

void XiDbDBaseFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int64_t XiDbDBaseFile::ReadAt(int64_t offset, void* bytes, size_t length) const {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, static_cast<char*>(bytes) + done, length - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool XiDbDBaseFile::WriteAt(int64_t offset, const void* bytes, size_t length) const {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, static_cast<const char*>(bytes) + done, length - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        unsynced_ = true;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool XiDbDBaseFile::Finish() {
    // Once: an index file that failed is gone, and the next opening builds
    // the indexes again.
    if (indexDirty_ && fd_ >= 0)
        WriteIndexFile();
    indexDirty_ = false;
    if (fd_ < 0)
        return true;
    if (unsynced_ && !plat::RawSync(fd_))
        return false;
    unsynced_ = false;
    if (newName_ && !plat::RawSyncFolderOf(FilePath(path_, ".dbf").c_str()))
        return false;
    newName_ = false;
    return true;
}

// --- opening ---------------------------------------------------------------------

bool XiDbDBaseFile::ReadHeader() {
    headerDateTime_ = -1; // the date bytes are the file's now
    if (ReadAt(0, header_, kHeaderSize) != kHeaderSize)
        return false;
    const int32_t version = header_[0] & 7;
    if (version != 3 && version != 4 && version != 5)
        return false;
    const int32_t headerLength = Get16(header_ + 8);
    const uint32_t count = Get32(header_ + 4);
    if (headerLength < kHeaderSize + kDescriptorSize + 1 || count > static_cast<uint32_t>(INT32_MAX))
        return false;
    recordLength_ = Get16(header_ + 10);
    recordCount_ = static_cast<int32_t>(count);
    // Records start where the header says, which for a file of this engine
    // is right after the terminator.
    dataOffset_ = headerLength;
    return ReadDescriptors((headerLength - kHeaderSize - 1) / kDescriptorSize) && CountFitsSize();
}

bool XiDbDBaseFile::CountFitsSize() const {
    // A count the file does not hold would make appends land far past the
    // records (and every reader walk blank ones). After the records may
    // stand one end-of-file marker, or what an append stopped between its
    // record and its header left: at most one record (and the marker). It
    // was never counted, and the next append writes over it; more than that
    // is a count short of the file, whose appends would overwrite records.
    struct stat status;
    if (::fstat(fd_, &status) != 0)
        return false;
    const int64_t expected = dataOffset_ + static_cast<int64_t>(recordCount_) * recordLength_;
    return status.st_size >= expected && status.st_size <= expected + recordLength_ + 1;
}

// Whether a descriptor's type letter is one this engine reads and writes,
// with a width it can hold.
bool XiDbDBaseFile::KnownField(const Field& field) {
    if (field.name[0] == '\0')
        return false;
    switch (field.type) {
    case 'C':
    case 'N':
    case 'L':
        return field.width >= 1 && field.width <= kMaxFieldWidth;
    default:
        return false;
    }
}

bool XiDbDBaseFile::ReadDescriptors(int32_t count) {
    fields_.clear();
    int32_t position = 1;
    uint8_t bytes[kDescriptorSize];
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = kHeaderSize + static_cast<int64_t>(i) * kDescriptorSize;
        if (ReadAt(at, bytes, 1) != 1)
            return false;
        if (bytes[0] == kTerminator)
            break;
        if (ReadAt(at + 1, bytes + 1, kDescriptorSize - 1) != kDescriptorSize - 1)
            return false;
        Field field{};
        std::memcpy(field.name, bytes, kMaxNameLength);
        field.name[kMaxNameLength] = '\0';
        field.type = static_cast<char>(bytes[11]);
        field.width = bytes[16];
        field.position = position;
        // A shifted or damaged descriptor would have values written into
        // the wrong bytes or read back as another type.
        if (!KnownField(field) || FindDescriptor(XiString(field.name)) >= 0)
            return false;
        position += field.width;
        fields_.push_back(field);
    }
    return !fields_.empty() && position == recordLength_;
}

void XiDbDBaseFile::MapTableFields() {
    fieldMap_.assign(static_cast<size_t>(table_->GetFieldCount()), -1);
    for (int32_t i = 0; i < table_->GetFieldCount(); ++i)
        fieldMap_[static_cast<size_t>(i)] = FindDescriptor(table_->FieldAt(i)->GetName());
}

void XiDbDBaseFile::CountDeleted() {
    deletedCount_ = 0;
    if (recordCount_ <= 0 || recordLength_ <= 0)
        return;
    // No larger than the records the file holds.
    std::vector<uint8_t> chunk(static_cast<size_t>(recordLength_) * std::min(recordCount_, 512));
    int32_t left = recordCount_;
    int64_t at = dataOffset_;
    while (left > 0) {
        const int32_t n = left < 512 ? left : 512;
        const size_t got =
            static_cast<size_t>(ReadAt(at, chunk.data(), static_cast<size_t>(n) * recordLength_));
        at += static_cast<int64_t>(got);
        const int32_t whole = static_cast<int32_t>(got / static_cast<size_t>(recordLength_));
        for (int32_t i = 0; i < whole; ++i)
            deletedCount_ += chunk[static_cast<size_t>(i) * recordLength_] == '*' ? 1 : 0;
        if (whole < n)
            return;
        left -= n;
    }
}

bool XiDbDBaseFile::Open(const XiString& path, XiDbTableImp& table) {
    Close();
    for (CacheEntry& entry : cache_)
        entry.offset = -1;
    blockFill_ = 0;
    path_ = path;
    table_ = &table;
    fd_ = ::open(FilePath(path, ".dbf").c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    if (!ReadHeader()) {
        Close();
        return false;
    }
    MapTableFields();
    definitions_.RemoveAll();
    for (int32_t i = 0; i < table.GetIndexCount(); ++i) {
        XiDbIndex index;
        table.GetIndex(index, i);
        definitions_.Append(index);
    }
    CountDeleted();
    LoadIndexFile();
    return true;
}

bool XiDbDBaseFile::Create(const XiString& path, XiDbTableImp& table) {
    const int32_t count = table.GetFieldCount();
    if (count <= 0 || count > (UINT16_MAX - kHeaderSize - 1) / kDescriptorSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(kHeaderSize + count * kDescriptorSize + 1), 0);
    int32_t recordLength = 1;
    bool storable = true;
    for (int32_t i = 0; i < count; ++i) {
        const XiDbFieldImp& field = *table.FieldAt(i);
        uint8_t* d = bytes.data() + kHeaderSize + i * kDescriptorSize;
        const XiString& name = field.GetName();
        std::memcpy(d, name.c_str(), static_cast<size_t>(std::min(name.GetLength(), kMaxNameLength)));
        for (int32_t j = 0; j < i; ++j)
            if (strncasecmp(reinterpret_cast<const char*>(d), table.FieldAt(j)->GetName().c_str(), 11) == 0)
                storable = false;
        const int32_t width = field.GetValueType()->GetDisplayWidth();
        d[11] = static_cast<uint8_t>(FieldTypeOf(field.GetValueType()->GetTypeCode()));
        d[16] = static_cast<uint8_t>(width);
        storable = storable && d[11] != 0 && width >= 1 && width <= 255;
        recordLength += width;
    }
    if (recordLength > UINT16_MAX)
        return false;
    bytes[0] = 3;
    Put16(bytes.data() + 8, static_cast<uint32_t>(kHeaderSize + count * kDescriptorSize + 1));
    Put16(bytes.data() + 10, static_cast<uint32_t>(recordLength));
    bytes.back() = kTerminator;
    if (!storable)
        return false;
    // Never over an existing file: one this engine cannot open may still be
    // another program's table.
    const std::string name = FilePath(path, ".dbf");
    FILE* out = std::fopen(name.c_str(), "wbx");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) == 0 && written && Open(path, table) && WriteHeader()) {
        newName_ = true;
        return true;
    }
    Close();
    (void)std::remove(name.c_str());
    return false;
}

// --- header and records ---------------------------------------------------------

bool XiDbDBaseFile::WriteHeader() {
    std::time_t now = std::time(nullptr);
    // Every insertion writes the header: the date is found again only when
    // the clock has moved on.
    if (static_cast<int64_t>(now) != headerDateTime_) {
        std::tm local{};
        localtime_r(&now, &local);
        header_[1] = static_cast<uint8_t>(local.tm_year);
        header_[2] = static_cast<uint8_t>(local.tm_mon + 1);
        header_[3] = static_cast<uint8_t>(local.tm_mday);
        headerDateTime_ = static_cast<int64_t>(now);
    }
    Put32(header_ + 4, static_cast<uint32_t>(recordCount_));
    return fd_ >= 0 && WriteAt(0, header_, kHeaderSize);
}

XiDbDBaseFile::CacheEntry* XiDbDBaseFile::FindCached(int32_t offset) {
    for (CacheEntry& entry : cache_) {
        if (entry.offset == -1)
            return nullptr;
        if (entry.offset == offset)
            return &entry;
    }
    return nullptr;
}

const uint8_t* XiDbDBaseFile::ReadRecord(int32_t offset) {
    if (fd_ < 0 || offset < dataOffset_)
        return nullptr;
    CacheEntry* victim = nullptr;
    int32_t fewest = 1000;
    for (CacheEntry& entry : cache_) {
        if (entry.offset == -1) {
            victim = &entry;
            break;
        }
        if (entry.offset == offset) {
            if (entry.hits < 100)
                ++entry.hits;
            return entry.bytes.data();
        }
        if (entry.hits < fewest) {
            fewest = entry.hits;
            victim = &entry;
        }
    }
    assert(victim); // no slot has as many hits as fewest starts with
    std::vector<uint8_t>& bytes = victim->bytes;
    bytes.resize(static_cast<size_t>(recordLength_));
    if (!ReadThroughBlock(offset, bytes.data())) {
        Forget(victim->offset); // its bytes are overwritten
        return nullptr;
    }
    victim->offset = offset;
    victim->hits = 1;
    // Ageing keeps a record read often in the cache while one-off reads
    // take turns in the other slots.
    for (CacheEntry& entry : cache_) {
        if (entry.offset == -1)
            break;
        --entry.hits;
    }
    return victim->bytes.data();
}

bool XiDbDBaseFile::ReadThroughBlock(int32_t offset, uint8_t* bytes) {
    const int64_t length = recordLength_;
    if (offset < blockStart_ || offset + length > blockStart_ + static_cast<int64_t>(blockFill_)) {
        // Records are mostly read in runs of neighbours (a walk of an index
        // whose order follows the file): one read serves the records after.
        if (block_.empty())
            block_.resize(kBlockSize > static_cast<size_t>(length) ? kBlockSize
                                                                   : static_cast<size_t>(length));
        blockStart_ = offset;
        blockFill_ = static_cast<size_t>(ReadAt(offset, block_.data(), block_.size()));
        if (static_cast<int64_t>(blockFill_) < length)
            return false;
    }
    std::memcpy(bytes, block_.data() + (offset - blockStart_), static_cast<size_t>(length));
    return true;
}

void XiDbDBaseFile::Forget(int32_t offset) {
    if (offset == -1)
        return;
    // Keep the used slots in front: the last used one takes the freed place.
    int32_t last = kCacheSlots - 1;
    while (last >= 0 && cache_[last].offset == -1)
        --last;
    for (int32_t i = 0; i <= last; ++i) {
        if (cache_[i].offset != offset)
            continue;
        std::swap(cache_[i], cache_[last]);
        cache_[last].offset = -1;
        return;
    }
}

bool XiDbDBaseFile::WriteRecord(int32_t offset, const uint8_t* bytes) {
    const size_t length = static_cast<size_t>(recordLength_);
    const bool written = fd_ >= 0 && WriteAt(offset, bytes, length);
    // The read-ahead block keeps showing the file.
    const int64_t end = offset + static_cast<int64_t>(length);
    if (end > blockStart_ && offset < blockStart_ + static_cast<int64_t>(blockFill_))
        blockFill_ = 0;
    if (CacheEntry* entry = FindCached(offset)) {
        if (written)
            std::memcpy(entry->bytes.data(), bytes, length);
        else
            Forget(offset);
    }
    return written;
}

// --- changes ---------------------------------------------------------------------

bool XiDbDBaseFile::PrimaryKeyValues(const XiDbRowImp& row, XiDbDBaseKey& out) const {
    out.clear();
    const XiDbKeyImp* key = table_->PrimaryKey();
    if (!key)
        return false;
    for (int32_t i = 0; i < key->GetPartCount(); ++i) {
        const XiDbColumnImp* column = row.ColumnAtOrNull(key->PartAt(i)->GetFieldPosition());
        if (!column)
            return false;
        out.push_back(column->GetValue());
    }
    return true;
}

bool XiDbDBaseFile::InsertRecord(const XiDbRowImp& row) {
    XiDbDBaseKey key;
    XiDbIndex primary;
    table_->GetIndex(primary, 0);
    if (!PrimaryKeyValues(row, key) || Search(primary->GetName(), key, kDBaseExact, 0) >= 0)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(recordLength_), ' ');
    if (!RowToRecord(row, bytes.data()))
        return false;
    // Appended after the last record the header counts, over anything that
    // follows it (an end-of-file marker of another writer).
    const int64_t offset = dataOffset_ + static_cast<int64_t>(recordCount_) * recordLength_;
    if (offset > INT32_MAX - recordLength_)
        return false;
    // The file holds exactly the records its header counts, or the next
    // opening refuses it: what a failed write left of the record, or a
    // record the header failed to count, is cut off again.
    if (!WriteRecord(static_cast<int32_t>(offset), bytes.data())) {
        (void)CutAfterRecords();
        return false;
    }
    ++recordCount_;
    if (!WriteHeader()) {
        --recordCount_;
        (void)CutAfterRecords();
        return false;
    }
    // A new offset with its key in the bytes: no index refuses it.
    for (auto& index : loaded_)
        (void)index->GetTree().Insert(static_cast<int32_t>(offset), bytes.data());
    indexDirty_ = true;
    return true;
}

bool XiDbDBaseFile::CutAfterRecords() {
    const int64_t end = dataOffset_ + static_cast<int64_t>(recordCount_) * recordLength_;
    blockFill_ = 0;
    Forget(static_cast<int32_t>(end));
    unsynced_ = true;
    return ::ftruncate(fd_, static_cast<off_t>(end)) == 0;
}

bool XiDbDBaseFile::RemoveRecord(const XiDbRowImp& row) {
    XiDbDBaseKey key;
    XiDbIndex primaryDefinition;
    table_->GetIndex(primaryDefinition, 0);
    XiDbDBaseIndex* primary = primaryDefinition.IsSet() ? FindIndex(primaryDefinition->GetName()) : nullptr;
    if (!primary || !PrimaryKeyValues(row, key))
        return false;
    const int32_t position = primary->GetTree().Search(key, kDBaseExact, 0);
    const int32_t offset = position >= 0 ? primary->GetTree().RecordAt(position) : -1;
    const uint8_t* stored = offset >= 0 ? ReadRecord(offset) : nullptr;
    if (!stored || IsDeleted(stored))
        return false;
    std::vector<uint8_t> bytes(stored, stored + recordLength_);
    // The indexes let go of the record while it still reads: a tree finds
    // the node by the record's key, which a record cut off the file no
    // longer gives. Every loaded index holds the record.
    for (auto& index : loaded_)
        (void)index->GetTree().Remove(offset);
    const int64_t last = dataOffset_ + static_cast<int64_t>(recordCount_ - 1) * recordLength_;
    bool changed;
    if (offset == last) {
        // The header stops counting the record before the file loses it,
        // and counts it again when the cut fails: either way the count
        // agrees with the file's size.
        --recordCount_;
        changed = WriteHeader();
        if (changed && !CutAfterRecords()) {
            ++recordCount_;
            (void)WriteHeader();
            changed = false;
        } else if (!changed) {
            ++recordCount_;
        }
    } else {
        bytes[0] = '*';
        changed = WriteRecord(offset, bytes.data());
        if (changed) {
            ++deletedCount_;
            (void)WriteHeader(); // only its date changes
        }
    }
    if (!changed) {
        // The record stays, and so do its index entries; the deleted flag
        // is no part of any key.
        for (auto& index : loaded_)
            (void)index->GetTree().Insert(offset, bytes.data());
        return false;
    }
    indexDirty_ = true;
    return true;
}

bool XiDbDBaseFile::UpdateRecord(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    XiDbDBaseKey oldKey, newKey;
    XiDbIndex primaryDefinition;
    table_->GetIndex(primaryDefinition, 0);
    XiDbDBaseIndex* primary = FindIndex(primaryDefinition->GetName());
    if (!primary || !PrimaryKeyValues(oldRow, oldKey) || !PrimaryKeyValues(newRow, newKey))
        return false;
    const int32_t position = primary->GetTree().Search(oldKey, kDBaseExact, 0);
    if (position < 0 || primary->GetTree().Search(newKey, kDBaseExact, 0) != position)
        return false;
    const int32_t offset = primary->GetTree().RecordAt(position);
    const uint8_t* stored = offset >= 0 ? ReadRecord(offset) : nullptr;
    if (!stored || IsDeleted(stored))
        return false;
    std::vector<uint8_t> bytes(stored, stored + recordLength_);
    if (!RowToRecord(newRow, bytes.data()))
        return false;
    // The indexes whose key changes let go of the record while it still
    // holds its old values, and take it again as it then reads.
    std::vector<XiDbDBaseIndex*> affected;
    XiDbDBaseKey before, after;
    for (auto& index : loaded_) {
        if (index->KeyOf(ReadRecord(offset), before) && index->KeyOf(bytes.data(), after) &&
            index->Compare(before, after) != 0)
            affected.push_back(index.get());
    }
    // The record still reads with its old key, which the index holds; it
    // then goes back in under whichever key the file now has for it.
    if (!affected.empty())
        DropStaleIndexFile();
    for (XiDbDBaseIndex* index : affected)
        (void)index->GetTree().Remove(offset);
    const bool written = WriteRecord(offset, bytes.data());
    for (XiDbDBaseIndex* index : affected)
        (void)index->GetTree().Insert(offset, written ? bytes.data() : nullptr);
    if (!affected.empty())
        indexDirty_ = true;
    if (written)
        (void)WriteHeader();
    return written;
}
