// What a user sees when a script project has a mistake in it, started as
// qncorvel-dev starts it: each mistake told once, in a message that says
// what is wrong (never "String #"), and the statements it does not touch
// still run. The same projects built into binary form and started as
// qncorvel starts them tell the same, naming the resource.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/register_types.h"
#include "core/message_text.h"
#include "host/demo_application.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "runtime/controls/field_control.h"
#include "runtime/windows/window.h"
#include "tests/host/host_support.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

// The runtime application as qncorvel-dev runs it: script projects open.
class ScriptApplication : public DemoApplication {
public:
    bool SupportsTestMode() const override { return true; }
};

DemoApplication* MakeScriptApplication() {
    return new ScriptApplication;
}

void RegisterScriptApplication(XinSystemSetup* setup) {
    SetRuntimeApplicationMaker(&MakeScriptApplication);
    RegisterRuntimeTypes(setup);
    SetRuntimeApplicationMaker(nullptr);
}

class ProjectMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnableTestMode();
        TestApp();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            // The message box: its text is the item of control 1002; its
            // first button (OK, Continue) is pressed, as a user reading on would.
            if (question.kind == plat::TestQuestionKind::kDialog) {
                for (const std::string& item : question.items)
                    if (item.rfind("1002 ", 0) == 0)
                        messages.push_back(item.substr(5));
                return std::string("press 1");
            }
            return std::string(question.kind == plat::TestQuestionKind::kFile ? "" : "1");
        });
        home = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("qn_project_messages_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        if (XiCvApplication* application = XiCvApplication::Get())
            (void)application->CloseAllWindows();
        HostReset();
        delete XiCvApplication::Get();
        plat::SetTestAnswerer({});
        ClearStringTable();
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }
    // A project of the application text and, when given, one window.
    void WriteProject(const std::string& application, const std::string& window = "") {
        std::string project = "StringResource {\n  Name( Texts )\n  FileName( \"" QN_EXAMPLES_DIR
                              "/common/standard_strings.qnr\" )\n  ResourceType( Strings )\n}\n"
                              "ScriptDefinition( \"" QN_EXAMPLES_DIR "/common/standard.qnr\" )\n"
                              "Version( \"1.0\" )\n"
                              "Resource {\n  Name( Shop )\n  FileName( \"shop.qns\" )\n"
                              "  ResourceType( DatabaseSchema )\n}\n"
                              "Resource {\n  Name( Application )\n  FileName( \"application.qna\" )\n"
                              "  ResourceType( Application )\n}\n";
        if (!window.empty())
            project += "Resource {\n  Name( Main )\n  FileName( \"main.qnw\" )\n  ResourceType( Window )\n}\n";
        Write("p.qnp", project);
        Write("application.qna", application);
        Write("shop.qns", "Name( Shop )\nTable {\n  Name( Customers )\n  Field { Name( Id ) Type( LongInt ) }\n"
                          "  Field { Name( Name ) Type( String ) Length( 40 ) }\n"
                          "  Key { Field( Id ) Sequential( True ) }\n}\n");
        if (!window.empty())
            Write("main.qnw", window);
    }
    // The project built into p.qnb by make_binary_project; false when the
    // build refuses it, with what it said in `said`.
    bool BuildBinary(std::string& said) const {
        const std::filesystem::path out = dir / "build.txt";
        const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QN_MAKE_BINARY_PROJECT + "' '" +
                                    (dir / "p.qnp").string() + "' '" + (dir / "p.qnb").string() + "' 0.30 >'" +
                                    out.string() + "' 2>&1";
        const bool built = std::system(command.c_str()) == 0 && std::filesystem::exists(dir / "p.qnb");
        std::ifstream in(out);
        said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return built;
    }
    // Started as qncorvel-dev starts the script project, or as qncorvel
    // starts the binary one.
    bool Start(bool binary = false) {
        args_ = {binary ? "qncorvel" : "qncorvel-dev", (dir / (binary ? "p.qnb" : "p.qnp")).string()};
        argv_.clear();
        for (std::string& a : args_)
            argv_.push_back(a.data());
        TestApp().CommandLineSet(static_cast<int>(argv_.size()), argv_.data());
        TestApp().register_types = binary ? RegisterRuntimeTypes : RegisterScriptApplication;
        const bool started = TestApp().InitInstance();
        plat::PumpUntilIdle();
        return started;
    }
    static std::string Caption() {
        XinWindow* frame = XinWindowMainFrameGet();
        const char* title = frame ? XinWindowTitleGet(frame) : nullptr;
        return title ? title : "";
    }
    std::string AllMessages() const {
        std::string all;
        for (const std::string& m : messages)
            all += "[" + m + "]\n";
        return all;
    }

    std::vector<std::string> messages;
    std::filesystem::path home, dir;

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

