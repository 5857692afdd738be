// The SELECT statement of a range over an SQL table, and the outer joins of
// its linked rows in the form of each dialect.

#include "db/odbc/sql_select.h"

#include <cassert>
#include <cctype>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/table.h"
#include "db/odbc/driver_manager.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/sql_table.h"
#include "db/views/aggregate.h"
#include "db/views/view.h"
#include "script/model/action_errors.h"
#include "script/model/variable_context.h"

namespace {

// Writes the SELECT statement of a range. The constructor takes the arguments apart and rewrites
// the filter into a form SQL can express; BuildSelect then appends the select list, FROM, WHERE,
// GROUP BY and ORDER BY. The join flags decide whether linked rows appear as LEFT JOIN text, as
// OUTER text or as link conditions in the filter. Rows that the user's filter constrains are
// cleared in unreferenced_, which later tells outer links from plain ones. Conditions on search
// rows move from the filter into searchConditions_ and return as IN subqueries.
constexpr int32_t kNoteCode = 106;
constexpr int32_t kMsgFilterNotSql = 686; // the filter's script text

// Gives an empty handle for an empty expression and for an index past the last child; the loops
// over children stop on that.
XiExpr Child(const XiExpr& e, int32_t i) {
    XiExpr child;
    if (e.IsSet())
        e->GetChild(child, i);
    return child;
}

// An empty expression is not a leaf, so a missing operand is never wrapped in a comparison.
bool IsLeaf(const XiExpr& e) {
    return e.IsSet() && Child(e, 0).IsEmpty();
}

bool IsLiteral(const XiExpr& e) {
    return e.IsSet() && e->IsKindOf(XiExprValueImp::StaticTypeId());
}

XiExpr LiteralOf(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}

// A constant that counts as false: Boolean false, or a whole or decimal
// number equal to 0 (a Float does not count).
bool IsFalseConstant(const XiValue& value) {
    if (value.IsEmpty())
        return false;
    switch (value->GetTypeCode()) {
    case kXiTypeBoolean:
        return !value.AsBoolean();
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return value.AsDouble() == 0.0;
    default:
        return false;
    }
}

} // namespace

// --- Construction ---------------------------------------------------------------

