// The statements around a list's columns: the window opened for a list,
// the shown flags of its column list applied back to it, and the filter
// texts typed into the column list installed as one filter.
#include "runtime/windows/actions/list_window_actions.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/defs/resource_reader.h"
#include "core/defs/scope_link.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/column_list.h"
#include "runtime/lists/field_condition.h"
#include "runtime/lists/list.h"
#include "runtime/windows/actions/list_actions.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"
#include "script/model/expr_parser.h"

namespace {

// Names of the column table's fields, by string id.
enum : XiStringId {
    kColumnIdField = 3022,
    kShownField = 3023,
    kDisplayNameField = 3024,
    kFilterTextField = 3025,
};

// Gives the text stored under the id. The statements use it to get field names, so the column
// table's fields must carry exactly these texts for FindColumn to match them.
XiString Text(XiStringId id) {
    XiString out;
    LookupString(out, id);
    return out;
}

// Does nothing when the caller passes no result value, so a statement can also run where its
// answer is not asked for.
void SetResult(const XiValue& result, bool answer) {
    if (result.IsSet())
        XiValue(result).AssignValue(XiValue(answer));
}

// Serves statements whose constructor needs the reader alone. The context parameter is only there
// to fit the signature RegisterAction takes; the list window statement needs the context and has
// its own creator below.
template <class Action> XiResActionImp* CreateAction(XiResourceImp& reader, const XiResVariableContext&) {
    return new Action(reader);
}

XiResActionImp* CreateListWindow(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiCvActionListWindowImp(reader, context);
}

// Each property of the current composite goes to the reference; what it
// does not take is reported.
void ReadReference(XiResourceImp& reader, ObjectReference& reference) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!reference.ReadProperty(reader))
            reader.ReportUnknownProperty();
}

// The column list (3168) and the list (3349) that the list statements
// name; false for another property.
bool ReadColumnListAndList(XiResourceImp& reader, ObjectReference& columnList, ObjectReference& list) {
    // True means the property has been consumed, so the caller must go on to the next one. On
    // false nothing has been read, and the caller may still try its own properties or report it.
    switch (reader.GetKeywordId()) {
    case kXiKwColumnListReference:
        ReadReference(reader, columnList);
        return true;
    case kXiKwConfiguredList:
        ReadReference(reader, list);
        return true;
    default:
        return false;
    }
}

// Finds both in the interface of the statement's context; an object named
// as the column list that is none is reported.
void ResolveColumnListAndList(const XiHandle<XiResVariableContextImp>& context, ObjectReference& columnList,
                              ObjectReference& list) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    columnList.Resolve(interface, XiCvColumnListImp::StaticTypeId(), kXiMsgNotAColumnList);
    list.ResolveList(interface);
}

// Null both for a reference that did not resolve and for an object of another kind. The kind test
// has to come before the static_cast, which checks nothing itself.
template <class Kind> Kind* ResolvedAs(const ObjectReference& reference) {
    XiControlImp* object = reference.GetObject();
    return object && object->IsKindOf(Kind::StaticTypeId()) ? static_cast<Kind*>(object) : nullptr;
}

// The column list and the list a statement names, once the window's focus
// has been committed; false when the focus stays, or either is missing or
// the column list has no view.
bool ColumnListAndList(const XiHandle<XiResVariableContextImp>& context, const ObjectReference& columnList,
                       const ObjectReference& listReference, XiCvColumnListImp*& columns,
                       XiCvListImp*& list) {
    // The commit comes before the objects are looked up and before any record is read. Without an
    // interface there is no focus to commit, and the lookup simply goes on.
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()); interface && !interface->CommitFocus())
        return false;
    // Both pointers are written even when the answer is false, and either may then be null, so
    // callers may use them only after true. They are bare pointers; callers that go on working
    // take a handle of their own.
    columns = ResolvedAs<XiCvColumnListImp>(columnList);
    list = ResolvedAs<XiCvListImp>(listReference);
    return columns && columns->GetView().IsSet() && list;
}

