/*
 * Supplies the neutral defaults of the action base class, so that a statement overrides only the
 * steps it takes part in.
 */
#include "script/model/action.h"

#include "script/model/variable_context.h"

void XiResActionImp::GetLocalContext(XiResVariableContext& out) const {
    // Cleared so that a handle the caller reuses does not keep an earlier scope.
    out.Reset();
}

int32_t XiResActionImp::DependsOn(const XiChangedVariableList&, const XiExprContext&, const XiExprContext&) {
    return 0;
}

void XiResActionImp::Bind(const XiResVariableContext&) {}

void XiResActionImp::CheckReturn(const XiValueType&, const XiError&) {}

int32_t XiResActionImp::GetResultTypeCode() const noexcept {
    return resultType_.IsSet() ? resultType_->GetTypeCode() : kXiTypeUnknown;
}

void XiValidateFocus(const XiResVariableContext& context) {
    XiValidateFocusInline(context);
}
