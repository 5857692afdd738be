// The SELECT statements of ranges over ODBC tables, by dialect: select
// lists, outer joins, filters made constant, no-records conditions, search
// sub-selects, grouping, aggregates and ordering. The database is not
// connected: the range is made by the table and its text is read back.

#include <gtest/gtest.h>

#include <string>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "db/core/domain.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_range.h"
#include "db/odbc/odbc_table.h"
#include "db/odbc/sql_select.h"
#include "db/views/aggregate.h"
#include "db/views/view.h"
#include "script/model/action_errors.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using odbctest::FromDefinition;
using odbctest::LinkedRow;

// A search row with a fixed key text.
class SearchRow : public LinkedRow {
public:
    using LinkedRow::LinkedRow;
    // Sends the row into a sub-select of the WHERE clause: its table is then neither in the outer
    // FROM list nor joined.
    bool IsSearch() const override { return true; }
    // Becomes the select list inside the sub-select, where its own table is the one in scope.
    void GetSearchText(XiString& out) const override { out = "\"OrderNo\""; }
    // Becomes the left side of IN in the outer statement. It names Orders, the row searched for,
    // not the table of this row.
    void GetQualifiedSearchText(XiString& out) const override { out = "\"Orders\".\"OrderNo\""; }
};

// Wraps a value as a constant expression. A filter made this way has no column in it, which is
// what the constant filter cases need.
XiExpr Lit(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}

// The value is created with the Float type first and then takes 0.0. The constant filter cases use
// it beside the integer 0, which is treated differently.
XiValue FloatZero() {
    XiValue value(XiMake<XiValueTypeImp>(kXiTypeFloat));
    value.AssignValue(XiValue(0.0));
    return value;
}

// An array element of a script variable: evaluated, never sent.
class ElementOf : public XiExprBinaryImp {
public:
    // To the code that writes the filter this looks like an index operation, with the value as its
    // left operand and 0 as the index. The operands are there for the shape; the result comes from
    // the stored value.
    explicit ElementOf(const XiValue& value)
        : XiExprBinaryImp(kXiOpIndex, XiExpr(new XiExprValueImp(value)),
                          XiExpr(new XiExprValueImp(XiValue(int32_t{0})))),
          value_(value) {}
    // Leaves the operands and the context aside, since the left operand is a plain value and not a
    // real array.
    void Evaluate(XiValue& out, const XiExprContext&) override { out = value_; }
    // Without this override a copy could not be relied on to stay an ElementOf, and it would index
    // the plain value instead of returning it.
    void Clone(XiExpr& out) const override { out = XiExpr(new ElementOf(value_)); }

private:
    XiValue value_;
};

// The operands keep their order, which shows in the text: a link condition is written with the
// linked row's column on the left.
XiExpr Bin(int32_t code, const XiExpr& a, const XiExpr& b) {
    return XiExpr(new XiExprBinaryImp(code, a, b));
}

// The tests address columns by position, so the order of the fields matters. In Orders, OrderNo is
// 0, CustNo 1, Amount 2, Paid 3 and Note 4; in Customers, CustNo is 0 and Country 1; in Lines,
// OrderNo is 0 and Qty 1. The key of Orders is what the default ORDER BY comes from.
const char* kSchema =
    "Name( S )"
    " Table{ Name( Orders ) Field{ Name( OrderNo ) DataType( LongInt ) }"
    " Field{ Name( CustNo ) DataType( LongInt ) } Field{ Name( Amount ) DataType( Double ) }"
    " Field{ Name( Paid ) DataType( Boolean ) } Field{ Name( Note ) DataType( VarString ) Length( 0 ) }"
    " Key{ Part( OrderNo ) } }"
    " Table{ Name( Customers ) Field{ Name( CustNo ) DataType( LongInt ) }"
    " Field{ Name( Country ) DataType( LongInt ) } Key{ Part( CustNo ) } }"
    " Table{ Name( Countries ) Field{ Name( Id ) DataType( LongInt ) } Key{ Part( Id ) } }"
    " Table{ Name( Lines ) Field{ Name( OrderNo ) DataType( LongInt ) }"
    " Field{ Name( Qty ) DataType( LongInt ) } Key{ Part( OrderNo ) } }";

