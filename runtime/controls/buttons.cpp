/*
 * Makes the runtime's buttons from their definition nodes and keeps their state in step with the
 * variables they are bound to. A constructor reads the properties; BindNames then ties the
 * expressions to a variable context, and Refresh evaluates them and shows the result. Later
 * changes arrive through ObjectChanged and RowChanged, which end in ShowValue for the bound kinds.
 * A press goes the other way: the control changes its state, writes the matching value into its
 * variable and then runs its actions. Radio buttons also report their value to their parent, where
 * a button container writes it into the group's variable. Whether a toggle is enabled combines the
 * wish last given to SetEnabled with the editable flag of its data or container.
 */
#include "runtime/controls/buttons.h"

#include "core/defs/resource_reader.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/window.h"

namespace {

// Holds the control and its window while its actions run: they may close it.
struct PressGuard {
    // Without an interface window_ stays empty, and WindowClosed then answers false.
    explicit PressGuard(XiControlImp& control) : control_(&control) {
        if (XiCvInterfaceImp* itf = XiCvInterfaceOf(control))
            itf->GetWindow(window_);
    }
    // The actions closed the window: its XI objects are going, so the
    // control must not be asked anything more of them.
    bool WindowClosed() const { return window_.IsSet() && window_->IsClosed(); }
    XiHandle<XiControlImp> control_;
    XiHandle<XiWindowImp> window_;
};

// Shared by the whole program and read only in the constructors, so a new default changes the
// toggles built afterwards and leaves existing ones as they are.
int32_t gRadioStyle = kXiDefaultToggleStyle;
int32_t gCheckStyle = kXiDefaultToggleStyle;

// The interface as the label parent of a toggle whose style shows a label.
XiHandle<XiControlImp> LabelParent(XiCvInterfaceImp* interface) {
    return XiHandle<XiControlImp>(interface);
}

// Writes editable only when the direct parent is a button container; otherwise the caller's flag
// keeps its value and the answer is false. Containers further up are not looked for.
bool ParentIsContainer(const XiControlImp& control, uint8_t& editable) {
    XiHandle<XiControlImp> parent = control.GetParent();
    if (parent.IsEmpty() || !parent->IsKindOf(XiCvButtonContainerImp::StaticTypeId()))
        return false;
    editable = static_cast<XiCvButtonContainerImp*>(parent.Get())->IsEditable() ? 1 : 0;
    return true;
}

} // namespace

// --- Button container ------------------------------------------------------------

XiCvButtonContainerImp::XiCvButtonContainerImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    const XiHandleBase parent(interface);
    // The count is held by hand while the properties are read: handles to this object may come and
    // go meanwhile, and the last one released must not take the count to zero during construction.
    IncRef();
    if (node.ExpectComposite()) {
        while (node.Next()) {
            if (node.GetKeywordId() == kXiKwControlValue) {
                value_.Read(node);
                continue;
            }
            // Only the bound variable is taken here; every other property is offered to the base,
            // and what the base refuses as well is reported.
            if (!ReadButtonContainerProperty(node, parent))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

void XiCvButtonContainerImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvButtonContainerHookImp>(this, out, hookType);
}

void XiCvButtonContainerImp::AddChild(const XiHandle<XiControlImp>& child) {
    // Decided before the base call, because the test needs the child's state as it was handed in.
    // A child added before the container exists is not refreshed here; the container's own Refresh
    // covers it later.
    const bool refresh = IsCreated() && child.IsSet() && !child->IsCreated();
    XiResButtonContainerImp::AddChild(child);
    if (refresh)
        SendHookEvent(*child, [](XiCvHookImp& hook) { hook.Refresh(); });
}

void XiCvButtonContainerImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // This handle keeps the container alive until the method returns, even if the work on its
    // children releases the other references.
    XiHandle<XiControlImp> keep(this);
    XiCvBindExpression(value_, context);
    // A plain XiCvHookImp is made here, not the hook type from CreateHook, since that one leads
    // the runtime's events to these very methods.
    XiMake<XiCvHookImp>(this)->BindNames(context);
}