// The value of the record's field of the name; empty when it has none.
XiValue FieldValue(const XiDbRowGroupImp& record, const XiString& name) {
    const XiDbColumn column = record.FindColumn(name, false);
    return column.IsSet() ? column->GetValue() : XiValue();
}

// A missing field and a null value both give -1, which then goes into the column lookups as the
// id.
int32_t IntegerField(const XiDbRowGroupImp& record, const XiString& name) {
    const XiValue value = FieldValue(record, name);
    return value.IsSet() && !value->IsNull() ? value.AsLongInt() : -1;
}

// A missing field and a null value both give the empty text, which the filter statement treats as
// nothing typed.
XiString TextField(const XiDbRowGroupImp& record, const XiString& name) {
    const XiValue value = FieldValue(record, name);
    return value.IsSet() && !value->IsNull() ? value.AsString() : XiString();
}

// Every record of the view, first to last.
template <class Visit> void ForEachRecord(XiDbViewImp& view, Visit&& visit) {
    XiDbRowGroup record;
    // Ends when the view reports no further record or hands out an empty one. The current record
    // is the starting point for Next, so the following one is fetched into a separate handle and
    // moved over afterwards.
    for (bool more = view.First(record); more && record.IsSet();) {
        visit(*record);
        XiDbRowGroup next;
        more = view.Next(record, next);
        record = next;
    }
}

// Binds the condition among a row group's columns, which it names as
// "row.field" (an access row's alias standing for its name, as the view's
// own filters do).
bool BindIn(ActionExpression& condition, const XiResScope& scope) {
    // The condition counts as bound only if Bind succeeds and also leaves a bound expression,
    // since callers install Bound right away.
    auto parser = XiMake<XiResExprParserImp>(scope, true);
    return condition.Bind(scope, XiExprParser(parser)) && condition.Bound.IsSet();
}

// Dates and times count as text here because their leading zeros carry meaning: "01" in a date
// must not shrink to "1".
bool IsTextualType(int32_t typeCode) {
    return typeCode == kXiTypeString || typeCode == kXiTypeVarString || typeCode == kXiTypeDateTime ||
           typeCode == kXiTypeDate || typeCode == kXiTypeTime;
}

// Takes an unsigned char because isalpha and isdigit are undefined for negative values, which a
// plain char above 127 can have.
bool IsIdentifierStart(unsigned char c) {
    return std::isalpha(c) || c == '_';
}

bool IsNumberChar(unsigned char c) {
    return std::isdigit(c) || c == '.';
}

} // namespace

// --- Filter texts -----------------------------------------------------------------------

XiString XiCvNormalizeFilterText(const XiString& text, int32_t typeCode) {
    // One pass from left to right in which each branch consumes at least one character. For a
    // numeric field "=007" becomes "==7": the "=" stands alone and is doubled, then the zeros go.
    // ">=007" becomes ">=7", as its "=" follows an operator. For a text field "=007" becomes
    // "==007".
    const std::string in = text.c_str();
    const bool textual = IsTextualType(typeCode);
    std::string out;
    out.reserve(in.size() + 4);
    // A quote right after a backslash neither opens nor closes a quoted part.
    const auto escaped = [&](size_t at) { return at > 0 && in[at - 1] == '\\'; };
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '"' && !escaped(i)) {
            // A quoted part is copied as it stands, its closing quote too.
            out += in[i++];
            // Without a closing quote the rest of the text is copied unchanged.
            while (i < in.size()) {
                const bool closes = in[i] == '"' && !escaped(i);
                out += in[i++];
                if (closes)
                    break;
            }
        } else if (!textual && IsNumberChar(c)) {
            // Takes the whole run of digits and points, then skips its leading zeros: "0070" gives
            // "70" and "0.5" gives ".5". If nothing is left, one "0" stays so that the operand
            // does not vanish.
            size_t end = i;
            while (end < in.size() && IsNumberChar(static_cast<unsigned char>(in[end])))
                ++end;
            size_t first = i;
            while (first < end && in[first] == '0')
                ++first;
            out += first == end ? std::string("0") : in.substr(first, end - first);
            i = end;
        } else if (IsIdentifierStart(c)) {
            // Takes digits along with the name, so that the number branch never sees them: "x007"
            // stays "x007".
            while (i < in.size() && (IsIdentifierStart(static_cast<unsigned char>(in[i])) ||
                                     std::isdigit(static_cast<unsigned char>(in[i]))))
                out += in[i++];
        } else if (c == '=') {
            // Looks at both neighbours in the input, not in the output. In "==5" the first "="
            // sees the second and the second sees the first, so both are copied once. "<=", ">="
            // and "!=" are kept by the look backwards.
            const bool afterOperator = i > 0 && std::strchr("=<>!", in[i - 1]) != nullptr;
            const bool beforeEquals = i + 1 < in.size() && in[i + 1] == '=';
            out += afterOperator || beforeEquals ? "=" : "==";
            ++i;
        } else {
            out += in[i++];
        }
    }
    return XiString(out.c_str());
}