// Orders (row 0) with Customer over Customers following it by
// Customer.CustNo = Orders.CustNo.
class SelectTextTest : public testing::Test {
protected:
    // The database comes first because the group is built over its Orders table, which becomes row
    // 0.
    void SetUp() override {
        db = FromDefinition(kSchema);
        group = XiMake<XiDbRowGroupImp>(*Table("Orders"));
    }

    // The handle ends with the call, so the pointer is good only as long as the database keeps the
    // table. An unknown name is not checked for here.
    XiDbTableImp* Table(const char* name) const {
        XiDbTable table;
        db->FindTable(table, XiString(name));
        return table.Get();
    }
    // Looks the table up in the fixture's own database. The overload below takes the table itself,
    // for a row over another database.
    LinkedRow* Link(const char* name, const char* table, int32_t parent, int32_t ownColumn,
                    int32_t parentColumn) {
        return Link(name, *Table(table), parent, ownColumn, parentColumn);
    }
    LinkedRow* Link(const char* name, XiDbTableImp& table, int32_t parent, int32_t ownColumn,
                    int32_t parentColumn) {
        // The parent is given by its index in the group, so it must have been added before its
        // child.
        auto* row = new LinkedRow(name, table, group->AccessRowAt(parent));
        EXPECT_TRUE(group->AddAccessRow(XiDbAccessRow(row), XiError()));
        // The new row is the last one: the first link after SetUp has index 1, the next 2.
        const int32_t index = group->GetAccessRowCount() - 1;
        // Set after the row was added, because the columns of the condition are found through the
        // row's index in the group. For Customer with columns 0 and 1 this is Customer.CustNo =
        // Orders.CustNo.
        row->condition = Bin(kXiOpEqual, Column(index, ownColumn), Column(parent, parentColumn));
        return row;
    }
    // Refers to the variable that the group holds for the column, so the row must already be in
    // the group.
    XiExpr Column(int32_t row, int32_t column) const {
        return XiExpr(
            new XiExprVariableImp(group->GetColumn(XiDbArrayPositionImp(row, column))->GetVariable(), 0));
    }
    // An empty expression means no filter and leaves out the WHERE clause, unlike a constant true.
    XiDbRangeArguments Arguments(const XiExpr& filter) const {
        return XiMake<XiDbRangeArgumentsImp>(filter, group);
    }
    // The text of the range the table makes over the arguments.
    std::string Text(int32_t dialect, const XiDbRangeArguments& arguments) {
        // The dialect is set anew for each text, so one fixture can be asked for several dialects
        // in turn. It stays set afterwards, and ranges that a test makes itself later are built
        // for the last one.
        db->SetDialect(dialect);
        XiDbRange range;
        Table("Orders")->CreateRange(range, arguments);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // noted here and the placeholder text below keeps the null range from being used.
        EXPECT_TRUE(range.IsSet());
        if (range.IsEmpty())
            return "<no range>";
        // The text is copied into the returned string before the local range is released.
        return static_cast<XiDbAbstractSqlTableRangeImp*>(range.Get())->GetQueryText().c_str();
    }
    // The pairs are row and column. One direction holds for the whole list, so a mixed order
    // cannot be made with this helper.
    static XiDbSortOrder Order(std::initializer_list<std::pair<int32_t, int32_t>> columns, bool descending) {
        auto order = XiMake<XiDbSortOrderImp>();
        for (const auto& [row, column] : columns)
            (void)order->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(row, column), descending));
        return order;
    }

    XiHandle<XiDbODBCDatabaseImp> db;
    // Declared after the database and so destroyed before it, since the group's rows refer to its
    // tables.
    XiDbRowGroup group;
};

