#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/client.h"
#include "runtime/app/context.h"
#include "runtime/app/copies.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface_copy_definitions.h"
#include "runtime/windows/interface_detail_buttons.h"
#include "runtime/windows/interface_event_handlers.h"
#include "runtime/windows/interface_print_layouts.h"
#include "runtime/windows/section_base.h"
#include "runtime/windows/sync_set.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/classes/interface.h"
#include "xi/controls/res_interface.h"

class XiResourceImp;
class XiCvInterfaceImp;
class XiPrintImp;

// Message ids of the interface's reports (the project's string table).
constexpr XiStringId kXiMsgDuplicateControlIdNamed = 3073;
constexpr XiStringId kXiMsgDuplicateControlId = 3065;
constexpr XiStringId kXiMsgMissingFocusIdNamed = 3092;
constexpr XiStringId kXiMsgMissingFocusId = 3093;
constexpr XiStringId kXiMsgFocusIdNamesRootNamed = 3106;
constexpr XiStringId kXiMsgFocusIdNamesRoot = 3105;
constexpr XiStringId kXiMsgWindowEventGroupNotHere = 3266;
constexpr XiStringId kXiMsgShownRowChanged = 3013;
constexpr XiStringId kXiMsgShownRowDeleted = 3012;
constexpr XiStringId kXiMsgTableNameTaken = 3047;
constexpr XiStringId kXiMsgInlineTableTaken = 3242;

// The window-level action groups, by their property ids.
constexpr XiResKeywordId kXiKwPendingChangesGroup = 3207;
constexpr XiResKeywordId kXiKwAfterCopyGroup = 3919;
constexpr XiResKeywordId kXiKwBeforeRefreshGroup = 3074;
constexpr XiResKeywordId kXiKwAfterRefreshGroup = 3899;
constexpr XiResKeywordId kXiKwNotifyGroup = 3403;
constexpr XiResKeywordId kXiKwCanCloseGroup = 3271;
constexpr XiResKeywordId kXiKwEvent49Group = 3394;
constexpr XiResKeywordId kXiKwWindowEvent27Group = 3953;
constexpr XiResKeywordId kXiKwPopupMenuName = 3627;
// Window parts: a table record, the title, record and view definitions,
// synchronisation sets.
constexpr XiResKeywordId kXiKwTableRecord = 3008;
constexpr XiResKeywordId kXiKwTitleExpression = 3061;
constexpr XiResKeywordId kXiKwRecordDefinition = 3148;
constexpr XiResKeywordId kXiKwViewDefinition = 3955;
constexpr XiResKeywordId kXiKwCalculatedViewDefinition = 3367;
constexpr XiResKeywordId kXiKwSyncSet = 3866;
constexpr XiResKeywordId kXiKwSection = 3112;
constexpr XiResKeywordId kXiKwPrintDefinition = 3173;
// Layout and state nodes.
constexpr XiResKeywordId kXiKwLayoutTop = 1513;
constexpr XiResKeywordId kXiKwLayoutLeft = 1514;
constexpr XiResKeywordId kXiKwLayoutBottom = 1515;
constexpr XiResKeywordId kXiKwLayoutRight = 1516;
constexpr XiResKeywordId kXiKwControlLayouts = 3170;
constexpr XiResKeywordId kXiKwStateName = 1812;
constexpr XiResKeywordId kXiKwStateFrame = 1708;
constexpr XiResKeywordId kXiKwStateType = 1573;
constexpr XiResKeywordId kXiKwStateTitle = 1572;
// The window type whose definition may carry the event-27 group.
constexpr int32_t kXiWindowTypeWithEvent27 = 5;

// Makes the runtime form, empty; null when it makes none.
using XiCvFormMaker = XiFormImp* (*)();
// Installs the maker; answers the one installed before. Without a maker the
// interface's forms are the definition-built interface's.
XiCvFormMaker SetFormMaker(XiCvFormMaker maker);
XiCvFormMaker GetFormMaker();

