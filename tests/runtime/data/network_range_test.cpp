// Record sets of server-held tables over a scripted server session: the
// query each range describes, block fetches, the end of data and the
// release of the server's range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "db/core/access_row.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/views/aggregate.h"
#include "db/views/foreign_key_row.h"
#include "db/views/search_row.h"
#include "runtime/data/network_database.h"
#include "runtime/data/network_range.h"
#include "runtime/data/network_table.h"
#include "runtime/data/server_exchange.h"
#include "tests/runtime/data/server_test_support.h"

namespace {

using servertest::Reply;

// Builds a small database, scripts the server's answers and checks both the records a range hands
// back and the exact requests it sent. Answers are queued first; MoveFirst then sends the query,
// and later moves fetch further blocks while the range holds a server id. Each move fills the
// columns of the rows in the shared group, so results are read from the group and not from the
// range. Requests collect in order in the shared server object, where their texts are compared
// with literal tags. A derived fixture adds a second table and a foreign key for rows that follow
// the first one.
class NetworkRangeTest : public servertest::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        database = XiMake<XiCvNetworkDatabaseImp>(XiString("Shop"), XiHandle<XiDbContextImp>(&Root()));
        table = XiMake<XiCvNetworkTableImp>(XiString("Items"), database.Get());
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString};
        const char* names[] = {"Id", "Name"};
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))),
                true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        // The order part 4515=I.Id in the expected requests comes from this key field, as the
        // arguments hold no order of their own.
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        EXPECT_TRUE(table->AddKey(key));
        EXPECT_TRUE(database->AddTable(table));
        errors = XiMake<XiErrorGroupImp>(0);
        // Errors that the server reports while a range of this table is read end up in this group,
        // where the tests look for them.
        table->SetErrorReceiver(XiError(errors));
        group = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("I"), *table));
        // The empty expression means no filter. A test that wants one sets arguments->filter
        // before it makes the range.
        arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), group);
    }
    void TearDown() override {
        // The range goes first, while the session still exists, because dropping a range that
        // holds a server id sends a release request.
        range.Reset();
        arguments.Reset();
        group.Reset();
        table.Reset();
        database.Reset();
        ServerTest::TearDown();
    }
    void MakeRange() { table->CreateRange(range, arguments); }
    // A block of records (id, name) with the range id, and the count when
    // given.
    static XiResNode Block(int32_t id, std::vector<std::pair<int32_t, const char*>> records,
                           int32_t count = -1, const char* error = nullptr) {
        Reply reply;
        reply.Begin(kXiMsgResultSet);
        // A negative id or count leaves its property out of the reply. Block(-1, {{3, "cup"}}) is
        // therefore one bare record, the form of a follow-up block.
        if (id >= 0)
            reply.Short(kXiSrvRangeId, id);
        if (count >= 0)
            reply.Long(kXiSrvRecordCount, count);
        for (const auto& [number, name] : records) {
            reply.Begin(kXiSrvValues)
                .Value(kXiSrvValue, XiValue(number))
                .Value(kXiSrvValue, XiValue(XiString(name)))
                .End(kXiSrvValues);
        }
        reply.End(kXiMsgResultSet);
        // The error stands after the closed result set, so the range meets the records before it
        // meets the failure.
        if (error)
            reply.Text(kXiMsgServerError, error);
        return reply.Node();
    }
    // Reads what the last move left in the group's first row: record 1 with the name pen gives
    // "1:pen". Meaningful only after a move that returned true.
    std::string Current() const {
        const XiDbRow& row = group->GetFirstRow();
        return std::to_string(row->ColumnAt(0)->GetValue().AsLongInt()) + ":" +
               row->ColumnAt(1)->GetValue().AsString().c_str();
    }
    // Walks the range from its first record until a move fails. The answers to the query and to
    // every fetch on the way must be queued beforehand.
    std::vector<std::string> ReadAll() {
        std::vector<std::string> seen;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            seen.push_back(Current());
        return seen;
    }

    XiHandle<XiCvNetworkDatabaseImp> database;
    XiHandle<XiCvNetworkTableImp> table;
    XiHandle<XiErrorGroupImp> errors;
    XiDbRowGroup group;
    XiHandle<XiDbRangeArgumentsImp> arguments;
    XiHandle<XiDbRangeImp> range;
};

