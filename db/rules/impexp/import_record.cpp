/*
 * Turns one stretch of import input into one table row and stores it. In the first pass the
 * children fill a single reused row, the record's actions may refuse it, Check judges it, and
 * Store inserts, updates or merges it. In the second pass the row is parsed afresh and the
 * children link it instead. Reports gather in the item's own error group and must be moved to
 * recordErrors_, because that receiver decides whether a record counts as failed and supplies the
 * logged message. Prepare has to run before the first Parse, since it settles the mode that Store
 * follows.
 */
#include "db/rules/impexp/import_record.h"

#include "core/date_time.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/rules/impexp/import_values.h"
#include "script/model/action_expression.h"
#include "script/model/action_group.h"

namespace {

// Shared by the whole process and copied into a record when it is constructed, so a change affects
// only records made afterwards.
int32_t g_defaultMode = kImportInsertOnly;

template <class... A> XiString Text(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    return text;
}

// The value as the log shows it: dates by the default pattern of their kind.
XiString LogText(const XiValue& value) {
    XiString text;
    // An unset handle and a null value both log as empty text; the handle is tested first because
    // the second test dereferences it.
    if (value.IsEmpty() || value->IsNull())
        return text;
    value.AsString(text);
    return text;
}

} // namespace

// A message with code 0 still counts as an error; the refusal by a record's actions is reported in
// just that way.
bool XiDbHoldsError(const XiError& errors) {
    return errors.IsSet() && (errors->GetCode() != 0 || !errors->GetMessage().IsEmpty());
}

void XiDbImportRecordImp::SetDefaultMode(int32_t mode) noexcept {
    g_defaultMode = mode;
}

int32_t XiDbImportRecordImp::GetDefaultMode() noexcept {
    return g_defaultMode;
}

XiDbImportRecordImp::XiDbImportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                         const XiResVariableContext& context)
    : XiDbImportRecordImp(reader, parent, DeferReading{}) {
    ReadRecordNode(reader, context);
}

// Leaves the node unread. ReadNode calls the virtual ReadItemProperty, and during construction a
// virtual call reaches no further than the class whose constructor is running, so a deriving class
// has to start the reading from its own constructor.
XiDbImportRecordImp::XiDbImportRecordImp(XiResourceImp& reader, XiDbImportExportImp* parent, DeferReading)
    : XiDbImportGroupImp(parent), recordErrors_(reader.GetErrors()), defaultMode_(g_defaultMode) {}

void XiDbImportRecordImp::ReadRecordNode(XiResourceImp& reader, const XiResVariableContext& context) {
    XiDbTable table;
    GetTable(table);
    // The group constructor took over the parent's table without building a row for it. Setting
    // the same table again goes through this class's SetTable, which makes the row group.
    if (table.IsSet())
        SetTable(table);
    ReadNode(reader, context);
    // Tested after the whole node is read, because the node itself may name the table or switch
    // storing off.
    if (!noStore_ && rowGroup_.IsEmpty())
        XiDbReportAt(reader, kXiMsgTableRequired);
}

bool XiDbImportRecordImp::ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportNoStore:
        noStore_ = reader.GetBoolean();
        return true;
    // Evaluated once, while the definition is read, and against the parent's context rather than
    // this record's row, so it cannot depend on imported values. Without an outer context, or when
    // binding fails, the flag keeps its earlier value; an unset result makes it false.
    case kXiKwImportMustExist: {
        ActionExpression expression;
        expression.Read(reader);
        XiResVariableContext outer;
        if (GetParent())
            GetParent()->GetContext(outer);
        if (outer.IsSet() && expression.Bind(XiResScope(outer), XiHandle<XiExprParserImp>())) {
            XiValue value;
            expression.Evaluate(value, XiExprContext(outer), false);
            mustExist_ = value.IsSet() && value.AsBoolean();
        }
        return true;
    }
    case kXiKwImportNoReferenceChecks:
        noReferenceChecks_ = reader.GetBoolean();
        return true;
    case kXiKwImportKeepKeys:
        keepKeys_ = reader.GetBoolean();
        return true;
    // The actions are bound here to the context of the current row group. SetTable builds a new
    // row group, so the table has to be known before the actions are read.
    case kXiKwImportActions: {
        XiResVariableContext own;
        GetContext(own);
        MakeGroupAction(actionGroup_, reader, own);
        if (actionGroup_.IsSet())
            actionGroup_->Bind(own);
        return true;
    }
    case kXiKwImportDefaultMode:
        switch (reader.GetKeyword()) {
        case kXiKwImportModeInsertOnly:
            defaultMode_ = kImportInsertOnly;
            break;
        case kXiKwImportModeInsertOrUpdate:
            defaultMode_ = kImportInsertOrUpdate;
            break;
        case kXiKwImportModeMerge:
            defaultMode_ = kImportMerge;
            break;
        // An unknown mode keyword leaves the mode as it was, and the property still counts as
        // taken.
        default:
            break;
        }
        return true;
    default:
        return XiDbImportGroupImp::ReadItemProperty(reader, context);
    }
}