XiDbSqlSelectBuilder::XiDbSqlSelectBuilder(const XiDbRangeArgumentsImp& arguments)
    : rowGroup_(arguments.rowGroup), filter_(arguments.filter), sortOrder_(arguments.sortOrder) {
    grouping_ = XiDbSortOrder::Cast(arguments.firstColumns);
    // A list of another kind counts as no grouping, and the same goes for the aggregates below.
    if (grouping_.IsSet() && !grouping_->IsKindOf(XiDbSortOrderImp::StaticTypeId()))
        grouping_.Reset();
    aggregates_ = XiHandle<XiDbAggregateListImp>::Cast(arguments.secondColumns);
    if (aggregates_.IsSet() && !aggregates_->IsKindOf(XiDbAggregateListImp::StaticTypeId()))
        aggregates_.Reset();
    upperPatterns_ = arguments.IsUpperCasePatterns();
    outerKeyword_ = arguments.IsOuterKeyword();
    leftJoin_ = arguments.IsLeftJoin();
    leftOuterJoin_ = arguments.IsLeftOuterJoin();
    aggregateOrder_ = arguments.IsAggregateOrder();

    XiDbDatabaseImp* database = QueryDatabase();
    quote_.AppendChar(database ? database->GetQuoteChar() : '"');
    for (int32_t i = 0; i < arguments.links.GetCount(); ++i)
        if (arguments.links.At(i).IsSet() &&
            arguments.links.At(i).Get()->IsKindOf(XiDbNoRecordsImp::StaticTypeId()))
            noRecords_.Append(arguments.links.At(i));

    const int32_t rows = rowGroup_.IsSet() ? rowGroup_->GetAccessRowCount() : 0;
    // One entry per row of the group, where 1 means that the user's filter has not constrained the
    // row. Both vectors need their size before the filter is walked, as the walks index them by
    // row.
    unreferenced_.assign(static_cast<size_t>(rows), 1);
    searchConditions_.assign(static_cast<size_t>(rows), XiExpr());

    // A constant filter that counts as false becomes Boolean false.
    if (IsLiteral(filter_)) {
        XiValue value;
        filter_->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
        // Gives a filter such as 0 the same form as a Boolean false, so that the Boolean case
        // below handles it.
        if (IsFalseConstant(value))
            filter_ = LiteralOf(XiValue(false));
    }

    // Without a join flag the links go into the filter, after the rows the
    // user's filter constrains are marked.
    if (!leftJoin_ && !leftOuterJoin_) {
        // Has to come before the loop: once the links are in the filter, they would count as
        // references themselves, and RenderEquality would find no row left to join as outer.
        if (filter_.IsSet())
            MarkReferencedRows(filter_);
        for (int32_t r = 1; r < rows; ++r) {
            XiDbAccessRowImp* row = rowGroup_->AccessRowAt(r);
            XiDbTableImp* table = row->GetTable();
            // One statement reaches one database, so rows of another database, or of a table that
            // is not an SQL table, add no link.
            if (!table || table->GetDatabase() != database ||
                !table->IsKindOf(XiDbAbstractSqlTableImp::StaticTypeId()))
                continue;
            XiExpr link;
            row->GetCondition(link);
            if (link.IsEmpty())
                continue;
            filter_ = filter_.IsEmpty() ? link : XiExpr(new XiExprBinaryImp(kXiOpAnd, filter_, link));
        }
    }

    if (filter_.IsSet()) {
        // A lone Boolean column is not a condition in many SQL products, so a filter "paid"
        // becomes "paid = true".
        if (filter_->GetTypeCode() == kXiTypeBoolean && IsLeaf(filter_)) {
            filter_ = CompareWithBoolean(filter_, true);
        } else {
            XiExpr copy;
            // PrepareExpression replaces children in place. The copy keeps the caller's filter and
            // the rows' link conditions as they were.
            filter_->Clone(copy);
            // The filter may come out empty when its parts all concern search rows; then it adds
            // no WHERE of its own, and that is not a failure.
            filter_ = SplitSearchConditions(PrepareExpression(copy));
        }
    }

    for (int32_t i = 0; aggregates_.IsSet() && i < aggregates_->GetCount(); ++i) {
        XiExpr copy;
        if (aggregates_->At(i)->GetBound().IsSet())
            aggregates_->At(i)->GetBound()->Clone(copy);
        // An aggregate without an expression still gets an entry, so that the index here stays
        // equal to the aggregate's own.
        aggregateExpressions_.push_back(PrepareExpression(copy));
    }
}

XiDbSqlSelectBuilder::~XiDbSqlSelectBuilder() = default;

// --- Rows -------------------------------------------------------------------------

XiDbDatabaseImp* XiDbSqlSelectBuilder::QueryDatabase() const {
    // The first row's table decides which database the statement runs on. The result is null
    // without rows or without a table, and BuildSelect then gives an empty text.
    if (rowGroup_.IsEmpty() || rowGroup_->GetAccessRowCount() == 0 || !rowGroup_->AccessRowAt(0)->GetTable())
        return nullptr;
    return rowGroup_->AccessRowAt(0)->GetTable()->GetDatabase();
}

bool XiDbSqlSelectBuilder::TakesPart(int32_t r) const {
    const XiDbTableImp* table = rowGroup_->AccessRowAt(r)->GetTable();
    return table && table->GetDatabase() == QueryDatabase() &&
           table->IsKindOf(XiDbAbstractSqlTableImp::StaticTypeId());
}

// Row 0 is the root of the joins and is nobody's child. Search rows are left out because they
// appear in subqueries, not in FROM.
bool XiDbSqlSelectBuilder::IsChildOf(int32_t j, int32_t k) const {
    if (j < 1)
        return false;
    XiDbAccessRowImp* row = rowGroup_->AccessRowAt(j);
    if (row->IsSearch() || !TakesPart(j))
        return false;
    XiDbAccessRow parent;
    row->GetParent(parent);
    return parent.Get() == rowGroup_->AccessRowAt(k);
}

// An expression names a row when it is defined among the variables of that row's buffer alone; a
// row without a buffer is never named.
bool XiDbSqlSelectBuilder::NamesRow(const XiExpr& e, int32_t r) const {
    const XiDbRow& buffer = rowGroup_->AccessRowAt(r)->GetRow();
    if (e.IsEmpty() || buffer.IsEmpty())
        return false;
    return e->IsDefinedIn(XiExprContext(buffer->GetVariableContext()));
}

