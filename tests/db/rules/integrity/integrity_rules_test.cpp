// Integrity rules read from table definitions and run around the record
// changes of a file database: groups, checks, assignments, conditionals and
// running totals kept in a master table.

#include <algorithm>
#include <functional>

#include "tests/db/rules/integrity/integrity_test_support.h"

namespace {

using integritytest::IntegrityTest;
using integritytest::ShopText;

const char* kTotals = "RunningTotal { Name( Totals ) Key( ToOrder )"
                      " Total { Field( Total ) Amount( Lines.Amount ) } }\n";

TEST_F(IntegrityTest, RulesFormAGroupInDefinitionOrderAndAreFoundByName) {
    Open(ShopText("Check { Name( Positive ) Condition( Orders.Total >= 0 ) Message( \"neg\" ) }\n",
                  "Check { Name( First ) Condition( Lines.Amount >= 0 ) }\n"
                  "Assign { Name( Second ) Field( Note ) Value( \"x\" ) }\n"
                  "When { Name( Branchy ) Condition( Lines.Amount > 10 )"
                  "  Then { Check { Name( Deep ) Condition( Lines.Amount < 100 ) } } }\n"));
    // One rule is held as it is; three make a group in their order.
    EXPECT_TRUE(orders->GetIntegrityChecks().HoldsKind<XiDbIntegrityExpressionImp>());
    ASSERT_TRUE(lines->GetIntegrityChecks().HoldsKind<XiDbIntegrityGroupImp>());
    auto* group = static_cast<XiDbIntegrityGroupImp*>(lines->GetIntegrityChecks().Get());
    ASSERT_EQ(group->GetCount(), 3);
    EXPECT_STREQ(group->At(0)->GetName().c_str(), "First");
    EXPECT_STREQ(group->At(1)->GetName().c_str(), "Second");
    EXPECT_STREQ(group->At(2)->GetName().c_str(), "Branchy");

    struct Case {
        const char* name;
        const char* expected; // the rule's own name, or null
    } cases[] = {
        {"positive", "Positive"}, {"second", "Second"}, {"deep", "Deep"}, {"DEEP", "Deep"},
        {"Branchy", "Branchy"},   {"branchy", nullptr}, // a conditional's own name keeps its case
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbIntegrityCheckImp* found = Find(std::string(c.name) == "positive" ? *orders : *lines, c.name);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->GetName().c_str(), c.expected);
        }
    }
}

TEST_F(IntegrityTest, ChecksRefuseByModeAndStopTheRulesAfterThem) {
    struct Case {
        const char* mode;
        bool onInsert;
        bool onUpdate;
    } cases[] = {
        {"", true, true},
        {"Mode( Both )", true, true},
        {"Mode( Update )", false, true},
        {"Mode( Insert )", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string rules = std::string("Check { Condition( Lines.Amount < 10 ) Message( \"too big\" ) ") +
                            c.mode + " }\n Assign { Field( Note ) Value( \"seen\" ) }\n";
        Open(ShopText("", rules));
        // A failing check answers 204 with its message; the assignment after
        // it is not run.
        XiDbRow big = Row(*lines, {"1", nullptr, "50", nullptr});
        EXPECT_EQ(Insert(*lines, *big), !c.onInsert);
        EXPECT_EQ(Text(*big, 3), c.onInsert ? "null" : "seen");
        if (c.onInsert) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].code, 204);
            EXPECT_STREQ(errors->GetErrorAt(0)->GetMessage().c_str(), "too big");
        }
        ClearErrors();
        ASSERT_TRUE(Insert(*lines, {"2", nullptr, "5", nullptr}));
        EXPECT_EQ(Update(*lines, {"2", nullptr, "5", nullptr}, {"2", nullptr, "60", nullptr}), !c.onUpdate);
        EXPECT_EQ(Records(*lines).back(), c.onUpdate ? "2|null|5|seen" : "2|null|60|seen");
        databases_.clear();
        db.Reset();
        ClearErrors();
    }
}

TEST_F(IntegrityTest, AssignmentsComputeTheStoredRowAndDisabledRulesPass) {
    Open(ShopText("", "Assign { Name( Fill ) Field( Note ) Value( \"n\" + Lines.Id ) InsertOnly( TRUE ) }\n"
                      "Check { Name( Small ) Condition( Lines.Amount < 10 ) }\n"));
    ASSERT_TRUE(Insert(*lines, {"1", nullptr, "5", nullptr}));
    ASSERT_TRUE(Update(*lines, {"1", nullptr, "5", "n1"}, {"1", nullptr, "6", "kept"}));
    EXPECT_EQ(Records(*lines), std::vector<std::string>{"1|null|6|kept"}) << "insert only";

    // A disabled rule agrees and computes nothing; so does a disabled group.
    Find(*lines, "Small")->SetEnabled(false);
    EXPECT_TRUE(Insert(*lines, {"2", nullptr, "50", nullptr}));
    lines->EnableProcessing(false);
    Find(*lines, "Small")->SetEnabled(true);
    EXPECT_TRUE(Insert(*lines, {"3", nullptr, "70", nullptr}));
    EXPECT_EQ(Records(*lines), (std::vector<std::string>{"1|null|6|kept", "2|null|50|n2", "3|null|70|null"}));
}