constexpr char kDatabase[] = "Database {\n  Name( Shop )\n  Engine( FileDatabase )\n}\n"
                             "RowScope {\n  Name( Customer )\n  Table( Customers )\n}\n";

struct MistakeCase {
    const char* name;
    const char* application; // after the database and its row scope
    const char* window;      // main.qnw, or null
    std::vector<std::string> told; // each message in order holds its text
    const char* caption;           // the frame's caption after the start
    bool databaseMade;             // the start's OpenDatabase made shop.*
};

const MistakeCase kMistakes[] = {
    {"a field given Bottom, which only Width and Height size",
     "StartWindow( Main )\nStartActions {\n  SetTaskWindowTitle( \"started\" )\n}\n",
     "Title( \"Main\" )\nTop( 10 ) Left( 10 ) Bottom( 200 ) Right( 300 )\nForm {\n  Field {\n"
     "    ControlId( 11 )\n    Field( Customer.Name )\n    Top( 8 ) Left( 80 ) Bottom( 58 ) MaxLength( 40 )\n"
     "  }\n}\n",
     {"resource Main, line 7 of file main.qnw: Control 11 takes no Bottom or Right"}, "started", false},
    {"a misspelt statement after the database is opened",
     "StartActions {\n  OpenDatabase {\n    Database( Shop )\n    Path( \"shop\" )\n  }\n"
     "  SetTaskWindowTitle( \"before\" )\n  SaveDatabse { Database( Shop ) }\n}\n",
     nullptr, {"line 15 of file application.qna: Unknown function 'SaveDatabse'"}, "before", true},
    {"a misspelt member in a start action",
     "StartActions {\n  OpenDatabase {\n    Database( Shop )\n    Path( \"shop\" )\n  }\n"
     "  SetTaskWindowTitle( \"before\" )\n  Do( Customer.Nmae = \"x\" )\n}\n",
     nullptr, {"resource Application, line 15 of file application.qna: 'Nmae' is not a member"}, "before", true},
    {"a row name no scope declares in a start action",
     "StartActions {\n  OpenDatabase {\n    Database( Shop )\n    Path( \"shop\" )\n  }\n"
     "  SetTaskWindowTitle( \"before\" )\n  Do( Buyer.Name = \"x\" )\n}\n",
     nullptr, {"resource Application, line 15 of file application.qna: 'Buyer' is not a variable"}, "before", true},
    {"a misspelt member in a window's field",
     "StartWindow( Main )\nStartActions {\n  OpenDatabase {\n    Database( Shop )\n    Path( \"shop\" )\n  }\n"
     "  SetTaskWindowTitle( \"before\" )\n}\n",
     "Title( \"Main\" )\nTop( 10 ) Left( 10 ) Bottom( 200 ) Right( 300 )\nForm {\n  Field {\n"
     "    ControlId( 11 )\n    Field( Customer.Nmae )\n    Top( 8 ) Left( 80 ) Width( 20 ) MaxLength( 40 )\n"
     "  }\n}\n", {"resource Main, line 6 of file main.qnw: 'Nmae' is not a member"}, "before", true},
    {"a row name no scope declares in a window's field",
     "StartWindow( Main )\nStartActions {\n  OpenDatabase {\n    Database( Shop )\n    Path( \"shop\" )\n  }\n"
     "  SetTaskWindowTitle( \"before\" )\n}\n",
     "Title( \"Main\" )\nTop( 10 ) Left( 10 ) Bottom( 200 ) Right( 300 )\nForm {\n  Field {\n"
     "    ControlId( 11 )\n    Field( Buyer.Name )\n    Top( 8 ) Left( 80 ) Width( 20 ) MaxLength( 40 )\n"
     "  }\n}\n", {"resource Main, line 6 of file main.qnw: 'Buyer' is not a variable"}, "before", true},
    {"a database whose folder is missing",
     "StartActions {\n  OpenDatabase {\n    Database( Shop )\n    Path( \"nofolder/shop\" )\n  }\n"
     "  SetTaskWindowTitle( \"after\" )\n}\n",
     nullptr, {"nofolder/"}, "after", false},
};

class ProjectMistakeTest : public ProjectMessagesTest, public ::testing::WithParamInterface<MistakeCase> {};

TEST_P(ProjectMistakeTest, IsToldOnceAndWhatItSparesRuns) {
    const MistakeCase& c = GetParam();
    SCOPED_TRACE(c.name);
    {
        WriteProject(std::string(kDatabase) + c.application, c.window ? c.window : "");
        Start();
        std::vector<std::string> shown;
        for (const std::string& m : messages)
            if (m.find("String #") == std::string::npos)
                shown.push_back(m);
        EXPECT_EQ(shown.size(), messages.size()) << "a message without its text:\n" << AllMessages();
        ASSERT_EQ(messages.size(), c.told.size()) << AllMessages();
        for (size_t i = 0; i < c.told.size(); ++i)
            EXPECT_NE(messages[i].find(c.told[i]), std::string::npos) << AllMessages();
        EXPECT_EQ(Caption(), c.caption);
        EXPECT_EQ(std::filesystem::exists(dir / "shop.dat"), c.databaseMade);
    }
}

