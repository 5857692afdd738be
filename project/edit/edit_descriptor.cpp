/*
 * Maintains the pieces of a text as a skip list whose links count characters, and edits that list
 * in place. An edit starts with the list's Find, in which Seek leaves in the finger, for each
 * level, the last node before the position and where that node starts. Linking, unlinking and
 * length changes then use this path to correct just the widths that span the spot. The path serves
 * edits at that position; an edit elsewhere needs a new Find. Heights of new pieces come from a
 * shared random bit source.
 */
#include "project/edit/edit_descriptor.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/os/crt.h"
#include "project/edit/edit_buffer.h"

// ---- XiEditDescriptor ----

XiEditDescriptor::XiEditDescriptor(uint32_t offset, int16_t height)
    : offset_(offset), links_(new Link[height]), height_(height) {
    assert(height >= 1 && height <= kXiEditMaxLevels);
}

XiEditDescriptor::~XiEditDescriptor() {
    delete[] links_;
}

void XiEditDescriptor::GetForeColor(XiColor& out) const {
    out.Set(kXiColorDefault);
}

void XiEditDescriptor::GetBackColor(XiColor& out) const {
    out.Set(0xFFFFFF);
}

bool XiEditDescriptor::HasBackColor() const {
    return false;
}

bool XiEditDescriptor::IsEmphasised() const {
    return false;
}

void XiEditDescriptor::CopyFrom(const XiEditDescriptor& other) {
    inAdd_ = other.inAdd_;
    offset_ = other.offset_;
    length_ = other.length_;
}

void XiEditDescriptor::OnRemoved(XiEditBufferImp&) {}

const char* XiEditDescriptor::GetText(const XiEditBufferImp& buffer) const {
    return buffer.GetStore(inAdd_ != 0) + offset_;
}