TEST_F(SelectTextTest, OneTableWithoutAndWithFilter) {
    // A constant true is still written, as 'T' = 'T', because a Boolean is compared as a character
    // here.
    const XiExpr viewTrue = Lit(XiValue(true));
    EXPECT_EQ(Text(6, Arguments(XiExpr())), "SELECT * FROM \"Orders\" ORDER BY \"Orders\".\"OrderNo\"");
    EXPECT_EQ(Text(6, Arguments(viewTrue)),
              "SELECT * FROM \"Orders\" WHERE 'T' = 'T' ORDER BY \"Orders\".\"OrderNo\"");
    // A floating-point literal is written with six decimals, 100.5 as 100.500000. The given sort
    // order takes the place of the default one, and adds DESC.
    XiDbRangeArguments descending = Arguments(Bin(kXiOpGreater, Column(0, 2), Lit(XiValue(100.5))));
    descending->sortOrder = Order({{0, 0}}, true);
    EXPECT_EQ(Text(6, descending), "SELECT * FROM \"Orders\" WHERE \"Orders\".\"Amount\" > 100.500000 ORDER "
                                   "BY \"Orders\".\"OrderNo\" DESC");
}

// The default order belongs to the range and is not written back. Arguments can therefore be used
// for another range without an order that the caller never asked for.
TEST_F(SelectTextTest, TheRangeOrdersByThePrimaryKeyAndLeavesTheArgumentsUnordered) {
    XiDbRangeArguments arguments = Arguments(XiExpr());
    db->SetDialect(6);
    XiDbRange range;
    Table("Orders")->CreateRange(range, arguments);
    ASSERT_TRUE(range.IsSet());
    XiDbSortOrder order;
    range->GetSortOrder(order);
    ASSERT_TRUE(order.IsSet());
    ASSERT_EQ(order->GetColumnCount(), 1);
    // Row 0, column 0 is OrderNo, the key of Orders.
    EXPECT_TRUE(order->ColumnAt(0)->GetPosition()->SamePlace(XiDbArrayPositionImp(0, 0)));
    EXPECT_TRUE(arguments->sortOrder.IsEmpty());
}

// One link, Customer.CustNo = Orders.CustNo, in five shapes. Dialects 4, 2 and 10 write LEFT JOIN,
// 7 and 9 LEFT OUTER JOIN, both with the condition in ON. The others list the tables and put the
// condition in WHERE: 3 marks it with (+), 1 and 0 use *=, and 5 marks the table with OUTER
// instead.
TEST_F(SelectTextTest, OuterJoinsInEachDialectsForm) {
    Link("Customer", "Customers", 0, 0, 1);
    const std::string order = " ORDER BY \"Orders\".\"OrderNo\"";
    // The closing bracket belongs to the one that opens before Orders in the joined forms.
    const std::string on = " ON \"Customer\".\"CustNo\" = \"Orders\".\"CustNo\")";
    struct Case {
        int32_t dialect;
        std::string text;
    } cases[] = {
        {4, "SELECT * FROM (\"Orders\" LEFT JOIN \"Customers\" \"Customer\"" + on + order},
        {2, "SELECT * FROM (\"Orders\" LEFT JOIN \"Customers\" \"Customer\"" + on + order},
        {10, "SELECT * FROM (\"Orders\" LEFT JOIN \"Customers\" \"Customer\"" + on + order},
        {7, "SELECT * FROM (\"Orders\" LEFT OUTER JOIN \"Customers\" \"Customer\"" + on + order},
        {9, "SELECT * FROM (\"Orders\" LEFT OUTER JOIN \"Customers\" \"Customer\"" + on + order},
        {3, "SELECT * FROM \"Orders\",\"Customers\" \"Customer\" WHERE \"Orders\".\"CustNo\" = "
            "\"Customer\".\"CustNo\" (+) " +
                order},
        {1, "SELECT * FROM \"Orders\",\"Customers\" \"Customer\" WHERE \"Orders\".\"CustNo\" *= "
            "\"Customer\".\"CustNo\"" +
                order},
        {0, "SELECT * FROM \"Orders\",\"Customers\" \"Customer\" WHERE \"Orders\".\"CustNo\" *= "
            "\"Customer\".\"CustNo\"" +
                order},
        {5, "SELECT * FROM \"Orders\",OUTER \"Customers\" \"Customer\" WHERE \"Customer\".\"CustNo\" = "
            "\"Orders\".\"CustNo\"" +
                order},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        // In dialect 3 the text has two spaces before ORDER BY, one after (+) and one that begins
        // the order clause. The comparison is exact, so such spaces count.
        EXPECT_EQ(Text(c.dialect, Arguments(XiExpr())), c.text);
    }
}