TEST_F(IntegrityTest, ConditionalsPassTheChangeToTheirBranch) {
    Open(ShopText("", "When { Condition( Lines.Amount > 10 )"
                      "  Then { Check { Condition( Lines.Note == \"ok\" ) Message( \"big needs ok\" ) } }"
                      "  Else { Assign { Field( Note ) Value( \"small\" ) } } }\n"));
    struct Case {
        const char* id;
        const char* amount;
        const char* note;
        bool stored;
        const char* kept; // the stored note
    } cases[] = {
        {"1", "50", "ok", true, "ok"},
        {"2", "50", "no", false, nullptr},
        {"3", "5", "no", true, "small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Insert(*lines, {c.id, nullptr, c.amount, c.note}), c.stored);
    }
    EXPECT_EQ(Records(*lines), (std::vector<std::string>{"1|null|50|ok", "3|null|5|small"}));
}

TEST_F(IntegrityTest, RunningTotalsFollowInsertsUpdatesAndDeletes) {
    Open(ShopText("", kTotals));
    ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
    ASSERT_TRUE(Insert(*orders, {"2", "open", "0"}));
    struct Step {
        const char* what;
        std::function<bool()> change;
        const char* totals; // "<order 1>,<order 2>"
    };
    std::vector<Step> steps = {
        {"insert",
         [&] {
             return Insert(*lines, {"10", "1", "5", nullptr});
         },
         "5,0"},
        {"second insert",
         [&] {
             return Insert(*lines, {"11", "1", "7", nullptr});
         },
         "12,0"},
        {"amount only: moved once by new - old",
         [&] {
             return Update(*lines, {"10", "1", "5", nullptr}, {"10", "1", "8", nullptr});
         },
         "15,0"},
        {"key change: old master loses, new gains",
         [&] {
             return Update(*lines, {"11", "1", "7", nullptr}, {"11", "2", "9", nullptr});
         },
         "8,9"},
        {"no master",
         [&] {
             return Insert(*lines, {"12", nullptr, "100", nullptr});
         },
         "8,9"},
        {"key to null",
         [&] {
             return Update(*lines, {"10", "1", "8", nullptr}, {"10", nullptr, "8", nullptr});
         },
         "0,9"},
        {"delete",
         [&] {
             return Delete(*lines, {"11", "2", "9", nullptr});
         },
         "0,0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.change());
        std::vector<std::string> records = Records(*orders);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].substr(records[0].rfind('|') + 1) + "," +
                      records[1].substr(records[1].rfind('|') + 1),
                  step.totals);
    }
    EXPECT_TRUE(Codes().empty());
}

TEST_F(IntegrityTest, RunningTotalsAreRevertedWhenTheDetailOrTheMasterFails) {
    Open(ShopText("Check { Condition( Orders.Total < 100 ) Message( \"limit\" ) }\n", kTotals));
    ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
    ASSERT_TRUE(Insert(*lines, {"10", "1", "5", nullptr}));
    // The line's storage fails (its key is taken) after the total was added:
    // the revert takes it off again.
    EXPECT_FALSE(Insert(*lines, {"10", "1", "7", nullptr}));
    EXPECT_EQ(Records(*orders), std::vector<std::string>{"1|open|5"});
    // The master refuses its new total: the line is refused too, nothing
    // stored beside a wrong total.
    ClearErrors();
    EXPECT_FALSE(Insert(*lines, {"11", "1", "500", nullptr}));
    EXPECT_EQ(Records(*orders), std::vector<std::string>{"1|open|5"});
    EXPECT_EQ(Records(*lines), std::vector<std::string>{"10|1|5|null"});
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0].code, 204);
    // A key change whose new master refuses keeps the old master's total.
    ASSERT_TRUE(Insert(*orders, {"2", "open", "95"}));
    ClearErrors();
    EXPECT_FALSE(Update(*lines, {"10", "1", "5", nullptr}, {"10", "2", "6", nullptr}));
    EXPECT_EQ(Records(*orders), (std::vector<std::string>{"1|open|5", "2|open|95"}));
}

TEST_F(IntegrityTest, DefinitionErrorsAreReportedAtTheRules) {
    XiDbDatabase made = DefineDatabase(
        ShopText("", "RunningTotal { Key( NoSuchKey ) }\n"
                     "RunningTotal { Key( ToOrder ) Total { Field( Missing ) Amount( Lines.Amount ) } }\n"

                 ),
        integritytest::RulesDatabaseSchema(), kXiDbTypeFile, true);
    ASSERT_TRUE(made.IsSet());
    (void)made->BindTables();
    // An unknown foreign key at reading; a missing total field when the
    // rules are bound.
    std::vector<int32_t> ids;
    for (const dbtest::Reported& r : Errors())
        ids.push_back(r.id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 2029), ids.end());
    std::vector<std::string> codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), "101/2028"), codes.end());
}

} // namespace