void XiCvButtonContainerImp::Refresh() {
    XiHandle<XiControlImp> keep(this);
    // The position comes first because the editability step at the end depends on it; -1 means
    // that the variable was not found in the context.
    XiCvLookupBoundPosition(value_, *this, boundPosition_);
    XiMake<XiCvHookImp>(this)->Refresh();
    // Must follow the children's refresh: a radio button evaluates its choice in its own Refresh,
    // and until then there is nothing to compare the group's value with.
    ShowValue();
    if (boundPosition_ != -1)
        UpdateEditability();
}

void XiCvButtonContainerImp::ShowValue() {
    if (!IsCreated() || value_.IsEmpty())
        return;
    const XiValue value = XiCvEvaluate(value_, *this);
    // An empty result and a null value are treated alike: no choice is made, so the loop unchecks
    // the buttons instead of comparing.
    const bool none = value.IsEmpty() || value->IsNull();
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsEmpty())
            continue;
        // Children without a runtime hook are passed over, in the unchecking case too.
        XiHandle<XiCvHookImp> hook = MakeCvHook(*child);
        if (hook.IsEmpty())
            continue;
        auto* button = dynamic_cast<XiButtonImp*>(child.Get());
        if (none) {
            if (button)
                button->SetChecked(false);
            continue;
        }
        // Declared inside the loop so that each child starts with an empty choice and cannot be
        // matched by the one before it.
        XiValue choice;
        hook->GetChoiceValue(choice);
        // The first match ends the walk. With choices 1, 2, 3 and the value 2, the first child is
        // compared and left alone, the second is checked and the third is not visited. If two
        // children have the same choice, the earlier one is checked.
        if (XiCvSameValue(value, choice)) {
            if (button)
                button->SetChecked(true);
            return;
        }
    }
}

void XiCvButtonContainerImp::ObjectChanged(const XiHandleArray& changes) {
    XiHandle<XiControlImp> keep(this);
    // The container's own display is updated only when the changes touch its variable, but the
    // changes are passed on in either case, as children may have expressions of their own.
    if (XiCvRefersTo(changes, *this, {&value_}))
        ShowValue();
    XiMake<XiCvHookImp>(this)->ObjectChanged(changes);
}

// Reached from a radio button's press. An empty value, as from a radio button that was not
// refreshed yet or has no choice expression, leaves the variable untouched.
void XiCvButtonContainerImp::ChoiceMade(const XiValue& value) {
    if (!value_.IsEmpty() && value.IsSet())
        (void)XiCvWriteInto(value_, *this, value);
}

bool XiCvButtonContainerImp::RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) {
    XiHandle<XiControlImp> keep(this);
    const bool own =
        XiCvRowChanged(value_, boundPosition_, *this, buffer, oldRow, newRow, [&] { ShowValue(); });
    // Both results are computed before they are combined; calling this inside the "or" would skip
    // the children whenever the container's own value had changed.
    const bool children = XiMake<XiCvHookImp>(this)->RowChanged(buffer, oldRow, newRow);
    return own || children;
}

void XiCvButtonContainerImp::UpdateBinding() {
    (void)XiCvComputeEditable(value_, *this, editable_);
    // Runs after the flag is updated, so that a child asking IsEditable during this pass gets the
    // new answer.
    XiResButtonContainerImp::UpdateBinding();
}

// --- Push button -----------------------------------------------------------------

XiCvButtonImp::XiCvButtonImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) {
        // The own properties are tried first. A true answer means the property is consumed; false
        // hands the same node on to the base.
        return ReadOwnProperty(n, interface) || ReadButtonProperty(n, XiHandle<XiButtonImp>(this));
    });
}

