#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/defs/node.h"
#include "core/error.h"
#include "core/message_text.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiControlImp;
class XiCvInterfaceImp;
class XiResourceImp;

// Message ids of the control-creation statement.
constexpr XiStringId kXiMsgControlCreateOutsideWindow = 3281;
constexpr XiStringId kXiMsgControlCreateSecondControl = 3282;
constexpr XiStringId kXiMsgControlCreateNoForm = 3283;
constexpr XiStringId kXiMsgControlCreateAgain = 3284;
constexpr XiStringId kXiMsgControlCreateIdUsed = 3285;
constexpr XiStringId kXiMsgControlCreateIdUsedAtBind = 3286;

// ControlCreate (3087): puts one control, defined inside the statement,
// into the open window whose definition holds the statement. Its
// properties say where it goes: its id (1050), the control before which it
// enters the focus order (3088; without it, it comes last), the form that
// takes it (3089), the groups it joins (3090, repeatable), its item number
// (1795) and its prompt or caption (3000). Any other property is the
// control's definition; a second one is reported (3282) and ignored.
//
// The control is built once, with the statement; the first run inserts
// it, later runs only report 3284. A copy builds its own control from the
// same definition and has not inserted it yet. Run-time failures go to
// the error receiver made at the control definition's position.
class XiCvActionControlCreateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionControlCreateImp)

public:
    // The interface is that of the context the window definition is read in;
    // without one the statement reports 3281 and reads nothing.
    XiCvActionControlCreateImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    XiCvActionControlCreateImp(const XiCvActionControlCreateImp& other);
    ~XiCvActionControlCreateImp() override;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionControlCreateImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The control the statement inserts; empty when none was built.
    const XiHandle<XiControlImp>& GetControl() const noexcept { return control_; }
    bool IsCreated() const noexcept { return created_ != 0; }

private:
    // Builds the control of the definition node under the interface, with
    // the fields' prompt building held off.
    void BuildControl(const XiResNode& node, const XiError& errors);
    // The object that goes into the window: a field in a new form of its
    // own, else the control itself.
    XiHandle<XiControlImp> ObjectToInsert();
    // The control joins the focus cycle just before the successor's id.
    void LinkFocus(int32_t successor);
    void Report(int32_t code, XiStringId id, const XiString& argument) const;
    void Report(int32_t code, XiStringId id, int32_t argument) const;

    XiCvInterfaceImp* interface_ = nullptr;                 // not counted: the window holds the statement
    XiHandle<XiControlImp> control_;                        // built from the definition; empty when none
    ActionExpression focusSuccessor_;                       // 3088
    ActionExpression formName_;                             // 3089
    ActionExpression controlId_;                            // 1050
    ActionExpression itemNumber_;                           // 1795
    ActionExpression text_;                                 // 3000
    uint8_t created_ = 0;                                   // set by the run that inserted the control
    XiError errorReference_;                                // at the control definition's position
    std::vector<std::unique_ptr<ActionExpression>> groups_; // 3090, in definition order
    XiResNode definition_;                                  // the control's definition, for copies
    XiError readErrors_;                                    // the receiver the definition was read with
};
