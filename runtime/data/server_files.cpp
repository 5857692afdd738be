/*
 * Gives access to files and folders held by the application server, with one request for each
 * operation. Reading, writing and closing use the handle that Open received, while renaming,
 * deleting, attributes and size go by path and need no open file. Reads pass through a one-block
 * buffer, whose offset and unread count Open and Close reset. Folder listings arrive as one binary
 * block, which is checked and decoded into entries. Operations test for a server session before
 * they send.
 */
#include "runtime/data/server_files.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/blob.h"
#include "runtime/data/server_exchange.h"

namespace {

// A request of one property: the tag itself holding the value.
XiResNode SendSingleText(int32_t tag, const XiString& text) {
    XiCvServerRequest request;
    request.AddText(tag, text, kXiKindString);
    return request.Send();
}

// The OK property may stand anywhere in the reply, and an empty reply counts as a refusal.
bool HoldsOk(const XiResNode& reply) {
    return FindReplyProperty(reply, kXiMsgReplyOk) != nullptr;
}

XiFsFileImp* MakeServerFile(const XiString& path) {
    return new XiFsServerFileImp(path);
}

XiFsDirImp* MakeServerDir(const XiString& path) {
    return new XiFsServerDirImp(path);
}

uint32_t ReadU32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift, so a top byte of 128 or more does not run
    // into a sign bit. The bytes 34 12 00 00 (hex) give 0x1234 on a machine of any byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

XiFsServerFileImp::~XiFsServerFileImp() {
    // A file that was never opened, or is already closed, has handle 0 and sends nothing.
    if (handle_ != 0)
        (void)Close();
}

bool XiFsServerFileImp::Open(int32_t mode) {
    // An open file cannot be opened again: its handle would be overwritten and could no longer be
    // closed.
    if (handle_ != 0 || !HasServerSessionNow())
        return false;
    buffered_ = 0;
    offset_ = 0;
    XiCvServerRequest request;
    request.Begin(kXiMsgFileOpen);
    request.AddText(kXiSrvLocation, path_, kXiKindString);
    request.AddLong(kXiSrvOpenMode, mode);
    request.End(kXiMsgFileOpen);
    // Stays 0 if the reply has no usable handle. Since 0 also means closed, such an open fails and
    // leaves the object ready for another try.
    int32_t handle = 0;
    (void)ReplyNumber(FindReplyProperty(request.Send(), kXiSrvHandle), handle);
    handle_ = handle;
    return handle_ != 0;
}

bool XiFsServerFileImp::Close() {
    if (handle_ == 0)
        return false;
    // The state is cleared before the session is tested, so the object is closed whatever the
    // server answers. The copy keeps the number for the request.
    const int32_t handle = handle_;
    handle_ = 0;
    buffered_ = 0;
    offset_ = 0;
    if (!HasServerSessionNow())
        return false;
    XiCvServerRequest request;
    request.AddLong(kXiMsgFileClose, handle);
    return HoldsOk(request.Send());
}

// Hands out up to the requested number of unread bytes and moves the window on. With 100 unread
// bytes at offset 0, a call for 30 copies 30 and leaves 70 at offset 30.
uint32_t XiFsServerFileImp::TakeBuffered(uint8_t* out, uint32_t size) {
    assert(out || size == 0);
    // The unread part lies inside the one block the buffer holds.
    assert(offset_ + buffered_ <= kBlockSize);
    const uint32_t count = std::min(size, buffered_);
    if (count > 0)
        std::memcpy(out, buffer_ + offset_, count);
    offset_ += count;
    buffered_ -= count;
    return count;
}

// Uses up the buffer, then asks for at most one further block, so a large read can return less
// than requested before the data ends. With 2 bytes buffered, 5 wanted and a block of 4 arriving,
// it copies 2 and then 3, returns 5 and keeps 1. A result of 0 stands for the end of the data as
// well as for a failed request.
int32_t XiFsServerFileImp::Read(void* buffer, int32_t size) {
    if (handle_ == 0 || size <= 0 || !buffer)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t wanted = static_cast<uint32_t>(size);
    uint32_t taken = TakeBuffered(out, wanted);
    // Going on means that fewer bytes were there than wanted, so the buffer is now empty and can
    // be overwritten without loss.
    if (taken == wanted || !HasServerSessionNow())
        return static_cast<int32_t>(taken);
    XiCvServerRequest request;
    request.Begin(kXiMsgFileRead);
    request.AddLong(kXiSrvHandle, handle_);
    request.AddLong(kXiSrvByteCount, static_cast<int32_t>(kBlockSize));
    request.End(kXiMsgFileRead);
    // The reply is kept in a variable because the property and its block are used through pointers
    // into it until the copy is done.
    const XiResNode reply = request.Send();
    const XiResNodeImp* data = FindReplyProperty(reply, kXiSrvData);
    if (!data || data->GetKind() != kXiKindBinary || data->GetBlob().IsEmpty())
        return static_cast<int32_t>(taken);
    const XiBlobImp& block = *data->GetBlob();
    // More than was asked for cannot be held: the block is refused.
    if (block.GetSize() > kBlockSize)
        return static_cast<int32_t>(taken);
    // An empty block skips the copy, since memcpy must not be given a null pointer even for zero
    // bytes.
    if (block.GetSize() > 0)
        std::memcpy(buffer_, block.GetData(), block.GetSize());
    buffered_ = block.GetSize();
    offset_ = 0;
    taken += TakeBuffered(out + taken, wanted - taken);
    return static_cast<int32_t>(taken);
}

int32_t XiFsServerFileImp::GetChar() {
    uint8_t byte = 0;
    // The byte is widened as unsigned, so 0xFF comes back as 255 and stays distinct from the -1
    // for no byte.
    return Read(&byte, 1) == 1 ? int32_t(byte) : -1;
}

int32_t XiFsServerFileImp::Write(const void* buffer, int32_t size) {
    if (handle_ == 0 || size <= 0 || !buffer || !HasServerSessionNow())
        return 0;
    XiCvServerRequest request;
    request.Begin(kXiMsgFileWrite);
    request.AddLong(kXiSrvHandle, handle_);
    request.AddBinary(kXiSrvData, buffer, static_cast<uint32_t>(size));
    request.End(kXiMsgFileWrite);
    int32_t written = 0;
    if (!ReplyNumber(FindReplyProperty(request.Send(), kXiSrvByteCount), written))
        return 0;
    // The server's count is held to the range 0 to size, so a caller advancing by the result stays
    // inside its buffer: for a size of 100, a reply of 120 gives 100.
    return std::clamp(written, 0, size);
}

bool XiFsServerFileImp::Rename(const XiString& newName) {
    if (!HasServerSessionNow())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgFileRename);
    request.AddText(kXiSrvLocation, path_, kXiKindString);
    request.AddText(kXiSrvNewName, newName, kXiKindString);
    request.End(kXiMsgFileRename);
    return HoldsOk(request.Send());
}

