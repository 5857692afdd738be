#include "project/edit/edit_change.h"

namespace {

// True when next is the same edit as last carried on, and joins it in.
bool JoinInto(XiEditChangeImp& last, const XiEditChangeImp& next) {
    if (last.GetOp() != next.GetOp() || last.IsInAdd() != next.IsInAdd())
        return false;
    const bool insert = last.GetOp() == kXiEditInsert;
    const int64_t lastPos = last.GetPosition();
    const int64_t nextPos = next.GetPosition();
    // Follows in the store: typing on after the inserted text, or deleting
    // forwards at the same place.
    if (next.GetOffset() == int64_t{last.GetOffset()} + last.GetLength()) {
        if (nextPos != (insert ? lastPos + last.GetLength() : lastPos))
            return false;
        last.SetLength(last.GetLength() + next.GetLength());
        return true;
    }
    // Precedes in the store: inserting before the inserted text at the same
    // place, or deleting backwards; the run then starts at the later change.
    if (int64_t{next.GetOffset()} + next.GetLength() == last.GetOffset()) {
        if ((insert ? nextPos : nextPos + next.GetLength()) != lastPos)
            return false;
        last.SetOffset(next.GetOffset());
        last.SetLength(last.GetLength() + next.GetLength());
        last.SetPosition(next.GetPosition());
        return true;
    }
    return false;
}

} // namespace

void XiEditChangeGroupImp::AddChange(const XiHandle<XiEditChangeImp>& change) {
    const int32_t count = changes_.GetCount();
    if (count > 0 && JoinInto(*changes_.AtAs<XiEditChangeImp>(count - 1), *change))
        return;
    changes_.Append(change);
}
