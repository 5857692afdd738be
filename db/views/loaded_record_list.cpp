/*
 * Keeps row groups sorted in a skip list that can also be indexed, with a cursor over it. Every
 * link carries a span, the number of positions it crosses; the head stands at -1 and the first
 * entry at 0. Search leaves the predecessors of the key's place and their positions in updateNode_
 * and updatePos_, and Link and Unlink work from that path, so it must be fresh when they run.
 * Loaded entries come before pending ones. Changes shift positions, so Insert and Settle remember
 * the cursor by its entry and find it again.
 */
#include "db/views/loaded_record_list.h"

#include <cassert>
#include <ctime>

#include "db/core/table.h"

namespace {

// The level generator: a linear congruential generator giving 15 random
// bits per step, seeded once per process with the time.
uint32_t& GeneratorState() {
    static uint32_t state = static_cast<uint32_t>(std::time(nullptr));
    return state;
}

int32_t NextRandom() {
    uint32_t& state = GeneratorState();
    // Relies on unsigned arithmetic wrapping at 2^32; bits 16 to 30 of the state are handed out.
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

} // namespace

XiDbLoadedRecordList::XiDbLoadedRecordList(bool caseSensitive, bool nullsFirst)
    : nullsFirst_(nullsFirst), caseSensitive_(caseSensitive), randomBits_(NextRandom()) {
    head_ = new Node();
    head_->levels = kMaxLevel;
    // With no entries a link from -1 to the end at 0 spans 1, on unused levels too: a level's
    // spans add up to the count plus one.
    for (int32_t l = 0; l < kMaxLevel; ++l)
        head_->span[l] = 1;
    cursor_ = head_;
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        updateNode_[l] = head_;
        updatePos_[l] = -1;
    }
}

XiDbLoadedRecordList::~XiDbLoadedRecordList() {
    Clear();
    delete head_;
}

// The level is one more than the zero bits read before the first one bit: 0, 0, 1 gives 3. It is
// capped at kMaxLevel, and in a list of level 1 that 3 becomes 2. This can raise level_, so call
// it just for a node about to be linked.
int16_t XiDbLoadedRecordList::RandomLevel() {
    int16_t zeros = 0;
    for (;;) {
        const int32_t bit = randomBits_ & 1;
        randomBits_ >>= 1;
        if (--bitsLeft_ == 0) {
            randomBits_ = NextRandom();
            bitsLeft_ = 16;
        }
        if (bit)
            break;
        ++zeros;
    }
    int16_t level = static_cast<int16_t>((zeros > kMaxLevel - 1 ? kMaxLevel - 1 : zeros) + 1);
    if (level > level_)
        level = ++level_; // the list deepens by one level at most
    return level;
}

// --- Comparison ---------------------------------------------------------------