// An order without a customer has a null Country and cannot pass Country > 3, so the join can be
// inner without losing a row. A filter on Orders says nothing about the customer, so dialect 1
// keeps its *= there.
TEST_F(SelectTextTest, AFilterOnTheLinkedRowMakesItsJoinInnerWhereTheLinksStandInWhere) {
    Link("Customer", "Customers", 0, 0, 1);
    // Column 1 of row 1 is Customer.Country.
    const XiExpr onCustomer = Bin(kXiOpGreater, Column(1, 1), Lit(XiValue(int32_t{3})));
    const XiExpr onOrders = Bin(kXiOpGreater, Column(0, 2), Lit(XiValue(int32_t{3})));
    const std::string order = " ORDER BY \"Orders\".\"OrderNo\"";
    struct Case {
        int32_t dialect;
        XiExpr filter;
        std::string text;
    } cases[] = {
        {3, onCustomer,
         "SELECT * FROM \"Orders\",\"Customers\" \"Customer\" WHERE \"Customer\".\"Country\" > 3  AND  "
         "\"Customer\".\"CustNo\" = \"Orders\".\"CustNo\"" +
             order},
        {1, onOrders,
         "SELECT * FROM \"Orders\",\"Customers\" \"Customer\" WHERE \"Orders\".\"Amount\" > 3  AND  "
         "\"Orders\".\"CustNo\" *= \"Customer\".\"CustNo\"" +
             order},
        {5, onCustomer,
         "SELECT * FROM \"Orders\",\"Customers\" \"Customer\" WHERE \"Customer\".\"Country\" > 3  AND  "
         "\"Customer\".\"CustNo\" = \"Orders\".\"CustNo\"" +
             order},
        // The joined forms keep the outer join and write the filter as it is.
        {4, onCustomer,
         "SELECT * FROM (\"Orders\" LEFT JOIN \"Customers\" \"Customer\" ON \"Customer\".\"CustNo\" = "
         "\"Orders\".\"CustNo\") WHERE \"Customer\".\"Country\" > 3" +
             order},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        // The inner form also turns the condition round in dialect 3: Customer.CustNo stands on
        // the left, as the link was made, while the outer form begins with Orders.CustNo.
        EXPECT_EQ(Text(c.dialect, Arguments(c.filter)), c.text);
    }
}

