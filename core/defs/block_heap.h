#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/defs/source_offset.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"

class XiResBinaryBlockImp;

// The heap of a binary project file: a 12-byte header (magic, free-list
// head, root block) followed by extents packed up to the end of the store.
// A block is a chain of extents read or written as one byte stream; freed
// extents form a free list reused first fit; new space is appended at the
// end. All words are 32-bit little-endian; 0xFFFFFFFF means none.
//
// Nothing read from the store is trusted: every position, size, used count
// and chain link is checked against the store's size before it is followed,
// and chains are walked a bounded number of steps. A damaged store reports
// code 111 once to the error receiver; reads then fail. At most one block at
// a time writes into an extent that is open at the end of the store: a
// second block that needs new space at the end first closes that extent (its
// block continues in a new one).
//
// The store is abstract over the byte medium (a file, or the host's memory);
// it is held by handle by its blocks and by its owner. GUI thread only.
class XiResBinaryDataImp : public XiImp {
    XI_TYPE_KIND(XiResBinaryDataImp, XiImp)

public:
    static constexpr uint32_t kMagic = 0xB1F1A55A;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static constexpr uint32_t kHeaderSize = 12;   // the file header
    static constexpr uint32_t kExtentHeader = 12; // next, size, used

    explicit XiResBinaryDataImp(const XiError& errors);
    ~XiResBinaryDataImp() override;

    XiResBinaryDataImp(const XiResBinaryDataImp&) = delete;
    XiResBinaryDataImp& operator=(const XiResBinaryDataImp&) = delete;

    // The store's medium. Counts are bytes of one item: 1 when the item was
    // written or read whole, else 0. SeekRaw answers 0 on success.
    virtual void GetName(XiString& out) = 0;
    virtual int32_t WriteRaw(const void* buffer, uint32_t count) = 0;
    virtual uint32_t Tell() = 0;
    virtual int32_t SeekRaw(uint32_t position, bool fromEnd) = 0;
    virtual int32_t ReadRaw(void* buffer, uint32_t count) = 0;
    // Mode 0 opens an existing store, mode 1 creates one; false when it
    // cannot be opened (the store has reported why).
    [[nodiscard]] virtual bool Open(int32_t mode) = 0;
    // Pushes written bytes to the medium; false when that fails.
    [[nodiscard]] virtual bool Flush();

    // Opens the store and, when that works, writes (mode 1) or checks the
    // header. A wrong magic reports 101 (string 668) and leaves the store
    // open; a header whose free-list head is not a valid extent reports 111.
    // After a failed check every write is refused (101, string 670).
    void CheckHeader(int32_t mode);
    // True once the header has been written or checked and found sound.
    bool IsHeaderAccepted() const noexcept { return headerAccepted_; }

    // Positioned primitives; false (and a report: 101 with string 669 for
    // reads, 670 for writes) when the medium fails.
    bool Seek(uint32_t position, bool force);
    bool ReadU32(uint32_t& out);
    bool Read(void* buffer, uint32_t count);
    [[nodiscard]] bool WriteU32(uint32_t value);
    [[nodiscard]] bool Write(const void* buffer, uint32_t count);

    // Position of an extent whose data area holds at least minimum - 12
    // bytes: the first free extent whose size is greater than minimum, else
    // a new open-ended extent at the end. kNone on failure.
    uint32_t Allocate(uint32_t minimum);
    // Ends the writing of the extent at position: fixes its size and used
    // words (used counts the header) and returns a large enough rest to the
    // free list. False when a word cannot be read or written.
    bool TrimExtent(uint32_t position, uint32_t used);
    // Puts the whole block that starts at first into the free list.
    bool FreeChain(uint32_t first);

    // Header word 2, the root block's first extent (kNone when none or
    // unreadable).
    uint32_t ReadRootPosition();
    // Makes the block the root block (header word 2).
    bool SetRoot(const XiResBinaryBlockImp& block);
    bool SetRootPosition(uint32_t position);

    // A reading block over the block that starts at position.
    void OpenBlock(XiHandle<XiResBinaryBlockImp>& out, uint32_t position);
    // A writing block with no extent yet.
    void NewBlock(XiHandle<XiResBinaryBlockImp>& out);

    // Bytes in the store (as far as this store has read or written it).
    uint32_t GetStoreSize() const noexcept { return size_; }
    uint32_t GetFreeListHead() const noexcept { return freeHead_; }
    const XiError& GetErrors() const noexcept { return errors_; }
    // The receiver of later reports (a project moves them from the private
    // group of its opening to its own receiver).
    void SetErrors(const XiError& errors) { errors_ = errors; }
    // True once damage has been reported.
    bool IsDamaged() const noexcept { return damaged_; }

