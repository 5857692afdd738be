#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/core/row.h"
#include "runtime/windows/hook.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/classes/control.h"

class XiChangedVariableList;
class XiControlImp;
class XiCvInterfaceImp;
class XiDbViewImp;
class XiResInterfaceImp;
class XiResNodeBuilder;
class XiResourceImp;
class XiResVariableContextImp;

// Properties that the data-bound controls read themselves.
constexpr XiResKeywordId kXiKwControlText = 1065;
constexpr XiResKeywordId kXiKwControlToolTip = 1754;
constexpr XiResKeywordId kXiKwControlActions = 3294;
constexpr XiResKeywordId kXiKwControlPopupMenu = 3627;
constexpr XiResKeywordId kXiKwControlValue = 3495;
constexpr XiResKeywordId kXiKwControlDropInfo = 3687;
constexpr XiResKeywordId kXiKwControlChecked = 1506;
constexpr XiResKeywordId kXiKwControlCheckedValue = 3019; // a radio button's choice value
constexpr XiResKeywordId kXiKwControlUncheckedValue = 3020;
constexpr XiResKeywordId kXiKwDetailWindowName = 3196;
// State nodes.
constexpr XiResKeywordId kXiKwStateControlId = 1050;

// The type codes of the button family.
constexpr XiResKeywordId kXiTypeButtonContainer = 3114;
constexpr XiResKeywordId kXiTypeButton = 3115;
constexpr XiResKeywordId kXiTypeCheckBox = 3116;
constexpr XiResKeywordId kXiTypeRadioButton = 3124;
constexpr XiResKeywordId kXiTypeDetailButton = 3197;

// The helpers below are what every data-bound control does alike: display
// expressions (a literal is applied once and forgotten), binding, finding
// the bound variable, following write protection, following changed rows,
// writing its state, popup menus and running its actions. Each works on the
// control's interface as the control finds it (GetInterface); a control
// outside a runtime interface evaluates nothing.

// The runtime interface a registry creator makes a control for: the second
// argument when it is one, else the first (the button container passes the
// interface it was made for there); null when neither is.
XiCvInterfaceImp* XiCvCreatorInterface(const XiHandleBase& first, const XiHandle<XiResInterfaceImp>& second);
// The runtime interface that holds the control; null outside one.
XiCvInterfaceImp* XiCvInterfaceOf(const XiControlImp& control);

// Which text of the control a display expression gives.
enum class XiCvTextSlot { kText, kToolTip };

// Reads the property into the expression; a literal is evaluated at once in
// the interface's context, applied, and the expression emptied.
void XiCvReadDisplayExpression(XiResourceImp& node, ActionExpression& expression, XiControlImp& control,
                               XiCvTextSlot slot, XiCvInterfaceImp* interface);
// Evaluates the expression in the control's interface and applies its text;
// an empty result changes nothing. With dropLiteral, an expression whose
// defined form is a literal is emptied afterwards.
void XiCvShowExpression(ActionExpression& expression, XiControlImp& control, XiCvTextSlot slot,
                        bool dropLiteral);
// The expression's value in the control's interface; empty without one.
XiValue XiCvEvaluate(ActionExpression& expression, const XiControlImp& control);
// Writes the value into the variable the expression designates (in place);
// false when the expression gives no value object.
bool XiCvWriteInto(ActionExpression& expression, const XiControlImp& control, const XiValue& value);

// Binds the expression; one that does not bind is emptied for good.
void XiCvBindExpression(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context);
void XiCvBindGroup(const XiResAction& group, const XiHandle<XiResVariableContextImp>& context);
// Runs the group in the control's interface; the status is not looked at.
void XiCvRunGroup(const XiResAction& group, const XiControlImp& control);

// Looks the value expression's text up as a variable of the interface's
// context; when found, position takes its position word.
void XiCvLookupBoundPosition(const ActionExpression& value, const XiControlImp& control, int32_t& position);
// The variable the value names in the control's context: a record's
// column's ("Row.Column") or a plain variable; empty when it names none.
void XiCvFindBoundVariable(const ActionExpression& value, const XiControlImp& control,
                           XiHandle<XiVariableImp>& out);
// For a dotted accessor value: editable takes whether the database of the
// table its first name stands for may be written. False (editable kept)
// when the value is no dotted accessor or the lookup fails part-way.
bool XiCvComputeEditable(const ActionExpression& value, const XiControlImp& control, uint8_t& editable);

// The changed variables among the objects: the interface's list while it
// sends them, else gathered into own.
const XiChangedVariableList* XiCvChangedVariables(const XiHandleArray& changes, const XiCvInterfaceImp& itf,
                                                  XiChangedVariableList& own);
// Whether any of the expressions depends on the changed objects.
bool XiCvRefersTo(const XiHandleArray& changes, const XiControlImp& control,
                  std::initializer_list<const ActionExpression*> expressions);