// Goes from the last row down, so an expression that names rows 0 and 2 gives 2; -1 means that it
// names none.
int32_t XiDbSqlSelectBuilder::HighestRowNamed(const XiExpr& e) const {
    for (int32_t r = rowGroup_->GetAccessRowCount() - 1; r >= 0; --r)
        if (NamesRow(e, r))
            return r;
    return -1;
}

bool XiDbSqlSelectBuilder::RefersToAccessRow(const XiExpr& e) const {
    return HighestRowNamed(e) >= 0;
}

// Walks down to the leaves through the operators. Each leaf clears the flag of the first unmarked
// row that it names.
void XiDbSqlSelectBuilder::MarkReferencedRows(const XiExpr& e) {
    if (e.IsEmpty())
        return;
    if (e->GetOperatorCode() != kXiOpNone) {
        for (int32_t i = 0;; ++i) {
            XiExpr child = Child(e, i);
            if (child.IsEmpty())
                return;
            MarkReferencedRows(child);
        }
    }
    const int32_t rows = rowGroup_->GetAccessRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        if (!unreferenced_[r] || !NamesRow(e, r))
            continue;
        unreferenced_[r] = 0;
        // The rows it derives from are constrained with it.
        const XiDbAccessRowImp* row = rowGroup_->AccessRowAt(r);
        // If the filter names row 2 and row 2 depends on row 1, both are cleared, so the link
        // between them is written as a plain equality.
        for (int32_t other = 0; other < rows; ++other)
            if (unreferenced_[other] && row->DependsOn(rowGroup_->AccessRowAt(other)))
                unreferenced_[other] = 0;
        return;
    }
}

// --- Preparing expressions ----------------------------------------------------------

XiExpr XiDbSqlSelectBuilder::CompareWithBoolean(const XiExpr& e, bool value) {
    // Puts a new node above the expression, which itself stays unchanged.
    return XiExpr(new XiExprBinaryImp(kXiOpEqual, e, LiteralOf(XiValue(value))));
}

XiExpr XiDbSqlSelectBuilder::Evaluated(const XiExpr& e) const {
    XiValue value;
    e->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    if (value.IsEmpty())
        value = XiValue(XiString());
    // A missing value becomes an empty text, so the statement has a literal in that place.
    return LiteralOf(value);
}

// Returns either the same node, changed in place, or a replacement, so a caller must use the
// result and pass in a copy if the original matters. What the server can answer stays an
// expression; what lives on the client is replaced by its value.
XiExpr XiDbSqlSelectBuilder::PrepareExpression(const XiExpr& e) {
    if (e.IsEmpty())
        return e;
    const int32_t code = e->GetOperatorCode();
    // "Not paid" becomes "paid = false", which needs no NOT before a bare column.
    if (code == kXiOpNot && IsLeaf(Child(e, 0)))
        return CompareWithBoolean(Child(e, 0), false);
    if (code == kXiOpAnd || code == kXiOpOr) {
        // Done before the children are prepared below, so the new comparison passes through that
        // step as well: "paid And a > 1" becomes "paid = true And a > 1".
        for (int32_t i = 0; i < 2; ++i) {
            XiExpr operand = Child(e, i);
            if (IsLeaf(operand))
                (void)e->SetChild(i, CompareWithBoolean(operand, true));
        }
    }
    // A member that names a row is a column and stays. Other members, and index expressions, mean
    // nothing to the server and are evaluated here.
    if (code == kXiOpMember || code == kXiOpIndex)
        return code == kXiOpMember && RefersToAccessRow(e) ? e : Evaluated(e);
    if (code == kXiOpNone)
        return RefersToAccessRow(e) ? e : Evaluated(e);

    for (int32_t i = 0;; ++i) {
        XiExpr child = Child(e, i);
        if (child.IsEmpty())
            break;
        (void)e->SetChild(i, PrepareExpression(child));
    }
    if (code == kXiOpLike || code == kXiOpExactly) {
        XiExpr pattern = Child(e, 1);
        if (pattern.IsSet()) {
            XiValue value;
            // The children are prepared by now, so a pattern taken from a variable is already a
            // literal and needs no context.
            pattern->Evaluate(value, XiExprContext());
            XiString text = value.IsSet() ? value.AsString() : XiString();
            // Changes the pattern of Like alone: "smi" becomes "SMI", while Exactly keeps its
            // letters as given.
            if (code == kXiOpLike && upperPatterns_) {
                std::string upper(text.c_str(), static_cast<size_t>(text.GetLength()));
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                text = XiString(upper.c_str(), static_cast<int32_t>(upper.size()));
            }
            (void)e->SetChild(1, LiteralOf(XiValue(text)));
        }
    }
    // Relies on the comparison operators having consecutive codes from kXiOpLessEqual to
    // kXiOpNotEqual.
    if (code >= kXiOpLessEqual && code <= kXiOpNotEqual) {
        // The column may stand on either side. PadToFormat checks its sides again, so the second
        // call does nothing when neither is a column.
        const XiExpr a = Child(e, 0);
        if (a.IsSet() && a->IsAccessor() && RefersToAccessRow(a) && !RefersToAccessRow(Child(e, 1)))
            PadToFormat(e, 0, 1);
        else
            PadToFormat(e, 1, 0);
    }
    return e;
}

