#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"

// One undoable change of an interface: the base of the runtime's row
// changes. Undo takes the change back, Redo makes it again; each answers
// false when it could not (the base can do neither).
class XiDeltaImp : public XiImp {
    XI_TYPE_OWN(XiDeltaImp)

public:
    virtual bool Undo() { return false; }
    virtual bool Redo() { return false; }
};

// The edit menu's commands that walk the change list.
constexpr int32_t kXiCmdUndo = 32026;
constexpr int32_t kXiCmdRedo = 32031;
constexpr int32_t kXiCmdUndoAll = 32032;
constexpr int32_t kXiCmdRedoAll = 32033;

// The change list behind an interface's undo and redo: the changes oldest
// first, a cursor on the last applied one (-1 when none), and the two
// enabling flags of the edit menu's undo and redo items as the last
// operation left them (the interface hands them to its C-level object).
//
// States: the changes 0..cursor are applied, those after it undone. Adding
// a change drops the undone ones. A walk that reaches the cursor's end, or
// finds nothing to walk, beeps and changes nothing; a change that refuses
// its undo or redo beeps. A change whose Undo or Redo edits the list itself
// (adds or clears) ends the walk there and leaves the list as the change
// left it. GUI thread only.
class XiChangeList {
public:
    XiChangeList() : changes_(10) {}
    XiChangeList(const XiChangeList&) = delete;
    XiChangeList& operator=(const XiChangeList&) = delete;

    // Drops every change after the cursor, appends delta and makes it the
    // cursor's; undo enabled, redo disabled.
    void Add(const XiHandle<XiDeltaImp>& delta);
    // No changes, cursor -1, both flags off.
    void Clear();
    // Runs undo, redo, undo all or redo all (kXiCmdUndo ...); false, and
    // nothing done, for any other command.
    [[nodiscard]] bool RunEditCommand(int32_t tag);

    int32_t GetCount() const noexcept { return changes_.GetCount(); }
    int32_t GetCursor() const noexcept { return cursor_; }
    // REQUIRES: 0 <= index < GetCount().
    XiHandle<XiDeltaImp> At(int32_t index) const;
    bool IsUndoEnabled() const noexcept { return undoEnabled_; }
    bool IsRedoEnabled() const noexcept { return redoEnabled_; }

private:
    // Undoes or redoes the change at index; beeps on a refusal. False when
    // it refused or when the list changed under the call (the walk stops).
    [[nodiscard]] bool Apply(int32_t index, bool undo);
    void Undo(bool all);
    void Redo(bool all);
    void CheckInvariants() const;

    XiHandleArray changes_; // XiDeltaImp, oldest first
    int32_t cursor_ = -1;   // index of the last applied change; -1 when none
    uint32_t edits_ = 0;    // counts Add and Clear, so a walk sees a change edit the list
    bool undoEnabled_ = false;
    bool redoEnabled_ = false;
};