// A child row is joined inside the brackets of its parent, so the Countries join stands within the
// Customers one. Dialect 5 nests OUTER in the same way but writes both conditions into WHERE, the
// parent's first.
TEST_F(SelectTextTest, NestedJoinsAndRowsOfOtherDatabases) {
    Link("Customer", "Customers", 0, 0, 1);
    // Row 1 is the parent: Country.Id = Customer.Country.
    Link("Country", "Countries", 1, 0, 1);
    // Kept for the end of the test, where two more rows must leave the text as it is.
    const std::string text = Text(4, Arguments(XiExpr()));
    EXPECT_EQ(text,
              "SELECT * FROM (\"Orders\" LEFT JOIN (\"Customers\" \"Customer\" LEFT JOIN \"Countries\" "
              "\"Country\" ON \"Country\".\"Id\" = \"Customer\".\"Country\") ON \"Customer\".\"CustNo\" = "
              "\"Orders\".\"CustNo\") ORDER BY \"Orders\".\"OrderNo\"");
    EXPECT_EQ(
        Text(5, Arguments(XiExpr())),
        "SELECT * FROM \"Orders\",OUTER(\"Customers\" \"Customer\",OUTER \"Countries\" \"Country\") WHERE "
        "\"Customer\".\"CustNo\" = \"Orders\".\"CustNo\"  AND  \"Country\".\"Id\" = \"Customer\".\"Country\""
        " ORDER BY \"Orders\".\"OrderNo\"");
    // A row over a table of another database is neither selected nor
    // joined, and neither is a row beneath it.
    XiHandle<XiDbODBCDatabaseImp> other = FromDefinition(kSchema);
    // Its table has the same definition as the fixture's Lines, so what sets it apart is the
    // database it belongs to.
    XiDbTable elsewhere;
    other->FindTable(elsewhere, XiString("Lines"));
    Link("Elsewhere", *elsewhere, 0, 0, 0);
    // Row 3 is Elsewhere, after Orders 0, Customer 1 and Country 2. The Countries table itself is
    // in the fixture's database, so this row drops out because of its parent alone.
    Link("Beneath", "Countries", 3, 0, 0);
    EXPECT_EQ(Text(4, Arguments(XiExpr())), text);
}

// A WHERE clause needs a condition, so values that are not one get a comparison. The integer 0
// becomes 'F' = 'T', the Boolean column gets = 'T', and NOT before it turns that into = 'F'
// instead of writing NOT. An index expression is evaluated first: both false and 0 end as 'T'='F',
// written without spaces.
TEST_F(SelectTextTest, ConstantFiltersAndBooleanColumns) {
    const XiExpr paid = Column(0, 3);
    struct Case {
        const char* name;
        XiExpr filter;
        std::string where;
    } cases[] = {
        {"literal 0 becomes false = TRUE", Lit(XiValue(int32_t{0})), " WHERE 'F' = 'T'"},
        {"a Float 0.0 stays a literal", Lit(FloatZero()), " WHERE 0.000000"},
        {"an array element holding false", XiExpr(new ElementOf(XiValue(false))), " WHERE 'T'='F'"},
        {"an array element holding 0", XiExpr(new ElementOf(XiValue(int32_t{0}))), " WHERE 'T'='F'"},
        {"a Boolean column alone", paid, " WHERE \"Orders\".\"Paid\" = 'T'"},
        {"NOT column", XiExpr(new XiExprUnaryImp(kXiOpNot, paid)), " WHERE \"Orders\".\"Paid\" = 'F'"},
        {"a AND b", Bin(kXiOpAnd, paid, paid),
         " WHERE \"Orders\".\"Paid\" = 'T'  AND  \"Orders\".\"Paid\" = 'T'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected clause brings its own leading space.
        EXPECT_EQ(Text(6, Arguments(c.filter)),
                  "SELECT * FROM \"Orders\"" + c.where + " ORDER BY \"Orders\".\"OrderNo\"");
    }
}

// Both conditions become sub-selects: NOT IN for the no-records link and IN for the search row.
// The second statement is built from new arguments, so it does not carry the first condition.
TEST_F(SelectTextTest, NoRecordsAndSearchRowsAddConditions) {
    auto blocked = XiMake<XiDbNoRecordsImp>();
    // The first row and column stand before NOT IN, the second ones are selected inside. Blocked
    // is not a table of the schema, so the names go into the text as given.
    blocked->firstRow = "Orders";
    blocked->firstColumn = "CustNo";
    blocked->secondColumn = "CustNo";
    blocked->secondRow = "Blocked";
    XiDbRangeArguments arguments = Arguments(XiExpr());
    arguments->links.Append(blocked);
    EXPECT_EQ(Text(6, arguments), "SELECT * FROM \"Orders\" WHERE \"Orders\".\"CustNo\" NOT IN ( SELECT "
                                  "\"CustNo\" FROM \"Blocked\" )  ORDER BY \"Orders\".\"OrderNo\"");

    // Added directly and not through Link, because a search row gets no join condition: its two
    // search texts connect it to Orders.
    auto* lines = new SearchRow("Lines", *Table("Lines"), group->AccessRowAt(0));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(lines), XiError()));
    // Column 1 of row 1 is Lines.Qty. The filter concerns the search row alone, so it moves into
    // the sub-select whole and the outer statement has no other condition.
    XiDbRangeArguments search = Arguments(Bin(kXiOpGreater, Column(1, 1), Lit(XiValue(int32_t{5}))));
    EXPECT_EQ(Text(4, search),
              "SELECT * FROM \"Orders\" WHERE (\"Orders\".\"OrderNo\") IN (SELECT \"OrderNo\" "
              "FROM \"Lines\" WHERE \"Lines\".\"Qty\" > 5) ORDER BY \"Orders\".\"OrderNo\"");
}

