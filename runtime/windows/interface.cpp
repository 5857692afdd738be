/*
 * Runs the interface of a window from its definition to its events. Properties are read into
 * action groups, copy definitions, sync sets, print layouts and the context's scopes and views;
 * BindNames then ties these to the window's own context, and Refresh and the Run methods execute
 * the groups there. An event is first dealt with for the window itself and then sent down to the
 * controls through SendToChildren. Since an action may close the window, the longer steps hold a
 * counted handle to the interface. WriteLayout and ApplyLayout are a pair and depend on the same
 * order of properties.
 */
#include "runtime/windows/interface.h"

#include <algorithm>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "xi/classes/print_layout.h"
#include "xi/classes/window.h"
#include "xi/controls/form.h"
#include "xi/lib/interface.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// Shared by every interface: while one runs its event-49 group, a run asked
// of any interface is only marked, and the running one repeats once.
bool event49Busy = false;
bool event49Pending = false;

// A keyword id of the table, or 0 past its end.
template <size_t N> int32_t KeywordOf(const int32_t (&table)[N], int32_t code) {
    // In the five-entry frame table, code 4 gives 1863, while 5 and -1 both give 0.
    return code >= 0 && static_cast<size_t>(code) < N ? table[code] : 0;
}

// A typed simple property: readers take it back with the getter of its kind.
void AddTypedProperty(XiResNodeBuilder& builder, XiResKeywordId id, XiResPropertyKind kind,
                      const XiValue& value) {
    // The value is set only when the builder took the property; a failure of either step is not
    // passed on to the caller.
    if (builder.AddProperty(id, kind))
        (void)builder.SetValue(value);
}

// An integer property, whichever of the two integer kinds it has.
int32_t ReadInteger(XiResourceImp& reader) {
    const XiResNode& node = reader.GetCurrent();
    // The reader may stand on no node, or on one without a property, so both are tested before the
    // kind is asked; such cases fall through to GetLong.
    if (node.IsSet() && node->GetProperty().IsSet() && node->GetProperty()->GetKind() == kXiKindInteger)
        return reader.GetInteger();
    return reader.GetLong();
}

// A name or text property, whichever kind the definition gave it.
XiString ReadName(XiResourceImp& reader) {
    const XiResNode& node = reader.GetCurrent();
    if (node.IsSet() && node->GetProperty().IsSet() && node->GetProperty()->GetKind() == kXiKindName)
        return reader.GetName();
    return reader.GetString();
}

// The node a reader stands on: its current property, else its root.
const XiResNode& NodeOf(const XiResourceImp& reader) {
    return reader.GetCurrent().IsSet() ? reader.GetCurrent() : reader.GetRoot();
}

// The position in each table is the code itself, so the order of the entries must follow the
// numbering of the frame kinds and window types.
constexpr int32_t kFrameKindKeywords[] = {1709, 1710, 1579, 1711, 1863};
constexpr int32_t kWindowTypeKeywords[] = {1580, 1520, 1011, 1744, 1587, 1804, 1561};

} // namespace

// Each starts from a fresh interface definition, so that the window can set
// its words before it creates the interface.
XiCvInterfaceImp::XiCvInterfaceImp() {
    Initialise();
}

XiCvInterfaceImp::XiCvInterfaceImp(const XiResAction& openerAction, const XiString& openerName)
    : openerAction_(openerAction), openerName_(openerName) {
    Initialise();
}

XiCvInterfaceImp::XiCvInterfaceImp(XiResourceImp& node, XiWindowImp* window) {
    // The window is set and Initialise run before the first property is read, because ReadProperty
    // hands client_ and context_ to what it creates.
    SetWindow(window);
    Initialise();
    IncRef(); // the properties' readers may hold the interface meanwhile
    if (node.ExpectComposite()) {
        while (node.Next())
            if (!ReadProperty(node))
                node.ReportUnknownProperty();
    }
    DecRef();
}

namespace {

XiCvFormMaker formMaker = nullptr;

} // namespace

// Answers the previous maker, so that a caller can put it back later; null brings back the form of
// the base class.
XiCvFormMaker SetFormMaker(XiCvFormMaker maker) {
    const XiCvFormMaker before = formMaker;
    formMaker = maker;
    return before;
}

