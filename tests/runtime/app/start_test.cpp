/*
 * Drives the start of an application and the opening of its project, then checks the state, files
 * and errors this leaves behind. The fixture replaces process-wide tables with a small known set
 * and restores the error handler afterwards. Start() turns a list of arguments into the setup
 * record that the application reads and fills in. Tests about opening alone skip that step and
 * call OpenProject with the collecting error handler. The final test uses no application at all:
 * it scans the source tree for error codes and checks the message text built for each.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "script/actions/loop_statements.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xi/classes/application.h"
#include "xin/app.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCodeGroup = 1030;
constexpr int32_t kCodeSetTitle = 3284;

// What the statements of a run did, in order.
std::vector<std::string>* trace = nullptr;

// Stands for the task-window title action: records its own node's text.
class TraceAction : public XiResActionImp {
    XI_TYPE_KIND(TraceAction, XiResActionImp)

public:
    explicit TraceAction(XiResourceImp& reader) {
        XiString text;
        reader.GetCurrent()->GetValueText(text);
        text_ = text.c_str();
    }
    ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override {
        if (trace)
            trace->push_back(text_);
        return kXiExecuteGoOn;
    }
    void Clone(XiResAction& out) const override { out = XiMake<TraceAction>(*this); }

private:
    std::string text_;
};

XiResActionImp* MakeTrace(XiResourceImp& reader, const XiResVariableContext&) {
    return new TraceAction(reader);
}

std::vector<std::string> Texts(const XiStringArray& array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < array.GetCount(); ++i)
        out.emplace_back(array.At(i).c_str());
    return out;
}

class StartTest : public runtimetest::RuntimeTest {
protected:
    // Both tables are emptied before the three registrations so that these start from nothing. A
    // failed registration ends the set-up, and gtest then skips the test body.
    void SetUp() override {
        RuntimeTest::SetUp();
        ClearStringTable();
        ClearActionMakers();
        ASSERT_TRUE(XiResActionGroupImp::Register(kCodeGroup));
        ASSERT_TRUE(XiResActionDoImp::Register(1002));
        ASSERT_TRUE(RegisterAction(kCodeSetTitle, MakeTrace));
        trace = &traced;
        // Kept because Start installs another handler, HandleXinError, for the whole process.
        previousHandler = XinErrorHandlerGet();
    }
    // trace points into this object and must be null before the object is destroyed.
    void TearDown() override {
        XinErrorHandlerSet(previousHandler);
        trace = nullptr;
        ClearActionMakers();
        RuntimeTest::TearDown();
        ClearStringTable();
    }
    // The runtime's start with the program's arguments.
    void Start(std::vector<std::string> args, uint16_t startFlag = 1) {
        // The program path goes in front, as argv[0]. Start({"-D", "x", p}) therefore passes argc
        // 4 with a null at argv[4], and the program arguments are expected to shrink to the path
        // and p once the -D pair is taken out.
        args.insert(args.begin(), "/nowhere/qncorvel");
        // texts must have its final content before a pointer is taken: moving a string can move
        // its characters, and a pointer taken earlier would dangle. Both vectors are members, so
        // argv stays valid after this method returns.
        texts = std::move(args);
        pointers.clear();
        for (auto& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        setup.argc = static_cast<int32_t>(texts.size());
        setup.argv = pointers.data();
        setup.start_flag = startFlag;
        application->Start(setup);
    }
    std::vector<std::string> Collected() const {
        std::vector<std::string> out;
        const auto& group = application->ErrorHandlers().GetCollectHandler();
        for (int32_t i = 0; i < group->GetErrorCount(); ++i)
            out.push_back(std::to_string(group->GetErrorAt(i)->GetCode()) + ": " +
                          group->GetErrorAt(i)->GetMessage().c_str());
        return out;
    }
    static void Copy(const char* from, const std::string& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    std::vector<std::string> traced;
    XinErrorHandler previousHandler = nullptr;
    XinSystemSetup setup;
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

TEST_F(StartTest, TheFirstArgumentNamesTheProjectAndItsApplicationIsRead) {
    application->StartState().SetFirstArgument(XiString(QN_EXAMPLES_DIR "/hello/hello.qnp"));
    Start({"-D", "x", QN_EXAMPLES_DIR "/hello/hello.qnp"});
    EXPECT_EQ(Collected(), std::vector<std::string>{});
    ASSERT_TRUE(application->Projects().GetMainProject().IsSet());
    EXPECT_EQ(application->Projects().GetLoadedProjectCount(), 1);
    EXPECT_STREQ(application->Definition().GetStartWindowName().c_str(), "Hello");
    EXPECT_TRUE(application->Definition().GetStartAction().IsSet());
    EXPECT_TRUE(application->Definition().GetStartFlag());
    // The start window switches the frame background on.
    EXPECT_EQ(application->Definition().GetWindowOption(2), 1);
    // The arguments without the update pairs; the native error handler.
    EXPECT_EQ(Texts(application->StartState().GetProgramArguments()),
              (std::vector<std::string>{"/nowhere/qncorvel", QN_EXAMPLES_DIR "/hello/hello.qnp"}));
    EXPECT_EQ(XinErrorHandlerGet(), &HandleXinError);
    // The record the main frame is made from.
    EXPECT_STREQ(setup.app_name, "Quorvantel Corvel");
    EXPECT_EQ(std::string(setup.title).rfind("Quorvantel Corvel ", 0), 0u) << setup.title;
    EXPECT_EQ(setup.handler, &XiTaskEventHandler);
    // The script project and the file of its Application definition are watched.
    EXPECT_GE(application->Watch().GetWatchedFileCount(), 2);
}

TEST_F(StartTest, NumberedCopiesReplaceTheProjectNewestFirst) {
    Copy(QN_HELLO_QNB, "project.qnb");
    Copy(QN_HELLO_QNB, "project01.qnb");
    Copy(QN_HELLO_QNB, "project05.qnb");
    Copy(QN_HELLO_QNB, "project25.qnb");                 // beyond the 20 numbers after 05: not seen
    std::ofstream("project05.qnb", std::ios::app) << ""; // the newest
    const auto newest = fs::file_size("project05.qnb");
    application->StartState().SetMultiProject(true);
    XiHandle<XiResProjectImp> project;
    application->OpenProject(project, XiString("project"), XiString("0.30"), XiString(),
                             XiError(application->ErrorHandlers().GetCollectHandler()));
    ASSERT_TRUE(project.IsSet());
    EXPECT_TRUE(fs::exists("project.qnb"));
    EXPECT_EQ(fs::file_size("project.qnb"), newest);
    // Neither numbered copy may remain: not 05, which took the place of project.qnb, nor the older
    // 01 it overtook.
    EXPECT_FALSE(fs::exists("project01.qnb"));
    EXPECT_FALSE(fs::exists("project05.qnb"));
    EXPECT_TRUE(fs::exists("project25.qnb"));
    EXPECT_TRUE(application->StartState().IsProjectReplaced());
    // A binary project has no sources to watch.
    EXPECT_FALSE(application->Watch().IsWatchingFiles());
}

TEST_F(StartTest, AFailedRenameLosesNothingAndOpensTheNewestCopy) {
    fs::create_directory("project.qnb"); // cannot be replaced by a file
    Copy(QN_HELLO_QNB, "project01.qnb");
    Copy(QN_HELLO_QNB, "project03.qnb");
    application->StartState().SetMultiProject(true);
    XiHandle<XiResProjectImp> project;
    application->OpenProject(project, XiString("project"), XiString("0.30"), XiString(),
                             XiError(application->ErrorHandlers().GetCollectHandler()));
    ASSERT_TRUE(project.IsSet());
    // The copy is opened under its own numbered name, since it could not be moved to project.qnb.
    // A search is used because the file name may carry a folder.
    EXPECT_NE(std::string(project->GetFileName().c_str()).find("project03.qnb"), std::string::npos);
    // Deleting the older copy belongs to a replacement that worked; here both must survive and the
    // replaced flag stays off.
    EXPECT_TRUE(fs::exists("project01.qnb"));
    EXPECT_TRUE(fs::exists("project03.qnb"));
    EXPECT_FALSE(application->StartState().IsProjectReplaced());
}

TEST_F(StartTest, AMissingProjectAsksForTheFileWithTheFilterOfTheApplication) {
    struct Case {
        bool scripts;
        const char* filter;
    } cases[] = {
        {true, "All Project files (*.qnb, *.qnp)|*.qnb;*.qnp|Binary Project files (*.qnb)|*.qnb|Script "
               "Project files (*.qnp)|*.qnp||"},
        {false, "Project files (*.qnb)|*.qnb||"},
    };
    // The two kinds of application differ in this one answer, and with it the filter loses its
    // script project entries.
    class BinaryOnly : public XiCvApplication {
    public:
        bool SupportsTestMode() const override { return false; }
    };
    // The proposed file is the binary project of the name, whatever
    // extension the name was given with.
    const char* names[] = {"project", "project.qnp", "project.QNB", "sub/project.qnp"};
    for (const Case& c : cases) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(c.scripts ? "scripts, " : "binary only, ") + name);
            // Each of the eight rounds gets its own application, so the error collection starts
            // empty and the expected list holds just the one error reported below.
            delete application;
            application = c.scripts ? new XiCvApplication : new BinaryOnly;
            application->ReportError(101, XiString("earlier"));
            answers = {""}; // cancelled
            buttons.clear();
            XiHandle<XiResProjectImp> project;
            application->OpenProject(project, XiString(name), XiString("0.30"), XiString(),
                                     XiError(application->ErrorHandlers().GetCollectHandler()));
            EXPECT_FALSE(project.IsSet());
            ASSERT_FALSE(buttons.empty());
            EXPECT_EQ(buttons[0], c.filter);
            // The folder is dropped along with the extension: "sub/project.qnp" is proposed as
            // "project.qnb".
            EXPECT_EQ(buttons[2], "project.qnb");
            // The opening's errors are dropped, the earlier ones stay.
            EXPECT_EQ(Collected(), std::vector<std::string>{"101: earlier"});
        }
    }
}

TEST_F(StartTest, TheExecutableRefusesAScriptProject) {
    class BinaryOnly : public XiCvApplication {
    public:
        bool SupportsTestMode() const override { return false; }
    };
    delete application;
    application = new BinaryOnly;
    answers = {""};
    XiHandle<XiResProjectImp> project;
    // The name has no extension, and the examples folder holds a hello.qnp, so a script project
    // would be found if this application were ready to take one.
    application->OpenProject(project, XiString(QN_EXAMPLES_DIR "/hello/hello"), XiString("0.30"), XiString(),
                             XiError(application->ErrorHandlers().GetCollectHandler()));
    EXPECT_FALSE(project.IsSet());
    EXPECT_EQ(asked.size(), 1u); // the file dialog: no script project is opened
}

// Every numbered error that the code hands to the native layer's error
// entry, found in the sources: literal codes, the constants named at the
// calls, and every error constant of the windowing layers (the state
// errors reach the entry through a variable of the setter that failed).
std::set<int32_t> RaisedXinErrorCodes() {
    // named collects names and constants their values. They are joined after the whole scan,
    // because a call may be read before the file that defines its constant.
    std::map<std::string, int32_t> constants;
    std::set<std::string> named;
    std::set<int32_t> codes;
    // Takes a k-name set with an equals sign to a number of four or five digits: "kName = 18106"
    // gives the name and 18106, while a value of three or six digits is passed over.
    const std::regex constant(R"(\b(k\w+)\s*=\s*(\d{4,5})\b)");
    // The first argument must be a single word followed by a comma, so an expression such as "base
    // + 1" is not picked up. XinErrorMessage does not match either, as the bracket has to follow
    // XinError directly.
    const std::regex call(R"(\bXinError\(\s*(\w+)\s*,)");
    const std::regex errorName(R"(^k(Xi|Xin|Lm)Err)");
    const fs::path root = fs::path(QN_EXAMPLES_DIR).parent_path();
    for (const char* folder : {"xin", "xi", "runtime", "host", "actions", "report", "testrec"}) {
        // Throws when one of the folders does not exist, so a moved folder fails the test instead
        // of quietly shrinking the scan.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            // The file is read whole, so a call broken over two lines still matches. The string
            // has to outlive both loops, since the matches refer into it.
            const std::string source = text.str();
            for (std::sregex_iterator m(source.begin(), source.end(), constant), end; m != end; ++m) {
                constants[(*m)[1]] = std::stoi((*m)[2]);
                if (std::regex_search((*m)[1].str(), errorName))
                    named.insert((*m)[1]);
            }
            for (std::sregex_iterator m(source.begin(), source.end(), call), end; m != end; ++m) {
                const std::string argument = (*m)[1];
                // An argument starting with a digit is the code itself; a word is kept as a name
                // to be looked up. The cast is needed because isdigit is undefined for negative
                // char values.
                if (std::isdigit(static_cast<unsigned char>(argument[0])))
                    codes.insert(std::stoi(argument));
                else
                    named.insert(argument);
            }
        }
    }
    // A name without a known constant, such as a plain variable handed to the call, is dropped
    // here without a failure.
    for (const std::string& name : named)
        if (auto it = constants.find(name); it != constants.end() && it->second >= 1000)
            codes.insert(it->second);
    return codes;
}

TEST(XinErrorMessage, EveryRaisedCodeHasATextAndAStateErrorNamesItsControl) {
    ClearStringTable(); // the texts of a project take precedence; none here
    const std::set<int32_t> codes = RaisedXinErrorCodes();
    ASSERT_GT(codes.size(), 100u) << "the scan found the codes";
    for (int32_t code : {18106, 18107, 20097, 11001, 30301})
        EXPECT_TRUE(codes.count(code)) << code << " is raised but the scan missed it";
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        for (int32_t severity : {0, 1}) {
            // 4711 serves as the control number and is searched for below. The length check scales
            // with the code: for 18106 the text needs more than 5 + 40 = 45 characters.
            const std::string text = XinErrorMessage(code, severity, 4711).c_str();
            EXPECT_EQ(text.find("String #"), std::string::npos) << text;
            EXPECT_EQ(text.find("XIN Error"), std::string::npos) << text;
            // More than the bare number: what it means.
            EXPECT_GT(text.size(), std::to_string(code).size() + 40) << text;
            if (severity == 0 && code >= 18000 && code <= 18999) {
                EXPECT_NE(text.find("4711"), std::string::npos) << "the control is not named: " << text;
            }
        }
    }
    // The rectangle words a field does not take are named, as the property
    // a user wrote.
    const std::string bottom = XinErrorMessage(18106, 0, 11).c_str();
    EXPECT_NE(bottom.find("Control 11"), std::string::npos) << bottom;
    EXPECT_NE(bottom.find("Bottom"), std::string::npos) << bottom;
    EXPECT_NE(bottom.find("Width"), std::string::npos) << bottom;
}

} // namespace
