// The upgrade of a newer file database's file set to a new definition:
// every table is carried over by the plan, tables that others refer to
// first, and the info record takes the new name and version.

#include <cassert>

#include "db/core/db_messages.h"
#include "db/core/foreign_key.h"
#include "db/fileeng/kfs2_conversion.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_plan.h"
#include "db/fileeng/kfs2_table.h"

// --- the plan filled by hand ------------------------------------------------------

void XiDbKFS2ConversionImp::NewTableName(XiString& out, const XiString& oldName) const {
    // The first entry whose old name matches decides, and a table without an entry keeps its name.
    // An entry may carry an empty new name; it is handed out as it stands, and UpgradeTable then
    // looks for no table in the new definition.
    for (const auto& [from, to] : renames_) {
        if (XiDbNamesEqual(from, oldName)) {
            out = to;
            return;
        }
    }
    out = oldName;
}

void XiDbKFS2ConversionImp::OldTableName(XiString& out, const XiString& newName) const {
    for (const auto& [from, to] : renames_) {
        // Entries with an empty new name are passed over, since they lead to no new table that
        // could be traced back. With the one entry A to B, the new name B gives A, and C, which
        // has no entry, gives C.
        if (!to.IsEmpty() && XiDbNamesEqual(to, newName)) {
            out = from;
            return;
        }
    }
    out = newName;
}

const XiDbKFS2TableChangeImp* XiDbKFS2ConversionImp::FindTableChange(const XiString& oldName) const {
    // The pointer is borrowed from the plan's own list, so it must not be used after the plan is
    // gone. Null means that no change is listed for the table.
    for (const XiDbKFS2TableChange& change : changes_)
        if (XiDbNamesEqual(change->tableName, oldName))
            return change.Get();
    return nullptr;
}

void XiDbKFS2ConversionImp::AddRename(const XiString& oldName, const XiString& newName) {
    // Nothing is checked for duplicates here: both lookups above stop at the first match, so the
    // earlier of two entries for one name wins.
    renames_.emplace_back(oldName, newName);
}

// --- the upgrade ----------------------------------------------------------------------

bool XiDbKFS2DatabaseImp::ExecuteConversion(const XiHandleBase& givenPlan, const XiDbDatabase& newDatabase,
                                            const XiHandleBase& progressHandle) {
    // The database layer's plan is carried out in the form the upgrade reads.
    XiHandleBase planHandle = givenPlan;
    // The wrapper replaces the given plan in the local handle, which keeps it alive to the end of
    // the conversion; the plain reference taken below points into it.
    if (planHandle.IsSet() && planHandle.Get()->IsKindOf(XiDbConversionImp::StaticTypeId()))
        planHandle =
            XiMake<XiDbKFS2PlanImp>(XiDbConversion(static_cast<XiDbConversionImp*>(planHandle.Get())));
    // A plan of the wrong kind or a missing new database is refused here, before files, tables or
    // the pending list are touched.
    if (planHandle.IsEmpty() || !planHandle.Get()->IsKindOf(XiDbKFS2ConversionImp::StaticTypeId()) ||
        newDatabase.IsEmpty())
        return false;
    const auto& plan = *static_cast<const XiDbKFS2ConversionImp*>(planHandle.Get());
    // A progress object of another kind counts as none, and the conversion runs without display.
    XiDbKFS2ProgressImp* progress = nullptr;
    if (progressHandle.IsSet() && progressHandle.Get()->IsKindOf(XiDbKFS2ProgressImp::StaticTypeId()))
        progress = static_cast<XiDbKFS2ProgressImp*>(progressHandle.Get());

    // Every way out of a conversion empties the list.
    assert(pendingTables_.GetCount() == 0);
    newDatabase->TakeOverFiles(*this);
    MakeCurrent();
    // Collects the tables to carry over. The casts to the engine's table class, here and in the
    // loop below, rely on IsOwnTable having let the table through.
    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        XiDbTableImp* table = Tables().At(i);
        if (!IsOwnTable(*table))
            continue;
        if (!IsOlderKind())
            static_cast<XiDbKFS2TableImp*>(table)->PurgeDanglingReferences();
        pendingTables_.Append(XiDbTable(table));
    }
    // The total counts every table, also those left out of the pending list. With five tables,
    // four of them pending, the position after a first table without references is 5 - 3 = 2, and
    // at the end 5 - 0 = 5.
    const int32_t total = Tables().GetCount();
    if (progress) {
        progress->SetPosition(0);
        progress->Show(true);
        progress->SetRange(total);
    }
    // UpgradeTable may take further tables off the list, so the count is read anew on each pass
    // and the front entry is always the next one.
    while (pendingTables_.GetCount() > 0) {
        XiDbTable table(pendingTables_.AtAs<XiDbTableImp>(0));
        // The table leaves the list before its upgrade, so that a key leading back to it, directly
        // or through other tables, does not start it a second time. The local handle still holds
        // it.
        pendingTables_.RemoveAt(0);
        table->GetErrorReceiver()->Clear();
        if (!UpgradeTable(plan, *newDatabase, *static_cast<XiDbKFS2TableImp*>(table.Get()), progress)) {
            // Emptying the list keeps the condition asserted at the start true for the next
            // conversion.
            pendingTables_.RemoveAll();
            newDatabase->ClearOpenFlag();
            if (table->GetErrorReceiver()->GetCode() != 0)
                table->GetErrorReceiver()->ForwardTo(GetErrorReceiver());
            return false;
        }
        if (progress)
            progress->SetPosition(total - pendingTables_.GetCount());
    }
    MakeCurrent();
    const int16_t infoType = LookupTypeNumber(kKfs2InfoTypeName, nullptr);
    // A type number of 0 stops the info record from being written and makes the conversion fail.
    // The open flag is cleared either way, but only a written record marks the database changed.
    const bool rewritten = infoType != 0 && UpdateInfoRecord(infoType, newDatabase->GetFileBaseName(),
                                                             newDatabase->GetVersion());
    newDatabase->ClearOpenFlag();
    if (!rewritten)
        return false;
    SetChanged(true);
    return true;
}

