/*
 * Checks the error log from the text of one line up to where that line ends in trouble. A report
 * is appended to the named file; if the directory is missing it goes to the current one, and if
 * the file cannot be opened or written it goes to the system log. The file tests share a fixture
 * that works in a fresh folder and captures system log text through a plain function and a global
 * pointer. They also check that the process's current directory is unchanged after a report.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/xin_services.h"
#include "project/actions/errors_log.h"

namespace {

namespace fs = std::filesystem;

TEST(ErrorLogTest, LineFormat) {
    struct tm local {};
    // struct tm counts years from 1900 and months from 0, so month 2 prints as 03.
    local.tm_year = 2009 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 7;
    XiString line;
    XiFormatErrorLogLine(line, local, 101, XiString("x"));
    EXPECT_STREQ(line.c_str(), "2009/03/04 05:06:07   Error code 101, x\n");

    // Long messages are written whole.
    const std::string longText(5000, 'm');
    XiFormatErrorLogLine(line, local, -3, XiString(longText.c_str()));
    EXPECT_EQ(std::string(line.c_str()), "2009/03/04 05:06:07   Error code -3, " + longText + "\n");
}

TEST(ErrorLogTest, PathsSplitIntoDirectoryAndName) {
    XiString here;
    // A bare file name belongs to the directory that is current when the log is built, so the
    // expected value is read at run time.
    ASSERT_TRUE(XinDirectoryGetCurrent(here));
    struct Case {
        const char* path;
        std::string directory;
        const char* name;
    };
    // Backslashes come back as slashes, and a file directly under the root keeps "/" as its
    // directory, not an empty string.
    const Case cases[] = {
        {"/var/log/app.log", "/var/log", "app.log"},
        {"C:\\logs\\app.log", "C:/logs", "app.log"},
        {"app.log", here.c_str(), "app.log"},
        {"/app.log", "/", "app.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        XiErrorLogImp log{XiString(c.path)};
        EXPECT_EQ(std::string(log.GetDirectory().c_str()), c.directory);
        EXPECT_STREQ(log.GetFileName().c_str(), c.name);
    }
}

// The writer is a plain function without a context argument, so it finds the running test's vector
// through this pointer. It does not own the vector and is set only between SetUp and TearDown.
std::vector<std::string>* g_systemLog = nullptr; // what reached the system log

// Needs g_systemLog to be set, which is why SetUp sets the pointer before installing this writer
// and TearDown removes the writer before clearing the pointer.
void WriteSystemLog(const char* text) {
    g_systemLog->push_back(text);
}

class ErrorLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_systemLog = &systemLog;
        (void)XiSetSystemLogWriter(WriteSystemLog);
        saved = fs::current_path();
        // The process id keeps test programs running side by side apart; removing the folder first
        // clears what an earlier run with the same id left.
        root = fs::temp_directory_path() / ("errors_log_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::current_path(root);
    }
    void TearDown() override {
        (void)XiSetSystemLogWriter(nullptr);
        g_systemLog = nullptr;
        // Leaves the folder before deleting it, so the process does not stay in a directory that
        // no longer exists.
        fs::current_path(saved);
        fs::remove_all(root);
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path saved;
    fs::path root;
    std::vector<std::string> systemLog;
};

TEST_F(ErrorLogFileTest, AppendsOneLinePerErrorAndStoresItAsAReceiverDoes) {
    // The path goes down into sub and up again, so it names errors.log directly in root.
    XiErrorLogImp log{XiString((root / "sub" / ".." / "errors.log").c_str())};
    fs::create_directories(root / "sub");
    std::ofstream(root / "errors.log") << "earlier\n";
    EXPECT_TRUE(log.Report(5, XiString("first")));
    EXPECT_TRUE(log.Report(6, XiString("second")));
    EXPECT_EQ(log.GetCode(), 6);
    EXPECT_STREQ(log.GetMessage().c_str(), "second");
    const std::string text = Read(root / "errors.log");
    // rfind with position 0 matches only at the start, so this shows that the old content is still
    // in front and the file was not truncated.
    ASSERT_EQ(text.rfind("earlier\n", 0), 0u) << text;
    EXPECT_NE(text.find("   Error code 5, first\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Error code 6, second\n"), std::string::npos) << text;
    EXPECT_TRUE(systemLog.empty()) << "a line the file took goes nowhere else";
    EXPECT_EQ(fs::current_path(), root);
}

TEST_F(ErrorLogFileTest, AMissingDirectoryWritesIntoTheCurrentOne) {
    // Only the directory is given up: the file name is kept, and root is current because SetUp
    // went there.
    XiErrorLogImp log{XiString((root / "nosuch" / "errors.log").c_str())};
    EXPECT_TRUE(log.Report(1, XiString("here")));
    EXPECT_NE(Read(root / "errors.log").find("Error code 1, here"), std::string::npos);
    EXPECT_EQ(fs::current_path(), root);
}

TEST_F(ErrorLogFileTest, AFileThatNeverOpensGoesToTheSystemLogAfterTheWaits) {
    // A folder of the log's name cannot be opened as a file, whoever runs.
    fs::create_directories(root / "locked.log");
    // Short waits keep the retries quick; the two second limit below catches a log that ignores
    // these options.
    XiErrorLogOptions quick;
    quick.waits[0] = 1;
    quick.waits[1] = 1;
    quick.waits[2] = 0;
    XiErrorLogImp log{XiString((root / "locked.log").c_str()), quick};
    const auto start = std::chrono::steady_clock::now();
    // The report still counts as done, because the system log took the line.
    EXPECT_TRUE(log.Report(3, XiString("kept")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(log.GetCode(), 3) << "the error is kept by the receiver";
    EXPECT_TRUE(fs::is_empty(root / "locked.log"));
    ASSERT_EQ(systemLog.size(), 1u);
    // One entry carries both parts: first why the file failed, under its bare name without the
    // directory, then the error line itself after a line break.
    EXPECT_EQ(systemLog[0].rfind("Error opening locked.log, code ", 0), 0u) << systemLog[0];
    EXPECT_NE(systemLog[0].find("\nError code 3, kept"), std::string::npos) << systemLog[0];
    EXPECT_EQ(fs::current_path(), root);
}

// A file that opens but does not take the line (a full disk) loses no
// error either: it goes to the system log.
TEST_F(ErrorLogFileTest, ALineTheFileDoesNotTakeGoesToTheSystemLog) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // On Linux this device opens normally but refuses writes as if the disk were full, so the
    // failure shows only when the line is written or flushed.
    XiErrorLogImp log{XiString("/dev/full")};
    EXPECT_TRUE(log.Report(4, XiString("not lost")));
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_NE(systemLog[0].find("Error code 4, not lost"), std::string::npos) << systemLog[0];
    EXPECT_EQ(fs::current_path(), root);
}

} // namespace