int32_t XiDbLoadedRecordList::Compare(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) const {
    // Without a sort order all groups are equal, so the list holds one entry at most.
    if (sortOrder_.IsEmpty())
        return 0;
    for (int32_t i = 0; i < sortOrder_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& column = *sortOrder_->ColumnAt(i);
        const XiDbArrayPositionImp& position = *column.GetPosition();
        XiDbColumn ca = a.GetColumn(position), cb = b.GetColumn(position);
        // A group lacking the column sorts before one that has it, whatever the direction; when
        // both lack it the next column decides.
        if (ca.IsEmpty() || cb.IsEmpty()) {
            if (ca.IsEmpty() != cb.IsEmpty())
                return ca.IsEmpty() ? -1 : 1;
            continue;
        }
        const XiValue& va = ca->GetValue();
        const XiValue& vb = cb->GetValue();
        // Returned before the sign is turned, so nulls lead in descending columns as well. With
        // nullsFirst_ off, nulls are left to the comparison below.
        if (nullsFirst_) {
            if (va->IsNull() != vb->IsNull())
                return va->IsNull() ? -1 : 1;
            if (va->IsNull())
                continue;
        }
        const int32_t rowIndex = position.GetRowIndex();
        XiDbTableImp* table = a.AccessRowAt(rowIndex)->GetTable();
        const bool caseSensitive = table ? table->IsCaseSensitive() : caseSensitive_;
        int32_t result;
        const int32_t type = va->GetTypeCode();
        if (!caseSensitive && (type == kXiTypeString || type == kXiTypeVarString)) {
            const int compared = va.AsString().CompareString(vb.AsString(), true);
            result = compared < 0 ? -1 : (compared > 0 ? 1 : 0);
        } else {
            result = va->Compare(vb, 1);
            if (result == 2)
                result = 0; // values that cannot be compared do not order
        }
        if (column.IsDescending())
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

// --- Search ---------------------------------------------------------------------

XiDbLoadedRecordList::Node* XiDbLoadedRecordList::Search(const XiDbRowGroupImp& key) {
    // Levels above level_ keep this head path, which Link needs when the new node opens a level.
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        updateNode_[l] = head_;
        updatePos_[l] = -1;
    }
    Node* x = head_;
    int32_t position = -1;
    Node* found = nullptr;
    for (int32_t l = level_ - 1; l >= 0; --l) {
        for (Node* next = x->forward[l]; next; next = x->forward[l]) {
            const int32_t order = Compare(*next->entry, key);
            if (order == 0)
                found = next;
            // Stopping on equal as well as greater keeps updateNode_ strictly before the key, as
            // Unlink needs; the descent goes on to level 0 even after a match.
            if (order >= 0)
                break;
            position += x->span[l];
            x = next;
        }
        updateNode_[l] = x;
        updatePos_[l] = position;
    }
    return found;
}

void XiDbLoadedRecordList::ResetTarget(const XiDbRowGroup& target) {
    if (target.IsEmpty() || target->GetAccessRowCount() == 0)
        return;
    XiDbAccessRowImp* first = target->AccessRowAt(0);
    if (first->GetRow().IsSet())
        first->GetRow()->ResetColumns();
    first->UpdateDependents();
}

int32_t XiDbLoadedRecordList::Find(const XiDbRowGroup& key, const XiDbRowGroup& target) {
    // A step looks up the entry it stands on: the cursor's node is the only
    // one equal to it, and every public operation leaves its position true.
    if (key.IsSet() && !offCursor_ && cursor_ && cursor_ != head_ && Compare(*cursor_->entry, *key) == 0) {
        if (target.IsSet())
            target->CopyFrom(*cursor_->entry);
        // This shortcut leaves updateNode_ as it was, so the path need not belong to the key;
        // Remove searches for itself.
        return cursor_->state;
    }
    return FindBySearch(key, target);
}

int32_t XiDbLoadedRecordList::FindBySearch(const XiDbRowGroup& key, const XiDbRowGroup& target) {
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        updateNode_[l] = head_;
        updatePos_[l] = -1;
    }
    if (key.IsEmpty()) {
        cursor_ = head_;
        cursorPos_ = -1;
        offCursor_ = true;
        if (target.IsSet()) {
            if (head_->forward[0])
                target->CopyFrom(*head_->forward[0]->entry);
            else
                ResetTarget(target);
        }
        return 0;
    }
    if (GetCount() == 0) {
        ResetTarget(target);
        return 0;
    }
    Node* found = Search(*key);
    // With 10, 20 and 30 listed, a search for 25 leaves the cursor on 20 at position 1, marked as
    // off an entry, gives the target 30 and returns 0. Prev then answers 20.
    if (!found) {
        cursor_ = updateNode_[0];
        cursorPos_ = updatePos_[0];
        offCursor_ = true;
        Node* next = cursor_->forward[0];
        if (target.IsSet()) {
            if (next && next->entry.IsSet())
                target->CopyFrom(*next->entry);
            else
                ResetTarget(target);
        }
        return 0;
    }
    cursor_ = found;
    cursorPos_ = updatePos_[0] + 1;
    offCursor_ = false;
    if (target.IsSet())
        target->CopyFrom(*found->entry);
    return found->state;
}

// --- Linking ---------------------------------------------------------------------

