/*
 * Keeps byte blocks in one seekable medium addressed by 32-bit positions. A header holds a magic
 * word, the head of the free list and a root position; behind it lie extents that each begin with
 * three words: next, size and used. A block is a chain of extents that it requests from the store
 * while being written and follows while being read. The blocks share the store's position, so they
 * seek before touching it, and the store's count of writes tells them when their own copies are
 * stale. An extent appended at the end stays open-ended, with size 0, until it is trimmed.
 */
#include "core/defs/block_heap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/file_share.h"

namespace {

constexpr uint32_t kNone = XiResBinaryDataImp::kNone;
constexpr uint32_t kExtentHeader = XiResBinaryDataImp::kExtentHeader;

// A split leaves a free rest only when it can hold a header and some data.
constexpr uint32_t kSmallestRest = 16;

// Message ids of the store's reports.

void PutU32(uint8_t* out, uint32_t value) {
    // Lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t GetU32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

} // namespace

// ---- store ----

XiResBinaryDataImp::XiResBinaryDataImp(const XiError& errors) : errors_(errors) {}

XiResBinaryDataImp::~XiResBinaryDataImp() = default;

bool XiResBinaryDataImp::Flush() {
    return true;
}

void XiResBinaryDataImp::ReportFailure(int32_t code, int32_t stringId) {
    if (errors_.IsEmpty())
        return;
    XiString name;
    GetName(name);
    XiString message;
    LookupMessage(message, stringId, name);
    errors_->Report(code, message);
}

void XiResBinaryDataImp::ReportDamage() {
    // The flag is never cleared here, so a damaged store is reported once however many walks run
    // into it.
    if (damaged_)
        return;
    damaged_ = true;
    ReportFailure(kXiErrDamaged, kXiMsgBinaryResourceInvalid);
}

// Opens the medium and checks its header; mode 1 first writes an empty one, which then passes
// through the same check. Every early return leaves headerAccepted_ false, and Write refuses while
// it is.
void XiResBinaryDataImp::CheckHeader(int32_t mode) {
    // Until the header has been checked, the medium may hold anything: a
    // foreign file that fails the check is never written into.
    headerAccepted_ = false;
    if (!Open(mode))
        return;
    current_ = kNone;
    lastOp_ = 0;
    size_ = 0;
    if (SeekRaw(0, true) == 0) {
        const uint32_t end = Tell();
        size_ = end == kNone ? 0 : end;
    }
    if (mode == 1) {
        // Write would refuse these three words because the header is not accepted yet; the flag
        // lets just them through.
        writingHeader_ = true;
        const bool written = Seek(0, true) && WriteU32(kMagic) && WriteU32(kNone) && WriteU32(kNone);
        writingHeader_ = false;
        if (!written)
            return;
        freeHead_ = kNone;
    }
    uint32_t magic = 0;
    if (!Seek(0, true) || !ReadU32(magic))
        return;
    if (magic != kMagic) {
        ReportFailure(kXiErrContent, kXiMsgBinaryResourceInvalid);
        return;
    }
    uint32_t head = kNone;
    uint32_t root = kNone;
    if (size_ < kHeaderSize || !ReadU32(head) || !ReadU32(root)) {
        ReportDamage();
        return;
    }
    // Either word may be kNone, for an empty free list or no root. One bad word drops the free
    // list in memory, so Allocate does not start from it.
    if ((head != kNone && !IsExtentPosition(head)) || (root != kNone && !IsExtentPosition(root))) {
        ReportDamage();
        head = kNone;
    }
    freeHead_ = head;
    // Damage blocks writing only; Read does not look at this flag.
    headerAccepted_ = !damaged_;
}

// Moves the medium only when needed, or when force asks for it. Read and Write use current_ as the
// known position; kNone means unknown, and both then fail until a seek succeeds.
bool XiResBinaryDataImp::Seek(uint32_t position, bool force) {
    if (!force && position == current_ && position != kNone) {
        // The medium is already there; a pending switch between reading and
        // writing still needs its real seek, so the last operation stays.
        return true;
    }
    // lastOp_ is 1 after a read, 2 after a write, 3 after a seek and 0 after opening.
    lastOp_ = 3;
    if (position == kNone || SeekRaw(position, false) != 0) {
        current_ = kNone;
        return false;
    }
    current_ = position;
    return true;
}

// A stdio update stream needs a positioning call between writing and reading. The forced seek to
// the same place is that call, as an unforced one would be skipped.
bool XiResBinaryDataImp::Resync() {
    return current_ != kNone && Seek(current_, true);
}

// Reads like Seek and Read together but reports nothing, because LoadExtentCopy treats a failure
// as having no copy and its caller then reads the ordinary way.
bool XiResBinaryDataImp::ReadQuietly(uint32_t position, void* buffer, uint32_t count) {
    if (lastOp_ == 2 && !Resync())
        return false;
    if (!Seek(position, false) || count > kNone - current_ || ReadRaw(buffer, count) != 1) {
        current_ = kNone;
        return false;
    }
    current_ += count;
    lastOp_ = 1;
    return true;
}

bool XiResBinaryDataImp::Read(void* buffer, uint32_t count) {
    // Must be answered here: fread of zero bytes returns 0, which would count as a failure.
    if (count == 0)
        return true;
    bool ok = lastOp_ != 2 || Resync();
    ok = ok && current_ != kNone && count <= kNone - current_ && ReadRaw(buffer, count) == 1;
    if (!ok) {
        current_ = kNone;
        ReportFailure(kXiErrContent, kXiMsgBinaryReadFailed);
        return false;
    }
    current_ += count;
    lastOp_ = 1;
    return true;
}

bool XiResBinaryDataImp::ReadU32(uint32_t& out) {
    uint8_t bytes[4];
    if (!Read(bytes, 4))
        return false;
    out = GetU32(bytes);
    return true;
}

bool XiResBinaryDataImp::Write(const void* buffer, uint32_t count) {
    // Counted before the checks, so even a failed write, which may have changed some bytes, makes
    // the blocks' extent copies stale.
    ++writes_;
    if (!headerAccepted_ && !writingHeader_) {
        ReportFailure(kXiErrContent, kXiMsgBinaryWriteFailed);
        return false;
    }
    if (lastOp_ == 1 && !Resync()) {
        ReportFailure(kXiErrContent, kXiMsgBinaryWriteFailed);
        return false;
    }
    if (count == 0)
        return true;
    // Positions are 32-bit words: the store cannot grow past 4 GiB.
    if (current_ == kNone || count >= kNone - current_ || WriteRaw(buffer, count) != 1) {
        current_ = kNone;
        ReportFailure(kXiErrContent, kXiMsgBinaryWriteFailed);
        return false;
    }
    // The check above keeps the end below kNone, which therefore never occurs as a real position:
    // 10 bytes short of kNone, 9 more are accepted and 10 are refused.
    current_ += count;
    size_ = std::max(size_, current_);
    lastOp_ = 2;
    return true;
}

bool XiResBinaryDataImp::WriteU32(uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    return Write(bytes, 4);
}

// Leaves the position just behind the word, so a following ReadU32 gets the next one. Allocate and
// LoadExtent read extent headers this way, and TrimExtent relies on the same effect of
// WriteWordAt.
bool XiResBinaryDataImp::ReadWordAt(uint32_t position, uint32_t& out) {
    return Seek(position, false) && ReadU32(out);
}

bool XiResBinaryDataImp::WriteWordAt(uint32_t position, uint32_t value) {
    return Seek(position, false) && WriteU32(value);
}

// Takes the first free extent that is large enough, else appends an open-ended one at the end;
// kNone on failure. The minimum includes the extent header. A free extent is handed out whole, and
// its surplus returns when the block trims it.
uint32_t XiResBinaryDataImp::Allocate(uint32_t minimum) {
    uint32_t previous = kNone;
    uint32_t extent = freeHead_;
    uint32_t steps = 0;
    while (extent != kNone) {
        uint32_t next = kNone;
        uint32_t size = 0;
        // The step limit ends the walk if the links form a circle.
        const bool valid = IsExtentPosition(extent) && ++steps <= MaxChainLength() &&
                           ReadWordAt(extent, next) && ReadU32(size) && size >= kExtentHeader &&
                           size <= size_ - extent && (next == kNone || IsExtentPosition(next));
        if (!valid) {
            // Cut the list before the bad link so that later allocations do
            // not meet it again; the extents behind it are lost, not reused.
            // Damage is reported already; should the cut itself fail, the
            // next walk meets the bad link again and stops there as well.
            ReportDamage();
            if (previous == kNone) {
                freeHead_ = kNone;
                (void)WriteWordAt(4, kNone);
            } else {
                (void)WriteWordAt(previous, kNone);
            }
            break;
        }
        // The size must exceed the minimum: for a minimum of 32, an extent of 32 is passed over
        // and one of 33 is taken.
        if (static_cast<int32_t>(size) > static_cast<int32_t>(minimum)) {
            // The extent becomes the last of its block's chain, so its link into the free list
            // must go.
            if (!WriteWordAt(extent, kNone))
                return kNone;
            if (previous == kNone) {
                freeHead_ = next;
                if (!WriteWordAt(4, next))
                    return kNone;
            } else if (!WriteWordAt(previous, next)) {
                return kNone;
            }
            return extent;
        }
        previous = extent;
        extent = next;
    }

    // An open-ended extent reaches to the end of the store, so it needs a fixed size before
    // anything is placed behind it. Its owner continues in a new extent at its next write.
    if (openEnded_)
        openEnded_->SealOpenExtent();
    // This bypasses Seek, so lastOp_ and current_ have to be kept up by hand.
    lastOp_ = 3;
    if (SeekRaw(0, true) != 0) {
        current_ = kNone;
        return kNone;
    }
    const uint32_t end = Tell();
    if (end == kNone || end < kHeaderSize || end >= kNone - kExtentHeader) {
        current_ = kNone;
        return kNone;
    }
    current_ = end;
    if (!WriteU32(kNone) || !WriteU32(0) || !WriteU32(0))
        return kNone;
    return end;
}

// Records that an extent uses its first used bytes, header included, and puts a large enough
// remainder on the free list. Of size 100 with 60 used, 40 bytes become a free extent; with 90
// used, the remaining 10 are too few and stay attached.
bool XiResBinaryDataImp::TrimExtent(uint32_t position, uint32_t used) {
    uint32_t size = 0;
    if (!IsExtentPosition(position) || used < kExtentHeader || !ReadWordAt(position + 4, size))
        return false;
    // An open-ended extent gets its final size here, equal to its used bytes, so nothing is left
    // to split off.
    if (size == 0)
        return WriteWordAt(position + 4, used) && WriteU32(used);
    if (used > size)
        return false;
    if (size - used < kSmallestRest)
        return WriteWordAt(position + 8, used);
    const uint32_t rest = position + used;
    if (!WriteWordAt(position + 4, used) || !WriteU32(used))
        return false;
    if (!WriteWordAt(rest, freeHead_) || !WriteU32(size - used))
        return false;
    freeHead_ = rest;
    return WriteWordAt(4, rest);
}

// Puts a whole chain in front of the free list: chain A, B and free list C, D become A, B, C, D.
// The walk to the last extent comes before any write, so a bad link leaves the free list as it
// was.
bool XiResBinaryDataImp::FreeChain(uint32_t first) {
    uint32_t extent = first;
    uint32_t steps = 0;
    for (;;) {
        uint32_t next = kNone;
        if (!IsExtentPosition(extent) || ++steps > MaxChainLength()) {
            ReportDamage();
            return false;
        }
        if (!ReadWordAt(extent, next))
            return false;
        if (next == kNone)
            break;
        extent = next;
    }
    if (!WriteWordAt(extent, freeHead_))
        return false;
    freeHead_ = first;
    return WriteWordAt(4, first);
}

uint32_t XiResBinaryDataImp::ReadRootPosition() {
    uint32_t root = kNone;
    if (!ReadWordAt(8, root))
        return kNone;
    if (root != kNone && !IsExtentPosition(root)) {
        ReportDamage();
        return kNone;
    }
    return root;
}

// The first extent of a block never changes while it is written, so the root can be set before the
// block is finished, but not before its first bytes have been given an extent.
bool XiResBinaryDataImp::SetRoot(const XiResBinaryBlockImp& block) {
    return SetRootPosition(block.GetFirstPosition());
}

bool XiResBinaryDataImp::SetRootPosition(uint32_t position) {
    return WriteWordAt(8, position);
}

void XiResBinaryDataImp::OpenBlock(XiHandle<XiResBinaryBlockImp>& out, uint32_t position) {
    out = XiHandle<XiResBinaryBlockImp>(
        new XiResBinaryBlockImp(XiHandle<XiResBinaryDataImp>(this), false, position));
}

void XiResBinaryDataImp::NewBlock(XiHandle<XiResBinaryBlockImp>& out) {
    out = XiHandle<XiResBinaryBlockImp>(
        new XiResBinaryBlockImp(XiHandle<XiResBinaryDataImp>(this), true, kNone));
}

// ---- file store ----

XiResBinaryFileImp::XiResBinaryFileImp(const XiString& path, int32_t mode, const XiError& errors,
                                       bool exclusive)
    : XiResBinaryDataImp(errors), path_(path), shareMode_(exclusive ? kShareDenyReadWrite : kShareDenyWrite) {
    // Called here and not in the base constructor, where the virtual Open, SeekRaw and GetName
    // would not reach this class. A failure is only reported; the object still exists.
    CheckHeader(mode);
}

XiResBinaryFileImp::~XiResBinaryFileImp() {
    Close();
}

void XiResBinaryFileImp::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void XiResBinaryFileImp::GetName(XiString& out) {
    out = path_;
}

int32_t XiResBinaryFileImp::WriteRaw(const void* buffer, uint32_t count) {
    if (!file_)
        return 0;
    // One item of count bytes, so the result is 1 for everything or 0 for anything less, which is
    // what Write compares with.
    return static_cast<int32_t>(std::fwrite(buffer, count, 1, file_));
}

uint32_t XiResBinaryFileImp::Tell() {
    if (!file_)
        return kNone;
    const long position = std::ftell(file_);
    if (position < 0 || static_cast<unsigned long>(position) >= kNone)
        return kNone;
    return static_cast<uint32_t>(position);
}

int32_t XiResBinaryFileImp::SeekRaw(uint32_t position, bool fromEnd) {
    if (!file_)
        return -1;
    return std::fseek(file_, static_cast<long>(position), fromEnd ? SEEK_END : SEEK_SET) == 0 ? 0 : -1;
}

int32_t XiResBinaryFileImp::ReadRaw(void* buffer, uint32_t count) {
    if (!file_)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, count, 1, file_));
}