TEST_F(NetworkRangeTest, RecordsComeBlockByBlockUntilTheEndOfData) {
    MakeRange();
    range.Reset(); // never run: nothing to release
    MakeRange();
    EXPECT_TRUE(server->sent.empty()); // prepared only
    // Only this block names the id 7. The next one has none, yet both fetches below ask for 7, so
    // the range has to keep the id until the data ends.
    Answer(Block(7, {{1, "pen"}, {2, "ink"}}, 3));
    Answer(Block(-1, {{3, "cup"}}));
    Answer(Reply().Tag(kXiMsgEndOfData));
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"1:pen", "2:ink", "3:cup"}));
    // This is the count announced by the first block, not a tally of records read; the second
    // block brings no count and must not clear the first.
    EXPECT_EQ(range->GetRecordCount(false), 3);
    // The end-of-data reply closes the server's range, so the id falls back to -1.
    EXPECT_EQ(static_cast<XiCvNetworkTableRangeImp&>(*range).GetServerRangeId(), -1);
    EXPECT_FALSE(range->MoveNext(*group)); // exhausted: nothing more is sent
    const std::vector<std::string> expected = {
        // Without an order the table's first index orders the query.
        "4510{4005=Shop 4533{2011=I 2033=Items} 4513{4514{4515=I.Id 4516=FALSE}}}",
        "4529{4005=Shop 4530=7}",
        "4529{4005=Shop 4530=7}",
    };
    EXPECT_EQ(server->sent, expected);
    range.Reset(); // no id held: no release
    EXPECT_EQ(server->sent.size(), 3u);
}

TEST_F(NetworkRangeTest, AHeldRangeIsReleasedAndStartingOverQueriesAgain) {
    MakeRange();
    // Two records arrive and only one is read. The second is still waiting when the range starts
    // over, and it must not turn up as the first record of the new query.
    Answer(Block(4, {{1, "pen"}, {2, "ink"}}));
    ASSERT_TRUE(range->MoveFirst(*group));
    EXPECT_EQ(Current(), "1:pen");
    // Records were handed out: the first record again means a new query.
    Answer(Reply());
    // The empty answer queued just before is used up by the release of range 4, which goes out
    // ahead of the new query. In the other order the release would swallow the records.
    Answer(Block(5, {{1, "pen"}}));
    ASSERT_TRUE(range->MoveFirst(*group));
    EXPECT_EQ(Current(), "1:pen");
    // Dropping the range sends the last expected request, the release of range 5.
    range.Reset();
    const std::vector<std::string> expected = {
        "4510{4005=Shop 4533{2011=I 2033=Items} 4513{4514{4515=I.Id 4516=FALSE}}}",
        "4580{4005=Shop 4530=4}",
        "4510{4005=Shop 4533{2011=I 2033=Items} 4513{4514{4515=I.Id 4516=FALSE}}}",
        "4580{4005=Shop 4530=5}",
    };
    EXPECT_EQ(server->sent, expected);
}

