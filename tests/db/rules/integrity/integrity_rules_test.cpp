// Integrity rules read from table definitions and run around the record
// changes of a file database: groups, checks, assignments, conditionals and
// running totals kept in a master table.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "tests/db/rules/integrity/integrity_test_support.h"

namespace {

using integritytest::IntegrityTest;
using integritytest::ShopText;

// Opens shop databases whose tables carry rules, changes records, and compares the answers, the
// stored records and the reported errors with what the rules call for. Rules run in definition
// order before a change is stored; the first refusal ends the run, and rules that had already
// agreed are reverted, which is how totals in a master table get back to their old value. Most
// scenarios are lists of steps run in turn against one database, so a step starts from what the
// one before it left. The order of reverts inside a group is tested apart from storage, with
// JournalRule objects that only write down their calls.
const char* kTotals = "RunningTotal { Name( Totals ) Key( ToOrder )"
                      " Total { Field( Total ) Amount( Lines.Amount ) } }\n";

// Find also reaches into branches: Deep sits in the Then part of Branchy and is still found from
// the table. Names match whatever their case, except the name of the conditional itself.
TEST_F(IntegrityTest, RulesFormAGroupInDefinitionOrderAndAreFoundByName) {
    Open(ShopText("Check { Name( Positive ) Condition( Orders.Total >= 0 ) Message( \"neg\" ) }\n",
                  "Check { Name( First ) Condition( Lines.Amount >= 0 ) }\n"
                  "Assign { Name( Second ) Field( Note ) Value( \"x\" ) }\n"
                  "When { Name( Branchy ) Condition( Lines.Amount > 10 )"
                  "  Then { Check { Name( Deep ) Condition( Lines.Amount < 100 ) } } }\n"));
    // One rule is held as it is; three make a group in their order.
    EXPECT_TRUE(orders->Processing().GetIntegrityChecks().HoldsKind<XiDbIntegrityExpressionImp>());
    // An ASSERT and not an EXPECT, because the static_cast after it checks nothing at run time and
    // would be wrong for a table that holds a single rule directly.
    ASSERT_TRUE(lines->Processing().GetIntegrityChecks().HoldsKind<XiDbIntegrityGroupImp>());
    auto* group = static_cast<XiDbIntegrityGroupImp*>(lines->Processing().GetIntegrityChecks().Get());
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
        // Positive is the one rule searched for on Orders; the other names are looked up on Lines.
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
        // The check comes before the assignment, so the note tells whether the rules went on past
        // the check.
        std::string rules = std::string("Check { Condition( Lines.Amount < 10 ) Message( \"too big\" ) ") +
                            c.mode + " }\n Assign { Field( Note ) Value( \"seen\" ) }\n";
        Open(ShopText("", rules));
        // A failing check answers 204 with its message; the assignment after
        // it is not run.
        XiDbRow big = Row(*lines, {"1", nullptr, "50", nullptr});
        EXPECT_EQ(Insert(*lines, *big), !c.onInsert);
        // Field 3 is Note. The assignment writes into the row handed to Insert, so its effect can
        // be read there without going to the table. With Mode( Update ) the check lets the insert
        // of 50 through and the note becomes "seen".
        EXPECT_EQ(Text(*big, 3), c.onInsert ? "null" : "seen");
        if (c.onInsert) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].code, 204);
            EXPECT_STREQ(errors->GetErrorAt(0)->GetMessage().c_str(), "too big");
        }
        ClearErrors();
        ASSERT_TRUE(Insert(*lines, {"2", nullptr, "5", nullptr}));
        EXPECT_EQ(Update(*lines, {"2", nullptr, "5", nullptr}, {"2", nullptr, "60", nullptr}), !c.onUpdate);
        // Record 2 has the highest key, so back() finds it whether or not record 1 was stored. A
        // refused update leaves the amount at 5, an accepted one makes it 60.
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
    // The insert before this filled the note as "n" + 1 = "n1", which the old row therefore
    // carries. The new note "kept" survives because the assignment runs on inserts only.
    ASSERT_TRUE(Update(*lines, {"1", nullptr, "5", "n1"}, {"1", nullptr, "6", "kept"}));
    EXPECT_EQ(Records(*lines), std::vector<std::string>{"1|null|6|kept"}) << "insert only";

    // A disabled rule agrees and computes nothing; so does a disabled group.
    Find(*lines, "Small")->SetEnabled(false);
    // Only Small is off, so the amount 50 passes while the assignment still gives the note "n2".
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
    // An amount of 50 goes to the Then check, which passes the note "ok" and refuses "no". An
    // amount of 5 goes to Else, where no check looks at the note and "no" is overwritten with
    // "small".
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
    // Steps build on each other, so the expected totals are running values and the order of the
    // list matters.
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
             // The total moves by the difference, 12 + (8 - 5) = 15.
             return Update(*lines, {"10", "1", "5", nullptr}, {"10", "1", "8", nullptr});
         },
         "15,0"},
        {"key change: old master loses, new gains",
         [&] {
             // Key and amount change together: order 1 gives back the old amount, 15 - 7 = 8, and
             // order 2 receives the new one, 0 + 9.
             return Update(*lines, {"11", "1", "7", nullptr}, {"11", "2", "9", nullptr});
         },
         "8,9"},
        {"no master",
         [&] {
             // A null key names no master, so the 100 is added nowhere and the line is still
             // accepted.
             return Insert(*lines, {"12", nullptr, "100", nullptr});
         },
         "8,9"},
        {"key to null",
         [&] {
             // Only the old master is touched, 8 - 8 = 0, as there is no new one to add to.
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
        // Ends the test before the two records are indexed below if one is missing.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].substr(records[0].rfind('|') + 1) + "," +
                      records[1].substr(records[1].rfind('|') + 1),
                  step.totals);
    }
    // Null keys must pass without an error, not merely leave the totals right.
    EXPECT_TRUE(Codes().empty());
}

