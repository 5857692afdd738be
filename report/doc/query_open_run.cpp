// The views of a Query Open line and its part in a run: preparing the view
// and the filter, checking names and required children, and the query of
// each pass.

#include <string>

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/key.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/aggregate.h"
#include "db/views/view.h"
#include "report/doc/expression_parser.h"
#include "report/doc/line_group.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_queries.h"
#include "report/expr/leaf_nodes.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/selection_view.h"
#include "script/model/action_expression.h"
#include "script/model/expr_parser.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"

namespace {

// Turns the properties of a Query Open line into a view, and that view into a query for each pass.
// Prepare drives the first half: MakeView builds by style, the report's own view for the name may
// take its place, the filters are joined and put on the view, and the names and required children
// are checked. Step and OpenAsRequiredChild need the view_ that Prepare leaves and get their query
// from MakeQuery. The group's list of open query names is shared state: lines add their names to
// it, and a name already there is refused. Failures reach the user through the line's error text.
constexpr int32_t kKwViewDefinition = 2145;

std::string Std(const XiString& text) {
    return std::string(text.c_str(), static_cast<size_t>(text.GetLength()));
}

std::string TrimStd(const std::string& text) {
    return Std(XiRwTrimBlanks(XiString(text.c_str())));
}

// Gives the text of the first error and ignores later ones. An empty result means that nothing was
// reported, which callers use to choose a message of their own.
XiString GroupText(const XiErrorGroupImp& group) {
    return group.GetErrorCount() > 0 ? group.GetErrorAt(0)->GetMessage() : XiString();
}

// The text of a system expression in script form.
XiString ScriptText(const XiExpr& expression) {
    // An unset expression gives an empty text, which Prepare takes to mean that there is no filter
    // to join.
    XiString text;
    if (expression.IsSet())
        expression->ToTextAs(text, 0);
    return text;
}

// A deep copy of the expression whose names are resolved again in the
// group's context, so that its text names what the group's rows call them.
XiExpr ResolvedCopy(const XiExpr& expression, const XiDbRowGroup& group) {
    // The expression must be set, since it is cloned without a test. Working on the clone leaves
    // the source expression bound as it was; an unset group skips the rebinding and gives the
    // plain copy.
    XiExpr copy;
    expression->Clone(copy);
    if (copy.IsSet() && group.IsSet())
        copy->Rebind(XiExprContext(group->GetContext()));
    return copy;
}

// The argument text read as a script expression and bound in the scope;
// empty when it does not read or bind, with the first error in error.
XiExpr ParseScriptExpression(const XiString& text, const XiResScope& scope, XiString& error) {
    // One error group serves both reading and binding, so the caller gets the first error of
    // whichever stage failed. The result can be empty while the error is empty too, for instance
    // when the text holds no token and nothing was reported; callers have to test both.
    const auto errors = XiMake<XiErrorGroupImp>();
    auto stream = XiMake<XiResStringStreamImp>(text, XiError(errors));
    XiExpr defined;
    if (stream->NextToken())
        stream->BuildExpression(defined, XiResScope(), false, true, XiString());
    if (errors->GetErrorCount() > 0 || defined.IsEmpty()) {
        error = GroupText(*errors);
        return XiExpr();
    }
    ActionExpression argument;
    argument.Defined = defined;
    argument.ErrorReceiver = XiError(errors);
    // Binding may return true and still have reported errors, so the group is tested as well
    // before the bound form is handed out.
    if (!argument.Bind(scope, XiHandle<XiExprParserImp>(new XiResExprParserImp(scope, false))) ||
        errors->GetErrorCount() > 0) {
        error = GroupText(*errors);
        return XiExpr();
    }
    return argument.Bound;
}

} // namespace

