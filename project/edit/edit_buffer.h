#pragma once

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "project/edit/buffer_editor.h"
#include "project/edit/edit_change.h"
#include "project/edit/edit_descriptor.h"

// An observer of an edit buffer. The buffer calls OnBufferChange only from
// NotifyClients and OnBufferDestroyed from its destructor; Detach is for the
// client's owner.
class XiEditBufferClientImp : public XiImp {
public:
    virtual void OnBufferChange(int32_t kind, int32_t a, int32_t b, int32_t c) = 0;
    virtual void Detach() = 0;
    virtual void OnBufferDestroyed() = 0;
};

// The text shown in a text editor: a piece table over two stores, the
// loaded text (the file as read) and an append-only add buffer, with one or
// more named piece lists that all spell the same text, an undo list of
// change groups, a hook for derived buffers that follow every change of the
// pieces, an optional attached editor and a list of observers.
//
// Characters are single bytes; a line ends with one newline (10). Positions
// are 0-based byte offsets into the whole text. Held by XiHandle; used from
// the user-interface thread only.
//
// Every character ever written into the add buffer stays as it was until
// LoadFile starts the buffer afresh: undo records name characters by their
// place in a store, so new characters always go after the highest one
// written so far.
//
// Users call Reset after construction and before loading, and bracket every
// edit that records (InsertChar, InsertText, a recording Delete) with
// BeginGroup and EndGroup; one outermost group is one undo step.
class XiEditBufferImp : public XiImp {
    XI_TYPE_OWN(XiEditBufferImp)
public:
    XiEditBufferImp();
    ~XiEditBufferImp() override;

    XiEditBufferImp(const XiEditBufferImp&) = delete;
    XiEditBufferImp& operator=(const XiEditBufferImp&) = delete;

    // ---- hooks of derived buffers ----
    // Yields the indentation for a new line at position: empty here.
    virtual void GetAutoIndent(XiString& out, int32_t position);
    // Selects list index (made, or replaced when its name differs) as the
    // current list; a new list is filled from the previously current one.
    // REQUIRES: a current list.
    virtual void SelectList(int32_t index, const XiString& name);
    // Attaches the editor (null detaches); the buffer does not count it.
    virtual void SetEditor(const XiHandle<XiBufferEditorImp>& editor);
    // Undoes the last applied step; false when there is none.
    virtual bool Undo();
    // Redoes the next undone step; false when there is none.
    virtual bool Redo();
    virtual void FlushReparse();
    // Told of the pieces an edit created or changed, from first to last,
    // with first's start position. Does nothing here.
    virtual void DescriptorsChanged(XiEditDescriptor* first, int32_t position, XiEditDescriptor* last);
    // Removes and destroys list index; nothing when there is no such entry.
    virtual void RemoveList(int32_t index);
    // The factory of pieces, so that a derived buffer fills its lists with
    // pieces of its own.
    virtual XiEditDescriptor* MakeDescriptor(uint32_t offset, uint16_t height);
    virtual void DumpDescriptors();
    virtual void SetModified(bool modified);

    // ---- lists ----
    // Makes list 0 current (creating it when there is none) and ready, and
    // empties the undo list; the list's pieces stay. The text is unmodified.
    void Reset();
    int32_t GetListIndex() const;
    void GetListName(XiString& out) const;
    // The current list's pending piece and header (null without a current
    // list); callers walk the pieces from the header's level-0 successor.
    XiEditDescriptor* GetPendingDescriptor() const noexcept;
    XiEditDescriptor* GetFirstDescriptor() const noexcept;
    static int16_t RandomLevel() noexcept { return XiEditRandomLevel(); }

    // ---- editor and clients ----
    XiHandle<XiBufferEditorImp> GetEditor() const { return XiHandle<XiBufferEditorImp>(editor_); }
    // Passes the flag to the attached editor, if any.
    void SetEditorReadOnly(bool readOnly);
    void AddClient(const XiHandle<XiEditBufferClientImp>& client);
    // Removes the first entry that holds the client's object.
    void RemoveClient(const XiHandle<XiEditBufferClientImp>& client);
    void NotifyClients(int32_t kind, int32_t a, int32_t b, int32_t c);
    // While set, edits do not call DescriptorsChanged.
    void SuppressHook(bool suppress) noexcept { suppressHook_ = suppress ? 1 : 0; }
    bool IsHookSuppressed() const noexcept { return suppressHook_ != 0; }
    bool IsModified() const noexcept { return modified_ != 0; }
    // Set by the text editor for the duration of each editing command, so
    // that a derived buffer's change handling can tell one command's edits
    // from single ones.
    void SetBatchFlag(bool batch) noexcept { batch_ = batch ? 1 : 0; }
    bool GetBatchFlag() const noexcept { return batch_ != 0; }
    bool GetPromptOnClose() const noexcept { return promptOnClose_ != 0; }
    void ClearPromptOnClose() noexcept { promptOnClose_ = 0; }

