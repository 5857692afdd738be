// Selecting every column of a list, and playing and stopping animations.

#include "actions/util/list_animation_actions.h"
#include "actions/util/registration.h"
#include "runtime/controls/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/runtime/lists/list_fixture.h"
#include "tests/runtime/windows/actions/statement_test_support.h"
#include "xi/controls/animation.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/list_events.h"

namespace {

using namespace listtest;

// The bit of a column's attribute word that the select statement sets. The tests compare whole
// words, so a change to another bit shows up as well.
constexpr uint32_t kSelected = 0x1000;
constexpr int32_t kClick = 3;

// Puts three rows in Items and registers the utility statements for each test. What a statement
// reports while it is bound or run is looked up in readErrors, so tests clear that list before
// they count messages.
class ListAnimationTest : public ListTest {
protected:
    static void SetUpTestSuite() {
        // The function-local static makes the registrations run once in a process, even if the
        // suite is set up again, as when the tests are repeated.
        static const bool registered = (RegisterRuntimeControls(), RegisterRuntimeControlMakers(), true);
        (void)registered;
    }
    void SetUp() override {
        ListTest::SetUp();
        XiStringTableAppend(new Texts);
        // Starts from an empty set of makers, so the registration does not meet any left by an
        // earlier test.
        ClearActionMakers();
        ASSERT_TRUE(RegisterUtilityActions());
        Insert({{1, 3, 0}, {2, 1, 0}, {3, 3, 0}});
    }
    void TearDown() override {
        ClearActionMakers();
        ListTest::TearDown();
    }
    // Supplies the text of message 3123 with its own number in it. With the id 9 as argument it
    // becomes "3123 9", the tail of the "101 3123 9" expected below.
    class Texts : public XiStringSet {
    public:
        XiString Answer(XiStringId id) override { return XiString(id == 3123 ? "3123 %d" : ""); }
    };
    // A window of the lists 7 and 8 over Items, two columns each, and the
    // button 9; shown.
    XiHandle<XiCvWindowImp> OpenLists() {
        const auto list = [](int32_t id) {
            return Composite(kXiTypeDataBoundList,
                             {Int(1050, id), Text(3008, "Items"), Int(1731, 300), Int(1732, 200)});
        };
        XiHandle<XiCvWindowImp> window =
            Build({list(7), list(8), Composite(3115, {Int(1050, 9), Str(1065, "Button")})});
        // The columns are added by hand after the build and before Show. The two lists show
        // different columns of the same rows. A list that was not found fails the test but is
        // skipped, so the loop never uses a null pointer.
        for (int32_t id : {7, 8}) {
            XiCvListImp* made = Find<XiCvListImp>(window, id);
            EXPECT_NE(made, nullptr);
            if (!made)
                continue;
            made->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString(id == 7 ? "Id" : "Name")));
            made->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString(id == 7 ? "A" : "N")));
        }
        EXPECT_TRUE(window->Show());
        readErrors->Clear(); // what the window's reading said is not the statements'
        return window;
    }
    // Reads and binds the statement in the given context, with readErrors as the place for its
    // messages.
    XiResAction Make(const Prop& property, const XiCvContext& context) {
        return stmttest::MakeBound(property, context, readErrors);
    }
    // Takes one attribute word from each column, in child order, as a copy. A snapshot taken
    // before a statement runs can thus be compared with one taken after it.
    static std::vector<uint32_t> Attributes(XiControlImp& list) {
        std::vector<uint32_t> out;
        XiHandle<XiControlImp> column;
        for (int32_t i = 0; i < list.GetChildCount(); ++i) {
            list.GetChild(column, i);
            out.push_back(column->GetAttributes());
        }
        return out;
    }
};

TEST_F(ListAnimationTest, SelectAllMarksEveryColumnAndChangesNoOtherBit) {
    XiHandle<XiCvWindowImp> window = OpenLists();
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    XiHandle<XiControlImp> first;
    list->GetChild(first, 0);
    // With one column marked beforehand, a statement that toggled the bit would clear it here and
    // fail the comparison.
    first->SetAttributes(first->GetAttributes() | kSelected); // one selected already
    // The snapshot includes the mark just set. Words w0|0x1000 and w1 become the expected
    // w0|0x1000 and w1|0x1000.
    std::vector<uint32_t> expected = Attributes(*list);
    ASSERT_EQ(expected.size(), 2u);
    for (uint32_t& word : expected)
        word |= kSelected;
    const std::vector<uint32_t> other = Attributes(*Find<XiCvListImp>(window, 8));

    const XiResAction select = Make(Int(3751, 7), window->GetContext());
    EXPECT_EQ(select->Execute(XiResVariableContext(window->GetContext()), XiValue()), kXiExecuteGoOn);
    EXPECT_EQ(Attributes(*list), expected);
    EXPECT_EQ(Attributes(*Find<XiCvListImp>(window, 8)), other) << "another list is left alone";
    (void)select->Execute(XiResVariableContext(window->GetContext()), XiValue());
    EXPECT_EQ(Attributes(*list), expected) << "a second run changes nothing";
    EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{});

    // An id naming no list: the binding reports, the run does nothing.
    const XiResAction button = Make(Int(3751, 9), window->GetContext());
    // Counted before Execute, so the one message is from reading and binding; the check above
    // showed the list empty until then.
    EXPECT_EQ(MessagesOf(*readErrors).size(), 1u);
    EXPECT_EQ(button->Execute(XiResVariableContext(window->GetContext()), XiValue()), kXiExecuteGoOn);
}