int32_t XiRwFindDirectChild(const XiRwReportLineGroupImp& group, int32_t from, const XiString& name,
                        XiRwReportQueryOpenImp*& found) {
    // Cleared first, so that each failing return leaves found null.
    found = nullptr;
    int32_t depth = 0;
    XiString lineName;
    // The depth is counted from just inside the block of the line at from. With the lines Open A,
    // Close, Close after it, the depth goes 1, 0, -1, and the last step ends the scan because the
    // block itself has been closed.
    for (int32_t i = from + 1; i < group.GetLineCount() && depth >= 0; ++i) {
        XiRwReportLineImp* line = group.LineAt(i);
        switch (line->GetKind()) {
        case kRwLineQueryOpen:
            // Raised before the name is compared, so a direct child is met at depth 1. A Query
            // Open line within a section of the block is met at depth 2 and counts as not direct.
            ++depth;
            line->GetQueryName(lineName);
            if (lineName.Equals(name)) {
                // The first line with the name decides: if it sits deeper, the scan ends with 826
                // even when a direct child of that name follows. The kind test guards the cast
                // below.
                if (depth != 1 || !line->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()))
                    return kXiRwMsgChildNotDirect;
                found = static_cast<XiRwReportQueryOpenImp*>(line);
                return 0;
            }
            break;
        case kRwLineQueryClose:
            --depth;
            break;
        case kRwLineSectionOpen:
            ++depth;
            break;
        default:
            break;
        }
    }
    return kXiRwMsgNoChild;
}

void XiRwInsertInLineOrder(XiPtrArray& lines, const XiRwReportLineGroupImp& group, XiRwReportLineImp* line) {
    const int32_t at = group.IndexOf(line);
    int32_t slot = lines.GetCount();
    for (int32_t i = 0; i < lines.GetCount(); ++i)
        if (group.IndexOf(static_cast<XiRwReportLineImp*>(lines.At(i))) > at) {
            slot = i;
            break;
        }
    lines.InsertAt(line, slot);
}

// ---------------------------------------------------------------------------
// Aggregate texts

bool XiRwReportQueryOpenImp::ParseAggregate(const XiString& aggregate, int32_t& function, XiString& result,
                                                XiString& argument, XiString& errorText, const XiString& from,
                                                const XiString& to) const {
    // For "{ Sum ( Amt ) Total }" the function becomes 0, the argument "Amt" and the result name
    // "Total". The outputs are filled step by step, so after a false return they may be partly set
    // and must not be used.
    const std::string text = Std(aggregate);
    if (text.empty() || text.front() != '{' || text.back() != '}' || text.size() < 2) {
        LookupString(errorText, kXiRwMsgAggregateBraces, aggregate);
        return false;
    }
    const std::string inner = text.substr(1, text.size() - 2);
    // The first opening and the last closing parenthesis enclose the argument, so calls inside it
    // stay whole: "{sum(f(a))T}" gives the argument "f(a)".
    const size_t open = inner.find('(');
    const size_t close = inner.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        LookupString(errorText, kXiRwMsgAggregateParentheses, aggregate);
        return false;
    }
    XiString name(TrimStd(inner.substr(0, open)).c_str());
    // Function names are matched in lower case, so "SUM" and "Sum" are the same; the result name
    // and the argument keep their case.
    name.MakeLower();
    result = XiString(TrimStd(inner.substr(close + 1)).c_str());
    std::string body = TrimStd(inner.substr(open + 1, close - open - 1));
    // The position in this table is the function code passed on to the aggregate, so reordering
    // the names changes what existing lines compute.
    static const char* const names[] = {"sum", "average", "minimum", "maximum", "count"};
    function = -1;
    for (int32_t i = 0; i < 5; ++i)
        if (name == names[i])
            function = i;
    if (function < 0) {
        LookupString(errorText, kXiRwMsgAggregateFunction, name);
        return false;
    }
    const std::string replaced = Std(from), replacement = Std(to);
    if (!replaced.empty() && !replacement.empty() && replaced != replacement) {
        // The search goes on behind the inserted text. Replacing "Cust" by "Customer" in
        // "Cust.Amt" gives "Customer.Amt" and continues at position 8; searching again from 0
        // would find "Cust" inside the replacement and never end. The match is plain text, so it
        // also hits inside longer names.
        for (size_t at = body.find(replaced); at != std::string::npos;
             at = body.find(replaced, at + replacement.size())) {
            body.replace(at, replaced.size(), replacement);
        }
    }
    argument = XiString(body.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Views

bool XiRwReportQueryOpenImp::MakeOrder(const XiString& list, const XiDbRowGroupImp& group, bool retryByRow,
                                       XiDbSortOrder& out) {
    XiStringArray names{10};
    XiRwSplitNames(list, names);
    // The caller's order is replaced at once. After a false return it holds the columns resolved
    // up to the failing name, so it is not to be used then.
    out = XiMake<XiDbSortOrderImp>();
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        const XiString& name = names.At(i);
        auto errors = XiMake<XiErrorGroupImp>();
        XiHandle<XiDbArrayPositionImp> position = group.ResolveColumn(name, false, XiError(errors));
        const std::string text = Std(name);
        const size_t point = text.find('.');
        if (position.IsEmpty() && retryByRow && point != std::string::npos && group.GetAccessRowCount() > 0) {
            // The part before the first point is exchanged for the access row's name: with a first
            // access row Q, "Orders.Amt" is tried again as "Q.Amt". The new error group drops the
            // message of the first attempt, so a reported error belongs to the second one.
            const std::string again = Std(group.AccessRowAt(0)->GetName()) + "." + text.substr(point + 1);
            errors = XiMake<XiErrorGroupImp>();
            position = group.ResolveColumn(XiString(again.c_str()), false, XiError(errors));
        }
        if (position.IsEmpty()) {
            // The resolver's own message is preferred, being more exact; the general message about
            // the missing column is used when the resolver reported nothing.
            const XiString resolverText = GroupText(*errors);
            if (!resolverText.IsEmpty())
                SetErrorText(resolverText);
            else
                Fail(kXiRwMsgNoColumn, name);
            return false;
        }
        (void)out->AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, false));
    }
    return true;
}