bool XiResBinaryFileImp::Flush() {
    return file_ && std::fflush(file_) == 0;
}

bool XiResBinaryFileImp::Open(int32_t mode) {
    Close();
    const char* how = nullptr;
    int share = shareMode_ == kShareDenyReadWrite ? plat::kShareDenyReadWrite : plat::kShareDenyWrite;
    // Exclusive sharing opens an existing file for writing too; without it, mode 0 can only read.
    if (mode == 0 && shareMode_ == kShareDenyReadWrite) {
        how = "r+b";
    } else if (mode == 0) {
        how = "rb";
        share = plat::kShareDenyWrite;
    } else if (mode == 1) {
        // Empties an existing file. Reading is needed as well, since CheckHeader and TrimExtent
        // read back what was written.
        how = "w+b";
    }
    if (how)
        file_ = plat::OpenShared(path_.c_str(), how, share);
    if (!file_) {
        ReportFailure(kXiErrNotFound, kXiMsgCannotOpenFile);
        return false;
    }
    if (!plat::CanAccess(path_.c_str(), mode == 1)) {
        Close();
        ReportFailure(kXiErrDamaged, kXiMsgFileInUse);
        return false;
    }
    return true;
}

// ---- block ----

XiResBinaryBlockImp::XiResBinaryBlockImp(const XiHandle<XiResBinaryDataImp>& store, bool isNew,
                                         uint32_t position)
    : store_(store), writing_(isNew ? 1 : 0) {
    // A new block takes no extent until its first bytes arrive, so one that stays empty uses no
    // space.
    if (isNew || store_.IsEmpty())
        return;
    first_ = position;
    if (!LoadExtent(position))
        failed_ = true;
}

