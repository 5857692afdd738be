#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/object.h"

// Undo records of an edit buffer. Every edit is recorded as a change: what
// was done, where in the text, and which characters, named by their range in
// one of the buffer's two stores rather than copied (the add buffer only
// grows and deleted characters stay in their store). The changes made
// between a BeginGroup and the matching EndGroup of the buffer form one
// group, which is one undo step.

// Kinds of change.
constexpr uint32_t kXiEditInsert = 0;
constexpr uint32_t kXiEditDelete = 1;

// One recorded change. Immutable once its group is in the undo list.
class XiEditChangeImp : public XiImp {
    XI_TYPE_OWN(XiEditChangeImp)
public:
    XiEditChangeImp(uint32_t op, int32_t position, uint32_t length, uint8_t inAdd, uint32_t offset) noexcept
        : op_(op), position_(position), length_(length), inAdd_(inAdd), offset_(offset) {}

    uint32_t GetOp() const noexcept { return op_; }
    int32_t GetPosition() const noexcept { return position_; }
    uint32_t GetLength() const noexcept { return length_; }
    bool IsInAdd() const noexcept { return inAdd_ != 0; }
    uint32_t GetOffset() const noexcept { return offset_; }
    // Used only while the change is joined with a later one in its group.
    void SetLength(uint32_t length) noexcept { length_ = length; }
    void SetOffset(uint32_t offset) noexcept { offset_ = offset; }
    void SetPosition(int32_t position) noexcept { position_ = position; }

private:
    uint32_t op_;      // kXiEditInsert or kXiEditDelete
    int32_t position_; // text position of the insertion, or from which the characters were deleted
    uint32_t length_;  // number of characters
    uint8_t inAdd_;    // store of the characters: 1 add buffer, 0 loaded text
    uint32_t offset_;  // index of the first character in that store
};

// One undo step: its changes in the order they were made. Undoing replays
// them from the last to the first, redoing from the first to the last.
class XiEditChangeGroupImp : public XiImp {
    XI_TYPE_OWN(XiEditChangeGroupImp)
public:
    XiEditChangeGroupImp() noexcept : changes_(10) {}

    int32_t GetCount() const noexcept { return changes_.GetCount(); }
    XiEditChangeImp* At(int32_t index) const noexcept {
        assert(index >= 0 && index < changes_.GetCount());
        return changes_.AtAs<XiEditChangeImp>(index);
    }

    // Adds the change, or joins it into the group's last change when the
    // two are one edit continued: the same kind, adjacent in the same store
    // and adjacent in the text the way typing forwards, deleting forwards
    // or deleting backwards leaves them. Changes that are not both adjacent
    // in store and text, or that have other changes between them, are kept
    // apart: replayed as one they would restore the wrong text.
    void AddChange(const XiHandle<XiEditChangeImp>& change);

private:
    XiHandleArray changes_; // XiEditChangeImp, oldest first
};