// --- The list window statement ------------------------------------------------------------

XiCvActionListWindowImp::XiCvActionListWindowImp(XiResourceImp& reader, const XiResVariableContext& context)
    : list_(reader) {
    IncRef(); // handles made while reading must not end the statement
    // Reading happens in the body rather than in the base's initializer, because list_ must
    // already be constructed when it is passed along.
    ReadNode(reader, context, &list_);
    DecRef();
}

XiCvActionListWindowImp::XiCvActionListWindowImp(const XiCvActionListWindowImp& other)
    : XiCvActionWindowImp(other), list_(other.list_) {}

void XiCvActionListWindowImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionListWindowImp>(*this);
}

void XiCvActionListWindowImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvActionWindowImp::Bind(context);
    list_.ResolveList(FindInterfaceOf(context.Get()));
    // The base binding has to run first, as this test looks at the views it leaves. A statement
    // with views of its own keeps exactly those.
    if (views_.GetViewCount() > 0)
        return;
    if (const XiCvListImp* list = ResolvedAs<XiCvListImp>(list_); list && list->GetView().IsSet())
        views_.AppendView(list->GetView());
}

void XiCvActionListWindowImp::GetTargetObject(XiHandle<XiControlImp>& out) const {
    out = XiHandle<XiControlImp>(list_.GetObject());
}

bool XiCvActionListWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateListWindow);
}

// --- The list configuration statement -------------------------------------------------------

XiCvActionListConfigImp::XiCvActionListConfigImp(XiResourceImp& reader) : columnList_(reader), list_(reader) {
    // Set before the node is looked at, so the statement has its boolean type even when the node
    // is no composite and reading stops here.
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!ReadColumnListAndList(reader, columnList_, list_))
            reader.ReportUnknownProperty();
}

void XiCvActionListConfigImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ResolveColumnListAndList(context, columnList_, list_);
}

ExecuteStatus XiCvActionListConfigImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue& result) {
    // False goes in first, so an early return leaves that answer; true replaces it only after the
    // pass over the records. The status is the same either way.
    SetResult(result, false);
    XiCvColumnListImp* columns = nullptr;
    XiCvListImp* list = nullptr;
    if (!ColumnListAndList(context, columnList_, list_, columns, list))
        return kXiExecuteGoOn;
    // Holds the list through the whole pass, because the pointer itself owns nothing and columns
    // are removed and added meanwhile.
    const XiHandle<XiCvListImp> keep(list);
    const XiString idName = Text(kColumnIdField), shownName = Text(kShownField);
    // Works record by record against what the list shows at that moment. With columns 1 and 3
    // shown and records 1 hidden, 2 shown, 3 shown, column 1 is removed, 2 is appended and 3 is
    // left alone, which gives the order 3, 2. The order of the records therefore decides the order
    // of newly added columns, but does not move those already shown.
    ForEachRecord(*columns->GetView(), [&](const XiDbRowGroupImp& record) {
        const int32_t id = IntegerField(record, idName);
        const XiValue flag = FieldValue(record, shownName);
        // A missing or null flag counts as hidden, so such a record takes its column out of the
        // list.
        const bool wanted = flag.IsSet() && !flag->IsNull() && flag.AsBoolean();
        XiHandle<XiControlImp> shown;
        list->FindShownColumn(shown, id);
        if (!wanted && shown.IsSet()) {
            list->Columns().RemoveShownColumn(*shown);
            return;
        }
        // Nothing to do when the column is neither wanted nor shown, or when it is both.
        if (!wanted || shown.IsSet())
            return;
        XiHandle<XiCvColumnImp> column;
        // The column is not among the shown ones, so it is looked up among the list's column
        // objects. An id the list does not know is skipped without ending the pass.
        list->FindColumnObject(column, id);
        if (column.IsEmpty())
            return;
        XiHandle<XiControlImp> copy;
        // A control made from the column object is what joins the list; the object itself stays
        // available for a later run.
        column->MakeControl(copy);
        if (copy.IsEmpty())
            return;
        list->AddChild(copy);
        // Looked up again by id after adding, so the sort state is reset on the column the list
        // now really shows. The kind is checked first because FindShownColumn hands out a plain
        // control.
        list->FindShownColumn(shown, id);
        if (shown.IsSet() && shown->IsKindOf(XiCvColumnImp::StaticTypeId()))
            static_cast<XiCvColumnImp&>(*shown).ResetSortState();
    });
    SetResult(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionListConfigImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionListConfigImp>);
}