XiResBinaryBlockImp::~XiResBinaryBlockImp() {
    // The result is lost here; a caller that must know whether the block is complete calls Finish
    // itself.
    if (writing_ && !finished_)
        Finish();
    if (store_.IsSet() && store_->openEnded_ == this)
        store_->openEnded_ = nullptr;
}

// Makes an extent the current one and sets the position to its first data byte. The end of the
// chain, kNone, is a success with nothing to read.
bool XiResBinaryBlockImp::LoadExtent(uint32_t extent) {
    openEnded_ = 0;
    if (extent == kNone) {
        current_ = next_ = position_ = kNone;
        capacity_ = readable_ = 0;
        return true;
    }
    XiResBinaryDataImp& store = *store_;
    // Counts the extents loaded since opening or the last SeekOffset, so a chain that runs in a
    // circle ends as damage.
    if (!store.IsExtentPosition(extent) || ++loaded_ > store.MaxChainLength()) {
        store.ReportDamage();
        return false;
    }
    uint32_t next = kNone;
    uint32_t size = 0;
    uint32_t used = 0;
    if (!store.ReadWordAt(extent, next) || !store.ReadU32(size) || !store.ReadU32(used))
        return false;

    const uint32_t room = store.GetStoreSize() - extent; // bytes from the extent to the end
    int32_t readable = 0;
    // Only readers check these words: a newly allocated extent has no valid used count until it is
    // trimmed.
    if (!writing_) {
        const bool validNext = next == kNone || store.IsExtentPosition(next);
        const bool validSize = size == 0 || (size >= kExtentHeader && size <= room);
        const uint32_t limit = size == 0 ? room : size;
        // An extent with a successor was filled, so its size counts; the last one ends at its used
        // count. With size 50 and used 30, the data ends at byte 50 or at byte 30 of the extent.
        const bool validUsed = next != kNone ? size != 0 : (used >= kExtentHeader && used <= limit);
        if (!validNext || !validSize || !validUsed) {
            store.ReportDamage();
            return false;
        }
        readable = static_cast<int32_t>((next != kNone ? size : used) - kExtentHeader);
    }
    current_ = extent;
    next_ = next;
    position_ = extent + kExtentHeader;
    readable_ = readable;
    if (size != 0) {
        capacity_ = static_cast<int32_t>(std::min<uint32_t>(size - kExtentHeader, INT32_MAX));
    } else {
        openEnded_ = 1;
        capacity_ = INT32_MAX;
        if (writing_)
            store.openEnded_ = this;
    }
    return true;
}

