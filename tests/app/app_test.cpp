// The central registration routine and the start of a project as the
// executable runs it, in process: the host's start-up builds the main frame
// from the record the runtime's start filled, and the start event builds
// the start objects (the runtime windows stood in for by a fake creator).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actions/flow/flow_actions.h"
#include "app/register_types.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "host/app.h"
#include "host/main_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "report/wizard/report_wizard.h"
#include "report/wizard/view_tree.h"
#include "report/wizard/wizard_window.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "runtime/windows/window.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/host/host_support.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/window_ops.h"

namespace {

// Every action code the routine registers, in ascending order.
constexpr XiResKeywordId kRegisteredActions[] = {
    1002, 1018, 1019, 1020, 1021, 1022, 1026, 1030, 1033, 1035, 1051, 1052, 1053, 1054, 1055, 1056, 1057,
    1062, 1063, 1067, 1071, 1072, 1086, 1087, 1090, 1091, 1102, 1682, 1755, 1814, 1815, 1816, 1817, 1818,
    1819, 1820, 1821, 1822, 1828, 1837, 1839, 1840, 1841, 1842, 1843, 1844, 1859, 1860, 1861, 1866, 1877,
    1878, 1879, 1904, 1906, 1917, 2502, 2512, 2513, 2514, 2515, 2516, 2522, 2525, 2993, 2996, 2998, 2999,
    3013, 3014, 3030, 3039, 3049, 3060, 3084, 3085, 3087, 3091, 3092, 3095, 3101, 3103, 3112, 3113, 3125,
    3126, 3127, 3128, 3129, 3130, 3131, 3132, 3133, 3134, 3135, 3144, 3145, 3146, 3147, 3157, 3158, 3159,
    3161, 3165, 3167, 3174, 3175, 3176, 3177, 3181, 3182, 3184, 3185, 3186, 3187, 3188, 3191, 3192, 3193,
    3194, 3195, 3204, 3205, 3210, 3214, 3215, 3220, 3221, 3257, 3261, 3266, 3272, 3275, 3276, 3277, 3279,
    3283, 3284, 3293, 3298, 3299, 3300, 3306, 3311, 3319, 3322, 3324, 3332, 3333, 3334, 3337, 3347, 3348,
    3353, 3354, 3355, 3361, 3362, 3368, 3370, 3372, 3373, 3374, 3379, 3381, 3383, 3389, 3395, 3399, 3400,
    3401, 3406, 3418, 3428, 3429, 3430, 3446, 3448, 3449, 3450, 3451, 3459, 3462, 3465, 3466, 3472, 3477,
    3478, 3479, 3480, 3481, 3485, 3486, 3487, 3504, 3505, 3506, 3507, 3508, 3509, 3510, 3568, 3571, 3583,
    3586, 3587, 3590, 3592, 3593, 3595, 3596, 3600, 3601, 3605, 3622, 3623, 3626, 3633, 3634, 3635, 3636,
    3642, 3646, 3647, 3648, 3649, 3650, 3651, 3661, 3662, 3663, 3665, 3669, 3671, 3672, 3673, 3675, 3678,
    3679, 3680, 3681, 3682, 3683, 3684, 3695, 3697, 3711, 3717, 3719, 3722, 3723, 3726, 3733, 3734, 3736,
    3740, 3741, 3742, 3743, 3744, 3749, 3750, 3751, 3752, 3758, 3766, 3767, 3768, 3769, 3771, 3776, 3794,
    3803, 3804, 3805, 3806, 3807, 3808, 3809, 3812, 3813, 3815, 3816, 3817, 3818, 3819, 3820, 3821, 3822,
    3823, 3824, 3825, 3826, 3833, 3834, 3835, 3837, 3838, 3843, 3844, 3845, 3846, 3847, 3850, 3853, 3859,
    3867, 3868, 3869, 3871, 3884, 3889, 3890, 3892, 3894, 3901, 3904, 3905, 3906, 3920, 3934, 3939, 3946,
    3947, 3950, 3951, 3954, 3960, 3962, 3964, 3967, 3968, 3969, 3971, 3976, 3978, 3979, 3980, 3986, 3987,
    3988, 3989, 3990, 3991, 3992, 3995, 3996, 3997, 3998, 4000, 4001, 4006, 4007, 4008,
};

// A definition node of the keyword, read alone.
XiResource NodeOf(XiResKeywordId id) {
    // The name is the same for each call and just the id varies, so a different outcome in the
    // factory comes from the code alone.
    auto definition = XiMake<XiResCompositePropertyImp>(XiString("Statement"), id);
    auto node = XiMake<XiResNodeImp>(XiResProperty(definition), 0, true);
    return XiMake<XiResourceImp>(XiResNode(node), XiMake<XiErrorGroupImp>(0));
}

TEST(RegisterRuntimeTypes, EveryCodeIsFoundAndTheEnginesStandInOrder) {
    RegisterRuntimeTypes(nullptr);
    // The count checked below would come out too high if this second call added its makers again.
    RegisterRuntimeTypes(nullptr); // once per process: nothing twice
    for (XiResKeywordId code : kRegisteredActions) {
        SCOPED_TRACE(code);
        XiResource reader = NodeOf(code);
        // A fresh handle for each code, so that an action made for an earlier code cannot make
        // this check pass.
        XiResAction action;
        MakeAction(action, *reader, XiMake<XiResVariableContextImp>());
        EXPECT_TRUE(action.IsSet());
    }
    // The loop shows that each listed code has a maker; the equal count shows that there is no
    // maker beyond the list. An action added to the registration therefore needs its code in the
    // table too, or this line fails.
    EXPECT_EQ(ActionMakerCount(), static_cast<int32_t>(std::size(kRegisteredActions)));
    // A variable definition is no action.
    XiResource variable = NodeOf(1003);
    XiResAction none;
    MakeAction(none, *variable, XiMake<XiResVariableContextImp>());
    // For a code without a maker, MakeAction leaves the handle empty, and that is how a caller
    // tells.
    EXPECT_FALSE(none.IsSet());
    // Every group made from a definition is the runtime's.
    XiResource group = NodeOf(1030);
    XiResAction made;
    MakeGroupAction(made, *group, XiMake<XiResVariableContextImp>());
    // The cast checks the concrete class; a test for a set handle would also pass for a plain
    // group.
    EXPECT_NE(dynamic_cast<XiCvActionGroupImp*>(made.Get()), nullptr);
    // A code registered a second time is refused and reported.
    auto sink = XiMake<XiErrorGroupImp>(0);
    // The sink in use is kept and put back after the call, so that later errors do not go on
    // landing in this test's group.
    const XiError before = XiErrorSink();
    SetErrorSink(XiError(sink));
    // These codes came in with the registration above, so this call must return false and leave at
    // least one error in the sink.
    EXPECT_FALSE(RegisterFlowActions());
    SetErrorSink(before);
    EXPECT_GT(sink->GetErrorCount(), 0);

    std::vector<int32_t> engines;
    for (int32_t i = 0; i < GetDatabaseTypeCount(); ++i)
        engines.push_back(GetDatabaseTypeCodeAt(i));
    // The vectors are compared element by element, so the same engine codes in another order fail
    // as well.
    EXPECT_EQ(engines, (std::vector<int32_t>{0, 7, 9, 1, 2, 6, 5}));
}

// The runtime windows as the start sees them: the window named and the
// title of its definition.
struct FakeWindows {
    // One entry for each call of the fake, as the window's name, a colon and the title's value
    // text. It is global because the hook is a plain function with no fixture to write to; SetUp
    // empties it before each test.
    std::vector<std::string> opened;
} fakeWindows;

bool OpenFirstWindow(XiResourceImp& definition, const XiString& name) {
    XiResNode title;
    // A definition without this child leaves the title unset and the text empty, and the entry
    // then ends after the colon and space.
    definition.GetRoot()->FindChild(title, 3061);
    XiString text;
    if (title.IsSet())
        title->GetValueText(text);
    fakeWindows.opened.push_back(std::string(name.c_str()) + ": " + text.c_str());
    // True reports the window as opened, which the start state's IsFirstWindowOpen then shows,
    // though no window exists.
    return true;
}

// The first window: the fake above, none, or the runtime windows' own.
enum class Windows { kFake, kNone, kReal } windows = Windows::kFake;

// The order matters: the first registration brings in the runtime's own hooks, then the window
// hook is exchanged, and the last call hands over the host's setup record. The tests rely on that
// last call leaving the exchanged hook in place.
void RegisterWithFakeWindows(XinSystemSetup* setup) {
    RegisterRuntimeTypes(nullptr);
    // SetApplicationHooks returns the hooks it replaces, so setting an empty set is how the
    // current ones are read. Until the changed copy is set below, no hook is in place.
    XiCvApplicationHooks hooks = SetApplicationHooks(XiCvApplicationHooks{});
    hooks.openFirstWindow = windows == Windows::kFake   ? OpenFirstWindow
                            : windows == Windows::kReal ? XiCvOpenFirstWindow
                                                        : nullptr;
    (void)SetApplicationHooks(hooks);
    RegisterRuntimeTypes(setup);
}

class ProjectStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnableTestMode();
        TestApp();
        // Both globals outlive the fixture, so what the previous test left in them is cleared
        // here.
        fakeWindows = FakeWindows{};
        windows = Windows::kFake;
        // The lambda holds this fixture's address, which is why TearDown must take it out again
        // before the fixture is destroyed.
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            asked.push_back(question.title);
            // A file dialog is cancelled; every other question takes its first answer.
            return std::string(question.kind == plat::TestQuestionKind::kFile ? "" : "1");
        });
    }
    void TearDown() override {
        // As the frame's close does: the windows close before the frame goes.
        if (XiCvApplication* application = XiCvApplication::Get())
            (void)application->CloseAllWindows();
        HostReset();
        // Get is null when a start never made an application, and deleting null does nothing.
        delete XiCvApplication::Get();
        // The same exchange as in RegisterWithFakeWindows: read the hooks by replacing them, clear
        // the window hook and set the rest again.
        XiCvApplicationHooks hooks = SetApplicationHooks(XiCvApplicationHooks{});
        hooks.openFirstWindow = nullptr;
        (void)SetApplicationHooks(hooks);
        // An empty function replaces the lambda that points into this fixture.
        plat::SetTestAnswerer({});
        ClearStringTable(); // the projects' strings stay loaded for the process otherwise
    }
    // Puts the program name in front, as a real command line has it, and runs the host's start-up
    // on the result: Start({"-a", "1", file}) gives an argv of 4 entries. Returns what
    // InitInstance returns. Choose the window creator before calling it.
    bool Start(std::vector<std::string> args) {
        args.insert(args.begin(), "qncorvel");
        args_ = std::move(args);
        // The pointers lead into the strings of args_, so they are rebuilt whenever args_ is
        // replaced, and only after it has its final content.
        argv_.clear();
        for (std::string& a : args_)
            argv_.push_back(a.data());
        TestApp().CommandLineSet(static_cast<int>(argv_.size()), argv_.data());
        // The routine has to be in place before InitInstance, which starts the application through
        // it.
        TestApp().register_types = RegisterWithFakeWindows;
        return TestApp().InitInstance();
    }
    // The main frame's title, or an empty text when there is no frame or no title, so that a
    // comparison fails with a message instead of building a string from null.
    static std::string Caption() {
        XinWindow* frame = XinWindowMainFrameGet();
        const char* title = frame ? XinWindowTitleGet(frame) : nullptr;
        return title ? title : "";
    }

    // The titles of the questions put to the user, in the order they came. Most tests expect none,
    // and print the first one on failure.
    std::vector<std::string> asked;