XiCvFormMaker GetFormMaker() {
    return formMaker;
}

void XiCvInterfaceImp::CreateForm(XiHandle<XiFormImp>& out) {
    // An installed maker may still answer null; the base class then makes the form, just as when
    // no maker is installed.
    if (XiCvFormMaker maker = GetFormMaker()) {
        out = XiHandle<XiFormImp>(maker());
        if (out.IsSet())
            return;
    }
    XiResInterfaceImp::CreateForm(out);
}

// Must run before properties are read or names bound, as both use the context made here. The
// application's root context becomes the parent scope only if an application exists at this
// moment.
void XiCvInterfaceImp::Initialise() {
    client_ = XiMake<XiCvInterfaceClientImp>(this);
    context_ = XiMake<XiCvContextImp>();
    context_->SetOwningInterface(this);
    if (XiCvApplication* application = XiCvApplication::Get())
        context_->SetParent(XiHandle<XiResScopeImp>(application->GetRootContext()));
}

XiCvInterfaceImp::~XiCvInterfaceImp() {
    // Tables and actions may outlive the window: neither the client nor the
    // context may name a dead interface.
    context_->RemoveTableClient(client_.Get());
    // The client has left the context by now, so it can drop its link to the interface; the
    // context's own link is cut before the handle is released, since others may still hold the
    // context.
    client_->Forget();
    context_->SetOwningInterface(nullptr);
    context_.Reset();
    // Takes the window's tables out of their databases; a table without a database has nothing to
    // leave.
    for (int32_t i = 0; i < tables_.GetCount(); ++i) {
        XiDbTableImp* table = tables_.AtAs<XiDbTableImp>(i);
        if (XiDbDatabaseImp* database = table->GetDatabase())
            database->RemoveTable(table);
    }
}

void XiCvInterfaceImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Compares for the exact type id: a request for any other hook type, even a derived one, goes
    // to the base class.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvInterfaceHookImp>(this);
    else
        XiResInterfaceImp::CreateHook(out, hookType);
}

// Answers false when neither this class, the inline table reader nor the base class takes the
// property, which the constructor then reports as unknown. The group cases merely choose a member
// and break to the common step at the end; the other cases finish by themselves.
bool XiCvInterfaceImp::ReadProperty(XiResourceImp& reader) {
    XiResAction* group = nullptr;
    switch (reader.GetKeywordId()) {
    case kXiKwPendingChangesGroup:
        group = &pendingChangesGroup_;
        break;
    case kXiKwAfterCopyGroup:
        group = &afterCopyGroup_;
        break;
    case kXiKwBeforeRefreshGroup:
        group = &beforeRefreshGroup_;
        break;
    case kXiKwAfterRefreshGroup:
        group = &afterRefreshGroup_;
        break;
    case kXiKwNotifyGroup:
        group = &notifyGroup_;
        break;
    case kXiKwCanCloseGroup:
        group = &canCloseGroup_;
        break;
    case kXiKwEvent49Group:
        group = &event49Group_;
        break;
    case kXiKwWindowEvent27Group:
        // Only one window type raises the event; the group is kept anyway,
        // so a wrong type costs a report, not the actions.
        if (GetWindowType() != kXiWindowTypeWithEvent27) {
            XiString message;
            LookupString(message, kXiMsgWindowEventGroupNotHere);
            reader.ReportError(message);
        }
        group = &windowEvent27Group_;
        break;
    case kXiKwPopupMenuName:
        popupMenuName_ = ReadName(reader);
        return true;
    case kXiKwTableRecord:
        ReadTableRecord(reader, ReadName(reader));
        return true;
    case kXiKwSection:
        // With a section maker installed the property counts as read, whatever comes of the
        // section. Without one it is offered to the inline table reader and then to the base
        // class.
        if (GetSectionMaker()) {
            XiHandle<XiCvSectionBase> section;
            CreateSection(section, reader);
            return true;
        }
        return ReadInlineTable(reader) || XiResInterfaceImp::ReadProperty(reader);
    case kXiKwTitleExpression:
        titleExpression_.Read(reader);
        return true;
    case kXiKwPrintDefinition:
        printLayouts_.Add(
            XiHandle<XiPrintImp>(new XiResPrintImp(reader, XiHandle<XiResVariableContextImp>(context_))));
        return true;
    case kXiKwRecordDefinition:
        context_->ReadRowScope(reader, client_);
        return true;
    case kXiKwViewDefinition:
        context_->AddViewDefinition(reader, GlobalLookupScopeRef().Get());
        return true;
    case kXiKwCalculatedViewDefinition:
        context_->DefineCalculatedView(reader, this);
        return true;
    case kXiKwCopyRow:
    case kXiKwCopyField:
    case kXiKwAcceptRow:
    case kXiKwAcceptField:
        AddCopyDefinition(XiCvReadCopyDefinition(reader, XiResVariableContext(context_)));
        return true;
    case kXiKwSyncSet:
        // A maker that answers null still uses up the property; there is just no set to append.
        if (XiCvSyncSetMaker maker = GetSyncSetMaker()) {
            if (XiCvSyncSetBase* set = maker(reader))
                syncSets_.Append(XiHandle<XiCvSyncSetBase>(set));
            return true;
        }
        return ReadInlineTable(reader) || XiResInterfaceImp::ReadProperty(reader);
    default:
        return ReadInlineTable(reader) || XiResInterfaceImp::ReadProperty(reader);
    }
    // Only the cases that chose a group break out of the switch, so the pointer is not null here.
    MakeGroupAction(*group, reader, XiHandle<XiResVariableContextImp>(context_));
    return true;
}