// Whether the view's filter reads one of the changed variables among the
// changes: the window's change pass names the variables themselves (a
// detail's row that took a copy of its master's record), where the view's
// own notice asks about changed contexts.
bool XiCvViewFilterReadsChanges(XiDbViewImp& view, const XiHandleArray& changes, const XiCvInterfaceImp& itf);

// Follows a changed row for a control bound at position (see the runtime
// windows' row following): true only when the control's value differs from
// both the old and the new value; show is called when the control's value
// took the new one.
template <typename Show>
bool XiCvRowChanged(ActionExpression& value, int32_t position, const XiControlImp& control,
                    const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow, Show&& show);

// Two values equal, nulls equal to each other; false when either is empty.
bool XiCvSameValue(const XiValue& a, const XiValue& b);

// The state node: type code, the id (1050), the text (the expression's
// value when there is one, else the control's text) and, with checked,
// 1506 without value.
void XiCvWriteControlState(XiResNodeBuilder& builder, XiResKeywordId typeCode, XiControlImp& control,
                           ActionExpression& text, bool checked);

// The popup menu of the name over the control (at its top-left plus 5) or
// at the point; without a name the interface's own answer.
bool XiCvContextMenu(XiControlImp& control, const XiString& menuName);
void XiCvContextMenuAt(XiControlImp& control, const XiString& menuName, const XiPoint& point);

// Reads every property of the node in order: read first, then (when it
// answers false) the property is reported as unknown. The control is held
// meanwhile, as what the properties make may hold it.
template <class Read> void XiCvReadDefinition(XiControlImp& control, XiResourceImp& node, Read read);
// Builds the group of actions the reader stands on in the interface's
// variable context.
void XiCvReadGroup(XiResAction& group, XiResourceImp& node, XiCvInterfaceImp* interface);

// The hook of a runtime control kind: each event for which the control has
// an operation of the event's name goes there; the others behave as the
// base hook's (the tree events are forwarded to the children). Each kind
// names its hook after itself beside its class (XiCvButtonHookImp for
// XiCvButtonImp, and so on).
template <class Control> class XiCvKindHook : public XiCvHookImp {
    XI_TYPE_KIND(XiCvKindHook, XiCvHookImp)

public:
    explicit XiCvKindHook(Control* control) noexcept : XiCvHookImp(control), control_(control) {}

    void GetChoiceValue(XiValue& out) override {
        if constexpr (requires { control_->GetChoiceValue(out); })
            control_->GetChoiceValue(out);
        else
            out.Reset();
    }
    void ChoiceMade(const XiValue& value) override {
        if constexpr (requires { control_->ChoiceMade(value); })
            control_->ChoiceMade(value);
    }
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override {
        if constexpr (requires { control_->BindNames(context); })
            control_->BindNames(context);
        else
            XiCvHookImp::BindNames(context);
    }
    void Refresh() override { control_->Refresh(); }
    void ObjectChanged(const XiHandleArray& changes) override {
        if constexpr (requires { control_->ObjectChanged(changes); })
            control_->ObjectChanged(changes);
        else
            XiCvHookImp::ObjectChanged(changes);
    }
    bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) override {
        if constexpr (requires { control_->RowChanged(buffer, oldRow, newRow); })
            return control_->RowChanged(buffer, oldRow, newRow);
        else
            return XiCvHookImp::RowChanged(buffer, oldRow, newRow);
    }
    void WriteState(XiResNodeBuilder& builder) override {
        if constexpr (requires { control_->WriteState(builder); })
            control_->WriteState(builder);
        else
            XiCvHookImp::WriteState(builder);
    }

private:
    Control* control_; // not counted, as the base's control
};

// CreateHook of a kind with a kind hook: a new Hook when the runtime hook
// type is asked for, else the control layer's answer.
template <class Hook, class Control>
void XiCvMakeKindHook(Control* control, XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<Hook>(control);
    else
        control->XiControlImp::CreateHook(out, hookType);
}

// The runtime interface's creator signature for a kind whose constructor
// takes (node, interface).
template <class Control>
XiHandle<XiImp>& XiCvMakeControl(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new Control(node, XiCvCreatorInterface(first, second)));
    return out;
}

// --- Implementation -------------------------------------------------------------

template <class Read> void XiCvReadDefinition(XiControlImp& control, XiResourceImp& node, Read read) {
    control.IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder())
            if (!read(node))
                node.ReportUnknownProperty();
    }
    control.DecRef();
}

// The steps that do not depend on the control kind; answers whether the
// control's value equals the old value (so it takes the new one), through
// result the answer when the walk ends early.
enum class XiCvRowStep { kDone, kTakeNew };
XiCvRowStep XiCvRowChangedStep(ActionExpression& value, int32_t position, const XiControlImp& control,
                               const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow,
                               bool& result);

template <typename Show>
bool XiCvRowChanged(ActionExpression& value, int32_t position, const XiControlImp& control,
                    const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow, Show&& show) {
    bool result = false;
    if (XiCvRowChangedStep(value, position, control, buffer, oldRow, newRow, result) == XiCvRowStep::kTakeNew)
        show();
    return result;
}