// The focus of a cell of the list goes to the list (which keeps it in its
// focus cell); a cell of another list keeps the focus.
TEST_F(ListAnimationTest, AFocusCellOfTheListGivesTheFocusToTheList) {
    XiHandle<XiCvWindowImp> window = OpenLists();
    XiObj* itf = window->GetCvInterface().GetCObject();
    struct Case {
        const char* name;
        int32_t focusList; // the list whose cell holds the focus
    } const cases[] = {{"a cell of the list", 7}, {"a cell of another list", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvListImp* focused = Find<XiCvListImp>(window, c.focusList);
        // Puts the focus on row 1, column 1 of the chosen list. The checks that follow make sure a
        // cell really holds it, as the case would prove nothing otherwise.
        ASSERT_NE(xi_focus_move(XiListCell(focused->GetCObject(), 1, 1), 1, 0, 0, kClick), 0);
        const XiObj* before = xi_get_focus(itf);
        ASSERT_NE(before, nullptr);
        ASSERT_EQ(before->type, XIT_CELL);
        // Copied to plain numbers now, because the statement may move the focus and change the
        // object that `before` points to.
        const int32_t row = XiCellRow(before), column = before->column;
        (void)Make(Int(3751, 7), window->GetContext())
            ->Execute(XiResVariableContext(window->GetContext()), XiValue());
        const XiObj* after = xi_get_focus(itf);
        ASSERT_NE(after, nullptr);
        // The focus may end on a cell or on the list itself. A cell's parent is its list, so both
        // outcomes reduce to the list's object and one comparison serves both cases.
        const XiObj* holder = after->type == XIT_CELL ? after->parent : after;
        EXPECT_EQ(holder, focused->GetCObject()) << "the focus stays with its list";
        // The position can be compared only while a cell still has the focus.
        if (after->type == XIT_CELL) {
            EXPECT_EQ(XiCellRow(after), row);
            EXPECT_EQ(after->column, column);
        }
    }
}

TEST_F(ListAnimationTest, AnimationStatementsReportAnUnknownIdAndAControlOfAnotherKind) {
    XiHandle<XiCvWindowImp> window = OpenLists();
    XiError savedNote;
    GetActionNoteErrors(savedNote);
    struct Case {
        const char* name;
        Prop statement;
        const char* message;
    } const cases[] = {
        {"play: a button", Composite(3766, {Int(3004, 9), Str(3058, "clip.avi"), Flag(3078)}), "101 3123 9"},
        {"play: no such id", Composite(3766, {Int(3004, 77)}), "101 3002 77"},
        {"stop: a button", Int(3767, 9), "101 3123 9"},
        {"stop: no such id", Int(3767, 77), "101 3002 77"},
    };
    // Each statement is bound and run before the messages are read, and exactly one is expected:
    // binding and running together must not report the same id twice.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors->Clear();
        const XiResAction statement = Make(c.statement, window->GetContext());
        EXPECT_EQ(statement->Execute(XiResVariableContext(window->GetContext()), XiValue()), kXiExecuteGoOn);
        EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{c.message});
    }
    // An animation of the window takes the file given, keeps its own for an
    // empty name, and takes the repeat flag.
    auto animation = XiMake<XiAnimationImp>(15, XiRect{0, 0, 50, 50}, XiString("first.avi"), false);
    // The statements look the animation up by its id 15 among the window's controls, so it has to
    // be a child before they are bound. The local handle stays for reading its state back.
    window->GetCvInterface().AddChild(animation);
    readErrors->Clear();
    const auto run = [&](const Prop& statement) {
        (void)Make(statement, window->GetContext())
            ->Execute(XiResVariableContext(window->GetContext()), XiValue());
    };
    // The runs share one animation, so their order counts. Without a file and a flag it keeps
    // "first.avi" and does not repeat; the next run changes both.
    run(Composite(3766, {Int(3004, 15)}));
    EXPECT_STREQ(animation->GetFileName().c_str(), "first.avi");
    EXPECT_FALSE(animation->GetRepeat());
    run(Composite(3766, {Int(3004, 15), Str(3058, "second.avi"), Flag(3078)}));
    EXPECT_STREQ(animation->GetFileName().c_str(), "second.avi");
    EXPECT_TRUE(animation->GetRepeat());
    // For stopping, the test checks only that the id is accepted without a message.
    run(Int(3767, 15));
    EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{});

    // Outside a window nothing is looked for.
    readErrors->Clear();
    (void)Make(Int(3767, 9), application->GetRootContext())
        ->Execute(XiResVariableContext(application->GetRootContext()), XiValue());
    // The same statement reported "101 3123 9" in the window's context, so the silence here is due
    // to the root context.
    EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{});
}

} // namespace
