/*
 * Builds folder tabs from a resource definition and keeps the selected tab in step with the value
 * of a bound expression. A change notice from the tab row leads through TabSelected to the page,
 * the actions and the write into the variable, while a changed variable leads through
 * ObjectChanged and SyncFromVariable to a tab of equal value. Both directions share variable_ and
 * recognise tabs by the ids of the native tab set. Whether the control is enabled depends on two
 * stored flags, the caller's wish and the write permission of the data, and both must be set.
 */
#include "runtime/controls/tab_control.h"

#include "core/defs/node_builder.h"
#include "runtime/windows/interface.h"
#include "script/model/variable_context.h"
#include "xi/classes/res_registry.h"
#include "xin/controls/tab_set.h"

XiCvFolderTabsImp::XiCvFolderTabsImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvFolderTabsImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    const XiHandle<XiResInterfaceImp> context(interface);
    switch (node.GetKeywordId()) {
    case kXiKwControlValue:
        variable_.Read(node);
        return true;
    case kXiKwControlPopupMenu:
        popupMenu_ = node.GetName();
        return true;
    case kXiKwFolderTab: {
        XiHandle<XiFolderTabsTabImp> made = AddTab();
        // The downcast holds because MakeTab is overridden to make XiCvFolderTabsTabImp objects.
        // Reading runs in this class's constructor body, so that override is already in force.
        auto& tab = static_cast<XiCvFolderTabsTabImp&>(*made);
        if (node.ExpectComposite()) {
            while (node.NextInOrder())
                if (!ReadCvTabProperty(node, interface, tab))
                    node.ReportUnknownProperty();
        }
        // A tab without a page of its own shows an empty one.
        tab.CreatePage(XiHandle<XiControlImp>(interface));
        return true;
    }
    default:
        return XiResFolderTabsImp::ReadProperty(node, context);
    }
}

bool XiCvFolderTabsImp::ReadCvTabProperty(XiResourceImp& node, XiCvInterfaceImp* interface,
                                          XiCvFolderTabsTabImp& tab) {
    switch (node.GetKeywordId()) {
    case kXiKwControlActions:
        XiCvReadGroup(tab.actions, node, interface);
        return true;
    case kXiKwTabSelected:
        tab.selectedAtRefresh = node.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwTabValue: {
        // The value is fixed once: its expression sees no variable.
        ActionExpression expression;
        expression.Read(node);
        auto scope = XiMake<XiResVariableContextImp>();
        // If the binding fails, the value stays empty, which takes the tab out of both directions:
        // WriteTabValue returns at once and SyncFromVariable passes it over.
        if (expression.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>())) {
            XiValue value;
            expression.Evaluate(value, XiExprContext(scope.Get()), false);
            tab.value = value;
        }
        return true;
    }
    default:
        return ReadTabProperty(node, XiHandle<XiResInterfaceImp>(interface), tab);
    }
}

void XiCvFolderTabsImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvFolderTabsHookImp>(this, out, hookType);
}

int32_t XiCvFolderTabsImp::GetSelectedTabId() const {
    XinWindow* window = StripWindow();
    return window ? XinTabSetGetSelected(window, GetTabSet()) : -1;
}

void XiCvFolderTabsImp::Select(const XiCvFolderTabsTabImp& tab) {
    if (XinWindow* window = StripWindow(); window && tab.GetRecord())
        XinTabSetSelect(window, GetTabSet(), tab.GetId());
}

void XiCvFolderTabsImp::WriteTabValue(const XiCvFolderTabsTabImp& tab) {
    if (variable_.IsEmpty() || tab.value.IsEmpty())
        return;
    // The evaluation yields the target itself, so the assignment below goes through to the
    // variable.
    XiValue target = XiCvEvaluate(variable_, *this);
    if (target.IsSet())
        target.AssignValue(tab.value);
}

bool XiCvFolderTabsImp::SelectTabByPosition(int32_t position) {
    // With three tabs, position 3 reaches index 2, while 0 and 4 are refused. The answer is also
    // true when the tab was selected already and nothing was done.
    if (position < 1 || position > GetTabCount())
        return false;
    const XiCvFolderTabsTabImp& tab = *GetCvTab(position - 1);
    if (GetSelectedTabId() != tab.GetId())
        Select(tab);
    return true;
}