XiHandle<XiDbViewImp> XiRwReportQueryOpenImp::MakeAggregateView(XiDbTableImp& table, const XiString& queryName,
                                                                const XiHandle<XiCvContextImp>&) {
    // Builds in the order that the names depend on: the access row under the query name, then the
    // grouping columns and aggregate arguments resolved against its group, then the view, and last
    // the sort order resolved against the view's own rows.
    auto arguments = XiMake<XiDbAggregateViewArgsImp>();
    arguments->name = queryName;
    arguments->tableName = table.GetName();
    auto group = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(queryName, table));
    arguments->rowGroup = group;
    XiStringArray names{10};
    XiRwSplitNames(GetText(kRwQueryGroupBy), names);
    if (names.GetCount() == 0) {
        Fail(kXiRwMsgNoGroupBy);
        return XiHandle<XiDbViewImp>();
    }
    if (!MakeOrder(GetText(kRwQueryGroupBy), *group, false, arguments->groupBy))
        return XiHandle<XiDbViewImp>();
    XiRwSplitNames(GetText(kRwQueryAggregates), names);
    if (names.GetCount() == 0) {
        Fail(kXiRwMsgNoAggregates);
        return XiHandle<XiDbViewImp>();
    }
    arguments->aggregates = XiMake<XiDbAggregateListImp>();
    // The arguments bind in the context of the source group, so they read columns of the table's
    // rows, not results of the aggregates.
    const XiResScope scope(group->GetContext());
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        int32_t function = 0;
        XiString result, argument, error;
        // Both replacement texts are empty, so the argument is taken as written.
        if (!ParseAggregate(names.At(i), function, result, argument, error, XiString(), XiString())) {
            SetErrorText(error);
            return XiHandle<XiDbViewImp>();
        }
        XiExpr bound;
        // An aggregate may do without an argument: "{count()N}" leaves the bound expression empty
        // and is accepted.
        if (!argument.IsEmpty()) {
            bound = ParseScriptExpression(argument, scope, error);
            if (!error.IsEmpty()) {
                SetErrorText(error);
                return XiHandle<XiDbViewImp>();
            }
            // Reached when the text gave no expression and no error was reported, so a message
            // naming the argument is set here.
            if (bound.IsEmpty()) {
                Fail(kXiRwMsgNoArgument, argument);
                return XiHandle<XiDbViewImp>();
            }
        }
        arguments->aggregates->Add(XiMake<XiDbAggregateImp>(result, function, bound, bound, false));
    }
    XiHandle<XiCvContextImp> parent;
    if (const XiRwReportImp* report = GetReport())
        report->GetParentContext(parent);
    auto view = XiMake<XiDbViewImp>(*arguments, table.GetDatabase(), parent.Get());
    // Has to be set before the sort order is made, which resolves its names in this group. SortBy
    // may name an aggregate's source by its table; the retry in MakeOrder then looks under the
    // view's first access row.
    rowGroup_ = view->GetRowGroup();
    if (!GetText(kRwQuerySortBy).IsEmpty()) {
        XiDbSortOrder order;
        if (!MakeOrder(GetText(kRwQuerySortBy), *rowGroup_, true, order))
            return XiHandle<XiDbViewImp>();
        view->SetSortOrder(order);
    }
    return view;
}

