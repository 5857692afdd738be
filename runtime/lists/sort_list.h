#pragma once

#include "core/defs/keyword.h"
#include "runtime/lists/member_list.h"

constexpr XiResKeywordId kXiTypeSortList = 3308;
// The descending flag of a chosen sort column: field and domain name.
constexpr XiStringId kXiMsgSortDescendingField = 3021;

// The list of a sort window: a member list whose source side ("Source")
// lists the columns of the view to sort and whose selection side
// ("Selection") collects the chosen sort columns, each with a descending
// flag. The columns come from the opening statement's target list, else
// from its first view; without either the list is reported and stays
// without tables. The window knows both tables by name once the list is
// created. GUI thread only.
class XiCvSortListImp : public XiCvMemberListImp {
    XI_TYPE_KIND(XiCvSortListImp, XiCvMemberListImp)

public:
    XiCvSortListImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // The source table from the column table's definition and records (the
    // descending flag false), an empty selection table of the same fields.
    void SetColumnTable(XiDbTableImp& columns);

    void AttachCObject(XiObj* object) override;

private:
    bool tablesAdopted_ = false; // the window took Source and Selection
};

void RegisterSortList();
