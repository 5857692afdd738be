// Files and debugging listings of the edit buffer.
#include <cstdint>
#include <cstring>

#include "core/xin_services.h"
#include "project/edit/edit_buffer.h"

namespace {

constexpr uint32_t kAddStart = 1000; // size of a fresh add buffer

// Turns each CR LF into LF in place, as text-mode reading does; a lone CR
// stays. Returns the new length.
uint32_t JoinLineEnds(char* text, uint32_t length) {
    // out never runs ahead of i, so only characters already read are overwritten: "a\r\nb" of
    // length 4 becomes "a\nb" of length 3.
    uint32_t out = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n')
            continue;
        text[out++] = text[i];
    }
    return out;
}

// Reads up to size bytes; the number read, or -1 on a read error.
int64_t ReadAll(FILE* file, char* into, uint32_t size) {
    uint32_t done = 0;
    // fread may deliver less than asked, so reading goes on until the size is reached or nothing
    // comes; ferror then tells a failure from a file that ended early.
    while (done < size) {
        size_t n = std::fread(into + done, 1, size - done, file);
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    return std::ferror(file) ? -1 : done;
}

bool WriteAll(FILE* file, const char* text, uint32_t length) {
    return length == 0 || std::fwrite(text, 1, length, file) == length;
}

} // namespace

// The old text, the undo list and the other piece lists are dropped before the file is touched, so
// a file that cannot be read leaves an empty, unmodified buffer and returns false. Without a
// current list nothing changes.
bool XiEditBufferImp::LoadFile(FILE* file, bool notify) {
    if (!current_)
        return false;
    current_->Clear(*this);
    if (addCapacity_ != kAddStart) {
        delete[] add_;
        add_ = new char[kAddStart]();
        addCapacity_ = kAddStart;
    }
    addUsed_ = 0;
    // Undo records name characters of the stores that are being replaced.
    undoList_.clear();
    undoPos_ = 0;
    if (group_.IsSet())
        group_ = XiMake<XiEditChangeGroupImp>();
    length_ = 0;
    loadedLength_ = 0;
    // The other lists' pieces name characters of the replaced stores too. Their slots become null
    // rather than being removed, so list indexes stay the same and loops over the lists must
    // expect null.
    for (int32_t i = 0; i < lists_.GetCount(); ++i) {
        if (ListAt(i) != current_) {
            delete ListAt(i);
            *lists_.SlotAt(i) = nullptr;
        }
    }

    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // A size below INT32_MAX leaves room for the terminator in size + 1 and lets every text
    // position fit an int32_t.
    ok = size >= 0 && size < INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > 0) {
        delete[] loaded_;
        loaded_ = new char[size + 1];
        const int64_t read = ReadAll(file, loaded_, static_cast<uint32_t>(size));
        ok = read >= 0;
        loadedLength_ = ok ? JoinLineEnds(loaded_, static_cast<uint32_t>(read)) : 0;
        loaded_[loadedLength_] = '\0';
    }
    // An empty file gets no piece, since a linked piece should hold at least one character.
    // Otherwise one piece of height 1 spans the whole text; Find(0) comes first because LinkAfter
    // needs a path into the emptied list.
    if (loadedLength_ > 0) {
        XiEditDescriptor* piece = MakeDescriptor(0, 1);
        piece->SetLoaded(loadedLength_);
        current_->Find(0);
        piece->LinkAfter(*current_->GetFinger());
        editingList_ = current_;
        if (notify)
            DescriptorsChanged(piece, 0, piece);
    }
    length_ = loadedLength_;
    NoteChange(0, kLinesUnknown);
    // Both marks are set after NoteChange, so that the load itself does not count as an edit;
    // undoPos_ is 0 as well.
    savedPos_ = 0;
    SetModified(false);
    return ok;
}

bool XiEditBufferImp::SaveFile(FILE* file) {
    XiDescriptorListInfo* list = current_;
    // With no current list, the first slot that is not null is saved; with none at all there is
    // nothing to write and the save succeeds.
    for (int32_t i = 0; !list && i < lists_.GetCount(); ++i)
        list = ListAt(i);
    if (!list || !list->GetHeader())
        return true;
    for (const XiEditDescriptor* piece = list->GetHeader()->GetNext(0); piece; piece = piece->GetNext(0)) {
        if (!WriteAll(file, piece->GetText(*this), piece->GetLength()))
            return false;
    }
    // A write that fails only when the file's buffer is flushed must not
    // leave the text marked saved.
    if (std::fflush(file) != 0)
        return false;
    SetModified(false);
    savedPos_ = static_cast<int32_t>(undoPos_);
    return true;
}

void XiEditBufferImp::RestoreSavedMark(const SavedMark& mark) {
    savedPos_ = mark.savedPos;
    SetModified(mark.modified);
}

// Writes the loaded store itself, not the pieces, so edits made since the load do not appear; the
// saved mark stays as it was.
bool XiEditBufferImp::SaveLoaded(FILE* file) {
    if (!loaded_ || loadedLength_ == 0)
        return true;
    return WriteAll(file, loaded_, loadedLength_) && std::fflush(file) == 0;
}

void XiEditBufferImp::Dump() {
    if (!current_ || !current_->GetHeader())
        return;
    XinDebugFormat("\nXiEditBufferImp %llx Dumping buffer:\n",
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    XinDebugFormat("%s\n", loaded_ ? loaded_ : "");
    XinDebugFormat("Add buffer:\n%10.10s\nDescriptors:\n", add_);
    int32_t position = 0;
    for (const XiEditDescriptor* piece = current_->GetHeader()->GetNext(0); piece;
         piece = piece->GetNext(0)) {
        const int32_t length = static_cast<int32_t>(piece->GetLength());
        // Pieces are not terminated in their stores, so the length is passed as the precision that
        // ends the printing.
        XinDebugFormat("Pos %5.5d  Length %3.3d  Text \"%.*s\"\n", position, length, length,
                       length > 0 ? piece->GetText(*this) : "");
        position += length;
    }
}

void XiEditBufferImp::DumpUndo() {
    XinDebugFormat("\n");
    for (const XiHandle<XiEditChangeGroupImp>& step : undoList_) {
        XinDebugFormat("Group\n");
        const XiEditChangeGroupImp& group = *step;
        for (int32_t i = 0; i < group.GetCount(); ++i) {
            const XiEditChangeImp& change = *group.At(i);
            char text[50];
            // Long changes are cut to 49 characters, which leaves the last of the 50 for the
            // terminator.
            uint32_t n = change.GetLength() < 49 ? change.GetLength() : 49;
            const char* from = GetStore(change.IsInAdd()) + change.GetOffset();
            for (uint32_t k = 0; k < n; ++k) {
                const char c = from[k];
                text[k] = c == '\n' ? 'n' : c == '\r' ? 'r' : c == '\t' ? 't' : c;
            }
            text[n] = '\0';
            XinDebugFormat("Op %d\tPos %d\t'%s'\n", static_cast<int>(change.GetOp()), change.GetPosition(),
                           text);
        }
    }
}