XiHandle<XiDbViewImp> XiRwReportQueryOpenImp::MakeView(const XiHandle<XiRwReportConsumerImp>&,
                                                       const XiHandle<XiCvContextImp>& context) {
    const auto errors = XiMake<XiErrorGroupImp>();
    const int16_t style = GetStyle();
    const XiString queryName = GetText(kRwQueryQueryName);
    XiDbTableImp* table = nullptr;
    XiDbIndex index;
    // Script and Template views bring their own source, so table and index names are not looked at
    // for them. Aggregate lines pass the same checks as Standard ones and so need an existing
    // index name too.
    if (style != kRwStyleScript && style != kRwStyleTemplate) {
        bool noDatabase = false;
        table = ResolveTable(noDatabase);
        if (noDatabase) {
            Fail(kXiRwMsgNoDatabase);
            return XiHandle<XiDbViewImp>();
        }
        if (!table) {
            Fail(kXiRwMsgNoTable);
            return XiHandle<XiDbViewImp>();
        }
        if (GetText(kRwQueryTableName).IsEmpty()) {
            Fail(kXiRwMsgNoTableName);
            return XiHandle<XiDbViewImp>();
        }
        const XiString indexName = GetText(kRwQueryIndexName);
        if (indexName.IsEmpty()) {
            Fail(kXiRwMsgNoIndexName);
            return XiHandle<XiDbViewImp>();
        }
        table->FindIndex(index, indexName);
        if (index.IsEmpty()) {
            Fail(kXiRwMsgNoIndex, indexName);
            return XiHandle<XiDbViewImp>();
        }
    }
    XiHandle<XiDbViewImp> view;
    switch (style) {
    case kRwStyleStandard:
        view = XiMake<XiDbViewImp>(*table);
        view->SetName(queryName);
        rowGroup_ = view->GetRowGroup();
        // The order is kept aside and not put on the view here, because Prepare may still exchange
        // the view for one derived from the report's. MakeQuery puts it on whichever view is in
        // place at the first pass. "Primary" needs no order of its own.
        if (GetText(kRwQueryIndexName) != "Primary")
            pendingSortOrder_ = index->MakeSortOrder(0);
        break;
    case kRwStyleAggregate:
        view = MakeAggregateView(*table, queryName, context);
        if (view.IsEmpty())
            return view;
        break;
    case kRwStyleScript:
    case kRwStyleTemplate:
        // An empty view is handed straight back; any message has been set by the method called,
        // and a blank view text or an unknown template sets none.
        view = style == kRwStyleScript ? MakeScriptView(context, errors) : MakeTemplateView(context);
        if (view.IsEmpty())
            return view;
        rowGroup_ = view->GetRowGroup();
        // The name in the view definition replaces the line's own, so later reads of the property,
        // as in ParseFilter and Step, get the view's name.
        SetText(kRwQueryQueryName, view->GetName());
        break;
    default: {
        // No style to build: the line has no view, and the preparation
        // stops here rather than binding nothing.
        XiString text;
        text.Format("Unknown query style %d.", static_cast<int32_t>(style));
        SetErrorText(text);
        return XiHandle<XiDbViewImp>();
    }
    }
    view->Bind(XiResScope(context));
    // MakeScriptView is the one callee given this group, so for the other styles it is empty here.
    // It catches what was reported after that method's own last test.
    if (errors->GetErrorCount() > 0) {
        SetErrorText(GroupText(*errors));
        return XiHandle<XiDbViewImp>();
    }
    return view;
}

