#include "host/server/message_frame.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "core/blob.h"
#include "core/defs/property_def.h"
#include "host/server/socket_record.h"
#include "platform/os/crypto_calls.h"

namespace {

constexpr uint32_t kEndMark = 0xFFFFFFFF;

void PutLE(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE(const uint8_t* in, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}

void Append(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The archive of one member, as PKWARE's format lays it out.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kLocalSize = 30;   // fixed part of a local header
constexpr uint32_t kCentralSize = 46; // fixed part of a central entry
constexpr uint32_t kEndSize = 22;     // end record without comment
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kDosDate = 0x21; // 1980-01-01
constexpr char kMemberName[] = "Data";
constexpr uint32_t kMemberNameLength = 4;

} // namespace

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// From here on a block is mapped on its own, in huge pages where the system
// gives them.
constexpr size_t kMappedBlock = size_t{4} << 20;

size_t MappedSize(size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Freed mapped blocks kept for the next large body: a package's receive and
// unzip blocks. Memory the system hands out afresh can cost more on its
// first touch than decrypting it (on a virtual machine the host may have to
// back it again first, and whether it must changes from one package to the
// next), while a kept block is written at the speed of memory. Kept blocks are marked lazily free: the system takes
// their pages back whenever it needs them, without writing them anywhere,
// and a block it took back merely faults in again. Every caller cleanses a
// block before it frees it, so a kept block holds no plaintext.
constexpr int kKeptBlocks = 2;
constexpr size_t kKeptBytes = size_t{128} << 20;

struct KeptBlock {
    uint8_t* start = nullptr;
    size_t size = 0; // mapped bytes, a whole number of huge pages
};

std::mutex g_keptMutex;
KeptBlock g_kept[kKeptBlocks]; // the newest first; empty slots at the end

void Unmap(uint8_t* start, size_t size) noexcept {
    if (size > 0)
        ::munmap(start, size);
}

// The smallest kept block of at least size bytes, cut to size; empty when
// there is none.
KeptBlock TakeKept(size_t size) {
    std::lock_guard lock(g_keptMutex);
    int best = -1;
    for (int i = 0; i < kKeptBlocks; ++i) {
        if (g_kept[i].start && g_kept[i].size >= size && (best < 0 || g_kept[i].size < g_kept[best].size))
            best = i;
    }
    if (best < 0)
        return KeptBlock();
    KeptBlock block = g_kept[best];
    for (int i = best; i + 1 < kKeptBlocks; ++i)
        g_kept[i] = g_kept[i + 1];
    g_kept[kKeptBlocks - 1] = KeptBlock();
    Unmap(block.start + size, block.size - size);
    block.size = size;
    return block;
}

// Keeps a freed block, letting go of the oldest kept ones where the bound
// needs it.
void Keep(uint8_t* start, size_t size) noexcept {
    if (size > kKeptBytes || ::madvise(start, size, MADV_FREE) != 0) {
        Unmap(start, size);
        return;
    }
    KeptBlock gone[kKeptBlocks];
    {
        std::lock_guard lock(g_keptMutex);
        KeptBlock kept[kKeptBlocks];
        kept[0] = KeptBlock{start, size};
        size_t total = size;
        int n = 1, dropped = 0;
        for (const KeptBlock& older : g_kept) {
            if (!older.start)
                continue;
            if (n < kKeptBlocks && total + older.size <= kKeptBytes) {
                kept[n++] = older;
                total += older.size;
            } else {
                gone[dropped++] = older;
            }
        }
        for (int i = 0; i < kKeptBlocks; ++i)
            g_kept[i] = kept[i];
    }
    for (const KeptBlock& block : gone)
        Unmap(block.start, block.size);
}

} // namespace

void* AllocateMessageBlock(size_t bytes) {
    if (bytes < kMappedBlock)
        return ::operator new(bytes);
    const size_t size = MappedSize(bytes);
    if (KeptBlock kept = TakeKept(size); kept.start)
        return kept.start;
    // Mapped with a huge page of slack, then trimmed to start on a huge page.
    void* mapped =
        ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    uint8_t* start = static_cast<uint8_t*>(mapped);
    const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
    if (lead > 0)
        ::munmap(start, lead);
    ::munmap(start + lead + size, kHugePage - lead); // lead is below a huge page
    (void)::madvise(start + lead, size, MADV_HUGEPAGE);
    return start + lead;
}

void FreeMessageBlock(void* block, size_t bytes) noexcept {
    if (!block)
        return;
    if (bytes < kMappedBlock)
        ::operator delete(block);
    else
        Keep(static_cast<uint8_t*>(block), MappedSize(bytes));
}

namespace message_frame_test {
std::vector<size_t> KeptBlockSizes() {
    std::lock_guard lock(g_keptMutex);
    std::vector<size_t> sizes;
    for (const KeptBlock& block : g_kept) {
        if (block.start)
            sizes.push_back(block.size);
    }
    return sizes;
}

void ReleaseKeptBlocks() {
    std::lock_guard lock(g_keptMutex);
    for (KeptBlock& block : g_kept) {
        Unmap(block.start, block.size);
        block = KeptBlock();
    }
}
} // namespace message_frame_test

void EncodeMessageHeader(const MessageHeader& header, uint8_t out[kMessageHeaderSize]) {
    PutLE(out, header.length, 4);
    PutLE(out + 4, header.sequence, 4);
    PutLE(out + 8, header.replyTo, 4);
    PutLE(out + 12, header.flags, 4);
    PutLE(out + 16, header.reserved, 4);
}

MessageHeader DecodeMessageHeader(const uint8_t in[kMessageHeaderSize]) {
    MessageHeader header;
    header.length = GetLE(in, 4);
    header.sequence = GetLE(in + 4, 4);
    header.replyTo = GetLE(in + 8, 4);
    header.flags = GetLE(in + 12, 4);
    header.reserved = GetLE(in + 16, 4);
    return header;
}

XiResNode NewMessageRoot() {
    XiResProperty root(new XiResCompositePropertyImp(XiString(), -1));
    return XiResNode(new XiResNodeImp(root, 0, true));
}

XiResNode NewMessageProperty(int32_t id, XiResPropertyKind kind) {
    XiResProperty definition = kind == kXiKindComposite
                                   ? XiResProperty(new XiResCompositePropertyImp(XiString(), id))
                                   : XiResProperty(new XiResPropertyImp(XiString(), id, kind));
    return XiResNode(new XiResNodeImp(definition, 1, false));
}

XiResNode NewMessage(std::initializer_list<XiResNode> properties) {
    XiResNode root = NewMessageRoot();
    for (const XiResNode& property : properties)
        root->AddChild(property, kXiLinkParent);
    return root;
}

XiResNode NewCompositeProperty(int32_t id, std::initializer_list<XiResNode> children) {
    XiResNode node = NewMessageProperty(id, kXiKindComposite);
    for (const XiResNode& child : children)
        node->AddChild(child, kXiLinkParent);
    return node;
}

XiResNode NewTextProperty(int32_t id, const XiString& text, XiResPropertyKind kind) {
    assert(kind == kXiKindName || kind == kXiKindString);
    XiResNode node = NewMessageProperty(id, kind);
    (void)node->SetValue(XiValue(text)); // a text always converts to a text kind
    return node;
}

bool GetMessageText(const XiResNodeImp* property, XiString& out) {
    out.Empty();
    if (!property || (property->GetKind() != kXiKindName && property->GetKind() != kXiKindString) ||
        !property->GetValue().IsSet())
        return false;
    out = property->GetValue().AsString();
    return true;
}

void SerializeMessage(const XiResNode& root, std::vector<uint8_t>& body) {
    // The writer's reports are its own: a message that cannot be written
    // whole still goes out as far as it was written.
    XiError errors(new XiErrorImp());
    XiHandle<XiSocketOutputImp> output(new XiSocketOutputImp(body, errors));
    if (root.IsSet())
        (void)root->WriteTo(XiHandle<XiResOutputImp>(output), kXiNoRootHeader, kXiWriteInOrder);
    Append(body, kEndMark, 4);
}

XiNetworkResource ReadMessageBody(const uint8_t* body, uint32_t size, const XiResScope& definitions,
                                  const MessageHeader& header) {
    XiError errors(new XiErrorImp());
    XiHandle<XiSocketStreamImp> stream(new XiSocketStreamImp(body, size, errors));
    XiResProperty root(new XiResCompositePropertyImp(XiString(), -1));
    XiNetworkResource message(
        new XiNetworkResourceImp(XiResStream(stream), root, definitions, errors, header));
    if (stream->IsDamaged())
        return XiNetworkResource();
    return message;
}

namespace {

// A received body whose block a blob has taken over; it goes with the blob.
struct AdoptedBody {
    MessageBytes bytes;
};

void ReleaseAdoptedBody(void* context) noexcept {
    auto* body = static_cast<AdoptedBody*>(context);
    // A received body is plaintext: not left in freed memory.
    plat::WipeSecret(body->bytes.data(), body->bytes.size());
    delete body;
}

// A blob smaller than this, or filling less than half of its body, is
// copied: taking a block over pays only for a file of many megabytes, and
// only one blob of a body can fill most of it.
constexpr uint32_t kLeastAdoptedBlob = 1u << 20;

// Reads a body it may take over: its largest value becomes a blob over the
// body's own block, and copying 64 MiB out of a received package costs as
// much as decrypting it.
class XiAdoptingSocketStreamImp : public XiSocketStreamImp {
public:
    XiAdoptingSocketStreamImp(MessageBytes& body, uint32_t size, const XiError& errors)
        : XiSocketStreamImp(body.data(), size, errors), body_(body), start_(body.data()), size_(size) {}

    // Cleanses what lies outside the adopted blob, which keeps the block,
    // and lets go of it; nothing when no blob was adopted.
    void ReleaseBody() noexcept {
        // The caller's body may be gone after this: nothing takes it later.
        adoptable_ = false;
        if (adopted_.IsEmpty())
            return;
        MessageBytes& bytes = adoptedBody_->bytes;
        plat::WipeSecret(bytes.data(), blobOffset_);
        const size_t end = size_t{blobOffset_} + adopted_->GetSize();
        plat::WipeSecret(bytes.data() + end, bytes.size() - end);
        adopted_.Reset();
        adoptedBody_ = nullptr;
    }

protected:
    XiHandle<XiBlobImp> AdoptBlob(uint32_t offset, uint32_t size) override {
        // One blob at most takes the block, and only while the body has it.
        if (!adoptable_ || size < kLeastAdoptedBlob || size < size_ / 2)
            return XiHandle<XiBlobImp>();
        adoptable_ = false;
        // The move keeps the block where it is: the reader goes on over it.
        adoptedBody_ = new AdoptedBody{std::move(body_)};
        uint8_t* const data = adoptedBody_->bytes.data();
        assert(data == start_);
        blobOffset_ = offset;
        adopted_ = XiHandle<XiBlobImp>(new XiBlobImp(size, data + offset, ReleaseAdoptedBody, adoptedBody_));
        return adopted_;
    }

private:
    MessageBytes& body_;                 // the caller's body, empty once adopted
    const uint8_t* start_;               // its block, which the reader goes over
    uint32_t size_;                      // bytes of it read
    XiHandle<XiBlobImp> adopted_;        // the blob over the body, held until ReleaseBody
    AdoptedBody* adoptedBody_ = nullptr; // what adopted_ releases
    uint32_t blobOffset_ = 0;            // where the blob starts in the body
    bool adoptable_ = true;              // the body's block is still the caller's to give
};

} // namespace

XiNetworkResource ReadMessageBody(MessageBytes& body, uint32_t size, const XiResScope& definitions,
                                  const MessageHeader& header) {
    assert(size <= body.size());
    XiError errors(new XiErrorImp());
    XiHandle<XiAdoptingSocketStreamImp> stream(new XiAdoptingSocketStreamImp(body, size, errors));
    XiResProperty root(new XiResCompositePropertyImp(XiString(), -1));
    XiNetworkResource message(
        new XiNetworkResourceImp(XiResStream(stream), root, definitions, errors, header));
    stream->ReleaseBody();
    if (stream->IsDamaged())
        return XiNetworkResource();
    return message;
}

bool ZipMemory(const uint8_t* data, uint32_t length, std::vector<uint8_t>& out) {
    out.clear();
    z_stream zip{};
    if (deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<uint8_t> packed(deflateBound(&zip, length));
    zip.next_in = const_cast<Bytef*>(data);
    zip.avail_in = length;
    zip.next_out = packed.data();
    zip.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&zip, Z_FINISH);
    const uint32_t packedSize = static_cast<uint32_t>(zip.total_out);
    deflateEnd(&zip);
    if (status != Z_STREAM_END)
        return false;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, data, length));

