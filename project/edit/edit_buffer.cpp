/*
 * Keeps editable text as a piece table: pieces name stretches of a loaded store or of an add
 * buffer, and skip lists link them in text order. Several lists may describe the same text, so an
 * edit is applied to each of them, with the length, line count and change log updated, before the
 * queued hooks run. Edits are recorded in a group between BeginGroup and EndGroup, and finished
 * groups form the undo list. Undo and redo put pieces back by store and offset, so recorded
 * characters must keep their place. Splits, links and cuts work at the finger that the preceding
 * Find has set.
 */
#include "project/edit/edit_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kAddStep = 1000;         // the add buffer grows by this much
constexpr int32_t kPastTheEnd = 0x7FFFFFFF; // a position after any text

} // namespace

XiEditBufferImp::XiEditBufferImp() : add_(new char[kAddStep]()), lists_(10), clients_(10) {}

XiEditBufferImp::~XiEditBufferImp() {
    // A client may remove itself while it is told.
    std::vector<XiHandle<XiEditBufferClientImp>> clients;
    // Copies the handles first, so a removal during the calls shifts no index of this walk and
    // each client stays alive while it is told.
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients.push_back(XiHandle<XiEditBufferClientImp>::Cast(clients_.At(i)));
    for (auto& client : clients)
        client->OnBufferDestroyed();
    // Comes after the clients were told, so they could still read the text during their call.
    DestroyLists();
    delete[] add_;
    delete[] loaded_;
}

void XiEditBufferImp::DestroyLists() noexcept {
    // The slots hold plain pointers that the buffer owns. A slot may be null, which delete
    // accepts.
    for (int32_t i = 0; i < lists_.GetCount(); ++i)
        delete ListAt(i);
    lists_.RemoveAll();
    current_ = nullptr;
}

// ---- hooks of derived buffers ----

void XiEditBufferImp::GetAutoIndent(XiString& out, int32_t) {
    out = XiString();
}

// Makes the list in slot index the current one and replaces a list there that has another name.
// With one slot and index 3, three null slots are appended and the last of them receives the new
// list.
void XiEditBufferImp::SelectList(int32_t index, const XiString& name) {
    assert(current_ != nullptr && index >= 0);
    if (index < 0)
        return;
    while (lists_.GetCount() < index + 1)
        lists_.Append(nullptr);
    XiDescriptorListInfo* previous = current_;
    XiDescriptorListInfo* entry = ListAt(index);
    XiDescriptorListInfo* replaced = nullptr;
    if (!entry || std::strcmp(entry->GetName().c_str(), name.c_str()) != 0) {
        replaced = entry;
        entry = MakeListInfo(name);
        *lists_.SlotAt(index) = entry;
    }
    current_ = entry;
    // A list without a header is new and is filled from the list that was current, so both
    // describe the same text. A list that has one is already up to date, because edits go to every
    // list.
    if (!entry->GetHeader()) {
        if (previous)
            entry->CopyFrom(*this, *previous);
        else
            entry->Init(*this);
    }
    // Destroyed only now: the replaced list may have been the copy's source.
    delete replaced;
    // Position 0 marks the whole text as changed, and the line count is taken anew at the next
    // request.
    NoteChange(0, kLinesUnknown);
}

// Keeps the bare pointer without a reference, so the editor has to be replaced here before it goes
// away.
void XiEditBufferImp::SetEditor(const XiHandle<XiBufferEditorImp>& editor) {
    editor_ = editor.Get();
}

void XiEditBufferImp::FlushReparse() {}

// RunHooks calls this with the first and last piece an edit touched and the text position of the
// first. The base buffer ignores it.
void XiEditBufferImp::DescriptorsChanged(XiEditDescriptor*, int32_t, XiEditDescriptor*) {}

// Derived buffers can supply their own list type here. The buffer owns the result and frees it
// with delete.
XiDescriptorListInfo* XiEditBufferImp::MakeListInfo(const XiString& name) {
    return new XiDescriptorListInfo(name);
}

// The buffer owns the list from here on. Unlike SelectList, this neither fills the list nor makes
// it current, and it does not delete what the slot held.
void XiEditBufferImp::PlaceList(int32_t index, XiDescriptorListInfo* list) {
    assert(index >= 0);
    while (lists_.GetCount() < index + 1)
        lists_.Append(nullptr);
    *lists_.SlotAt(index) = list;
}

