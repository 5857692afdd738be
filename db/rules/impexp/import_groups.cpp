/*
 * Builds the groups of an import definition from its node and runs them over a text source. A
 * group passes the source to its children in order, a repeat runs that pass until its end is
 * reached, and a switch reads a token and hands over to one case. The returned status steers the
 * callers: kImportGoOn continues, a rejection is remembered while the siblings read on, and other
 * values end the pass. Begin and End bracket a run with one transaction level for a group that has
 * a table. An optional second pass goes through ParseAgain, with the same end tests.
 */
#include "db/rules/impexp/import_groups.h"

#include "core/message_text.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"

namespace {

// Running without a progress bar is allowed and then cannot be cancelled.
bool IsCancelled(const XiDbProgressBar& progress) {
    return progress.IsSet() && progress->IsCancelled();
}

} // namespace

// --- Group ----------------------------------------------------------------------------

XiDbImportGroupImp::XiDbImportGroupImp(XiDbImportExportImp* parent)
    : XiDbImportItemImp(parent, XiError(XiMake<XiErrorGroupImp>(0))) {
    // These are defaults that the group's own properties may replace. The name is copied now, so
    // one the parent reads after this child does not reach it.
    if (parent) {
        parent->GetTable(table_);
        parent->GetName(name_);
    }
}

// Called from the constructor of each concrete class. Virtual calls made during construction reach
// no further than the class being constructed, so a call from the group's own constructor would
// miss the ReadItemProperty of a case or a switch.
void XiDbImportGroupImp::ReadNode(XiResourceImp& reader, const XiResVariableContext& context) {
    // No handle owns the object yet while its constructor runs. The extra count keeps a temporary
    // handle to it, taken and dropped during reading, from being the last one.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadItemProperty(reader, context))
                reader.ReportUnknownProperty();
    }
    DecRef();
}

// True means the property was recognised, even if its value was bad and has been reported. False
// makes ReadNode report an unknown property, after which reading continues.
bool XiDbImportGroupImp::ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportGroupName:
        name_ = reader.GetName();
        return true;
    case kXiKwImportGroupTable: {
        XiDbTable table = LookupTable(reader, reader.GetName(), context);
        // For an unknown name LookupTable has already reported, and the table inherited from the
        // parent stays in place.
        if (table.IsSet())
            SetTable(table);
        return true;
    }
    case kXiKwImportRecordEnd:
        switch (reader.GetKeyword()) {
        case kXiKwImportEndAtInputEnd:
            recordEndMode_ = kImportEndAtInputEnd;
            break;
        case kXiKwImportEndAtLine:
            recordEndMode_ = kImportEndAtLine;
            break;
        case kXiKwImportEndAtUnfoldedLine:
            recordEndMode_ = kImportEndAtUnfoldedLine;
            break;
        default:
            reader.ReportInvalidValue();
        }
        return true;
    default: {
        XiDbImportItem item;
        if (!XiDbMakeImportImp::MakeItem(item, reader, this, context))
            return false;
        children_.Append(item);
        return true;
    }
    }
}

// Stops at the first child that fails; a group without children passes.
bool XiDbImportGroupImp::Check(int32_t line) {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (!ChildAt(i)->Check(line))
            return false;
    return true;
}

// One child that needs it is enough to send the whole group through the second pass.
bool XiDbImportGroupImp::NeedsSecondPass() {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildAt(i)->NeedsSecondPass())
            return true;
    return false;
}

bool XiDbImportGroupImp::IsFlagged() {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildAt(i)->IsFlagged())
            return true;
    return false;
}

// Tells whether the group's record is over at the current position. With kImportEndAtInputEnd a
// newline is ordinary data; with kImportEndAtLine it ends the record and is left unread.
bool XiDbImportGroupImp::IsAtGroupEnd(XiDbImportSource& source) {
    if (source.AtEnd())
        return true;
    if (recordEndMode_ == kImportEndAtInputEnd || source.Peek() != '\n')
        return false;
    if (recordEndMode_ == kImportEndAtLine)
        return true;
    (void)source.Get();
    // A newline that is the last character ends the record, and stays consumed.
    if (source.AtEnd())
        return true;
    // A line that starts with a space or tab continues the one before. At the newline of "a\n b"
    // the record goes on, at that of "a\nb" it ends. The newline is put back in both cases, so the
    // test does not move the source.
    const int next = source.Peek();
    source.Unget();
    return next != ' ' && next != '\t';
}