// What the menus give the interface for its popup menus: building a popup
// menu from its definition in the window's context, and showing one for the
// control that asked at a point of the task window (the menu's items
// updated, made the window's current popup menu, tracked; cleared again when
// no item was chosen). Until the menus install them no popup menu is shown.
struct XiCvPopupMenuHooks {
    void (*build)(XiHandleBase& out, XiResourceImp& definition, const XiHandle<XiCvContextImp>& context,
                  XiWindowImp* window) = nullptr;
    void (*show)(const XiHandleBase& menu, XiWindowImp* window, const XiPoint& point,
                 int32_t controlId) = nullptr;
    // Appends the items of one menu to another.
    void (*merge)(const XiHandleBase& into, const XiHandleBase& from) = nullptr;
};
// Installs the hooks; answers the ones installed before.
XiCvPopupMenuHooks SetPopupMenuHooks(const XiCvPopupMenuHooks& hooks);
const XiCvPopupMenuHooks& GetPopupMenuHooks();

// Lets a window's context ask its interface whether the focus may leave its
// control before an action goes on (the context's focus check).
void RegisterInterfaceFocusCheck();
// Rows copied into a window reach its groups: the after-copy group before
// the copy (when the context holds a modified row), the notify group once
// per copy that came from another context.
void RegisterCopyTargets();

// Where a saved rectangle puts a window whose rectangle is now current:
// without the position option at the current top-left corner, without the
// size option with the current width and height.
XiRect XiCvLayoutTarget(const XiRect& current, const XiRect& saved, const XiCvLayoutOptions& options);

// The database client of a window: tells the interface of updates and
// deletions of the rows its records show and of tables changed as a whole.
// The interface forgets it when it goes, so a table that still holds the
// client reaches nobody.
class XiCvInterfaceClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvInterfaceClientImp, XiDbClientImp)

public:
    explicit XiCvInterfaceClientImp(XiCvInterfaceImp* interface) noexcept : interface_(interface) {}

    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool flag) override;
    void Forget() noexcept { interface_ = nullptr; }

private:
    XiCvInterfaceImp* interface_; // not counted: the interface owns the client
};

// The control container of a runtime window: the root of its control tree,
// the owner of the window's execution context (where its records,
// variables, tables and views live and every action of the window runs)
// and of the window-level action groups. The runtime's own events reach it
// through its hook, and it passes them on to every control.
//
// What the window definition gives besides controls lives in member
// objects, each reached through one accessor: the print layouts
// (PrintLayouts), the detail buttons (DetailButtons), the copy definitions
// (CopyDefinitions) and the object-event handlers (EventHandlers).
//
// GUI thread only.
class XiCvInterfaceImp : public XiResInterfaceImp {
    XI_TYPE_KIND(XiCvInterfaceImp, XiResInterfaceImp)

public:
    // An interface with its own context, linked under the application's.
    XiCvInterfaceImp();
    // The same for a window opened by the action; openerName is the name of
    // the window the action opens (empty when it names none), which the
    // control-definition reports show.
    XiCvInterfaceImp(const XiResAction& openerAction, const XiString& openerName);
    // An interface read from the window definition node for the window:
    // every property of the node goes to ReadProperty, and one it does not
    // take is reported as unknown through the reader.
    XiCvInterfaceImp(XiResourceImp& node, XiWindowImp* window);
    // The tables the window made leave their databases; the context lets
    // the window's client go.
    ~XiCvInterfaceImp() override;

    // The window's context; never empty while the interface lives.
    void GetContext(XiHandle<XiCvContextImp>& out) const { out = context_; }
    const XiHandle<XiCvContextImp>& GetContext() const noexcept { return context_; }
    // The controls' actions (a tree's buttons, say) run in the window's own context.
    void GetRunContext(XiHandle<XiResVariableContextImp>& out) const override {
        out = XiHandle<XiResVariableContextImp>(context_);
    }
    // The action that opened the window; empty when opened otherwise.
    void GetOpeningAction(XiResAction& out) const { out = openerAction_; }
    // The control the opening statement works for (a search window's list);
    // empty when the window was opened otherwise or the statement names none.
    void GetOpenerTarget(XiHandle<XiControlImp>& out) const;
    // The record (access row) of the name among the context's row scopes;
    // empty when none. Through it a control finds the table it edits.
    void FindVariable(XiDbAccessRow& out, const XiString& name) const;
    // The object of the name that the window knows: a view of the context's
    // scopes, else the first object a control answers through its hook;
    // empty when none knows it.
    void FindObject(XiHandleBase& out, const XiString& name);
    // The client through which the window's tables report row changes.
    const XiHandle<XiCvInterfaceClientImp>& GetClient() const noexcept { return client_; }

