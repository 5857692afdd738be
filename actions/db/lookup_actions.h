#pragma once

#include "actions/db/row_references.h"
#include "core/array.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "db/core/row_group.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;
class XiDbTableImp;

// LookupRecord (3266): the first record of the named row's table that
// matches the condition, the row's view filter, the key fields (each the
// row's field equal to the record's) and the table's global filter becomes
// the row's current record. Nothing found: the not-found text goes to the
// note receiver (code 1) and the answer is false, or true when the record
// need not exist; the row keeps its values.
class XiCvActionLookupRecordImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionLookupRecordImp, XiResActionImp)

public:
    explicit XiCvActionLookupRecordImp(XiResourceImp& reader);
    // The row is unresolved and the search empty until the copy is bound.
    XiCvActionLookupRecordImp(const XiCvActionLookupRecordImp& other);

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionLookupRecordImp>(*this); }

    XiError errors; // the definition's error reference
    XiStringArray keyFields{10};
    ActionExpression condition;
    RowGroupReference row;
    XiDbRowGroup searchRows; // made by Bind: where the search reads records
    XiExpr searchCondition;  // made by Bind; may be empty
    ActionExpression notFound;
    uint8_t mustExist = 1;

private:
    // Adds one key field's equality; false when the row part is wrong
    // (reported; the rest of the binding stops).
    [[nodiscard]] bool AddKeyField(const XiString& text);
    void AndCondition(const XiExpr& expression);
};

// UpdateReject (3257): writes the logged field values of one rejected
// update (the named row's record of the reject log, its detail records
// through the link) back into their table and marks the entry
// "(corrected)", or with the table's error when the write fails. A record
// that still exists keeps the fields the log does not name; a record that
// is gone is inserted again.
class XiCvActionUpdateRejectImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionUpdateRejectImp, XiResActionImp)

public:
    XiCvActionUpdateRejectImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionUpdateRejectImp(const XiCvActionUpdateRejectImp& other)
        : XiResActionImp(other), row(other.row), logTable(other.logTable), detailTable(other.detailTable) {}

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionUpdateRejectImp>(*this); }

    RowGroupReference row;
    XiHandle<XiDbTableImp> logTable;    // may be empty
    XiHandle<XiDbTableImp> detailTable; // may be empty
};

// Registers both; false when a code was taken.
[[nodiscard]] bool RegisterLookupActions();