// Returns kImportAtEnd when nothing is left on entry, and kImportEnded when the record broke off
// between children. With three reading children and input for one, the first parses, the other two
// get Missing, and the result is kImportEnded.
ImportParseStatus XiDbImportGroupImp::Parse(XiDbImportSource& source, const XiDbProgressBar& progress) {
    if (IsAtGroupEnd(source))
        return kImportAtEnd;
    ImportParseStatus result = kImportGoOn;
    bool ended = false;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiDbImportItemImp* child = ChildAt(i);
        // Children that read no input still run after the end. Once set, ended holds for the
        // remaining reading children without testing the source again.
        if (child->ReadsInput() && (ended || IsAtGroupEnd(source))) {
            // The input ended before this child: it takes its default.
            child->Missing();
            ended = true;
        } else {
            const ImportParseStatus status = child->Parse(source, progress);
            // A rejected child does not stop the pass: the later children still read their part,
            // so the source moves on through the record.
            if (status == kImportRejected)
                result = kImportRejected;
            else if (status != kImportGoOn)
                return status;
        }
        if (IsCancelled(progress))
            return kImportStop;
    }
    // A rejection outweighs an early end, so a short record with a bad value is reported as
    // rejected.
    if (result == kImportRejected)
        return kImportRejected;
    return ended ? kImportEnded : kImportGoOn;
}

// Unlike Parse, this skips reading children at the end without calling Missing, and a rejection
// leaves at once.
ImportParseStatus XiDbImportGroupImp::ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) {
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiDbImportItemImp* child = ChildAt(i);
        if (!(child->ReadsInput() && IsAtGroupEnd(source))) {
            const ImportParseStatus status = child->ParseAgain(source, progress);
            if (status != kImportGoOn)
                return status;
        }
        if (IsCancelled(progress))
            return kImportStop;
    }
    return kImportGoOn;
}

void XiDbImportGroupImp::MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildAt(i)->MergeInto(existing, parsed);
}

void XiDbImportGroupImp::Prepare() {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildAt(i)->Prepare();
}

// Opens the group's transaction level, then begins the children. True obliges the caller to call
// End once; after false everything begun here has been ended again.
bool XiDbImportGroupImp::Begin() {
    XiDbDatabaseImp* database = table_.IsSet() ? table_->GetDatabase() : nullptr;
    if (database && !database->BeginTransaction(true)) {
        ForwardDatabaseFailure(*database);
        return false;
    }
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        if (ChildAt(i)->Begin())
            continue;
        // Only the children before the failed one have begun, so they are ended in reverse and the
        // failed one is left out. If child 2 fails, children 1 and 0 are ended.
        for (int32_t j = i - 1; j >= 0; --j)
            ChildAt(j)->End();
        if (database)
            (void)database->EndTransaction(true);
        return false;
    }
    return true;
}

void XiDbImportGroupImp::ForwardDatabaseFailure(XiDbDatabaseImp& database) {
    const XiError& failure = database.GetErrorReceiver();
    if (failure.IsEmpty())
        return;
    (void)failure->ForwardTo(errors_);
    // The root's receiver hears of it too.
    XiDbImportItemImp* top = GetImportParent();
    // Climbs to the outermost item. top stays null when this group is itself the root, so its
    // receiver is not told twice.
    while (top && top->GetImportParent())
        top = top->GetImportParent();
    if (top && top->GetErrorReceiver().IsSet())
        (void)failure->ForwardTo(top->GetErrorReceiver());
}

void XiDbImportGroupImp::End() {
    endCommitted_ = true;
    XiDbDatabaseImp* database = table_.IsSet() ? table_->GetDatabase() : nullptr;
    // The last level's end writes the run's rows: a full disk there is a
    // failed import, not a finished one.
    if (database && !database->EndTransaction(true)) {
        endCommitted_ = false;
        ForwardDatabaseFailure(*database);
    }
    // The children end after this group's own level, so a nested group's end may be the one that
    // writes the rows. Its failure must therefore count here too.
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiDbImportItemImp* child = ChildAt(i);
        child->End();
        if (child->IsKindOf(XiDbImportGroupImp::StaticTypeId()) &&
            !static_cast<XiDbImportGroupImp*>(child)->EndCommitted())
            endCommitted_ = false;
    }
}