bool XiFsServerFileImp::Delete() {
    return HasServerSessionNow() && HoldsOk(SendSingleText(kXiMsgFileDelete, path_));
}

// The tag goes out as a bare presence and the answer is looked up under the same tag. False also
// covers a missing session or reply, so a false from Exists does not prove that the file is
// absent.
bool XiFsServerFileImp::QueryAttribute(int32_t tag) {
    if (!HasServerSessionNow())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgFileAttribute);
    request.AddText(kXiSrvHandle, path_, kXiKindString);
    request.AddPresence(tag);
    request.End(kXiMsgFileAttribute);
    int32_t value = 0;
    return ReplyNumber(FindReplyProperty(request.Send(), tag), value) && value != 0;
}

bool XiFsServerFileImp::Exists() {
    return QueryAttribute(kXiSrvAttrExists);
}

bool XiFsServerFileImp::IsReadOnly() {
    return QueryAttribute(kXiSrvAttrReadOnly);
}

bool XiFsServerFileImp::IsDirectory() {
    return QueryAttribute(kXiSrvAttrFolder);
}

bool XiFsServerFileImp::SetReadOnly(bool flag) {
    if (!HasServerSessionNow())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgFileSetReadOnly);
    request.AddText(kXiSrvLocation, path_, kXiKindString);
    request.AddBool(kXiSrvValue, flag);
    request.End(kXiMsgFileSetReadOnly);
    return HoldsOk(request.Send());
}