XiHandle<XiDbViewImp> XiRwReportQueryOpenImp::MakeScriptView(const XiHandle<XiCvContextImp>& context,
                                                             const XiHandle<XiErrorGroupImp>& errors) {
    XiHandle<XiResCompositePropertyImp> schema;
    XiRwGetViewDefinitionSchema(schema);
    const XiString text = XiRwTrimBlanks(GetText(kRwQueryViewString));
    if (text.IsEmpty())
        return XiHandle<XiDbViewImp>();
    const XiResScope scope(context);
    // Stream, parser and reader are stacked on each other and report to the same group, so one
    // test afterwards covers all three.
    auto stream = XiMake<XiResStringStreamImp>(text, XiError(errors));
    auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
    auto reader = XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(schema), scope, XiError(errors),
                                        nullptr, 0, 1, 1);
    if (errors->GetErrorCount() > 0) {
        SetErrorText(GroupText(*errors));
        return XiHandle<XiDbViewImp>();
    }
    // The text must start with a view definition; any other first node, or none, is refused before
    // the view is created from the reader.
    if (!reader->Next() || reader->GetKeywordId() != kKwViewDefinition) {
        Fail(kXiRwMsgNotAView);
        return XiHandle<XiDbViewImp>();
    }
    // Stays empty for a line without a report, and the view is then created with a null database.
    XiHandle<XiDbDatabaseImp> database;
    if (const XiRwReportImp* report = GetReport())
        report->GetCurrentDatabase(database);
    XiHandle<XiDbViewImp> view = XiDbViewImp::Create(*reader, scope, database.Get());
    if (errors->GetErrorCount() > 0 || view.IsEmpty()) {
        SetErrorText(GroupText(*errors));
        return XiHandle<XiDbViewImp>();
    }
    view->Bind(scope);
    return view;
}

XiHandle<XiDbViewImp> XiRwReportQueryOpenImp::MakeTemplateView(const XiHandle<XiCvContextImp>& context) {
    XiHandleBase found;
    XiDbContextImp::FindViewDefinitionFor(found, context.Get(), GetText(kRwQueryTemplateName));
    // The lookup may give nothing or an object of another kind, so the kind is tested before the
    // cast.
    if (!found.HoldsKind<XiDbViewImp>())
        return XiHandle<XiDbViewImp>();
    const auto* source = static_cast<const XiDbViewImp*>(found.Get());
    return source->CreateSubView(GetText(kRwQueryPrefix), GetText(kRwQuerySuffix));
}

// ---------------------------------------------------------------------------
// Preparing and stepping

XiExpr XiRwReportQueryOpenImp::ParseFilter(const XiHandle<XiRwReportConsumerImp>& consumer,
                                           const XiString& text, XiString* error) {
    // The report handle stays empty when the line has no owner. The line's index goes to the
    // parser along with it, so the text is read as standing at this line.
    XiHandle<XiRwReportImp> report;
    if (GetOwner())
        GetOwner()->GetReport(report);
    const XiRwExpr parsed = XiRwExprParser::Parse(text, report, consumer, IndexInGroup());
    // The parser can fail in two ways, by an empty result or by an error node that carries the
    // message. The error string is written on failure alone, so a caller that tests it must pass
    // it in empty.
    if (parsed.IsEmpty() || parsed.HoldsKind<XiRwExprErrorImp>()) {
        if (error)
            *error = parsed.IsSet() ? parsed->GetErrorText() : XiString("Malformed expression");
        return XiExpr();
    }
    return parsed->MakeFilterExpr(GetText(kRwQueryQueryName));
}