void XiEditBufferImp::RemoveList(int32_t index) {
    if (index < 0 || index >= lists_.GetCount())
        return;
    XiDescriptorListInfo* list = ListAt(index);
    // Removing the current list leaves none current. Readers then answer as for an empty buffer
    // until a list is chosen again, for example by Reset.
    if (current_ == list)
        current_ = nullptr;
    lists_.RemoveAt(index);
    delete list;
    NoteChange(0, kLinesUnknown);
}

XiEditDescriptor* XiEditBufferImp::MakeDescriptor(uint32_t offset, uint16_t height) {
    return new XiEditDescriptor(offset, static_cast<int16_t>(height));
}

void XiEditBufferImp::DumpDescriptors() {}

void XiEditBufferImp::SetModified(bool modified) {
    modified_ = modified ? 1 : 0;
}

// ---- lists ----

void XiEditBufferImp::Reset() {
    // With no current list the first slot is used, and it gets an unnamed list if it is empty.
    if (!current_) {
        if (lists_.GetCount() == 0)
            lists_.Append(nullptr);
        if (!ListAt(0))
            *lists_.SlotAt(0) = MakeListInfo(XiString());
        current_ = ListAt(0);
    }
    current_->Init(*this);
    NoteChange(0, kLinesUnknown);
    // The recorded steps name positions in the former text and cannot be replayed on the new one.
    undoList_.clear();
    group_.Reset();
    groupDepth_ = 0;
    undoPos_ = 0;
    // Equal to undoPos_, so the fresh text counts as the saved state.
    savedPos_ = 0;
    SetModified(false);
}

int32_t XiEditBufferImp::GetListIndex() const {
    for (int32_t i = 0; current_ && i < lists_.GetCount(); ++i) {
        if (ListAt(i) == current_)
            return i;
    }
    return -1;
}

void XiEditBufferImp::GetListName(XiString& out) const {
    out = current_ ? current_->GetName() : XiString();
}

XiEditDescriptor* XiEditBufferImp::GetPendingDescriptor() const noexcept {
    return current_ ? current_->GetPending() : nullptr;
}

XiEditDescriptor* XiEditBufferImp::GetFirstDescriptor() const noexcept {
    return current_ ? current_->GetHeader() : nullptr;
}

// ---- editor and clients ----

void XiEditBufferImp::SetEditorReadOnly(bool readOnly) {
    if (editor_)
        editor_->SetReadOnly(readOnly);
}

void XiEditBufferImp::AddClient(const XiHandle<XiEditBufferClientImp>& client) {
    clients_.Append(client);
}

void XiEditBufferImp::RemoveClient(const XiHandle<XiEditBufferClientImp>& client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i) {
        if (clients_.At(i).SameObject(client)) {
            clients_.RemoveAt(i);
            return;
        }
    }
}

void XiEditBufferImp::NotifyClients(int32_t kind, int32_t a, int32_t b, int32_t c) {
    // Re-reads the count: a client may remove itself while it is told.
    for (int32_t i = 0; i < clients_.GetCount(); ++i) {
        // The handle keeps the client alive through the call even if it removes itself from
        // clients_.
        XiHandle<XiEditBufferClientImp> client = XiHandle<XiEditBufferClientImp>::Cast(clients_.At(i));
        client->OnBufferChange(kind, a, b, c);
    }
}

// ---- reading ----

char XiEditBufferImp::GetChar(int32_t position) {
    // The position just past the text answers 0 too, so a caller can scan to the end without
    // asking for the length.
    if (!current_ || !current_->GetHeader() || position < 0 || position >= GetLength())
        return 0;
    current_->Find(position);
    const XiEditDescriptor* finger = current_->GetFinger();
    // The finger knows where the found piece starts: for a piece starting at 10, position 13 reads
    // its character 3.
    return finger->GetFound()->GetText(*this)[position - finger->GetFoundPosition()];
}

// Answers the list's finger, not a piece; the piece is its GetFound(). The next Find on the list
// moves it.
XiEditDescriptor* XiEditBufferImp::FindDescriptor(int32_t position) {
    assert(current_ && current_->GetHeader());
    current_->Find(position);
    return current_->GetFinger();
}

