#pragma once

#include <cassert>
#include <cstdint>

#include "core/color.h"
#include "core/object.h"
#include "core/string.h"

class XiEditBufferImp;

// Pieces of an edit buffer's text and the index over them.
//
// The text of an edit buffer is a piece table: an ordered list of pieces,
// each naming a run of characters in one of the buffer's two stores (the
// loaded text, or the append-only add buffer). Reading the pieces in order
// yields the text. The pieces are linked into an indexable skip list: on
// each level a piece knows the next piece of that level and the number of
// characters from its own start to that next piece's start (to the end of
// the text when there is none), so a position is found in O(log n) and an
// edit keeps the index exact without renumbering anything. No piece stores
// a text pointer: the add buffer moves when it grows.

// Highest number of levels of a piece (and of every list's header).
constexpr int16_t kXiEditMaxLevels = 16;

// One piece. Plain object, never held by counted handles: the list that
// links it owns it and deletes it through the virtual destructor. Derived
// pieces (of derived buffers) add data of their own and copy it in CopyFrom.
//
// A finger is a piece of height 16 that is never linked; after a Seek it
// holds the search path: on each level l, GetNext(l) is the last piece of
// that level ending at or before the sought position (the header when none)
// and the level's width is that piece's start position in the text.
class XiEditDescriptor : public XiBaseObject {
public:
    // A new, unlinked piece in the add buffer, of length 0. The link arrays
    // have height entries (1 to 16) and are filled by linking.
    XiEditDescriptor(uint32_t offset, int16_t height);
    virtual ~XiEditDescriptor();

    XiEditDescriptor(const XiEditDescriptor&) = delete;
    XiEditDescriptor& operator=(const XiEditDescriptor&) = delete;

    // The colour the editor draws the piece's text in: here the default.
    virtual void GetForeColor(XiColor& out) const;
    // The piece's background, used only when HasBackColor: here white.
    virtual void GetBackColor(XiColor& out) const;
    virtual bool HasBackColor() const;
    // True draws the piece in italics with the bold attribute inverted.
    virtual bool IsEmphasised() const;
    // Copies store, offset and length (a derived piece also its own data);
    // called when a piece is split.
    virtual void CopyFrom(const XiEditDescriptor& other);
    // Called once when a deletion takes every character of the piece,
    // before it is unlinked. Does nothing here.
    virtual void OnRemoved(XiEditBufferImp& buffer);

    // The piece's first character in its store, computed on every call.
    const char* GetText(const XiEditBufferImp& buffer) const;
    void Set(bool inAdd, uint32_t offset, uint32_t length) noexcept {
        inAdd_ = inAdd ? 1 : 0;
        offset_ = offset;
        length_ = length;
    }
    // Makes the piece a run of the loaded text of the given length.
    void SetLoaded(uint32_t length) noexcept {
        inAdd_ = 0;
        length_ = length;
    }

    XiEditDescriptor* GetNext(int32_t level) const noexcept {
        assert(level >= 0 && level < height_);
        return links_[level].next;
    }
    XiEditDescriptor* GetPrev() const noexcept { return prev_; }
    uint32_t GetWidth(int32_t level) const noexcept {
        assert(level >= 0 && level < height_);
        return links_[level].width;
    }
    uint32_t GetLength() const noexcept { return length_; }
    uint32_t GetOffset() const noexcept { return offset_; }
    bool IsInAdd() const noexcept { return inAdd_ != 0; }
    int16_t GetHeight() const noexcept { return height_; }
    // True when every character is white space (an empty piece is blank).
    bool IsBlank(const XiEditBufferImp& buffer) const;

    // Sets next and width of every level to the two values.
    void SetAllLinks(XiEditDescriptor* next, uint32_t width) noexcept;

    // The operations below take the list's finger. REQUIRES for Unlink,
    // SplitFront and the cut, grow and append operations: the finger comes
    // from a Find of a position inside this piece (for LinkAfter: of the
    // position where the piece is to begin). The length changes keep every
    // width of the list exact.

    // Links the piece at the position the finger stands for.
    void LinkAfter(XiEditDescriptor& finger) noexcept;
    // Unlinks the piece; its own links are left as they were.
    void Unlink(XiEditDescriptor& finger) noexcept;
    // Moves the first count characters into piece (which takes this
    // piece's data through CopyFrom), links it just before this piece and
    // returns it. REQUIRES: 0 < count < length.
    XiEditDescriptor* SplitFront(uint32_t count, XiEditDescriptor* piece, XiEditDescriptor& finger) noexcept;
    // Removes count characters from the front; taking all of them first
    // calls OnRemoved.
    void CutFront(XiEditDescriptor& finger, uint32_t count, XiEditBufferImp& buffer);
    // Removes count characters from the end.
    void CutBack(XiEditDescriptor& finger, uint32_t count) noexcept;
    // Extend the piece backwards or forwards over its store.
    void GrowFront(XiEditDescriptor& finger, uint32_t count) noexcept;
    void GrowBack(XiEditDescriptor& finger, uint32_t count) noexcept;
    // Write the characters at store[offset + length] (the add buffer must
    // have room) and lengthen the piece by their number.
    void AppendChar(char c, XiEditBufferImp& buffer, XiEditDescriptor& finger);
    void AppendText(const XiString& text, XiEditBufferImp& buffer, XiEditDescriptor& finger);
    void AppendBytes(const char* bytes, uint32_t count, XiEditBufferImp& buffer, XiEditDescriptor& finger);