// Brings a constant into the stored form of a column with a display format, since the server
// compares characters there. Format "00000" and value 42 join to "0000042", and the last 5
// characters give "00042". Nothing changes when the column has no format or when the constant
// names a row.
void XiDbSqlSelectBuilder::PadToFormat(const XiExpr& node, int32_t column, int32_t constant) const {
    const XiExpr c = Child(node, column), k = Child(node, constant);
    if (c.IsEmpty() || k.IsEmpty() || !c->IsAccessor() || !RefersToAccessRow(c) || RefersToAccessRow(k))
        return;
    XiHandle<XiVariableImp> variable;
    c->GetVariable(variable, XiExprContext(rowGroup_->GetContext().Get()));
    XiHandle<XiValueTypeImp> type = variable.IsSet() ? variable->GetValueType() : XiHandle<XiValueTypeImp>();
    XiString format;
    if (type.IsEmpty() || !type->GetFormat(format) || format.GetLength() == 0)
        return;
    XiValue value;
    k->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    XiString joined = format;
    if (value.IsSet())
        joined += value.AsString();
    const int32_t n = format.GetLength();
    const XiString padded(joined.c_str() + joined.GetLength() - n, n);
    (void)node->SetChild(constant, LiteralOf(XiValue(padded)));
}

// Descends through And alone, because those parts can move to another clause without changing the
// meaning; an Or that names a search row moves whole. With "a And s", where s names search row 1,
// s goes to searchConditions_[1] and a comes back.
XiExpr XiDbSqlSelectBuilder::SplitSearchConditions(const XiExpr& e) {
    if (e.IsEmpty())
        return e;
    if (e->GetOperatorCode() == kXiOpAnd) {
        const XiExpr a = SplitSearchConditions(Child(e, 0));
        const XiExpr b = SplitSearchConditions(Child(e, 1));
        if (a.IsEmpty())
            return b;
        if (b.IsEmpty())
            return a;
        return XiExpr(new XiExprBinaryImp(kXiOpAnd, a, b));
    }
    for (int32_t r = 0; r < rowGroup_->GetAccessRowCount(); ++r) {
        // The first search row named takes the whole part, even if the part names further rows.
        if (rowGroup_->AccessRowAt(r)->IsSearch() && NamesRow(e, r)) {
            AddSearchCondition(r, e);
            return XiExpr();
        }
    }
    return e;
}

void XiDbSqlSelectBuilder::AddSearchCondition(int32_t row, const XiExpr& e) {
    assert(row >= 0 && static_cast<size_t>(row) < searchConditions_.size());
    XiExpr& condition = searchConditions_[static_cast<size_t>(row)];
    // Several parts for the same row are joined with And and end up in one subquery.
    condition = condition.IsEmpty() ? e : XiExpr(new XiExprBinaryImp(kXiOpAnd, condition, e));
}

// --- Texts ----------------------------------------------------------------------------

XiString XiDbSqlSelectBuilder::Quoted(const XiString& name) const {
    // A quote character inside the name is doubled so that it does not end the name early: a"b
    // becomes "a""b".
    const char q = quote_.c_str()[0];
    XiString out;
    out.AppendChar(q);
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        if (name.c_str()[i] == q)
            out.AppendChar(q);
        out.AppendChar(name.c_str()[i]);
    }
    out.AppendChar(q);
    return out;
}

