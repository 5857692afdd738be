// The item-change command typed into a command field, and resources added
// to the loaded project.

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "actions/util/item_change_actions.h"
#include "project/project.h"
#include "runtime/controls/buttons.h"
#include "runtime/controls/tab_control.h"
#include "tests/actions/util/window_statement_fixture.h"

namespace {

using namespace windowstatements;
namespace fs = std::filesystem;

Prop Tab(int32_t id, const char* text) {
    return Composite(1769, {Int(1050, id), Str(1065, text)});
}

class ItemChangeTest : public WindowStatementTest {
protected:
    // The command field 40 (variable Cmd); fields 31 to 35 numbered 1 to 5;
    // folder tabs 10 with three tabs; a button container 20 whose second
    // radio button is enabled and third disabled.
    XiHandle<XiCvWindowImp> OpenItems() {
        std::vector<Prop> controls{Control(3122, 40, {Expr(3495, "Cmd")})};
        for (int32_t n = 1; n <= 5; ++n)
            controls.push_back(Control(3122, 30 + n, {Expr(3495, "N"), Int(1795, n)}));
        controls.push_back(Control(1770, 10, {Tab(11, "One"), Tab(12, "Two"), Tab(13, "Three")}));
        controls.push_back(
            Control(3114, 20,
                    {Expr(3495, "Size"), Control(3124, 21, {Str(3019, "S"), Str(1065, "Small")}),
                     Control(3124, 22, {Str(3019, "M"), Str(1065, "Medium")}),
                     Control(3124, 23, {Str(3019, "L"), Str(1065, "Large")})}));
        XiHandle<XiCvWindowImp> window =
            Open(controls, {{"Cmd", XiValue("")}, {"N", XiValue("")}, {"Size", XiValue("S")}});
        if (auto* large = Find<XiCvRadioButtonImp>(window, 23))
            large->SetEnabled(false);
        return window;
    }
    // Types the command into the command field (which has the focus) and
    // runs the statement; its status.
    ExecuteStatus Command(const XiHandle<XiCvWindowImp>& window, const char* text, std::vector<Prop> more,
                          bool& answer) {
        auto* field = Find<XiCvFieldImp>(window, 40);
        EXPECT_NE(field, nullptr);
        EXPECT_TRUE(xi_focus_set(field->GetCObject(), 0));
        field->SetText(XiString(text));
        more.insert(more.begin(), Int(3170, 40));
        const XiResAction statement = Make(Composite(3711, more), window->GetContext());
        XiValue result(true);
        const ExecuteStatus status = Run(statement, window->GetContext(), result);
        answer = result.AsBoolean();
        return status;
    }
};

TEST_F(ItemChangeTest, NumbersAndRangesMoveTheFocusAndTabComesBackToTheCommand) {
    struct Case {
        const char* text;
        bool answer;
        std::vector<int32_t> focus; // after the command, then after each Tab
    } const cases[] = {
        {"3", true, {33, 40}},
        {" 5-3 ", true, {33, 34, 35, 40}},
        {"2 - 4", true, {32, 33, 34, 40}},
        {"3-", false, {40}}, // 0 to 3: no control numbered 0
        {"9", false, {40}},
        {"3x", false, {40}},
        {"3-4x", false, {40}},
        {"  ", false, {40}},
        {"", false, {40}},
        {"- x", false, {40}},
        {"-", false, {40}}, // closing is not allowed
    };
    XiHandle<XiCvWindowImp> window = OpenItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        bool answer = !c.answer;
        EXPECT_EQ(Command(window, c.text, {}, answer), kXiExecuteGoOn);
        EXPECT_EQ(answer, c.answer);
        std::vector<int32_t> visited{FocusId(window)};
        for (size_t i = 1; i < c.focus.size(); ++i) {
            Type(window, 9);
            visited.push_back(FocusId(window));
        }
        EXPECT_EQ(visited, c.focus);
    }
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{}) << "no message of its own";
    // Shift+Tab before the first control of the range goes back too.
    bool answer = false;
    Command(window, "2-4", {}, answer);
    ASSERT_TRUE(answer);
    Type(window, 9);
    EXPECT_EQ(FocusId(window), 33);
    Type(window, 315, true); // back-tab
    EXPECT_EQ(FocusId(window), 32);
    Type(window, 315, true);
    EXPECT_EQ(FocusId(window), 40);
    // After the range was left, Tab walks the window's own order again.
    ASSERT_TRUE(xi_focus_set(Find<XiCvFieldImp>(window, 35)->GetCObject(), 0));
    Type(window, 9);
    EXPECT_NE(FocusId(window), 40);
}