// Grouping columns and aggregates replace the star in the select list, in that order, and the
// default order by the primary key no longer applies.
TEST_F(SelectTextTest, GroupingAggregatesAndTheirOrder) {
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(
        XiMake<XiDbAggregateImp>(XiString("Total"), kXiAggregateSum, Column(0, 2), Column(0, 2), false));
    // The count is given the OrderNo column but is written as COUNT(*).
    aggregates->Add(
        XiMake<XiDbAggregateImp>(XiString("Orders"), kXiAggregateCount, Column(0, 0), Column(0, 0), false));
    XiDbRangeArguments arguments = Arguments(XiExpr());
    // Here the position is one in the group: row 0, column 1 is Orders.CustNo.
    arguments->firstColumns = Order({{0, 1}}, false);
    arguments->secondColumns = aggregates;
    const std::string head =
        "SELECT \"Orders\".\"CustNo\",SUM(\"Orders\".\"Amount\") AS \"Total\",COUNT(*) AS "
        "\"Orders\" FROM \"Orders\" GROUP BY \"Orders\".\"CustNo\"";
    // Without a sort order the result is ordered by its grouping column.
    EXPECT_EQ(Text(6, arguments), head + " ORDER BY \"Orders\".\"CustNo\"");
    // Here the same numbers mean a column of the result: 0 is CustNo and 1 is Total, so the sum is
    // sorted and not the customer number.
    arguments->sortOrder = Order({{0, 1}}, true);
    EXPECT_EQ(Text(6, arguments), head + " ORDER BY \"Total\" DESC");
    // Access repeats the aggregate (its flag comes from the table).
    EXPECT_EQ(Text(2, arguments), head + " ORDER BY SUM(\"Orders\".\"Amount\") DESC");

    // Without grouping: no ORDER BY, one result column per aggregate.
    XiDbRangeArguments ungrouped = Arguments(XiExpr());
    // The aggregates alone give a single row for the whole table, so there is nothing to order.
    ungrouped->secondColumns = aggregates;
    EXPECT_EQ(Text(6, ungrouped),
              "SELECT SUM(\"Orders\".\"Amount\") AS \"Total\",COUNT(*) AS \"Orders\" FROM \"Orders\"");
    XiDbRange single;
    Table("Orders")->CreateRange(single, ungrouped);
    XiDbRow singleResult;
    single->GetResultRow(singleResult);
    ASSERT_TRUE(singleResult.IsSet());
    // One column for each aggregate, and none for a grouping column.
    EXPECT_EQ(singleResult->GetColumnCount(), 2);

    XiDbRange range;
    Table("Orders")->CreateRange(range, arguments);
    XiDbRow result;
    range->GetResultRow(result);
    ASSERT_TRUE(result.IsSet());
    // One grouping column and two aggregates. The grouping column comes first, which puts Total at
    // index 1.
    ASSERT_EQ(result->GetColumnCount(), 3);
    EXPECT_STREQ(result->ColumnAt(1)->GetName().c_str(), "Total");
}