// A row outside the group gives "?" and not an index error.
XiString XiDbSqlSelectBuilder::ColumnReference(int32_t row, int32_t column) const {
    if (row < 0 || row >= rowGroup_->GetAccessRowCount())
        return XiString("?");
    const XiDbAccessRowImp* access = rowGroup_->AccessRowAt(row);
    XiString out = Quoted(access->GetName());
    out.AppendChar('.');
    const XiDbRow& buffer = access->GetRow();
    if (buffer.IsSet() && column >= 0 && column < buffer->GetColumnCount()) {
        // The column's variable carries the row's name in front.
        const XiString& name = buffer->ColumnAt(column)->GetName();
        const XiString& prefix = access->GetName();
        // For row Orders, the variable "Orders.Date" gives "Orders"."Date". The dot has to stand
        // right after the prefix, so a column named "OrdersOld" is left whole; letter case does
        // not matter.
        const bool qualified = name.GetLength() > prefix.GetLength() &&
                               name.c_str()[prefix.GetLength()] == '.' &&
                               XiString(name.c_str(), prefix.GetLength()).CompareString(prefix, true) == 0;
        out += Quoted(qualified ? XiString(name.c_str() + prefix.GetLength() + 1) : name);
    }
    return out;
}

XiString XiDbSqlSelectBuilder::ColumnReference(const XiDbArrayPositionImp& position) const {
    return ColumnReference(position.GetRowIndex(), position.GetColumnIndex());
}

XiString XiDbSqlSelectBuilder::TableText(int32_t r, bool aliasWithOwner) const {
    const XiDbAccessRowImp* row = rowGroup_->AccessRowAt(r);
    const XiDbTableImp* table = row->GetTable();
    XiString out;
    const XiString& owner = table->SqlText().GetQualifier();
    if (!owner.IsEmpty()) {
        out += Quoted(owner);
        out.AppendChar('.');
    }
    out += Quoted(table->GetName());
    // Column references use the row's name without an owner. The alias is therefore needed when
    // the row is named unlike its table, and on request when an owner stands in front:
    // "hr"."Staff" "Staff".
    if (row->GetName().NotEquals(table->GetName()) || (aliasWithOwner && !owner.IsEmpty())) {
        out.AppendChar(' ');
        out += Quoted(row->GetName());
    }
    return out;
}

XiExprTextInfo XiDbSqlSelectBuilder::SqlOptions(XiDbDatabaseImp* database) {
    return XiExprTextInfo(new XiDbSQLExprTextInfoImp(kXiTextSql, XiHandle<XiDbDatabaseImp>(database), this));
}

XiString XiDbSqlSelectBuilder::AggregateText(int32_t index, const XiExprTextInfo& options) const {
    const XiDbAggregateImp& aggregate = *aggregates_->At(index);
    const XiExpr& expression = aggregateExpressions_[static_cast<size_t>(index)];
    if (expression.IsEmpty())
        return XiString();
    // A plain count counts rows, so its expression is not written out.
    if (aggregate.GetKind() == kXiAggregateCount && !aggregate.IsDistinct())
        return XiString("COUNT(*)");
    // Indexed by the aggregate's kind, so the order must follow the kind codes. The last word is
    // reached by a distinct count alone.
    static const char* const words[] = {"SUM(", "AVG(", "MIN(", "MAX(", "COUNT(DISTINCT "};
    if (aggregate.GetKind() < 0 || aggregate.GetKind() > kXiAggregateCount)
        return XiString();
    // A display text, where there is one, takes the place of the rendered expression.
    XiString argument = aggregate.GetDisplayText();
    if (argument.IsEmpty())
        expression->ToText(argument, options);
    XiString text(words[aggregate.GetKind()]);
    text += argument;
    text += ")";
    return text;
}

