#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/app/context.h"
#include "runtime/windows/hook.h"
#include "script/model/action.h"
#include "xi/classes/interface.h"

class XiResourceImp;

// Message ids of the interface's reports (the project's string table).
constexpr XiStringId kXiMsgDuplicateControlIdNamed = 3073;
constexpr XiStringId kXiMsgDuplicateControlId = 3065;
constexpr XiStringId kXiMsgMissingFocusIdNamed = 3092;
constexpr XiStringId kXiMsgMissingFocusId = 3093;
constexpr XiStringId kXiMsgFocusIdNamesRootNamed = 3106;
constexpr XiStringId kXiMsgFocusIdNamesRoot = 3105;
constexpr XiStringId kXiMsgWindowEventGroupNotHere = 3266;
constexpr XiStringId kXiMsgUnknownLayoutControl = 3017;
constexpr XiStringId kXiMsgShownRowChanged = 3013;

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
// Layout and state nodes.
constexpr XiResKeywordId kXiKwLayoutTop = 1513;
constexpr XiResKeywordId kXiKwLayoutLeft = 1514;
constexpr XiResKeywordId kXiKwLayoutBottom = 1515;
constexpr XiResKeywordId kXiKwLayoutRight = 1516;
constexpr XiResKeywordId kXiKwControlLayouts = 3170;
constexpr XiResKeywordId kXiKwStateName = 1812;
constexpr XiResKeywordId kXiKwStateFrame = 1708;
constexpr XiResKeywordId kXiKwStateType = 1573;
// The window type whose definition may carry the event-27 group.
constexpr int32_t kXiWindowTypeWithEvent27 = 5;

// Where a saved rectangle puts a window whose rectangle is now current:
// without the position option at the current top-left corner, without the
// size option with the current width and height.
XiRect XiCvLayoutTarget(const XiRect& current, const XiRect& saved, const XiCvLayoutOptions& options);

// The control container of a runtime window: the root of its control tree,
// the owner of the window's execution context (where its records,
// variables, tables and views live and every action of the window runs)
// and of the window-level action groups. The runtime's own events reach it
// through its hook, and it passes them on to every control.
//
// GUI thread only.
class XiCvInterfaceImp : public XiInterfaceImp {
    XI_TYPE_KIND(XiCvInterfaceImp, XiInterfaceImp)

public:
    // An interface with its own context, linked under the application's.
    XiCvInterfaceImp();
    // The same for a window opened by the action; openerName is the name of
    // the window the action opens (empty when it names none), which the
    // control-definition reports show.
    XiCvInterfaceImp(const XiResAction& openerAction, const XiString& openerName);
    ~XiCvInterfaceImp() override;

    // The window's context; never empty while the interface lives.
    void GetContext(XiHandle<XiCvContextImp>& out) const { out = context_; }
    const XiHandle<XiCvContextImp>& GetContext() const noexcept { return context_; }
    // The action that opened the window; empty when opened otherwise.
    void GetOpeningAction(XiResAction& out) const { out = openerAction_; }

    // An XiCvInterfaceHookImp for XiCvHookImp's type id.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    // Takes one property of the window definition; false when it is not one
    // of the interface's (the caller reports it as unknown).
    virtual bool ReadProperty(XiResourceImp& reader);

    // The events that the interface's hook hands here. Each passes the
    // event on to every control.
    // Binds with the interface's own context, whatever it was given.
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    virtual void ObjectChanged(const XiHandleArray& changes);
    // Hands the focus back to the window this one was opened from; that
    // needs the runtime window's master link, so nothing happens yet.
    virtual void ResumeFocus() {}
    virtual void RunNotifyGroup();
    // The window's state as a definition: its name, frame kind and type as
    // keywords, then every control's state.
    virtual void WriteState(XiResNodeBuilder& builder);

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
    // to that control's hook. An unknown id is reported (3017).
    void ApplyControlLayouts(XiResourceImp& reader, const XiCvLayoutOptions& options);
    // Moves the native window so that its client area covers the rectangle
    // (main-frame coordinates); nothing without a native window.
    void SetNativeWindowRect(const XiRect& rect);
    // The client area in main-frame coordinates; false (and the zero
    // rectangle) without a native window.
    bool GetMainFrameRect(XiRect& out) const;

    // A row of the table was updated in the database: every record of the
    // context that shows the old row (equal on the table's first index) is
    // offered to the controls, then follows the new row in the fields the
    // user has not edited and keeps the edited ones; its stored row takes
    // the new row. When a control answered that it held changes, the user
    // is told (3013).
    virtual void OnRowUpdated(const XiDbTableImp& table, const XiDbRow& oldRow, const XiDbRow& newRow);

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

    // The control-definition faults, reported through the application with
    // code 101 (the window's name last when the opener names one).
    void ReportDuplicateId(int32_t id) override;
    void ReportMissingFocusId(int32_t id, int32_t next) override;
    void ReportFocusRootError(int32_t id, int32_t next) override;
    // The names other callers use.
    void ReportDuplicateControlId(int32_t id) { ReportDuplicateId(id); }
    void ReportControlFaultA(int32_t id, int32_t next) { ReportMissingFocusId(id, next); }
    void ReportControlFaultB(int32_t id, int32_t next) { ReportFocusRootError(id, next); }

    const XiString& GetPopupMenuName() const noexcept { return popupMenuName_; }
    bool IsEvent49GroupBound() const noexcept { return event49GroupBound_; }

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

    XiHandle<XiCvContextImp> context_;
    XiResAction openerAction_;
    XiString openerName_;
    XiResAction pendingChangesGroup_, afterCopyGroup_, beforeRefreshGroup_, afterRefreshGroup_;
    XiResAction notifyGroup_, canCloseGroup_, event49Group_, windowEvent27Group_;
    bool event49GroupBound_ = false;
    XiString popupMenuName_;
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