// Answers a new zero-terminated array that the caller frees with delete[]. An empty range gives an
// empty string, not null.
char* XiEditBufferImp::GetRange(int32_t from, int32_t to) {
    assert(0 <= from && from <= to && to <= GetLength());
    from = std::clamp(from, 0, GetLength());
    to = std::clamp(to, from, GetLength());
    char* out = new char[to - from + 1];
    int32_t done = 0;
    if (current_ && current_->GetHeader() && to > from) {
        current_->Find(from);
        const XiEditDescriptor* finger = current_->GetFinger();
        const XiEditDescriptor* piece = finger->GetFound();
        // Applies to the first piece alone. For the range 5 to 12 over pieces of 8 and 10
        // characters, 3 are taken after skipping 5, then 4 from the start of the second.
        uint32_t skip = static_cast<uint32_t>(from) - finger->GetFoundPosition();
        for (; piece && done < to - from; piece = piece->GetNext(0), skip = 0) {
            uint32_t take =
                std::min<uint32_t>(piece->GetLength() - skip, static_cast<uint32_t>(to - from - done));
            std::memcpy(out + done, piece->GetText(*this) + skip, take);
            done += static_cast<int32_t>(take);
        }
    }
    out[done] = '\0';
    return out;
}

int32_t XiEditBufferImp::CountLines() const {
    if (!current_ || !current_->GetHeader())
        return 0;
    // A negative count means unknown. The walk below then counts the newlines once, and NoteChange
    // keeps the sum current.
    if (lineCount_ >= 0)
        return lineCount_;
    int32_t lines = 0;
    for (const XiEditDescriptor* piece = current_->GetHeader()->GetNext(0); piece;
         piece = piece->GetNext(0)) {
        const char* text = piece->GetText(*this);
        lines += static_cast<int32_t>(std::count(text, text + piece->GetLength(), '\n'));
    }
    lineCount_ = lines;
    return lines;
}

int32_t XiEditBufferImp::CountLinesIn(int32_t from, int32_t to) {
    if (!current_ || !current_->GetHeader() || to <= from)
        return 0;
    current_->Find(from);
    const XiEditDescriptor* finger = current_->GetFinger();
    int32_t at = static_cast<int32_t>(finger->GetFoundPosition());
    int32_t lines = 0;
    for (const XiEditDescriptor* piece = finger->GetFound(); piece && at < to; piece = piece->GetNext(0)) {
        const int32_t n = static_cast<int32_t>(piece->GetLength());
        const char* text = piece->GetText(*this);
        // Clips the range to this piece, in the piece's own offsets. For 5 to 12, a piece at 0 of
        // length 8 gives 5 to 8, and the next one at 8 gives 0 to 4.
        const int32_t a = std::max(from, at) - at, b = std::min(to, at + n) - at;
        if (a < b)
            lines += static_cast<int32_t>(std::count(text + a, text + b, '\n'));
        at += n;
    }
    return lines;
}

void XiEditBufferImp::NoteChange(int32_t position, int32_t lineDelta) noexcept {
    // An unknown count stays unknown whatever the delta, since there is nothing to add it to.
    if (lineDelta == kLinesUnknown)
        lineCount_ = -1;
    else if (lineCount_ >= 0)
        lineCount_ += lineDelta;
    // The log is a ring: the running number modulo its size picks the slot, so the oldest position
    // is overwritten when it is full.
    changeLog_[changeCount_ % kChangeLogSize] = position;
    ++changeCount_;
}

// Takes a change count remembered earlier and answers the lowest position changed since. If the
// ring has already lost some of those entries it answers 0, the whole text; with no change it
// answers INT32_MAX.
int32_t XiEditBufferImp::EarliestChangeSince(uint32_t since) const noexcept {
    const uint32_t changes = changeCount_ - since;
    if (changes > kChangeLogSize)
        return 0;
    int32_t earliest = INT32_MAX;
    for (uint32_t n = since; n != changeCount_; ++n)
        earliest = std::min(earliest, changeLog_[n % kChangeLogSize]);
    return earliest;
}

// ---- recording ----

XiEditBufferImp* XiEditBufferImp::BeginGroup() {
    // Nested calls share the group of the outermost one, so everything recorded between them is
    // undone as a single step.
    if (group_.IsEmpty())
        group_ = XiMake<XiEditChangeGroupImp>();
    ++groupDepth_;
    return this;
}