TEST_F(NetworkRangeTest, RepliesThatEndOrFailKeepWhatCameBefore) {
    struct Case {
        const char* name;
        XiResNode reply;
        // Set for the case where the server hands back an unset node instead of a reply with
        // content.
        bool empty;
        std::vector<std::string> records;
        // The count the range reports afterwards, -1 when the reply announced none. The error case
        // delivers one record and still reports -1.
        int32_t count;
        // Code and message of the first reported error, joined as in "210:timeout"; empty when
        // nothing was reported.
        std::string error;
    };
    std::vector<Case> cases = {
        {"end of data with no records", Reply().Tag(kXiMsgEndOfData).Node(), false, {}, -1, ""},
        {"records, then an error",
         Block(-1, {{1, "pen"}}, -1, "timeout"),
         false,
         {"1:pen"},
         -1,
         "210:timeout"},
        {"an empty reply", XiResNode(), true, {}, -1, ""},
        {"a surplus value is ignored",
         Reply()
             .Begin(kXiMsgResultSet)
             .Long(kXiSrvRecordCount, 1)
             .Begin(kXiSrvValues)
             .Value(kXiSrvValue, XiValue(int32_t(8)))
             .Value(kXiSrvValue, XiValue(XiString("mug")))
             .Value(kXiSrvValue, XiValue(XiString("extra")))
             .End(kXiSrvValues)
             .End(kXiMsgResultSet)
             .Node(),
         false,
         {"8:mug"},
         1,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp, so each round tears down first and builds again.
        // Without a new server and error group, the request count and the error of one case would
        // leak into the next. The last round is torn down by the framework.
        TearDown();
        SetUp();
        MakeRange();
        server->replies.push_back(c.empty ? XiResNode() : c.reply);
        EXPECT_EQ(ReadAll(), c.records);
        EXPECT_EQ(range->GetRecordCount(false), c.count);
        std::string error;
        if (errors->GetErrorCount() > 0)
            error = std::to_string(errors->GetErrorAt(0)->GetCode()) + ":" +
                    errors->GetErrorAt(0)->GetMessage().c_str();
        EXPECT_EQ(error, c.error);
        // GetRecordCount(false) is covered by this total too: with no count known it answers -1
        // without asking the server.
        EXPECT_EQ(server->sent.size(), 1u); // no id: no fetch, no release
    }
}

// An aggregate query over the whole table gives one record, so there is nothing to order. The
// table still has its key, but the request carries the aggregate under 4518 and no 4513 part.
TEST_F(NetworkRangeTest, AggregatesWithoutGroupingSendNoOrder) {
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("N"), kXiAggregateCount, XiExpr(), XiExpr(), false));
    arguments->secondColumns = aggregates;
    MakeRange();
    XiHandle<XiDbRowImp> result;
    // The result row describes the aggregate's column and is available before any request is sent.
    // The group to read into is built on it, because the table's own row has Id and Name and no
    // column for the count.
    range->GetResultRow(result);
    ASSERT_TRUE(result.IsSet());
    ASSERT_EQ(result->GetColumnCount(), 1);
    Answer(Reply()
               .Begin(kXiMsgResultSet)
               .Begin(kXiSrvValues)
               .Value(kXiSrvValue, XiValue(int32_t(12)))
               .End(kXiSrvValues)
               .End(kXiMsgResultSet));
    XiDbRowGroupImp out(XiMake<XiDbAccessRowImp>(XiString("Aggregate"), *result));
    ASSERT_TRUE(range->MoveFirst(out));
    EXPECT_EQ(out.GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt(), 12);
    ASSERT_EQ(server->sent.size(), 1u);
    // The expected text is taken from the aggregate itself, so the test checks that the request
    // carries it without fixing how a count is spelled.
    XiString countText = aggregates->At(0)->GetText(2);
    EXPECT_EQ(server->sent[0], "4510{4005=Shop 4533{2011=I 2033=Items} 4518{4519{4002=N 4520=4 4528=" +
                                   std::string(countText.c_str()) + "}}}");
}

