/*
 * Drives the statements that work on the rows of a list or tree: selecting named records, focusing
 * one, and running a body for the selected nodes or records. The fixture puts a list and a tree
 * into one interface and pushes named row groups into its context. A test stands those rows on
 * people, builds a statement from properties against the context, executes it and then looks at
 * the selection or focus. The iterating tests watch the target row from inside the body through a
 * probe callback, so they check what the body sees as well as what is left afterwards.
 */
#include "actions/db/iterate_actions.h"
#include "actions/db/list_row_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/table.h"
#include "runtime/lists/list.h"
#include "runtime/trees/tree.h"
#include "tests/core/message_match.h"
#include "tests/runtime/windows/people_fixture.h"

namespace {

using namespace wintest;

// A window's interface with a list (6) over a view of People and a tree
// (5) whose nodes show People records; named rows of the window's
// context stand on single people.
class ListRowActionsTest : public PeopleWindowTest {
protected:
    // The static local holds the outcome of the one registration, so a suite set up again in the
    // same process does not register a second time and still sees the first answer.
    static void SetUpTestSuite() {
        static const bool registered = RegisterListRowStatements();
        ASSERT_TRUE(registered);
    }
    void SetUp() override {
        PeopleWindowTest::SetUp();
        interface = XiMake<ParentInterface>();
        context = interface->GetContext();
        // The base set-up has to come first, because it provides the table the view is made over.
        // The view is bound to the context before the list receives it.
        view = XiMake<XiDbViewImp>(*people);
        view->Bind(XiResScope(context));
        list = XiMake<XiCvListImp>();
        list->SetId(6);
        list->SetView(view, XiError());
        interface->Add(list);
        interface->Add(tree);
        // The first row of a group carries the name, and FindRowGroup later looks it up by that
        // name. Until Stand is called, neither row has been placed on a person by this fixture.
        for (const char* name : {"Pick", "Other"}) {
            auto group = XiMake<XiDbRowGroupImp>(*people);
            group->RenameFirstRow(XiString(name));
            context->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        }
        // Expressions in the statements name these two variables. "on" can be changed between runs
        // to flip a flag without building the statement again, and "tree" holds 5, the id given to
        // the tree below.
        AddVariable(context, "on", XiValue(true));
        AddVariable(context, "tree", XiValue(int32_t{5}));
    }
    void TearDown() override {
        // The probe is static and its callback captures locals of the test by reference, so it
        // must not stay set once the test body has returned.
        GroupProbe::during = nullptr;
        tree.Reset(); // its nodes hold views over the table
        list.Reset();
        view.Reset();
        context.Reset(); // its scopes hold views over the table
        interface.Reset();
        PeopleWindowTest::TearDown();
    }
    // The named row stands on the person.
    void Stand(const char* name, int32_t id) {
        // An unknown name fails the test, but the assertion returns from this helper only; the
        // calling test goes on with the row where it was.
        XiDbRowGroup group;
        context->FindRowGroup(group, XiString(name));
        ASSERT_TRUE(group.IsSet()) << name;
        group->AssignRow(*Person(id));
    }
    XiResAction Statement(XiResKeywordId code, std::vector<Prop> properties) {
        return MakeStatement(code, std::move(properties), context);
    }
    // The result starts as false, so a true answer can only have been written by the statement.
    // The const covers the handle, while the value behind it can still be assigned.
    bool Run(const XiResAction& statement) {
        const XiValue result(false);
        EXPECT_EQ(statement->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }

    XiHandle<ParentInterface> interface;
    XiCvContext context;
    XiDbView view;
    XiHandle<XiCvListImp> list;
    // The record nodes below stand for rows of one definition: they may be
    // selected together, which nodes without a definition could not be.
    class OneKindTree : public XiCvTreeImp {
    public:
        bool CanSelectNode(const XiHierNodeHandle&) override { return true; }
    };
    // Built by a lambda called at once, so the tree already has its id before SetUp adds it to the
    // interface.
    XiHandle<XiCvTreeImp> tree = [] {
        auto made = XiMake<OneKindTree>();
        made->SetId(5);
        return made;
    }();
};

// A tree node that shows a record of a view without a database node
// definition above it.
class RecordNode : public XiCvTreeActionNodeImp {
public:
    // The node keeps its own handles to the record and the view, which is why the tree has to be
    // released before the table goes.
    RecordNode(XiCvTreeImp* tree, const XiDbRowGroup& record, const XiDbView& view)
        : XiCvTreeActionNodeImp(tree, false), record_(record), view_(view) {}
    const XiDbRowGroup& GetRecord() const override { return record_; }
    const XiDbView& GetView() const override { return view_; }

private:
    XiDbRowGroup record_;
    XiDbView view_;
};

TEST_F(ListRowActionsTest, RowSelectSelectsAndDeselectsTheRowsOfEachNamedRecord) {
    for (XiResKeywordId code : {kXiKwListRowSelectStatement, kXiKwListRowSelectStatement2}) {
        SCOPED_TRACE(code);
        Stand("Pick", 2);
        Stand("Other", 4);
        // The row is pushed as "Other" and asked for as "other", so the lookup must ignore case.
        // People 2 and 4 stand at the zero-based positions 1 and 3 of the list, which the checks
        // below use.
        const XiResAction select =
            Statement(code, {Int(kXiKwObjectIndex, 6), Text(kXiKwRowSelectRow, "Pick"),
                             Text(kXiKwRowSelectRow, "other"), Expr(kXiKwRowSelectFlag, "on")});
        Run(select);
        EXPECT_TRUE(list->IsRecordSelected(1));
        EXPECT_TRUE(list->IsRecordSelected(3));
        EXPECT_EQ(list->Selection().GetCount(), 2);
        // The same statement object runs again with the variable turned to false. It must evaluate
        // the flag at each run, since a value fixed at bind time would select the rows once more.
        ValueOf(context, "on").AssignValue(XiValue(false));
        Run(select);
        EXPECT_EQ(list->Selection().GetCount(), 0);
        // Back to true, because the next statement code in the loop expects its first run to
        // select.
        ValueOf(context, "on").AssignValue(XiValue(true));
    }
    // An optional list that is not there: nothing happens, nothing is said at run time.
    const XiResAction none =
        Statement(kXiKwListRowSelectStatement,
                  {Int(kXiKwObjectIndex, 99), Flag(kXiKwObjectImplicit), Text(kXiKwRowSelectRow, "Pick")});
    Run(none);
    EXPECT_EQ(list->Selection().GetCount(), 0);
}

TEST_F(ListRowActionsTest, ListFocusFindsTheRecordInTheListsView) {
    const XiResAction focus =
        Statement(kXiKwListFocusStatement, {Int(kXiKwObjectIndex, 6), Text(kXiKwListFocusRow, "Pick")});
    Stand("Pick", 3);
    EXPECT_TRUE(Run(focus));
    ASSERT_TRUE(list->Focus().GetRecord().IsSet());
    // Column 0 holds the person's id, so this shows that the focus went to the record itself and
    // not merely to some row.
    EXPECT_EQ(XiValue(list->Focus().GetRecord()->GetFirstRow()->ColumnAt(0)->GetValue()).AsLongInt(), 3);
    Stand("Pick", 9);
    EXPECT_FALSE(Run(focus)) << "a record the view does not hold";
}

TEST_F(ListRowActionsTest, ListFocusChecksThatTheRowFitsTheList) {
    // A row without a table, and a row over another table.
    auto loose = XiMake<XiDbAccessRowImp>();
    loose->SetName(XiString("Loose"));
    context->PushRowScope(XiMake<XiDbRowGroupImp>(XiDbAccessRow(loose)), XiDbView(), XiDbClient(), XiError(),
                          XiResAction());
    XiHandle<XiDbTableImp> pets = runtimetest::MemoryTable("Pets", {"Id"}, work.Get());
    ASSERT_TRUE(work->AddTable(pets));
    auto pet = XiMake<XiDbRowGroupImp>(*pets);
    pet->RenameFirstRow(XiString("Pet"));
    context->PushRowScope(pet, XiDbView(), XiDbClient(), XiError(), XiResAction());
    struct Case {
        const char* row;
        const char* message; // nullptr: none
    } cases[] = {{"Loose", "3028"}, {"Pet", "3043"}, {"Pick", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A fresh group for each case keeps a message of one row from being counted for the next.
        readErrors = XiMake<XiErrorGroupImp>();
        (void)Statement(kXiKwListFocusStatement, {Int(kXiKwObjectIndex, 6), Text(kXiKwListFocusRow, c.row)});
        bool said = false;
        for (const std::string& m : MessagesOf(*readErrors))
            said = said || (c.message && MentionsMessage(m, c.message));
        // The comparison works in both directions: a case with a message must have produced it,
        // and "Pick", whose message is null, leaves said at false.
        EXPECT_EQ(said, c.message != nullptr) << ::testing::PrintToString(MessagesOf(*readErrors));
    }
    // A literal column id that names no control: 3002 at bind time, and the
    // record is focused without a column later.
    readErrors = XiMake<XiErrorGroupImp>();
    AddVariable(context, "unused", XiValue(int32_t{0}));
    const XiResAction focus = Statement(
        kXiKwListFocusStatement, {Int(kXiKwObjectIndex, 6), Text(kXiKwListFocusRow, "Pick"), Int(3171, 77)});
    bool reported = false;
    for (const std::string& m : MessagesOf(*readErrors))
        reported = reported || m.find("3002") != std::string::npos;
    EXPECT_TRUE(reported) << ::testing::PrintToString(MessagesOf(*readErrors));
    Stand("Pick", 2);
    // The unknown control costs only the column: the statement still answers true for the record,
    // and the focus column stays null.
    EXPECT_TRUE(Run(focus));
    EXPECT_EQ(list->Focus().GetColumn(), nullptr);
}

TEST_F(ListRowActionsTest, SelectionIterateRunsTheBodyOncePerSelectedNode) {
    for (int32_t id = 1; id <= 3; ++id) {
        // A new row group is made for each node. With one shared group, the three nodes would
        // follow the same row and show the same person.
        auto record = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        record->AssignRow(*Person(id));
        XiHierNodeHandle node(new RecordNode(tree.Get(), record, view));
        ASSERT_TRUE(tree->RootNode().AddChild(node));
    }
    tree->SelectNodesByPath(XiString("*"), true, XiPathDepth::kFromTop);
    // Person 2 sits at index 1 and is taken out again, which leaves a gap: people 1 and 3 remain
    // selected, and the run has to skip the node between them.
    tree->RootNode().ChildNodeAt(1)->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kQuiet);
    // Read after the selection is prepared, so that only the run itself can account for the one
    // further change expected below.
    const int32_t changes = tree->GetSelectionChangeCount();
    std::vector<int32_t> seen;
    // Called while the body runs. It looks up the target row by name each time and notes the id
    // there, so the order of the ids is the order of the iterations.
    GroupProbe::during = [&] {
        XiDbRowGroup pick;
        context->FindRowGroup(pick, XiString("Pick"));
        seen.push_back(XiValue(pick->GetFirstRow()->ColumnAt(0)->GetValue()).AsLongInt());
    };
    const XiResAction iterate =
        Statement(kXiKwTreeSelectionIterateStatement, {Expr(3170, "tree"), Text(kXiKwRowSelectRow, "Pick"),
                                                       Flag(3329, false), Composite(3294, {})});
    ASSERT_TRUE(iterate.IsSet());
    EXPECT_TRUE(Run(iterate));
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(tree->GetSelectionChangeCount(), changes + 1) << "the tree hears of the run's end";

    // None selected: the body never runs.
    seen.clear();
    tree->SelectNodesByPath(XiString("*"), false, XiPathDepth::kFromTop);
    EXPECT_TRUE(Run(iterate));
    EXPECT_TRUE(seen.empty());
}

constexpr XiResKeywordId kListSelectionIterate = 3669;

// The iterating statements, registered once per process: a second
// registration of the same codes is refused, whichever test comes first.
bool IterateActionsRegistered() {
    static const bool registered = RegisterIterateActions();
    return registered;
}

TEST_F(ListRowActionsTest, ListSelectionIterateRunsTheBodyOncePerSelectedRecord) {
    ASSERT_TRUE(IterateActionsRegistered());
    // Keeping must be switched on before the selection table is created. The iterating statement
    // works on that table, and without keeping it reports 3095 at bind.
    list->Selection().SetKeep(true);
    list->CreateSelectionTable(interface.Get(), XiError());
    ASSERT_TRUE(list->Selection().GetTable().IsSet());
    XiDbRowGroup pick;
    context->FindRowGroup(pick, XiString("Pick"));
    // Selected out of key order on purpose: 3, 1, 4 lets the later check tell key order from the
    // order of selection.
    for (int32_t id : {3, 1, 4}) {
        Stand("Pick", id);
        list->SelectRecord(pick, true);
    }
    Stand("Pick", 4);
    list->SelectRecord(pick, false);
    list->SelectRecord(pick, false); // twice: the table loses it once
    EXPECT_EQ(list->Selection().GetTable()->GetRecordCount(), 2);

    // The body sees each selected person in the target row, in key order;
    // the list's own rows and records stay as they were.
    std::vector<int32_t> seen;
    GroupProbe::during = [&] {
        XiDbRowGroup other;
        context->FindRowGroup(other, XiString("Other"));
        // Reads column 1 rather than the id, so the target row must have received the person's
        // other values too: 10 belongs to person 1 and 30 to person 3.
        seen.push_back(XiValue(other->GetFirstRow()->ColumnAt(1)->GetValue()).AsLongInt());
    };
    const XiResAction iterate =
        Statement(kListSelectionIterate,
                  {Int(kXiKwObjectIndex, 6), Text(kXiKwRowSelectRow, "Other"), Composite(3294, {})});
    ASSERT_TRUE(iterate.IsSet());
    EXPECT_TRUE(MessagesOf(*readErrors).empty()) << ::testing::PrintToString(MessagesOf(*readErrors));
    EXPECT_TRUE(Run(iterate));
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(people->GetRecordCount(), 4);
    EXPECT_FALSE(work->InTransaction(false)) << "the run's level is closed";

    // Break after the first record: the level is committed and the result
    // is left alone.
    seen.clear();
    GroupProbe::status = kXiExecuteBreak;
    // Run would hand in a false result, which could not show whether the statement wrote to it. A
    // text value makes a write visible.
    const XiValue untouched(XiString("untouched"));
    // The break ends the iteration and goes no further: the statement itself still answers that
    // execution goes on.
    EXPECT_EQ(iterate->Execute(XiResVariableContext(context), untouched), kXiExecuteGoOn);
    EXPECT_EQ(seen, (std::vector<int32_t>{10}));
    EXPECT_STREQ(untouched.AsString().c_str(), "untouched");
    // The status is static, so it has to be put back or the following runs would also stop after
    // one record.
    GroupProbe::status = kXiExecuteGoOn;

    // Nothing selected: the body never runs, the sequence is empty.
    seen.clear();
    for (int32_t id : {1, 3}) {
        Stand("Pick", id);
        list->SelectRecord(pick, false);
    }
    EXPECT_TRUE(Run(iterate));
    EXPECT_TRUE(seen.empty());
}

TEST_F(ListRowActionsTest, ListSelectionIterateChecksTheListAndTheTargetRowAtBind) {
    ASSERT_TRUE(IterateActionsRegistered());
    // The other table has a field called Id as well, so a row cannot pass the check merely because
    // its field name matches.
    XiHandle<XiDbTableImp> pets = runtimetest::MemoryTable("Pets", {"Id"}, work.Get());
    ASSERT_TRUE(work->AddTable(pets));
    auto pet = XiMake<XiDbRowGroupImp>(*pets);
    pet->RenameFirstRow(XiString("Pet"));
    context->PushRowScope(pet, XiDbView(), XiDbClient(), XiError(), XiResAction());
    struct Case {
        const char* name;
        bool keep;
        const char* row;
        const char* message; // nullptr: none
    } cases[] = {
        {"keeps no selection", false, "Other", "3095"},
        {"row of another table", true, "Pet", "3096"},
        {"missing row", true, "Nowhere", "2029"},
        {"fitting row", true, "Other", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->Selection().SetKeep(c.keep);
        // Created anew for each case after keep has changed, so the statement meets a list in
        // exactly the state that the case describes.
        list->CreateSelectionTable(interface.Get(), XiError());
        readErrors = XiMake<XiErrorGroupImp>();
        const XiResAction iterate =
            Statement(kListSelectionIterate,
                      {Int(kXiKwObjectIndex, 6), Text(kXiKwRowSelectRow, c.row), Composite(3294, {})});
        bool said = false;
        for (const std::string& m : MessagesOf(*readErrors))
            said = said || (c.message && MentionsMessage(m, c.message));
        EXPECT_EQ(said, c.message != nullptr) << ::testing::PrintToString(MessagesOf(*readErrors));
        // Exactly one message for a failing case and none for the fitting row, so a single cause
        // may not lead to further reports.
        EXPECT_EQ(MessagesOf(*readErrors).size(), c.message ? 1u : 0u);
        EXPECT_TRUE(Run(iterate)) << "nothing selected is an empty sequence";
    }
}

} // namespace