private:
    // Members rather than locals, so that the pointers given to the host stay valid after Start
    // returns. args_ owns the characters and argv_ points to them.
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(ProjectStartTest, HelloOpensItsWindowAndItsStartActionTitlesTheFrame) {
    ASSERT_TRUE(Start({QN_HELLO_QNB}));
    // The inner quotes belong to the entry: the fake records the title's value text, which is the
    // quoted literal and not the text it stands for.
    EXPECT_EQ(fakeWindows.opened, (std::vector<std::string>{"Hello: \"Hello\""}));
    EXPECT_TRUE(XiCvApplication::Get()->StartState().IsFirstWindowOpen());
    EXPECT_EQ(Caption(), "Hello started");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(asked.empty()) << asked.front();
    auto* application = XiCvApplication::Get();
    ASSERT_NE(application, nullptr);
    EXPECT_FALSE(application->Watch().IsWatchingFiles()); // a binary project
}

TEST_F(ProjectStartTest, CommandLineActionsRunBeforeTheStartGroup) {
    // Two spellings of the same option: the short one with its number as a separate argument, the
    // long one with the number after an equals sign.
    ASSERT_TRUE(Start({"-a", "1", "--actions=2", QN_HELLO_QNB}));
    auto* group =
        dynamic_cast<XiResActionGroupImp*>(XiCvApplication::Get()->Definition().GetStartAction().Get());
    ASSERT_NE(group, nullptr);
    // Two actions from the command line and the project's own start action make 3. The project's
    // comes last, at index 2, which the cast below confirms by its class.
    ASSERT_EQ(group->GetCount(), 3);
    XiResAction last;
    group->GetStatement(last, 2);
    EXPECT_NE(dynamic_cast<XiCvActionSetTaskWindowTitleImp*>(last.Get()), nullptr);
    EXPECT_EQ(Caption(), "Hello started");
    EXPECT_TRUE(asked.empty());
}