bool XiDbKFS2DatabaseImp::UpgradeTable(const XiDbKFS2ConversionImp& plan, XiDbDatabaseImp& newDatabase,
                                       XiDbKFS2TableImp& table, XiDbKFS2ProgressImp* progress) {
    XiString newName;
    plan.NewTableName(newName, table.GetName());
    XiDbTable newTable;
    if (!newName.IsEmpty())
        newDatabase.FindTable(newTable, newName);
    if (newTable.IsSet()) {
        // The keys come from the new definition, so the order follows the relations as they will
        // be after the upgrade.
        for (auto it = newTable->GetForeignKeyIterator(); it.IsValid(); it.Next()) {
            XiDbTable referenced = it.CurrentAs<XiDbForeignKeyImp>()->GetReferencedTable();
            if (referenced.IsEmpty())
                continue;
            // The referenced table bears its new name while the pending list holds the old tables,
            // so the name is translated back before the search. A table that is already done, or
            // in progress further up, is simply not found.
            XiString oldName;
            plan.OldTableName(oldName, referenced->GetName());
            for (int32_t i = 0; i < pendingTables_.GetCount(); ++i) {
                XiDbTable first(pendingTables_.AtAs<XiDbTableImp>(i));
                if (!XiDbNamesEqual(first->GetName(), oldName))
                    continue;
                // The recursive call can remove more entries and shift the rest, so the index is
                // not used again after it; the loop is left at once.
                pendingTables_.RemoveAt(i);
                first->GetErrorReceiver()->Clear();
                if (!UpgradeTable(plan, newDatabase, *static_cast<XiDbKFS2TableImp*>(first.Get()),
                                  progress)) {
                    // The conversion asks only the table it took from the list itself for an
                    // error, so a nested one has to climb through each waiting table.
                    if (!IsOlderKind())
                        first->GetErrorReceiver()->ForwardTo(table.GetErrorReceiver());
                    return false;
                }
                break;
            }
        }
    }
    // Shown after the referenced tables are done, so that the text names the table now being
    // changed.
    if (progress)
        progress->ShowText(table.GetName());
    const XiDbKFS2TableChangeImp* change = plan.FindTableChange(table.GetName());
    return !change || table.ApplySchemaChange(*change);
}