    // ---- reading ----
    int32_t GetLength() const noexcept { return static_cast<int32_t>(length_); }
    // The add buffer for true, the loaded text for false.
    const char* GetStore(bool inAdd) const noexcept { return inAdd ? add_ : loaded_; }
    char* GetStore(bool inAdd) noexcept { return inAdd ? add_ : loaded_; }
    // The character at position; 0 outside the text.
    char GetChar(int32_t position);
    // Finds position in the current list and returns its finger (see
    // XiEditDescriptor::GetFound and GetFoundPosition). REQUIRES: Reset.
    XiEditDescriptor* FindDescriptor(int32_t position);
    // A new NUL-terminated array (delete[] it) with the characters from
    // from up to, not including, to. REQUIRES: 0 <= from <= to <= length.
    char* GetRange(int32_t from, int32_t to);
    // The number of newline characters in the text: counted once, then
    // kept by every edit.
    int32_t CountLines() const;

    // ---- change marks, for readers that remember what they found in the text ----
    // How many changes the text has had.
    uint32_t GetChangeCount() const noexcept { return changeCount_; }
    // The lowest position that a change after the count `since` touched:
    // INT32_MAX when there was none, 0 when there were too many to tell. A
    // reader's findings about the text before that position still hold.
    int32_t EarliestChangeSince(uint32_t since) const noexcept;

    // ---- editing ----
    XiEditBufferImp* BeginGroup();
    void EndGroup();
    // Positions run from 0 to the length. REQUIRES for InsertChar,
    // InsertText and a recording Delete: an open group.
    void InsertChar(char c, int32_t position);
    // forceNewPiece keeps the text out of the pending piece even when it
    // follows it. An empty text changes nothing and records nothing.
    void InsertText(const XiString& text, int32_t position, bool forceNewPiece);
    void Delete(int32_t position, int32_t count, bool record);
    // Appends at the end; records only while a group is open. An empty
    // text changes nothing.
    void AppendText(const XiString& text);
    // Links a piece over existing store characters at position, without
    // recording (undo of a deletion, redo of an insertion); nothing for a
    // length of 0.
    void InsertPiece(int32_t position, uint32_t length, bool inAdd, uint32_t offset);
    // Puts a piece boundary at position in the current list and returns
    // the new front piece. REQUIRES: position strictly inside a piece.
    XiEditDescriptor* SplitAt(int32_t position);
    // Joins every run of pieces of the current list that continue each
    // other in one store.
    void Compact();

    // ---- files (the caller opens and closes the file) ----
    // Replaces the text with the file's; a CR LF line end is read as one
    // newline, as text-mode reading does. The undo list is emptied (its
    // records name the stores being replaced). False when the file cannot
    // be read; the text is then empty.
    [[nodiscard]] bool LoadFile(FILE* file, bool notify);
    // Writes the text as it stands (newline line ends); marks the buffer
    // saved. False when a write fails.
    [[nodiscard]] bool SaveFile(FILE* file);
    // What marking the buffer saved changes: the modified flag and the undo
    // position of the last save. A caller whose save can still fail after
    // SaveFile (the file's close, its move over the old file) takes the mark
    // first and puts it back when the file did not take the text's place.
    struct SavedMark {
        bool modified;
        int32_t savedPos;
    };
    SavedMark GetSavedMark() const noexcept { return {IsModified(), savedPos_}; }
    void RestoreSavedMark(const SavedMark& mark);
    // Writes the loaded text as it was read.
    [[nodiscard]] bool SaveLoaded(FILE* file);

    // ---- debugging listings, into the XIN debug output ----
    void Dump();
    void DumpUndo();