void XiEditBufferImp::EndGroup() {
    assert(groupDepth_ > 0);
    // Inner calls just lower the depth; the outermost one stores the group.
    if (groupDepth_ == 0 || --groupDepth_ > 0)
        return;
    // A group without changes is dropped, which also leaves the redo steps usable.
    if (group_.IsSet() && group_->GetCount() > 0) {
        DropRedoSteps();
        undoList_.push_back(group_);
        ++undoPos_;
        // The saved state lay among the dropped redo steps and can no longer be reached. Saved at
        // 3, undone to 1 and edited, undoPos_ becomes 2 and savedPos_ becomes -1, which no
        // position equals.
        if (savedPos_ >= static_cast<int32_t>(undoPos_))
            savedPos_ = -1;
    }
    group_.Reset();
}

void XiEditBufferImp::DropRedoSteps() {
    // Groups from undoPos_ on are the undone ones; those before it are applied.
    while (undoList_.size() > undoPos_)
        undoList_.pop_back();
}

// Stores where the characters lie, not the characters. An insertion must be recorded before
// addUsed_ moves on, as its offset is the old end.
void XiEditBufferImp::Record(uint32_t op, int32_t position, uint32_t length, bool inAdd, uint32_t offset) {
    assert(group_.IsSet());
    if (group_.IsEmpty())
        return;
    group_->AddChange(XiMake<XiEditChangeImp>(op, position, length, inAdd ? 1 : 0, offset));
}

// ---- the add buffer and the pending piece ----

void XiEditBufferImp::EnsureAddSpace(uint32_t count) {
    // Always one spare byte, so the store stays readable one past its use.
    if (addUsed_ + count < addCapacity_)
        return;
    // Rounds up to whole steps. With 990 of 1000 used and 20 to add, 10 are missing and one step
    // is added, giving 2000.
    uint32_t grow = ((addUsed_ + count - addCapacity_) / kAddStep + 1) * kAddStep;
    char* bigger = new char[addCapacity_ + grow]();
    std::memcpy(bigger, add_, addCapacity_);
    delete[] add_;
    // Pieces and undo records hold offsets, so they survive the move; a character pointer obtained
    // earlier does not.
    add_ = bigger;
    addCapacity_ += grow;
}

bool XiEditBufferImp::CanExtendPending(XiDescriptorListInfo& list, int32_t position) noexcept {
    XiEditDescriptor* pending = list.GetPending();
    // A pending position of -1 means that the pending piece is not linked. Otherwise the text must
    // go exactly at its end: at 10 with length 3, position 13 alone qualifies.
    if (list.GetPendingPos() == -1 ||
        position != list.GetPendingPos() + static_cast<int32_t>(pending->GetLength()))
        return false;
    if (pending->GetOffset() + pending->GetLength() == addUsed_)
        return true;
    // After a deletion at its end the pending piece no longer ends at the
    // written end of the add buffer: extending it would write over
    // characters that an undo record still names.
    if (pending->GetLength() != 0)
        return false;
    // An empty piece names no characters, so it can be moved to the written end of the add buffer.
    pending->Set(true, addUsed_, 0);
    return true;
}

XiEditDescriptor* XiEditBufferImp::NewPending(XiDescriptorListInfo& list) {
    XiEditDescriptor* pending = list.GetPending();
    // A pending piece that is linked stays in the list as an ordinary piece and a new one takes
    // over its role; an unlinked one is reused. The caller still has to set its position and link
    // it.
    if (list.GetPendingPos() != -1) {
        pending = MakeDescriptor(addUsed_, static_cast<uint16_t>(list.AdjustLevel(RandomLevel())));
        list.SetPending(pending);
    }
    pending->Set(true, addUsed_, 0);
    return pending;
}

// Needs a preceding Find. The new front piece takes the first count characters and is returned,
// while the found piece keeps the rest.
XiEditDescriptor* XiEditBufferImp::SplitFound(XiDescriptorListInfo& list, uint32_t count) {
    XiEditDescriptor& finger = *list.GetFinger();
    XiEditDescriptor* front = MakeDescriptor(0, static_cast<uint16_t>(list.AdjustLevel(RandomLevel())));
    return finger.GetFound()->SplitFront(count, front, finger);
}

// ---- editing ----

