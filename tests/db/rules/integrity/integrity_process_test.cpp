// Integrity processes: the records of another table that match a filter
// over the changed record are updated from expressions or deleted, through
// that table's own rules.

#include "tests/db/rules/integrity/integrity_test_support.h"

namespace {

using integritytest::IntegrityTest;
using integritytest::ShopText;

// Drives Process rules that sit in an Events table and work on the Lines of a shop database, and
// checks which lines change, what is refused and what a refusal takes back. A test opens a
// database from the text WithEvents builds, loads it with Fill, and starts the process by writing
// an event. Results are read back as text records with fields joined by a bar. Tests that loop
// over cases open a database per case, so they let the old one go and empty the error list at the
// end of each turn. The kTotals rule is added where line changes must also show in the order
// totals.
const char* kTotals = "RunningTotal { Key( ToOrder ) Total { Field( Total ) Amount( Lines.Amount ) } }\n";

// Events of orders, defined after the tables their processes work on; the
// process is the text given.
std::string WithEvents(const std::string& process, const std::string& lineRules = "") {
    // The process text lands inside the Events table, before its closing brace, so it can hold
    // more than one rule; the veto test puts a Check after its Process this way.
    return ShopText("", lineRules,
                    "Table { Name( Events ) Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( OrderId ) DataType( LongInt ) }\n"
                    "  Field { Name( Status ) DataType( VarString ) Length( 20 ) }\n"
                    "  Key { Part( Id ) }\n" +
                        process + " }\n");
}

// Orders 1 and 2 with lines 10, 11 (order 1) and 12 (order 2).
class ProcessTest : public IntegrityTest {
protected:
    // Looked up in the current database on each call, so no table pointer outlives the reset
    // between two cases.
    XiDbTableImp* Events() { return Table(XiDbDatabase(db.Get()), "Events"); }
    // Orders go in first because the lines name them by OrderId. With kTotals in the definition
    // order 1 ends at 5 + 7 = 12 and order 2 at 9; without it both totals stay 0. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void Fill() {
        ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
        ASSERT_TRUE(Insert(*orders, {"2", "open", "0"}));
        ASSERT_TRUE(Insert(*lines, {"10", "1", "5", nullptr}));
        ASSERT_TRUE(Insert(*lines, {"11", "1", "7", nullptr}));
        ASSERT_TRUE(Insert(*lines, {"12", "2", "9", nullptr}));
    }
    std::vector<std::string> Notes() {
        std::vector<std::string> out;
        // Note is the last field, so the text after the last bar is the note: "10|1|5|paid" gives
        // "paid", and a null note gives "null".
        for (const std::string& record : Records(*lines))
            out.push_back(record.substr(record.rfind('|') + 1));
        return out;
    }
};