    // An XiCvInterfaceHookImp for XiCvHookImp's type id.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    // Takes one property of the window definition; false when it is not one
    // of the interface's (the caller reports it as unknown). A property of
    // no other use is offered as an inline table definition, then to the
    // definition-built interface (the window's own settings and controls).
    bool ReadProperty(XiResourceImp& reader) override;
    // The runtime form (when the runtime controls registered it), which the
    // default form is made of too.
    void CreateForm(XiHandle<XiFormImp>& out) override;

    // Readies the context before the window's actions first run: its
    // definitions are re-linked under it, its variables set up and its row
    // scopes bound; with finish, FinishPreparation follows.
    void PrepareContext(bool finish);
    // The closing stage: what the context holds now is what later change
    // passes compare against (a window statement's copies run before it).
    void FinishPreparation();

    // A control added to a window that is already open is refreshed at once.
    void AddChild(const XiHandle<XiControlImp>& child) override;
    // The first form of the control tree, depth first, whose name equals
    // the name without regard to case; empty when none.
    void FindForm(XiHandle<XiFormImp>& out, const XiString& name);

    // The events that the interface's hook hands here. Each passes the
    // event on to every control.
    // Binds with the interface's own context, whatever it was given.
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    virtual void ObjectChanged(const XiHandleArray& changes);
    // While ObjectChanged sends these changes to the controls: the variables
    // among them, gathered once for all the controls; null for any other
    // array (the caller then gathers them itself).
    const XiChangedVariableList* VariablesBeingSent(const XiHandleArray& changes) const noexcept {
        return &changes == sending_ ? sendingVariables_ : nullptr;
    }
    // Hands the focus back to the window this one was opened from: the
    // focus control of the owner (a detail's master) hears of this window's
    // context, then the opening statement's accept actions run. Nothing for
    // a window that no statement opened.
    virtual void ResumeFocus();
    virtual void RunNotifyGroup();
    // Whether the definition gave the group RunNotifyGroup runs (rows
    // copied into the window from another context announce themselves so).
    bool HasNotifyGroup() const noexcept { return notifyGroup_.IsSet(); }
    // The window's state as a definition: its name, frame kind and type as
    // keywords, the title when it is an expression, then every control's
    // state.
    virtual void WriteState(XiResNodeBuilder& builder);

    // Shows the text as the window's title, followed by the suffix the
    // application gives the window (empty in normal runs). (The class
    // layer's SetTitle edits the definition's title before creation; this
    // one is the title shown while the window runs.)
    void ShowTitle(const XiString& text);
    bool HasTitleExpression() const noexcept { return !titleExpression_.Defined.IsEmpty(); }

    // May the focus leave its control: asked of the focus control's hook
    // and, when it wants validation, of the control's leave events.
    bool CanLeaveFocus() override;
    // Stores the focus control's pending edit by moving the focus to the
    // interface and back (a cell's edit through the control it is bound
    // to); false when the focus does not move.
    [[nodiscard]] virtual bool CommitFocus();
    // While the modification check is off (a field's change actions or a
    // row action run), CanLeaveFocus and CommitFocus let the focus go
    // without asking the focus control whether it holds an edit. On at start.
    void SetModificationCheck(bool on) noexcept { modificationCheck_ = on ? 1 : 0; }
    bool IsModificationCheckOn() const noexcept { return modificationCheck_ != 0; }
    // During an update the relayout waits for its end, and the context is
    // marked for the change pass.
    void Relayout() override;
    // Before the native interface exists: the synchronisation sets find
    // their lists.
    void BeforeCreate() override;