bool XiCvButtonImp::ReadOwnProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwControlActions:
        XiCvReadGroup(actions_, node, interface);
        return true;
    case kXiKwControlText:
        XiCvReadDisplayExpression(node, text_, *this, XiCvTextSlot::kText, interface);
        return true;
    case kXiKwControlToolTip:
        XiCvReadDisplayExpression(node, toolTip_, *this, XiCvTextSlot::kToolTip, interface);
        return true;
    case kXiKwControlPopupMenu:
        // Only the menu's name is kept; it is passed along each time a context menu is asked for.
        popupMenu_ = node.GetName();
        return true;
    case kXiKwControlDropInfo: {
        // Stays empty when there is no interface; the drop information is then built without a
        // context and gets one in BindNames.
        XiHandle<XiResVariableContextImp> context;
        if (interface)
            context = XiHandle<XiResVariableContextImp>(interface->GetContext());
        dropInfo_ = XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(node, context));
        return true;
    }
    default:
        return false;
    }
}

namespace {

// The drop targets' common checks: drop information, the record inside the
// control's rectangle, and an interface whose context the drop runs in.
XiCvInterfaceImp* DropTarget(XiControlImp& control, const XiHandle<XiCvDropInfoImp>& info,
                             const XiCvDropRecord& record) {
    if (info.IsEmpty())
        return nullptr;
    XiRect rect;
    control.GetRect(rect);
    const XiPoint& p = record.point;
    // The bounds count as inside: with left 10 and right 50, a horizontal position of 50 is
    // accepted and 51 is not.
    if (p.horizontal < rect.left || p.horizontal > rect.right || p.vertical < rect.top ||
        p.vertical > rect.bottom)
        return nullptr;
    return XiCvInterfaceOf(control);
}

} // namespace

bool XiCvButtonImp::CanDrop(XiCvDropRecord& record) {
    XiCvInterfaceImp* itf = DropTarget(*this, dropInfo_, record);
    if (!itf)
        return false;
    // The extra handle keeps the drop information alive through the call, even if dropInfo_ is
    // replaced meanwhile.
    XiHandle<XiCvDropInfoImp> keep(dropInfo_);
    // The answer goes into the record, while the return value only says that the button handled
    // the question: a refused drop still returns true.
    record.accept = keep->CanDrop(record, XiHandle<XiResVariableContextImp>(itf->GetContext()), true);
    return true;
}

bool XiCvButtonImp::Drop(XiCvDropRecord& record) {
    XiCvInterfaceImp* itf = DropTarget(*this, dropInfo_, record);
    if (!itf)
        return false;
    // A drop can run actions just as a press does, so the control and its window are held here
    // too.
    PressGuard guard(*this);
    XiHandle<XiCvDropInfoImp> keep(dropInfo_);
    keep->Drop(record, XiHandle<XiResVariableContextImp>(itf->GetContext()), true);
    return true;
}

bool XiCvButtonImp::CanDrop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    // When the button does not handle the event, answers stays as it came.
    if (!CanDrop(record))
        return false;
    drop.answers[0] = record.accept;
    return true;
}

bool XiCvButtonImp::Drop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    if (!Drop(record))
        return false;
    // A drop that was carried out is reported as accepted, whatever the record's accept flag
    // holds.
    drop.answers[0] = true;
    return true;
}

void XiCvButtonImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvButtonHookImp>(this, out, hookType);
}

bool XiCvButtonImp::ContextMenu() {
    return XiCvContextMenu(*this, popupMenu_);
}

void XiCvButtonImp::ContextMenuAt(const XiPoint& point) {
    XiCvContextMenuAt(*this, popupMenu_, point);
}

void XiCvButtonImp::ButtonPressed(const XiHandle<XiControlImp>& pressed) {
    PressGuard guard(*this);
    if (actions_.IsSet()) {
        XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
        // The interface is used again after the actions through the raw pointer itf, so this
        // handle must outlive them.
        XiHandle<XiControlImp> keepInterface(itf);
        if (itf)
            itf->SetActiveControl(XiHandle<XiControlImp>(this));
        XiCvRunGroup(actions_, *this);
        // The active control is cleared, not set back to an earlier one. This also happens when
        // the actions closed the window, which is why it stands before the check below.
        if (itf)
            itf->SetActiveControl(XiHandle<XiControlImp>());
    }
    if (guard.WindowClosed())
        return;
    // Asked only now because the actions may have hidden or disabled the button.
    if (IsVisible() && IsEnabled())
        SetFocus();
    XiResButtonImp::OnSelect(pressed);
}

void XiCvButtonImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindGroup(actions_, context);
    XiCvBindExpression(text_, context);
    if (dropInfo_.IsSet())
        dropInfo_->Bind(context);
    XiCvBindExpression(toolTip_, context);
}

void XiCvButtonImp::Refresh() {
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, true);
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, true);
}

void XiCvButtonImp::ObjectChanged(const XiHandleArray& changes) {
    // Text and tool tip are tested apart, so a change to one does not evaluate the other again.
    if (XiCvRefersTo(changes, *this, {&text_}))
        XiCvShowExpression(text_, *this, XiCvTextSlot::kText, false);
    if (XiCvRefersTo(changes, *this, {&toolTip_}))
        XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, false);
}

void XiCvButtonImp::WriteState(XiResNodeBuilder& builder) {
    // The last argument is the checked state, which a push button does not have.
    XiCvWriteControlState(builder, kXiTypeButton, *this, text_, false);
}

// --- Radio button ----------------------------------------------------------------

XiCvRadioButtonImp::XiCvRadioButtonImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    const XiHandle<XiControlImp> labelParent = LabelParent(interface);
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) {
        return ReadOwnProperty(n, interface) || ReadRadioButtonProperty(n, labelParent);
    });
    IncRef();
    // Possible only after the definition has been read, since only then is it known whether a
    // style was given. A style in the definition wins over the default.
    if (!IsStyleGiven())
        (void)ApplyStyle(gRadioStyle, labelParent);
    DecRef();
}

void XiCvRadioButtonImp::SetDefaultStyle(int32_t keyword) {
    gRadioStyle = keyword;
}

bool XiCvRadioButtonImp::ReadOwnProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwControlCheckedValue:
        choiceExpr_.Read(node);
        return true;
    case kXiKwControlText:
        XiCvReadDisplayExpression(node, text_, *this, XiCvTextSlot::kText, interface);
        return true;
    case kXiKwControlChecked:
        // Remembered so that Refresh leaves the state from the definition alone instead of
        // replacing it with one derived from the variable.
        initialState_ = 1;
        return false; // the base sets the state
    case kXiKwControlToolTip:
        XiCvReadDisplayExpression(node, toolTip_, *this, XiCvTextSlot::kToolTip, interface);
        return true;
    case kXiKwControlActions:
        XiCvReadGroup(actions_, node, interface);
        return true;
    case kXiKwControlValue:
        value_.Read(node);
        return true;
    case kXiKwControlPopupMenu:
        popupMenu_ = node.GetName();
        return true;
    default:
        return false;
    }
}

void XiCvRadioButtonImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvRadioButtonHookImp>(this, out, hookType);
}

void XiCvRadioButtonImp::SetEnabled(bool on) {
    // The wish is kept apart from the result. With SetEnabled(true) on write-protected data the
    // control is disabled, and it becomes enabled without a further call once UpdateBinding finds
    // the data editable.
    enableRequested_ = on ? 1 : 0;
    XiResRadioButtonImp::SetEnabled(enableRequested_ && editable_);
}

bool XiCvRadioButtonImp::ContextMenu() {
    return XiCvContextMenu(*this, popupMenu_);
}

void XiCvRadioButtonImp::ContextMenuAt(const XiPoint& point) {
    XiCvContextMenuAt(*this, popupMenu_, point);
}

void XiCvRadioButtonImp::ButtonPressed(const XiHandle<XiControlImp>& pressed) {
    (void)pressed;
    PressGuard guard(*this);
    // State and variables are brought up to date before the actions run, so that the actions see
    // the new choice.
    SetChecked(true);
    // choice_ is empty until Refresh has evaluated the choice expression, and stays so when none
    // is given; the press then checks the button but writes nothing.
    if (!value_.IsEmpty() && choice_.IsSet())
        (void)XiCvWriteInto(value_, *this, choice_);
    if (XiHandle<XiControlImp> parent = GetParent(); parent.IsSet()) {
        // A separate copy, so that the value passed on stays the same even if choice_ is set anew
        // while the parent handles it.
        const XiValue choice = choice_;
        SendHookEvent(*parent, [&](XiCvHookImp& hook) { hook.ChoiceMade(choice); });
    }
    XiCvRunGroup(actions_, *this);
}