TEST_F(NetworkRangeTest, RowTermsStayNamesAndScriptTermsBecomeValues) {
    // The two operands differ in where their variable lives: this one belongs to a column of the
    // range's row, while Limit stands alone with the value 5. Only the first means anything to the
    // server by name.
    const XiDbColumnImp* id = group->GetFirstRow()->ColumnAt(0);
    const XiExpr rowTerm(new XiExprVariableImp(id->GetVariable(), XiExprVariableImp::kPlain));
    const XiExpr scriptTerm(new XiExprVariableImp(
        XiMake<XiVariableImp>(XiString("Limit"), XiValue(int32_t(5))), XiExprVariableImp::kPlain));
    arguments->filter = XiExpr(new XiExprBinaryImp(kXiOpGreater, rowTerm, scriptTerm));
    MakeRange();
    auto& network = static_cast<XiCvNetworkTableRangeImp&>(*range);
    XiExpr filter;
    // WriteExpression gets a clone, so the check of arguments->filter at the end speaks for the
    // query alone and not for this direct call.
    arguments->filter->Clone(filter);
    const XiExpr sent = network.WriteExpression(filter);
    ASSERT_TRUE(sent.IsSet());
    EXPECT_EQ(sent->GetOperatorCode(), kXiOpGreater);
    XiExpr left, right;
    sent->GetChild(left, 0);
    sent->GetChild(right, 1);
    ASSERT_TRUE(left.IsSet() && right.IsSet());
    EXPECT_TRUE(left->IsKindOf(XiExprVariableImp::StaticTypeId())); // I.Id stays a name
    EXPECT_FALSE(right->IsKindOf(XiExprVariableImp::StaticTypeId()));
    XiValue value;
    // An empty context is enough here, which shows that the 5 is now held by the expression itself
    // and no longer looked up through Limit.
    right->Evaluate(value, XiExprContext());
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 5);
    // The query carries the filter and the row's link condition; the
    // arguments and the row keep their own trees.
    group->AccessRowAt(0)->SetExtraCondition(XiExpr(new XiExprBinaryImp(kXiOpEqual, rowTerm, scriptTerm)));
    Answer(Reply().Tag(kXiMsgEndOfData));
    // No record comes back, but the query has been sent and can be examined.
    EXPECT_FALSE(range->MoveFirst(*group));
    ASSERT_EQ(server->sent.size(), 1u);
    // The sent text is searched for the tag only; the filter's wording is read from the request
    // node on the next line.
    EXPECT_NE(server->sent[0].find("4512="), std::string::npos);
    EXPECT_EQ(servertest::ExpressionText(server->requests[0], kXiSrvFilter), "I.Id > 5");
    EXPECT_NE(server->sent[0].find("4533{2011=I 2033=Items 2102="), std::string::npos);
    XiExpr linkKept;
    // Child 1 is the right operand, the one replaced by its value in the request. It must still be
    // the variable here, or a later run of the query would keep using 5 after Limit had changed.
    group->AccessRowAt(0)->GetExtraCondition()->GetChild(linkKept, 1);
    EXPECT_TRUE(linkKept->IsKindOf(XiExprVariableImp::StaticTypeId()));
    XiExpr kept;
    arguments->filter->GetChild(kept, 1);
    EXPECT_TRUE(kept->IsKindOf(XiExprVariableImp::StaticTypeId()));
}

// The first property with the tag anywhere below the node, depth first.
const XiResNodeImp* FindNested(const XiResNodeImp* node, int32_t tag) {
    for (int32_t i = 0; node && i < node->GetChildCount(); ++i) {
        const XiResNodeImp* child = node->ChildAt(i);
        if (child->GetKeywordId() == tag)
            return child;
        if (const XiResNodeImp* found = FindNested(child, tag))
            return found;
    }
    return nullptr;
}

std::string NestedExpressionText(const XiResNode& request, int32_t tag) {
    const XiResNodeImp* property = request.IsSet() ? FindNested(request.Get(), tag) : nullptr;
    if (!property || property->GetExpression().IsEmpty())
        return "<none>";
    XiString text;
    property->GetExpression()->ToTextAs(text, kXiTextScript);
    return text.c_str();
}