void XiEditBufferImp::InsertChar(char c, int32_t position) {
    assert(group_.IsSet());
    assert(current_ && position >= 0 && position <= GetLength());
    if (!current_ || position < 0 || position > GetLength())
        return;
    EnsureAddSpace(1);
    // Comes before the edit, while addUsed_ is still the offset at which the character will be
    // stored.
    if (group_.IsSet())
        Record(kXiEditInsert, position, 1, true, addUsed_);
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        if (XiDescriptorListInfo* list = ListAt(i))
            InsertIntoList(*list, position, &c, 1, true, true);
    }
    // Advanced after the loop, so every list stores the same character at the same offset and the
    // add buffer holds it once.
    addUsed_ += 1;
    length_ += 1;
    NoteChange(position, c == '\n' ? 1 : 0);
    RunHooks();
    SetModified(true);
}

void XiEditBufferImp::InsertText(const XiString& text, int32_t position, bool forceNewPiece) {
    assert(group_.IsSet());
    assert(current_ && position >= 0 && position <= GetLength());
    if (!current_ || position < 0 || position > GetLength())
        return;
    const uint32_t count = static_cast<uint32_t>(text.GetLength());
    // An empty text would link an empty piece that later edits, undo steps
    // and the index walks do not expect, and would record a step that does
    // nothing: it changes nothing at all.
    if (count == 0)
        return;
    EnsureAddSpace(count);
    if (group_.IsSet())
        Record(kXiEditInsert, position, count, true, addUsed_);
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        // With forceNewPiece the text gets a piece of its own even where the pending piece could
        // grow.
        if (XiDescriptorListInfo* list = ListAt(i))
            InsertIntoList(*list, position, text.c_str(), count, !forceNewPiece, false);
    }
    addUsed_ += count;
    length_ += count;
    NoteChange(position, static_cast<int32_t>(std::count(text.c_str(), text.c_str() + count, '\n')));
    RunHooks();
    SetModified(true);
}

void XiEditBufferImp::InsertIntoList(XiDescriptorListInfo& list, int32_t position, const char* text,
                                     uint32_t count, bool mayExtend, bool charHook) {
    editingList_ = &list;
    XiEditDescriptor& finger = *list.GetFinger();
    XiEditDescriptor* first;
    XiEditDescriptor* last;
    int32_t hookPos;
    if (mayExtend && CanExtendPending(list, position)) {
        // Appending needs the finger at the pending piece itself, not at the insertion position at
        // its end.
        list.Find(list.GetPendingPos());
        first = last = list.GetPending();
        hookPos = list.GetPendingPos();
    } else {
        list.Find(position);
        const int32_t start = static_cast<int32_t>(finger.GetFoundPosition());
        XiEditDescriptor* found = finger.GetFound();
        XiEditDescriptor* pending = NewPending(list);
        list.SetPendingPos(position);
        if (position == start) {
            first = pending;
            // These pieces bound the stretch passed to the hook. A typed character reports the new
            // piece alone, a text also the piece that follows it.
            last = charHook || !found ? pending : found;
            hookPos = position;
        } else {
            // Inside a piece the text goes between two halves. For a piece at 10 and position 14
            // the front takes 4 characters, and the reported stretch starts at 10.
            first = SplitFound(list, static_cast<uint32_t>(position - start));
            last = found;
            hookPos = start;
            // The split changed the links around the position, so the finger is set again before
            // the pending piece is linked there.
            list.Find(position);
        }
        pending->LinkAfter(finger);
    }
    XiEditDescriptor* pending = list.GetPending();
    assert(pending->GetOffset() + pending->GetLength() == addUsed_);
    pending->AppendBytes(text, count, *this, finger);
    if (!suppressHook_)
        QueueHook(list, first, hookPos, last);
}

