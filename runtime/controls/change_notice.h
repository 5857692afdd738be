#pragma once

#include "core/array.h"
#include "core/expr/expr_context.h"
#include "db/views/view.h"
#include "script/model/action_expression.h"

// A window's change pass hands each control the list of objects whose
// values changed; the expression contexts among them are what a control's
// expressions and its view may depend on. Other objects in the list are
// passed over.

// The changed expression context at index of changes; null for an object
// of another kind. REQUIRES: 0 <= index < changes.GetCount().
inline XiExprContextImp* XiCvChangedContextAt(const XiHandleArray& changes, int32_t index) {
    XiImp* item = changes.AtAs<XiImp>(index);
    if (!item || !item->IsKindOf(XiExprContextImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiExprContextImp*>(item);
}

// Whether the bound expression, as the context sees it, refers to one of the
// changed contexts; false for an empty expression or no context.
inline bool XiCvRefersToChangedContext(const XiHandleArray& changes, const ActionExpression& expression,
                                       XiExprContextImp* context) {
    if (expression.IsEmpty() || !context)
        return false;
    for (int32_t i = 0; i < changes.GetCount(); ++i)
        if (XiExprContextImp* changed = XiCvChangedContextAt(changes, i))
            if (context->ExprRefersTo(XiExprContext(changed), expression.Bound, XiHandleBase()))
                return true;
    return false;
}

// Whether the view takes notice of one of the changed contexts (its
// NotifyChange true), asked in order until one is noticed.
inline bool XiCvViewNoticesChange(XiDbViewImp& view, const XiHandleArray& changes,
                                  const XiExprContext& context) {
    for (int32_t i = 0; i < changes.GetCount(); ++i)
        if (XiExprContextImp* changed = XiCvChangedContextAt(changes, i))
            if (view.NotifyChange(XiExprContext(changed), context))
                return true;
    return false;
}
