#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"

constexpr XiResKeywordId kXiKwSortStatement = 3306;

// The sort statement of a sort window: the columns chosen in the window's
// sort list, in the selection's order and each with its descending flag,
// become the sort order of the first view the opening statement passed to
// the window; an empty choice removes the sort order. True when set; false
// without opening statement, view or sort list, or while the focused
// control keeps an entry it does not accept. Never stops its group.
class XiCvActionSortImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSortImp, XiResActionImp)

public:
    XiCvActionSortImp();
    XiCvActionSortImp(const XiCvActionSortImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<XiCvActionSortImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Registers the sort statement under its type code.
[[nodiscard]] bool RegisterSortStatement();
