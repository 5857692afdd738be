#include "actions/db/lookup_actions.h"

#include <cstring>
#include <string>
#include <vector>

#include "actions/db/action_frame.h"
#include "core/expr/expr_variable.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/db_messages.h"
#include "db/core/foreign_key.h"
#include "db/core/range.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/expr_parser.h"

namespace {

constexpr XiResKeywordId kCodeUpdateReject = 3257;
constexpr XiResKeywordId kCodeLookupRecord = 3266;

constexpr XiResKeywordId kKwCondition = 3142;
constexpr XiResKeywordId kKwRow = 3148;
constexpr XiResKeywordId kKwKeyField = 3263;
constexpr XiResKeywordId kKwNotFound = 3264;
constexpr XiResKeywordId kKwMustExist = 3265;

constexpr int32_t kCodeDefinition = 101;
constexpr int32_t kCodeNotFound = 1;

void ReportUnknown(const XiError& errors, const XiString& name) {
    if (errors.IsEmpty())
        return;
    XiString text;
    LookupString(text, kXiMsgUnknownName, name);
    (void)errors->Report(kCodeDefinition, text);
}

XiString TextOfId(XiStringId id) {
    XiString text;
    LookupString(text, id);
    return text;
}

} // namespace

// --- LookupRecord ------------------------------------------------------------------------

XiCvActionLookupRecordImp::XiCvActionLookupRecordImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    reader.MakeErrorReference(errors);
    dbaction::ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwCondition:
            condition.Read(reader);
            return true;
        case kKwRow:
            row.ReadProperty(reader);
            return true;
        case kKwKeyField:
            keyFields.Append(reader.GetName());
            return true;
        case kKwNotFound:
            notFound.Read(reader);
            return true;
        case kKwMustExist:
            mustExist = reader.GetBoolean() ? 1 : 0;
            return true;
        default:
            return false;
        }
    });
}

XiCvActionLookupRecordImp::XiCvActionLookupRecordImp(const XiCvActionLookupRecordImp& other)
    : XiResActionImp(other), errors(other.errors), condition(other.condition), row(other.row),
      notFound(other.notFound), mustExist(other.mustExist) {
    for (int32_t i = 0; i < other.keyFields.GetCount(); ++i)
        keyFields.Append(other.keyFields.At(i));
}

void XiCvActionLookupRecordImp::AndCondition(const XiExpr& expression) {
    if (expression.IsEmpty())
        return;
    searchCondition = searchCondition.IsEmpty() ? expression : (searchCondition && expression);
}

bool XiCvActionLookupRecordImp::AddKeyField(const XiString& text) {
    const XiDbAccessRowImp* own = row.GetRowGroup()->AccessRowAt(0);
    const XiDbAccessRowImp* search = searchRows->AccessRowAt(0);
    XiString field = text;
    if (const char* point = std::strchr(text.c_str(), '.')) {
        const XiString rowPart(std::string(text.c_str(), static_cast<size_t>(point - text.c_str())).c_str());
        // The row part must be the row's own name, with its case.
        if (own->GetName().IsEmpty() || std::strcmp(rowPart.c_str(), own->GetName().c_str()) != 0) {
            ReportUnknown(errors, rowPart);
            return false;
        }
        field = XiString(point + 1);
    }
    const XiDbColumn mine = own->GetRow().IsSet() ? own->GetRow()->FindColumn(field) : XiDbColumn();
    const XiDbColumn theirs = search->GetRow().IsSet() ? search->GetRow()->FindColumn(field) : XiDbColumn();
    if (mine.IsEmpty() || theirs.IsEmpty()) {
        ReportUnknown(errors, field);
        return true;
    }
    const XiExpr left = XiMake<XiExprVariableImp>(mine->GetVariable(), XiExprVariableImp::kPlain);
    const XiExpr right = XiMake<XiExprVariableImp>(theirs->GetVariable(), XiExprVariableImp::kPlain);
    AndCondition(left == right);
    return true;
}

void XiCvActionLookupRecordImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
    const XiDbRowGroup& group = row.GetRowGroup();
    if (group.IsEmpty() || group->GetAccessRowCount() == 0)
        return;
    searchRows = XiMake<XiDbRowGroupImp>(*group);
    searchRows->GetContext()->SetParent(context);
    const XiResVariableContext search(searchRows->GetContext());
    searchCondition.Reset();
    // Names resolve in the search rows first, a row's alias standing for it.
    const XiResScope searchScope(search.Get());
    if (!condition.IsEmpty()) {
        if (condition.Bind(searchScope, XiMake<XiResExprParserImp>(searchScope, true)))
            searchCondition = condition.Bound;
        else
            condition.Set(XiExpr());
    }
    if (row.GetView().IsSet()) {
        const XiExpr filter = row.GetView()->GetFilter();
        if (filter.IsSet()) {
            XiExpr copy;
            filter->Clone(copy);
            copy->Rebind(XiExprContext(search));
            AndCondition(copy);
        }
    }
    if (!notFound.IsEmpty())
        (void)XiBindStatementArgument(notFound, context);
    for (int32_t i = 0; i < keyFields.GetCount(); ++i)
        if (!AddKeyField(keyFields.At(i)))
            return;
    XiDbTableImp* table = group->AccessRowAt(0)->GetTable();
    if (table && table->SqlText().GetRestriction().IsSet()) {
        ActionExpression global;
        global.Set(table->SqlText().GetRestriction());
        global.Defined = table->SqlText().GetRestriction();
        const auto parser = XiMake<XiResExprParserImp>(XiResScope(search.Get()), table->GetName(),
                                                       group->AccessRowAt(0)->GetName());
        if (global.Bind(XiResScope(search.Get()), parser))
            AndCondition(global.Bound);
    }
}

ExecuteStatus XiCvActionLookupRecordImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    bool found = false;
    XiDbAccessRow first;
    row.GetFirstAccessRow(first);
    XiDbTableImp* table = first.IsSet() ? first->GetTable() : nullptr;
    if (table && searchRows.IsSet() && dbaction::FocusedFieldLetsGo(context)) {
        XinCursorWaitBegin();
        XiHandle<XiDbRangeImp> range;
        table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(searchCondition, searchRows));
        if (range.IsSet() && range->MoveFirst(*searchRows)) {
            row.SetRecord(*searchRows->AccessRowAt(0));
            found = true;
        } else {
            if (!notFound.IsEmpty())
                ReportActionNote(kCodeNotFound, dbaction::TextOf(notFound, context));
            found = mustExist == 0;
        }
    }
    dbaction::Answer(result, found);
    return kXiExecuteGoOn;
}

// --- UpdateReject ------------------------------------------------------------------------

XiCvActionUpdateRejectImp::XiCvActionUpdateRejectImp(XiResourceImp& reader,
                                                     const XiResVariableContext& context) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    row.ReadProperty(reader);
    if (XiDbDatabaseImp* database = FindDatabaseOf(context.Get(), XiString())) {
        database->FindTable(logTable, TextOfId(kXiMsgImportLogTable));
        database->FindTable(detailTable, TextOfId(kXiMsgImportLogDetailTable));
    }
}

void XiCvActionUpdateRejectImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionUpdateRejectImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiDbDatabaseImp* database = FindDatabaseOf(context.Get(), XiString());
    XiDbAccessRow entry;
    row.GetFirstAccessRow(entry);
    if (logTable.IsEmpty() || detailTable.IsEmpty() || entry.IsEmpty() || entry->GetRow().IsEmpty() ||
        !dbaction::PendingEditAccepted(FindInterfaceOf(context.Get()))) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiDbRowImp& entryRow = *entry->GetRow();
    const XiDbRowGroup details = XiMake<XiDbRowGroupImp>(*detailTable);
    XiDbRowImp& detailRow = *details->AccessRowAt(0)->GetRow();
    XiDbForeignKey link;
    detailTable->FindForeignKey(link, TextOfId(kXiMsgImportLogForeignKey));
    XiHandle<XiDbTableImp> target;
    const XiDbColumnImp* targetName = entryRow.ColumnAtOrNull(2);
    if (targetName)
        FindTableOf(target, context.Get(), targetName->GetValue().AsString(), database);
    if (target.IsEmpty() || link.IsEmpty() || !target->GetDatabase() || !logTable->GetDatabase()) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiHandle<XiDbRangeImp> range;
    detailTable->CreateRange(
        range, XiMake<XiDbRangeArgumentsImp>(link->BuildMatchExpression(entryRow, detailRow), details));
    if (range.IsEmpty() || !range->MoveFirst(*details)) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    // The logged values, by field name; the names the table lacks are skipped.
    const XiDbRow logged(new XiDbRowImp(*target));
    std::vector<int32_t> named;
    do {
        const XiDbColumnImp* name = detailRow.ColumnAtOrNull(1);
        const XiDbColumnImp* value = detailRow.ColumnAtOrNull(2);
        if (!name || !value)
            continue;
        const XiDbColumn column = logged->FindColumn(name->GetValue().AsString());
        if (column.IsSet() && column->GetValue()->AssignFrom(value->GetValue()))
            named.push_back(column->GetPosition());
    } while (range->MoveNext(*details));

    XiDbDatabaseImp* targetDatabase = target->GetDatabase();
    XiDbDatabaseImp* logDatabase = logTable->GetDatabase();
    (void)targetDatabase->BeginTransaction(false);
    (void)logDatabase->BeginTransaction(false);
    XiDbIndex primary;
    if (target->GetIndexCount() > 0)
        target->GetIndex(primary, 0);
    const XiDbRow current(new XiDbRowImp(*target));
    bool ok;
    if (primary.IsSet() && target->FindRecord(primary, *logged, *current, XiHandleBase())) {
        // The record still exists: the logged fields go over it, the others
        // keep what is stored.
        const XiDbRow repaired(new XiDbRowImp(*target));
        repaired->CopyValuesFrom(*current);
        for (const int32_t position : named)
            (void)repaired->ColumnAt(position)->GetValue()->AssignFrom(
                logged->ColumnAt(position)->GetValue());
        ok = target->UpdateRecord(*current, *repaired);
    } else {
        ok = target->InsertRecord(*logged, false);
    }
    // A commit the target's database refuses corrected nothing. With the log
    // in another database the target's level ends first, so that the entry
    // tells what the commit did; in one database a refused commit takes the
    // entry's change back with the record's.
    const bool separate = logDatabase != targetDatabase;
    XiString refusal;
    const auto commitTarget = [&] {
        if (targetDatabase->EndTransaction(true))
            return true;
        refusal = targetDatabase->GetErrorReceiver()->GetMessage();
        XiError receiver;
        GetActionErrors(receiver);
        if (receiver.IsSet())
            (void)targetDatabase->GetErrorReceiver()->ForwardTo(receiver);
        return false;
    };
    const bool targetCommitted = !separate || commitTarget();
    if (!ok)
        refusal = target->GetErrorReceiver()->GetMessage();
    else if (!targetCommitted)
        ok = false;
    XiDbColumnImp* status = entryRow.ColumnAtOrNull(1);
    if (status)
        (void)status->GetValue()->AssignFrom(XiValue(ok ? XiString("(corrected)") : refusal));
    const XiDbRow oldEntry(new XiDbRowImp(entryRow));
    oldEntry->CopyValuesFrom(entryRow);
    (void)logTable->UpdateRecord(*oldEntry, entryRow);
    (void)logDatabase->EndTransaction(true);
    if (!separate && !commitTarget()) {
        ok = false;
        if (status)
            (void)status->GetValue()->AssignFrom(XiValue(refusal));
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
    dbaction::Answer(result, ok);
    return kXiExecuteGoOn;
}

bool RegisterLookupActions() {
    bool all = RegisterAction(kCodeUpdateReject, dbaction::CreateInContext<XiCvActionUpdateRejectImp>);
    all = RegisterAction(kCodeLookupRecord, dbaction::CreateFromNode<XiCvActionLookupRecordImp>) && all;
    return all;
}