void XiDbLoadedRecordList::Unlink(Node* node) {
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        Node* pred = updateNode_[l];
        if (l >= node->levels) {
            pred->span[l] -= 1;
            continue;
        }
        // A span of 2 to the node and one of 3 from it join into 2 + 3 - 1 = 4.
        pred->span[l] += node->span[l] - 1;
        pred->forward[l] = node->forward[l];
    }
    // The first entry's back is the head, while the head's own back is the last entry, or null in
    // an empty list.
    Node* next = node->forward[0];
    if (next)
        next->back = node->back;
    else
        head_->back = node->back == head_ ? nullptr : node->back;
    delete node;
    while (level_ > 0 && !head_->forward[level_ - 1])
        --level_;
}

void XiDbLoadedRecordList::Remove(Node* node) {
    assert(node && node != head_);
    // Fills the path for Unlink. The node is found again by its entry, which works because no two
    // entries are equal.
    Node* found = Search(*node->entry);
    assert(found == node);
    (void)found;
    if (node->state == kLoaded)
        --loadedCount_;
    else
        --pendingCount_;
    // A cursor on another node keeps its old cursorPos_, which may now be one too high; callers
    // put that right with Restore.
    if (cursor_ == node) {
        cursor_ = nullptr;
        offCursor_ = true;
    }
    Unlink(node);
}

XiDbRowGroup XiDbLoadedRecordList::CurrentEntry() const {
    return !offCursor_ && cursor_ && cursor_ != head_ ? cursor_->entry : XiDbRowGroup();
}

void XiDbLoadedRecordList::Restore(const XiDbRowGroup& remembered) {
    if (remembered.IsEmpty()) {
        offCursor_ = true;
        cursor_ = head_;
        cursorPos_ = -1;
        return;
    }
    (void)FindBySearch(remembered, XiDbRowGroup());
}

// Walks back from the node to the nearest loaded entry or the head. With 10 loaded, 20 a pending
// insert and 30 a pending delete, settling from 30 removes it, turns 20 into a loaded entry and
// stops at 10. A remembered cursor on a dropped entry moves to the one before.
void XiDbLoadedRecordList::Settle(Node* node) {
    XiDbRowGroup remembered = CurrentEntry();
    while (node && node != head_ && node->state != kLoaded) {
        Node* previous = node->back;
        if (node->state == kPendingInsert) {
            node->state = kLoaded;
            ++loadedCount_;
            --pendingCount_;
        } else {
            if (remembered.Get() == node->entry.Get())
                remembered = previous != head_ ? previous->entry : XiDbRowGroup();
            Remove(node);
        }
        node = previous;
    }
    Restore(remembered);
}

void XiDbLoadedRecordList::SettleTail() {
    // Pending entries lie at the tail, so starting from the last one reaches them all.
    Node* last = head_->back;
    if (last && last->state != kLoaded)
        Settle(last);
    CheckInvariants();
}

XiDbLoadedRecordList::Node* XiDbLoadedRecordList::Link(const XiDbRowGroup& entry, int32_t state) {
    auto* node = new Node();
    node->levels = RandomLevel();
    node->entry = XiDbRowGroup(new XiDbRowGroupImp(*entry));
    node->state = state;
    const int32_t p0 = updatePos_[0];
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        Node* pred = updateNode_[l];
        if (l >= node->levels) {
            pred->span[l] += 1;
            continue;
        }
        // Computed before the predecessor's span is overwritten. Take a predecessor at 1 with span
        // 4, and p0 = 3: the new node, at 4, gets 4 + 1 - 3 = 2 and the predecessor 3 + 1 - 1 = 3,
        // while the next node moves from 5 to 6.
        node->span[l] = pred->span[l] + updatePos_[l] - p0;
        pred->span[l] = p0 + 1 - updatePos_[l];
        node->forward[l] = pred->forward[l];
        pred->forward[l] = node;
    }
    Node* pred0 = updateNode_[0];
    node->back = pred0;
    if (node->forward[0])
        node->forward[0]->back = node;
    else
        head_->back = node;
    return node;
}

