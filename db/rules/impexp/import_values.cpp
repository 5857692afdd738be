/*
 * Fills the row of a record from three sorts of item: a field takes its text from the source, an
 * expression computes its value, and a check asks an outside checker about the result. Field and
 * expression resolve a name once, while their node is read, to either a column or a variable, and
 * Parse then writes there record by record. MergeInto copies one column from the parsed row to the
 * stored one. In the second pass Link uses the field's text to find an owner and connect the
 * stored record to it.
 */
#include "db/rules/impexp/import_values.h"

#include <cstring>

#include "core/date_time.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/fileeng/validation.h"
#include "db/rules/impexp/import_groups.h"

namespace {

bool IsDateKind(int32_t code) {
    return code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime;
}

template <class... A> XiString Text(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    return text;
}

// Resolves the name into the target; reports 2029 when it names nothing.
void ResolveTarget(XiDbImportItemImp& item, XiResourceImp& reader, const XiString& name,
                   XiDbImportTarget& target) {
    target = XiDbImportTarget();
    if (!item.ResolveName(name, target.rowGroup, target.column, target.variable)) {
        target = XiDbImportTarget();
        XiDbReportAt(reader, kXiMsgUnknownName, name);
        return;
    }
    // A column wins over a variable, and a row group is kept only beside a column. The
    // expression's GetContext relies on this when it takes a set row group as the sign of a
    // column.
    if (target.column.IsSet())
        target.variable.Reset();
    else
        target.rowGroup.Reset();
}

// A date-time of the text by the pattern into the target; false when the
// text does not fit.
bool AssignDate(const XiValue& target, const XiString& text, const XiString& pattern) {
    auto date = XiMake<XiDateTimeImp>(0);
    if (!date->Parse(text.c_str(), pattern.c_str()))
        return false;
    return target->AssignFrom(XiValue(date));
}

} // namespace

// A column without field information counts as not accepting null, so empty text for it is refused
// unless a default or flag text applies.
bool IsNullOnEmpty(const XiDbColumnImp& column) {
    return column.GetInfo().IsSet() && column.GetInfo()->AllowsNull();
}

XiValue XiDbImportTarget::Value() const {
    return column.IsSet() ? column->GetValue() : variable;
}

void XiDbImportMergeColumn(const XiDbImportTarget& target, XiDbRowImp& existing, XiDbRowImp& parsed) {
    if (target.column.IsEmpty())
        return;
    // Both rows are addressed by the same position; one that is negative or past the end of either
    // row, say 3 with three columns, is skipped without a report.
    const int32_t position = target.column->GetPosition();
    if (position < 0 || position >= existing.GetColumnCount() || position >= parsed.GetColumnCount())
        return;
    (void)existing.ColumnAt(position)->GetValue()->AssignFrom(parsed.ColumnAt(position)->GetValue());
}

// --- Field ------------------------------------------------------------------------------

XiDbImportFieldImp::XiDbImportFieldImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbImportItemImp(parent, reader.GetErrors()) {
    // Held while the node is read: a handle to this object taken and released on the way could
    // otherwise end it before the constructor returns.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadFieldProperty(reader))
                reader.ReportUnknownProperty();
    }
    DecRef();
}

bool XiDbImportFieldImp::ReadFieldProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportName:
        name_ = reader.GetName();
        ResolveTarget(*this, reader, name_, target_);
        return true;
    case kXiKwImportSet: {
        const XiString name = reader.GetName();
        XiDbDatabase database;
        GetDatabase(database);
        set_.Reset();
        if (database.IsSet())
            database->FindSet(set_, name);
        if (set_.IsEmpty())
            XiDbReportAt(reader, kXiMsgUnknownSet, name);
        return true;
    }
    case kXiKwImportTrueText:
        trueText_ = reader.GetString();
        return true;
    case kXiKwImportFalseText:
        falseText_ = reader.GetString();
        return true;
    case kXiKwImportDatePattern:
        datePattern_ = reader.GetString();
        return true;
    case kXiKwImportDefault: {
        default_.Read(reader);
        XiResVariableContext context;
        if (GetParent())
            GetParent()->GetContext(context);
        // An unbound default is emptied and counts as no default at all, so empty text then meets
        // the null test in Parse.
        if (context.IsEmpty() || !default_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
            default_.Set(XiExpr());
        return true;
    }
    case kXiKwImportStripZeros:
        stripZeros_ = true;
        return true;
    default:
        return ReadProperty(reader);
    }
}

XiString XiDbImportFieldImp::TargetName() const {
    return target_.column.IsSet() ? target_.column->GetName() : name_;
}