    // Reports damage (111, once per store); later reads fail.
    void ReportDamage();
    // True when an extent header fits at position inside the store.
    bool IsExtentPosition(uint32_t position) const noexcept {
        return position != kNone && position >= kHeaderSize && position <= size_ &&
               size_ - position >= kExtentHeader;
    }
    // Most extents a chain of this store can hold; walks stop there.
    uint32_t MaxChainLength() const noexcept { return size_ / kExtentHeader + 1; }

protected:
    // Reports code and the text of the string id (or the fallback, formatted
    // with the store's name) to the receiver.
    void ReportFailure(int32_t code, int32_t stringId);

private:
    friend class XiResBinaryBlockImp;

    bool Resync();
    // Reads count bytes at the position without reporting a failure (the
    // caller then reads again the reporting way); false when they do not come.
    bool ReadQuietly(uint32_t position, void* buffer, uint32_t count);
    [[nodiscard]] bool WriteWordAt(uint32_t position, uint32_t value);
    bool ReadWordAt(uint32_t position, uint32_t& out);

    uint32_t freeHead_ = kNone;                // in-memory copy of header word 1
    XiError errors_;                           // receives the store's failures
    uint32_t current_ = kNone;                 // position of the medium, kNone until the first seek
    uint32_t lastOp_ = 0;                      // 0 none, 1 read, 2 write, 3 seek
    uint32_t size_ = 0;                        // bytes in the store
    bool damaged_ = false;                     // damage has been reported
    bool headerAccepted_ = false;              // the header passed its check; writes allowed
    bool writingHeader_ = false;               // CheckHeader writes the header of a new store
    XiResBinaryBlockImp* openEnded_ = nullptr; // the block writing at the end, not owned
    uint32_t writes_ = 0;                      // writes so far: a reading block's copy is stale after one
};

using XiResBinaryData = XiHandle<XiResBinaryDataImp>;

// The store as a file opened with a sharing mode: exclusive opens deny
// others reading and writing, plain opens deny others writing. The file is
// opened by the constructor and closed by the destructor.
class XiResBinaryFileImp : public XiResBinaryDataImp {
    XI_TYPE_KIND(XiResBinaryFileImp, XiResBinaryDataImp)

public:
    static constexpr int32_t kShareDenyReadWrite = 0x10;
    static constexpr int32_t kShareDenyWrite = 0x20;

    // Mode 0 opens an existing file (exclusive: for update), mode 1 creates
    // or empties one. Failures are reported to the receiver (102 with
    // string 605 when the file does not open, 111 with 735 when its access
    // test fails, and those of CheckHeader).
    XiResBinaryFileImp(const XiString& path, int32_t mode, const XiError& errors, bool exclusive);
    ~XiResBinaryFileImp() override;

    void GetName(XiString& out) override;
    int32_t WriteRaw(const void* buffer, uint32_t count) override;
    uint32_t Tell() override;
    int32_t SeekRaw(uint32_t position, bool fromEnd) override;
    int32_t ReadRaw(void* buffer, uint32_t count) override;
    [[nodiscard]] bool Open(int32_t mode) override;
    [[nodiscard]] bool Flush() override;

    bool IsOpen() const noexcept { return file_ != nullptr; }
    const XiString& GetPath() const noexcept { return path_; }
    // Whether the key opens the project. Files carry no key, so every key does.
    bool VerifyKey(const XiString& key) const noexcept {
        (void)key;
        return true;
    }

private:
    void Close();

    FILE* file_ = nullptr; // the open file, null when not open
    XiString path_;        // as given
    int32_t shareMode_;    // kShareDenyReadWrite or kShareDenyWrite
};

// One block of a store: read (an existing block) or written (a new one) as
// one byte stream over its chain of extents. A written block is finished by
// Finish or, at the latest, by its destructor; its identity (first extent)
// is known after the first write. A single Read spans at most one extent
// boundary, as the writer's single writes do.
class XiResBinaryBlockImp : public XiImp {
    XI_TYPE_OWN(XiResBinaryBlockImp)

public:
    // isNew: a writing block without extent; else a reading block over the
    // block that starts at position (an invalid position reports damage).
    XiResBinaryBlockImp(const XiHandle<XiResBinaryDataImp>& store, bool isNew, uint32_t position);
    ~XiResBinaryBlockImp() override;

    XiResBinaryBlockImp(const XiResBinaryBlockImp&) = delete;
    XiResBinaryBlockImp& operator=(const XiResBinaryBlockImp&) = delete;