    out.reserve(kLocalSize + kMemberNameLength + packedSize + kCentralSize + kMemberNameLength + kEndSize);
    // Local header and data.
    Append(out, kLocalSignature, 4);
    Append(out, 20, 2); // version needed
    Append(out, 0, 2);  // flags
    Append(out, kMethodDeflated, 2);
    Append(out, 0, 2); // time
    Append(out, kDosDate, 2);
    Append(out, crc, 4);
    Append(out, packedSize, 4);
    Append(out, length, 4);
    Append(out, kMemberNameLength, 2);
    Append(out, 0, 2); // extra
    out.insert(out.end(), kMemberName, kMemberName + kMemberNameLength);
    out.insert(out.end(), packed.data(), packed.data() + packedSize);
    // Central directory.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    Append(out, kCentralSignature, 4);
    Append(out, 20, 2); // made by
    Append(out, 20, 2); // needed
    Append(out, 0, 2);
    Append(out, kMethodDeflated, 2);
    Append(out, 0, 2);
    Append(out, kDosDate, 2);
    Append(out, crc, 4);
    Append(out, packedSize, 4);
    Append(out, length, 4);
    Append(out, kMemberNameLength, 2);
    Append(out, 0, 2); // extra
    Append(out, 0, 2); // comment
    Append(out, 0, 2); // disk
    Append(out, 0, 2); // internal attributes
    Append(out, 0, 4); // external attributes
    Append(out, 0, 4); // local header offset
    out.insert(out.end(), kMemberName, kMemberName + kMemberNameLength);
    const uint32_t centralSize = static_cast<uint32_t>(out.size()) - centralOffset;
    // End record.
    Append(out, kEndSignature, 4);
    Append(out, 0, 2);
    Append(out, 0, 2);
    Append(out, 1, 2);
    Append(out, 1, 2);
    Append(out, centralSize, 4);
    Append(out, centralOffset, 4);
    Append(out, 0, 2);
    return true;
}

