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
#include "runtime/data/network_database.h"
#include "runtime/data/network_range.h"
#include "runtime/data/network_table.h"
#include "tests/runtime/data/server_test_support.h"

namespace {

using servertest::Reply;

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
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        EXPECT_TRUE(table->AddKey(key));
        EXPECT_TRUE(database->AddTable(table));
        errors = XiMake<XiErrorGroupImp>(0);
        table->SetErrorReceiver(XiError(errors));
        group = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("I"), *table));
        arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), group);
    }
    void TearDown() override {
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
        if (error)
            reply.Text(kXiMsgServerError, error);
        return reply.Node();
    }
    std::string Current() const {
        const XiDbRow& row = group->GetFirstRow();
        return std::to_string(row->ColumnAt(0)->GetValue().AsLongInt()) + ":" +
               row->ColumnAt(1)->GetValue().AsString().c_str();
    }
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
    Answer(Block(7, {{1, "pen"}, {2, "ink"}}, 3));
    Answer(Block(-1, {{3, "cup"}}));
    Answer(Reply().Tag(kXiMsgEndOfData));
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"1:pen", "2:ink", "3:cup"}));
    EXPECT_EQ(range->GetRecordCount(false), 3);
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
    Answer(Block(4, {{1, "pen"}, {2, "ink"}}));
    ASSERT_TRUE(range->MoveFirst(*group));
    EXPECT_EQ(Current(), "1:pen");
    // Records were handed out: the first record again means a new query.
    Answer(Reply());
    Answer(Block(5, {{1, "pen"}}));
    ASSERT_TRUE(range->MoveFirst(*group));
    EXPECT_EQ(Current(), "1:pen");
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
        bool empty;
        std::vector<std::string> records;
        int32_t count;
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
        EXPECT_EQ(server->sent.size(), 1u); // no id: no fetch, no release
    }
}

TEST_F(NetworkRangeTest, AggregatesWithoutGroupingSendNoOrder) {
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("N"), kXiAggregateCount, XiExpr(), XiExpr(), false));
    arguments->secondColumns = aggregates;
    MakeRange();
    XiHandle<XiDbRowImp> result;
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
    XiString countText = aggregates->At(0)->GetText(2);
    EXPECT_EQ(server->sent[0], "4510{4005=Shop 4533{2011=I 2033=Items} 4518{4519{4002=N 4520=4 4528=" +
                                   std::string(countText.c_str()) + "}}}");
}

TEST_F(NetworkRangeTest, RowTermsStayNamesAndScriptTermsBecomeValues) {
    const XiDbColumnImp* id = group->GetFirstRow()->ColumnAt(0);
    const XiExpr rowTerm(new XiExprVariableImp(id->GetVariable(), XiExprVariableImp::kPlain));
    const XiExpr scriptTerm(new XiExprVariableImp(
        XiMake<XiVariableImp>(XiString("Limit"), XiValue(int32_t(5))), XiExprVariableImp::kPlain));
    arguments->filter = XiExpr(new XiExprBinaryImp(kXiOpGreater, rowTerm, scriptTerm));
    MakeRange();
    auto& network = static_cast<XiCvNetworkTableRangeImp&>(*range);
    XiExpr filter;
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
    right->Evaluate(value, XiExprContext());
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 5);
    // The query carries the filter and the row's link condition; the
    // arguments and the row keep their own trees.
    group->AccessRowAt(0)->SetExtraCondition(XiExpr(new XiExprBinaryImp(kXiOpEqual, rowTerm, scriptTerm)));
    Answer(Reply().Tag(kXiMsgEndOfData));
    EXPECT_FALSE(range->MoveFirst(*group));
    ASSERT_EQ(server->sent.size(), 1u);
    EXPECT_NE(server->sent[0].find("4512="), std::string::npos);
    EXPECT_EQ(servertest::ExpressionText(server->requests[0], kXiSrvFilter), "I.Id > 5");
    EXPECT_NE(server->sent[0].find("4533{2011=I 2033=Items 2102="), std::string::npos);
    XiExpr linkKept;
    group->AccessRowAt(0)->GetExtraCondition()->GetChild(linkKept, 1);
    EXPECT_TRUE(linkKept->IsKindOf(XiExprVariableImp::StaticTypeId()));
    XiExpr kept;
    arguments->filter->GetChild(kept, 1);
    EXPECT_TRUE(kept->IsKindOf(XiExprVariableImp::StaticTypeId()));
}

TEST_F(NetworkRangeTest, AFollowingServerRowTravelsInTheSourceAndFillsFromTheRecord) {
    auto lines = XiMake<XiCvNetworkTableImp>(XiString("Lines"), database.Get());
    for (const char* name : {"No", "Item"})
        ASSERT_TRUE(lines->AddField(
            XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true));
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines->FieldAt(0)), false));
    ASSERT_TRUE(lines->AddKey(key));
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToItem"), table.Get());
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(lines->FieldAt(1)), false));
    ASSERT_TRUE(lines->AddForeignKey(link));
    ASSERT_TRUE(database->AddTable(lines));
    group = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("L"), *lines));
    XiHandle<XiDbForeignKeyAccessRowImp> item(
        new XiDbForeignKeyAccessRowImp(XiString("Item"), *group->AccessRowAt(0), XiDbForeignKey(link)));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(item.Get()), XiError()));
    arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), group);
    lines->CreateRange(range, arguments);
    Answer(Reply()
               .Begin(kXiMsgResultSet)
               .Begin(kXiSrvValues)
               .Value(kXiSrvValue, XiValue(int32_t(1)))
               .Value(kXiSrvValue, XiValue(int32_t(2)))
               .Value(kXiSrvValue, XiValue(int32_t(2)))
               .Value(kXiSrvValue, XiValue(XiString("ink")))
               .End(kXiSrvValues)
               .End(kXiMsgResultSet));
    ASSERT_TRUE(range->MoveFirst(*group));
    ASSERT_GE(server->sent.size(), 1u);
    EXPECT_NE(server->sent[0].find("4533{2011=L 2033=Lines 2130{2011=Item 2033=Shop.Items"),
              std::string::npos)
        << server->sent[0];
    EXPECT_EQ(group->GetFirstRow()->ColumnAt(1)->GetValue().AsLongInt(), 2);
    // The copied record refreshes the following row from its table.
    ASSERT_GT(server->sent.size(), 1u);
    EXPECT_NE(server->sent[1].find("2033=Items"), std::string::npos) << server->sent[1];
    range.Reset();
    group.Reset();
    item.Reset();
}

} // namespace