void XiEditBufferImp::AppendText(const XiString& text) {
    const uint32_t count = static_cast<uint32_t>(text.GetLength());
    if (!current_ || count == 0)
        return; // as for InsertText, an empty text changes nothing
    EnsureAddSpace(count);
    // Unlike the insertions, appending does not require an open group; without one the text cannot
    // be undone.
    if (group_.IsSet())
        Record(kXiEditInsert, GetLength(), count, true, addUsed_);
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        XiDescriptorListInfo* list = ListAt(i);
        if (!list)
            continue;
        XiEditDescriptor& finger = *list->GetFinger();
        // A position beyond any text puts the finger at the end, where its found position is the
        // length of the text.
        list->Find(kPastTheEnd);
        const int32_t end = static_cast<int32_t>(finger.GetFoundPosition());
        XiEditDescriptor* pending = list->GetPending();
        if (end == list->GetPendingPos()) {
            // The linked pending piece is empty here; it may start anywhere.
            pending->Set(true, addUsed_, 0);
        } else {
            // A pending piece that already holds text is not extended here, even at the end:
            // appended text starts a new piece.
            pending = NewPending(*list);
            list->SetPendingPos(end);
            pending->LinkAfter(finger);
        }
        pending->AppendBytes(text.c_str(), count, *this, finger);
        if (!suppressHook_)
            QueueHook(*list, pending, list->GetPendingPos(), pending);
    }
    addUsed_ += count;
    // length_ still has its old value here, which is the position where the new text starts.
    NoteChange(static_cast<int32_t>(length_),
               static_cast<int32_t>(std::count(text.c_str(), text.c_str() + count, '\n')));
    length_ += count;
    RunHooks();
    SetModified(true);
}

// Undo and redo pass false for record, since the step they replay is already in the undo list.
void XiEditBufferImp::Delete(int32_t position, int32_t count, bool record) {
    assert(!record || group_.IsSet());
    assert(current_ && position >= 0 && count >= 0 && position + int64_t{count} <= GetLength());
    // The sum is taken in 64 bits so that a large count cannot overflow past the check.
    if (!current_ || position < 0 || count <= 0 || position + int64_t{count} > GetLength())
        return;
    // Counted before the characters go; without a count there is none to keep.
    const int32_t lines = lineCount_ >= 0 ? CountLinesIn(position, position + count) : 0;
    NoteChange(position, -lines);
    length_ -= static_cast<uint32_t>(count);
    bool recording = record && group_.IsSet();
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        if (XiDescriptorListInfo* list = ListAt(i)) {
            DeleteFromList(*list, position, static_cast<uint32_t>(count), recording);
            recording = false; // the lists hold the same text: one records
        }
    }
    RunHooks();
    SetModified(true);
}

void XiEditBufferImp::DeleteFromList(XiDescriptorListInfo& list, int32_t position, uint32_t count,
                                     bool record) {
    editingList_ = &list;
    const int32_t pendingPos = list.GetPendingPos();
    // Moves the pending position with the text in front of it, but not before the deletion. From
    // 20, deleting 5 at 10 gives 15; deleting 15 at 10 gives 10.
    if (position < pendingPos)
        list.SetPendingPos(std::max(position, pendingPos - static_cast<int32_t>(count)));
    XiEditDescriptor& finger = *list.GetFinger();
    list.Find(position);
    XiEditDescriptor* node = finger.GetFound();
    int32_t start = static_cast<int32_t>(finger.GetFoundPosition());
    XiEditDescriptor* first = node;
    XiEditDescriptor* last = node;
    int32_t hookPos = start;
    uint32_t remaining = count;
    // Each pass takes characters from one piece. The text closes up after a cut, so position stays
    // the same for the next piece, and each piece taken is recorded separately at that position.
    while (node) {
        const bool inAdd = node->IsInAdd();
        if (start == position && node->GetLength() > remaining) {
            // Takes the node's front.
            if (record)
                Record(kXiEditDelete, position, remaining, inAdd, node->GetOffset());
            node->CutFront(finger, remaining, *this);
            remaining = 0;
        } else if (start == position) {
            // Takes the whole node.
            const uint32_t taken = node->GetLength();
            if (record)
                Record(kXiEditDelete, position, taken, inAdd, node->GetOffset());
            node->CutFront(finger, taken, *this);
            remaining -= taken;
            if (node == first) {
                first = node->GetPrev();
                hookPos -= static_cast<int32_t>(first->GetLength());
                while (first && first->GetLength() == 0)
                    first = first->GetNext(0);
                last = first;
            }
            if (node == last)
                last = node->GetPrev();
            node->Unlink(finger);
            // The pending piece belongs to the list for reuse and is only marked as unlinked;
            // other pieces are freed.
            if (node == list.GetPending())
                list.SetPendingPos(-1);
            else
                delete node;
        } else {
            // Counts the characters from position to the piece's end: for a piece at 10 of length
            // 8, position 13 gives 5. Deleting 2 there splits off a front of 5 and cuts it to 3,
            // leaving the last 3 in the old piece.
            const uint32_t tail = node->GetLength() - static_cast<uint32_t>(position - start);
            if (tail <= remaining) {
                // Takes the node's end.
                if (record)
                    Record(kXiEditDelete, position, tail, inAdd,
                           node->GetOffset() + node->GetLength() - tail);
                node->CutBack(finger, tail);
                remaining -= tail;
            } else {
                // Takes characters from inside the node: its front part is
                // split off and cut at its end.
                XiEditDescriptor* front =
                    SplitFound(list, static_cast<uint32_t>(position - start) + remaining);
                if (record)
                    Record(kXiEditDelete, position, remaining, front->IsInAdd(),
                           front->GetOffset() + front->GetLength() - remaining);
                front->CutBack(finger, remaining);
                // The pending piece is now the part behind the gap, and that part starts at
                // position.
                if (node == list.GetPending())
                    list.SetPendingPos(position);
                first = front;
                remaining = 0;
            }
        }
        if (remaining == 0)
            break;
        // The cut moved later text forward, so the next piece to take from is now found at the
        // same position.
        list.Find(position);
        node = finger.GetFound();
        start = static_cast<int32_t>(finger.GetFoundPosition());
        last = node;
    }
    if (!suppressHook_ && first)
        QueueHook(list, first, hookPos, last);
}