namespace {

// The end record: searched from the end, past a comment of up to 64 KiB.
bool FindEndRecord(const uint8_t* data, uint32_t length, uint32_t& at) {
    if (length < kEndSize)
        return false;
    const uint32_t lowest = length - kEndSize > 0xFFFF ? length - kEndSize - 0xFFFF : 0;
    for (uint32_t i = length - kEndSize + 1; i-- > lowest;) {
        if (GetLE(data + i, 4) == kEndSignature) {
            at = i;
            return true;
        }
    }
    return false;
}

struct Member {
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
};

bool FindMember(const uint8_t* data, uint32_t length, Member& member) {
    uint32_t end = 0;
    if (!FindEndRecord(data, length, end))
        return false;
    const uint32_t entries = GetLE(data + end + 10, 2);
    const uint32_t centralSize = GetLE(data + end + 12, 4);
    uint32_t at = GetLE(data + end + 16, 4);
    if (at > end || centralSize > end - at)
        return false;
    for (uint32_t i = 0; i < entries; ++i) {
        if (end - at < kCentralSize || GetLE(data + at, 4) != kCentralSignature)
            return false;
        const uint32_t nameLength = GetLE(data + at + 28, 2);
        const uint32_t extra = GetLE(data + at + 30, 2);
        const uint32_t comment = GetLE(data + at + 32, 2);
        const uint64_t next = uint64_t{at} + kCentralSize + nameLength + extra + comment;
        if (next > end)
            return false;
        if (nameLength == kMemberNameLength &&
            std::memcmp(data + at + kCentralSize, kMemberName, kMemberNameLength) == 0) {
            member.method = static_cast<uint16_t>(GetLE(data + at + 10, 2));
            member.crc = GetLE(data + at + 16, 4);
            member.packedSize = GetLE(data + at + 20, 4);
            member.size = GetLE(data + at + 24, 4);
            member.localOffset = GetLE(data + at + 42, 4);
            return true;
        }
        at = static_cast<uint32_t>(next);
    }
    return false;
}

} // namespace