// What a message of the binary project must hold: a binary file has no
// lines, so of a place "resource R, line N of file F: text" the resource and
// the text.
std::vector<std::string> PartsToldOfABinaryProject(const std::string& told) {
    const size_t file = told.find(" of file ");
    if (told.rfind("resource ", 0) != 0 || file == std::string::npos)
        return {told};
    const size_t comma = told.find(',');
    const size_t text = told.find(": ", file);
    return {told.substr(0, comma), told.substr(text + 2)};
}

TEST_P(ProjectMistakeTest, InABinaryProjectIsToldAlikeOrRefused) {
    const MistakeCase& c = GetParam();
    SCOPED_TRACE(c.name);
    WriteProject(std::string(kDatabase) + c.application, c.window ? c.window : "");
    std::string said;
    if (!BuildBinary(said)) {
        // The build refuses only what can never run: a statement nothing defines.
        EXPECT_NE(std::string(c.told[0]).find("Unknown function"), std::string::npos) << said;
        return;
    }
    std::filesystem::remove(dir / "p.qnp");
    Start(true);
    ASSERT_EQ(messages.size(), c.told.size()) << AllMessages();
    for (size_t i = 0; i < c.told.size(); ++i)
        for (const std::string& part : PartsToldOfABinaryProject(c.told[i]))
            EXPECT_NE(messages[i].find(part), std::string::npos) << part << "\n" << AllMessages();
    EXPECT_EQ(messages[0].find("String #"), std::string::npos) << AllMessages();
    EXPECT_EQ(Caption(), c.caption);
    EXPECT_EQ(std::filesystem::exists(dir / "shop.dat"), c.databaseMade);
}

INSTANTIATE_TEST_SUITE_P(Mistakes, ProjectMistakeTest, ::testing::ValuesIn(kMistakes),
                         [](const ::testing::TestParamInfo<MistakeCase>& info) {
                             // The description's words, each capitalised, without
                             // the spaces and punctuation a test name cannot hold.
                             std::string name;
                             bool wordStart = true;
                             for (const char* p = info.param.name; *p; ++p) {
                                 const auto c = static_cast<unsigned char>(*p);
                                 if (std::isalnum(c))
                                     name += static_cast<char>(wordStart ? std::toupper(c) : c);
                                 wordStart = !std::isalnum(c);
                             }
                             return name;
                         });
} // namespace

namespace {

// A binary project holds a definition's properties in the order of the
// script definition, a script project in the order of its file: a field
// whose file gives its width before its maximum length is as wide in both.
TEST_F(ProjectMessagesTest, AFieldIsAsWideInTheScriptProjectAsInItsBinary) {
    const struct Case {
        const char* name;
        const char* size;
    } cases[] = {
        {"the width first", "Width( 30 ) MaxLength( 40 )"},
        {"the maximum length first", "MaxLength( 40 ) Width( 30 )"},
    };
    for (const Case& c : cases) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (binary ? ", binary" : ", script"));
            WriteProject(std::string(kDatabase) + "StartWindow( Main )\nStartActions {\n  OpenDatabase {\n"
                                                  "    Database( Shop )\n    Path( \"shop\" )\n  }\n}\n",
                         std::string("Title( \"Main\" )\nTop( 10 ) Left( 10 ) Bottom( 200 ) Right( 500 )\n"
                                     "Form {\n  Field {\n    ControlId( 11 )\n    Field( Customer.Name )\n"
                                     "    Top( 8 ) Left( 80 ) ") +
                             c.size + "\n  }\n}\n");
            std::string said;
            if (binary) {
                ASSERT_TRUE(BuildBinary(said)) << said;
            }
            Start(binary);
            EXPECT_EQ(AllMessages(), "");
            XiHandle<XiWindowImp> window;
            XiCvFindWindowByName(window, XiString("Main"));
            ASSERT_TRUE(window.IsSet() && window->IsKindOf(XiCvWindowImp::StaticTypeId()));
            XiHandle<XiControlImp> control;
            static_cast<XiCvWindowImp*>(window.Get())->GetCvInterface().FindById(control, 11);
            ASSERT_TRUE(control.IsSet() && control->IsKindOf(XiCvFieldImp::StaticTypeId()));
            auto* field = static_cast<XiCvFieldImp*>(control.Get());
            EXPECT_EQ(field->GetBufferLength(), 40);
            // Eight pixels a character of the maximum length, on the screen too.
            EXPECT_EQ(field->GetPixelWidth(), 320);
            XiRect shown{};
            field->GetRect(shown);
            EXPECT_GE(shown.right - shown.left, 320);
            TearDown();
            messages.clear();
            SetUp();
        }
    }
}

} // namespace