// The star of the script pattern becomes the percent sign of SQL, so ab* is written 'ab%'. With
// upper-case patterns it is 'AB%', and the column stays as it is.
TEST_F(SelectTextTest, PatternsAndFormattedColumnsTakeTheirValuesWhenWritten) {
    const XiExpr like = Bin(kXiOpLike, Column(0, 4), Lit(XiValue("ab*")));
    XiDbRangeArguments plain = Arguments(like);
    EXPECT_EQ(
        Text(6, plain),
        "SELECT * FROM \"Orders\" WHERE \"Orders\".\"Note\"  LIKE  'ab%' ORDER BY \"Orders\".\"OrderNo\"");
    XiDbRangeArguments upper = Arguments(Bin(kXiOpLike, Column(0, 4), Lit(XiValue("ab*"))));
    // Must come before the text is made, since the pattern is written when the range is created.
    upper->SetUpperCasePatterns();
    EXPECT_EQ(
        Text(6, upper),
        "SELECT * FROM \"Orders\" WHERE \"Orders\".\"Note\"  LIKE  'AB%' ORDER BY \"Orders\".\"OrderNo\"");
    // A value that could close the literal stays inside it.
    XiDbRangeArguments quoted = Arguments(Bin(kXiOpEqual, Column(0, 4), Lit(XiValue("x' OR 'a'='a"))));
    // Quotes inside the value are doubled, so x' OR 'a'='a remains one literal and adds no
    // condition.
    EXPECT_EQ(Text(6, quoted), "SELECT * FROM \"Orders\" WHERE \"Orders\".\"Note\" = 'x'' OR ''a''=''a' "
                               "ORDER BY \"Orders\".\"OrderNo\"");
}

// A null constant cannot be written as a condition, so the WHERE clause is left out. Run as it
// stands, that statement would return the whole table, and the range therefore marks itself as
// failed and gives no rows.
TEST_F(SelectTextTest, AFilterThatIsNoSqlFailsTheRangeInsteadOfReadingEveryRow) {
    auto notes = XiMake<XiErrorImp>();
    // Collects the error raised while the range is made, because CreateRange itself returns
    // nothing that the test could check.
    SetActionNoteErrors(XiError(notes));
    XiValue nothing(XiMake<XiValueTypeImp>(kXiTypeVarString), kXiNullValue);
    XiDbRangeArguments arguments = Arguments(Lit(nothing));
    db->SetDialect(6);
    XiDbRange range;
    Table("Orders")->CreateRange(range, arguments);
    // The receiver is global to the tests, so it is taken out before the first fatal assertion,
    // which could otherwise end the test with it still in place.
    SetActionNoteErrors(XiError());
    ASSERT_TRUE(range.IsSet());
    EXPECT_EQ(std::string(static_cast<XiDbAbstractSqlTableRangeImp*>(range.Get())->GetQueryText().c_str()),
              std::string("SELECT * FROM \"Orders\" ORDER BY \"Orders\".\"OrderNo\""));
    EXPECT_EQ(notes->GetCode(), 106);
    EXPECT_TRUE(range->HasFailed());
    // A copy of the group takes the rows, so the fixture's own group stays as it was.
    XiDbRowGroupImp out(*group);
    EXPECT_FALSE(range->MoveFirst(out));
    // A failed range reports -1, which keeps it apart from a range that found 0 records.
    EXPECT_EQ(range->GetRecordCount(false), -1);
}

} // namespace