// With a table the names resolve in the record's own row first; without one the record is
// transparent and answers as a plain group.
void XiDbImportRecordImp::GetContext(XiResVariableContext& out) {
    if (rowGroup_.IsSet())
        out = XiResVariableContext(rowGroup_->GetContext().Get());
    else
        XiDbImportGroupImp::GetContext(out);
}

// Replaces the row group, so rows and contexts fetched earlier no longer belong to this record. An
// empty table leaves it without a row, which Parse treats as nothing to store.
void XiDbImportRecordImp::SetTable(const XiDbTable& table) {
    XiDbImportGroupImp::SetTable(table);
    rowGroup_.Reset();
    if (table.IsEmpty())
        return;
    rowGroup_ = XiMake<XiDbRowGroupImp>(*table);
    XiResVariableContext outer;
    if (GetParent())
        GetParent()->GetContext(outer);
    XiResScopeImp* own = rowGroup_->GetContext().Get();
    // Chaining the scopes lets expressions in the record see the names of the enclosing items. The
    // comparison keeps a scope from becoming its own parent, which would make name lookup circle.
    if (outer.IsSet() && own != outer.Get())
        own->SetParent(XiResScope(outer));
}

// The run's mode wins; 0 means the run chose none, and then the definition's mode applies, or the
// process default where the definition names none.
void XiDbImportRecordImp::Prepare() {
    mode_ = GetRunMode();
    if (mode_ == 0)
        mode_ = defaultMode_;
    XiDbImportGroupImp::Prepare();
}

XiString XiDbImportRecordImp::Describe() {
    XiString name;
    GetName(name);
    if (!name.IsEmpty())
        return Text(kXiMsgImportNamedRecord, name);
    return XiDbDescribeByPosition(*this, kXiMsgImportFieldAt);
}

// The same row serves every record, so without this a column the input leaves out would keep the
// previous record's value.
void XiDbImportRecordImp::ResetRow() {
    if (rowGroup_.IsEmpty())
        return;
    rowGroup_->GetFirstRow()->ResetColumns();
    rowGroup_->Refresh();
}

// Moves the reports from the item's own group to recordErrors_ and empties the group, so that they
// are not handed on again with the next record. The cast relies on the group constructor having
// installed an error group as errors_.
void XiDbImportRecordImp::HandOnOwnErrors() {
    auto* own = static_cast<XiErrorGroupImp*>(errors_.Get());
    if (own->GetErrorCount() == 0)
        return;
    if (recordErrors_.IsSet())
        (void)own->ForwardTo(recordErrors_);
    own->Clear();
}

// Drops what the children left unread. With a line end as record end and "extra\nnext" remaining,
// the loop eats "extra", stops before the line feed, and the last read takes that too, so the next
// record starts at "next". A record that ends with the input has no following record to line up
// with, so nothing is skipped.
void XiDbImportRecordImp::SkipToRecordEnd(XiDbImportSource& source) {
    if (GetRecordEndMode() == kImportEndAtInputEnd)
        return;
    while (!IsAtGroupEnd(source))
        (void)source.GetCountingLines();
    if (!source.AtEnd())
        (void)source.GetCountingLines();
}