XiString XiDbSqlSelectBuilder::SelectList() {
    XiString out("SELECT ");
    bool first = true;
    auto separate = [&]() {
        if (!first)
            out.AppendChar(',');
        first = false;
    };
    if (aggregates_.IsSet()) {
        // Grouping columns come first and aggregates after them, the order in which BuildQueryText
        // fills the result row and fields.
        for (int32_t i = 0; grouping_.IsSet() && i < grouping_->GetColumnCount(); ++i) {
            separate();
            out += ColumnReference(*grouping_->ColumnAt(i)->GetPosition());
        }
        const XiExprTextInfo options = SqlOptions(QueryDatabase());
        for (int32_t i = 0; i < aggregates_->GetCount(); ++i) {
            separate();
            out += AggregateText(i, options);
            out += " AS ";
            // OrderItem sorts by this same alias unless the aggregate's text is asked for.
            out += Quoted(aggregates_->At(i)->GetName());
        }
        return out;
    }
    bool anySelected = false;
    for (int32_t r = 0; r < rowGroup_->GetAccessRowCount(); ++r) {
        XiDbAccessRowImp* row = rowGroup_->AccessRowAt(r);
        if (!TakesPart(r) || row->IsSearch())
            continue;
        // A row with a field list writes its columns one by one; another row writes "name".* in
        // its place, so that both kinds can stand in one list.
        if (row->HasFieldList()) {
            anySelected = true;
            const XiDbRow& buffer = row->GetRow();
            for (int32_t c = 0; buffer.IsSet() && c < buffer->GetColumnCount(); ++c) {
                separate();
                out += ColumnReference(r, c);
            }
        } else {
            separate();
            out += Quoted(row->GetName());
            out += ".*";
        }
    }
    // When no row has a field list, the text gathered so far is dropped for the shorter form.
    return anySelected ? out : XiString("SELECT *");
}

XiString XiDbSqlSelectBuilder::OrderItem(const XiDbOrderColumnImp& column) {
    const XiDbArrayPositionImp& position = *column.GetPosition();
    const int32_t groups = grouping_.IsSet() ? grouping_->GetColumnCount() : 0;
    // In a grouped query the position counts result columns, and the row index is not used. With 2
    // grouping columns, index 1 is the second of them, and index 3 is the aggregate with k = 1.
    if (grouping_.IsSet() && groups > position.GetColumnIndex())
        return ColumnReference(*grouping_->ColumnAt(position.GetColumnIndex())->GetPosition());
    if (aggregates_.IsSet()) {
        const int32_t k = position.GetColumnIndex() - groups;
        if (k < 0 || k >= aggregates_->GetCount())
            return XiString("?");
        // Repeats the aggregate itself in ORDER BY in place of its alias.
        if (aggregateOrder_) {
            // The plain SQL form: names in double quotes, generic literals.
            return AggregateText(k, XiDbPlainSqlTextInfo(QueryDatabase()));
        }
        return Quoted(aggregates_->At(k)->GetName());
    }
    return ColumnReference(position);
}

XiString XiDbSqlSelectBuilder::BuildSelect() {
    if (rowGroup_.IsEmpty() || rowGroup_->GetAccessRowCount() == 0 || !QueryDatabase())
        return XiString();
    XiString out = SelectList();

    XiString where;
    // PrepareExpression may have reduced the filter to its value. A false one is written as a
    // comparison that no row meets, as a bare constant is not a condition in many SQL products.
    if (IsLiteral(filter_)) {
        XiValue value;
        filter_->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
        if (IsFalseConstant(value))
            where = "'T'='F'";
    }
    AppendFrom(out);
    // The flag travels through the next two calls, so that the first condition written gets WHERE
    // and the later ones AND.
    bool whereWritten = AppendFilter(out, where);
    AppendNoRecords(out, whereWritten);
    AppendSearchConditions(out, whereWritten);
    AppendGroupBy(out);
    AppendOrderBy(out);
    return out;
}

void XiDbSqlSelectBuilder::AppendFrom(XiString& out) {
    out += " FROM ";
    if (leftJoin_ || leftOuterJoin_) {
        out += JoinFromText(0);
    } else if (outerKeyword_) {
        assert(!unreferenced_.empty());
        // The first row is the one the others are joined to, so it must not be written as OUTER.
        unreferenced_[0] = 0;
        out += OuterKeywordFromText(0);
    } else {
        bool first = true;
        for (int32_t r = 0; r < rowGroup_->GetAccessRowCount(); ++r) {
            // In this form the rows stand side by side, and their links are in the WHERE part
            // since the constructor put them there.
            if (!TakesPart(r) || rowGroup_->AccessRowAt(r)->IsSearch())
                continue;
            if (!first)
                out.AppendChar(',');
            first = false;
            out += TableText(r, true);
        }
    }
}