    // Finger operations.
    // Fills the search path to position in the list of the header with
    // levels levels; true when a piece holds the position. A position at a
    // piece's end belongs to the next piece; a negative one finds the first.
    bool Seek(XiEditDescriptor& header, int16_t levels, int32_t position) noexcept;
    // The start of the piece found (the text length when none was).
    uint32_t GetFoundPosition() const noexcept { return links_[0].width + links_[0].next->links_[0].width; }
    // The piece found by the last Seek, null at or past the end.
    XiEditDescriptor* GetFound() const noexcept { return links_[0].next->links_[0].next; }

private:
    // Adds delta (wrapping: a negative delta is passed as its two's
    // complement) to the widths that span this piece: its own below its
    // height and the finger's pieces' from its height up.
    void AddToWidths(XiEditDescriptor& finger, uint32_t delta) noexcept;

    struct Link {
        XiEditDescriptor* next; // following piece on the level, null at the end
        uint32_t width;         // characters from this piece's start to next's start (or the text end)
    };

    uint8_t inAdd_ = 1;                // 1: the add buffer holds the characters; 0: the loaded text
    uint32_t offset_;                  // index of the first character in its store
    uint32_t length_ = 0;              // number of characters
    XiEditDescriptor* prev_ = nullptr; // previous piece on level 0 (the header for the first piece)
    Link* links_;                      // height entries, one per level
    int16_t height_;                   // number of levels, 1 to 16
};

// A named piece list: its header, its finger, its level count and its
// pending piece (the add-buffer piece that consecutive typing extends).
// Owned by its buffer through a plain pointer; owns every linked piece, the
// header, the finger, and the pending piece while that is not linked.
//
// States: empty (no header; after construction), usable (after Init),
// emptied again by Clear. Invariants of a usable list: the level-0 pieces
// spell the text; every linked piece has at least one character, except a
// pending piece linked by an insertion of empty text; while the pending
// piece is not linked its length is 0 and pendingPos is -1; while it is
// linked pendingPos is its start.
class XiDescriptorListInfo : public XiBaseObject {
public:
    explicit XiDescriptorListInfo(const XiString& name);
    virtual ~XiDescriptorListInfo();

    XiDescriptorListInfo(const XiDescriptorListInfo&) = delete;
    XiDescriptorListInfo& operator=(const XiDescriptorListInfo&) = delete;

    // Makes the header, the finger and an unlinked pending piece, through
    // the buffer's MakeDescriptor; nothing when the list already has them.
    void Init(XiEditBufferImp& buffer);
    // Deletes every piece and starts afresh with a new pending piece;
    // nothing when the list was never initialised.
    void Clear(XiEditBufferImp& buffer);
    // Seeks the finger to position; afterwards the finger's GetFound is the
    // piece that holds it (null at or past the end) and GetFoundPosition its
    // start. REQUIRES: Init.
    bool Find(int32_t position) noexcept {
        assert(header_ != nullptr);
        return finger_->Seek(*header_, levels_, position);
    }
    // The level when the list already has that many; else the list grows
    // by one level and the new count is returned.
    int16_t AdjustLevel(int16_t level) noexcept;
    // Rebuilds this list (which must be empty) from the other's pieces,
    // joining every run of pieces that continue each other in one store;
    // the pending piece is left empty and unlinked.
    void CopyFrom(XiEditBufferImp& buffer, const XiDescriptorListInfo& other);
    // Moves the other list's pieces, header, finger and pending state into
    // this list, which must be empty; the other is left empty.
    void TakeOver(XiDescriptorListInfo& other) noexcept;

    const XiString& GetName() const noexcept { return name_; }
    XiEditDescriptor* GetHeader() const noexcept { return header_; }
    XiEditDescriptor* GetFinger() const noexcept { return finger_; }
    int16_t GetLevels() const noexcept { return levels_; }
    XiEditDescriptor* GetPending() const noexcept { return pending_; }
    int32_t GetPendingPos() const noexcept { return pendingPos_; }
    void SetPending(XiEditDescriptor* pending) noexcept { pending_ = pending; }
    void SetPendingPos(int32_t position) noexcept { pendingPos_ = position; }

private:
    // Deletes every linked piece and resets the header's links.
    void DeletePieces() noexcept;

    XiString name_;                       // the buffer selects lists by index and name
    XiEditDescriptor* header_ = nullptr;  // head of the skip list (height 16); null until Init
    XiEditDescriptor* finger_ = nullptr;  // search path of the last Find (height 16)
    int16_t levels_ = 1;                  // levels in use, 1 to 16
    XiEditDescriptor* pending_ = nullptr; // the piece that typing extends
    int32_t pendingPos_ = 0;              // start of the linked pending piece, -1 while unlinked
};

// A piece height from 1 to 16: each further level with probability 1/2,
// from one process-wide bit source seeded once.
int16_t XiEditRandomLevel() noexcept;
// Starts the level generator afresh from seed (it seeds itself from the
// clock at its first use), so that a run can be repeated piece for piece.
// The generator draws from plat::Rand, which other users share.
void XiEditSeedRandomLevel(uint32_t seed) noexcept;