ImportParseStatus XiDbImportRecordImp::Reject(XiDbImportSource& source, const XiDbProgressBar& progress) {
    // Logging comes first because it also counts the record, and the limit test should see that
    // count. At the limit the source stays where it is, since nothing more will be read.
    LogRejected();
    if (AtLimit())
        return kImportStop;
    if (progress.IsSet())
        progress->SetPosition(source.Tell());
    SkipToRecordEnd(source);
    return kImportGoOn;
}

// Answers only kImportGoOn or kImportStop: a short, rejected or empty record is dealt with here
// and never shown to the caller as such.
ImportParseStatus XiDbImportRecordImp::Parse(XiDbImportSource& source, const XiDbProgressBar& progress) {
    // A stop asked from outside takes effect between records.
    if (IsAbortRequested())
        return kImportStop;
    // Kept because the source will have moved on by the time Check needs the line on which the
    // record began.
    line_ = source.GetLine();
    if (recordErrors_.IsSet())
        recordErrors_->Clear();
    valueRead_ = false;
    ResetRow();
    ImportParseStatus status = XiDbImportGroupImp::Parse(source, progress);
    // A record that ended early is still stored; the columns it did not reach stay as ResetRow
    // left them.
    if (status == kImportEnded)
        status = kImportGoOn;
    else if (!valueRead_ && !noStore_) {
        if (source.AtEnd()) {
            status = kImportAtEnd;
        } else {
            // A record whose direct children are all expressions or checks reads nothing by
            // nature, so only one with a field is rejected as empty.
            bool hasField = false;
            for (int32_t i = 0; i < GetChildCount() && !hasField; ++i)
                hasField = ChildAt(i)->IsKindOf(XiDbImportFieldImp::StaticTypeId());
            if (hasField) {
                (void)ReportAt(source, kXiCodeImportEmptyRecord, Text(kXiMsgImportEmptyRecord));
                HandOnOwnErrors();
                return Reject(source, progress);
            }
        }
    }
    if (status == kImportRejected)
        return Reject(source, progress);
    if (actionGroup_.IsSet()) {
        // Starts as true, so the record is refused only when the actions explicitly return false;
        // running through to the end accepts it.
        XiValue result(true);
        XiResVariableContext own;
        GetContext(own);
        if (actionGroup_->Execute(own, result) == kXiExecuteReturn && !result.AsBoolean()) {
            auto refusal = XiMake<XiErrorImp>();
            (void)refusal->Report(0, Text(kXiMsgImportRefusedByActions));
            if (recordErrors_.IsSet())
                (void)refusal->ForwardTo(recordErrors_);
            LogRejected();
            if (AtLimit())
                return kImportStop;
            SkipToRecordEnd(source);
            return kImportGoOn;
        }
    }
    if (status != kImportGoOn && status != kImportAtEnd)
        return status;
    if (progress.IsSet())
        progress->SetPosition(source.Tell());
    XiDbTable table;
    GetTable(table);
    // Reaching the end of the input is answered with go on; an enclosing repeat ends because the
    // pass read nothing.
    if (noStore_ || rowGroup_.IsEmpty() || table.IsEmpty() || status == kImportAtEnd) {
        SkipToRecordEnd(source);
        return kImportGoOn;
    }
    if (!Check(line_))
        return kImportStop;
    // The switches are put back as they were, not forced on.
    const bool checked = table->Switches().ChecksReferences();
    // The switches belong to the table, which other items may share. No return may be added
    // between here and the restoring calls, or the table would keep this record's settings.
    const bool numbered = table->Switches().NumbersAutomatically();
    if (noReferenceChecks_)
        table->Switches().SetCheckReferences(false);
    if (keepKeys_)
        table->Switches().SetAutoNumbering(false);
    if (!XiDbHoldsError(recordErrors_)) {
        Store(source, *table);
        // Store returns nothing; its failures sit in the item's own group until this call. Without
        // it the test below would miss them and the failed record would be neither counted nor
        // logged.
        HandOnOwnErrors();
    }
    table->Switches().SetCheckReferences(checked);
    table->Switches().SetAutoNumbering(numbered);
    if (XiDbHoldsError(recordErrors_)) {
        LogRejected();
        if (AtLimit())
            return kImportStop;
    }
    SkipToRecordEnd(source);
    return kImportGoOn;
}

