#pragma once

#include "db/core/conversion.h"
#include "db/fileeng/kfs2_conversion.h"

// The database layer's conversion plan in the form the upgrade of a file
// database reads: table names across the conversion come from the plan, and
// every table the plan converts, drops or renames gets its item (a
// converted table is restructured, its field conversions becoming field
// items; fields the plan does not name are taken over by name).
class XiDbKFS2PlanImp : public XiDbKFS2ConversionImp {
    XI_TYPE_KIND(XiDbKFS2PlanImp, XiDbKFS2ConversionImp)

public:
    explicit XiDbKFS2PlanImp(const XiDbConversion& plan);
    ~XiDbKFS2PlanImp() override = default;

    void NewTableName(XiString& out, const XiString& oldName) const override;
    void OldTableName(XiString& out, const XiString& newName) const override;

private:
    XiDbConversion plan_; // keeps both databases' schema objects alive
};