// An empty group counts as one that ran through. The result value is handed to the group, and a
// caller that wants the group's answer reads it back from that same value, as CanClose does.
ExecuteStatus XiCvInterfaceImp::RunGroup(const XiResAction& group, const XiValue& result) {
    if (group.IsEmpty())
        return kXiExecuteGoOn;
    XiResAction keep(group); // the group may be replaced while it runs
    return keep->Execute(XiHandle<XiResVariableContextImp>(context_), result);
}

bool XiCvInterfaceImp::CanClose(bool skipPendingChanges) {
    XiHandle<XiControlImp> keep(this);
    if (!skipPendingChanges)
        RunPendingChangesGroup();
    if (canCloseGroup_.IsEmpty())
        return true;
    // Preset to true, so a return that leaves the answer untouched lets the window close. The
    // close is refused by an abort or by a return with false; a group that runs to its end allows
    // it.
    const XiValue answer(true);
    const ExecuteStatus status = RunGroup(canCloseGroup_, answer);
    return !(status == kXiExecuteAbort || (status == kXiExecuteReturn && !answer.AsBoolean()));
}

void XiCvInterfaceImp::RunPendingChangesGroup() {
    assert(context_.IsSet());
    // The modified state is asked at the time of the call, so a window without changes skips the
    // group even when one is defined.
    if (pendingChangesGroup_.IsSet() && context_->AnyScopeModified())
        RunGroup(pendingChangesGroup_);
}

void XiCvInterfaceImp::RunAfterCopyGroup() {
    assert(context_.IsSet());
    if (afterCopyGroup_.IsSet() && context_->AnyScopeModified())
        RunGroup(afterCopyGroup_);
}

void XiCvInterfaceImp::AnnounceWindowBuilt() {
    // Goes to the interface's own hook, the one CreateHook makes, whereas SendToChildren starts
    // below the interface.
    SendHookEvent(*this, [&](XiCvHookImp& hook) { hook.WindowBuilt(context_); });
}

template <typename Send> void XiCvInterfaceImp::SendToChildren(Send&& send) {
    XiHandle<XiControlImp> keep(this);
    // A plain base hook, made directly, does nothing but forward to the children. Asking
    // CreateHook would give the interface's own hook and send the event to the interface a second
    // time.
    XiHandle<XiCvHookImp> plain = XiMake<XiCvHookImp>(this);
    send(*plain);
}

void XiCvInterfaceImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    (void)context; // the window's own context is the one its parts live in
    XiHandle<XiControlImp> keep(this);
    const XiHandle<XiResVariableContextImp> own(context_);
    // A title that does not bind is dropped: the window keeps its fixed one.
    if (!titleExpression_.Defined.IsEmpty() && !titleExpression_.Bind(own, XiHandle<XiExprParserImp>())) {
        titleExpression_.Defined.Reset();
        titleExpression_.Bound.Reset();
    }
    for (XiResAction* group : {&pendingChangesGroup_, &afterCopyGroup_, &canCloseGroup_, &notifyGroup_}) {
        if (group->IsSet())
            (*group)->Bind(own);
    }
    if (event49Group_.IsSet()) {
        event49Group_->Bind(own);
        // Until this is set, RunEvent49Group ignores requests, so the group can't run with names
        // that are not yet bound.
        event49GroupBound_ = true;
    }
    for (XiResAction* group : {&beforeRefreshGroup_, &afterRefreshGroup_, &windowEvent27Group_}) {
        if (group->IsSet())
            (*group)->Bind(own);
    }
    printLayouts_.Bind(own, XiHandle<XiControlImp>(this));
    // The sets change the lists, whose events must not come back to them.
    syncBusy_ = true;
    // A set with fewer than two lists has nothing to keep in step and is dropped. The index moves
    // on only when the set stays: if the second of three sets goes, i remains 1 and the former
    // third set is looked at next.
    for (int32_t i = 0; i < syncSets_.GetCount();) {
        XiHandle<XiCvSyncSetBase> set(syncSets_.AtAs<XiCvSyncSetBase>(i));
        set->Bind(*this);
        if (set->GetListCount() < 2)
            syncSets_.RemoveAt(i);
        else
            ++i;
    }
    syncBusy_ = false;
    // The controls come last, when the window's groups, print layouts and sync sets are already
    // bound.
    SendToChildren([&](XiCvHookImp& hook) { hook.BindNames(own); });
}

void XiCvPrintLayouts::Bind(const XiHandle<XiResVariableContextImp>& context,
                            const XiHandle<XiControlImp>& owner) {
    for (int32_t i = 0; i < layouts_.GetCount(); ++i)
        layouts_.AtAs<XiPrintImp>(i)->Bind(context, owner);
}

void XiCvPrintLayouts::Get(XiHandle<XiPrintImp>& out, int32_t index) const {
    out.Reset();
    // An index outside the range is no error: the handle stays empty.
    if (index >= 0 && index < layouts_.GetCount())
        out = XiHandle<XiPrintImp>(layouts_.AtAs<XiPrintImp>(index));
}

void XiCvPrintLayouts::Find(XiHandle<XiPrintImp>& out, const XiString& name) const {
    out.Reset();
    for (int32_t i = 0; i < layouts_.GetCount(); ++i) {
        XiPrintImp* layout = layouts_.AtAs<XiPrintImp>(i);
        // When several layouts share a name, the one with the lowest index is found; without a
        // match the handle stays empty.
        if (layout->GetName().CompareString(name, true) == 0) {
            out = XiHandle<XiPrintImp>(layout);
            return;
        }
    }
}

void XiCvInterfaceImp::Refresh() {
    XiHandle<XiControlImp> keep(this);
    // Title and copies come before the first group, so its actions already work on the copied
    // rows.
    UpdateTitle();
    ApplyCopyDefinitions();
    // An abort alone doesn't end the refresh. The controls and the second group are left out only
    // if the window is closing as well.
    if (RunGroup(beforeRefreshGroup_) == kXiExecuteAbort && IsClosing())
        return;
    SendToChildren([](XiCvHookImp& hook) { hook.Refresh(); });
    RunGroup(afterRefreshGroup_); // the last step: an abort has nothing left to stop
}

void XiCvInterfaceImp::ApplyCopyDefinitions() {
    // A linked copy stays registered with the contexts once made and keeps
    // its rows in step from then on; applied at every refresh, each would
    // register again and every later change would be copied once more per
    // refresh. So the window's own copies are applied at its first refresh.
    if (copiesApplied_)
        return;
    // Set before the loop, so that a refresh set off by one of the copies doesn't start them over
    // again.
    copiesApplied_ = true;
    const XiCvContext context = context_;
    for (int32_t i = 0; i < copyDefinitions_.GetCount(); ++i) {
        bool isAccept = false;
        copyDefinitions_.At(i)->Execute(context, context, isAccept);
    }
}

