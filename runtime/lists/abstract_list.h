#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "script/model/action.h"
#include "xi/controls/lists/res_list.h"

class XiDbRowImp;
class XiDbTableImp;
class XiResVariableContextImp;

// Keywords of the event actions and the popup menu of every runtime list.
enum : XiResKeywordId {
    kXiKwListSelectEvent = 3026,   // run when a row is selected
    kXiKwListActivateEvent = 3163, // run on a double click or Enter
    kXiKwListLinkEvent = 3211,     // run when the link values were assigned
    kXiKwListMarkEvent = 3456,     // run when a clicked row became marked
    kXiKwListUnmarkEvent = 3457,   // run when a clicked row is not marked
    kXiKwListPopupMenu = 3627,
};

// The base of the row records a list keeps behind its displayed rows: the
// row's number in the list, counted from 1, once the row filling sets it.
class XiCvAbstractRow {
public:
    XiCvAbstractRow() = default;
    virtual ~XiCvAbstractRow() = default;
    XiCvAbstractRow(const XiCvAbstractRow&) = delete;
    XiCvAbstractRow& operator=(const XiCvAbstractRow&) = delete;

    int32_t GetPosition() const noexcept { return position_; }
    void SetPosition(int32_t position) noexcept { position_ = position; }

private:
    int32_t position_ = -1; // -1: no position
};

// What every data-bound list of a project shares: five event actions read
// from its definition, a popup menu name, hiding the list while it is
// refilled (shown again only once it has been refreshed), the binding and
// refreshing of columns added after set-up, and the row redraw that keeps an
// open cell editor intact. It binds no data; the database notifications
// reach it as empty operations that the data-bound list fills.
//
// Display states: built (nothing refreshed) -> refreshed by the first
// Refresh. SuspendDisplay remembers whether the list was shown and hides
// it; ResumeDisplay shows a list that was shown, at once when it has been
// refreshed, else on its first Refresh (show pending). GUI thread only.
//
// It has no type identifier of its own: it answers as XiResListImp.
class XiCvAbstractListImp : public XiResListImp {
public:
    XiCvAbstractListImp() = default;
    ~XiCvAbstractListImp() override = default;

    // The five event actions and the popup menu name; anything else goes
    // to the XI list's reader. A keyword given twice replaces the earlier
    // action. The actions are made in the context of the interface's
    // runtime context.
    bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                      const XiHandle<XiResInterfaceImp>& context) override;

    // --- Operations the data-bound list overrides ------------------------------------

    // A row was selected (choose: the row was chosen): runs the select action.
    virtual void OnRowSelect(bool choose);
    // The position of the record in the list; the abstract list has none.
    virtual int32_t PositionOfRecord(const XiDbRowGroup& record) {
        (void)record;
        return 0;
    }
    // Marks the list refreshed and shows it when a show was pending, then
    // refreshes its children.
    void Refresh() override;
    // Binds the five actions in the context.
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // Redraws the XI row; while a cell's text is being edited (and the
    // interface is not moving the focus), every cell of the row but the
    // focused one instead.
    virtual void RedrawRow(int32_t row);
    // Database changes of the list's view; nothing here.
    virtual void OnRowInserted(XiDbTableImp& source, const XiDbRowImp& record) {
        (void)source;
        (void)record;
    }
    virtual void OnRowUpdated(XiDbTableImp& source, const XiDbRowImp& before, const XiDbRowImp& after) {
        (void)source;
        (void)before;
        (void)after;
    }
    virtual void OnRowDeleted(XiDbTableImp& source, const XiDbRowImp& record) {
        (void)source;
        (void)record;
    }
    virtual void OnTableChanged(XiDbTableImp& source, bool defer) {
        (void)source;
        (void)defer;
    }

    // --- Control operations ----------------------------------------------------------

    // Adds the child; a child that gets its native object here is bound
    // (once names are bound) and refreshed (once the list is) through its
    // hook; the interface hears of the column added.
    void AddChild(const XiHandle<XiControlImp>& child) override;
    // A keyboard context-menu request: the popup menu at the list's left +
    // 5, top + 5, or the interface's own menu without a name.
    bool OnContextMenu() override;
    // A context-menu request at a point.
    void ShowPopupMenuAt(const XiPoint& point);
    // Runs the activate action, then passes the activation on.
    void OnActivate(const XiHandle<XiControlImp>& control) override;

    // Hides the list, remembering whether it was shown.
    void SuspendDisplay();
    // Shows a list that was shown before SuspendDisplay: at once when it
    // has been refreshed, else on its first Refresh.
    void ResumeDisplay();

    // The running state.
    bool IsEditing() const noexcept { return editing_ != 0; }
    void SetEditing(bool on) noexcept { editing_ = on ? 1 : 0; }
    bool IsBusy() const noexcept { return busy_ != 0; }
    void SetBusy(bool on) noexcept { busy_ = on ? 1 : 0; }
    bool IsRefreshed() const noexcept { return refreshed_ != 0; }
    bool AreNamesBound() const noexcept { return namesBound_ != 0; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenu_; }

    // The event actions, for the data-bound list's handling of rows.
    enum class Event { kSelect, kActivate, kLink, kMark, kUnmark };
    const XiResAction& ActionOf(Event event) const noexcept { return actions_[static_cast<int>(event)]; }

protected:
    // Runs the event's action (when set) in the interface's context; its
    // status is not examined.
    void RunEventAction(Event event);
    void SetEventAction(Event event, const XiResAction& action) {
        actions_[static_cast<int>(event)] = action;
    }
    void SetNamesBound() noexcept { namesBound_ = 1; }
    // AddChild with the choice of telling the interface (a list that only
    // reorders its own columns does not).
    void AttachChild(const XiHandle<XiControlImp>& child, bool tellInterface);

private:
    XiResAction actions_[5]; // by Event; empty: the event runs nothing
    uint8_t editing_ = 0;    // the current cell's text was changed and not yet taken over
    uint8_t busy_ = 0;       // the list marks rows or moves the current row
    XiString popupMenu_;     // empty: the interface's own menu
    uint8_t refreshed_ = 0;  // the first Refresh came
    uint8_t showPending_ = 0;
    uint8_t wasVisible_ = 0; // saved by SuspendDisplay
    uint8_t namesBound_ = 0; // the data-bound list bound its names
};