// Lines(No, Item) whose Item refers to Items(Id, Name) through "ToItem".
class FollowingRowTest : public NetworkRangeTest {
protected:
    void SetUp() override {
        NetworkRangeTest::SetUp();
        lines = XiMake<XiCvNetworkTableImp>(XiString("Lines"), database.Get());
        for (const char* name : {"No", "Item"})
            ASSERT_TRUE(lines->AddField(
                XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))),
                true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines->FieldAt(0)), false));
        ASSERT_TRUE(lines->AddKey(key));
        link = XiMake<XiDbForeignKeyImp>(XiString("ToItem"), table.Get());
        // The key lists only the field on the side of Lines. Its partner is the Id of Items, as
        // the join L.Item == Item.Id in the queries shows.
        link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines->FieldAt(1)), false));
        link->SetOwningTable(lines.Get());
        ASSERT_TRUE(lines->AddForeignKey(link));
        ASSERT_TRUE(database->AddTable(lines));
    }
    // Releases what was built on the base fixture's database and Items table before the base drops
    // those. The range still goes first for the sake of its release request; the base then resets
    // some handles that are already empty.
    void TearDown() override {
        range.Reset();
        arguments.Reset();
        group.Reset();
        following.Reset();
        link.Reset();
        lines.Reset();
        NetworkRangeTest::TearDown();
    }
    // The group over the parent's table with the following row after it,
    // and a range of the parent's table over it.
    void Follow(XiCvNetworkTableImp& parentTable, const char* parentName, const char* followingName) {
        group = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString(parentName), parentTable));
        following = XiHandle<XiDbForeignKeyAccessRowImp>(new XiDbForeignKeyAccessRowImp(
            XiString(followingName), *group->AccessRowAt(0), XiDbForeignKey(link)));
        ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(following.Get()), XiError()));
        arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), group);
        parentTable.CreateRange(range, arguments);
    }
    // One record without a range id or count, so reading it leads to no fetch and no release. The
    // values run through the rows of the group in order, the parent's columns first.
    static XiResNode Record(std::vector<XiValue> values) {
        Reply reply;
        reply.Begin(kXiMsgResultSet).Begin(kXiSrvValues);
        for (const XiValue& value : values)
            reply.Value(kXiSrvValue, value);
        reply.End(kXiSrvValues).End(kXiMsgResultSet);
        return reply.Node();
    }
    // Turns the value into text so that numbers and strings can be compared in the same way.
    std::string FollowingValue(int32_t column) const {
        XiString text;
        following->GetRow()->ColumnAt(column)->GetValue()->ToString(text);
        return text.c_str();
    }

    XiHandle<XiCvNetworkTableImp> lines;
    XiDbForeignKey link;
    XiHandle<XiDbForeignKeyAccessRowImp> following;
};

TEST_F(FollowingRowTest, ARecordThatCarriesTheFollowingRowFillsItWithoutAnotherRequest) {
    Follow(*lines, "L", "Item");
    // The first two values are the line, No 1 and Item 2; the last two are the item it refers to,
    // Id 2 and Name ink.
    Answer(Record({XiValue(int32_t(1)), XiValue(int32_t(2)), XiValue(int32_t(2)), XiValue(XiString("ink"))}));
    ASSERT_TRUE(range->MoveFirst(*group));
    ASSERT_EQ(server->sent.size(), 1u) << server->sent.back();
    EXPECT_NE(server->sent[0].find("4533{2011=L 2033=Lines 2130{2011=Item 2033=Shop.Items"), std::string::npos)
        << server->sent[0];
    // Inside the query both rows are the range's own: the join stays names.
    EXPECT_EQ(NestedExpressionText(server->requests[0], 2102), "L.Item == Item.Id");
    EXPECT_EQ(group->GetFirstRow()->ColumnAt(1)->GetValue().AsLongInt(), 2);
    EXPECT_EQ(FollowingValue(1), "ink");
}