void XiCvRadioButtonImp::UpdateBinding() {
    (void)ParentIsContainer(*this, editable_);
    if (boundPosition_ != -1)
        (void)XiCvComputeEditable(value_, *this, editable_);
    // Calls the base directly: the class's own SetEnabled would store the combined result as the
    // wish, and a button disabled by its data would never come back.
    XiResRadioButtonImp::SetEnabled(enableRequested_ && editable_);
}

void XiCvRadioButtonImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(text_, context);
    XiCvBindExpression(value_, context);
    XiCvBindGroup(actions_, context);
    XiCvBindExpression(choiceExpr_, context);
    XiCvBindExpression(toolTip_, context);
}

void XiCvRadioButtonImp::Refresh() {
    XiCvLookupBoundPosition(value_, *this, boundPosition_);
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, true);
    // Evaluated before ShowValue, which compares the variable with it. Refresh is the only place
    // that evaluates the choice; changes reported to ObjectChanged do not renew it.
    if (!choiceExpr_.IsEmpty())
        choice_ = XiCvEvaluate(choiceExpr_, *this);
    if (!initialState_)
        ShowValue();
    if (boundPosition_ != -1)
        UpdateEditability();
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, true);
}

// Shows the variable without writing to it. The check at the top matters because change events can
// arrive before the control is created.
void XiCvRadioButtonImp::ShowValue() {
    if (!IsCreated())
        return;
    if (!value_.IsEmpty()) {
        const XiValue value = XiCvEvaluate(value_, *this);
        // Without a value (its evaluation failed and was reported) the state stays.
        if (choice_.IsSet() && value.IsSet())
            SetChecked(XiCvSameValue(value, choice_));
    }
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, false);
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, false);
}

void XiCvRadioButtonImp::ObjectChanged(const XiHandleArray& changes) {
    // One call covers all three expressions, since ShowValue renews the state, the text and the
    // tool tip together.
    if (XiCvRefersTo(changes, *this, {&value_, &toolTip_, &text_}))
        ShowValue();
}

bool XiCvRadioButtonImp::RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) {
    // The callback redraws from the variable; the result tells the caller, such as the container's
    // pass, whether the row change concerned this button.
    return XiCvRowChanged(value_, boundPosition_, *this, buffer, oldRow, newRow, [&] { ShowValue(); });
}

void XiCvRadioButtonImp::WriteState(XiResNodeBuilder& builder) {
    XiCvWriteControlState(builder, kXiTypeRadioButton, *this, text_, IsChecked());
}

// --- Check box -------------------------------------------------------------------

XiCvCheckBoxImp::XiCvCheckBoxImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
    IncRef();
    if (!IsStyleGiven())
        (void)ApplyStyle(gCheckStyle, LabelParent(interface));
    DecRef();
}

void XiCvCheckBoxImp::SetDefaultStyle(int32_t keyword) {
    gCheckStyle = keyword;
}

// Shared with the detail button, which walks its node itself and sends everything but its window
// name through here.
bool XiCvCheckBoxImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    return ReadOwnProperty(node, interface) || ReadCheckBoxProperty(node, LabelParent(interface));
}

