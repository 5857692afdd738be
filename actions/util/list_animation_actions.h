#pragma once

#include <cstdint>

#include "actions/util/statement_class.h"
#include "core/error.h"
#include "core/string.h"
#include "runtime/windows/references.h"

class XiResourceImp;

// The message on a control that is not an animation.
constexpr XiStringId kXiMsgNotAnAnimation = 3123;

// ListSelectAll (3751): marks every column of the list (the node's value
// is its id; without one the list is chosen implicitly) selected, and a
// focus cell of that list gives the focus to the list itself.
class XiCvActionListSelectAllImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionListSelectAllImp)
    UTIL_STATEMENT(XiCvActionListSelectAllImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ObjectReference list_;
};

// AnimationPlay (3766): the animation control of the id (3004) plays the
// file (3058; empty: the file it has), again and again with 3078.
class XiCvActionAnimationPlayImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAnimationPlayImp)
    UTIL_STATEMENT(XiCvActionAnimationPlayImp);

private:
    int32_t controlId_ = 0;
    uint8_t repeat_ = 0;
    XiString fileName_;
    XiError errorReference_; // shared by copies
};

// AnimationStop (3767): the animation control of the id (the node's value)
// stops.
class XiCvActionAnimationStopImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAnimationStopImp)
    UTIL_STATEMENT(XiCvActionAnimationStopImp);

private:
    int32_t controlId_ = 0;
    XiError errorReference_;
};
