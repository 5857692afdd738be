// The runtime's integrity process kind over a file database in the test's
// temporary folder: each run for a changed record shows a progress window
// titled with the process's text; the database layer's own kind shows none.

#include <string>
#include <vector>

#include "actions/db/runtime_switch_actions.h"
#include "tests/actions/db/progress_titles.h"
#include "tests/db/rules/integrity/integrity_test_support.h"

namespace {

class ProcessKindTest : public integritytest::IntegrityTest {
protected:
    void SetUp() override {
        IntegrityTest::SetUp();
        saved = progresstest::RecordProgressTitles();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The hooks are set through a free function, not on the
        // fixture, so without this the title recorder would stay in place for later tests; it runs
        // even when an ASSERT ends the test early.
        SetServiceHooks(saved);
        IntegrityTest::TearDown();
    }
    XiCvServiceHooks saved;
};

TEST_F(ProcessKindTest, EveryRunShowsItsProgressWindowOnlyWithTheRuntimesKind) {
    for (bool runtime : {true, false}) {
        SCOPED_TRACE(runtime ? "runtime kind" : "database layer's kind");
        ClearIntegrityKinds();
        XiDbRegisterIntegrityKinds();
        // Both branches register the process kind after the database layer's kinds, so the two
        // rounds differ in that kind alone.
        if (runtime)
            RegisterRuntimeIntegrityProcess();
        else
            RegisterIntegrityKind(kXiKwRuleProcess, XiDbIntegrityProcessImp::Create);
        // The title list outlives a round; uncleared, the second would still hold the first
        // round's two titles and fail its empty expectation.
        progresstest::Titles().clear();
        Open(integritytest::ShopText(
            "", "",
            "Table { Name( Events ) Field { Name( Id ) DataType( LongInt ) }\n"
            "  Field { Name( OrderId ) DataType( LongInt ) } Key { Part( Id ) }\n"
            "  Process { Table( Lines ) Progress( \"Marking\" ) Set { Field( Note ) Value( \"m\" ) } } }\n"));
        ASSERT_TRUE(Insert(*orders, {"1", "open", "0"}));
        ASSERT_TRUE(Insert(*lines, {"10", "1", "5", nullptr}));
        XiHandle<XiDbTableImp> events;
        db->FindTable(events, XiString("Events"));
        // Both events carry OrderId 1, so the two expected titles count runs, not distinct orders.
        ASSERT_TRUE(Insert(*events, {"1", "1"}));
        ASSERT_TRUE(Insert(*events, {"2", "1"}));
        EXPECT_EQ(progresstest::Titles(),
                  runtime ? (std::vector<std::string>{"Marking", "Marking"}) : std::vector<std::string>{});
        // The next round calls Open again within this same test, so this round's database is
        // closed first.
        db->GetErrorReceiver()->Clear();
        (void)db->Close(true);
    }
}

} // namespace
