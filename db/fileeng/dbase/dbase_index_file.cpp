// The table's loaded indexes: building them from the table file, lookups,
// and the index file "<path>.dbx" that keeps them between openings.
//
// Index file, little-endian, written whole:
//
//   field            size       content
//   index count      u16        entries that follow
//   per entry:
//     name length    u16        L
//     name           L bytes    the index name, no terminator
//     nodes          10 each    the tree in pre-order (node, lower subtree,
//                               higher subtree): height i16, position i32,
//                               record offset i32
//
// An entry holds one node per record of the table file (the record count of
// its header), as every index holds every record.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "db/fileeng/dbase/dbase_file.h"
#include "platform/os/raw_file.h"
#include "platform/os/temp_file_name.h"

namespace {

constexpr size_t kStoredNodeSize = 10;

int32_t Get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Read16(FILE* in, uint16_t& value) {
    uint8_t b[2];
    if (std::fread(b, 1, 2, in) != 2)
        return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

} // namespace

XiDbDBaseIndex* XiDbDBaseFile::FindIndex(const XiString& name) {
    for (auto& index : loaded_)
        if (index->GetName().Equals(name))
            return index.get();
    for (int32_t i = 0; i < definitions_.GetCount(); ++i) {
        if (!definitions_.AtAs<XiDbIndexImp>(i)->GetName().Equals(name))
            continue;
        loaded_.push_back(
            std::make_unique<XiDbDBaseIndex>(XiDbIndex(definitions_.AtAs<XiDbIndexImp>(i)), *this));
        BuildIndex(*loaded_.back());
        return loaded_.back().get();
    }
    indexDirty_ = true;
    return nullptr;
}

void XiDbDBaseFile::BuildIndex(XiDbDBaseIndex& index) {
    constexpr int32_t kChunk = 256;
    std::vector<uint8_t> chunk(static_cast<size_t>(recordLength_) * std::min(kChunk, recordCount_));
    for (int32_t first = 0; first < recordCount_; first += kChunk) {
        const int32_t n = std::min(kChunk, recordCount_ - first);
        const int64_t at = dataOffset_ + static_cast<int64_t>(first) * recordLength_;
        const size_t got =
            static_cast<size_t>(ReadAt(at, chunk.data(), static_cast<size_t>(n) * recordLength_));
        const int32_t whole = static_cast<int32_t>(got / static_cast<size_t>(recordLength_));
        // Each offset once, its key in its bytes: the tree takes every one.
        for (int32_t i = 0; i < whole; ++i)
            (void)index.GetTree().Insert(static_cast<int32_t>(at + static_cast<int64_t>(i) * recordLength_),
                                         chunk.data() + static_cast<size_t>(i) * recordLength_);
        if (whole < n)
            break;
    }
    indexDirty_ = true;
}

int32_t XiDbDBaseFile::Search(const XiString& indexName, const XiDbDBaseKey& values, int32_t mode,
                              int32_t side) {
    XiDbDBaseIndex* index = FindIndex(indexName);
    return index ? index->GetTree().Search(values, mode, side) : -1;
}

int32_t XiDbDBaseFile::ReadRecordAt(const XiString& indexName, int32_t position, XiDbRowImp& row) {
    XiDbDBaseIndex* index = FindIndex(indexName);
    const int32_t offset = index ? index->GetTree().RecordAt(position) : -1;
    const uint8_t* bytes = offset >= 0 ? ReadRecord(offset) : nullptr;
    if (!bytes || IsDeleted(bytes))
        return -1;
    (void)FillRow(bytes, row);
    return offset;
}

// --- the index file ----------------------------------------------------------------

void XiDbDBaseFile::LoadIndexFile() {
    loaded_.clear();
    indexDirty_ = false;
    FILE* in = std::fopen((std::string(path_.c_str()) + ".dbx").c_str(), "rb");
    indexFileThere_ = in != nullptr || errno != ENOENT;
    if (!in)
        return;
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0)
        size = std::ftell(in);
    const bool fits = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0 && LoadIndexEntries(in, size);
    std::fclose(in);
    if (fits)
        return;
    // An index file of another state of the table file: the indexes are
    // built again when first used, and the file is rewritten.
    loaded_.clear();
    indexDirty_ = true;
}