void XiDbLoadedRecordList::AppendLoaded(const XiDbRowGroup& entry) {
    // The last node of every level, found by following links alone.
    Node* x = head_;
    int32_t position = -1;
    for (int32_t l = level_ - 1; l >= 0; --l) {
        while (x->forward[l]) {
            position += x->span[l];
            x = x->forward[l];
        }
        updateNode_[l] = x;
        updatePos_[l] = position;
    }
    for (int32_t l = level_; l < kMaxLevel; ++l) {
        updateNode_[l] = head_;
        updatePos_[l] = -1;
    }
    (void)Link(entry, kLoaded);
    ++loadedCount_;
}

// Returns false only when an equal loaded entry is present. With 10 loaded and 20 a pending
// insert, a loaded 40 takes the long way because the last entry is pending: Settle confirms 20,
// and 40 ends up loaded behind it.
bool XiDbLoadedRecordList::Insert(const XiDbRowGroup& entry, int32_t state) {
    assert(entry.IsSet() && state >= kLoaded && state <= kPendingDelete);
    // Records read in the list's order land after the last one: no search,
    // no settling (the last node is loaded), and the cursor before the new
    // node keeps its place.
    if (state == kLoaded) {
        Node* last = head_->back;
        // Strictly greater, because an equal record has to reach the duplicate test below.
        if (!last || (last->state == kLoaded && Compare(*entry, *last->entry) > 0)) {
            AppendLoaded(entry);
            if (offCursor_ || !cursor_ || cursor_ == head_) {
                offCursor_ = true;
                cursor_ = head_;
                cursorPos_ = -1;
            }
            CheckInvariants();
            return true;
        }
    }
    XiDbRowGroup remembered = CurrentEntry();
    Node* found = Search(*entry);
    if (found && found->state == kLoaded) {
        Restore(remembered);
        return false;
    }
    if (found && found->state == kPendingDelete && state != kPendingInsert) {
        if (state == kLoaded) {
            // The range delivered a record reported deleted: neither stays.
            Node* previous = found->back;
            if (remembered.Get() == found->entry.Get())
                remembered.Reset();
            Remove(found);
            Settle(previous);
        }
        Restore(remembered);
        CheckInvariants();
        return true;
    }
    // Covers a pending insert met by any state, and a pending delete met by a pending insert: the
    // new entry takes the old one's place. The path is then searched again in the changed list.
    if (found) {
        if (remembered.Get() == found->entry.Get())
            remembered.Reset();
        Remove(found);
        Search(*entry);
    }
    Node* node = Link(entry, state);
    Node* pred0 = node->back;
    if (state == kLoaded) {
        // A pending entry must not precede a loaded one, so those just before the new node are
        // settled.
        Settle(pred0);
        ++loadedCount_;
    } else {
        ++pendingCount_;
        // Counted as pending before this, since Settle takes it off again. Settle deletes a
        // pending delete, so node must not be used afterwards.
        if (node->forward[0] && node->forward[0]->state == kLoaded)
            Settle(node); // inside the loaded part: confirmed, or dropped, at once
    }
    Restore(remembered);
    CheckInvariants();
    return true;
}

bool XiDbLoadedRecordList::RemoveCurrent() {
    if (offCursor_ || !cursor_ || cursor_ == head_)
        return false;
    Remove(cursor_);
    // With cursor_ null, Next and Prev both return 0 until the cursor is placed again.
    offCursor_ = true;
    cursor_ = nullptr;
    cursorPos_ = -1;
    CheckInvariants();
    return true;
}

// --- Positioning -------------------------------------------------------------------

int32_t XiDbLoadedRecordList::Take(Node* node, int32_t position, XiDbRowGroup& out) {
    if (!node || node == head_) {
        offCursor_ = true;
        out.Reset();
        return 0;
    }
    cursor_ = node;
    cursorPos_ = position;
    offCursor_ = false;
    // Hands out the list's own entry, not a copy, so changing its sort columns would break the
    // order.
    out = node->entry;
    return node->state;
}

int32_t XiDbLoadedRecordList::First(XiDbRowGroup& out) {
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        updateNode_[l] = head_;
        updatePos_[l] = -1;
    }
    if (!head_->forward[0]) {
        cursor_ = head_;
        cursorPos_ = -1;
    }
    return Take(head_->forward[0], 0, out);
}