// True means that a default expression exists, not that a value was assigned: if it evaluates to
// nothing, the target keeps its content and Parse still goes on.
bool XiDbImportFieldImp::AssignDefault(const XiValue& target) {
    if (default_.IsEmpty())
        return false;
    XiResVariableContext context;
    if (GetParent())
        GetParent()->GetContext(context);
    XiValue value;
    default_.Evaluate(value, XiExprContext(context), false);
    if (value.IsSet())
        (void)target->AssignFrom(value);
    return true;
}

ImportParseStatus XiDbImportFieldImp::Parse(XiDbImportSource& source, const XiDbProgressBar&) {
    if (!ReadText(source, text_))
        return kImportStop;
    // The text was already taken from the source, so a field without a target still moves the
    // reading on to the next item.
    if (!target_.IsSet())
        return kImportGoOn;
    const XiValue target = target_.Value();
    if (stripZeros_) {
        int32_t drop = 0;
        const char* chars = text_.c_str();
        // A zero goes only if a digit follows, so the text never becomes empty: 007 gives 7, 000
        // gives 0, 00.5 gives 0.5, and 0.5 stays.
        while (chars[drop] == '0' && chars[drop + 1] >= '0' && chars[drop + 1] <= '9')
            ++drop;
        if (drop > 0)
            text_ = XiString(chars + drop);
    }
    XiDbImportItemImp* parent = GetImportParent();
    if (text_.IsEmpty()) {
        // A true or false text of a single space stands for empty text. It is tested before
        // default and null, counts as a value read, and gives true if both texts are a space.
        if (trueText_.Equals(XiString(" ")) || falseText_.Equals(XiString(" "))) {
            (void)target->AssignFrom(XiValue(trueText_.Equals(XiString(" "))));
            if (parent)
                parent->MarkValueRead();
            return kImportGoOn;
        }
        if (AssignDefault(target))
            return kImportGoOn;
        // Neither default nor null marks a value as read. A variable takes null here, while a
        // column that refuses null ends in rejection.
        if (target_.variable.IsSet() || IsNullOnEmpty(*target_.column)) {
            target->SetNull(true);
            return kImportGoOn;
        }
        (void)ReportAt(source, kXiCodeImportValue, Text(kXiMsgImportEmptyValue, TargetName()));
        return kImportRejected;
    }
    if (parent)
        parent->MarkValueRead();
    // A pattern on a date target shuts out the flag texts. Text that does not fit is reported, the
    // target keeps its old value, and the rule below still runs on that.
    if (!datePattern_.IsEmpty() && IsDateKind(target->GetTypeCode())) {
        if (!AssignParsedDate(*target))
            (void)ReportAt(source, kXiCodeImportValue, Text(kXiMsgImportBadDate, text_, TargetName()));
    } else if (!trueText_.IsEmpty() && trueText_.Equals(text_)) {
        AssignFlag(*target, true);
    } else if (!falseText_.IsEmpty() && falseText_.Equals(text_)) {
        AssignFlag(*target, false);
    } else {
        AssignText(*target);
    }
    // The domain's rule has the last word.
    const XiValueType& type = target->GetType();
    if (!type.HoldsKind<XiDbDomainImp>())
        return kImportGoOn;
    const XiHandle<XiImp>& rule = static_cast<XiDbDomainImp*>(type.Get())->GetValidateDef();
    if (!rule.HoldsKind<XiDbValidateDefImp>())
        return kImportGoOn;
    const auto* definition = static_cast<const XiDbValidateDefImp*>(rule.Get());
    // The rule sees the converted value, already in the target; a refusal does not put the old one
    // back.
    if (definition->CheckValue(target))
        return kImportGoOn;
    const XiError& own = definition->GetErrors();
    if (own.IsSet() && own->GetCode() != 0) {
        (void)ReportAt(source, kXiCodeImportValue,
                       Text(kXiMsgImportRuleRefused, TargetName(), own->GetMessage()));
    } else {
        XiString shown;
        target->ToString(shown);
        (void)ReportAt(source, kXiCodeImportValue, Text(kXiMsgImportValueRefused, shown, TargetName()));
    }
    // A refused value answers stop, where empty text for a column without null answers rejected.
    return kImportStop;
}

void XiDbImportFieldImp::AssignText(XiValueImp& target) {
    const char* chars = text_.c_str();
    const int32_t length = static_cast<int32_t>(std::strlen(chars));
    // Tried first because it needs no conversion by way of a second value; a target that refuses
    // is served by textValue_, made once and refilled for later records.
    if (target.StoreJoinedText(chars, length, "", 0))
        return;
    if (textValue_.IsEmpty())
        textValue_ = XiValue(chars);
    else
        (void)textValue_->StoreJoinedText(chars, length, "", 0);
    (void)target.AssignFrom(textValue_);
}