bool XiResBinaryBlockImp::WriteHere(const uint8_t* bytes, uint32_t count) {
    if (count == 0)
        return true;
    // Other blocks and free list updates move the shared position, so it is set again each time.
    if (!store_->Seek(position_, false) || !store_->Write(bytes, count))
        return false;
    position_ += count;
    if (!openEnded_)
        capacity_ -= static_cast<int32_t>(count);
    return true;
}

bool XiResBinaryBlockImp::Write(const void* buffer, uint32_t count) {
    if (!writing_ || finished_ || failed_ || store_.IsEmpty())
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t here = 0;
    if (current_ != kNone && (openEnded_ || capacity_ >= 1)) {
        // With 10 bytes of room and 25 to write, 10 go here and 15 go to a new extent.
        here = openEnded_ ? count : std::min<uint32_t>(count, static_cast<uint32_t>(capacity_));
        if (!WriteHere(bytes, here)) {
            failed_ = true;
            return false;
        }
    }
    if (here == count)
        return true;

    const uint32_t rest = count - here;
    // The full extent is trimmed while current_ still names it, and the limit keeps the rest plus
    // a header from wrapping around.
    if (rest >= kNone - kExtentHeader || (current_ != kNone && !TrimCurrent())) {
        failed_ = true;
        return false;
    }
    const uint32_t extent = store_->Allocate(rest + kExtentHeader);
    if (extent == kNone) {
        failed_ = true;
        return false;
    }
    if (first_ != kNone) {
        if (!store_->WriteWordAt(current_, extent)) {
            failed_ = true;
            return false;
        }
    } else {
        first_ = extent;
    }
    // The new extent must take the whole rest, so one write touches two extents at most.
    if (!LoadExtent(extent) || (!openEnded_ && static_cast<uint32_t>(capacity_) < rest) ||
        !WriteHere(bytes + here, rest)) {
        failed_ = true;
        return false;
    }
    return true;
}