namespace {

// The first room of an unzip into a block that resize fills with zeros; it
// grows as the bytes arrive.
constexpr size_t kFirstUnzipRoom = size_t{64} << 10;
// Deflate writes at most this many bytes for each packed byte (a match of
// 258 bytes in two bits), and a little more for the stream's first byte.
constexpr size_t kLargestInflation = 1032;

// The first room of an unzip of size bytes. A block filled with zeros costs
// all its pages at once, so it starts small. One left unfilled costs only
// the pages inflate writes: it is taken as large as the packed bytes could
// unzip to, so that a package unzips into its final block, with no copy as
// it grows and no block left behind half the size, which would make the
// kept blocks miss the next package and map fresh pages for it.
template <typename Buffer> size_t FirstUnzipRoom(uint32_t packedSize, uint32_t size) {
    if constexpr (std::is_same_v<Buffer, MessageBytes>)
        return std::min<size_t>(size, (size_t{packedSize} + 1) * kLargestInflation);
    else
        return std::min<size_t>(size, std::max<size_t>(kFirstUnzipRoom, size_t{packedSize} * 4));
}

// Inflates the packed bytes into out, which must come to exactly size
// bytes. The room grows with what arrives (doubling, never past size), so
// that a claimed size costs memory only as far as the packed bytes really
// unzip: a small frame that claims a huge member costs what it holds. On
// failure what was written is cleansed and the block given back.
template <typename Buffer> bool Inflate(const uint8_t* packed, uint32_t packedSize, uint32_t size, Buffer& out) {
    z_stream zip{};
    if (inflateInit2(&zip, -MAX_WBITS) != Z_OK)
        return false;
    zip.next_in = const_cast<Bytef*>(packed);
    zip.avail_in = packedSize;
    out.resize(FirstUnzipRoom<Buffer>(packedSize, size));
    // One byte of room beyond the claimed size shows a member that unzips
    // to more than its entry says; zlib refuses a null output even for
    // nothing to write.
    uint8_t spill = 0;
    zip.next_out = out.empty() ? &spill : out.data();
    zip.avail_out = static_cast<uInt>(out.size());
    bool spilled = out.empty();
    if (spilled)
        zip.avail_out = 1;
    int status = Z_OK;
    for (;;) {
        status = inflate(&zip, Z_FINISH);
        if (status != Z_OK && status != Z_BUF_ERROR)
            break; // the end, or damage
        if (zip.avail_out != 0 || spilled)
            break; // the packed bytes ran out first, or more came than claimed
        if (out.size() < size) {
            // Moved by hand, so that no copy of the unzipped bytes is left
            // behind uncleansed.
            const size_t done = out.size();
            Buffer larger;
            larger.resize(std::min<size_t>(size, done * 2));
            std::memcpy(larger.data(), out.data(), done);
            plat::WipeSecret(out.data(), out.capacity());
            out.swap(larger);
            zip.next_out = out.data() + done;
            zip.avail_out = static_cast<uInt>(out.size() - done);
        } else {
            spilled = true;
            zip.next_out = &spill;
            zip.avail_out = 1;
        }
    }
    const bool ok = status == Z_STREAM_END && zip.total_out == size;
    if (!ok) {
        // Only the written bytes: the rest of a large block was never
        // touched, and cleansing it would cost all its pages.
        plat::WipeSecret(out.data(), std::min<size_t>(zip.total_out, out.size()));
        Buffer().swap(out);
    }
    inflateEnd(&zip);
    return ok;
}

template <typename Buffer> bool Unzip(const uint8_t* data, uint32_t length, uint32_t largest, Buffer& out) {
    out.clear();
    Member member;
    if (!data || !FindMember(data, length, member))
        return false;
    if (member.size > largest || (member.method != kMethodDeflated && member.method != kMethodStored))
        return false;
    const uint32_t local = member.localOffset;
    if (local > length || length - local < kLocalSize || GetLE(data + local, 4) != kLocalSignature)
        return false;
    const uint64_t start =
        uint64_t{local} + kLocalSize + GetLE(data + local + 26, 2) + GetLE(data + local + 28, 2);
    if (start > length || member.packedSize > length - start)
        return false;
    const uint8_t* packed = data + start;
    bool ok = false;
    if (member.method == kMethodStored) {
        // The bytes are there in full before anything is allocated for them.
        ok = member.packedSize == member.size;
        if (ok) {
            out.resize(member.size);
            if (member.size > 0)
                std::memcpy(out.data(), packed, member.size);
        }
    } else {
        if (!Inflate(packed, member.packedSize, member.size, out))
            return false; // what it wrote is cleansed, its block given back
        ok = true;
    }
    if (ok)
        ok = static_cast<uint32_t>(crc32(0, out.data(), member.size)) == member.crc;
    if (!ok) {
        // Written in full, but not the member's bytes.
        plat::WipeSecret(out.data(), out.size());
        Buffer().swap(out);
    }
    return ok;
}

} // namespace

bool UnzipMemory(const uint8_t* data, uint32_t length, uint32_t largest, std::vector<uint8_t>& out) {
    return Unzip(data, length, largest, out);
}

bool UnzipMemory(const uint8_t* data, uint32_t length, uint32_t largest, MessageBytes& out) {
    return Unzip(data, length, largest, out);
}