int32_t XiDbLoadedRecordList::Last(XiDbRowGroup& out) {
    if (!head_->back) {
        out.Reset();
        return 0;
    }
    // Sets level 0 of the path alone; with three entries the last is at 2 and its predecessor at
    // 1.
    updateNode_[0] = head_->back->back;
    updatePos_[0] = GetCount() - 2;
    return Take(head_->back, GetCount() - 1, out);
}

int32_t XiDbLoadedRecordList::Next(XiDbRowGroup& out) {
    // At the end, or off an entry, out and the cursor stay as they are.
    if (offCursor_ || !cursor_ || !cursor_->forward[0])
        return 0;
    updateNode_[0] = cursor_;
    updatePos_[0] = cursorPos_;
    return Take(cursor_->forward[0], cursorPos_ + 1, out);
}

int32_t XiDbLoadedRecordList::Prev(XiDbRowGroup& out) {
    if (!cursor_)
        return 0;
    if (offCursor_) {
        // After a failed search the node before the key's place is answered.
        return cursor_ == head_ ? 0 : Take(cursor_, cursorPos_, out);
    }
    if (cursor_->back == head_)
        return 0;
    Node* previous = cursor_->back;
    updateNode_[0] = previous->back;
    updatePos_[0] = cursorPos_ - 2;
    return Take(previous, cursorPos_ - 1, out);
}

int32_t XiDbLoadedRecordList::GetAt(int32_t index, XiDbRowGroup& out) {
    if (index < 0 || index >= GetCount())
        return 0;
    Node* x = head_;
    int32_t position = -1;
    for (int32_t l = level_ - 1; l >= 0; --l) {
        // For index 4, a span of 3 from -1 lands on 2, leaving two positions to cross. The path
        // ends on the entry itself, not before it, so it is no path for Unlink.
        while (x->forward[l] && position + x->span[l] <= index) {
            position += x->span[l];
            x = x->forward[l];
        }
        updateNode_[l] = x;
        updatePos_[l] = position;
    }
    assert(position == index);
    return Take(x, position, out);
}

int32_t XiDbLoadedRecordList::Current(XiDbRowGroup& out) const {
    if (offCursor_ || !cursor_ || cursor_ == head_) {
        out.Reset();
        return 0;
    }
    out = cursor_->entry;
    return cursor_->state;
}

// Brings back the constructor's empty state but keeps the head; the random bits carry on.
void XiDbLoadedRecordList::Clear() {
    Node* node = head_->forward[0];
    while (node) {
        Node* next = node->forward[0];
        delete node;
        node = next;
    }
    for (int32_t l = 0; l < kMaxLevel; ++l) {
        head_->forward[l] = nullptr;
        head_->span[l] = 1;
        updateNode_[l] = head_;
        updatePos_[l] = -1;
    }
    head_->back = nullptr;
    loadedCount_ = pendingCount_ = 0;
    level_ = 0;
    offCursor_ = true;
    cursor_ = head_;
    cursorPos_ = -1;
}

// Walks the whole list on each call in debug builds; with NDEBUG the body is empty.
void XiDbLoadedRecordList::CheckInvariants() const {
#ifndef NDEBUG
    int32_t loaded = 0, pending = 0, position = -1;
    bool seenPending = false;
    const Node* previous = head_;
    for (const Node* node = head_->forward[0]; node; node = node->forward[0]) {
        ++position;
        assert(node->back == previous);
        assert(!(seenPending && node->state == kLoaded) && "a pending node before a loaded one");
        seenPending = seenPending || node->state != kLoaded;
        node->state == kLoaded ? ++loaded : ++pending;
        previous = node;
    }
    assert(loaded == loadedCount_ && pending == pendingCount_);
    assert(head_->back == (previous == head_ ? nullptr : previous));
    // Every level's spans add up to one past the last node.
    for (int32_t l = 0; l < level_; ++l) {
        int32_t steps = 0;
        for (const Node* node = head_; node; node = node->forward[l])
            steps += node->span[l];
        assert(steps == GetCount() + 1);
        (void)steps;
    }
#endif
}