// Fixes the current extent's used count, header included, and leaves no room in it, so a later
// Write must allocate.
bool XiResBinaryBlockImp::TrimCurrent() {
    if (current_ == kNone)
        return true;
    const bool ok = store_->TrimExtent(current_, position_ - current_);
    if (store_->openEnded_ == this)
        store_->openEnded_ = nullptr;
    openEnded_ = 0;
    capacity_ = 0;
    return ok;
}

// Called by the store when another block needs the end of the medium; a failure shows in this
// block's next Write or in Finish.
void XiResBinaryBlockImp::SealOpenExtent() {
    if (!TrimCurrent())
        failed_ = true;
}

bool XiResBinaryBlockImp::Finish() {
    if (!writing_ || finished_)
        return !failed_;
    finished_ = true;
    if (store_.IsSet() && !TrimCurrent())
        failed_ = true;
    return !failed_;
}

bool XiResBinaryBlockImp::ReadGeneral(void* buffer, uint32_t count) {
    if (writing_ || failed_ || store_.IsEmpty())
        return false;
    if (count == 0)
        return true;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // Most reads lie inside the extent's copy and leave bytes in the extent.
    if (CopyHolds(count)) {
        TakeFromCopy(bytes, count);
        return true;
    }
    const uint32_t here = std::min<uint32_t>(count, readable_ > 0 ? static_cast<uint32_t>(readable_) : 0);
    if (here > 0) {
        if (!ReadInExtent(bytes, here)) {
            failed_ = true;
            return false;
        }
        Advance(here);
    }
    // The next extent is loaded as soon as this one is used up, even if the request is already
    // met, so a bad link can fail a read whose own bytes were all there.
    if (readable_ <= 0 && !LoadExtent(next_)) {
        failed_ = true;
        return false;
    }
    if (here == count)
        return true;
    const uint32_t rest = count - here;
    // The rest must lie in this one extent, just as Write places it. Running out of data answers
    // false without marking the block failed.
    if (readable_ < 0 || rest > static_cast<uint32_t>(readable_))
        return false;
    if (!ReadInExtent(bytes + here, rest)) {
        failed_ = true;
        return false;
    }
    Advance(rest);
    return true;
}