// Links characters that are already in a store back into the text without copying them. Undo uses
// it for deletions and redo for insertions, and it records nothing.
void XiEditBufferImp::InsertPiece(int32_t position, uint32_t length, bool inAdd, uint32_t offset) {
    assert(current_ && position >= 0 && position <= GetLength());
    if (!current_ || position < 0 || position > GetLength() || length == 0)
        return;
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        if (XiDescriptorListInfo* list = ListAt(i))
            InsertPieceIntoList(*list, position, length, inAdd, offset);
    }
    length_ += length;
    const char* store = inAdd ? add_ : loaded_;
    NoteChange(position, length > 0 && store
                             ? static_cast<int32_t>(std::count(store + offset, store + offset + length, '\n'))
                             : 0);
    RunHooks();
    SetModified(true);
}

void XiEditBufferImp::InsertPieceIntoList(XiDescriptorListInfo& list, int32_t position, uint32_t length,
                                          bool inAdd, uint32_t offset) {
    editingList_ = &list;
    XiEditDescriptor& finger = *list.GetFinger();
    list.Find(position);
    XiEditDescriptor* found = finger.GetFound();
    const int32_t start = static_cast<int32_t>(finger.GetFoundPosition());
    XiEditDescriptor* first = nullptr;
    int32_t hookPos = position;
    if (found && start < position) {
        // The characters belong exactly at position: a boundary is made
        // there rather than placing them at the start of the piece.
        first = SplitFound(list, static_cast<uint32_t>(position - start));
        hookPos = start;
        // After the split the pending piece is the back half, which starts at position.
        if (found == list.GetPending())
            list.SetPendingPos(position);
        list.Find(position);
    }
    XiEditDescriptor* piece = MakeDescriptor(offset, static_cast<uint16_t>(list.AdjustLevel(RandomLevel())));
    piece->Set(inAdd, offset, length);
    const int32_t pendingPos = list.GetPendingPos();
    // A pending piece behind the insertion moves on by its length. One exactly at position moves
    // if it holds text; an empty one stays where it is.
    if (pendingPos > position || (pendingPos == position && list.GetPending()->GetLength() > 0))
        list.SetPendingPos(pendingPos + static_cast<int32_t>(length));
    piece->LinkAfter(finger);
    if (first)
        QueueHook(list, first, hookPos, found);
    else
        QueueHook(list, piece, position, piece);
}

// Collects the call instead of making it, because the other lists may not have the edit yet.
void XiEditBufferImp::QueueHook(XiDescriptorListInfo& list, XiEditDescriptor* first, int32_t position,
                                XiEditDescriptor* last) {
    hooks_.push_back({&list, first, position, last});
}

void XiEditBufferImp::RunHooks() {
    std::vector<QueuedHook> hooks;
    // The queue is emptied first, so a hook that edits the text fills a new queue and does not
    // disturb this walk.
    hooks.swap(hooks_);
    for (const QueuedHook& hook : hooks) {
        // An earlier hook's reparse may have replaced a list.
        bool listed = false;
        for (int32_t i = 0; i < lists_.GetCount() && !listed; ++i)
            listed = ListAt(i) == hook.list;
        if (!listed)
            continue;
        editingList_ = hook.list;
        DescriptorsChanged(hook.first, hook.position, hook.last);
    }
}