void XiCvFolderTabsImp::TabSelected(int32_t id) {
    // The actions may release this control, so it is held until the tab's value has been written.
    XiHandle<XiControlImp> keep(this);
    for (int32_t i = 0; i < GetTabCount(); ++i) {
        XiCvFolderTabsTabImp* tab = GetCvTab(i);
        if (tab->GetId() != id)
            continue;
        // The tab is held as well, because WriteTabValue still reads its value after the actions
        // have run.
        XiHandle<XiControlImp> keepTab(tab);
        tab->ShowPage();
        XiCvRunGroup(tab->actions, *this);
        WriteTabValue(*tab);
        return;
    }
}

bool XiCvFolderTabsImp::OnTabChange(XiNotifyEvent& record) {
    if (record.changing) {
        XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
        XiHandle<XiControlImp> keep(itf);
        // Without an interface there is no edit to commit, so the answer is false and the change
        // goes ahead.
        record.answer = itf && !itf->CommitFocusedEdit(); // a refusal keeps the old tab
        return true;
    }
    TabSelected(record.tab_id);
    return true;
}

void XiCvFolderTabsImp::InvalidateRect(const XiRect& rect) {
    if (GetPages().IsSet())
        GetPages()->InvalidateRect(rect);
}

void XiCvFolderTabsImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(variable_, context);
    for (int32_t i = 0; i < GetTabCount(); ++i)
        XiCvBindGroup(GetCvTab(i)->actions, context);
}

void XiCvFolderTabsImp::Refresh() {
    XiHandle<XiControlImp> keep(this);
    for (int32_t i = 0; i < GetTabCount(); ++i) {
        XiCvFolderTabsTabImp* tab = GetCvTab(i);
        if (!tab->selectedAtRefresh)
            continue;
        // The value is written here and not left to the change notice, so the variable is set even
        // while Select finds no window to work on.
        WriteTabValue(*tab);
        Select(*tab);
        break;
    }
    UpdateEditability();
}

void XiCvFolderTabsImp::SyncFromVariable() {
    if (!IsCreated() || variable_.IsEmpty())
        return;
    const XiValue value = XiCvEvaluate(variable_, *this);
    // An unset or null variable matches no tab; the current selection stays.
    if (value.IsEmpty() || value->IsNull())
        return;
    for (int32_t i = 0; i < GetTabCount(); ++i) {
        XiCvFolderTabsTabImp* tab = GetCvTab(i);
        if (tab->value.IsEmpty() || value->Compare(tab->value, kXiNullsFirst) != 0)
            continue;
        // When the change came from this very tab's own WriteTabValue, the ids match and no new
        // selection starts.
        if (GetSelectedTabId() != tab->GetId())
            Select(*tab);
        return;
    }
}

void XiCvFolderTabsImp::ObjectChanged(const XiHandleArray& changes) {
    if (XiCvRefersTo(changes, *this, {&variable_}))
        SyncFromVariable();
}

void XiCvFolderTabsImp::WriteState(XiResNodeBuilder& builder) {
    // The state opens as a node of its own or, if the builder declines that, as a composite
    // property. EndComposite below closes either one.
    if (!builder.BeginNode(kXiStateFolderTabs) && !builder.AddProperty(kXiStateFolderTabs, kXiKindComposite))
        return;
    if (builder.AddProperty(kXiKwStateControlId, kXiKindLong))
        (void)builder.SetValue(XiValue(GetId()));
    if (GetTabSet() && builder.AddProperty(kXiKwTabSelected, kXiKindLong))
        (void)builder.SetValue(XiValue(GetSelectedTabId()));
    builder.EndComposite(kXiStateFolderTabs);
}

void XiCvFolderTabsImp::SetEnabled(bool on) {
    enabledWish_ = on ? 1 : 0;
    // While writable_ is 0, a call with true leaves the base disabled but is remembered, so
    // UpdateBinding can enable the control once the data may be written.
    XiResFolderTabsImp::SetEnabled(enabledWish_ && writable_);
}

void XiCvFolderTabsImp::UpdateBinding() {
    if (XiCvComputeEditable(variable_, *this, writable_))
        XiResFolderTabsImp::SetEnabled(enabledWish_ && writable_);
}

bool XiCvFolderTabsImp::ContextMenu() {
    return XiCvContextMenu(*this, popupMenu_);
}

void XiCvFolderTabsImp::ContextMenuAt(const XiPoint& point) {
    XiCvContextMenuAt(*this, popupMenu_, point);
}

void RegisterRuntimeFolderTabs() {
    RegisterResMakeInfo(kXiTypeFolderTabs, &XiCvMakeControl<XiCvFolderTabsImp>);
}