void XiDbImportRecordImp::ReportTableError(XiDbImportSource& source, XiDbTableImp& table) {
    const XiError& failure = table.GetErrorReceiver();
    if (failure.IsSet())
        (void)ReportAt(source, failure->GetCode(), failure->GetMessage());
    else
        (void)ReportAt(source, kXiCodeImportValue, XiString());
}

// Index 0 identifies an existing record. A table without an index never finds one, so a merge then
// inserts, or refuses if the record must exist, and a failed insert has no update to fall back on.
void XiDbImportRecordImp::Store(XiDbImportSource& source, XiDbTableImp& table) {
    XiDbRowImp& row = *rowGroup_->GetFirstRow();
    XiDbIndex index;
    if (table.GetIndexCount() > 0)
        table.GetIndex(index, 0);
    // The group's Begin holds a transaction level on the table's database.
    if (table.GetErrorReceiver().IsSet())
        table.GetErrorReceiver()->Clear();
    if (mode_ == kImportMerge) {
        XiDbRow copy(new XiDbRowImp(row));
        copy->CopyValuesFrom(row);
        if (index.IsSet() && table.FindRecord(index, row, *copy, XiHandleBase())) {
            // MergeInto changes copy in place, while UpdateRecord also needs the row as it was
            // found, hence the second copy.
            XiDbRow old(new XiDbRowImp(*copy));
            old->CopyValuesFrom(*copy);
            MergeInto(*copy, row);
            if (!table.UpdateRecord(*old, *copy)) {
                // The log reads its details from the row group, so it is given the merged row that
                // the table refused.
                rowGroup_->AssignRow(*copy);
                ReportTableError(source, table);
            }
        } else if (mustExist_) {
            (void)ReportAt(source, kXiCodeImportMustExist, Text(kXiMsgImportNotStored));
        } else if (!table.InsertRecord(row, keepKeys_)) {
            ReportTableError(source, table);
        }
    } else if (mode_ == kImportInsertOnly) {
        if (!table.InsertRecord(row, keepKeys_))
            ReportTableError(source, table);
    } else if (!table.InsertRecord(row, keepKeys_)) {
        // The insert is tried first and the lookup happens only after it fails. The parsed row
        // then replaces the found one as a whole, with no merging of columns.
        XiDbRow copy(new XiDbRowImp(row));
        copy->CopyValuesFrom(row);
        if (!index.IsSet() || !table.FindRecord(index, row, *copy, XiHandleBase()) ||
            !table.UpdateRecord(*copy, row))
            ReportTableError(source, table);
    }
}

// Rebuilds the row from the input so that the children can link it; this pass runs no actions and
// does not call Store. Unlike Parse, it hands kImportEnded up at the end of the input, and a
// rejection too.
ImportParseStatus XiDbImportRecordImp::ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) {
    if (recordErrors_.IsSet())
        recordErrors_->Clear();
    ResetRow();
    line_ = source.GetLine();
    ImportParseStatus status = XiDbImportGroupImp::ParseAgain(source, progress);
    if (status == kImportEnded) {
        if (source.AtEnd())
            return kImportEnded;
        status = kImportGoOn;
    }
    if (status != kImportGoOn)
        return status;
    // The second pass fills the upper half of the bar: with a range of 2000, source position 300
    // shows as 1300.
    if (progress.IsSet())
        progress->SetPosition(source.Tell() + progress->GetRange() / 2);
    if (noStore_) {
        SkipToRecordEnd(source);
        return kImportGoOn;
    }
    if (!Check(line_))
        return kImportStop;
    if (!XiDbHoldsError(recordErrors_)) {
        for (int32_t i = 0; i < GetChildCount(); ++i)
            if (!ChildAt(i)->Link(source))
                return kImportStop;
        HandOnOwnErrors();
    }
    if (XiDbHoldsError(recordErrors_)) {
        LogRejected();
        if (AtLimit())
            return kImportStop;
    }
    SkipToRecordEnd(source);
    return kImportGoOn;
}