// The question climbs while the parent is a group; where that chain stops, out is emptied.
void XiDbImportGroupImp::GetDetailLogTable(XiDbTable& out) {
    XiDbImportItemImp* parent = GetImportParent();
    if (parent && parent->IsKindOf(XiDbImportGroupImp::StaticTypeId()))
        static_cast<XiDbImportGroupImp*>(parent)->GetDetailLogTable(out);
    else
        out.Reset();
}

void XiDbImportGroupImp::GetErrorLogTable(XiDbTable& out) {
    XiDbImportItemImp* parent = GetImportParent();
    if (parent && parent->IsKindOf(XiDbImportGroupImp::StaticTypeId()))
        static_cast<XiDbImportGroupImp*>(parent)->GetErrorLogTable(out);
    else
        out.Reset();
}

int32_t XiDbImportGroupImp::ChildIndex(const XiDbImportItemImp* item) const {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildAt(i) == item)
            return i;
    return -1;
}

XiString XiDbImportGroupImp::DescribeAt(int32_t namedId, int32_t indexedId) {
    // The name may be one inherited from the parent, so a nested group without its own can be
    // described by it.
    if (name_.IsEmpty())
        return XiDbDescribeByPosition(*this, indexedId);
    XiString text;
    LookupString(text, namedId, name_);
    return text;
}

XiString XiDbDescribeByPosition(XiDbImportItemImp& item, int32_t indexedId) {
    XiDbImportItemImp* parent = item.GetImportParent();
    // The index counts from zero, and -1 remains when the parent is no group or does not list the
    // item among its children. The outer text comes from the parent's Describe, so positions nest
    // outwards up to a named item or the root.
    int32_t index = -1;
    XiString outer;
    if (parent) {
        if (parent->IsKindOf(XiDbImportGroupImp::StaticTypeId()))
            index = static_cast<XiDbImportGroupImp*>(parent)->ChildIndex(&item);
        outer = parent->Describe();
    }
    XiString text;
    LookupString(text, indexedId, index, outer);
    return text;
}

// The database comes from the parent chain, so the parent must be able to answer before the node
// is read. The result is empty after a report.
XiDbTable XiDbImportGroupImp::LookupTable(XiResourceImp& reader, const XiString& name,
                                          const XiResVariableContext& context) {
    XiDbDatabase database;
    GetDatabase(database);
    XiDbTable table;
    XiDbContextImp::LookupTableFor(table, context.Get(), name, database.Get());
    if (table.IsEmpty())
        XiDbReportAt(reader, kXiMsgUnknownTable, name);
    return table;
}

// --- Repeat -----------------------------------------------------------------------------

XiDbImportRepeatImp::XiDbImportRepeatImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                         const XiResVariableContext& context)
    : XiDbImportGroupImp(parent) {
    ReadNode(reader, context);
}

ImportParseStatus XiDbImportRepeatImp::Parse(XiDbImportSource& source, const XiDbProgressBar& progress) {
    for (;;) {
        // Tested before the pass so that running out between records counts as kImportGoOn; the
        // group's own Parse would answer kImportAtEnd.
        if (IsAtGroupEnd(source))
            return kImportGoOn;
        const int32_t before = source.Tell();
        const ImportParseStatus status = XiDbImportGroupImp::Parse(source, progress);
        if (status != kImportGoOn)
            return status;
        if (progress.IsSet())
            progress->SetPosition(source.Tell());
        // A pass that read nothing would repeat for ever.
        if (source.Tell() == before)
            return kImportGoOn;
    }
}

ImportParseStatus XiDbImportRepeatImp::ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) {
    // With a second pass the range covers the source twice, so this pass reports in the upper
    // half. For a source of 1000 the range is 2000, and position 300 shows as 1300.
    const int32_t half = progress.IsSet() ? progress->GetRange() / 2 : 0;
    for (;;) {
        if (IsAtGroupEnd(source))
            return kImportGoOn;
        const int32_t before = source.Tell();
        const ImportParseStatus status = XiDbImportGroupImp::ParseAgain(source, progress);
        if (status != kImportGoOn)
            return status;
        // Linking comes after the whole record has been read again, and one child that fails to
        // link stops the import.
        for (int32_t i = 0; i < GetChildCount(); ++i)
            if (!ChildAt(i)->Link(source))
                return kImportStop;
        if (progress.IsSet())
            progress->SetPosition(source.Tell() + half);
        if (source.Tell() == before)
            return kImportGoOn;
    }
}

