/*
 * Checks query-open lines of a report from reading to output: text and binary forms, name
 * resolution, preparation failures, and the views and rows they lead to. Some tests make a single
 * line on GroupHandle() and inspect its properties. Others build a nested list with Open, Section,
 * Probe and Close, then prepare it with PrepareFailure or print rows with Run. Properties have to
 * be set before that step, since preparation resolves names and builds the view and sort order
 * from them. An empty string from PrepareFailure means success, so table-driven cases use it for
 * the good rows.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "tests/report/doc/query_fixture.h"

namespace reporttest {
namespace {

// Adds a way to build a line from definition text to what the base fixture offers. Read can be
// called repeatedly in one test, and readMessages then describes the last call alone.
class QueryOpenTest : public QueryLineTest {
protected:
    // A line read from the definition node's text; the reader's messages in
    // readMessages.
    XiHandle<XiRwReportQueryOpenImp> Read(const std::string& body) {
        // A new error group per read keeps messages of an earlier body out of the counts that the
        // tests compare.
        readErrors = XiMake<XiErrorGroupImp>();
        XiResource reader = dbtest::ReaderOf("QueryOpen { " + body + " }", LineNodeSchema(),
                                             application->GetRootContext(), readErrors);
        // The reader has to be moved onto the QueryOpen node first, because the line's constructor
        // takes its properties from the reader's current position.
        EXPECT_TRUE(reader->NextInOrder());
        auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle(), *reader);
        readMessages.clear();
        // The messages are copied into std::string, so tests can search them with find and use
        // their number as the number of reported errors.
        for (int32_t i = 0; i < readErrors->GetErrorCount(); ++i)
            readMessages.push_back(readErrors->GetErrorAt(i)->GetMessage().c_str());
        return line;
    }
    XiHandle<XiErrorGroupImp> readErrors;
    std::vector<std::string> readMessages;
};

// A fresh line starts with the filter flag on, forced output off, style 0 and empty texts. The
// cases further down rely on these defaults for whatever they do not set.
TEST_F(QueryOpenTest, ANewLineAndItsCopyShareOneSchema) {
    auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    EXPECT_TRUE(line->GetFlag(kRwQueryFilterFlag));
    EXPECT_FALSE(line->GetFlag(kRwQueryForceOutputFlag));
    EXPECT_EQ(line->GetStyle(), 0);
    for (int32_t p = 0; p < kRwQueryPropertyCount; ++p) {
        // The filter and forced-output flags were checked above through GetFlag. The style flag is
        // left out as well, so GetText is asked for the remaining properties.
        if (p != kRwQueryFilterFlag && p != kRwQueryForceOutputFlag && p != kRwQueryStyleFlag) {
            EXPECT_STREQ(line->GetText(p).c_str(), "") << "property " << p;
        }
    }
    auto other = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    // The handles' raw pointers are compared, so two equal but separate record classes would fail
    // here.
    EXPECT_EQ(line->GetPropertyRecord()->GetRecordClass().Get(), other->GetPropertyRecord()->GetRecordClass().Get())
        << "two lines share one schema";
    // 300 characters is more than a one-byte length can count, so a short fixed buffer or a narrow
    // length would show up as a cut text.
    const std::string longText(300, 'x');
    line->SetText(kRwQueryFilterString, XiString(longText.c_str()));
    EXPECT_EQ(line->GetText(kRwQueryFilterString).c_str(), longText) << "a text property is not cut";
    XiHandle<XiRwReportLineImp> copy;
    line->Clone(copy);
    // The original is changed after the clone is taken. If both used one record, the copy would
    // now read "changed" instead of the 300 characters.
    line->SetText(kRwQueryFilterString, XiString("changed"));
    EXPECT_EQ(static_cast<XiRwReportQueryOpenImp*>(copy.Get())->GetText(kRwQueryFilterString).c_str(), longText)
        << "a copy has a record of its own";
}

// The style follows the keywords in the order they come: GroupBy gives 1, ViewString 2,
// TemplateName 3, and Style sets the one it names. GroupBy followed by Style( Standard ) therefore
// ends at 0, and the reverse order at 1. An unknown style word changes nothing, so a template line
// stays at 3.
TEST_F(QueryOpenTest, TheReaderTakesKeywordsInOrderAndResolvesTheTable) {
    struct Case {
        const char* name;
        const char* body;
        int16_t style;
        const char* queryName;
        const char* indexName;
        bool filterFlag;
        // Fragments expected in the reader's messages, in order. The count must match too, so an
        // empty list means that nothing may be reported. "Table  not found." has two spaces
        // because the table name between them is empty.
        std::vector<std::string> messages;
    } const cases[] = {
        {"group by, then the Standard keyword", "TableName( \"Orders\" ) GroupBy( \"CustNo\" ) Style( Standard )", 0,
         "Orders", "Primary", true, {}},
        {"the Standard keyword, then group by", "TableName( \"Orders\" ) Style( Standard ) GroupBy( \"CustNo\" )", 1,
         "Orders", "Primary", true, {}},
        {"a view string", "ViewString( \"View {}\" )", 2, "", "", true, {"Table  not found."}},
        {"a template, then an unknown style", "TemplateName( \"Cust\" ) Style( Other )", 3, "", "", true,
         {"Table  not found."}},
        {"points leave the query name", "TableName( \"Customers\" ) QueryName( \"cust.main\" )", 0, "custmain",
         "Primary", true, {}},
        {"a database part is kept in the query name", "TableName( \"Shop.Orders\" )", 0, "Shop.Orders", "Primary",
         true, {}},
        {"a set name", "TableName( \"Orders\" ) SetName( \"S\" )", 0, "Orders", "Primary", false, {}},
        {"a named index", "TableName( \"Customers\" ) IndexName( \"ByName\" )", 0, "Customers", "ByName", true, {}},
        {"a second name finds the table", "TableName( \"CUSTOMERS\" )", 0, "CUSTOMERS", "Primary", true, {}},
        {"no such table", "TableName( \"Nowhere\" )", 0, "", "", true, {"Table Nowhere not found."}},
        {"no such index", "TableName( \"Orders\" ) IndexName( \"ByDay\" )", 0, "", "ByDay", true,
         {"Index ByDay not found in table Orders."}},
        {"no such database: nothing is reported", "TableName( \"Elsewhere.Orders\" )", 0, "", "", true, {}},
    };
    // The second name lookup: the table keeps its name, the second name differs.
    customers->GlobalName().Set(XiString("CUSTOMERS"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = Read(c.body);
        EXPECT_EQ(line->GetStyle(), c.style);
        // Without a QueryName the table text is taken as written, database part included, but not
        // until table and index are both found: with the unknown index ByDay the query name stays
        // empty. A name given explicitly loses its points, so "cust.main" becomes "custmain".
        EXPECT_STREQ(line->GetText(kRwQueryQueryName).c_str(), c.queryName);
        // A missing index name becomes Primary once the table is found. A name that was given
        // stays as it is, even when no such index exists.
        EXPECT_STREQ(line->GetText(kRwQueryIndexName).c_str(), c.indexName);
        EXPECT_EQ(line->GetFlag(kRwQueryFilterFlag), c.filterFlag);
        // This has to be an ASSERT, since the loop below indexes readMessages by the expected
        // count.
        ASSERT_EQ(readMessages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_NE(readMessages[i].find(c.messages[i]), std::string::npos) << readMessages[i];
    }
}

// A SortBy outside the Aggregate style is a warning to the application, not a read error, so these
// cases look at application->warnings rather than readMessages.
TEST_F(QueryOpenTest, ASortByTheStyleDoesNotUseIsReportedWhenRead) {
    struct Case {
        const char* name;
        const char* body;
        // The third case has no Style keyword: its GroupBy alone makes the line an Aggregate
        // query, and the SortBy is then in use.
        bool warned;
    } const cases[] = {
        {"a Standard query", "TableName( \"Customers\" ) SortBy( \"Name\" ) Style( Standard )", true},
        {"a Script query", "ViewString( \"View {}\" ) SortBy( \"Name\" ) Style( Script )", true},
        {"an Aggregate query", "TableName( \"Customers\" ) GroupBy( \"Name\" ) SortBy( \"Name\" )", false},
        {"a Standard query ordered by its index", "TableName( \"Customers\" ) IndexName( \"ByName\" )", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The application object is shared by the cases, so a warning left over from the previous
        // one would be counted again.
        application->warnings.clear();
        auto line = Read(c.body);
        ASSERT_EQ(application->warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_NE(application->warnings[0].find("SortBy( Name ) is used only by an Aggregate query"),
                      std::string::npos)
                << application->warnings[0];
        }
    }
    // The binary form says so too.
    auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    // The style is left at its default of 0, which is not Aggregate, so the SortBy set next has no
    // use and must be reported on reading back.
    line->SetText(kRwQueryTableName, XiString("Customers"));
    line->SetText(kRwQuerySortBy, XiString("Name"));
    std::stringstream stream;
    ASSERT_TRUE(line->WriteBinary(stream));
    // WriteBinary puts a two-byte line kind in front, which ReadBinary does not expect. Without
    // the skip, the kind would be read as the start of the first property.
    stream.ignore(2);
    application->warnings.clear();
    ASSERT_TRUE(XiMake<XiRwReportQueryOpenImp>(GroupHandle())->ReadBinary(stream));
    EXPECT_EQ(application->warnings.size(), 1u);
}

// The unknown keyword stands between two known ones. The single message must name it, and
// ForceOutput behind it must still take effect, which shows that reading did not stop there.
TEST_F(QueryOpenTest, AnUnknownPropertyGoesToTheReader) {
    auto line = Read("TableName( \"Orders\" ) Bogus( \"x\" ) ForceOutput( true )");
    EXPECT_TRUE(line->GetFlag(kRwQueryForceOutputFlag)) << "reading goes on";
    ASSERT_EQ(readMessages.size(), 1u);
    EXPECT_NE(readMessages[0].find("Bogus"), std::string::npos) << readMessages[0];
}

// An aggregate text has the form { function ( argument ) result }, with blanks optional:
// "{sum(Amount)Total}" gives function 0, argument "Amount" and result "Total". Upper and lower
// case do not matter in the function name, and the message for an unknown one shows it in lower
// case, "median" for "Median".
TEST_F(QueryOpenTest, AggregateTexts) {
    auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    struct Case {
        const char* aggregate;
        bool good;
        int32_t function;
        // The result name may be missing, as in "{ maximum(a) }", and comes back empty without an
        // error. In the argument just the outer parentheses go, so "minimum((a))" yields "(a)".
        const char* result;
        const char* argument;
        std::string error;
    } const cases[] = {
        {"{ COUNT ( ) n }", true, 4, "n", "", ""},
        {"{sum(Amount)Total}", true, 0, "Total", "Amount", ""},
        {"{ Average ( o.Amount * 2 ) mean }", true, 1, "mean", "o.Amount * 2", ""},
        {"{ minimum((a)) low }", true, 2, "low", "(a)", ""},
        {"{ maximum(a) }", true, 3, "", "a", ""},
        {"{ sum(Amount) Total", false, 0, "", "", Msg(kXiRwMsgAggregateBraces, "{ sum(Amount) Total")},
        {"", false, 0, "", "", Msg(kXiRwMsgAggregateBraces, "")},
        {"{ sum Amount Total }", false, 0, "", "", Msg(kXiRwMsgAggregateParentheses, "{ sum Amount Total }")},
        {"{ sum( Amount Total }", false, 0, "", "", Msg(kXiRwMsgAggregateParentheses, "{ sum( Amount Total }")},
        {"{ Median(a) m }", false, 0, "", "", Msg(kXiRwMsgAggregateFunction, "median")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aggregate);
        // The start value -1 matches none of the expected function numbers, so a good parse that
        // forgot to set the function would fail.
        int32_t function = -1;
        XiString result, argument, error;
        ASSERT_EQ(line->ParseAggregate(XiString(c.aggregate), function, result, argument, error, XiString(),
                                           XiString()),
                  c.good);
        if (c.good) {
            EXPECT_EQ(function, c.function);
            EXPECT_STREQ(result.c_str(), c.result);
            EXPECT_STREQ(argument.c_str(), c.argument);
        } else {
            EXPECT_EQ(error.c_str(), c.error);
        }
    }
    int32_t function = -1;
    XiString result, argument, error;
    // The last two parameters are a text to look for in the argument and its replacement. Both
    // occurrences of "o." are replaced here, while the loop above passes empty strings and gets
    // its arguments back unchanged.
    ASSERT_TRUE(line->ParseAggregate(XiString("{ sum(o.a + o.b) t }"), function, result, argument, error,
                                         XiString("o."), XiString("p.")));
    EXPECT_STREQ(argument.c_str(), "p.a + p.b") << "the replacement texts";
}

TEST_F(QueryOpenTest, NameListsAreTrimmedAndEmptyPiecesLeftOut) {
    XiStringArray names{4};
    // Tabs and line ends are trimmed like blanks, and both the blank middle piece and the one
    // after the last comma are dropped. The names keep their written order, B before A.
    XiRwSplitNames(XiString(" B , ,\tA\r\n,"), names);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.At(0).c_str(), "B");
    EXPECT_STREQ(names.At(1).c_str(), "A");
    // The array still holds B and A from the call above, so a count of 0 also shows that splitting
    // replaces the old contents instead of adding to them.
    XiRwSplitNames(XiString(" \t "), names);
    EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(QueryOpenTest, StandardViewsAndTheirSortOrder) {
    auto primary = Open("Orders", "Primary", "o");
    Close();
    auto byName = Open("Customers", "ByName", "c");
    Close();
    // Preparation must succeed before the next lines, because it is what creates the views and
    // pending sort orders they look at.
    ASSERT_EQ(PrepareFailure(), "");
    XiHandle<XiDbViewImp> view;
    primary->GetView(view);
    ASSERT_TRUE(view.IsSet());
    EXPECT_STREQ(view->GetName().c_str(), "o");
    EXPECT_TRUE(primary->GetPendingSortOrder().IsEmpty()) << "Primary keeps the view's own order";
    ASSERT_TRUE(byName->GetPendingSortOrder().IsSet());
    EXPECT_EQ(byName->GetPendingSortOrder()->GetColumnCount(), 1) << "one column per key part";
}

// Each row spoils one thing in an otherwise usable line and expects the matching message. The rows
// with an empty failure mark the limits of what is accepted, such as a point in a query name or a
// table name that starts with one.
TEST_F(QueryOpenTest, PreparationMessages) {
    struct Case {
        const char* name;
        const char* table;
        const char* index;
        const char* queryName;
        const char* filter;
        int16_t style;
        // The text is compared exactly, so "?" here is literally what PrepareFailure returns for
        // that row, not a wildcard.
        std::string failure;
    } const cases[] = {
        {"a query name with a hyphen", "Orders", "Primary", "a-b", "", 0, Msg(kXiRwMsgBadQueryName)},
        {"letters, digits, underscore and point", "Orders", "Primary", "a_1.b", "", 0, ""},
        {"an empty table name", "", "Primary", "o", "", 0, Msg(kXiRwMsgNoTable)},
        {"no such table", "Nowhere", "Primary", "o", "", 0, Msg(kXiRwMsgNoTable)},
        {"no such database", "Elsewhere.Orders", "Primary", "o", "", 0, Msg(kXiRwMsgNoDatabase)},
        {"a leading point takes the first database", ".Orders", "Primary", "o", "", 0, ""},
        {"no index name", "Orders", "", "o", "", 0, Msg(kXiRwMsgNoIndexName)},
        {"no such index", "Orders", "ByDay", "o", "", 0, Msg(kXiRwMsgNoIndex, "ByDay")},
        {"an empty query name", "Orders", "Primary", "", "", 0, Msg(kXiRwMsgNoQueryName)},
        {"a filter that does not parse", "Orders", "Primary", "o", "o.Amount >", 0, "Malformed expression"},
        {"a substring in a filter", "Orders", "Primary", "o", "o.Amount[1, 2] = 1", 0,
         "Substring operator not allowed in filter expressions."},
        {"an aggregate view without groups", "Orders", "Primary", "g", "", 1, Msg(kXiRwMsgNoGroupBy)},
        {"a style outside the four", "Orders", "Primary", "o", "", 7, "Unknown query style 7."},
        {"a blank view string", "", "", "o", "", 2, "?"},
        {"a template the project lacks", "", "", "o", "", 3, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines collect in the fixture's group, so without clearing it the bad line of one case
        // would make the next case fail as well.
        Group().Clear();
        auto line = Open(c.table, c.index, c.queryName, c.filter);
        line->SetStyle(c.style);
        // Set for all rows, though no such template exists. The rows that prepare with style 0
        // show that the name is not looked up for that style.
        line->SetText(kRwQueryTemplateName, XiString("NoSuchView"));
        Close();
        EXPECT_EQ(PrepareFailure(), c.failure);
    }
}

TEST_F(QueryOpenTest, AggregateViews) {
    struct Case {
        const char* name;
        const char* groupBy;
        const char* aggregates;
        const char* sortBy;
        // In this table "?" means that some failure is expected and its wording is left open. The
        // loop handles it apart from the exact texts.
        std::string failure;
    } const cases[] = {
        {"grouped with a sum", "CustNo", "{ sum(g.Amount) Total }", "", ""},
        {"a sort by the query's table name resolves under the access row", "CustNo", "{ count() n }",
         "Orders.CustNo", ""},
        {"no aggregates", "CustNo", " , ", "", Msg(kXiRwMsgNoAggregates)},
        {"a group that names no column", "Nothing", "{ count() n }", "", "?"},
        {"a bad text", "CustNo", "{ count() n", "", Msg(kXiRwMsgAggregateBraces, "{ count() n")},
        {"an argument that does not read", "CustNo", "{ sum(g.Amount +) t }", "", "?"},
        {"an argument that names no column", "CustNo", "{ sum(Amount) t }", "", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Group().Clear();
        auto line = Open("Orders", "Primary", "g");
        line->SetStyle(kRwStyleAggregate);
        line->SetText(kRwQueryGroupBy, XiString(c.groupBy));
        // The text " , " holds nothing but blank pieces, so it counts as having no aggregates.
        // Arguments need the query's name in front: sum(g.Amount) resolves, a bare sum(Amount)
        // does not.
        line->SetText(kRwQueryAggregates, XiString(c.aggregates));
        line->SetText(kRwQuerySortBy, XiString(c.sortBy));
        Close();
        const std::string failure = PrepareFailure();
        if (c.failure == "?")
            EXPECT_NE(failure, "");
        else
            EXPECT_EQ(failure, c.failure);
    }
}

// The result row of an aggregate view holds the group columns first and then the aggregates, both
// in written order: CustNo 0, Day 1, amount 2, n 3.
TEST_F(QueryOpenTest, AnAggregateViewGroupsAndSortsByResolvedColumns) {
    auto line = Open("Orders", "Primary", "o");
    line->SetStyle(kRwStyleAggregate);
    line->SetText(kRwQueryGroupBy, XiString("CustNo, Day"));
    line->SetText(kRwQueryAggregates, XiString("{ sum(o.Amount) amount }, { COUNT ( ) n }"));
    // The sort names the table, not the query "o", and differs from it in case. It still has to
    // end at the result column amount, which is index 2.
    line->SetText(kRwQuerySortBy, XiString("orders.amount"));
    Close();
    ASSERT_EQ(PrepareFailure(), "");
    XiHandle<XiDbViewImp> view;
    line->GetView(view);
    ASSERT_TRUE(view.IsSet());
    EXPECT_TRUE(view->HasAggregates());
    EXPECT_EQ(view->Grouping().GetGroupBy()->GetColumnCount(), 2);
    const XiDbRow& result = view->GetResultRow();
    ASSERT_EQ(result->GetColumnCount(), 4);
    const char* const names[] = {"CustNo", "Day", "amount", "n"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(result->ColumnAt(i)->GetName().c_str(), names[i]);
    ASSERT_TRUE(view->GetSortOrder().IsSet());
    EXPECT_EQ(view->GetSortOrder()->ColumnAt(0)->GetPosition()->GetColumnIndex(), 2)
        << "orders.amount resolved as o.amount, then the groups";

    // The same line is prepared a second time after a property change, so preparation has to work
    // from the current texts and not from the view it built before.
    line->SetText(kRwQuerySortBy, XiString("orders.nothing"));
    EXPECT_NE(PrepareFailure(), "") << "a sort column that resolves neither way";
}

// For these two styles the query name given to Open is replaced: by the name inside the view text
// for a script, and by prefix plus template name for a template. The probes already use the new
// names, so they would not resolve if the replacement came too late.
TEST_F(QueryOpenTest, ScriptAndTemplateViewsNameTheQuery) {
    auto script = Open("", "", "ignored");
    script->SetStyle(kRwStyleScript);
    script->SetText(kRwQueryViewString, XiString("  View { Name( Big ) Table( Customers ) Filter( Big.Balance > 60 ) } "));
    Probe({"Big.Name"});
    Close();
    auto copy = Open("", "", "ignored");
    copy->SetStyle(kRwStyleTemplate);
    copy->SetText(kRwQueryTemplateName, XiString("Cust"));
    copy->SetText(kRwQueryPrefix, XiString("p_"));
    Probe({"p_Cust.CustNo"});
    Close();
    const std::vector<std::string> seen = Run();
    EXPECT_STREQ(script->GetText(kRwQueryQueryName).c_str(), "Big");
    EXPECT_STREQ(copy->GetText(kRwQueryQueryName).c_str(), "p_Cust") << "the prefix before the view's name";
    // Balance > 60 keeps three customers for the script query. The template query follows as a
    // sibling and lists all five by number.
    const std::vector<std::string> expected = {"Adams", "Clark", "Evans", "1", "2", "3", "4", "5"};
    EXPECT_EQ(seen, expected);

    Group().Clear();
    auto wrong = Open("", "", "x");
    wrong->SetStyle(kRwStyleScript);
    // The text is readable as a definition but is not a View, so the message has to name what was
    // found instead.
    wrong->SetText(kRwQueryViewString, XiString("SortBy { Field( Name ) }"));
    Close();
    EXPECT_NE(PrepareFailure().find("SortBy"), std::string::npos) << "a text that is no view definition";
}

TEST_F(QueryOpenTest, RequiredChildrenAreCheckedAndKeptInLineOrder) {
    // Lines: 1 c, 2 a, 3 close, 4 b, 5 close, 6 x, 7 d, 8 close, 9 close, 10 close (c), 11 e, 12 close.
    auto build = [&](const char* required) {
        Group().Clear();
        auto c = Open("Customers", "Primary", "c");
        // The names are set on the outer line before its children exist. That works because they
        // are resolved at preparation, not when the text is set.
        c->SetText(kRwQueryRequiredChildren, XiString(required));
        Open("Orders", "Primary", "a", "a.CustNo = c.CustNo");
        Close();
        Open("Orders", "Primary", "b", "b.CustNo = c.CustNo");
        Close();
        Open("Orders", "Primary", "x");
        Open("Orders", "Primary", "d");
        Close();
        Close();
        Close();
        Open("Orders", "Primary", "e");
        Close();
        return c;
    };
    // Only direct children count: d lies inside x, e comes after c has closed, and c is the query
    // itself, each with a message of its own. Names are matched by case, so "A" does not find a.
    struct Case {
        const char* required;
        std::string failure;
    } const cases[] = {
        {"b , ,a", ""},
        {"d", Msg(kXiRwMsgChildNotDirect)},
        {"e", Msg(kXiRwMsgNoChild)},
        {"c", Msg(kXiRwMsgChildOpen)},
        {"A", Msg(kXiRwMsgNoChild)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        auto line = build(c.required);
        EXPECT_EQ(PrepareFailure(), c.failure);
        if (c.failure.empty()) {
            // The list was written as "b , ,a", yet the children come back as the lines at 2 and
            // 4. The order follows the line list, and the blank piece is dropped.
            const XiPtrArray& children = line->GetRequiredChildren();
            ASSERT_EQ(children.GetCount(), 2);
            EXPECT_EQ(children.At(0), Group().LineAt(2)) << "a first: it stands first";
            EXPECT_EQ(children.At(1), Group().LineAt(4));
        }
    }
    auto line = build("a");
    static_cast<XiRwReportQueryOpenImp*>(Group().LineAt(2))->SetText(kRwQueryRequiredChildren, XiString("zz"));
    EXPECT_EQ(PrepareFailure(), Msg(kXiRwMsgChildHasChildren)) << "a child with children of its own";
    (void)line;
}

// When the report has a view with the query's name, its filter is joined to the line's own with a
// logical and. Balance > 60 alone gives customers 1, 3 and 5; adding CustNo < 5 leaves 1 and 3.
// Both must be over the same table.
TEST_F(QueryOpenTest, AReportViewOfTheSameNameLendsItsBaseFilter) {
    struct Case {
        const char* name;
        const char* view;
        const char* filter;
        std::string failure;
        std::vector<std::string> rows;
    } const cases[] = {
        {"base filter and own filter joined", "View { Name( c ) Table( Customers ) Filter( c.Balance > 60 ) }",
         "c.CustNo < 5", "", {"1", "3"}},
        {"the base filter alone", "View { Name( c ) Table( Customers ) Filter( c.Balance > 60 ) }", "", "",
         {"1", "3", "5"}},
        {"no base filter", "View { Name( c ) Table( Customers ) }", "c.CustNo < 3", "", {"1", "2"}},
        {"a view over another table", "View { Name( c ) Table( Orders ) }", "", Msg(kXiRwMsgOtherTable, "c",
                                                                                      "Customers", "Orders"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Views added to a report stay with it, so each case starts from a new report rather than
        // just clearing the line group.
        report = NewReport();
        AddReportView(c.view);
        Open("Customers", "Primary", "c", c.filter);
        Probe({"c.CustNo"});
        Close();
        if (!c.failure.empty()) {
            EXPECT_EQ(PrepareFailure(), c.failure);
            // A refused case ends here, as there are no rows to compare after a failed
            // preparation.
            continue;
        }
        EXPECT_EQ(Run(), c.rows);
    }
}

TEST_F(QueryOpenTest, AViewWithAggregatesAgainstOneWithoutIsRefused) {
    auto aggregate = Open("Customers", "Primary", "c");
    aggregate->SetStyle(kRwStyleAggregate);
    aggregate->SetText(kRwQueryGroupBy, XiString("Balance"));
    aggregate->SetText(kRwQueryAggregates, XiString("{ count() n }"));
    Close();
    // The view is added after the lines are built, which is early enough because the two are first
    // compared at preparation. The line groups its rows and the view has no aggregates, so they
    // cannot be combined.
    AddReportView("View { Name( c ) Table( Customers ) }");
    EXPECT_EQ(PrepareFailure(), Msg(kXiRwMsgAggregatesDiffer, "c"));
}

TEST_F(QueryOpenTest, AQueryWithoutRowsAddsNoRowToTheAggregatesOfItsClose) {
    // Baker (2) has no orders: the block of its inner query is skipped, and
    // its average is null, not a 0 over one row of nulls.
    Open("Customers", "Primary", "c");
    Open("Orders", "ByCust", "o", "o.CustNo = c.CustNo");
    Close();
    // Placed after the inner Close but still inside c, this probe prints one row per customer,
    // with aggregates over that customer's orders.
    Probe({"c.Name", "average(o.Amount)", "count(o.Amount)", "total(o.Amount)"});
    Close();
    // Adding 0 * c.CustNo leaves the values unchanged but makes the expressions refer to both
    // queries. Printed after the outer Close, they cover the orders of all customers.
    Probe({"average(o.Amount + 0 * c.CustNo)", "count(o.Amount + 0 * c.CustNo)"});
    const std::vector<std::string> rows = Run();
    ASSERT_EQ(rows.size(), 6u);
    // rfind with position 0 tests how a row starts, so trailing digits and the remaining columns
    // are left open. Baker's entry spells out the empty average, the count 0 and the total 0.
    const std::string perCustomer[] = {"Adams|50", "Baker||0|0", "Clark|21.6", "Davis|60", "Evans|20"};
    for (size_t i = 0; i < std::size(perCustomer); ++i)
        EXPECT_EQ(rows[i].rfind(perCustomer[i], 0), 0u) << rows[i];
    // 265 over the 8 orders, not over 9 rows.
    EXPECT_EQ(rows[5], "33.125000|8");
}

TEST_F(QueryOpenTest, TheBinaryFormRoundTrips) {
    auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    // Indexed by property number, so the order must follow the kRwQuery constants and there must
    // be an entry for each of them. A nullptr marks a property that gets no text here, such as the
    // flags, which are set separately below.
    const char* const values[] = {"Shop.Orders", "ByCust", "o", nullptr, nullptr, "o.Amount > 5", nullptr,
                                  "x", nullptr, "CustNo", "Amount", "{ sum(Amount) t }", "View {}", nullptr,
                                  "Cust", "_s", "p_"};
    for (int32_t p = 0; p < kRwQueryPropertyCount; ++p)
        if (values[p] && p != kRwQueryStyleString)
            line->SetText(p, XiString(values[p]));
    line->SetFlag(kRwQueryForceOutputFlag, true);
    line->SetStyle(kRwStyleTemplate);
    std::stringstream stream;
    ASSERT_TRUE(line->WriteBinary(stream));
    // The kind bytes are taken off the stream by hand, because ReadBinary starts at the first
    // property after them.
    char kind[2];
    stream.read(kind, 2);
    EXPECT_EQ(kind[0], 0);
    auto back = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    ASSERT_TRUE(back->ReadBinary(stream));
    for (int32_t p = 0; p < kRwQueryPropertyCount; ++p) {
        if (p != kRwQueryStyleFlag && p != kRwQueryFilterFlag && p != kRwQueryForceOutputFlag) {
            EXPECT_STREQ(back->GetText(p).c_str(), line->GetText(p).c_str()) << "property " << p;
        }
    }
    EXPECT_TRUE(back->GetFlag(kRwQueryForceOutputFlag));
    EXPECT_TRUE(back->GetFlag(kRwQueryFilterFlag));
    EXPECT_EQ(back->GetStyle(), kRwStyleTemplate);

    // An older file: a '#' for the point, no set flag, nothing past version 101.
    report->version = 101;
    std::stringstream old;
    // The length is passed explicitly because the data contains zero bytes, which would end a
    // plain C string early. The 29 bytes are four zero-terminated texts, the second of them empty,
    // with no kind bytes in front.
    old.write("Shop#Orders\0\0q#x.y\0a#b \"c#d\"\0", 29);
    auto aged = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    // The stream ends after the filter text, so success also shows that nothing more is asked for
    // at this version.
    ASSERT_TRUE(aged->ReadBinary(old));
    EXPECT_STREQ(aged->GetText(kRwQueryTableName).c_str(), "Shop.Orders");
    // The '#' is turned into a point and the points are then dropped from the query name: "q#x.y"
    // ends as "qxy". The table name keeps its point.
    EXPECT_STREQ(aged->GetText(kRwQueryQueryName).c_str(), "qxy");
    EXPECT_STREQ(aged->GetText(kRwQueryFilterString).c_str(), "a.b \"c#d\"") << "quoted parts keep their '#'";
    EXPECT_EQ(aged->GetStyle(), 0);
}

TEST_F(QueryOpenTest, TheTextFormReadsBackWhatItWrote) {
    auto line = XiMake<XiRwReportQueryOpenImp>(GroupHandle());
    line->SetText(kRwQueryTableName, XiString("Orders"));
    line->SetText(kRwQueryQueryName, XiString("o"));
    line->SetText(kRwQueryFilterString, XiString("o.Amount > 5"));
    line->SetText(kRwQueryRequiredChildren, XiString("x"));
    line->SetText(kRwQueryTemplateName, XiString("Cust"));
    line->SetText(kRwQuerySuffix, XiString("_s"));
    line->SetFlag(kRwQueryForceOutputFlag, true);
    line->SetStyle(kRwStyleTemplate);
    // The builder uses the same schema as Read, so the nodes it produces can be handed to the
    // reader directly without passing through text.
    XiResNodeBuilder builder(LineNodeSchema());
    ASSERT_TRUE(line->WriteText(builder));
    auto errors = XiMake<XiErrorGroupImp>();
    auto reader = XiMake<XiResourceImp>(builder.Root(), XiError(errors));
    ASSERT_TRUE(reader->NextInOrder());
    auto back = XiMake<XiRwReportQueryOpenImp>(GroupHandle(), *reader);
    // The index name is not in this list because it does differ: it was never set on the first
    // line and is filled in on reading. The prefix was not set either and has to come back empty.
    for (int32_t p : {kRwQueryTableName, kRwQueryQueryName, kRwQueryFilterString, kRwQueryRequiredChildren,
                      kRwQueryTemplateName, kRwQuerySuffix, kRwQueryPrefix})
        EXPECT_STREQ(back->GetText(p).c_str(), line->GetText(p).c_str()) << "property " << p;
    EXPECT_TRUE(back->GetFlag(kRwQueryForceOutputFlag));
    EXPECT_EQ(back->GetStyle(), kRwStyleTemplate) << "the style keyword, written last, wins";
    EXPECT_STREQ(back->GetText(kRwQueryIndexName).c_str(), "Primary") << "resolved after reading";
}

TEST_F(QueryOpenTest, TheLineListKeepsQueryAndSectionLinesInBothForms) {
    auto open = Open("Customers", "ByName", "c", "c.Balance > 1");
    // An Aggregate style without groups would fail preparation, but these lines are only written
    // and read back, so the style serves as a value to compare.
    open->SetStyle(kRwStyleAggregate);
    Section("c.CustNo = 1", "o", false);
    Close();
    Close();
    std::stringstream stream;
    ASSERT_TRUE(Group().WriteBinary(stream));
    Group().Clear();
    ASSERT_TRUE(Group().ReadBinary(stream));
    ASSERT_EQ(Group().GetLineCount(), 6);
    // The type is asserted before the static_cast below, which does no check of its own. This is
    // also what shows that the reader created the right kind of line.
    ASSERT_TRUE(Group().LineAt(1)->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()));
    auto* line = static_cast<XiRwReportQueryOpenImp*>(Group().LineAt(1));
    EXPECT_STREQ(line->GetText(kRwQueryIndexName).c_str(), "ByName");
    EXPECT_STREQ(line->GetText(kRwQueryFilterString).c_str(), "c.Balance > 1");
    EXPECT_EQ(line->GetStyle(), kRwStyleAggregate);
    ASSERT_TRUE(Group().LineAt(2)->IsKindOf(XiRwReportSectionOpenImp::StaticTypeId()));
    auto* section = static_cast<XiRwReportSectionOpenImp*>(Group().LineAt(2));
    EXPECT_STREQ(section->GetFilter().c_str(), "c.CustNo = 1");
    EXPECT_FALSE(section->IsNested());
}

// The view text names Big, which clashes with nothing, but the inner line itself is called c like
// the query around it. That alone is enough for the refusal.
TEST_F(QueryOpenTest, AScriptViewUnderTheNameOfAnOpenQueryIsRefused) {
    Open("Customers", "Primary", "c");
    auto inner = Open("", "", "c");
    inner->SetStyle(kRwStyleScript);
    inner->SetText(kRwQueryViewString, XiString("View { Name( Big ) Table( Customers ) }"));
    Close();
    Close();
    EXPECT_EQ(PrepareFailure(), Msg(kXiRwMsgQueryOpen)) << "its rows keep their own name, the query's is taken";
}

// Two standard queries over one table are nested under the same name. The exact wording is left
// open, but it must be a real message and not the "?" that PrepareFailure gives for some other
// failures.
TEST_F(QueryOpenTest, TwoQueriesOfOneNameMeetInTheRunContext) {
    Open("Orders", "Primary", "o");
    Open("Orders", "Primary", "o");
    Close();
    Close();
    const std::string failure = PrepareFailure();
    EXPECT_NE(failure, "");
    EXPECT_NE(failure, "?") << "the run context's own message";
}

} // namespace
} // namespace reporttest