    // The window's rectangle in main-frame coordinates (1513-1516), then
    // every control's layout.
    virtual void WriteLayout(XiResNodeBuilder& builder);
    // Applies a layout node that the reader stands on: 1513-1516 give a
    // rectangle, applied to the window once 1516 is read (as the options
    // allow), 3170 the controls' layouts; other ids are passed over.
    virtual void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options);
    // Reads one layout property into the rectangle (3170: the controls'
    // layouts); false for any other id. Moves nothing.
    virtual bool ReadLayoutProperty(XiResourceImp& reader, XiRect& rect, const XiCvLayoutOptions& options);
    // Each entry of the composite starts with a control id; the entry goes
    // to that control's hook. A composite that starts with an id is itself
    // one entry (as WriteLayout writes them). An unknown id is reported (3017).
    void ApplyControlLayouts(XiResourceImp& reader, const XiCvLayoutOptions& options);
    // Moves the native window so that its client area covers the rectangle
    // (main-frame coordinates); nothing without a native window.
    void SetNativeWindowRect(const XiRect& rect);
    // The client area in main-frame coordinates; false (and the zero
    // rectangle) without a native window.
    bool GetMainFrameRect(XiRect& out) const;

    // --- Tables and records ----------------------------------------------------

    // The context takes the table into its databases and the window keeps it
    // (it leaves its database with the window); out is the table.
    void AddTable(XiHandle<XiDbTableImp>& out, const XiHandle<XiDbTableImp>& table);
    // The table the window made at the position; empty past the end.
    void GetTable(XiHandle<XiDbTableImp>& out, int32_t index) const;
    int32_t GetTableCount() const noexcept { return tables_.GetCount(); }

    // A row of the table was updated in the database: every record of the
    // context that shows the old row (equal on the table's first index) is
    // offered to the controls, then follows the new row in the fields the
    // user has not edited and keeps the edited ones; its stored row takes
    // the new row. When a control answered that it held changes, the user
    // is told (3013).
    virtual void OnRowUpdated(const XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    // A row of the table was deleted: the context moves its records off it;
    // where it cannot, the user is told (3012) and the window closes.
    virtual void OnRowDeleted(const XiDbTableImp& table, const XiDbRowImp& row);
    // The table changed as a whole: every record over it reads its row
    // again; a row that is gone is treated as deleted. The window closes
    // (3012) only when a record cannot move off a gone row and the window
    // is not detached.
    virtual void OnTableReread(XiDbTableImp& table);

    // May the window close: unless told not to, the pending-changes group
    // is offered first; then the can-close group decides (an abort, or a
    // return with a false result, refuses). True without that group.
    virtual bool CanClose(bool skipPendingChanges);
    // Run the group when the context has unsaved changes (pending) or
    // after a row was copied into the window (after-copy).
    void RunPendingChangesGroup();
    void RunAfterCopyGroup();
    // Tells the interface's own hook that the window is built.
    void AnnounceWindowBuilt();

    // Runs the event-49 group. Runs nest across every interface: a call
    // while any such group runs only marks a rerun, which the running
    // interface does once when its run ends.
    virtual void RunEvent49Group();

    // The window's event 27: unless the flag is set the event-27 group
    // runs; then the application carries out its pending requests.
    virtual void OnWindowEvent27(bool flag);

    // --- Sections ----------------------------------------------------------------

    // A section made from its definition; it starts hidden when a section of
    // its number is there already. Empty when no section is made.
    void CreateSection(XiHandle<XiCvSectionBase>& out, XiResourceImp& reader);
    // The section joins the interface's children and its sections.
    void AddSection(const XiHandle<XiCvSectionBase>& section);
    // The first section of the name, case ignored; empty when none.
    void FindSection(XiHandle<XiCvSectionBase>& out, const XiString& name) const;
    // Shows the named section and hides the others of its number; the
    // focus leaves a section that hides first. False when there is no such
    // section or the focus does not move.
    [[nodiscard]] bool ShowSection(const XiString& name);
    int32_t GetSectionCount() const noexcept { return sections_.GetCount(); }

    // --- What the window definition gives ---------------------------------------

    // The window's print layouts (3173), bound with the window's names.
    const XiCvPrintLayouts& PrintLayouts() const noexcept { return printLayouts_; }
    // The detail buttons among the window's controls.
    const XiCvDetailButtons& DetailButtons() const noexcept { return detailButtons_; }
    // The row and field copy definitions, applied at the first refresh.
    const XiCvCopyDefinitions& CopyDefinitions() const noexcept { return copyDefinitions_; }
    // The handlers the interface offers object events to (OfferEvent).
    XiCvInterfaceEventHandlers& EventHandlers() noexcept { return eventHandlers_; }
    const XiCvInterfaceEventHandlers& EventHandlers() const noexcept { return eventHandlers_; }

    // --- List synchronisation ----------------------------------------------------

    // The column events of the window's lists, offered to the sets in order
    // until one answers true. Nothing happens while a synchronisation runs
    // or is suspended (the sets' own changes raise the same events).
    // True when no set took the width change.
    virtual bool OnColumnWidthChanged(XiControlImp& column, int32_t width);
    void SyncColumnMoved(XiControlImp& list, const XiCvColumnMove& move);
    void SyncColumnRemoved(XiControlImp& list, int32_t position);
    void SyncColumnAdded(XiControlImp& list, XiControlImp& column);
    void SyncListValue(XiControlImp& list, int32_t position);
    // Lists whose columns may have changed wait here (each once) until the
    // pending-request pass resynchronises them.
    void QueueListSync(const XiHandle<XiControlImp>& list);
    // A list whose columns changed: its partners follow at the next pass.
    void AddChangedControl(const XiHandle<XiControlImp>& control) { QueueListSync(control); }
    void FlushListSync();
    // Nesting pairs: synchronisation stays off until the outermost resume.
    void SuspendListSync();
    void ResumeListSync();
    int32_t GetSyncSetCount() const noexcept { return syncSets_.GetCount(); }

    // --- Event handlers ----------------------------------------------------------

    // Offers the event to the handlers in order until one takes it; true
    // when one did. An offering made while one runs on this interface (a
    // handler's own work raising the event again) is skipped: false. The
    // interface stays alive while the handlers run.
    bool OfferEvent(const XiHandle<XiControlImp>& control, const XiCvObjectEvent& event);
    // The row and field copy definitions of the window definition, in
    // order; the interface owns them from then on.
    void AddCopyDefinition(XiCvDefineCopy* definition) { copyDefinitions_.Add(definition); }
    int32_t GetPendingSyncListCount() const noexcept { return pendingSyncLists_.GetCount(); }
    bool IsSyncBusy() const noexcept { return syncBusy_; }

    // The control-definition faults, reported through the application with
    // code 101 (the window's name last when the opener names one).
    void ReportDuplicateId(int32_t id) override;
    void ReportMissingFocusId(int32_t id, int32_t next) override;
    void ReportFocusRootError(int32_t id, int32_t next) override;
    // The names other callers use.
    void ReportDuplicateControlId(int32_t id) { ReportDuplicateId(id); }
    void ReportControlFaultA(int32_t id, int32_t next) { ReportMissingFocusId(id, next); }
    void ReportControlFaultB(int32_t id, int32_t next) { ReportFocusRootError(id, next); }

    // --- Context menus --------------------------------------------------------

    // The window's own context menu, at (5, 5) or at the point: offered when
    // the window names a popup menu (or the test recorder records in a frame
    // that offers its menu); false when nothing is offered.
    virtual bool ContextMenu();
    bool OnContextMenu() override { return ContextMenu(); }
    virtual bool ContextMenuAt(const XiPoint& point);
    // A right click on the window or on a control that passes it on: the
    // window's context menu at the click.
    void OnEvent42(XiEvent42Record& record) override;
    // Builds the popup menu of the name (its definition's errors collected:
    // a menu whose definition reports errors is not shown) and shows it at
    // the point of the window for the control of the id.
    virtual void ShowPopupMenu(const XiString& name, const XiPoint& point, int32_t controlId);

    // The names other callers use.
    void AdoptTable(XiHandle<XiDbTableImp>& out, const XiHandle<XiDbTableImp>& table) {
        AddTable(out, table);
    }
    [[nodiscard]] bool CommitFocusedEdit() { return CommitFocus(); }
    void ReadConfiguration(XiResourceImp& reader, const XiCvLayoutOptions& options) {
        ApplyLayout(reader, options);
    }
    void WriteConfiguration(XiResNodeBuilder& builder) { WriteLayout(builder); }
    // What a deletion made for the window names as its originator: the
    // window's own client, which the table then does not tell of it.
    const XiHandle<XiCvInterfaceClientImp>& GetChangeOriginator() const noexcept { return client_; }

    const XiString& GetPopupMenuName() const noexcept { return popupMenuName_; }
    bool IsEvent49GroupBound() const noexcept { return event49GroupBound_; }

    // The control whose actions run now (a button while its group runs);
    // empty between runs.
    void SetActiveControl(const XiHandle<XiControlImp>& control) { activeControl_ = control; }
    const XiHandle<XiControlImp>& GetActiveControl() const noexcept { return activeControl_; }
    // A detail button among the window's controls, in definition order,
    // with the name of the detail window it opens.
    void AddDetailButton(const XiHandle<XiControlImp>& button, const XiString& detailName) {
        detailButtons_.Add(button, detailName);
    }
    // Every detail button of the name (case ignored) is checked or cleared.
    void SetDetailButtonState(const XiString& name, bool on);

private:
    // The constructors' common part.
    void Initialise();
    // True while the native interface is being closed.
    bool IsClosing() const;
    // Runs the group in the interface's context; kXiExecuteGoOn when unset.
    ExecuteStatus RunGroup(const XiResAction& group, const XiValue& result = XiValue());
    // Broadcasts through a plain hook serving the interface, which forwards
    // to every child.
    template <typename Send> void SendToChildren(Send&& send);
    // Reports the message with the id (or the named form with the window's
    // name last) through the application, code 101.
    template <typename... A> void ReportControlFault(XiStringId named, XiStringId plain, const A&... args);
    // The table parts of ReadProperty: a table record (3008), and any other
    // property as an inline table; false when it makes no table.
    void ReadTableRecord(XiResourceImp& reader, const XiString& name);
    bool ReadInlineTable(XiResourceImp& reader);
    // Walks the records of the context over the table: fn(record).
    template <typename Fn> void ForEachRecordOf(const XiDbTableImp& table, Fn&& fn);
    // A record shows a row that changed to newRow: the controls hear of it
    // (true when one held changes), then the record follows the new values
    // where the user did not edit.
    bool FollowRow(const XiDbAccessRowImp& record, const XiDbRowImp& newRow);
    // Evaluates the title and shows it.
    void UpdateTitle();
    // The window definition's copies, with the window's context on both sides.
    void ApplyCopyDefinitions();
    // Shows the message as a note of the application.
    void NoteMessage(XiStringId id);
    // Closes the window that holds the interface, asking it as a user would.
    void CloseWindow();
    // Offers a column event to the sets in order until one answers true;
    // nothing while synchronisation is busy.
    template <typename Offer> bool OfferToSyncSets(Offer&& offer);

    XiCvSectionBase* SectionAt(int32_t index) const noexcept {
        assert(index >= 0 && index < sections_.GetCount());
        return sections_.AtAs<XiCvSectionBase>(index);
    }

    XiHandle<XiCvContextImp> context_;
    ActionExpression titleExpression_;
    uint8_t modificationCheck_ = 1; // see SetModificationCheck
    XiHandleArray sections_{10}; // XiCvSectionBase, in definition order
    XiHandleArray tables_{10};   // XiDbTableImp the window made or added
    XiHandle<XiCvInterfaceClientImp> client_;
    XiResAction openerAction_;
    XiString openerName_;
    XiResAction pendingChangesGroup_, afterCopyGroup_, beforeRefreshGroup_, afterRefreshGroup_;
    XiResAction notifyGroup_, canCloseGroup_, event49Group_, windowEvent27Group_;
    bool event49GroupBound_ = false;
    XiString popupMenuName_;
    XiHandleArray syncSets_{10}; // XiCvSyncSetBase
    bool syncBusy_ = false;      // a synchronisation runs, or it is suspended
    XiHandleArray pendingSyncLists_{10};
    XiCvInterfaceEventHandlers eventHandlers_;
    int32_t syncSuspendCount_ = 0;
    XiHandle<XiControlImp> activeControl_;
    XiCvDetailButtons detailButtons_;
    XiCvPrintLayouts printLayouts_; // XiResPrintImp, in definition order
    XiCvCopyDefinitions copyDefinitions_;
    bool copiesApplied_ = false; // the first refresh applied copyDefinitions_
    const XiHandleArray* sending_ = nullptr; // the changes ObjectChanged sends now
    const XiChangedVariableList* sendingVariables_ = nullptr;
};

// The interface's hook: the events the interface answers itself go to its
// operations (which pass them on to the controls); the others are forwarded
// to its children as the base does.
class XiCvInterfaceHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvInterfaceHookImp, XiCvHookImp)

public:
    explicit XiCvInterfaceHookImp(XiCvInterfaceImp* interface) noexcept
        : XiCvHookImp(interface), interface_(interface) {}

    void BindNames(const XiHandle<XiResVariableContextImp>& context) override {
        interface_->BindNames(context);
    }
    void Refresh() override { interface_->Refresh(); }
    void ObjectChanged(const XiHandleArray& changes) override { interface_->ObjectChanged(changes); }
    void WriteLayout(XiResNodeBuilder& builder) override { interface_->WriteLayout(builder); }
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override {
        interface_->ApplyLayout(reader, options);
    }
    void ResumeFocus(const XiHandle<XiCvContextImp>&) override { interface_->ResumeFocus(); }
    void NotifyAfterFormat() override { interface_->RunNotifyGroup(); }

private:
    XiCvInterfaceImp* interface_; // not counted, as the base's control
};
