#include "xi/classes/change_list.h"

#include <cassert>

#include "xin/app.h"

void XiChangeList::Add(const XiHandle<XiDeltaImp>& delta) {
    while (changes_.GetCount() > cursor_ + 1)
        changes_.RemoveAt(changes_.GetCount() - 1);
    changes_.Append(delta);
    ++cursor_;
    ++edits_;
    undoEnabled_ = true;
    redoEnabled_ = false;
    CheckInvariants();
}

void XiChangeList::Clear() {
    changes_.RemoveAll();
    cursor_ = -1;
    ++edits_;
    undoEnabled_ = false;
    redoEnabled_ = false;
}

XiHandle<XiDeltaImp> XiChangeList::At(int32_t index) const {
    assert(index >= 0 && index < changes_.GetCount());
    return XiHandle<XiDeltaImp>::Cast(changes_.At(index));
}

bool XiChangeList::RunEditCommand(int32_t tag) {
    switch (tag) {
    case kXiCmdUndo:
        Undo(false);
        return true;
    case kXiCmdUndoAll:
        Undo(true);
        return true;
    case kXiCmdRedo:
        Redo(false);
        return true;
    case kXiCmdRedoAll:
        Redo(true);
        return true;
    default:
        return false;
    }
}

bool XiChangeList::Apply(int32_t index, bool undo) {
    // The handle keeps the change alive even if it clears the list.
    const XiHandle<XiDeltaImp> delta = At(index);
    const uint32_t edits = edits_;
    const bool done = undo ? delta->Undo() : delta->Redo();
    if (!done)
        XinBeep();
    return done && edits == edits_;
}

void XiChangeList::Undo(bool all) {
    if (cursor_ < 0) {
        XinBeep();
        return;
    }
    const uint32_t edits = edits_;
    if (all) {
        // A refusal stops the walk on the refused change.
        while (cursor_ >= 0 && Apply(cursor_, true))
            --cursor_;
    } else if (Apply(cursor_, true) || edits == edits_) {
        --cursor_; // a refused single undo still steps back
    }
    if (edits != edits_)
        return; // the change rewrote the list and its flags
    undoEnabled_ = cursor_ >= 0;
    redoEnabled_ = true;
    CheckInvariants();
}

void XiChangeList::Redo(bool all) {
    const int32_t last = changes_.GetCount() - 1;
    if (cursor_ >= last) {
        XinBeep();
        return;
    }
    const uint32_t edits = edits_;
    // The cursor steps onto the change first and stays there when it
    // refuses its redo.
    do {
        ++cursor_;
    } while (Apply(cursor_, false) && all && cursor_ < last);
    if (edits != edits_)
        return;
    redoEnabled_ = cursor_ < last;
    undoEnabled_ = true;
    CheckInvariants();
}

void XiChangeList::CheckInvariants() const {
    assert(cursor_ >= -1 && cursor_ < changes_.GetCount() && "change cursor out of range");
}