    // Reading blocks only: count bytes, or false (at the end, on damage).
    // Most reads are a record's few bytes inside the copy of the current
    // extent, which leave bytes in it: those are copied here, without a call.
    bool Read(void* buffer, uint32_t count) {
        if (count - 1u < 8u && !writing_ && !failed_ && store_.IsSet() && CopyHolds(count)) {
            TakeFromCopy(static_cast<uint8_t*>(buffer), count);
            return true;
        }
        return ReadGeneral(buffer, count);
    }
    // Writing blocks only: false as soon as the store refuses a write.
    [[nodiscard]] bool Write(const void* buffer, uint32_t count);
    // Ends the writing now (the last extent's words, the rest freed); true
    // when every write of the block succeeded. Later writes fail.
    bool Finish();

    // The first extent; kNone while a new block has no data.
    uint32_t GetFirstPosition() const noexcept { return first_; }
    void GetFileName(XiString& out) const;
    // The reading position, to come back to with SeekOffset.
    void MakeOffset(XiResOffset& out) const;
    // Restores a position made by MakeOffset of a block of the same store;
    // false for an offset that does not lie inside this store's extents.
    bool SeekOffset(const XiResOffset& offset);

    // A reading block that has no byte left.
    bool IsAtEnd() const noexcept { return readable_ <= 0 && next_ == XiResBinaryDataImp::kNone; }
    bool IsWriting() const noexcept { return writing_ != 0; }
    bool HasFailed() const noexcept { return failed_; }
    const XiHandle<XiResBinaryDataImp>& GetStore() const noexcept { return store_; }

private:
    friend class XiResBinaryDataImp;

    bool ReadGeneral(void* buffer, uint32_t count);
    // True when the count bytes at position_ lie inside the current copy of
    // the extent, which then still has bytes left.
    bool CopyHolds(uint32_t count) const noexcept {
        return count < static_cast<uint32_t>(std::max(readable_, 0)) &&
               copyStart_ != XiResBinaryDataImp::kNone && copyWrites_ == store_->writes_ &&
               position_ >= copyStart_ && position_ - copyStart_ + count <= copySize_;
    }
    // Copies count bytes at position_ out of the extent's copy (CopyHolds
    // must be true) and moves on past them.
    void TakeFromCopy(uint8_t* to, uint32_t count) noexcept {
        CopySmall(to, copy_.get() + (position_ - copyStart_), count);
        Advance(count);
    }
    // Moves position_ on by count bytes read.
    void Advance(uint32_t count) noexcept {
        position_ += count;
        capacity_ -= static_cast<int32_t>(count);
        readable_ -= static_cast<int32_t>(count);
    }
    // The records' fields are mostly a few bytes: fixed-size copies for those
    // instead of a call of the general copy.
    static void CopySmall(uint8_t* to, const uint8_t* from, uint32_t count) noexcept {
        switch (count) {
        case 1:
            *to = *from;
            return;
        case 2:
            std::memcpy(to, from, 2);
            return;
        case 4:
            std::memcpy(to, from, 4);
            return;
        case 5:
            std::memcpy(to, from, 5);
            return;
        case 8:
            std::memcpy(to, from, 8);
            return;
        default:
            std::memcpy(to, from, count);
        }
    }
    bool LoadExtent(uint32_t extent);
    bool TrimCurrent();
    // The store needs the end of the file: close the open-ended extent.
    void SealOpenExtent();
    [[nodiscard]] bool WriteHere(const uint8_t* bytes, uint32_t count);
    // Reads count bytes at position_ within the current extent: from the
    // copy of the extent in memory, made with one read of the medium at the
    // first read in the extent; the store's own reads when that fails.
    bool ReadInExtent(uint8_t* bytes, uint32_t count);
    bool LoadExtentCopy();

    XiHandle<XiResBinaryDataImp> store_;
    uint32_t first_ = XiResBinaryDataImp::kNone;    // first extent, the block's identity
    uint32_t current_ = XiResBinaryDataImp::kNone;  // extent being read or written
    int32_t capacity_ = 0;                          // bytes left to write in the current extent
    int32_t readable_ = 0;                          // bytes left to read in the current extent
    uint32_t next_ = XiResBinaryDataImp::kNone;     // next extent of the current one
    uint32_t position_ = XiResBinaryDataImp::kNone; // store position of the next byte
    uint8_t openEnded_ = 0;                         // the current extent grows at the end
    uint8_t writing_ = 0;                           // 1 for a new block being written
    uint32_t loaded_ = 0;                           // extents loaded, bounded by the store
    bool failed_ = false;                           // a read or write failed
    bool finished_ = false;                         // a writing block has been finished
    std::unique_ptr<uint8_t[]> copy_;               // the rest of the current extent, read at once
    size_t copySize_ = 0;                           // bytes of copy_ holding the extent
    size_t copyCapacity_ = 0;                       // bytes allocated for copy_
    uint32_t copyStart_ = 0xFFFFFFFF;               // store position of copy_[0]; kNone: no copy
    uint32_t copyWrites_ = 0;                       // the store's writes when the copy was made
};

using XiResBinaryBlock = XiHandle<XiResBinaryBlockImp>;
