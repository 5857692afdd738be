/*
 * Turns a database conversion plan into the change items that the upgrade reads. The constructor
 * does the work once: it walks the table conversions in plan order and adds one item for each
 * stored table that is dropped, renamed or converted. Table name lookups are not copied; they go
 * to the plan, which the object holds.
 */
#include "db/fileeng/kfs2_plan.h"

namespace {

// The field item of one field conversion; false for a field that goes.
bool FieldItem(const XiDbCvtFieldImp& entry, XiDbKFS2FieldChange& out) {
    out.source = entry.GetOldField();
    out.target = entry.GetNewField();
    out.expression = entry.GetExpression();
    switch (entry.GetKind()) {
    case kXiCvtConvert:
        // With an expression the new value is computed; without one the old field's value is
        // copied, the same as for a rename.
        out.kind = entry.GetExpression().IsSet() ? kKfs2FieldTakeOver : kKfs2FieldFrom;
        return out.target.IsSet();
    case kXiCvtRename:
        out.kind = kKfs2FieldFrom;
        return out.target.IsSet();
    case kXiCvtAdd:
        out.kind = kKfs2FieldNew;
        return out.target.IsSet();
    default:
        return false;
    }
}

} // namespace

XiDbKFS2PlanImp::XiDbKFS2PlanImp(const XiDbConversion& plan) : plan_(plan) {
    for (int32_t i = 0; i < plan_->GetTableConversionCount(); ++i) {
        const XiDbCvtTableImp& table = *plan_->TableConversionAt(i);
        if (table.GetOldTable().IsEmpty())
            continue; // a new table has no stored records
        auto change = XiMake<XiDbKFS2TableChangeImp>();
        change->tableName = table.GetOldTable()->GetName();
        change->target = table.GetNewTable();
        switch (table.GetKind()) {
        case kXiCvtDrop:
            change->kind = kKfs2ChangeDrop;
            break;
        case kXiCvtRename:
            change->kind = kKfs2ChangeRename;
            break;
        case kXiCvtConvert:
            change->kind = kKfs2ChangeRestructure;
            // MoveRecords loads each old record into this row group, so field expressions that
            // refer to its columns see that record's values.
            change->oldRows = table.GetOldRowGroup();
            change->newRows = table.GetNewRowGroup();
            for (int32_t f = 0; f < table.GetFieldConversions().GetCount(); ++f) {
                XiDbKFS2FieldChange item;
                if (FieldItem(*table.GetFieldConversions().AtAs<XiDbCvtFieldImp>(f), item))
                    change->fields.push_back(item);
            }
            break;
        default:
            // Goes on with the next table of the loop, so AddChange is not reached for a kind that
            // needs no change.
            continue;
        }
        AddChange(change);
    }
}

void XiDbKFS2PlanImp::NewTableName(XiString& out, const XiString& oldName) const {
    plan_->NewTableName(out, oldName);
}

void XiDbKFS2PlanImp::OldTableName(XiString& out, const XiString& newName) const {
    plan_->OldTableName(out, newName);
}
