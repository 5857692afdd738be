#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/defs/scope.h"
#include "core/error.h"

// The frame of every message between the client and an application server:
// a 20-byte header, then `length` body bytes. Frames follow each other on
// the stream with nothing between them. All words little-endian:
//
//   offset  size  field
//        0     4  length    body bytes that follow (after zip and encryption)
//        4     4  sequence  the sender's number of this message
//        8     4  replyTo   the sequence this answers; 0 none; 0xFFFFFFFF
//                           when the sender's last look found nothing
//       12     4  flags     1 zipped, 2 encrypted; no other bit is sent
//       16     4  reserved  0 when sent, not read
struct MessageHeader {
    uint32_t length = 0;
    uint32_t sequence = 0;
    uint32_t replyTo = 0;
    uint32_t flags = 0;
    uint32_t reserved = 0;
};

inline constexpr uint32_t kMessageHeaderSize = 20;
inline constexpr uint32_t kMessageZipped = 1;
inline constexpr uint32_t kMessageEncrypted = 2;
inline constexpr uint32_t kMessageKnownFlags = kMessageZipped | kMessageEncrypted;
inline constexpr uint32_t kMessageNoReply = 0xFFFFFFFF;
// Bodies up to this size are never zipped: an archive of one member is larger.
inline constexpr uint32_t kMessageZipThreshold = 100;
// The largest body or unzipped body accepted from a peer unless set otherwise.
inline constexpr uint32_t kDefaultLargestMessage = 256u << 20;

// Blocks of many megabytes (a file package) come straight from the system in
// huge pages: faulting in a 64 MiB body page by page costs more than
// decrypting it. Smaller blocks come from the heap. A freed large block is
// kept for the next large body (two at most, 128 MiB in all, which the
// system may take back when it needs them); its caller has cleansed it.
void* AllocateMessageBlock(size_t bytes);
void FreeMessageBlock(void* block, size_t bytes) noexcept;

namespace message_frame_test {
// The sizes of the large blocks kept for reuse, the newest first.
std::vector<size_t> KeptBlockSizes();
// Gives every kept block back to the system.
void ReleaseKeptBlocks();
} // namespace message_frame_test

// Leaves the bytes of a resized buffer as they come: the receive and unzip
// buffers are overwritten whole before anything reads them, and filling a
// body of many megabytes with zeros first costs as much as decrypting it.
template <typename T> struct UnfilledAllocator {
    using value_type = T;
    template <typename U> struct rebind { using other = UnfilledAllocator<U>; };
    UnfilledAllocator() noexcept = default;
    template <typename U> UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateMessageBlock(count * sizeof(T))); }
    void deallocate(T* block, size_t count) noexcept { FreeMessageBlock(block, count * sizeof(T)); }
    template <typename U> bool operator==(const UnfilledAllocator<U>&) const noexcept { return true; }
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using MessageBytes = std::vector<uint8_t, UnfilledAllocator<uint8_t>>;

void EncodeMessageHeader(const MessageHeader& header, uint8_t out[kMessageHeaderSize]);
MessageHeader DecodeMessageHeader(const uint8_t in[kMessageHeaderSize]);

// A received message: the tree of its body, read under a root without name
// (keyword id -1), and the header of its frame.
class XiNetworkResourceImp : public XiResourceImp {
    XI_TYPE_KIND(XiNetworkResourceImp, XiResourceImp)

public:
    XiNetworkResourceImp(const XiResStream& stream, const XiResProperty& root, const XiResScope& definitions,
                         const XiError& errors, const MessageHeader& header)
        : XiResourceImp(stream, root, definitions, errors, nullptr, 0, 0, 1), header_(header) {}
    ~XiNetworkResourceImp() override = default;

    uint32_t GetSequence() const noexcept { return header_.sequence; }
    uint32_t GetReplyTo() const noexcept { return header_.replyTo; }
    const MessageHeader& GetHeader() const noexcept { return header_; }

private:
    MessageHeader header_; // of the frame that carried the message
};

using XiNetworkResource = XiHandle<XiNetworkResourceImp>;

// Appends the records of the root's top-level properties and the end mark.
void SerializeMessage(const XiResNode& root, std::vector<uint8_t>& body);

// Reads a plain (unzipped, decrypted) body into a message; empty when the
// body is damaged (the damage is not passed on).
XiNetworkResource ReadMessageBody(const uint8_t* body, uint32_t size, const XiResScope& definitions,
                                  const MessageHeader& header);
// The same over the first size bytes of a received body that the message
// may take over: a blob of many megabytes filling most of the body then
// keeps the body's block in place of a copy (body is left empty), and every
// other byte of the block is cleansed here, the blob's when it is freed.
// Otherwise body is left as it was.
XiNetworkResource ReadMessageBody(MessageBytes& body, uint32_t size, const XiResScope& definitions,
                                  const MessageHeader& header);

// A message root: a composite definition without name, keyword id -1.
XiResNode NewMessageRoot();
// A message root holding the properties.
XiResNode NewMessage(std::initializer_list<XiResNode> properties);
// A composite property holding the children.
XiResNode NewCompositeProperty(int32_t id, std::initializer_list<XiResNode> children);
// A property of a message: the keyword id and kind, no value yet.
XiResNode NewMessageProperty(int32_t id, XiResPropertyKind kind);
// A text property (kind 2 name or 4 string) holding the text.
XiResNode NewTextProperty(int32_t id, const XiString& text, XiResPropertyKind kind = kXiKindString);
// The text of a name or string property; false (out empty) for any other
// kind or a missing value.
bool GetMessageText(const XiResNodeImp* property, XiString& out);

// Zips data into a ZIP archive of one member "Data"; false (out empty) when
// zipping fails.
[[nodiscard]] bool ZipMemory(const uint8_t* data, uint32_t length, std::vector<uint8_t>& out);
// Takes the member "Data" out of an archive; false (out empty) when the
// archive is damaged, its member is not there or would unzip to more than
// largest bytes. Nothing beyond the member's checked size is allocated, and
// a failure leaves none of what it unzipped in memory.
[[nodiscard]] bool UnzipMemory(const uint8_t* data, uint32_t length, uint32_t largest,
                               std::vector<uint8_t>& out);
[[nodiscard]] bool UnzipMemory(const uint8_t* data, uint32_t length, uint32_t largest, MessageBytes& out);

// The zip kit here is zlib, which keeps no per-process or per-thread state:
// the attach and detach steps of the session do nothing.
inline void ZipKitAttachProcess() {}
inline void ZipKitDetachProcess() {}
inline void ZipKitAttachThread() {}
inline void ZipKitDetachThread() {}