bool XiCvInterfaceImp::IsClosing() const {
    XiObj* native = GetCObject();
    // An interface without a native object counts as not closing.
    return native && xi_itf_closing_is(native);
}

void XiCvInterfaceImp::ObjectChanged(const XiHandleArray& changes) {
    if (IsDetached() || IsClosing())
        return;
    XiHandle<XiControlImp> keep(this);
    // A relayout asked for meanwhile runs once, at the end.
    const bool deferred = IsLayoutDeferred();
    DeferLayout();
    XiChangedVariableList changed;
    for (int32_t i = 0; i < changes.GetCount(); ++i) {
        // The array may hold null or objects of other kinds; the variables are picked out for the
        // window's own work, while the controls get the full array further down.
        XiImp* item = changes.AtAs<XiImp>(i);
        if (item && item->IsKindOf(XiVariableImp::StaticTypeId()))
            changed.Append(XiHandle<XiVariableImp>(static_cast<XiVariableImp*>(item)));
    }
    if (changed.GetCount() > 0) {
        // The rows and views of the window's context follow first, so that
        // the title, the menus and the controls show the new state.
        context_->PassOnChanges(changed);
        // The title is worked out again only when its bound expression uses one of the changed
        // variables.
        if (!titleExpression_.IsEmpty() && changed.IsUsedBy(titleExpression_.Bound, XiExprContext(context_)))
            UpdateTitle();
        if (XiCvWindowOf(this))
            XiCvWindowOf(this)->RefreshMenus();
    }
    // A control's handling may send other changes meanwhile: the outer ones
    // are what the later controls get again.
    const XiHandleArray* outerSending = sending_;
    const XiChangedVariableList* outerVariables = sendingVariables_;
    // Both members point at data that lives for this call only, the caller's array and the local
    // list. Putting the outer pointers back after the walk lets nested calls work like a stack,
    // and leaves nothing pointing at the local list.
    sending_ = &changes;
    sendingVariables_ = &changed;
    SendToChildren([&](XiCvHookImp& hook) { hook.ObjectChanged(changes); });
    sending_ = outerSending;
    sendingVariables_ = outerVariables;
    if (!deferred)
        ResumeLayout();
}

void XiCvInterfaceImp::RunNotifyGroup() {
    RunGroup(notifyGroup_);
}

void RegisterCopyTargets() {
    // Starts from the hooks already installed and replaces three of them, so that the other
    // services stay as they were.
    XiCvServiceHooks services = GetServiceHooks();
    services.hasNotifyActions = [](XiCvInterfaceImp* interface) { return interface->HasNotifyGroup(); };
    services.runNotifyActions = [](XiCvInterfaceImp* interface) { interface->RunNotifyGroup(); };
    services.runAfterCopyActionsIfModified = [](XiCvInterfaceImp* interface) { interface->RunAfterCopyGroup(); };
    (void)SetServiceHooks(services);
}

void XiCvInterfaceImp::RunEvent49Group() {
    // Tested before the interface's own group, so even an interface without a group marks a repeat
    // while another one is running.
    if (event49Busy) {
        event49Pending = true;
        return;
    }
    if (event49Group_.IsEmpty() || !event49GroupBound_)
        return;
    XiHandle<XiControlImp> keep(this); // the group may close the window
    event49Busy = true;
    RunGroup(event49Group_);
    event49Busy = false;
    // Both flags are cleared before the repeat: with the busy flag still set, the repeat would
    // only mark itself and return. Three requests during one run therefore lead to one repeat, and
    // a request made during the repeat can lead to another.
    if (event49Pending) {
        event49Pending = false;
        RunEvent49Group();
    }
}

void XiCvInterfaceImp::OnWindowEvent27(bool flag) {
    // The group runs for a false flag only, but the application's pending requests are processed
    // in both cases, after the group.
    if (!flag)
        RunGroup(windowEvent27Group_);
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
}

