#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/error.h"
#include "core/values/value_type.h"
#include "core/xin_services.h"
#include "project/actions/errors_log.h"
#include "script/model/action_errors.h"
#include "tests/script_run/builtin_schema.h"
#include "tests/script_run/statement_runner.h"

namespace {

namespace fs = std::filesystem;
using scriptrun::CallFirst;
using scriptrun::StatementRunner;

// A fresh folder that is the current directory while the test runs; the
// directory before is current again afterwards.
class FileStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = fs::current_path();
        root = fs::temp_directory_path() / ("file_statements_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "inc");
        fs::create_directories(root / "lib");
        fs::create_directories(root / "work");
        std::ofstream(root / "inc" / "name.txt") << "x";
        std::ofstream(root / "top.txt") << "x";
        fs::current_path(root);
        plain = XiMake<XiErrorGroupImp>(0);
        SetActionErrors(XiError(plain));
    }
    void TearDown() override {
        SetActionErrors(XiError());
        fs::current_path(saved);
        fs::remove_all(root);
    }
    std::string Find(const std::string& script) {
        StatementRunner run;
        EXPECT_TRUE(run.Load(script.c_str())) << script;
        const XiValue result = CallFirst(run, kXiTypeVarString);
        return result.IsSet() ? result.AsString().c_str() : "<none>";
    }
    static std::string Current() {
        XiString here;
        XinDirectoryGetCurrent(here);
        return here.c_str();
    }

    fs::path saved;
    fs::path root;
    XiHandle<XiErrorGroupImp> plain;
};

TEST_F(FileStatementsTest, FindsAlongTheSearchPathAndGivesANormalisedFullPath) {
    const std::string base = root.string();
    struct Case {
        const char* name;
        std::string script;
        std::string path;
    };
    const Case cases[] = {
        {"second entry", "FindFilePath { SearchPath(\"lib;inc\") File(\"name.txt\") }",
         base + "/inc/name.txt"},
        {"comma and slash", "FindFilePath { SearchPath(\"lib,./inc/\") File(\"name.txt\") }",
         base + "/inc/name.txt"},
        {"one-character entry is no directory", "FindFilePath { SearchPath(\"x;inc\") File(\"top.txt\") }",
         base + "/top.txt"},
        {"from a start directory",
         "FindFilePath { SearchPath(\"../inc\") File(\"name.txt\") StartDirectory(\"" + base + "/work\") }",
         base + "/inc/name.txt"},
        {"absolute name stands", "FindFilePath { File(\"" + base + "/work/../top.txt\") }",
         base + "/work/../top.txt"},
        {"climbing above the start",
         "FindFilePath { File(\"../../../../../../../../../../../../../../top.txt\") "
         "StartDirectory(\"" +
             base + "/work\") }",
         ""},
        {"bad start directory", "FindFilePath { File(\"top.txt\") StartDirectory(\"nosuch\") }", ""},
        {"no name", "FindFilePath { SearchPath(\"inc\") }", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(c.script), c.path);
        EXPECT_EQ(Current(), base) << "the current directory moved";
    }
    EXPECT_EQ(scriptrun::IdsOf(plain), "") << "nothing missing was reported";
}

TEST_F(FileStatementsTest, NotFoundIsReportedAndRestoresTheDirectory) {
    const std::string script =
        "FindFilePath { SearchPath(\"lib;inc\") File(\"absent.txt\") StartDirectory(\"" + root.string() +
        "/work\") }";
    EXPECT_EQ(Find(script), "");
    EXPECT_EQ(scriptrun::IdsOf(plain), "102/605");
    EXPECT_EQ(Current(), root.string());

    // A result that holds no value receives nothing.
    StatementRunner run;
    ASSERT_TRUE(run.Load(script.c_str()));
    EXPECT_EQ(scriptrun::FirstStatement(run)->Execute(run.Global(), XiValue()), kXiExecuteGoOn);
}

TEST_F(FileStatementsTest, ErrorsLogSendsEveryErrorToItsFile) {
    XiError before = XiErrorSink();
    StatementRunner run;
    ASSERT_TRUE(run.Load("ErrorsLog(\"work\\\\..\\\\logs/../errors.log\")"));
    EXPECT_EQ(run.Run(), kXiExecuteGoOn);
    ASSERT_TRUE(XiErrorSink().HoldsKind<XiErrorLogImp>());
    const auto* log = static_cast<const XiErrorLogImp*>(XiErrorSink().Get());
    EXPECT_EQ(std::string(log->GetDirectory().c_str()), root.string());
    EXPECT_EQ(std::string(log->GetFileName().c_str()), "errors.log");

    // Later reports from anywhere reach the file, wherever the process stands.
    fs::current_path(root / "work");
    auto receiver = XiMake<XiErrorImp>();
    (void)receiver->Report(101, XiString("x"));
    (void)receiver->Report(7, XiString("second"));
    fs::current_path(root);
    std::ifstream in(root / "errors.log");
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    ASSERT_EQ(lines.size(), 2 * 19 + 3 * 2 + std::string("Error code 101, x\nError code 7, second\n").size())
        << lines;
    EXPECT_EQ(lines.substr(19, 21), "   Error code 101, x\n") << lines;
    EXPECT_FALSE(fs::exists(root / "work" / "errors.log"));

    // An empty path leaves the sink.
    ASSERT_TRUE(run.Load("ErrorsLog(nosuch)"));
    run.Run();
    EXPECT_TRUE(XiErrorSink().HoldsKind<XiErrorLogImp>());
    SetErrorSink(before);
}

} // namespace