TEST_F(ProjectStartTest, WithoutAWindowCreatorTheStartGoesOnWithoutAWindow) {
    // Set before Start, since the hook is chosen during the registration.
    windows = Windows::kNone;
    ASSERT_TRUE(Start({QN_HELLO_QNB}));
    EXPECT_TRUE(fakeWindows.opened.empty());
    EXPECT_FALSE(XiCvApplication::Get()->StartState().IsFirstWindowOpen());
    // The start action still ran: a missing window creator skips the window and does not end the
    // start.
    EXPECT_EQ(Caption(), "Hello started");
}

TEST_F(ProjectStartTest, TheRuntimeWindowOpensInTheMainFrameAndNothingIsAsked) {
    windows = Windows::kReal;
    ASSERT_TRUE(Start({QN_HELLO_QNB}));
    EXPECT_TRUE(XiCvApplication::Get()->StartState().IsFirstWindowOpen());
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Hello"));
    // The search reports through the handle, so it must be checked before the window is used.
    ASSERT_TRUE(window.IsSet());
    ASSERT_NE(window->GetNativeWindow(), nullptr);
    // The window's own title is the plain text without quotes, and it stays apart from the frame's
    // caption, which the start action changes.
    const char* title = XinWindowTitleGet(window->GetNativeWindow());
    EXPECT_STREQ(title ? title : "", "Hello");
    EXPECT_EQ(Caption(), "Hello started");
    EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(ProjectStartTest, TheApplicationsMenuBarAppearsInTheFrameAndItsCommandsRun) {
    ASSERT_TRUE(Start({QN_MENUS_QNB}));
    const XinMenu* shown = XinWindowMenuGetRecord(XinWindowMainFrameGet());
    ASSERT_NE(shown, nullptr) << "the frame shows the application's menu bar";
    // One menu with two entries: the first carries the tag that is sent below, the second is
    // disabled.
    ASSERT_EQ(shown->count, 1);
    EXPECT_STREQ(shown->items[0].text, "&File");
    ASSERT_EQ(shown->items[0].child_count, 2);
    EXPECT_EQ(shown->items[0].children[0].tag, 7);
    EXPECT_EQ(shown->items[0].children[1].enabled, 0) << "a constant disabled state";
    XiCommandEvent command;
    command.tag = 7;
    // The command goes straight to the application's event handler, without a click, and carries
    // the same tag 7 as the first entry. The new caption shows that the entry's action was found
    // by that tag and ran.
    XiCvApplication::Get()->OnEvent(command);
    EXPECT_EQ(Caption(), "Greeted");
    EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(ProjectStartTest, AStatementCalledInsideAnExpressionRunsFromTheBinaryProject) {
    ASSERT_TRUE(Start({QN_CALLS_QNB}));
    EXPECT_EQ(Caption(), "Got []");
    EXPECT_TRUE(asked.empty()) << asked.front();
}

TEST_F(ProjectStartTest, TheExecutableRefusesATestModeAndAScriptProject) {
    // The start succeeds although no project gets loaded, so the refusal has to be read from the
    // questions and the application's state below. The answerer cancels the file dialog by
    // returning an empty text.
    ASSERT_TRUE(Start({"-t", QN_EXAMPLES_DIR "/hello/hello.qnp"}));
    // The file dialog (the script project is not offered), then the errors.
    ASSERT_FALSE(asked.empty());
    EXPECT_FALSE(XiCvApplication::Get()->Projects().GetMainProject().IsSet());
    EXPECT_FALSE(XiCvApplication::Get()->StartState().IsTestMode());
}

// The wizard's own project: the orders window's button opens the project's
// wizard window over a view of Orders, and its buttons run the wizard's
// statements as a person presses them.
class WizardProjectTest : public ProjectStartTest {
protected:
    void SetUp() override {
        ProjectStartTest::SetUp();
        // A message names its text too, so that a failure shows it.
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            // Joins title and items into one entry: the title "Error" with the items "a" and "b"
            // becomes "Error | a | b".
            std::string text = question.title;
            for (const std::string& item : question.items)
                text += " | " + item;
            asked.push_back(text);
            return std::string(question.kind == plat::TestQuestionKind::kFile ? "" : "1");
        });
        // The start makes its database in the folder it runs in.
        home = std::filesystem::current_path();
        // The process id keeps test processes that run at the same time apart; a folder left by an
        // earlier process with the same id is removed first.
        dir = std::filesystem::temp_directory_path() / ("qn_wizard_project_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    // The order matters: the base closes the windows and deletes the application while its folder
    // still exists, then the process leaves the folder, and only then is it removed.
    void TearDown() override {
        ProjectStartTest::TearDown();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    // Walks the open windows and returns the first of the wizard's kind, or null. The handle
    // doubles as the loop state: empty it asks for the first window, afterwards for the next. The
    // pointer is not owned and holds only while the window stays open.
    static XiRwWizardWindowImp* WizardWindow() {
        for (XiHandle<XiWindowImp> w; w.IsEmpty() ? XiWindowImp::FirstWindow(w) : XiWindowImp::NextWindow(w);)
            if (w->IsKindOf(XiRwWizardWindowImp::StaticTypeId()))
                return static_cast<XiRwWizardWindowImp*>(w.Get());
        return nullptr;
    }
    // Selects a control by its id, then lets the queued messages run, so that what the button set
    // off is finished when this returns. A missing control ends just this helper, as an ASSERT
    // returns from the function it stands in; the calling test goes on.
    static void Press(XiCvWindowImp& window, int32_t id) {
        XiHandle<XiControlImp> button;
        window.GetCvInterface().FindById(button, id);
        ASSERT_TRUE(button.IsSet()) << "no control " << id;
        button->OnSelect(button);
        plat::PumpUntilIdle();
    }
    // The rows of a table, columns joined by "|" from the second on.
    static std::vector<std::string> Rows(XiDbTableImp& table) {
        std::vector<std::string> out;
        // The range reads each row into this group, so the record below shows new values after
        // each move.
        XiDbRowGroup group(new XiDbRowGroupImp(table));
        XiHandle<XiDbRangeImp> range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        // A range that was not made, or a table without rows, ends the loop at once and gives an
        // empty list.
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            std::string row;
            const XiDbRow& record = group->GetFirstRow();
            for (int32_t i = 1; i < record->GetColumnCount(); ++i) {
                const XiValue& value = record->ColumnAt(i)->GetValue();
                // The separator goes before each column but the first one shown, and null counts
                // as empty text: the values 5, Orders, Amount and null give "Orders\|Amount\|".
                row += (i > 1 ? "|" : "") + std::string(value->IsNull() ? "" : value.AsString().c_str());
            }
            out.push_back(row);
        }
        return out;
    }

    // The folder to return to, and the scratch folder that holds the project's database and the
    // report.
    std::filesystem::path home, dir;
};

TEST_F(WizardProjectTest, TheWizardWindowOfTheProjectRunsItsStatements) {
    windows = Windows::kReal;
    ASSERT_TRUE(Start({QN_WIZARD_QNB}));
    ASSERT_TRUE(asked.empty()) << asked.front();
    XiHandle<XiWindowImp> orders;
    XiCvFindWindowByName(orders, XiString("Orders"));
    ASSERT_TRUE(orders.IsSet());
    Press(static_cast<XiCvWindowImp&>(*orders), 60);
    XiRwWizardWindowImp* wizard = WizardWindow();
    ASSERT_NE(wizard, nullptr) << "the orders window's button opens the wizard";
    // The table is held by a plain pointer through the whole test, which relies on the wizard
    // window staying open until TearDown.
    XiDbTableImp* fields = wizard->FindFieldsTable();
    ASSERT_NE(fields, nullptr);
    ASSERT_NE(wizard->GetTablesTable(), nullptr);
    // Without a view the field list waits for a base table.
    EXPECT_TRUE(Rows(*fields).empty());
    Press(*wizard, 32);
    EXPECT_EQ(Rows(*fields), (std::vector<std::string>{"Orders|Amount|", "Orders|CustNo|", "Orders|OrderNo|",
                                                       "Orders|ProdNo|"}));
    // Every visible table; the tables table itself is hidden.
    Press(*wizard, 31);
    EXPECT_EQ(Rows(*wizard->GetTablesTable()),
              (std::vector<std::string>{"Shop|Customers|Customers|None", "Shop|Orders|Orders|None",
                                        "Shop|Products|Products|None"}));
    // Customers joined to the base table through Buyer.
    XiRwViewTreeImp* tree = wizard->GetViewTree();
    ASSERT_NE(tree, nullptr);
    // The root has a single child here, the base table, and it is the node that the next call
    // finds tables for.
    ASSERT_EQ(tree->RootNode().GetChildCount(), 1);
    tree->AddTablesFor(static_cast<XiRwViewTreeNodeImp&>(*tree->RootNode().ChildNodeAt(0)));
    // The list now holds what can be joined to Orders: Orders itself is gone, and the last column
    // names the link instead of None.
    EXPECT_EQ(Rows(*wizard->GetTablesTable()),
              (std::vector<std::string>{"Shop|Customers|Customers|Buyer", "Shop|Products|Products|Item"}));
    Press(*wizard, 33);
    // One row access for the base table and one for the joined table.
    EXPECT_EQ(tree->GetView()->GetRowGroup()->GetAccessRowCount(), 2);
    // The list grows from the 4 fields of Orders to 7, so the joined table brings 3.
    EXPECT_EQ(Rows(*fields).size(), 7u) << "the joined table's fields are offered";
    // A filter the first query can use whole is taken.
    Press(*wizard, 34);
    EXPECT_FALSE(tree->GetView()->GetFilter().IsEmpty());
    // The field list is the schema's memory table, which the Conjure
    // statement takes: nothing was reported on the way.
    EXPECT_TRUE(fields->IsKindOf(XiDbMemoryTableImp::StaticTypeId()));
    EXPECT_TRUE(asked.empty()) << asked.front();

    // Two fields of each table ticked, then the report conjured as the
    // Conjure button asks: Columns, portrait, no headings.
    XiDbRowGroup group(new XiDbRowGroupImp(*fields));
    XiHandle<XiDbRangeImp> range;
    fields->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    // The updates share one transaction, begun before the first row is read and ended with true
    // after the loop.
    ASSERT_TRUE(fields->GetDatabase()->BeginTransaction(false));
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRow& record = group->GetFirstRow();
        const std::string field = record->FindColumn(XiString("FieldName"))->GetValue().AsString().c_str();
        // Four of the seven fields pass, two from each table; the other three stay unticked and
        // must not be changed.
        if (field != "OrderNo" && field != "Amount" && field != "Name" && field != "City")
            continue;
        // UpdateRecord takes the row as it was and the row as it should be, so the change is made
        // on a copy. The remaining columns are copied first, otherwise the update would blank
        // them.
        XiDbRow ticked(new XiDbRowImp(*fields));
        for (int32_t i = 0; i < record->GetColumnCount(); ++i)
            (void)ticked->ColumnAt(i)->GetValue()->AssignFrom(record->ColumnAt(i)->GetValue());
        (void)ticked->FindColumn(XiString("Included"))->GetValue()->AssignFrom(XiValue(true));
        EXPECT_TRUE(fields->UpdateRecord(*record, *ticked)) << field;
    }
    ASSERT_TRUE(fields->GetDatabase()->EndTransaction(true));
    XiRwConjureOptions options;
    // The report goes into the scratch folder and is removed with it.
    options.reportFile = XiString((dir / "wizard.rpt").c_str());
    wizard->GetWizard()->Conjure(*fields, options, wizard);
    // Messages queued by the wizard are handled before the file is read.
    plat::PumpUntilIdle();
    std::ifstream file(dir / "wizard.rpt");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The parts come from different steps: both tables and the CustNo condition from the join, the
    // four fields from the ticks, and the comparison with 50 from the filter. Searching for parts
    // leaves the rest of the report's layout free to change.
    for (const char* part :
         {"TableName( \"Orders\" )", "TableName( \"Customers\" )", "{Orders.OrderNo}", "{Orders.Amount}",
          "{Customers.Name}", "{Customers.City}", "Orders.CustNo == Customers.CustNo", "Orders.Amount > 50"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

} // namespace