bool XiDbImportFieldImp::AssignParsedDate(XiValueImp& target) {
    XiDateTime date = XiMake<XiDateTimeImp>(0);
    if (!date->Parse(text_.c_str(), datePattern_.c_str()))
        return false;
    // A date value holds a normalised copy of the date, of the kind its null
    // halves give; the field's value of that kind takes the date itself,
    // brought into the same state.
    date->Normalize();
    // Slot 0 holds times without a date, 1 dates without a time, 2 both: 14:30 alone goes to 0.
    XiValue& value = dateValues_[date->IsDateNull() ? 0 : date->IsTimeNull() ? 1 : 2];
    if (value.IsEmpty())
        value = XiValue(date);
    else
        *static_cast<XiDateTime*>(value->DataPointer()) = date;
    return target.AssignFrom(value);
}

void XiDbImportFieldImp::AssignFlag(XiValueImp& target, bool flag) {
    if (!target.StoreBoolean(flag))
        (void)target.AssignFrom(XiValue(flag));
}

// Without a default the target keeps what it has; no null is set and nothing is rejected, unlike
// empty text in Parse.
void XiDbImportFieldImp::Missing() {
    if (target_.IsSet())
        (void)AssignDefault(target_.Value());
}

void XiDbImportFieldImp::MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) {
    XiDbImportMergeColumn(target_, existing, parsed);
}

bool XiDbImportFieldImp::Link(XiDbImportSource& source) {
    // True means connected or nothing to connect; in each failure the answer is whatever ReportAt
    // gives.
    if (set_.IsEmpty() || !set_->GetOwnerTable())
        return true;
    XiDbTableImp& owners = *set_->GetOwnerTable();
    if (owners.GetIndexCount() == 0)
        return ReportAt(source, kXiCodeImportLink, Text(kXiMsgImportNoOwner, text_, owners.GetName()));
    XiDbIndex ownerIndex;
    owners.GetIndex(ownerIndex, 0);
    XiDbRow owner(new XiDbRowImp(owners));
    // Only the first part of the owner's first index gets the text; further parts keep what the
    // new row holds.
    if (ownerIndex->GetPartCount() > 0)
        (void)owner->ColumnAt(ownerIndex->PartAt(0)->GetFieldPosition())
            ->GetValue()
            ->AssignFrom(XiValue(text_));
    if (!owners.FindRecord(ownerIndex, *owner, *owner, XiHandleBase()))
        return ReportAt(source, kXiCodeImportLink, Text(kXiMsgImportNoOwner, text_, owners.GetName()));
    XiDbTable table;
    GetTable(table);
    XiDbRowGroup group;
    GetRowGroup(group);
    if (table.IsEmpty() || group.IsEmpty() || table->GetIndexCount() == 0)
        return true;
    XiDbIndex index;
    table->GetIndex(index, 0);
    // The record's own row must already hold its key values again, since the search for the stored
    // record uses them.
    XiDbRowImp& member = *group->GetFirstRow();
    if (!table->FindRecord(index, member, member, XiHandleBase()))
        return ReportAt(source, kXiCodeImportLink, Text(kXiMsgImportNoMember, table->GetName()));
    if (!set_->AddMember(*owner, member))
        return ReportAt(source, kXiCodeImportLink, Text(kXiMsgImportNotConnected));
    return true;
}

XiString XiDbImportFieldImp::Describe() {
    if (!name_.IsEmpty())
        return Text(kXiMsgImportNamedField, name_);
    if (set_.IsSet())
        return Text(kXiMsgImportSetField, set_->GetName());
    return XiDbDescribeByPosition(*this, kXiMsgImportFieldAt);
}

XiDbImportItemImp* XiDbImportFieldImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                            const XiResVariableContext&) {
    return new XiDbImportFieldImp(reader, parent);
}

// --- Expression -------------------------------------------------------------------------

XiDbImportExpressionImp::XiDbImportExpressionImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbImportExpressionImp(parent, DeferReading{}) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadExpressionProperty(reader))
                reader.ReportUnknownProperty();
    }
    DecRef();
}

// Gives the item an error receiver of its own, where field and check share the reader's, and
// leaves the reading to the constructor that delegates here.
XiDbImportExpressionImp::XiDbImportExpressionImp(XiDbImportExportImp* parent, DeferReading)
    : XiDbImportItemImp(parent, XiError(XiMake<XiErrorGroupImp>(0))) {}