TEST_F(ItemChangeTest, ADotPicksATabOrAnEnabledRadioButton) {
    struct Case {
        const char* text;
        int32_t choice; // 3713
        bool answer;
    } const cases[] = {
        {".2", 10, true},   {". 3 ", 10, true}, {".4", 10, false}, {".0", 10, false}, {".", 10, false},
        {".2x", 10, false}, {".2", 20, true},   {".3", 20, false}, {".1", 40, false}, // not a choice control
    };
    XiHandle<XiCvWindowImp> window = OpenItems();
    auto* tabs = Find<XiCvFolderTabsImp>(window, 10);
    ASSERT_NE(tabs, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' on " + std::to_string(c.choice));
        ASSERT_TRUE(tabs->SelectTabByPosition(1));
        bool answer = !c.answer;
        EXPECT_EQ(Command(window, c.text, {Int(3713, c.choice)}, answer), kXiExecuteGoOn);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(FocusId(window), 40) << "the focus stays in the command field";
    }
    ASSERT_TRUE(tabs->SelectTabByPosition(1));
    bool answer = false;
    Command(window, ".2", {Int(3713, 10)}, answer);
    EXPECT_EQ(tabs->GetSelectedTabId(), 12);
    Command(window, ".2", {Int(3713, 20)}, answer);
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Size")), "M") << "the radio button was pressed";
    Command(window, ".3", {Int(3713, 20)}, answer);
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Size")), "M") << "a disabled one is not";
}

TEST_F(ItemChangeTest, AMinusClosesTheWindowOnlyWhenAllowedAndReturns) {
    XiHandle<XiCvWindowImp> window = OpenItems();
    bool answer = true;
    EXPECT_EQ(Command(window, "-", {Flag(3712, false)}, answer), kXiExecuteGoOn);
    EXPECT_FALSE(window->IsClosed());
    EXPECT_EQ(Command(window, " - ", {Flag(3712)}, answer), kXiExecuteReturn);
    EXPECT_FALSE(answer);
    plat::PumpUntilIdle();
    EXPECT_TRUE(window->IsClosed());
    // A command control that does not exist is reported by its reference.
    XiHandle<XiCvWindowImp> other = OpenItems();
    const XiResAction missing = Make(Composite(3711, {Int(3170, 99)}), other->GetContext());
    XiValue result(true);
    EXPECT_EQ(Run(missing, other->GetContext(), result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"101 3002 99"});
}

// --- ResourceAdd ----------------------------------------------------------------------------

// The words of the script-definition language, which the project's
// definition file is read with.
class DefinitionWords : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> words = {{500, "Property"},  {501, "Name"},
                                                                {502, "Id"},        {503, "Type"},
                                                                {509, "Composite"}, {522, "Version"}};
        const auto found = words.find(id);
        return XiString(found == words.end() ? "" : found->second);
    }
};