bool XiRwReportQueryOpenImp::Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                                     const XiHandle<XiCvContextImp>& context) {
    XiRwReportImp* report = GetReport();
    if (!report)
        return false;
    const XiString queryName = GetText(kRwQueryQueryName);
    // The last preparation's row group and order go first, since MakeView sets the order for just
    // some lines; a leftover one would sort the new view.
    rowGroup_.Reset();
    pendingSortOrder_.Reset();
    view_ = MakeView(consumer, context);
    if (view_.IsEmpty())
        return false;

    // The report may already hold a view under this query name. It then supplies the rows,
    // provided that it reads the same table and agrees on having aggregates.
    XiHandle<XiDbViewImp> reportView;
    report->FindView(reportView, queryName);
    XiString filterText = XiRwTrimBlanks(GetText(kRwQueryFilterString));
    XiString baseText;
    if (reportView.IsSet()) {
        const XiDbTableImp* own = view_->GetTable();
        const XiDbTableImp* other = reportView->GetTable();
        if (own != other) {
            Fail(kXiRwMsgOtherTable, queryName, own ? own->GetName() : XiString(),
                 other ? other->GetName() : XiString());
            return false;
        }
        if (view_->HasAggregates() != reportView->HasAggregates()) {
            Fail(kXiRwMsgAggregatesDiffer, queryName);
            return false;
        }
        // A Script line has its filter in the view text, so that one takes the place of
        // FilterString. It must be read now, before the next step lets the line's own view go.
        if (GetStyle() == kRwStyleScript)
            filterText = ScriptText(view_->GetFilter());
        view_ = reportView->CreateSubView(XiString(), XiString());
        view_->Bind(XiResScope(context));
        // The row group has to follow the exchange of the view; the old one belongs to the view
        // just dropped, and the scope and the queries below would read the wrong rows.
        rowGroup_ = view_->GetRowGroup();
        // The filters a list puts on its selection are not the report's.
        if (reportView->GetFixedFilter().IsSet() && !reportView.HoldsKind<XiCvListSelectionViewImp>())
            baseText = ScriptText(ResolvedCopy(reportView->GetFixedFilter(), reportView->GetRowGroup()));
    }
    const auto errors = XiMake<XiErrorGroupImp>();
    // Done after the possible exchange above, so that the scope gets the final view and row group.
    context->PushRowScope(rowGroup_, view_, XiDbClient(), XiError(errors), XiResAction());
    if (errors->GetErrorCount() > 0) {
        SetErrorText(GroupText(*errors));
        return false;
    }
    // The two filters are joined as text and parsed once. The parentheses keep each part whole: "A
    // || B" with "C" gives "(A || B) && (C)", whereas without them the && would take just B and C.
    XiString combined;
    if (filterText.IsEmpty())
        combined = baseText;
    else if (baseText.IsEmpty())
        combined = filterText;
    else
        combined.Format("(%s) && (%s)", baseText.c_str(), filterText.c_str());
    if (!combined.IsEmpty()) {
        XiString error;
        const XiExpr filter = ParseFilter(consumer, combined, &error);
        // Failure is judged by the message and not by the returned filter, which may be empty
        // without an error.
        if (!error.IsEmpty()) {
            SetErrorText(error);
            return false;
        }
        view_->SetFilter(filter);
    }
    // The filter now sits on the view; text left here would make MakeQuery parse a second filter
    // for each pass.
    filterText_ = XiString();

    if (queryName.IsEmpty()) {
        Fail(kXiRwMsgNoQueryName);
        return false;
    }
    for (int32_t i = 0; i < queryName.GetLength(); ++i) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char above 127 can have. "Orders_1" and "Db.Orders" pass, "My Orders" does not.
        const auto c = static_cast<unsigned char>(queryName[i]);
        if (!(std::isalnum(c) || c == '_' || c == '.')) {
            Fail(kXiRwMsgBadQueryName);
            return false;
        }
    }
    XiStringArray& names = GetOwner()->QueryNames();
    if (names.Find(queryName) >= 0) {
        Fail(kXiRwMsgQueryOpen);
        return false;
    }
    // Added before the children are resolved, so a line that names itself as a required child is
    // refused as already open.
    names.Append(queryName);
    return ResolveRequiredChildren();
}

bool XiRwReportQueryOpenImp::ResolveRequiredChildren() {
    XiRwSplitNames(GetText(kRwQueryRequiredChildren), requiredChildNames_);
    // Preparation can be repeated, and these are plain pointers into the line list, so the old
    // ones are dropped before new ones are collected.
    requiredChildren_.RemoveAll();
    const XiRwReportLineGroupImp& group = *GetOwner();
    const int32_t here = group.IndexOf(this);
    const XiStringArray& names = GetOwner()->QueryNames();
    const XiCvApplication* application = XiCvApplication::Get();
    // Without an application object the option counts as off, and a required child that has
    // required children itself is then refused.
    const bool childrenMayHaveChildren = application && application->GetRequiredChildrenOption();
    for (int32_t n = 0; n < requiredChildNames_.GetCount(); ++n) {
        const XiString& name = requiredChildNames_.At(n);
        if (names.Find(name) >= 0) {
            Fail(kXiRwMsgChildOpen);
            return false;
        }
        XiRwReportQueryOpenImp* child = nullptr;
        if (const int32_t failure = XiRwFindDirectChild(group, here, name, child); failure != 0) {
            Fail(failure);
            return false;
        }
        if (!childrenMayHaveChildren && !child->GetText(kRwQueryRequiredChildren).IsEmpty()) {
            Fail(kXiRwMsgChildHasChildren);
            return false;
        }
        // Kept in line order whatever the order of the names in the property, so
        // CheckRequiredChildren tries the children as they stand in the report.
        XiRwInsertInLineOrder(requiredChildren_, group, child);
    }
    return true;
}