// Copies the unread data of the current extent into memory. The start is cleared first, so a
// failure leaves no copy that looks valid.
bool XiResBinaryBlockImp::LoadExtentCopy() {
    copyStart_ = kNone;
    if (readable_ <= 0)
        return false;
    const size_t size = static_cast<size_t>(readable_);
    if (size > copyCapacity_) {
        // Not zeroed: the read fills every byte that is used.
        copy_.reset(new uint8_t[size]);
        copyCapacity_ = size;
    }
    copySize_ = size;
    if (!store_->ReadQuietly(position_, copy_.get(), static_cast<uint32_t>(readable_))) {
        copySize_ = 0;
        return false;
    }
    copyStart_ = position_;
    copyWrites_ = store_->writes_;
    return true;
}

bool XiResBinaryBlockImp::ReadInExtent(uint8_t* bytes, uint32_t count) {
    auto covered = [&] {
        // The copy counts only while the store has seen no write since; the position is compared
        // before the subtraction, which could otherwise wrap.
        return copyStart_ != kNone && copyWrites_ == store_->writes_ && position_ >= copyStart_ &&
               position_ - copyStart_ + count <= copySize_;
    };
    if (covered() || (LoadExtentCopy() && covered())) {
        std::memcpy(bytes, copy_.get() + (position_ - copyStart_), count);
        return true;
    }
    // Without a usable copy this reads directly, and here a failure is reported.
    return store_->Seek(position_, false) && store_->Read(bytes, count);
}

void XiResBinaryBlockImp::GetFileName(XiString& out) const {
    if (store_.IsEmpty())
        out.Empty();
    else
        store_->GetName(out);
}

void XiResBinaryBlockImp::MakeOffset(XiResOffset& out) const {
    out = XiResOffset(new XiResOffsetBinaryImp(first_, current_, position_));
}

bool XiResBinaryBlockImp::SeekOffset(const XiResOffset& offset) {
    if (writing_ || store_.IsEmpty() || !offset.HoldsKind<XiResOffsetBinaryImp>())
        return false;
    const auto* binary = static_cast<const XiResOffsetBinaryImp*>(offset.Get());
    // A successful seek makes a block readable again after an earlier failure.
    loaded_ = 0;
    failed_ = false;
    first_ = binary->GetFirstExtent();
    if (!LoadExtent(binary->GetCurrentExtent())) {
        failed_ = true;
        return false;
    }
    if (current_ == kNone)
        return true;
    const uint32_t start = current_ + kExtentHeader;
    const uint32_t position = binary->GetDataPosition();
    // The position just behind the last byte is allowed: with start 500 and 40 readable bytes, 540
    // passes and 541 fails.
    if (position < start || position - start > static_cast<uint32_t>(readable_)) {
        failed_ = true;
        return false;
    }
    const int32_t distance = static_cast<int32_t>(position - start);
    position_ = position;
    capacity_ -= distance;
    readable_ -= distance;
    return true;
}