bool XiCvCheckBoxImp::ReadOwnProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwControlText:
        XiCvReadDisplayExpression(node, text_, *this, XiCvTextSlot::kText, interface);
        return true;
    case kXiKwControlCheckedValue:
        checkedExpr_.Read(node);
        return true;
    case kXiKwControlUncheckedValue:
        uncheckedExpr_.Read(node);
        return true;
    case kXiKwControlValue:
        value_.Read(node);
        return true;
    case kXiKwControlChecked:
        // Here the flag also turns the direction round: Refresh writes the given state into the
        // variable instead of reading the state from it.
        initialState_ = 1;
        return false; // the base sets the state
    case kXiKwControlActions:
        XiCvReadGroup(actions_, node, interface);
        return true;
    case kXiKwControlPopupMenu:
        popupMenu_ = node.GetName();
        return true;
    case kXiKwControlToolTip:
        XiCvReadDisplayExpression(node, toolTip_, *this, XiCvTextSlot::kToolTip, interface);
        return true;
    default:
        return false;
    }
}

void XiCvCheckBoxImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvCheckBoxHookImp>(this, out, hookType);
}

void XiCvCheckBoxImp::SetEnabled(bool on) {
    enableRequested_ = on ? 1 : 0;
    ApplyEnable();
}

bool XiCvCheckBoxImp::ContextMenu() {
    return XiCvContextMenu(*this, popupMenu_);
}

void XiCvCheckBoxImp::ContextMenuAt(const XiPoint& point) {
    XiCvContextMenuAt(*this, popupMenu_, point);
}

void XiCvCheckBoxImp::SetCheckedAndStore(bool checked) {
    SetChecked(checked);
    if (value_.IsEmpty())
        return;
    // The fallback is chosen for each side on its own. With a checked value of 5 and no unchecked
    // value, checking stores 5 and unchecking stores 0. It also applies when an expression was
    // given but has no result yet.
    XiValue stored = checked ? checked_ : unchecked_;
    if (stored.IsEmpty())
        stored = XiValue(static_cast<int32_t>(checked ? 1 : 0));
    (void)XiCvWriteInto(value_, *this, stored);
}

void XiCvCheckBoxImp::ButtonPressed(const XiHandle<XiControlImp>& pressed) {
    (void)pressed;
    PressGuard guard(*this);
    // Toggles from the state shown now and stores the value before the actions run, so that they
    // read the new one.
    SetCheckedAndStore(!IsChecked());
    RunActions();
}

void XiCvCheckBoxImp::UpdateBinding() {
    // Without a known position the box follows its container; if its parent is no container,
    // nothing changes. With one, the container is not asked at all.
    if (boundPosition_ == -1) {
        if (ParentIsContainer(*this, editable_))
            ApplyEnable();
        return;
    }
    if (XiCvComputeEditable(value_, *this, editable_))
        ApplyEnable();
}

void XiCvCheckBoxImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindExpression(text_, context);
    XiCvBindExpression(value_, context);
    XiCvBindGroup(actions_, context);
    XiCvBindExpression(checkedExpr_, context);
    XiCvBindExpression(uncheckedExpr_, context);
    XiCvBindExpression(toolTip_, context);
}

void XiCvCheckBoxImp::Refresh() {
    XiCvLookupBoundPosition(value_, *this, boundPosition_);
    // Both values must be known before the state is shown or stored below; otherwise the
    // comparison and the write would use old values or the 1 and 0 fallback.
    if (!checkedExpr_.IsEmpty())
        checked_ = XiCvEvaluate(checkedExpr_, *this);
    if (!uncheckedExpr_.IsEmpty())
        unchecked_ = XiCvEvaluate(uncheckedExpr_, *this);
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, true);
    // The flag is never reset, so a box with a given state writes its current state into the
    // variable on each Refresh, while the others take theirs from the variable.
    if (!initialState_)
        ShowValue();
    else
        SetCheckedAndStore(IsChecked());
    if (boundPosition_ != -1)
        UpdateEditability();
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, true);
}

void XiCvCheckBoxImp::ShowValue() {
    if (!IsCreated())
        return;
    XiCvShowExpression(text_, *this, XiCvTextSlot::kText, false);
    if (!value_.IsEmpty()) {
        const XiValue value = XiCvEvaluate(value_, *this);
        // An empty value (its evaluation failed and was reported, or it holds
        // nothing) keeps the state: it is no answer to checked or not.
        if (value.IsSet()) {
            // Two separate tests, not one with an else: with checked value 1 and unchecked value
            // 2, a variable holding 3 meets neither and the state stays as it was. The unchecked
            // test runs last and has the final word when both hold.
            if (checked_.IsEmpty() ? value.AsBoolean() : XiCvSameValue(value, checked_))
                SetChecked(true);
            if (unchecked_.IsEmpty() ? !value.AsBoolean() : XiCvSameValue(value, unchecked_))
                SetChecked(false);
        }
    }
    XiCvShowExpression(toolTip_, *this, XiCvTextSlot::kToolTip, false);
}

