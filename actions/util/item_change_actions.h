#pragma once

#include <cstdint>

#include "actions/util/statement_class.h"
#include "runtime/windows/references.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The message on a project file that cannot be written.
constexpr XiStringId kXiMsgProjectFileReadOnly = 3110;

// ProcessItemToChange (3711): carries out the command typed into the
// command control (3170) of a numbered-item window: "n" or "n-m" moves the
// focus to the controls of those item numbers (Tab then walks from the
// first to the last and back), ".n" picks tab n of the folder tabs or
// presses radio button n of the button container named by 3713, "-"
// closes the window when 3712 allows it (the statement then answers
// status 4, return). Anything else beeps; the result: whether the command
// was carried out.
class XiCvActionProcessItemToChangeImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionProcessItemToChangeImp)
    UTIL_STATEMENT(XiCvActionProcessItemToChangeImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ControlReference command_; // 3170
    ControlReference choice_;  // 3713
    uint8_t closeAllowed_ = 0; // 3712
};

// ResourceAdd (3719): adds the resource of the name (3024), file (3058) and
// resource type (3721) to the main project; the result: whether it was
// added. Unless 3720 is true, a project that was unchanged stays unmarked
// (the resource is not written back). The project's own reports go to the
// actions' note receiver.
class XiCvActionResourceAddImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionResourceAddImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionResourceAddImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression name_;        // 3024
    ActionExpression fileName_;    // 3058
    ActionExpression typeName_;    // 3721
    ActionExpression markChanged_; // 3720; cleared once a constant was taken
    uint8_t markChangedValue_ = 0;
};