    // Number of undo steps applied, and of steps in the undo list.
    int32_t GetUndoPos() const noexcept { return static_cast<int32_t>(undoPos_); }
    int32_t GetUndoCount() const noexcept { return static_cast<int32_t>(undoList_.size()); }
    // The undo position of the last load or save, -1 when it is gone.
    int32_t GetSavedPos() const noexcept { return savedPos_; }
    const XiEditChangeGroupImp* GetUndoGroup(int32_t index) const noexcept {
        return undoList_[static_cast<size_t>(index)].Get();
    }

protected:
    // ---- for derived buffers ----
    // The factory of piece lists (SelectList and Reset make lists with it).
    virtual XiDescriptorListInfo* MakeListInfo(const XiString& name);
    int32_t GetListCount() const noexcept { return lists_.GetCount(); }
    // The list at index; null for an empty entry or an index past the end.
    XiDescriptorListInfo* GetListAt(int32_t index) const noexcept {
        return index >= 0 && index < lists_.GetCount() ? ListAt(index) : nullptr;
    }
    // Stores the list in entry index (the array grows with empty entries as
    // needed); the entry's former list is the caller's to destroy.
    void PlaceList(int32_t index, XiDescriptorListInfo* list);
    XiDescriptorListInfo* GetCurrentList() const noexcept { return current_; }
    void SetCurrentList(XiDescriptorListInfo* list) noexcept { current_ = list; }
    uint32_t GetLoadedLength() const noexcept { return loadedLength_; }
    // The list whose pieces the running edit changes, while DescriptorsChanged
    // is called for it.
    XiDescriptorListInfo* GetEditingList() const noexcept { return editingList_; }

private:
    XiDescriptorListInfo* ListAt(int32_t index) const noexcept {
        return static_cast<XiDescriptorListInfo*>(lists_.At(index));
    }
    void Record(uint32_t op, int32_t position, uint32_t length, bool inAdd, uint32_t offset);
    void EnsureAddSpace(uint32_t count);
    // Inserts count characters (already in the add buffer at addUsed_) into
    // one list; charHook selects the hook arguments of InsertChar.
    void InsertIntoList(XiDescriptorListInfo& list, int32_t position, const char* text, uint32_t count,
                        bool mayExtend, bool charHook);
    void DeleteFromList(XiDescriptorListInfo& list, int32_t position, uint32_t count, bool record);
    void InsertPieceIntoList(XiDescriptorListInfo& list, int32_t position, uint32_t length, bool inAdd,
                             uint32_t offset);
    bool CanExtendPending(XiDescriptorListInfo& list, int32_t position) noexcept;
    XiEditDescriptor* NewPending(XiDescriptorListInfo& list);
    XiEditDescriptor* SplitFound(XiDescriptorListInfo& list, uint32_t count);
    // The hook calls of an edit wait until every list holds the edit and
    // the length is updated, so that a reparse they start sees the whole
    // edit in every list.
    struct QueuedHook {
        XiDescriptorListInfo* list;
        XiEditDescriptor* first;
        int32_t position;
        XiEditDescriptor* last;
    };
    void QueueHook(XiDescriptorListInfo& list, XiEditDescriptor* first, int32_t position,
                   XiEditDescriptor* last);
    void RunHooks();
    void UndoGroup(const XiEditChangeGroupImp& group);
    void RedoGroup(const XiEditChangeGroupImp& group);
    void AfterStep(int32_t caret);
    void DropRedoSteps();
    void DestroyLists() noexcept;
    // Records a change of the text at position that added lineDelta
    // newlines (kLinesUnknown: the count must be taken again).
    void NoteChange(int32_t position, int32_t lineDelta) noexcept;
    // The newlines in [from, to) of the current list.
    int32_t CountLinesIn(int32_t from, int32_t to);
    static constexpr int32_t kLinesUnknown = INT32_MIN;
    static constexpr uint32_t kChangeLogSize = 16;

    char* loaded_ = nullptr;                  // the loaded text, NUL-terminated; null until a file is loaded
    uint32_t addCapacity_ = 1000;             // size of the add buffer
    char* add_;                               // the add buffer
    uint32_t addUsed_ = 0;                    // characters ever written into the add buffer
    uint8_t suppressHook_ = 0;                // while set, edits do not call DescriptorsChanged
    uint8_t modified_ = 0;                    // the modified flag
    uint8_t batch_ = 0;                       // an editing command of the editor is running
    uint8_t promptOnClose_ = 1;               // the editor asks to save on closing while set
    XiBufferEditorImp* editor_ = nullptr;     // the attached editor, not counted
    uint32_t loadedLength_ = 0;               // characters in loaded_
    uint32_t length_ = 0;                     // current text length
    XiPtrArray lists_;                        // XiDescriptorListInfo, owned; entries may be null
    XiDescriptorListInfo* current_ = nullptr; // the selected list
    // Undo steps, oldest first. A vector rather than a handle array, whose
    // fixed growth step would make a long session's list quadratic to build.
    std::vector<XiHandle<XiEditChangeGroupImp>> undoList_;
    XiHandle<XiEditChangeGroupImp> group_;        // the group being recorded, empty when none
    uint32_t groupDepth_ = 0;                     // nesting of BeginGroup
    uint32_t undoPos_ = 0;                        // steps applied: index of the next redo step
    int32_t savedPos_ = 0;                        // undoPos_ at the last load or save, -1 when unreachable
    XiHandleArray clients_;                       // XiEditBufferClientImp
    XiDescriptorListInfo* editingList_ = nullptr; // the list an edit is changing, for the hook
    std::vector<QueuedHook> hooks_;               // hook calls of the running edit, in list order
    mutable int32_t lineCount_ = -1;              // newlines in the text; -1 until counted
    uint32_t changeCount_ = 0;                    // changes of the text so far
    int32_t changeLog_[kChangeLogSize] = {};      // position of change n at n % kChangeLogSize
};
