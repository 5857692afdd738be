#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "core/values/value.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/hook.h"
#include "xi/controls/button.h"
#include "xi/controls/button_container.h"
#include "xi/controls/toggle.h"

class XiCvInterfaceImp;

// The runtime button family: the data-bound forms of the button container,
// the push button, the radio button, the check box and the detail button.
// Each is made from its definition node for the runtime interface that
// will hold it, reads the properties of binding and actions itself and
// hands the rest to the definition-built base. The runtime's events reach
// them through their hooks (CreateHook with XiCvHookImp's type id).
//
// While a press runs the control's actions, the control and its window are
// held counted: the actions may close the window.

// The style a radio button or check box takes when its definition gives
// none; 1745 until the application's definition names another.
constexpr int32_t kXiDefaultToggleStyle = 1745;

// --- Button container ------------------------------------------------------------

// Groups buttons and binds them to one variable: the radio button whose
// value equals the variable is checked, and a pressed radio button's value
// is written into it. Its editable flag is what its unbound radio buttons
// and check boxes follow.
class XiCvButtonContainerImp : public XiResButtonContainerImp {
    XI_TYPE_KIND(XiCvButtonContainerImp, XiResButtonContainerImp)

public:
    XiCvButtonContainerImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvButtonContainerImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // A child added to a created container is refreshed at once.
    void AddChild(const XiHandle<XiControlImp>& child) override;

    // The editability pass of the class layer (UpdateBinding), under the
    // name the runtime uses.
    void UpdateBinding() override;
    void UpdateEditability() { UpdateBinding(); }
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    virtual void ShowValue();
    virtual void ObjectChanged(const XiHandleArray& changes);
    virtual void ChoiceMade(const XiValue& value);
    virtual bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow);

    bool IsEditable() const noexcept { return editable_ != 0; }
    int32_t GetBoundPosition() const noexcept { return boundPosition_; }

private:
    ActionExpression value_;     // 3495: the group's variable
    int32_t boundPosition_ = -1; // of the variable in the context; -1: unknown
    uint8_t editable_ = 1;       // false while the bound data are write-protected
};
using XiCvButtonContainerHookImp = XiCvKindHook<XiCvButtonContainerImp>; // its hook

// --- Push button -----------------------------------------------------------------

// Runs its actions when pressed; text and tool tip may be expressions; may
// be a drop target for rows dragged over its rectangle.
class XiCvButtonImp : public XiResButtonImp {
    XI_TYPE_KIND(XiCvButtonImp, XiResButtonImp)

public:
    XiCvButtonImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvButtonImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // The XI press reaches the button here.
    void OnSelect(const XiHandle<XiControlImp>& pressed) override { ButtonPressed(pressed); }
    void OnEvent42(XiEvent42Record& record) override { ContextMenuAt(record.point); }

    virtual bool ContextMenu();
    bool OnContextMenu() override { return ContextMenu(); }
    // Runs the actions with the button as the interface's active control,
    // takes the focus when still shown and enabled, then hands the press
    // on to the container.
    virtual void ButtonPressed(const XiHandle<XiControlImp>& pressed);
    virtual void ContextMenuAt(const XiPoint& point);
    // Not handled (false) without drop information or outside the button's
    // rectangle (bounds included); else the drop information's answer goes
    // into the record's accept flag and the button has handled it.
    virtual bool CanDrop(XiCvDropRecord& record);
    virtual bool Drop(XiCvDropRecord& record);
    // Rows dragged over or dropped on the window reach the button here;
    // its drop information's answer goes back to the drag layer.
    bool CanDrop(XiDropEvent& drop) override;
    bool Drop(XiDropEvent& drop) override;
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    virtual void ObjectChanged(const XiHandleArray& changes);
    virtual void WriteState(XiResNodeBuilder& builder);

    const XiResAction& GetActions() const noexcept { return actions_; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }

private:
    bool ReadOwnProperty(XiResourceImp& node, XiCvInterfaceImp* interface);

    ActionExpression text_;              // 1065
    XiResAction actions_;                // 3294
    XiString popupMenu_;                 // 3627
    XiHandle<XiCvDropInfoImp> dropInfo_; // 3687
    ActionExpression toolTip_;           // 1754
};
using XiCvButtonHookImp = XiCvKindHook<XiCvButtonImp>; // its hook

// --- Radio button ----------------------------------------------------------------

// Stands for one value: pressing it checks it, writes the value into its
// own variable and (through ChoiceMade) into its container's, then runs its
// actions. It is checked exactly when its variable holds its value.
class XiCvRadioButtonImp : public XiResRadioButtonImp {
    XI_TYPE_KIND(XiCvRadioButtonImp, XiResRadioButtonImp)

public:
    XiCvRadioButtonImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvRadioButtonImp() override = default;

    // The style of radio buttons whose definition gives none.
    static void SetDefaultStyle(int32_t keyword);

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void OnSelect(const XiHandle<XiControlImp>& pressed) override { ButtonPressed(pressed); }
    void OnEvent42(XiEvent42Record& record) override { ContextMenuAt(record.point); }