void XiCvCheckBoxImp::ObjectChanged(const XiHandleArray& changes) {
    if (XiCvRefersTo(changes, *this, {&value_, &toolTip_, &text_}))
        ShowValue();
}

bool XiCvCheckBoxImp::RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) {
    return XiCvRowChanged(value_, boundPosition_, *this, buffer, oldRow, newRow, [&] { ShowValue(); });
}

void XiCvCheckBoxImp::WriteState(XiResNodeBuilder& builder) {
    XiCvWriteControlState(builder, kXiTypeCheckBox, *this, text_, IsChecked());
}

// --- Detail button ---------------------------------------------------------------

XiCvDetailButtonImp::XiCvDetailButtonImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            // Handled before the check box's properties, which do not include the window name.
            if (node.GetKeywordId() == kXiKwDetailWindowName) {
                detailWindow_ = node.GetName();
                continue;
            }
            if (!ReadProperty(node, interface))
                node.ReportUnknownProperty();
        }
        // Registered once its detail window's name is known: the master
        // finds its buttons by that name.
        if (interface)
            interface->AddDetailButton(XiHandle<XiControlImp>(this), detailWindow_);
    }
    DecRef();
}

void XiCvDetailButtonImp::ButtonPressed(const XiHandle<XiControlImp>& pressed) {
    (void)pressed;
    PressGuard guard(*this);
    SetCheckedAndStore(!IsChecked());
    // Unlike the plain check box, the actions run only on checking; unchecking goes to the window
    // instead.
    if (IsChecked()) {
        RunActions();
        return;
    }
    // The window is looked up by name at each press and no handle is kept, so one that was closed
    // by other means is simply not found. The result of Close is not used: the button stays
    // unchecked either way.
    if (XiHandle<XiWindowImp> window = XiWindowImp::FindByName(detailWindow_); window.IsSet())
        (void)window->Close(false);
}

void XiCvDetailButtonImp::ApplyVisibility(bool shown) {
    // The window follows the button's visibility only if it exists at this moment; one opened
    // later is not affected by this call. Without a name the lookup is skipped.
    if (!detailWindow_.IsEmpty())
        if (XiHandle<XiWindowImp> window = XiWindowImp::FindByName(detailWindow_); window.IsSet())
            window->Show(shown);
    XiCvCheckBoxImp::ApplyVisibility(shown);
}

// --- Registration ----------------------------------------------------------------

void RegisterRuntimeButtons() {
    // One template can make all five kinds because their constructors share the same parameters,
    // the node and the interface.
    RegisterResMakeInfo(kXiTypeButtonContainer, &XiCvMakeControl<XiCvButtonContainerImp>);
    RegisterResMakeInfo(kXiTypeButton, &XiCvMakeControl<XiCvButtonImp>);
    RegisterButtonChildMaker(kXiTypeButton, &XiCvMakeControl<XiCvButtonImp>);
    RegisterResMakeInfo(kXiTypeCheckBox, &XiCvMakeControl<XiCvCheckBoxImp>);
    RegisterButtonChildMaker(kXiTypeCheckBox, &XiCvMakeControl<XiCvCheckBoxImp>);
    RegisterResMakeInfo(kXiTypeRadioButton, &XiCvMakeControl<XiCvRadioButtonImp>);
    RegisterButtonChildMaker(kXiTypeRadioButton, &XiCvMakeControl<XiCvRadioButtonImp>);
    RegisterResMakeInfo(kXiTypeDetailButton, &XiCvMakeControl<XiCvDetailButtonImp>);
}