// A record without the following row's values leaves it stale; the row is
// then read by the key the record gave, in either direction of the key.
TEST_F(FollowingRowTest, AStaleFollowingRowIsReadByTheKeyOfTheRecord) {
    struct Case {
        const char* name;
        bool toMany;             // the group starts at Items and follows the key back to Lines
        const char* link;        // the following row's link inside the query
        const char* refreshFrom; // the source of the refresh query
        const char* filter;      // its filter: the parent's key value against the row's field
        int32_t filledColumn;    // a column of the following row that the refresh's record fills
        const char* filled;
    };
    const Case cases[] = {
        {"to one", false, "L.Item == Item.Id", "4533{2011=Item 2033=Items", "3 == Item.Id", 1, "cup"},
        {"to many", true, "Line.Item == I.Id", "4533{2011=Line 2033=Lines", "Line.Item == 3", 0, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is kept between the cases, so only the server's record of requests is
        // cleared. The indexes 0 and 1 below rely on that.
        server->sent.clear();
        server->requests.clear();
        if (c.toMany) {
            Follow(*table, "I", "Line");
            Answer(Record({XiValue(int32_t(3)), XiValue(XiString("cup"))}));
            Answer(Record({XiValue(int32_t(7)), XiValue(int32_t(3))}));
        } else {
            Follow(*lines, "L", "Item");
            Answer(Record({XiValue(int32_t(1)), XiValue(int32_t(3))}));
            Answer(Record({XiValue(int32_t(3)), XiValue(XiString("cup"))}));
        }
        // This one move sends both requests: the query, then the refresh of the row that its
        // record left without values. Both answers must therefore be queued already.
        ASSERT_TRUE(range->MoveFirst(*group));
        ASSERT_EQ(server->sent.size(), 2u);
        EXPECT_EQ(NestedExpressionText(server->requests[0], 2102), c.link);
        EXPECT_NE(server->sent[1].find(c.refreshFrom), std::string::npos) << server->sent[1];
        // The refresh keeps the link's operand order and puts the key value in place of the
        // parent's field: L.Item == Item.Id becomes 3 == Item.Id, and Line.Item == I.Id becomes
        // Line.Item == 3.
        EXPECT_EQ(servertest::ExpressionText(server->requests[1], kXiSrvFilter), c.filter);
        EXPECT_EQ(FollowingValue(c.filledColumn), c.filled);
        range.Reset();
        following.Reset();
        group.Reset();
    }
}

// A search row under the range's first row travels as its own definition.
// A first row limited to listed fields names them after its children; rows
// are limited only when the server announced its feature on opening.
TEST_F(FollowingRowTest, TheSourceCarriesSearchRowsAndListedFields) {
    const struct {
        const char* name;
        bool feature;
        const char* source;
    } cases[] = {
        {"listed fields", true, "4533{2011=I 2033=Items 2200{2033=Lines 2011=S 2203{2201=Item 2202=Id}} 2026=Id "
                                "2026=Name}"},
        {"no feature", false, "4533{2011=I 2033=Items 2200{2033=Lines 2011=S 2203{2201=Item 2202=Id}}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->sent.clear();
        // The same database serves both cases, so the second reply has to switch the feature off
        // again.
        ASSERT_TRUE(database->ReadOpenReply(Reply().Tag(kXiMsgDbOpenReply).Bool(kXiSrvServerFeature, c.feature).Node()));
        ASSERT_EQ(database->AllowsAccessRowOption(), c.feature);
        XiDbAccessRow items(new XiDbAccessRowImp(XiString("I"), *table));
        // Only Name is listed here, yet the expected source names Id before it, the field of the
        // table's primary key.
        items->AddField(XiDbField(table->FieldAt(1)));
        group = XiMake<XiDbRowGroupImp>(items);
        // The row's definition is written with the request writer and then read back as a
        // resource. The expected source repeats this 2200 block unchanged.
        XiCvServerRequest definition;
        definition.Begin(2200);
        definition.AddText(2033, XiString("Lines"), kXiKindName);
        definition.AddText(2011, XiString("S"), kXiKindName);
        definition.Begin(2203);
        definition.AddText(2201, XiString("Item"), kXiKindName);
        definition.AddText(2202, XiString("Id"), kXiKindName);
        definition.End(2203);
        definition.End(2200);
        // Child 0 of the root is the 2200 block itself, which is the level the search row reads
        // from.
        XiResource reader(new XiResourceImp(XiResNode(definition.Root()->ChildAt(0)), XiError(errors)));
        XiDbAccessRow search(new XiDbSearchAccessRowImp(group->AccessRowAt(0), *reader, &Root()));
        // The definition gives the table only by its name, Lines; it must resolve to the very
        // object that was added to the database.
        ASSERT_EQ(search->GetTable(), lines.Get());
        ASSERT_TRUE(group->AddAccessRow(search, XiError()));
        arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), group);
        table->CreateRange(range, arguments);
        AnswerEmpty();
        EXPECT_FALSE(range->MoveFirst(*group));
        ASSERT_EQ(server->sent.size(), 1u);
        // Adding the tag of the order pins the end of the source: nothing may stand between the
        // two, so neither a stray field list nor a filter would pass.
        EXPECT_NE(server->sent[0].find(std::string(c.source) + " 4513"), std::string::npos) << server->sent[0];
        range.Reset();
        group.Reset();
    }
}

} // namespace