TEST_F(IntegrityTest, RunningTotalsAreRevertedWhenTheDetailOrTheMasterFails) {
    // The limit sits on Orders and the total rule on Lines, so writing a line can fail in the
    // master's own rules.
    Open(ShopText("Check { Condition( Orders.Total < 100 ) Message( \"limit\" ) }\n", kTotals));
    ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
    ASSERT_TRUE(Insert(*lines, {"10", "1", "5", nullptr}));
    // The line's storage fails (its key is taken) after the total was added:
    // the revert takes it off again.
    EXPECT_FALSE(Insert(*lines, {"10", "1", "7", nullptr}));
    // The total went to 5 + 7 = 12 and the revert took the 7 off again.
    EXPECT_EQ(Records(*orders), std::vector<std::string>{"1|open|5"});
    // The master refuses its new total: the line is refused too, nothing
    // stored beside a wrong total.
    ClearErrors();
    // The new total would be 5 + 500 = 505, which the order's check refuses.
    EXPECT_FALSE(Insert(*lines, {"11", "1", "500", nullptr}));
    EXPECT_EQ(Records(*orders), std::vector<std::string>{"1|open|5"});
    EXPECT_EQ(Records(*lines), std::vector<std::string>{"10|1|5|null"});
    ASSERT_FALSE(Errors().empty());
    // The first error is the master's check failing, so the writer of the line learns the real
    // reason.
    EXPECT_EQ(Errors()[0].code, 204);
    // A key change whose new master refuses keeps the old master's total.
    ASSERT_TRUE(Insert(*orders, {"2", "open", "95"}));
    ClearErrors();
    // Order 2 would reach 95 + 6 = 101 and refuses. Order 1 must then still have its 5, although
    // the line was about to leave it.
    EXPECT_FALSE(Update(*lines, {"10", "1", "5", nullptr}, {"10", "2", "6", nullptr}));
    EXPECT_EQ(Records(*orders), (std::vector<std::string>{"1|open|5", "2|open|95"}));
}

// The last field of every record, in key order, as "a,b".
std::string Totals(const std::vector<std::string>& records) {
    // The records "1|open|5" and "2|open|95" give "5,95"; no records give an empty text.
    std::string out;
    for (const std::string& record : records)
        out += (out.empty() ? "" : ",") + record.substr(record.rfind('|') + 1);
    return out;
}

