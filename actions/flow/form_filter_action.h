#pragma once

#include "core/defs/keyword.h"
#include "core/expr/expr_node.h"
#include "db/views/view.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiCvQueryFieldImp;

// FormFilter: query by form. The texts typed into the query fields of the
// calling window (those directly under it and those in its forms, one
// level down) each become a condition on the field's column; joined with
// AND in that order, then with the fixed condition (3142) as the right-most
// operand, they become the filter of every listed view (3350 names, 3369
// all views of the window first). Nothing typed and no fixed condition
// removes the filter; a filter that does not bind in a view shows none of
// its records rather than all.
class XiCvActionFormFilterImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFormFilterImp, XiResActionImp)

public:
    explicit XiCvActionFormFilterImp(XiResourceImp& reader);
    XiCvActionFormFilterImp(const XiCvActionFormFilterImp& other) = default;
    ~XiCvActionFormFilterImp() override = default;

    // Binds the fixed condition among the first view's columns and checks
    // that the first view has every query field's column (101/2029).
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFormFilterImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // Joins the field's condition for the view onto the filter; nothing for
    // an empty text, and a column the view lacks is reported (101/3081) and
    // adds nothing.
    void AddFieldCondition(XiCvQueryFieldImp& field, XiDbViewImp& view,
                           const XiHandle<XiResVariableContextImp>& context, XiExpr& filter);

    ActionExpression fixedCondition; // 3142
    ViewListReference views;         // 3350, 3369
};