bool XiDbImportExpressionImp::ReadExpressionProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportName: {
        ResolveTarget(*this, reader, reader.GetName(), target_);
        XiResVariableContext outer;
        if (target_.rowGroup.IsSet() && GetParent())
            GetParent()->GetContext(outer);
        XiResScopeImp* own = target_.rowGroup.IsSet() ? target_.rowGroup->GetContext().Get() : nullptr;
        // Puts the row's context under the parent's so the expression can reach names of both. A
        // context is never made its own parent, and one already in place is left alone.
        if (own && outer.IsSet() && own != outer.Get() && own->GetParentPointer() != outer.Get())
            own->SetParent(XiResScope(outer));
        return true;
    }
    case kXiKwImportDatePattern:
        datePattern_ = reader.GetString();
        return true;
    case kXiKwImportExpressionValue: {
        expression_.Read(reader);
        XiResVariableContext context;
        // The context depends on the target, so the name has to be read before the expression for
        // it to be bound to the row group.
        GetContext(context);
        if (context.IsEmpty() || !expression_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
            expression_.Set(XiExpr());
        return true;
    }
    default:
        return false;
    }
}

void XiDbImportExpressionImp::GetContext(XiResVariableContext& out) {
    if (target_.rowGroup.IsSet())
        out = XiResVariableContext(target_.rowGroup->GetContext().Get());
    else
        XiDbImportItemImp::GetContext(out);
}

ImportParseStatus XiDbImportExpressionImp::Parse(XiDbImportSource&, const XiDbProgressBar&) {
    if (!target_.IsSet() || expression_.IsEmpty())
        return kImportGoOn;
    // Nothing is read from the source; the expression sees the row as the items before it left it.
    const XiValue target = target_.Value();
    XiResVariableContext context;
    GetContext(context);
    XiValue value;
    expression_.Evaluate(value, XiExprContext(context), false);
    // No result leaves the target as it was, rather than null.
    if (value.IsEmpty())
        return kImportGoOn;
    if (!datePattern_.IsEmpty() && IsDateKind(target->GetTypeCode())) {
        // A text that does not fit leaves the target as it was.
        XiString text;
        value.AsString(text);
        (void)AssignDate(target, text, datePattern_);
        return kImportGoOn;
    }
    (void)target->AssignFrom(value);
    return kImportGoOn;
}

void XiDbImportExpressionImp::MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) {
    XiDbImportMergeColumn(target_, existing, parsed);
}

XiDbImportItemImp* XiDbImportExpressionImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                                 const XiResVariableContext&) {
    return new XiDbImportExpressionImp(reader, parent);
}

// --- Check ------------------------------------------------------------------------------

XiDbImportCheckImp::XiDbImportCheckImp(XiResourceImp& reader, XiDbImportExportImp* parent)
    : XiDbImportItemImp(parent, reader.GetErrors()), rule_(reader.GetInteger()) {}

// The kind test is what allows the cast in Check; a checker handle of another kind counts as none.
bool XiDbImportCheckImp::HasChecker() {
    XiHandleBase held;
    GetChecker(held);
    return held.IsSet() && held.Get()->IsKindOf(XiDbImportCheckerImp::StaticTypeId());
}

void XiDbImportCheckImp::Prepare() {
    // Said once, before the first record: a report inside a record would
    // keep that record from being stored.
    if (!HasChecker() && errors_.IsSet())
        (void)errors_->Report(kXiCodeImportDefinition, Text(kXiMsgNoChecker));
}

bool XiDbImportCheckImp::Check(int32_t line) {
    // Without a checker every record passes; Prepare is where its absence is reported.
    if (!HasChecker())
        return true;
    XiHandleBase held;
    GetChecker(held);
    XiDbTable table;
    GetTable(table);
    XiDbRowGroup group;
    GetRowGroup(group);
    auto findings = XiMake<XiErrorImp>();
    auto* checker = static_cast<XiDbImportCheckerImp*>(held.Get());
    const int32_t answer = checker->CheckRecord(
        rule_, table.Get(), group.IsSet() ? group->GetFirstRow().Get() : nullptr, findings);
    // Any answer but 0 is reported, but only kFailed makes the check fail.
    if (answer != 0 && errors_.IsSet())
        (void)errors_->Report(findings->GetCode(),
                              Text(kXiMsgImportCheckFinding, line, findings->GetMessage()));
    return answer != XiDbImportCheckerImp::kFailed;
}

XiDbImportItemImp* XiDbImportCheckImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                            const XiResVariableContext&) {
    return new XiDbImportCheckImp(reader, parent);
}