TEST_F(ProcessTest, UpdatesTheMatchingRecordsFromTheChangedRow) {
    struct Case {
        const char* process;
        std::vector<std::string> notes; // of lines 10, 11, 12 after order 1 changed
    } cases[] = {
        {"Process { Table( Lines ) Filter( Lines.OrderId == Events.OrderId )"
         " Set { Field( Note ) Value( Events.Status ) } }",
         {"paid", "paid", "null"}},
        {"Process { Table( Lines ) Set { Field( Note ) Value( \"all\" ) } }", {"all", "all", "all"}},
        {"Process { Table( Lines ) Filter( Lines.OrderId == Events.OrderId && Lines.Amount > 6 )"
         " Set { Field( Lines.Note ) Value( Events.Status + \"!\" ) } }",
         {"null", "paid!", "null"}},
        // A filter that does not bind touches nothing (never every record).
        {"Process { Table( Lines ) Filter( Lines.Nothing == 1 ) Set { Field( Note ) Value( \"all\" ) } }",
         {"null", "null", "null"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.process);
        Open(WithEvents(c.process), false);
        Fill();
        EXPECT_TRUE(Insert(*Events(), {"1", "1", "paid"}));
        EXPECT_EQ(Notes(), c.notes);
        EXPECT_EQ(Records(*Events()).size(), 1u) << "the change itself goes through";
        databases_.clear();
        db.Reset();
        ClearErrors();
    }
}

TEST_F(ProcessTest, DeleteModeDeletesThroughTheTargetTablesRules) {
    // Inserting a purge record deletes the lines of that order; the lines'
    // running total takes their amounts off the order.
    Open(WithEvents("Process { Table( Lines ) Filter( Lines.OrderId == Events.OrderId ) Delete( TRUE ) }",
                    kTotals));
    Fill();
    // Checked before the purge so that the 0 afterwards is known to come from 12 - 5 - 7 and not
    // from a total that was never kept.
    EXPECT_EQ(Records(*orders), (std::vector<std::string>{"1|open|12", "2|open|9"}));
    ASSERT_TRUE(Insert(*Events(), {"1", "1", "purge"}));
    EXPECT_EQ(Records(*lines), std::vector<std::string>{"12|2|9|null"});
    EXPECT_EQ(Records(*orders), (std::vector<std::string>{"1|open|0", "2|open|9"}));
    // Deleting the event starts nothing.
    ASSERT_TRUE(Delete(*Events(), {"1", "1", "purge"}));
    EXPECT_EQ(Records(*lines).size(), 1u);
}

TEST_F(ProcessTest, AVetoAfterAProcessTakesBackWhatItChanged) {
    struct Case {
        const char* process;
    } cases[] = {
        {"Process { Table( Lines ) Filter( Lines.OrderId == Events.OrderId )"
         " Set { Field( Note ) Value( Events.Status ) } }"},
        // The deleted lines come back, and with them their order's total.
        {"Process { Table( Lines ) Filter( Lines.OrderId == Events.OrderId ) Delete( TRUE ) }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.process);
        // The Check stands after the Process, so the lines have already been changed when the
        // status "bad" is refused.
        Open(WithEvents(std::string(c.process) + "\n Check { Condition( Events.Status != \"bad\" ) }",
                        kTotals));
        Fill();
        const std::vector<std::string> lines0 = Records(*lines);
        const std::vector<std::string> orders0 = Records(*orders);
        EXPECT_FALSE(Insert(*Events(), {"1", "1", "bad"}));
        EXPECT_EQ(Records(*lines), lines0);
        EXPECT_EQ(Records(*orders), orders0);
        EXPECT_TRUE(Records(*Events()).empty());
        // An update vetoed the same way.
        ASSERT_TRUE(Insert(*Events(), {"1", "2", "ok"}));
        const std::vector<std::string> lines1 = Records(*lines);
        const std::vector<std::string> orders1 = Records(*orders);
        // The new row names order 1, whose lines are still untouched, and carries the status that
        // the check refuses.
        EXPECT_FALSE(Update(*Events(), {"1", "2", "ok"}, {"1", "1", "bad"}));
        EXPECT_EQ(Records(*lines), lines1);
        EXPECT_EQ(Records(*orders), orders1);
        EXPECT_EQ(Records(*Events()), std::vector<std::string>{"1|2|ok"});
        databases_.clear();
        db.Reset();
        ClearErrors();
    }
}

TEST_F(ProcessTest, ReferenceChecksAreSuspendedForTheRunAndPutBack) {
    struct Case {
        const char* option;
        // Both settings are tried with the option, so a run that simply switched checks on at its
        // end would fail the second case.
        bool checksBefore;
        const char* movedTo; // the order of line 10 after the run
    } cases[] = {
        {"NoReferenceChecks( TRUE )", true, "99"},
        {"NoReferenceChecks( TRUE )", false, "99"},
        {"", true, "1"}, // refused: order 99 does not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.checksBefore ? " on" : " off"));
        Open(WithEvents(std::string("Process { Table( Lines ) Filter( Lines.Id == 10 ) ") + c.option +
                        " Set { Field( Lines.OrderId ) Value( 99 ) } }"));
        Fill();
        lines->Switches().SetCheckReferences(c.checksBefore);
        EXPECT_TRUE(Insert(*Events(), {"1", "2", "moved"}));
        EXPECT_EQ(Records(*lines).front(), std::string("10|") + c.movedTo + "|5|null")
            << (Codes().empty() ? "" : Codes()[0]);
        EXPECT_EQ(lines->Switches().ChecksReferences(), c.checksBefore);
        databases_.clear();
        db.Reset();
        ClearErrors();
    }
}

// A progress that records what it is told and cancels after the first record.
class CancellingProgress : public XiDbProgressBarImp {
public:
    // The starting -1 and a position of 0 let the run go on; the first position of 1 or more ends
    // it.
    bool IsCancelled() override { return position >= 1; }
    int32_t GetRange() override { return range; }
    void SetPosition(int32_t at) override { position = at; }
    void SetStep(int32_t) override {}
    void SetRange(int32_t steps) override { range = steps; }
    void SetTitle(const XiString& text) override { title = text.c_str(); }
    void SetMessage(const XiString& text) override { message = text.c_str(); }
    void SetCaption(const XiString& text) override { caption = text.c_str(); }
    int32_t position = -1;
    int32_t range = 0;
    std::string title, message, caption;
};

// Replaces the progress of a process with one the test can inspect. The rule object is made while
// the definition is read, so the progress is kept in a static member the test can reach without
// having the rule.
class ShownProcess : public XiDbIntegrityProcessImp {
public:
    using XiDbIntegrityProcessImp::XiDbIntegrityProcessImp;
    void CreateProgress(XiDbProgressBar& out) override {
        // A later call replaces the handle, so shown holds the progress of the latest run.
        shown = XiMake<CancellingProgress>();
        shown->SetCaption(GetMaster().GetProgressText());
        out = shown;
    }
    static XiDbIntegrityCheckImp* Make(XiResourceImp& reader, const XiDbTable& table,
                                       const XiHandle<XiExprContextImp>& context) {
        return new ShownProcess(reader, table, context);
    }
    static inline XiHandle<CancellingProgress> shown;
};

TEST_F(ProcessTest, ACancelledRunKeepsWhatItChanged) {
    // Registration has to come before Open, which makes the rules from the definition.
    ClearIntegrityKinds();
    RegisterIntegrityKind(kXiKwRuleProcess, ShownProcess::Make);
    Open(WithEvents(
        "Process { Table( Lines ) Progress( \"Marking\" ) Set { Field( Note ) Value( \"m\" ) } }"));
    Fill();
    ASSERT_TRUE(Insert(*Events(), {"1", "1", "paid"}));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"m", "null", "null"}));
    const CancellingProgress& shown = *ShownProcess::shown;
    EXPECT_EQ(shown.caption, "Marking");
    EXPECT_EQ(shown.title, "Lines");
    EXPECT_EQ(shown.message.substr(0, 5), "#2001");
    // There is no filter, so the range counts all three lines.
    EXPECT_EQ(shown.range, 3);
    EXPECT_EQ(shown.position, 1);
    // Released last, since the reference above points into the object this handle holds.
    ShownProcess::shown.Reset();
}

} // namespace