int64_t XiFsServerFileImp::GetSize() {
    if (!HasServerSessionNow())
        return 0;
    const XiResNode reply = SendSingleText(kXiMsgFileSize, path_);
    if (reply.IsEmpty())
        return 0;
    int32_t size = 0;
    // The size is the value of the OK property itself. A reply without a number there gives -1,
    // whereas no session or no reply gives 0.
    if (!ReplyNumber(FindReplyProperty(reply, kXiMsgReplyOk), size))
        return -1;
    // The number arrives as a signed 32-bit value. Going through unsigned keeps sizes from 2 GiB
    // up to 4 GiB positive: 3000000000 is read as -1294967296 and turned back here.
    return static_cast<int64_t>(static_cast<uint32_t>(size));
}

// --- Folders ----------------------------------------------------------------------

bool XiFsServerDirImp::Create() {
    return HasServerSessionNow() && HoldsOk(SendSingleText(kXiMsgDirCreate, GetPath()));
}

bool XiFsServerDirImp::Remove() {
    return HasServerSessionNow() && HoldsOk(SendSingleText(kXiMsgDirRemove, GetPath()));
}

// Listing block, integers little-endian:
//   offset  size  meaning
//   0       4     entry count N
//   then N entries:
//   +0      4     kind; the low byte is 16 for a folder, 0 for a file
//   +4      4     size in bytes
//   +8      8     modification time, seconds since 1970
//   +16     4     name length L
//   +20     L     the name, no terminating zero
bool XiFsServerDirImp::ParseListing(const uint8_t* data, uint32_t size, std::vector<XiFsDirEntry>& out) {
    constexpr uint32_t kEntryHead = 20;
    if (size < 4)
        return false;
    const uint32_t count = ReadU32(data);
    // Each entry takes at least its head: a count beyond that is a lie.
    if (count > (size - 4) / kEntryHead)
        return false;
    // Entries are collected apart from the output, so a block that proves bad halfway adds nothing
    // to it. The count check above also bounds the reservation: a block of 64 bytes allows at most
    // 3 entries.
    std::vector<XiFsDirEntry> entries;
    entries.reserve(count);
    uint32_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // The count check ignored the names, so the room is tested again for each entry. In a
        // block of 50 bytes claiming 2 entries, a first name of 10 bytes moves the position to 34,
        // and the 16 bytes left are too few for another head.
        if (size - at < kEntryHead)
            return false;
        XiFsDirEntry entry;
        entry.attributes = static_cast<int32_t>(data[at]);
        entry.size = static_cast<int32_t>(ReadU32(data + at + 4));
        // The low half comes first, and the high half is widened to 64 bits before it is shifted.
        const uint64_t time = uint64_t(ReadU32(data + at + 8)) | uint64_t(ReadU32(data + at + 12)) << 32;
        entry.time = static_cast<int64_t>(time);
        const uint32_t length = ReadU32(data + at + 16);
        at += kEntryHead;
        // Compared with the remaining bytes rather than by adding to the position, because a huge
        // length could wrap the 32-bit sum and pass.
        if (length > size - at)
            return false;
        entry.name = XiString(reinterpret_cast<const char*>(data + at), static_cast<int32_t>(length));
        at += length;
        entries.push_back(std::move(entry));
    }
    for (XiFsDirEntry& entry : entries)
        out.push_back(std::move(entry));
    return true;
}

bool XiFsServerDirImp::Load() {
    // Cleared before anything can fail, so a failed load leaves an empty list and not the entries
    // of an earlier one.
    Entries().clear();
    if (!HasServerSessionNow())
        return false;
    const XiResNode reply = SendSingleText(kXiMsgDirList, GetPath());
    const XiResNodeImp* listing = nullptr;
    // The loop does not stop at a match, so the last result set counts, unlike FindReplyProperty,
    // which returns the first.
    for (int32_t i = 0; const XiResNodeImp* property = ReplyPropertyAt(reply, i); ++i)
        if (property->GetKeywordId() == kXiMsgResultSet)
            listing = property;
    if (!listing || listing->GetKind() != kXiKindBinary || listing->GetBlob().IsEmpty())
        return false;
    return ParseListing(listing->GetBlob()->GetData(), listing->GetBlob()->GetSize(), Entries());
}

// Files and folders are registered separately under the same protocol name, so that both kinds of
// path lead to the server classes here.
void RegisterServerProtocol() {
    RegisterFileProtocol(XiString("server"), MakeServerFile);
    RegisterDirProtocol(XiString("server"), MakeServerDir);
}