bool XiDbDBaseFile::LoadIndexEntries(FILE* in, long size) {
    uint16_t count = 0;
    if (!Read16(in, count))
        return true;
    // Every entry holds one node per counted record. Each length read from
    // the file is checked against the bytes left to hold it before anything
    // is allocated for it, so a damaged file costs no more than its size.
    const int64_t entryNodes = static_cast<int64_t>(recordCount_) * static_cast<int64_t>(kStoredNodeSize);
    const auto left = [&] { return static_cast<int64_t>(size) - static_cast<int64_t>(std::ftell(in)); };
    if (count == 0)
        return left() == 0;
    if (static_cast<int64_t>(count) * (2 + entryNodes) > left())
        return false;
    const int32_t low = dataOffset_;
    const int64_t high = dataOffset_ + static_cast<int64_t>(recordCount_) * recordLength_;
    std::vector<uint8_t> bytes(static_cast<size_t>(entryNodes));
    std::vector<XiDbDBaseStoredNode> nodes(static_cast<size_t>(recordCount_));
    for (uint16_t e = 0; e < count; ++e) {
        uint16_t length = 0;
        std::string name;
        if (!Read16(in, length) || length + entryNodes > left())
            return false;
        name.resize(length);
        if (std::fread(name.data(), 1, length, in) != length)
            return false;
        const XiString indexName(name.c_str(), static_cast<int32_t>(length));
        int32_t found = -1;
        for (int32_t i = 0; i < definitions_.GetCount() && found < 0; ++i)
            if (definitions_.AtAs<XiDbIndexImp>(i)->GetName().Equals(indexName))
                found = i;
        if (found < 0)
            return true; // a name the table no longer defines: the rest is built when used
        for (auto& index : loaded_)
            if (index->GetName().Equals(indexName))
                return false;
        if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
            return false;
        std::vector<uint8_t> seen(static_cast<size_t>(recordCount_), 0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const uint8_t* p = bytes.data() + i * kStoredNodeSize;
            nodes[i] = {static_cast<int16_t>(p[0] | (p[1] << 8)), Get32(p + 2), Get32(p + 6)};
            const int64_t offset = nodes[i].offset;
            if (offset < low || offset >= high || (offset - low) % recordLength_ != 0)
                return false;
            const size_t record = static_cast<size_t>((offset - low) / recordLength_);
            if (seen[record])
                return false;
            seen[record] = 1;
        }
        auto index =
            std::make_unique<XiDbDBaseIndex>(XiDbIndex(definitions_.AtAs<XiDbIndexImp>(found)), *this);
        if (!index->GetTree().Import(nodes))
            return false;
        loaded_.push_back(std::move(index));
    }
    return std::ftell(in) == size;
}

void XiDbDBaseFile::WriteIndexFile() {
    std::vector<uint8_t> out;
    Put16(out, static_cast<uint32_t>(loaded_.size()));
    std::vector<XiDbDBaseStoredNode> nodes;
    for (auto& index : loaded_) {
        const XiString& name = index->GetName();
        Put16(out, static_cast<uint32_t>(name.GetLength()));
        out.insert(out.end(), name.c_str(), name.c_str() + name.GetLength());
        index->GetTree().Export(nodes);
        for (const XiDbDBaseStoredNode& node : nodes) {
            Put16(out, static_cast<uint16_t>(node.height));
            Put32(out, static_cast<uint32_t>(node.position));
            Put32(out, static_cast<uint32_t>(node.offset));
        }
    }
    const std::string name = std::string(path_.c_str()) + ".dbx";
    // Made new beside the table, never through a link or a file put under
    // the name, with the table file's permissions, and moved into place
    // whole.
    std::string temporary = plat::BesideName(name, ".new~");
    const int made = plat::CreateBeside(temporary, name);
    bool written;
    if (made >= 0) {
        plat::RawTakeModeOf(made, fd_);
        // Synced before it takes the name: after a power cut the name holds
        // the whole index or the one before, never a file of zeros.
        written = plat::RawWriteAll(made, out.data(), out.size()) && plat::RawSync(made);
        written = ::close(made) == 0 && written;
        written = written && plat::RawRename(temporary.c_str(), name.c_str());
    } else {
        // A folder that lets its files be written but takes no new ones:
        // the index file is written over in place, as the only way left.
        const bool folderShut = errno == EACCES || errno == EPERM;
        FILE* file = folderShut ? std::fopen(name.c_str(), "r+b") : nullptr;
        written = file && ::ftruncate(::fileno(file), 0) == 0 &&
                  std::fwrite(out.data(), 1, out.size(), file) == out.size();
        written = file && std::fclose(file) == 0 && written;
    }
    if (!written) {
        if (made >= 0)
            (void)::unlink(temporary.c_str());
        // The index file left in place would describe the table before its
        // changes and, with the same record count, load as if it fitted:
        // without one the next opening builds the indexes again.
        (void)std::remove(name.c_str());
        return;
    }
    indexDirty_ = false;
    indexFileThere_ = true;
}

void XiDbDBaseFile::DropStaleIndexFile() {
    if (!indexFileThere_)
        return;
    // A rewritten record keeps the record count, so an index file of the
    // table before it would load as if it fitted after a stop before the
    // close, and ranges and lookups would follow the old keys. Without it
    // the next opening builds the indexes again; the close writes it anew.
    const std::string name = std::string(path_.c_str()) + ".dbx";
    if (std::remove(name.c_str()) == 0)
        (void)plat::RawSyncFolderOf(name.c_str());
    indexFileThere_ = false;
}