TEST_F(IntegrityTest, ACheckRefusingAfterARunningTotalLeavesTheMasterAsItWas) {
    // The total rule stands before the check on purpose of the case: the master is already changed
    // when the check refuses, and only a revert can put it right.
    Open(ShopText("", std::string(kTotals) +
                          "Check { Condition( Lines.Amount < 50 ) Message( \"too big\" ) }\n"));
    ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
    ASSERT_TRUE(Insert(*orders, {"2", "open", "0"}));
    // All in one transaction: a refused change takes back its own work
    // only, never the accepted changes before it.
    ASSERT_TRUE(db->BeginTransaction(false));
    // This accepted line is the witness: if a refusal rolled back the whole transaction, the total
    // of 5 would be lost with it.
    ASSERT_TRUE(Insert(*lines, {"10", "1", "5", nullptr}));
    struct Step {
        const char* what;
        std::function<bool()> change;
        bool accepted;
        const char* totals;
    };
    std::vector<Step> steps = {
        {"insert refused",
         [&] {
             // Order 1 would go to 5 + 60 = 65 before the check refuses 60, and has to return to
             // 5.
             return Insert(*lines, {"11", "1", "60", nullptr});
         },
         false, "5,0"},
        {"amount update refused",
         [&] {
             return Update(*lines, {"10", "1", "5", nullptr}, {"10", "1", "70", nullptr});
         },
         false, "5,0"},
        {"key and amount update refused",
         [&] {
             // Two masters have to be put back here: order 1 regains the 5 it lost and order 2
             // loses the 70 it gained.
             return Update(*lines, {"10", "1", "5", nullptr}, {"10", "2", "70", nullptr});
         },
         false, "5,0"},
        {"accepted update after the refusals",
         [&] {
             return Update(*lines, {"10", "1", "5", nullptr}, {"10", "2", "8", nullptr});
         },
         true, "0,8"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Errors are emptied for each step so that the count below belongs to this step alone.
        ClearErrors();
        EXPECT_EQ(step.change(), step.accepted);
        EXPECT_EQ(Totals(Records(*orders)), step.totals);
        // The refusal is the check's own, with nothing else reported.
        EXPECT_EQ(Codes().size(), step.accepted ? 0u : 1u);
    }
    ASSERT_TRUE(db->EndTransaction(true));
    // Ending the transaction must leave the same line and totals that the last step saw inside it.
    EXPECT_EQ(Records(*lines), std::vector<std::string>{"10|2|8|null"});
    EXPECT_EQ(Totals(Records(*orders)), "0,8");
}

// Entries kept in two totals: their order's and their budget's, whose own
// check keeps the spending between 0 and 100.
std::string BudgetText() {
    // The order of the two RunningTotal rules matters: the order's total is written first, so a
    // budget that refuses leaves a change in Orders to be taken back. The budget accepts 0 but not
    // 100.
    return ShopText(
        "", "",
        "Table { Name( Budgets ) Field { Name( Id ) DataType( LongInt ) }\n"
        "  Field { Name( Spent ) DataType( Double ) }\n"
        "  Key { Part( Id ) }\n"
        "  Check { Condition( Budgets.Spent >= 0 && Budgets.Spent < 100 ) Message( \"budget\" ) } }\n"
        "Table { Name( Entries ) Field { Name( Id ) DataType( LongInt ) }\n"
        "  Field { Name( OrderId ) DataType( LongInt ) }\n"
        "  Field { Name( BudgetId ) DataType( LongInt ) }\n"
        "  Field { Name( Amount ) DataType( Double ) }\n"
        "  Key { Part( Id ) }\n"
        "  ForeignKey { Name( OfOrder ) Part( OrderId ) Table( Orders ) }\n"
        "  ForeignKey { Name( OfBudget ) Part( BudgetId ) Table( Budgets ) }\n"
        "  RunningTotal { Key( OfOrder ) Total { Field( Total ) Amount( Entries.Amount ) } }\n"
        "  RunningTotal { Key( OfBudget ) Total { Field( Spent ) Amount( Entries.Amount ) } } }\n");
}

TEST_F(IntegrityTest, ASecondRunningTotalWhoseMasterRefusesTakesTheFirstBack) {
    Open(BudgetText());
    // These two tables exist only in this definition, so they are looked up by name here, unlike
    // orders and lines.
    XiDbTableImp* budgets = Table(XiDbDatabase(db.Get()), "Budgets");
    XiDbTableImp* entries = Table(XiDbDatabase(db.Get()), "Entries");
    ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
    ASSERT_TRUE(Insert(*budgets, {"1", "0"}));
    ASSERT_TRUE(Insert(*entries, {"1", "1", "1", "30"}));
    // The budget is lowered by hand, so that taking the entry off would
    // bring it below zero.
    ASSERT_TRUE(Update(*budgets, {"1", "30"}, {"1", "10"}));
    struct Step {
        const char* what;
        std::function<bool()> change;
    };
    // Each step must be refused and leave everything as it was, so all three start from an order
    // total of 30, a budget of 10 and one entry of 30.
    std::vector<Step> steps = {
        {"insert over the budget",
         [&] {
             // The order goes to 30 + 95 = 125 first; the budget would be 10 + 95 = 105 and
             // refuses.
             return Insert(*entries, {"2", "1", "1", "95"});
         }},
        {"update over the budget",
         [&] {
             // The budget would become 10 - 30 + 120 = 100, exactly the bound that is no longer
             // allowed.
             return Update(*entries, {"1", "1", "1", "30"}, {"1", "1", "1", "120"});
         }},
        {"delete below zero",
         [&] {
             // The budget would become 10 - 30 = -20. A refused delete has to give the order its
             // 30 back and keep the entry.
             return Delete(*entries, {"1", "1", "1", "30"});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ClearErrors();
        EXPECT_FALSE(step.change());
        EXPECT_EQ(Totals(Records(*orders)), "30");
        EXPECT_EQ(Records(*budgets), std::vector<std::string>{"1|10"});
        EXPECT_EQ(Records(*entries), std::vector<std::string>{"1|1|1|30"});
        ASSERT_FALSE(Errors().empty());
        EXPECT_EQ(Errors()[0].code, 204);
    }
}

// A rule that writes what it is asked into a shared journal and answers
// as it is told.
class JournalRule : public XiDbIntegrityCheckImp {
public:
    // The journal is held by reference, so the string must outlive the rule.
    JournalRule(std::string name, bool agrees, std::string& journal)
        : name_(std::move(name)), agrees_(agrees), journal_(journal) {}
    bool BeforeInsert(XiDbTableImp&, const XiDbRowImp&) override { return Note("insert"); }
    bool BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { return Note("update"); }
    bool BeforeDelete(XiDbTableImp&, const XiDbRowImp&) override { return Note("delete"); }
    // An undo has no answer to give, so the result of Note is dropped and even a rule set to
    // refuse cannot stop a revert.
    void UndoInsert(XiDbTableImp&, const XiDbRowImp&) override { (void)Note("undo-insert"); }
    void UndoUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override {
        (void)Note("undo-update");
    }
    void UndoDelete(XiDbTableImp&, const XiDbRowImp&) override { (void)Note("undo-delete"); }

private:
    // Entries are written as name, colon, call and a blank, such as "a:insert ", and follow each
    // other in the order of the calls.
    bool Note(const char* what) {
        journal_ += name_ + ":" + what + " ";
        return agrees_;
    }
    std::string name_;
    bool agrees_;
    std::string& journal_;
};

TEST_F(IntegrityTest, AGroupRevertsTheRulesThatAgreedLatestFirst) {
    Open(ShopText("", ""));
    struct Case {
        const char* name;
        const char* refusing; // the rule that refuses, or ""
        const char* journal;
    } cases[] = {
        {"all agree", "", "a:insert b:insert c:insert "},
        {"first refuses", "a", "a:insert "},
        {"middle refuses", "b", "a:insert b:insert a:undo-insert "},
        {"last refuses", "c", "a:insert b:insert c:insert b:undo-insert a:undo-insert "},
    };
    // One row serves every case because a JournalRule looks at neither the row nor the table.
    XiDbRow row = Row(*lines, {"1", nullptr, "5", nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the rules and the group, so it is destroyed after them.
        std::string journal;
        auto rule = [&](const char* name) {
            // Comparing with a std::string compares the text and not the pointers. The empty name
            // in the first case matches no rule, so all three agree.
            return XiHandle<XiDbIntegrityCheckImp>(
                new JournalRule(name, c.refusing != std::string(name), journal));
        };
        // The group starts with one rule and Append adds behind it, so the rules are asked in the
        // order a, b, c.
        auto group = XiMake<XiDbIntegrityGroupImp>(rule("a"));
        group->Append(rule("b"));
        group->Append(rule("c"));
        // The group agrees only when no rule refuses. When c refuses, b and then a are undone but
        // c is not, so a rule that refuses must itself leave nothing behind.
        EXPECT_EQ(group->BeforeInsert(*lines, *row), *c.refusing == 0);
        EXPECT_EQ(journal, c.journal);
    }
    // The group's own reverts run every rule's, latest first.
    std::string journal;
    auto group =
        XiMake<XiDbIntegrityGroupImp>(XiHandle<XiDbIntegrityCheckImp>(new JournalRule("a", true, journal)));
    group->Append(XiHandle<XiDbIntegrityCheckImp>(new JournalRule("b", true, journal)));
    // Called with no Before call ahead of it: the group does not track who agreed, it reverts all
    // its rules from the last to the first.
    group->UndoUpdate(*lines, *row, *row);
    group->UndoDelete(*lines, *row);
    EXPECT_EQ(journal, "b:undo-update a:undo-update b:undo-delete a:undo-delete ");
}

TEST_F(IntegrityTest, DefinitionErrorsAreReportedAtTheRules) {
    // Each rule has one wrong name: the first a foreign key that Lines does not have, the second a
    // field missing from Orders.
    XiDbDatabase made = DefineDatabase(
        ShopText("", "RunningTotal { Key( NoSuchKey ) }\n"
                     "RunningTotal { Key( ToOrder ) Total { Field( Missing ) Amount( Lines.Amount ) } }\n"

                 ),
        integritytest::RulesDatabaseSchema(), kXiDbTypeFile, true);
    // Errors in the rules do not keep the database from being made, and binding needs it.
    ASSERT_TRUE(made.IsSet());
    (void)made->BindTables();
    // An unknown foreign key at reading; a missing total field when the
    // rules are bound.
    std::vector<int32_t> ids;
    // Gathered after BindTables so that the errors of both stages are in the list.
    for (const dbtest::Reported& r : Errors())
        ids.push_back(r.id);
    // Searches for the expected error instead of comparing the whole list, so other reports beside
    // it do not matter.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 2029), ids.end());
    std::vector<std::string> codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), "101/2028"), codes.end());
}

} // namespace