bool XiDbSqlSelectBuilder::AppendFilter(XiString& out, XiString& where) {
    if (!filter_.IsSet())
        return false;
    // A text already chosen by BuildSelect is kept; otherwise the filter is rendered, and an empty
    // result means that it has no SQL form.
    if (where.IsEmpty())
        filter_->ToText(where, SqlOptions(QueryDatabase()));
    if (!where.IsEmpty()) {
        out += " WHERE ";
        out += where;
        return true;
    }
    // The statement would read rows the filter excludes: the
    // range is told to deliver none.
    filterFailed_ = 1;
    XiString script;
    // The note shows the filter as script, the form that can still be written when SQL cannot.
    filter_->ToText(script, XiExprTextInfo(new XiExprTextInfoImp(kXiTextScript, true)));
    XiString note;
    LookupString(note, kMsgFilterNotSql, script);
    ReportActionNote(kNoteCode, note);
    // The database is not null here, as BuildSelect has tested it before the first piece is
    // written.
    if (QueryDatabase()->Options().IsDebug())
        LogLongText(note);
    return false;
}

void XiDbSqlSelectBuilder::AppendNoRecords(XiString& out, bool& whereWritten) {
    // Keeps the rows without a partner in another table, as in "Customers"."No" NOT IN ( SELECT
    // "CustNo" FROM "Orders" ).
    for (int32_t i = 0; i < noRecords_.GetCount(); ++i) {
        const auto* condition = noRecords_.AtAs<XiDbNoRecordsImp>(i);
        out += whereWritten ? " AND " : " WHERE ";
        whereWritten = true;
        if (!condition->firstRow.IsEmpty()) {
            out += Quoted(condition->firstRow);
            out.AppendChar('.');
        }
        out += Quoted(condition->firstColumn);
        out += " NOT IN ( SELECT ";
        out += Quoted(condition->secondColumn);
        out += " FROM ";
        out += Quoted(condition->secondRow);
        out += " ) ";
    }
}

// Each search row with conditions becomes one subquery, so it filters the result without adding
// columns to it or repeating its rows.
void XiDbSqlSelectBuilder::AppendSearchConditions(XiString& out, bool& whereWritten) {
    assert(searchConditions_.size() == static_cast<size_t>(rowGroup_->GetAccessRowCount()));
    for (int32_t r = 0; r < rowGroup_->GetAccessRowCount(); ++r) {
        const XiExpr& condition = searchConditions_[static_cast<size_t>(r)];
        if (condition.IsEmpty())
            continue;
        XiDbAccessRowImp* row = rowGroup_->AccessRowAt(r);
        out += whereWritten ? " AND " : " WHERE ";
        whereWritten = true;
        XiString outer, inner;
        row->GetQualifiedSearchText(outer);
        row->GetSearchText(inner);
        out += "(";
        out += outer;
        out += ") IN (SELECT ";
        out += inner;
        out += " FROM ";
        // No extra alias is asked for, so one is written only when the row and its table have
        // different names.
        out += TableText(r, false);
        out += " WHERE ";
        XiString text;
        condition->ToText(text, SqlOptions(row->GetTable() ? row->GetTable()->GetDatabase() : nullptr));
        out += text;
        out += ")";
    }
}

void XiDbSqlSelectBuilder::AppendGroupBy(XiString& out) {
    if (!grouping_.IsSet() || grouping_->GetColumnCount() <= 0)
        return;
    out += " GROUP BY ";
    // The same references as in the select list, since SQL wants the plain columns of a grouped
    // query to be grouping columns.
    for (int32_t i = 0; i < grouping_->GetColumnCount(); ++i) {
        if (i > 0)
            out.AppendChar(',');
        out += ColumnReference(*grouping_->ColumnAt(i)->GetPosition());
    }
}

void XiDbSqlSelectBuilder::AppendOrderBy(XiString& out) {
    // Without order columns the clause is left out, and the server chooses the order of the rows.
    if (!sortOrder_.IsSet() || sortOrder_->GetColumnCount() <= 0)
        return;
    out += " ORDER BY ";
    for (int32_t i = 0; i < sortOrder_->GetColumnCount(); ++i) {
        if (i > 0)
            out.AppendChar(',');
        out += OrderItem(*sortOrder_->ColumnAt(i));
        if (sortOrder_->ColumnAt(i)->IsDescending())
            out += " DESC";
    }
}