// Counts the record even when there is no log table. The count taken right afterwards becomes the
// record's number and ties its error entry to its detail entries.
void XiDbImportRecordImp::LogRejected() {
    CountError();
    const int32_t number = GetErrorCount();
    XiDbTable errorTable, detailTable;
    GetErrorLogTable(errorTable);
    GetDetailLogTable(detailTable);
    if (errorTable.IsEmpty())
        return;
    XiDbTable table;
    GetTable(table);
    XiString where;
    // Gives "sales.orders" for table orders in database sales, and ".orders" for a table without a
    // database.
    if (table.IsSet()) {
        if (table->GetDatabase())
            where = table->GetDatabase()->GetName();
        where.Append(".");
        where.Append(table->GetName());
    }
    // Each log entry gets a transaction level of its own on the log table's database. A failed
    // insert is forwarded to recordErrors_, adding to the record's own errors.
    const auto insert = [&](XiDbTableImp& into, XiDbRowImp& row) {
        XiDbDatabaseImp* database = into.GetDatabase();
        if (database)
            (void)database->BeginTransaction(false);
        const bool ok = into.InsertRecord(row, false);
        if (database)
            (void)database->EndTransaction(true);
        if (!ok && into.GetErrorReceiver().IsSet() && recordErrors_.IsSet())
            (void)into.GetErrorReceiver()->ForwardTo(recordErrors_);
        return ok;
    };
    // Columns are filled by position: number, message, table. The detail table takes number,
    // column name, value, description, so both log tables must keep this order.
    XiDbRow entry(new XiDbRowImp(*errorTable));
    (void)entry->ColumnAt(0)->GetValue()->AssignFrom(XiValue(number));
    (void)entry->ColumnAt(1)->GetValue()->AssignFrom(
        XiValue(recordErrors_.IsSet() ? recordErrors_->GetMessage() : XiString()));
    (void)entry->ColumnAt(2)->GetValue()->AssignFrom(XiValue(where));
    // Details are written only after the error entry went in, so none stand without the entry they
    // belong to.
    if (!insert(*errorTable, *entry) || detailTable.IsEmpty() || rowGroup_.IsEmpty())
        return;
    const XiDbRowImp& row = *rowGroup_->GetFirstRow();
    // One row serves every column's entry: each sets all of its columns, and
    // the table stores a copy.
    XiDbRow detail(new XiDbRowImp(*detailTable));
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        const XiDbColumnImp& column = *row.ColumnAt(i);
        XiString description;
        // The row may have more columns than the table has fields; those, and fields without a
        // description, are described by the column name.
        if (table.IsSet() && i < table->GetFieldCount())
            description = table->FieldAt(i)->GetDescription();
        if (description.IsEmpty())
            description = column.GetName();
        (void)detail->ColumnAt(0)->GetValue()->AssignFrom(XiValue(number));
        (void)detail->ColumnAt(1)->GetValue()->AssignFrom(XiValue(column.GetName()));
        (void)detail->ColumnAt(2)->GetValue()->AssignFrom(XiValue(LogText(column.GetValue())));
        (void)detail->ColumnAt(3)->GetValue()->AssignFrom(XiValue(description));
        (void)insert(*detailTable, *detail);
    }
}

XiDbImportItemImp* XiDbImportRecordImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                             const XiResVariableContext& context) {
    return new XiDbImportRecordImp(reader, parent, context);
}

// Has to run before definitions are read, since an item whose kind is not registered cannot be
// made. Each call appends again, so one call is enough.
void XiDbRegisterImportKinds() {
    XiDbMakeImportImp::Register(kXiKwImportField, XiDbImportFieldImp::Make);
    XiDbMakeImportImp::Register(kXiKwImportExpression, XiDbImportExpressionImp::Make);
    XiDbMakeImportImp::Register(kXiKwImportCheck, XiDbImportCheckImp::Make);
    XiDbMakeImportImp::Register(kXiKwImportRecord, XiDbImportRecordImp::Make);
    XiDbRegisterImportGroupKinds();
}