    // Keeps the wish; the control is enabled only while its data may also
    // be edited.
    void SetEnabled(bool on) override;
    void Enable(bool on) { SetEnabled(on); }
    virtual bool ContextMenu();
    bool OnContextMenu() override { return ContextMenu(); }
    virtual void ButtonPressed(const XiHandle<XiControlImp>& pressed);
    virtual void ContextMenuAt(const XiPoint& point);
    // The editability pass of the class layer (UpdateBinding), under the
    // name the runtime uses.
    void UpdateBinding() override;
    void UpdateEditability() { UpdateBinding(); }
    virtual void GetChoiceValue(XiValue& out) const { out = choice_; }
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    virtual void ShowValue();
    virtual void ObjectChanged(const XiHandleArray& changes);
    virtual bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow);
    virtual void WriteState(XiResNodeBuilder& builder);

    bool IsEditable() const noexcept { return editable_ != 0; }
    int32_t GetBoundPosition() const noexcept { return boundPosition_; }

private:
    bool ReadOwnProperty(XiResourceImp& node, XiCvInterfaceImp* interface);

    ActionExpression text_;       // 1065
    XiResAction actions_;         // 3294
    ActionExpression choiceExpr_; // 3019
    XiValue choice_;              // its last result; empty before the first Refresh
    XiString popupMenu_;          // 3627
    uint8_t enableRequested_ = 1;
    uint8_t initialState_ = 0; // 1506 was given
    ActionExpression toolTip_; // 1754
    ActionExpression value_;   // 3495
    int32_t boundPosition_ = -1;
    uint8_t editable_ = 1;
};
using XiCvRadioButtonHookImp = XiCvKindHook<XiCvRadioButtonImp>; // its hook

// --- Check box and detail button -------------------------------------------------

// Shows whether its variable holds the checked value and writes the checked
// or unchecked value (LongInt 1 and 0 when none is given) when toggled.
class XiCvCheckBoxImp : public XiResCheckBoxImp {
    XI_TYPE_KIND(XiCvCheckBoxImp, XiResCheckBoxImp)

public:
    XiCvCheckBoxImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvCheckBoxImp() override = default;

    static void SetDefaultStyle(int32_t keyword);

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void OnSelect(const XiHandle<XiControlImp>& pressed) override { ButtonPressed(pressed); }
    void OnEvent42(XiEvent42Record& record) override { ContextMenuAt(record.point); }

    void SetEnabled(bool on) override;
    void Enable(bool on) { SetEnabled(on); }
    virtual bool ContextMenu();
    bool OnContextMenu() override { return ContextMenu(); }
    virtual void ButtonPressed(const XiHandle<XiControlImp>& pressed);
    virtual void ContextMenuAt(const XiPoint& point);
    // The editability pass of the class layer (UpdateBinding), under the
    // name the runtime uses.
    void UpdateBinding() override;
    void UpdateEditability() { UpdateBinding(); }
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    virtual void ShowValue();
    virtual void ObjectChanged(const XiHandleArray& changes);
    virtual bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow);
    virtual void WriteState(XiResNodeBuilder& builder);

    // Sets the checked state and writes the matching value into the
    // variable.
    void SetCheckedAndStore(bool checked);

    bool IsEditable() const noexcept { return editable_ != 0; }
    int32_t GetBoundPosition() const noexcept { return boundPosition_; }

protected:
    // The members only: the detail button reads the node itself.
    XiCvCheckBoxImp() = default;
    // One property of the check box's own or of the definition-built base.
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void RunActions() { XiCvRunGroup(actions_, *this); }

private:
    bool ReadOwnProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ApplyEnable() { XiResCheckBoxImp::SetEnabled(enableRequested_ && editable_); }

    ActionExpression text_;  // 1065
    XiResAction actions_;    // 3294
    ActionExpression value_; // 3495
    int32_t boundPosition_ = -1;
    ActionExpression checkedExpr_;   // 3019
    XiValue checked_;                // its last result
    ActionExpression uncheckedExpr_; // 3020
    XiValue unchecked_;
    uint8_t initialState_ = 0; // 1506 was given
    XiString popupMenu_;       // 3627
    uint8_t editable_ = 1;
    uint8_t enableRequested_ = 1;
    ActionExpression toolTip_; // 1754
};
using XiCvCheckBoxHookImp = XiCvKindHook<XiCvCheckBoxImp>; // its hook (the detail button's too)

// A check box that opens and closes a named detail window: checking runs
// its actions (which open the window), unchecking closes the window of
// that name, and hiding or showing the button does so to the window.
class XiCvDetailButtonImp : public XiCvCheckBoxImp {
    XI_TYPE_KIND(XiCvDetailButtonImp, XiCvCheckBoxImp)

public:
    XiCvDetailButtonImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvDetailButtonImp() override = default;

    void ButtonPressed(const XiHandle<XiControlImp>& pressed) override;
    void ApplyVisibility(bool shown) override;
    const XiString& GetDetailWindowName() const noexcept { return detailWindow_; }

private:
    XiString detailWindow_; // 3196
};

// Registers the family's creators under their type codes: all five as
// resource objects, the button, radio button and check box also as
// button-container items.
void RegisterRuntimeButtons();