// --- Joins --------------------------------------------------------------------------------

XiString XiDbSqlSelectBuilder::JoinFromText(int32_t k) {
    // The row's own text collects its children, one pair of brackets for each. Row A with children
    // B and C gives ((A LEFT JOIN B ON b) LEFT JOIN C ON c). LEFT JOIN wins when both flags are
    // set.
    const char* keyword = leftJoin_ ? " LEFT JOIN " : " LEFT OUTER JOIN ";
    XiString text = TableText(k, true);
    for (int32_t j = k + 1; j < rowGroup_->GetAccessRowCount(); ++j) {
        if (!IsChildOf(j, k))
            continue;
        XiString joined("(");
        joined += text;
        joined += JoinFromText(j);
        joined += ")";
        text = joined;
    }
    // The root has no link, so it returns without keyword and ON part.
    if (k == 0)
        return text;
    XiDbAccessRowImp* row = rowGroup_->AccessRowAt(k);
    XiExpr link;
    row->GetCondition(link);
    XiString condition;
    if (link.IsSet()) {
        // The link belongs to the row and serves later statements too, so a copy is prepared.
        XiExpr copy;
        link->Clone(copy);
        copy = PrepareExpression(copy);
        copy->ToText(condition, SqlOptions(row->GetTable()->GetDatabase()));
    }
    XiString out(keyword);
    out += text;
    out += " ON ";
    out += condition;
    return out;
}

// Writes a row and its descendants as nested OUTER terms. If B hangs on A and C on B, and the
// filter names neither B nor C, the result is A,OUTER(B,OUTER C).
XiString XiDbSqlSelectBuilder::OuterKeywordFromText(int32_t k) {
    XiString text;
    if (k != 0)
        text.AppendChar(',');
    bool children = false;
    if (k != 0) {
        for (int32_t j = 1; j < rowGroup_->GetAccessRowCount(); ++j) {
            XiDbAccessRow parent;
            rowGroup_->AccessRowAt(j)->GetParent(parent);
            if (parent.Get() == rowGroup_->AccessRowAt(k))
                children = true;
        }
    }
    // A row that the filter constrains is joined plainly, because the filter would drop its
    // unmatched rows in any case.
    const bool outer = unreferenced_[static_cast<size_t>(k)] != 0;
    if (outer)
        text += children ? "OUTER(" : "OUTER ";
    text += TableText(k, true);
    for (int32_t j = k + 1; j < rowGroup_->GetAccessRowCount(); ++j)
        if (IsChildOf(j, k))
            text += OuterKeywordFromText(j);
    if (children && outer)
        text += ")";
    return text;
}

void XiDbSqlSelectBuilder::RenderEquality(XiString& out, const XiExpr& node, const XiExprTextInfo& info) {
    // In these forms the FROM part already says which joins are outer, so an equality stays an
    // equality.
    if (outerKeyword_ || leftJoin_ || leftOuterJoin_) {
        node->RenderText(out, info);
        return;
    }
    const XiExpr a = Child(node, 0), b = Child(node, 1);
    const int32_t left = HighestRowNamed(a);
    const int32_t right = HighestRowNamed(b);
    // An outer link needs a different row on each side, at least one of them free of the user's
    // filter; other equalities are written plainly.
    if (left < 0 || right < 0 || left == right ||
        (!unreferenced_[static_cast<size_t>(left)] && !unreferenced_[static_cast<size_t>(right)])) {
        node->RenderText(out, info);
        return;
    }
    XiDbDatabaseImp* database = QueryDatabase();
    const bool oracle = XiDbSqlDialectOf(database) == kXiDialectOracle;
    // The row that the other depends on must come first, as its rows are the ones kept. For "B.id
    // = A.id", where B depends on A, the sides are swapped: Oracle gets A.id = B.id (+), the
    // others A.id *= B.id.
    const bool reversed = rowGroup_->AccessRowAt(left)->DependsOn(rowGroup_->AccessRowAt(right));
    XiString first, second;
    (reversed ? b : a)->ToText(first, info);
    (reversed ? a : b)->ToText(second, info);
    out = first;
    out += oracle ? " = " : " *= ";
    out += second;
    if (oracle)
        out += " (+) ";
}
