#include "db/rules/integrity/integrity_process.h"

#include <cassert>
#include <vector>

#include "core/message_text.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/range.h"
#include "db/rules/integrity/integrity_rules.h"
#include "script/model/action_expression.h"

using xidbintegrity::BindIn;
using xidbintegrity::EvaluateIn;
using xidbintegrity::LinkContext;

// --- Items ------------------------------------------------------------------------

void XiDbProcessItem::Execute(XiDbRowGroupImp& work) {
    if (target_.IsEmpty() || value_.IsEmpty())
        return;
    XiValue value = EvaluateIn(value_, XiResScope(work.GetContext()));
    if (value.IsSet())
        XiValue(target_->GetValue()).AssignValue(value);
}

XiDbProcessMasterItem::XiDbProcessMasterItem(XiResourceImp& reader, const XiDbRowGroup& work,
                                             const XiDbRowGroup& link) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwProcessItemColumn: {
            const XiString name = reader.GetName();
            target_ = link.IsSet() ? link->FindColumn(name, false) : XiDbColumn();
            if (target_.IsEmpty())
                target_ = work->FindColumn(name, false);
            if (target_.IsEmpty()) {
                XiString text;
                LookupString(text, kXiMsgUnknownName, name);
                reader.ReportError(text);
            }
            break;
        }
        case kXiKwProcessItemValue: {
            ActionExpression expression;
            expression.Read(reader);
            if (link.IsSet())
                work->GetContext()->SetParent(XiResScope(link->GetContext()));
            value_ = BindIn(expression, XiResScope(work->GetContext()));
            break;
        }
        default:
            reader.ReportUnknownProperty();
        }
    }
}

// --- Process table ------------------------------------------------------------------

XiDbProcessTable::~XiDbProcessTable() {
    for (int32_t i = 0; i < items_.GetCount(); ++i)
        delete static_cast<XiDbProcessItem*>(items_.At(i));
}

bool XiDbProcessTable::ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                                    const XiHandle<XiExprContextImp>& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwProcessTable: {
        XiDbTable found;
        XiDbContextImp::LookupTableFor(found, context.Get(), reader.GetName(), database);
        if (found.IsEmpty()) {
            reader.ReportInvalidValue();
            return true;
        }
        target_ = found.Get();
        work_ = XiMake<XiDbRowGroupImp>(*target_);
        read_ = XiMake<XiDbRowGroupImp>(*target_);
        return true;
    }
    case kXiKwProcessFilter: {
        if (!target_)
            return true; // a filter needs its table first
        filterGiven_ = true;
        ActionExpression expression;
        expression.Read(reader);
        if (link_.IsSet())
            read_->GetContext()->SetParent(XiResScope(link_->GetContext()));
        filter_ = BindIn(expression, XiResScope(read_->GetContext()));
        return true;
    }
    case kXiKwProcessItem:
        if (work_.IsSet())
            items_.Append(static_cast<XiDbProcessItem*>(new XiDbProcessMasterItem(reader, work_, link_)));
        else
            reader.SkipRest();
        return true;
    case kXiKwProcessText:
        progressText_ = reader.GetString();
        return true;
    case kXiKwProcessDelete:
        deleteMode_ = reader.GetBoolean();
        return true;
    case kXiKwProcessNoReferenceChecks:
        suspendChecks_ = reader.GetBoolean();
        return true;
    default:
        return false;
    }
}

void XiDbProcessMaster::Run(const XiDbProgressBar& progress) {
    // A filter that did not bind would let the run take every record of the
    // target: such a process runs nothing.
    if (!target_ || HasBrokenFilter())
        return;
    // The table property makes both row groups with the target; items come
    // only after it.
    assert(work_.IsSet() && read_.IsSet());
    // The matching records are read before any is changed, so that a change
    // never moves a record into or out of the walk under way.
    std::vector<XiDbRow> records;
    XiDbRange range;
    target_->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter_, read_));
    for (bool more = range.IsSet() && range->MoveFirst(*read_); more; more = range->MoveNext(*read_))
        records.push_back(xidbintegrity::CopyOf(*read_->GetFirstRow()));
    range.Reset();
    if (records.empty())
        return;
    if (progress.IsSet()) {
        XiString message;
        LookupString(message, kXiMsgProcessing);
        progress->SetMessage(message);
        progress->SetPosition(0);
        progress->SetTitle(target_->GetName());
        progress->SetRange(static_cast<int32_t>(records.size()));
    }
    const bool checked = target_->Switches().ChecksReferences();
    if (suspendChecks_)
        target_->Switches().SetCheckReferences(false);
    int32_t done = 0;
    for (const XiDbRow& record : records) {
        if (progress.IsSet())
            progress->SetPosition(++done);
        work_->AssignRow(*record);
        for (int32_t i = 0; i < items_.GetCount(); ++i)
            static_cast<XiDbProcessItem*>(items_.At(i))->Execute(*work_);
        // The target table reports its own failures; the run goes on.
        if (deleteMode_)
            (void)target_->DeleteRecord(*record, XiHandleBase());
        else
            (void)target_->UpdateRecord(*record, *work_->GetFirstRow());
        if (progress.IsSet() && progress->IsCancelled())
            break;
    }
    // Back to what the table had before the run, not simply on.
    target_->Switches().SetCheckReferences(checked);
}

// --- Process rule -------------------------------------------------------------------

XiDbIntegrityProcessImp::XiDbIntegrityProcessImp(XiResourceImp& reader, const XiDbTable& table,
                                                 const XiHandle<XiExprContextImp>& context)
    : changed_(XiMake<XiDbRowGroupImp>(*table)) {
    XiDbIntegrityCheckImp::SetErrorReceiver(table->GetErrorReceiver());
    master_.SetLink(changed_);
    LinkContext(changed_, context);
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder())
        if (!master_.ReadProperty(reader, table->GetDatabase(), context))
            reader.ReportUnknownProperty();
}

XiDbIntegrityCheckImp* XiDbIntegrityProcessImp::Create(XiResourceImp& reader, const XiDbTable& table,
                                                       const XiHandle<XiExprContextImp>& context) {
    return new XiDbIntegrityProcessImp(reader, table, context);
}

void XiDbIntegrityProcessImp::Process(const XiDbRowImp& row) {
    changed_->AssignRow(row);
    XiDbProgressBar progress;
    CreateProgress(progress);
    master_.Run(progress);
}

bool XiDbIntegrityProcessImp::BeforeInsert(XiDbTableImp&, const XiDbRowImp& row) {
    Process(row);
    return true;
}

bool XiDbIntegrityProcessImp::BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp& newRow) {
    Process(newRow);
    return true;
}