void XiCvInterfaceImp::WriteState(XiResNodeBuilder& builder) {
    XiHandle<XiWindowImp> window;
    GetWindow(window);
    const XiString name = window.IsSet() ? window->GetName() : XiString();
    // The frame kind and the type are written as the ids of their keywords.
    AddTypedProperty(builder, kXiKwStateName, kXiKindString, XiValue(name));
    // Frame kind 2 is stored as 1579, and a kind outside the table as 0.
    AddTypedProperty(builder, kXiKwStateFrame, kXiKindLong,
                     XiValue(KeywordOf(kFrameKindKeywords, GetFrameKind())));
    AddTypedProperty(builder, kXiKwStateType, kXiKindLong,
                     XiValue(KeywordOf(kWindowTypeKeywords, GetWindowType())));
    // A window without a title expression writes no title at all; an expression that yields no
    // value writes an empty text.
    if (!titleExpression_.IsEmpty()) {
        XiValue title;
        titleExpression_.Evaluate(title, XiExprContext(context_), false);
        AddTypedProperty(builder, kXiKwStateTitle, kXiKindString,
                         XiValue(title.IsSet() ? title.AsString() : XiString()));
    }
    SendToChildren([&](XiCvHookImp& hook) { hook.WriteState(builder); });
}

template <typename... A>
void XiCvInterfaceImp::ReportControlFault(XiStringId named, XiStringId plain, const A&... args) {
    // Without an application there is nowhere to report to, and the fault is dropped.
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiString message;
    // The named message gets the opener's name as an extra last argument, so its text takes one
    // argument more than the plain one.
    if (openerName_.IsEmpty())
        LookupString(message, plain, args...);
    else
        LookupString(message, named, args..., openerName_);
    application->ReportError(101, message);
}

void XiCvInterfaceImp::ReportDuplicateId(int32_t id) {
    ReportControlFault(kXiMsgDuplicateControlIdNamed, kXiMsgDuplicateControlId, id);
}

void XiCvInterfaceImp::ReportMissingFocusId(int32_t id, int32_t next) {
    ReportControlFault(kXiMsgMissingFocusIdNamed, kXiMsgMissingFocusId, id, next);
}

void XiCvInterfaceImp::ReportFocusRootError(int32_t id, int32_t next) {
    ReportControlFault(kXiMsgFocusIdNamesRootNamed, kXiMsgFocusIdNamesRoot, id, next);
}

// Takes position and size separately from the saved or the current rectangle. With current top 10,
// left 20, bottom 110, right 220 and saved 50, 60, 350, 460, size alone gives 10, 20, 310, 420 and
// position alone gives 50, 60, 150, 260. Both options give the saved rectangle, neither gives the
// current one.
XiRect XiCvLayoutTarget(const XiRect& current, const XiRect& saved, const XiCvLayoutOptions& options) {
    XiRect target = saved;
    if (!options.applyPosition) {
        target.bottom = current.top + (saved.bottom - saved.top);
        target.right = current.left + (saved.right - saved.left);
        target.top = current.top;
        target.left = current.left;
    }
    // Builds on target.top and target.left, so the position must be settled first.
    if (!options.applySize) {
        target.bottom = target.top + (current.bottom - current.top);
        target.right = target.left + (current.right - current.left);
    }
    return target;
}

bool XiCvInterfaceImp::GetMainFrameRect(XiRect& out) const {
    // Cleared first, so that without a native window or its client rectangle the caller finds
    // zeros rather than leftovers.
    out = XiRect{};
    XinWindow* native = GetWindowHandle();
    XinRect client{};
    if (!native || !XinWindowClientRectGet(native, &client))
        return false;
    XinPoint corners[2];
    corners[0].vertical = client.top;
    corners[0].horizontal = client.left;
    corners[1].vertical = client.bottom;
    corners[1].horizontal = client.right;
    // The corners are moved from the window's own coordinates to those of the main frame, which
    // makes the rectangle a position within the frame.
    XinWindowPointsTranslate(native, XinWindowMainFrameGet(), corners, 2);
    out = XiRect{corners[0].vertical, corners[0].horizontal, corners[1].vertical, corners[1].horizontal};
    return true;
}

void XiCvInterfaceImp::SetNativeWindowRect(const XiRect& rect) {
    if (XinWindow* native = GetWindowHandle())
        XinWindowRectSet(native, &rect);
}