bool XiEditDescriptor::IsBlank(const XiEditBufferImp& buffer) const {
    const char* text = GetText(buffer);
    for (uint32_t i = 0; i < length_; ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

void XiEditDescriptor::SetAllLinks(XiEditDescriptor* next, uint32_t width) noexcept {
    for (int16_t l = 0; l < height_; ++l)
        links_[l] = Link{next, width};
}

void XiEditDescriptor::LinkAfter(XiEditDescriptor& finger) noexcept {
    Link* path = finger.links_;
    uint32_t start = path[0].width + path[0].next->links_[0].width;
    // Links above the piece's height pass over it and only grow. This includes levels not yet in
    // use, where the header's width stays the whole text length, ready for AdjustLevel to open
    // them.
    for (int16_t l = kXiEditMaxLevels - 1; l >= height_; --l)
        path[l].next->links_[l].width += length_;
    // Each link that crossed start is cut in two. With a predecessor at 0 of width 10 and a new
    // piece of 3 characters at 4, the new width is 10 + 0 - 4 + 3 = 9 and the predecessor's
    // becomes 4.
    for (int16_t l = height_ - 1; l >= 0; --l) {
        Link& pred = path[l].next->links_[l];
        links_[l].width = pred.width + path[l].width - start + length_;
        pred.width = start - path[l].width;
        links_[l].next = pred.next;
        pred.next = this;
    }
    if (links_[0].next)
        links_[0].next->prev_ = this;
    prev_ = path[0].next;
}

void XiEditDescriptor::Unlink(XiEditDescriptor& finger) noexcept {
    Link* path = finger.links_;
    for (int16_t l = kXiEditMaxLevels - 1; l >= height_; --l)
        path[l].next->links_[l].width -= length_;
    // The predecessor takes over the piece's span without its characters: widths 4 and 9 around a
    // length of 3 give 4 + 9 - 3 = 10. The piece is not deleted; that is left to the caller.
    for (int16_t l = height_ - 1; l >= 0; --l) {
        Link& pred = path[l].next->links_[l];
        assert(pred.next == this);
        pred.width += links_[l].width - length_;
        pred.next = links_[l].next;
    }
    if (links_[0].next)
        links_[0].next->prev_ = prev_;
}

void XiEditDescriptor::AddToWidths(XiEditDescriptor& finger, uint32_t delta) noexcept {
    for (int16_t l = 0; l < height_; ++l)
        links_[l].width += delta;
    for (int16_t l = height_; l < kXiEditMaxLevels; ++l)
        finger.links_[l].next->links_[l].width += delta;
}

XiEditDescriptor* XiEditDescriptor::SplitFront(uint32_t count, XiEditDescriptor* piece,
                                               XiEditDescriptor& finger) noexcept {
    assert(count > 0 && count < length_);
    piece->CopyFrom(*this);
    piece->length_ = count;
    offset_ += count;
    length_ -= count;
    // The count is first taken out of the widths as if deleted, and LinkAfter adds it back with
    // the new piece. Splitting 4 characters off a piece at offset 100 of length 10 gives 100/4 and
    // 104/6.
    AddToWidths(finger, 0u - count);
    piece->LinkAfter(finger);
    return piece;
}

void XiEditDescriptor::CutFront(XiEditDescriptor& finger, uint32_t count, XiEditBufferImp& buffer) {
    assert(count <= length_);
    // OnRemoved runs while offset and length still name the characters. The emptied piece stays
    // linked until the caller unlinks it.
    if (count >= length_)
        OnRemoved(buffer);
    offset_ += count;
    length_ -= count;
    AddToWidths(finger, 0u - count);
}

void XiEditDescriptor::CutBack(XiEditDescriptor& finger, uint32_t count) noexcept {
    assert(count <= length_);
    length_ -= count;
    AddToWidths(finger, 0u - count);
}

void XiEditDescriptor::GrowFront(XiEditDescriptor& finger, uint32_t count) noexcept {
    assert(count <= offset_);
    offset_ -= count;
    length_ += count;
    AddToWidths(finger, count);
}

void XiEditDescriptor::GrowBack(XiEditDescriptor& finger, uint32_t count) noexcept {
    length_ += count;
    AddToWidths(finger, count);
}

void XiEditDescriptor::AppendChar(char c, XiEditBufferImp& buffer, XiEditDescriptor& finger) {
    buffer.GetStore(inAdd_ != 0)[offset_ + length_] = c;
    length_ += 1;
    AddToWidths(finger, 1);
}

void XiEditDescriptor::AppendText(const XiString& text, XiEditBufferImp& buffer, XiEditDescriptor& finger) {
    AppendBytes(text.c_str(), static_cast<uint32_t>(text.GetLength()), buffer, finger);
}

void XiEditDescriptor::AppendBytes(const char* bytes, uint32_t count, XiEditBufferImp& buffer,
                                   XiEditDescriptor& finger) {
    if (count > 0)
        std::memcpy(buffer.GetStore(inAdd_ != 0) + offset_ + length_, bytes, count);
    length_ += count;
    AddToWidths(finger, count);
}

bool XiEditDescriptor::Seek(XiEditDescriptor& header, int16_t levels, int32_t position) noexcept {
    // Every level starts at the header, also those the search below does not visit, since linking
    // and width changes walk all 16.
    SetAllLinks(&header, 0);
    XiEditDescriptor* node = &header;
    const int64_t pos = position;
    for (int16_t l = levels - 1; l >= 0; --l) {
        Link& path = links_[l];
        for (;;) {
            const Link& link = node->links_[l];
            // A piece is stepped past only if it ends at or before the position. With pieces of 5
            // and 3 characters, position 4 finds the first and position 5 the second. The 64-bit
            // sum keeps a negative position from being compared as a large unsigned one.
            if (!link.next || pos < int64_t{path.width} + link.width + link.next->length_)
                break;
            path.width += link.width;
            node = link.next;
        }
        path.next = node;
        if (l > 0)
            links_[l - 1].width = path.width;
    }
    return node->links_[0].next != nullptr;
}

// ---- XiDescriptorListInfo ----

XiDescriptorListInfo::XiDescriptorListInfo(const XiString& name) : name_(name) {}

XiDescriptorListInfo::~XiDescriptorListInfo() {
    if (header_)
        DeletePieces();
    if (pendingPos_ == -1)
        delete pending_;
    delete header_;
    delete finger_;
}

void XiDescriptorListInfo::DeletePieces() noexcept {
    XiEditDescriptor* piece = header_->GetNext(0);
    while (piece) {
        XiEditDescriptor* next = piece->GetNext(0);
        delete piece;
        piece = next;
    }
    header_->SetAllLinks(nullptr, 0);
}

void XiDescriptorListInfo::Init(XiEditBufferImp& buffer) {
    if (header_)
        return;
    header_ = buffer.MakeDescriptor(0, kXiEditMaxLevels);
    header_->SetAllLinks(nullptr, 0);
    finger_ = buffer.MakeDescriptor(0, kXiEditMaxLevels);
    pending_ = buffer.MakeDescriptor(0, 1);
    pendingPos_ = -1;
}

void XiDescriptorListInfo::Clear(XiEditBufferImp& buffer) {
    if (!header_)
        return;
    // The finger may still point at the deleted pieces afterwards, so a Find must come before it
    // is used again.
    DeletePieces();
    if (pendingPos_ == -1)
        delete pending_;
    pending_ = buffer.MakeDescriptor(0, 1);
    pendingPos_ = -1;
    levels_ = 1;
}

int16_t XiDescriptorListInfo::AdjustLevel(int16_t level) noexcept {
    if (level <= levels_)
        return level;
    // A list of 3 levels asked for 7 grows to 4, so one tall piece does not add a row of nearly
    // empty levels to every search.
    if (levels_ < kXiEditMaxLevels)
        ++levels_;
    return levels_;
}

void XiDescriptorListInfo::CopyFrom(XiEditBufferImp& buffer, const XiDescriptorListInfo& other) {
    Init(buffer);
    assert(header_->GetNext(0) == nullptr);
    const XiEditDescriptor* piece = other.header_ ? other.header_->GetNext(0) : nullptr;
    while (piece) {
        const bool inAdd = piece->IsInAdd();
        const uint32_t offset = piece->GetOffset();
        uint32_t length = 0;
        // The first test of a round always holds, so each round consumes at least one piece and
        // the outer loop ends. Pieces 0/5 and 5/3 of one store become one run 0/8.
        for (; piece && piece->IsInAdd() == inAdd && piece->GetOffset() == offset + length;
             piece = piece->GetNext(0))
            length += piece->GetLength();
        if (length == 0)
            continue; // an empty pending piece names nothing
        Find(0x7FFFFFFF);
        // AdjustLevel may open a level after the Find; the finger has the header at 0 there, which
        // is right because no piece is that tall yet.
        XiEditDescriptor* run = buffer.MakeDescriptor(offset, AdjustLevel(XiEditRandomLevel()));
        run->Set(inAdd, offset, length);
        run->LinkAfter(*finger_);
    }
    const XiEditDescriptor* theirs = other.pending_;
    if (theirs)
        pending_->Set(true, theirs->GetOffset() + theirs->GetLength(), 0);
}

void XiDescriptorListInfo::TakeOver(XiDescriptorListInfo& other) noexcept {
    assert(header_ == nullptr);
    header_ = other.header_;
    finger_ = other.finger_;
    levels_ = other.levels_;
    pending_ = other.pending_;
    pendingPos_ = other.pendingPos_;
    // The other list must forget its pointers, or its destructor would delete what this list now
    // owns.
    other.header_ = other.finger_ = other.pending_ = nullptr;
    other.levels_ = 1;
    other.pendingPos_ = 0;
}

// ---- level generator ----

namespace {

// The shared bit reservoir of the level generator. One plat::Rand value
// yields 15 random bits; reading a 16th would always read 0 and make tall
// pieces more likely than one in two per level.
constexpr uint32_t kRandBits = 15;

struct LevelBits {
    uint32_t reservoir;
    uint32_t left;

    LevelBits() { Seed(static_cast<uint32_t>(std::time(nullptr))); }
    void Seed(uint32_t seed) noexcept {
        plat::Srand(seed);
        // Bits left from the old sequence are thrown away, so that they cannot affect the heights
        // drawn after seeding.
        Refill();
    }
    void Refill() noexcept {
        reservoir = static_cast<uint32_t>(plat::Rand());
        left = kRandBits;
    }
};

LevelBits& Bits() noexcept {
    static LevelBits bits;
    return bits;
}

} // namespace

int16_t XiEditRandomLevel() noexcept {
    LevelBits& bits = Bits();
    int16_t level = 1;
    uint32_t bit;
    do {
        bit = bits.reservoir & 1;
        if (bit == 0)
            ++level;
        bits.reservoir >>= 1;
        // Refilling as soon as the last bit is used means a call never starts on an empty
        // reservoir. Low bits 0, 0, 1 give level 3; a run of zeros too long for 16 levels is
        // capped at the return.
        if (--bits.left == 0)
            bits.Refill();
    } while (bit == 0);
    return level < kXiEditMaxLevels ? level : kXiEditMaxLevels;
}

void XiEditSeedRandomLevel(uint32_t seed) noexcept {
    Bits().Seed(seed);
}
