#pragma once

#include "core/defs/keyword.h"
#include "runtime/lists/list.h"

constexpr XiResKeywordId kXiTypeColumnList = 3168;

class XiCvInterfaceImp;

// A data-bound list whose rows are the columns of another list: the list
// for which the window was opened (the opener's target). Its view is
// sorted by display name over a copy of the target's column table that
// also tells, per column, whether the target shows it (the field named by
// string 3023). Without a target list it is an ordinary data-bound list of
// whatever its definition names. The list owns the copy table. GUI thread
// only.
class XiCvColumnListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvColumnListImp, XiCvListImp)

public:
    // Builds the rows from the opener's target list, then reads the node's
    // properties as the data-bound list does (one nobody takes is
    // reported) and makes the selection table for the interface.
    XiCvColumnListImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    XiCvColumnListImp() = default;
    ~XiCvColumnListImp() override;

    // The creator of the object map.
    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // The column table of the target with the shown flag added, made the
    // list's view (sorted by display name). A transaction that cannot be
    // begun is reported and the rows go in all the same.
    // The view is bound in the context.
    void FillFromColumns(XiCvListImp& target, XiDbTableImp& columns,
                         const XiHandle<XiResVariableContextImp>& context, const XiError& errorReference);
};

void RegisterColumnList();