// Opens one pass: the name goes on the list of open queries, a new query is made and kept in
// query_, and the report opens it before the base class steps on. query_ is set ahead of
// OpenQuery, so GetCurrentQuery already answers during the opening.
bool XiRwReportQueryOpenImp::Step(const XiHandle<XiRwReportConsumerImp>& consumer) {
    GetOwner()->QueryNames().Append(GetText(kRwQueryQueryName));
    query_ = MakeQuery(consumer, true);
    if (query_.IsEmpty())
        return false; // not prepared: there is no view to walk
    const XiHandle<XiRwQueryImp> held = query_; // the first fetch may release it
    GetReport()->OpenQuery(held, consumer);
    return XiRwReportLineImp::Step(consumer);
}

XiHandle<XiRwQueryImp> XiRwReportQueryOpenImp::MakeQuery(const XiHandle<XiRwReportConsumerImp>& consumer,
                                                         bool) {
    if (view_.IsEmpty())
        return XiHandle<XiRwQueryImp>();
    // A pass reads the rows once, forward, as they stand when it opens:
    // the view reads through its range instead of keeping the records.
    view_->SetUpdatesSuspended(true);
    view_->Invalidate();
    // Applied once, at the first pass after a preparation; the view keeps the order, so later
    // passes need no second setting.
    if (pendingSortOrder_.IsSet()) {
        view_->SetSortOrder(pendingSortOrder_);
        pendingSortOrder_.Reset();
    }
    // Usually stays empty, as Prepare empties the text and the view carries the filter. A text
    // that does not parse is passed over without a message and gives a query with no extra filter.
    XiExpr filter;
    if (!filterText_.IsEmpty())
        filter = ParseFilter(consumer, filterText_, nullptr);
    XiHandle<XiRwReportImp> report;
    GetOwner()->GetReport(report);
    return XiMake<XiRwQueryFilterImp>(report, filter, view_, XiDbRowGroup(rowGroup_), view_->GetName(),
                                      GetFlag(kRwQueryForceOutputFlag), this);
}

// Stops at the first child without a row, so the children after it are not opened for this row. A
// line without required children passes. The cast relies on ResolveRequiredChildren being what
// fills the array.
bool XiRwReportQueryOpenImp::CheckRequiredChildren(const XiHandle<XiRwReportConsumerImp>& consumer) {
    for (int32_t i = 0; i < requiredChildren_.GetCount(); ++i)
        if (!static_cast<XiRwReportQueryOpenImp*>(requiredChildren_.At(i))->OpenAsRequiredChild(consumer))
            return false;
    return true;
}

bool XiRwReportQueryOpenImp::OpenAsRequiredChild(const XiHandle<XiRwReportConsumerImp>& consumer) {
    XiStringArray& names = GetOwner()->QueryNames();
    // The name is on the list just for the making and the first fetch. Removing the last entry is
    // right as long as the fetch leaves the list as it found it.
    names.Append(GetText(kRwQueryQueryName));
    query_ = MakeQuery(consumer, true);
    // A child that has no view gets no query and counts as having no row, so the parent's row
    // fails the check. The query stays in query_ until it is released or replaced.
    const bool found = query_.IsSet() && query_->Fetch(consumer);
    names.RemoveAt(names.GetCount() - 1);
    return found;
}

XiExpr XiRwReportQueryOpenImp::MakeFilterExpression(const XiHandle<XiRwReportConsumerImp>& consumer) {
    // Covers the line's own FilterString alone; the report view's fixed filter, which Prepare
    // joins in, is not part of the result.
    const XiString text = XiRwTrimBlanks(GetText(kRwQueryFilterString));
    if (text.IsEmpty())
        return XiExpr();
    return ParseFilter(consumer, text, nullptr);
}