// Makes a piece boundary inside the current list without changing the text, so nothing is recorded
// or noted. Answers the front piece, or null where position is not inside a piece.
XiEditDescriptor* XiEditBufferImp::SplitAt(int32_t position) {
    assert(current_ && current_->GetHeader());
    current_->Find(position);
    XiEditDescriptor* found = current_->GetFinger()->GetFound();
    const int32_t start = static_cast<int32_t>(current_->GetFinger()->GetFoundPosition());
    assert(found && start < position);
    if (!found || start >= position)
        return nullptr;
    XiEditDescriptor* front = SplitFound(*current_, static_cast<uint32_t>(position - start));
    if (found == current_->GetPending())
        current_->SetPendingPos(position);
    return front;
}

void XiEditBufferImp::Compact() {
    if (!current_ || !current_->GetHeader())
        return;
    XiDescriptorListInfo copy(XiString("copy"));
    // Moves the pieces to a temporary list and refills the current one from it. The text stays the
    // same, but pointers to its former pieces must not be kept.
    copy.TakeOver(*current_);
    current_->CopyFrom(*this, copy);
}

// ---- undo and redo ----

void XiEditBufferImp::UndoGroup(const XiEditChangeGroupImp& group) {
    int32_t caret = 0;
    // Goes backwards because each position refers to the text as it stood right after the earlier
    // changes. For an insertion of 3 at 0 followed by a deletion at 5, the text at 5 has to return
    // first.
    for (int32_t i = group.GetCount() - 1; i >= 0; --i) {
        const XiEditChangeImp& change = *group.At(i);
        if (change.GetOp() == kXiEditInsert) {
            Delete(change.GetPosition(), static_cast<int32_t>(change.GetLength()), false);
            caret = change.GetPosition();
        } else {
            InsertPiece(change.GetPosition(), change.GetLength(), change.IsInAdd(), change.GetOffset());
            // The caret ends behind restored text, or at the spot where inserted text was removed.
            caret = change.GetPosition() + static_cast<int32_t>(change.GetLength());
        }
    }
    AfterStep(caret);
}

void XiEditBufferImp::RedoGroup(const XiEditChangeGroupImp& group) {
    int32_t caret = 0;
    // Goes forwards, in the order of recording, so each position again meets the text it was
    // recorded for.
    for (int32_t i = 0; i < group.GetCount(); ++i) {
        const XiEditChangeImp& change = *group.At(i);
        if (change.GetOp() == kXiEditInsert) {
            InsertPiece(change.GetPosition(), change.GetLength(), change.IsInAdd(), change.GetOffset());
            caret = change.GetPosition() + static_cast<int32_t>(change.GetLength());
        } else {
            Delete(change.GetPosition(), static_cast<int32_t>(change.GetLength()), false);
            caret = change.GetPosition();
        }
    }
    AfterStep(caret);
}

void XiEditBufferImp::AfterStep(int32_t caret) {
    if (!editor_)
        return;
    editor_->RecalcExtents();
    editor_->RebuildLineTable();
    // The caret moves last, once the extents and the line table match the new text.
    editor_->SetCaretPosition(caret);
}

bool XiEditBufferImp::Undo() {
    if (undoPos_ == 0)
        return false;
    // undoPos_ counts the applied groups, so the last applied one sits at the lowered index.
    --undoPos_;
    // Held for the step: nothing below may drop it, but a hook might.
    XiHandle<XiEditChangeGroupImp> group = undoList_[undoPos_];
    UndoGroup(*group);
    if (editor_)
        editor_->RepaintAll();
    // The edits of the step have set the flag to true, so it is settled after them. Saved at 2,
    // undoing from 3 gives an unmodified buffer, and undoing once more a modified one.
    SetModified(static_cast<int32_t>(undoPos_) != savedPos_);
    return true;
}

bool XiEditBufferImp::Redo() {
    if (undoPos_ >= undoList_.size())
        return false;
    XiHandle<XiEditChangeGroupImp> group = undoList_[undoPos_];
    RedoGroup(*group);
    // Raised after the replay: the group to redo is the first one not applied, at the old
    // undoPos_.
    ++undoPos_;
    SetModified(static_cast<int32_t>(undoPos_) != savedPos_);
    if (editor_)
        editor_->RepaintAll();
    return true;
}