class ResourceAddTest : public WindowStatementTest {
protected:
    void SetUp() override {
        WindowStatementTest::SetUp();
        XiStringTableAppend(new DefinitionWords);
        dir = fs::path(testing::TempDir()) / ("resource-add-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        saved = fs::current_path();
        fs::current_path(dir); // the project names its files relative to its folder
        Write("defs.qnr",
              "Version( \"7\" )\nProperty {\n  Name( Window )\n  Id( 1000 )\n  Type( Composite )\n}\n");
        Write("main.qnw", "");
        Write("app.qnp",
              "ScriptDefinition( \"" + (dir / "defs.qnr").string() +
                  "\" )\nVersion( \"1.0\" )\n"
                  "Resource {\n  Name( Main )\n  FileName( \"main.qnw\" )\n  ResourceType( Window )\n}\n");
        Reopen();
        AddVariable(application->GetRootContext(), "Mark", XiValue(true));
    }
    void TearDown() override {
        if (project.IsSet())
            project->SetModified(false); // nothing is written on the way out
        project.Reset();
        application->Projects().SetMainProject(XiHandle<XiResProjectImp>());
        WindowStatementTest::TearDown();
        fs::current_path(saved);
        fs::remove_all(dir);
    }
    void Write(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
    void Reopen() {
        if (project.IsSet())
            project->SetModified(false);
        project = XiMake<XiResProjectImp>(XiString((dir / "app.qnp").c_str()), projectErrors, XiString(),
                                          XiString(), XiResVariableContext(), 1, 1, 0);
        ASSERT_EQ(projectErrors->GetErrorCount(), 0) << ::testing::PrintToString(MessagesOf(*projectErrors));
        application->Projects().SetMainProject(project);
    }
    bool Add(const char* name, std::vector<Prop> more) {
        std::vector<Prop> properties{Str(3024, name), Str(3058, "extra.qnw")};
        properties.insert(properties.end(), more.begin(), more.end());
        XiValue result(!true);
        EXPECT_EQ(Run(Make(Composite(3719, properties)), application->GetRootContext(), result),
                  kXiExecuteGoOn);
        return result.AsBoolean();
    }

    fs::path dir, saved;
    XiHandle<XiErrorGroupImp> projectErrors = XiMake<XiErrorGroupImp>();
    XiHandle<XiResProjectImp> project;
};

TEST_F(ResourceAddTest, TheMarkDecidesWhetherTheProjectIsWrittenBack) {
    struct Case {
        const char* name;
        std::vector<Prop> more;
        bool answer, modified;
    } const cases[] = {
        {"constant false", {Str(3721, "Window"), Flag(3720, false)}, true, false},
        {"no mark", {Str(3721, "Window")}, true, false},
        {"a variable that is true", {Str(3721, "Window"), Expr(3720, "Mark")}, true, true},
        {"constant true", {Str(3721, "Window"), Flag(3720, true)}, true, true},
        {"no type", {Flag(3720, true)}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        ASSERT_FALSE(project->IsModified());
        EXPECT_EQ(Add("Extra", c.more), c.answer);
        EXPECT_EQ(project->HasResource(XiString("Extra")), c.answer);
        EXPECT_EQ(project->IsModified(), c.modified);
    }
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{});

    // Written back and read again.
    Reopen();
    ASSERT_TRUE(Add("Extra", {Str(3721, "Window"), Flag(3720, true)}));
    ASSERT_TRUE(project->Save());
    Reopen();
    EXPECT_TRUE(project->HasResource(XiString("Extra")));
    EXPECT_TRUE(project->HasResource(XiString("Main")));
    EXPECT_FALSE(project->IsModified());
}

TEST_F(ResourceAddTest, TheProjectsOwnReportsAndAnUnwritableFileReachTheNotes) {
    EXPECT_FALSE(Add("Extra", {Str(3721, "Nope")}));
    std::vector<std::string> notes = TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].substr(0, 4), "103 ") << notes[0];
    EXPECT_EQ(projectErrors->GetCode(), 0) << "passed on and cleared";
    EXPECT_FALSE(Add("Main", {Str(3721, "Window")})) << "the name is taken";
    EXPECT_EQ(TakeNotes().size(), 1u);

    // The project file gives way to something that cannot be written.
    const std::string path = (dir / "app.qnp").string();
    fs::remove(dir / "app.qnp");
    fs::create_directories(dir / "app.qnp");
    EXPECT_TRUE(Add("Extra", {Str(3721, "Window"), Flag(3720, true)}))
        << "the resource is added all the same";
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{"109 3110 " + path});
    EXPECT_TRUE(project->HasResource(XiString("Extra")));
    EXPECT_TRUE(Add("Other", {Str(3721, "Window"), Flag(3720, false)}));
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{}) << "without the mark the file does not matter";
}

} // namespace