void XiCvInterfaceImp::WriteLayout(XiResNodeBuilder& builder) {
    XiRect rect;
    GetMainFrameRect(rect);
    // The right edge must stay last: ApplyLayout moves the window on meeting it and needs the
    // other three edges by then.
    const std::pair<XiResKeywordId, int32_t> words[] = {{kXiKwLayoutTop, rect.top},
                                                        {kXiKwLayoutLeft, rect.left},
                                                        {kXiKwLayoutBottom, rect.bottom},
                                                        {kXiKwLayoutRight, rect.right}};
    for (const auto& [id, value] : words)
        AddTypedProperty(builder, id, kXiKindLong, XiValue(value));
    SendToChildren([&](XiCvHookImp& hook) { hook.WriteLayout(builder); });
}

// True means the property was used, which includes control layouts that leave the rectangle as it
// is; the caller therefore checks the keyword again before it moves the window. Other words answer
// false and are passed over without a report.
bool XiCvInterfaceImp::ReadLayoutProperty(XiResourceImp& reader, XiRect& rect,
                                          const XiCvLayoutOptions& options) {
    switch (reader.GetKeywordId()) {
    case kXiKwLayoutTop:
        rect.top = ReadInteger(reader);
        return true;
    case kXiKwLayoutLeft:
        rect.left = ReadInteger(reader);
        return true;
    case kXiKwLayoutBottom:
        rect.bottom = ReadInteger(reader);
        return true;
    case kXiKwLayoutRight:
        rect.right = ReadInteger(reader);
        return true;
    case kXiKwControlLayouts:
        ApplyControlLayouts(reader, options);
        return true;
    default:
        return false;
    }
}

void XiCvInterfaceImp::ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    XiHandle<XiControlImp> keep(this);
    XiRect current;
    // Measured once, before anything moves, because the parts that are not to be applied are taken
    // from it.
    GetMainFrameRect(current);
    XiRect saved{};
    XiError errors;
    reader.MakeErrorReference(errors);
    const XiResNode node = NodeOf(reader);
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        XiResNode child;
        node->GetChild(child, i);
        XiResourceImp property(child, errors);
        if (!ReadLayoutProperty(property, saved, options))
            continue;
        // The rectangle is complete with its last word, so a node gives
        // 1513-1515 first.
        if (property.GetKeywordId() == kXiKwLayoutRight && (options.applySize || options.applyPosition))
            SetNativeWindowRect(XiCvLayoutTarget(current, saved, options));
    }
}

void XiCvInterfaceImp::ApplyControlLayouts(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    XiError errors;
    reader.MakeErrorReference(errors);
    const XiResNode node = NodeOf(reader);
    // WriteLayout has each control write its own entry at the top, its id
    // first: such a node is one entry; otherwise the node holds entries.
    XiResNode head;
    if (node->GetChildCount() > 0)
        node->GetChild(head, 0);
    // The first child tells the two forms apart: a child without children of its own is the id
    // property, so the node is itself an entry; a child with children is the first of several
    // entries.
    const bool single = head.IsSet() && head->GetChildCount() == 0;
    for (int32_t i = 0; i < (single ? 1 : node->GetChildCount()); ++i) {
        XiResNode entry = node;
        if (!single)
            node->GetChild(entry, i);
        // An entry without children has no id to look up.
        if (entry->GetChildCount() == 0)
            continue;
        XiResNode first;
        entry->GetChild(first, 0);
        XiResourceImp idReader(first, errors);
        const int32_t id = ReadInteger(idReader);
        XiHandle<XiControlImp> control;
        FindById(control, id);
        // An id the window doesn't have costs a report and this one entry; the entries after it
        // are still applied.
        if (control.IsEmpty()) {
            XiString message;
            LookupString(message, kXiMsgNoSuchControl, id);
            reader.ReportError(message);
            continue;
        }
        // The control's reader starts at the whole entry, so the id property is among what its
        // hook gets to read.
        XiResourceImp entryReader(entry, errors);
        SendHookEvent(*control, [&](XiCvHookImp& hook) { hook.ApplyLayout(entryReader, options); });
    }
}