XiDbImportItemImp* XiDbImportRepeatImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                             const XiResVariableContext& context) {
    return new XiDbImportRepeatImp(reader, parent, context);
}

// --- Case -------------------------------------------------------------------------------

XiDbImportCaseImp::XiDbImportCaseImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                     const XiResVariableContext& context)
    : XiDbImportGroupImp(parent) {
    ReadNode(reader, context);
}

bool XiDbImportCaseImp::ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    if (reader.GetKeywordId() != kXiKwImportCaseValue)
        return XiDbImportGroupImp::ReadItemProperty(reader, context);
    // The case's value is kept as its name, which is where Select finds it through GetName.
    SetName(reader.GetString());
    return true;
}

// --- Switch -----------------------------------------------------------------------------

XiDbImportSwitchImp::XiDbImportSwitchImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                                         const XiResVariableContext& context)
    : XiDbImportGroupImp(parent) {
    ReadNode(reader, context);
}

bool XiDbImportSwitchImp::ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwImportCase:
        AddChild(XiDbImportItem(new XiDbImportCaseImp(reader, this, context)));
        return true;
    case kXiKwImportDefaultCase:
        // Held apart from the children, so Select does not compare it with the token. A second
        // default node replaces the first.
        default_ = XiHandle<XiDbImportCaseImp>(new XiDbImportCaseImp(reader, this, context));
        return true;
    default:
        return ReadProperty(reader);
    }
}

// Consumes the token and leaves the chosen case in selected_ for the calls that follow. The first
// matching case wins. With cases A and B, token C takes the default, or is reported and fails when
// there is none.
bool XiDbImportSwitchImp::Select(XiDbImportSource& source) {
    XiString token;
    if (!ReadText(source, token))
        return false;
    selected_.Reset();
    for (int32_t i = 0; i < GetChildCount() && selected_.IsEmpty(); ++i) {
        XiString value;
        ChildAt(i)->GetName(value);
        // The cast relies on a switch having only cases as children, which ReadItemProperty keeps
        // to.
        if (value.CompareString(token, true) == 0)
            selected_ = XiHandle<XiDbImportCaseImp>(static_cast<XiDbImportCaseImp*>(ChildAt(i)));
    }
    if (selected_.IsEmpty())
        selected_ = default_;
    if (selected_.IsSet())
        return true;
    XiString detail;
    LookupString(detail, kXiMsgImportNoCase, token);
    (void)ReportAt(source, kXiCodeImportToken, detail);
    return false;
}

ImportParseStatus XiDbImportSwitchImp::Parse(XiDbImportSource& source, const XiDbProgressBar& progress) {
    if (!Select(source))
        return kImportStop;
    // The case continues right behind the token, and its status is passed on unchanged.
    return selected_->Parse(source, progress);
}

ImportParseStatus XiDbImportSwitchImp::ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) {
    // The second pass must choose afresh, since selected_ still holds the case of the record read
    // last.
    if (!Select(source))
        return kImportStop;
    return selected_->ParseAgain(source, progress);
}

void XiDbImportSwitchImp::MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) {
    // Merges through the chosen case alone, so it has to run before the next Select replaces the
    // choice.
    if (selected_.IsSet())
        selected_->MergeInto(existing, parsed);
}

XiDbImportItemImp* XiDbImportSwitchImp::Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                             const XiResVariableContext& context) {
    return new XiDbImportSwitchImp(reader, parent, context);
}

// Cases are not registered, because the switch makes them itself. Until this has run, repeat and
// switch nodes are not found in the registry.
void XiDbRegisterImportGroupKinds() {
    XiDbMakeImportImp::Register(kXiKwImportRepeat, XiDbImportRepeatImp::Make);
    XiDbMakeImportImp::Register(kXiKwImportSwitch, XiDbImportSwitchImp::Make);
}

bool XiDbImportGroupImp::HasErrors() {
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildAt(i)->HasErrors())
            return true;
    return false;
}