// --- The list filter statement ------------------------------------------------------------

XiCvActionListFilterImp::XiCvActionListFilterImp(XiResourceImp& reader) : columnList_(reader), list_(reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        // The two shared properties are tried first; one of them has then been read already and
        // must not reach the switch, which would report it as unknown.
        if (ReadColumnListAndList(reader, columnList_, list_))
            continue;
        switch (reader.GetKeywordId()) {
        case kXiKwFilterExact:
            exact_.Read(reader);
            break;
        case kXiKwFilterDateFormat:
            dateFormat_.Read(reader);
            break;
        case kXiKwFilterViewName:
            views_.AddFromNode(reader);
            break;
        case kXiKwFilterAllViews:
            // Read as a fixed value while loading, unlike the exact flag and the date format,
            // which are expressions evaluated at each run.
            views_.SetInherit(reader.GetBoolean());
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

XiCvActionListFilterImp::XiCvActionListFilterImp(const XiCvActionListFilterImp& other)
    : XiResActionImp(other), columnList_(other.columnList_), list_(other.list_), exact_(other.exact_),
      dateFormat_(other.dateFormat_), views_(other.views_) {}

void XiCvActionListFilterImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    ResolveColumnListAndList(context, columnList_, list_);
    // An argument that does not bind is emptied, so Execute treats it like one never given and
    // keeps the default option. The loop goes over pointers because the members themselves have to
    // change.
    for (ActionExpression* argument : {&exact_, &dateFormat_})
        if (!argument->IsEmpty() && !argument->Bind(XiResScope(context), {}))
            argument->Set(XiExpr());
    views_.Resolve(context);
}

namespace {

// The options of the conditions made from the typed filter texts.
XiFieldConditionOptions ConditionOptions(ActionExpression& exact, ActionExpression& dateFormat,
                                         const XiHandle<XiResVariableContextImp>& context) {
    // Starts from the default options and changes only what was given. An exact argument with no
    // value or null gives false, while a date format with no value or null leaves the default
    // format.
    XiFieldConditionOptions options;
    if (!exact.IsEmpty()) {
        const XiValue value = XiCvEvaluateArgument(exact, context);
        options.exact = value.IsSet() && !value->IsNull() && value.AsBoolean();
    }
    if (!dateFormat.IsEmpty()) {
        const XiValue value = XiCvEvaluateArgument(dateFormat, context);
        if (value.IsSet() && !value->IsNull())
            options.dateFormat = value.AsString();
    }
    return options;
}

// What turning the column list's records into the list's column filters
// needs, and the conjunction of the conditions made.
struct ColumnFilterRun {
    // The reference members borrow from Execute's locals and parameters, so a run must not outlive
    // that call. Only combined grows from record to record.
    XiCvListImp& list;
    const XiDbRowGroup& listGroup;
    const XiFieldConditionOptions& options;
    const XiHandle<XiResVariableContextImp>& context;
    XiCvApplication* application;
    XiString idName, displayName, filterName;
    XiExpr combined;
};

// One record of the column list: its column's filter from the typed text
// (none when the text is empty); a text that makes no condition is
// reported under the column's display name.
void FilterColumnOfRecord(ColumnFilterRun& run, const XiDbRowGroupImp& record) {
    XiHandle<XiCvColumnImp> column;
    run.list.FindColumnObject(column, IntegerField(record, run.idName));
    if (column.IsEmpty())
        return;
    const XiString typed = TextField(record, run.filterName);
    // Clearing the text is how a user drops a column's filter. The column then adds nothing to the
    // conjunction either.
    if (typed.IsEmpty()) {
        column->SetFilter(XiExpr());
        return;
    }
    const XiDbRowGroup& listGroup = run.listGroup;
    const XiHandle<XiDbArrayPositionImp> bound = column->GetBoundPosition();
    // The row index must fall within the list's access rows before AccessRowAt is called. A column
    // without such a position adds no condition.
    if (bound.IsEmpty() || listGroup.IsEmpty() || bound->GetRowIndex() < 0 ||
        bound->GetRowIndex() >= listGroup->GetAccessRowCount())
        return;
    const XiDbAccessRowImp& row = *listGroup->AccessRowAt(bound->GetRowIndex());
    const XiDbColumn field = listGroup->GetColumn(*bound);
    if (field.IsEmpty())
        return;
    // The condition has to name the row as the list's scope does. A row Orders with alias Sales
    // and a field Price gives "Sales.Price"; without the alias it is "Orders.Price".
    const XiString rowName = row.GetAlias().IsEmpty() ? row.GetName() : row.GetAlias();
    // The column's variable is known as "row.field" already; the
    // alias takes the row's place.
    const XiDbTableImp* table = row.GetTable();
    const int32_t at = bound->GetColumnIndex();
    // The table's own field name is preferred; the column's name serves when there is no table or
    // the index lies outside its fields.
    const XiString fieldName =
        table && at >= 0 && at < table->GetFieldCount() ? table->FieldAt(at)->GetName() : field->GetName();
    const XiString qualified = rowName.PlusText(".") + fieldName;
    const XiValueType type = field->GetValue()->GetType();
    // A new error object for each record, so its code speaks of this text alone and not of an
    // earlier one.
    auto errors = XiMake<XiErrorImp>();
    XiExpr condition;
    MakeFieldCondition(condition, XiCvNormalizeFilterText(typed, field->GetDataType()), run.options,
                       qualified, type, XiResScope(run.context.Get()), XiError(errors));
    // A refused text is reported but does not stop the pass; the other records still get their
    // filters.
    if (errors->GetCode() != 0 && run.application) {
        XiString text;
        LookupString(text, kXiMsgBadFilterText, TextField(record, run.displayName), errors->GetMessage());
        run.application->ReportError(kXiErrContent, text);
    }
    column->SetFilter(condition);
    // The && here joins two expressions into a new one instead of testing them. Three conditions
    // give (first && second) && third, and the first is taken as it is, because there is nothing
    // to join it to yet.
    if (condition.IsSet())
        run.combined = run.combined.IsEmpty() ? condition : (run.combined && condition);
}

// The conjunction as the list's filter, bound in the list's row scope.
void InstallListFilter(XiCvListImp& list, const XiExpr& combined, const XiDbRowGroup& listGroup,
                       const XiHandle<XiResVariableContextImp>& context, XiCvApplication* application) {
    // Binds a separate action expression, so combined itself stays as it was and can be bound
    // again in the scope of each further view.
    ActionExpression installed;
    installed.Set(combined);
    // Must be set before BindIn, since binding is the step that can raise errors.
    if (application)
        installed.ErrorReceiver = application->ErrorHandlers().GetDialogHandler();
    const XiHandle<XiResScopeImp> listScope = listGroup.IsSet()
                                                  ? XiHandle<XiResScopeImp>(listGroup->GetContext().Get())
                                                  : XiHandle<XiResScopeImp>();
    if (combined.IsEmpty()) {
        list.SetFilter(XiExpr());
    } else if (listScope.IsSet()) {
        // The link needs a name: an unnamed temporary would be gone before the next statement. It
        // lasts to the end of this branch, which covers both the binding and the installing.
        XiResScopeLink link(*listScope, XiResScope(context.Get()));
        const bool bound = BindIn(installed, XiResScope(listScope.Get()));
        list.SetFilter(bound ? installed.Bound : XiExpr());
    }
}

// The conjunction as the filter of each further view, bound in its own
// row scope.
void InstallViewFilters(ViewListReference& views, const XiExpr& combined,
                        const XiHandle<XiResVariableContextImp>& context, XiCvApplication* application) {
    for (int32_t i = 0; i < views.GetViewCount(); ++i) {
        XiDbView view;
        views.GetView(view, i);
        if (view.IsEmpty())
            continue;
        // No conditions at all means no filter, which has to be kept apart from a filter that
        // fails to bind further down.
        if (combined.IsEmpty()) {
            view->SetFilter(XiExpr());
            continue;
        }
        const XiDbRowGroup group = view->GetRowGroup();
        // Stays false when the view has no row group, when the group has no context, or when
        // binding fails. All three end in the constant false filter below.
        bool bound = false;
        if (group.IsSet() && group->GetContext().IsSet()) {
            ActionExpression own;
            own.Set(combined);
            if (application)
                own.ErrorReceiver = application->ErrorHandlers().GetDialogHandler();
            XiResScopeLink link(*group->GetContext(), XiResScope(context.Get()));
            bound = BindIn(own, XiResScope(group->GetContext().Get()));
            // Installed inside the block, while the link to the statement's context still stands.
            if (bound)
                view->SetFilter(own.Bound);
        }
        // A filter that does not bind shows no record rather than all.
        if (!bound)
            view->SetFilter(XiExpr(XiMake<XiExprValueImp>(XiValue(false))));
    }
}

} // namespace

ExecuteStatus XiCvActionListFilterImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue& result) {
    SetResult(result, false);
    XiCvColumnListImp* columns = nullptr;
    XiCvListImp* list = nullptr;
    if (!ColumnListAndList(context, columnList_, list_, columns, list))
        return kXiExecuteGoOn;
    const XiHandle<XiCvListImp> keep(list);
    const XiDbRowGroup listGroup = list->GetView().IsSet() ? list->GetView()->GetRowGroup() : XiDbRowGroup();

    // Created before the arguments are evaluated and the texts are turned into conditions, so
    // errors from the whole run can be flushed together near the end.
    XiCvErrorCollectGuard collect;
    XiCvApplication* application = XiCvApplication::Get();
    const XiFieldConditionOptions options = ConditionOptions(exact_, dateFormat_, context);
    // The values must follow the member order of ColumnFilterRun. The three names have the same
    // type, so swapping two of them would compile and read the wrong fields.
    ColumnFilterRun run{*list,
                        listGroup,
                        options,
                        context,
                        application,
                        Text(kColumnIdField),
                        Text(kDisplayNameField),
                        Text(kFilterTextField),
                        XiExpr()};
    ForEachRecord(*columns->GetView(),
                  [&](const XiDbRowGroupImp& record) { FilterColumnOfRecord(run, record); });
    list->ClearLinkValues();

    // Both installs need the finished conjunction, so they come only after the last record has
    // been visited.
    InstallListFilter(*list, run.combined, listGroup, context, application);
    InstallViewFilters(views_, run.combined, context, application);
    if (application)
        (void)application->FlushCollectedErrors();
    // True says that the statement ran through, not that each text made a condition; refused texts
    // show up only as reported errors.
    SetResult(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionListFilterImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionListFilterImp>);
}

// Stops at the first registration that fails, leaving the statements after it unregistered, hence
// the result must be checked.
bool RegisterListWindowStatements() {
    return XiCvActionListConfigImp::Register(kXiKwListConfigStatement) &&
           XiCvActionListWindowImp::Register(kXiKwListWindowStatement) &&
           XiCvActionListFilterImp::Register(kXiKwListFilterStatement);
}
