/*
 * Runs statements written as text that start processes, ask about and change folders, read memory,
 * disk, colour and screen figures and write shell links, and compares their answers with what the
 * system itself shows. Each statement text is read with the property tree of Schema and executed
 * in the root context. Answer and Number hand back what a statement wrote into its receiver, and
 * Notes what it noted. A variable has to be declared before a text that names it is run. The work
 * folder is removed by the base fixture, while the sleeping children are ended by the test that
 * started them.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/xin_services.h"
#include "platform/os/system_info.h"
#include "tests/actions/flow/system_actions_fixture.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using dbtest::AddSimple;
using dbtest::Keywords;
using dbtest::Simple;

class SystemQueryActionsTest : public flowtest::SystemActionsTest {
protected:
    // Built at the first call and kept in a static, because the fixture asks for it again with
    // each text it loads. A new statement needs an entry here, under the name the tests write,
    // before a test can use it.
    XiHandle<XiResCompositePropertyImp> Schema() override {
        static XiHandle<XiResCompositePropertyImp> root = [] {
            auto group = dbtest::Group("Group", 1030);
            // Launch and ProcessStateChange share these four words, so Restored is a known word
            // for both. That Launch does not take it is for the action to report.
            const std::vector<std::pair<const char*, int32_t>> show{
                {"Maximized", 3653}, {"Minimized", 3654}, {"Normal", 3655}, {"Restored", 3480}};
            auto launch = dbtest::Group("Launch", 3646);
            AddSimple(*launch,
                      {{"ProcessId", 3814, kXiKindExpression},
                       {"Directory", 3652, kXiKindExpression},
                       {"Program", 3058, kXiKindExpression},
                       {"Arguments", 3870, kXiKindExpression}},
                      dbtest::kSharedOrdinal);
            launch->AddProperty(Keywords("Show", 3496, show), 1);
            group->AddProperty(XiResProperty(launch), 1);
            auto state = dbtest::Group("ProcessStateChange", 3812);
            state->AddProperty(Simple("ProcessId", 3814, kXiKindExpression), 1);
            state->AddProperty(Keywords("Show", 3496, show), 1);
            group->AddProperty(XiResProperty(state), 1);
            AddSimple(*group,
                      {{"ProcessClose", 3813, kXiKindExpression},
                       {"FileExists", 3649, kXiKindExpression},
                       {"DirectoryCreate", 3964, kXiKindExpression},
                       {"DirectoryDelete", 3979, kXiKindExpression},
                       {"AvailableDiskSpace", 3651, kXiKindExpression}},
                      dbtest::kSharedOrdinal);
            group->AddProperty(Keywords("AvailableMemory", 3650, {{"PageFile", 3659}, {"Physical", 3660}}),
                               1);
            group->AddProperty(Keywords("SystemColorGet", 3776,
                                        {{"Window", 3113}, {"WindowText", 3783}, {"ButtonFace", 3778}}),
                               1);
            auto screen = dbtest::Group("ScreenResolutionGet", 3947);
            screen->AddProperty(Simple("Width", 1555, kXiKindExpression), 1);
            screen->AddProperty(Simple("Height", 1556, kXiKindExpression), 1);
            group->AddProperty(XiResProperty(screen), 1);
            auto link = dbtest::Group("FileSystemShortcutCreate", 3980);
            AddSimple(*link,
                      {{"Target", 3270, kXiKindExpression},
                       {"Arguments", 3981, kXiKindExpression},
                       {"Directory", 3652, kXiKindExpression},
                       {"Link", 3983, kXiKindExpression},
                       {"Show", 3982, kXiKindExpression}},
                      dbtest::kSharedOrdinal);
            group->AddProperty(XiResProperty(link), 1);
            return group;
        }();
        return root;
    }
    void SetUp() override {
        SystemActionsTest::SetUp();
        // Comes after the base SetUp and before any case that builds a path from folder. The base
        // TearDown deletes the folder with all that was made in it.
        MakeFolder("system_query");
    }
    // The receiver starts as false, so false also stands for a statement that wrote no answer.
    bool Answer(const std::string& text) {
        const XiValue result(false);
        Run(text, result);
        return result.AsBoolean();
    }
    // The tests expect no -7, so a receiver left untouched shows up instead of passing for a real
    // 0.
    int32_t Number(const std::string& text) {
        const XiValue result(int32_t{-7});
        Run(text, result);
        return result.AsLongInt();
    }
    std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
    // Joins the notes as code, colon, message and a bar, such as "102:#605 /no/such/program|", and
    // then clears them, so each call returns what was noted since the call before.
    std::string Notes() {
        std::string out;
        for (int32_t i = 0; i < notes->GetErrorCount(); ++i)
            out += std::to_string(notes->GetErrorAt(i)->GetCode()) + ":" +
                   notes->GetErrorAt(i)->GetMessage().c_str() + "|";
        notes->Clear();
        return out;
    }
};

// The command line of the process, its words joined by spaces.
std::string CommandLine(pid_t pid) {
    // The kernel ends each word of the command line with a zero byte: "/bin/sleep", zero, "30",
    // zero comes out as "/bin/sleep 30". For a process that is gone the stream does not open and
    // the text is empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The closing zeros go first, or the loop below would turn them into blanks at the end and the
    // comparison would fail.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

// The kill cannot be ignored by the child, and the wait collects it, so no zombie is left behind.
// It works for children of this process alone.
void EndChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST_F(SystemQueryActionsTest, LaunchStartsTheCommandLineAndStoresTheProcessId) {
    // Kept to check after each launch that the child's working directory, good or bad, did not
    // change the directory of the test process.
    XiString before;
    ASSERT_TRUE(XinDirectoryGetCurrent(before));
    struct Case {
        const char* name;
        std::string properties;
        std::string commandLine;
        const char* note; // "" for none
    } cases[] = {
        {"with arguments", "Program(\"/bin/sleep\") Arguments(\"30\")", "/bin/sleep 30", ""},
        {"arguments in the program text", "Program(\"/bin/sleep 31\")", "/bin/sleep 31", ""},
        {"a working directory", "Program(\"/bin/sleep\") Arguments(\"32\") Directory(" + Quoted(folder) + ")",
         "/bin/sleep 32", ""},
        {"a bad working directory", "Program(\"/bin/sleep\") Arguments(\"33\") Directory(\"/no/such/dir\")",
         "/bin/sleep 33", "102:#674 /no/such/dir"},
        {"maximised", "Program(\"/bin/sleep\") Arguments(\"34\") Show(Maximized)", "/bin/sleep 34", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back to 0 for each case, so the process id read below was stored by this launch and
        // not by the one before.
        Declare("Pid", kXiTypeLongInt, XiValue(int32_t{0}));
        EXPECT_TRUE(Answer("Launch { ProcessId(Pid) " + c.properties + " }"));
        const pid_t pid = Value("Pid").AsLongInt();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(pid)));
        // Waits at most 100 times 20 milliseconds, about two seconds. Until the exec the child
        // still shows the command line of its parent.
        for (int i = 0; i < 100 && CommandLine(pid) != c.commandLine; ++i)
            ::usleep(20000); // the child may not have exec'd yet
        EXPECT_EQ(CommandLine(pid), c.commandLine);
        // A process without a window of ours: nothing to show or close.
        EXPECT_FALSE(Answer("ProcessStateChange { ProcessId(Pid) Show(Restored) }"));
        EXPECT_FALSE(Answer("ProcessClose(Pid)"));
        // Comes after the two statements above, so they were asked about a process that was still
        // alive and answered false for lack of a window.
        EndChild(pid);
        const std::string noted = Notes();
        EXPECT_NE(noted.find(c.note), std::string::npos) << noted;
        XiString after;
        ASSERT_TRUE(XinDirectoryGetCurrent(after));
        EXPECT_STREQ(after.c_str(), before.c_str());
    }
    // A program that does not start: noted, false, the variable kept.
    Declare("Pid", kXiTypeLongInt, XiValue(int32_t{5}));
    EXPECT_FALSE(Answer("Launch { ProcessId(Pid) Program(\"/no/such/program\") }"));
    EXPECT_EQ(Value("Pid").AsLongInt(), 5);
    EXPECT_NE(Notes().find("102:#605 /no/such/program"), std::string::npos);
    EXPECT_FALSE(Answer("Launch { ProcessId(Pid) }"));
    // Restored is no start mode.
    Run("Launch { Program(\"/bin/true\") Show(Restored) }");
    EXPECT_GT(readErrors->GetErrorCount(), 0);
    readErrors->Clear();
}

TEST_F(SystemQueryActionsTest, ProcessCloseOfTextIsReportedWhenBound) {
    // The text "12" could be read as a number, but the type of the variable decides: the error is
    // there before any question of its value.
    Declare("Name", kXiTypeVarString, XiValue("12"));
    Run("ProcessClose(Name)");
    ASSERT_GT(readErrors->GetErrorCount(), 0);
    EXPECT_NE(std::string(readErrors->GetErrorAt(0)->GetMessage().c_str()).find("3035"), std::string::npos);
    readErrors->Clear();
}

// The cases run in order and lean on each other: the first create makes the folder, so the second
// answers false; the first delete removes it, so the second has nothing to remove. The outer
// folder cannot be deleted because file.txt and made lie in it.
TEST_F(SystemQueryActionsTest, FilesAndFoldersAreAskedMadeAndRemoved) {
    const std::string dir = folder + "/made";
    std::ofstream(folder + "/file.txt") << "x";
    struct Case {
        const char* name;
        std::string statement;
        bool answer;
    } cases[] = {
        {"a file exists", "FileExists(" + Quoted(folder + "/file.txt") + ")", true},
        {"a folder exists", "FileExists(" + Quoted(folder) + ")", true},
        {"with backslashes", "FileExists(" + Quoted(folder + "\\\\file.txt") + ")", true},
        {"missing", "FileExists(" + Quoted(folder + "/none") + ")", false},
        {"create", "DirectoryCreate(" + Quoted(dir) + ")", true},
        {"create again", "DirectoryCreate(" + Quoted(dir) + ")", false},
        {"no parent", "DirectoryCreate(" + Quoted(folder + "/a/b") + ")", false},
        {"not empty", "DirectoryDelete(" + Quoted(folder) + ")", false},
        {"delete", "DirectoryDelete(" + Quoted(dir) + ")", true},
        {"delete again", "DirectoryDelete(" + Quoted(dir) + ")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answer(c.statement), c.answer);
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
    // Without a result receiver FileExists does nothing: its argument is not evaluated.
    Declare("Seen", kXiTypeLongInt, XiValue(int32_t{0}));
    // The argument is an assignment, so evaluating it would leave a 1 in Seen. The 0 read
    // afterwards shows that it was passed over.
    EXPECT_EQ(Run("FileExists(Seen := 1)"), kXiExecuteGoOn);
    EXPECT_EQ(Value("Seen").AsLongInt(), 0);
}

TEST_F(SystemQueryActionsTest, CountsAreKilobytesAndBytesHeldToTheLongIntRange) {
    uint64_t free = 0;
    ASSERT_TRUE(plat::DiskFreeBytes(folder.c_str(), free));
    const int32_t kilobytes = Number("AvailableDiskSpace(" + Quoted(folder) + ")");
    EXPECT_GE(kilobytes, 0);
    // Free space moves between the two readings, so they may differ by 64 times 1024 kilobytes,
    // which is 64 megabytes. From 0x7FFFFFFF kilobytes on the answer is held at that number
    // instead of wrapping.
    if (free / 1024 < 0x7FFFFFFF)
        EXPECT_NEAR(kilobytes, static_cast<double>(free / 1024), 64.0 * 1024);
    else
        EXPECT_EQ(kilobytes, 0x7FFFFFFF);
    EXPECT_EQ(Number("AvailableDiskSpace(\"/no/such/disk\")"), 0);
    EXPECT_GT(Number("AvailableMemory(Physical)"), 0);
    EXPECT_GE(Number("AvailableMemory(PageFile)"), 0);

    // The memory counts of a big machine saturate instead of going negative.
    plat::MemoryStatus status;
    // MemAvailable is taken before MemFree: 33554432 kB times 1024 is 34359738368 bytes, a count
    // that needs more than 32 bits. Without MemAvailable the 100 kB of MemFree count, and a text
    // with neither is refused.
    ASSERT_TRUE(plat::ParseMemoryStatus("MemTotal: 67108864 kB\nMemFree: 100 kB\nMemAvailable: 33554432 kB\n"
                                        "SwapFree: 2048 kB\n",
                                        status));
    EXPECT_EQ(status.physical, 33554432ull * 1024);
    EXPECT_EQ(status.swap, 2048ull * 1024);
    ASSERT_TRUE(plat::ParseMemoryStatus("MemFree: 100 kB\nSwapFree: 0 kB\n", status));
    EXPECT_EQ(status.physical, 100ull * 1024); // an old kernel without MemAvailable
    EXPECT_FALSE(plat::ParseMemoryStatus("nothing", status));
}

TEST_F(SystemQueryActionsTest, SystemColoursAnswerBlackAsItsOwnWordAndTheScreenItsSize) {
    // Black is answered with just the top bit set, which reads as a negative long, so it differs
    // from a plain 0.
    EXPECT_EQ(Number("SystemColorGet(WindowText)"), static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(Number("SystemColorGet(Window)"), static_cast<int32_t>(XinColorSystemGet(1)));
    EXPECT_EQ(Number("SystemColorGet(ButtonFace)"), static_cast<int32_t>(XinColorSystemGet(2)));

    // No screen measures -1, so a variable that still holds it was not written. The first run
    // names Width alone and must leave H as it is.
    Declare("W", kXiTypeLongInt, XiValue(int32_t{-1}));
    Declare("H", kXiTypeLongInt, XiValue(int32_t{-1}));
    Run("ScreenResolutionGet { Width(W) }");
    EXPECT_EQ(Value("W").AsLongInt(), XinMetricGet(5));
    EXPECT_EQ(Value("H").AsLongInt(), -1); // only the width was asked for
    Run("ScreenResolutionGet { Width(W) Height(H) }");
    EXPECT_EQ(Value("H").AsLongInt(), XinMetricGet(4));
    EXPECT_GT(Value("H").AsLongInt(), 0);
}

// lnkinfo's line "<label>: <value>" of its report, "" when it has none.
std::string LinkField(const std::string& report, const std::string& label) {
    // Takes the rest of the line behind the first colon after the label. A last line without a
    // newline is read to the end of the report.
    const size_t at = report.find(label);
    if (at == std::string::npos)
        return "";
    const size_t start = report.find(':', at) + 1;
    const size_t end = report.find('\n', start);
    std::string value = report.substr(start, end - start);
    // Drops the blanks in front of the value. For a value of blanks alone the search finds nothing
    // and the erase empties the text, which is how a missing entry reads.
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
}

std::string LinkReport(const std::string& file) {
    const std::string out = file + ".report";
    // The error output goes into the report too, and the file name stands in single quotes so that
    // blanks do not split it. A status other than 0 gives an empty report, which then fails the
    // comparisons.
    const std::string command = "lnkinfo '" + file + "' > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        return "";
    std::ifstream in(out);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SystemQueryActionsTest, ShortcutsAreShellLinksThatLnkinfoReadsBack) {
    const std::string target = folder + "/editor.sh";
    std::ofstream(target) << "#!/bin/sh\n";
    XiString current;
    ASSERT_TRUE(XinDirectoryGetCurrent(current));
    struct Case {
        const char* name;
        std::string properties;
        std::string file; // written
        std::string arguments, directory;
    } cases[] = {
        {"lnk added", "Link(" + Quoted(folder + "/Editor") + ") Arguments(\"-n a.txt\") Directory(\"/srv\")",
         folder + "/Editor.lnk", "-n a.txt", "/srv"},
        {"LNK kept", "Link(" + Quoted(folder + "/Second.LNK") + ") Show(7)", folder + "/Second.LNK", "",
         current.c_str()},
    };
    // The name Editor gets ".lnk" added, while Second.LNK already has the ending in capitals and
    // keeps it. The second case gives no Directory, and the link is expected to carry the current
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            Answer("FileSystemShortcutCreate { Target(" + Quoted(target) + ") " + c.properties + " }"));
        ASSERT_TRUE(std::filesystem::exists(c.file));
        // Without the tool the case ends after the check that the file exists. Where CI is set in
        // the environment a missing tool counts as a failure, so the comparison cannot drop out
        // there unnoticed.
        if (::system("command -v lnkinfo > /dev/null 2>&1") != 0) {
            if (std::getenv("CI"))
                ADD_FAILURE() << "lnkinfo is missing";
            continue;
        }
        const std::string report = LinkReport(c.file);
        EXPECT_EQ(LinkField(report, "Local path"), target) << report;
        EXPECT_EQ(LinkField(report, "Working directory"), c.directory) << report;
        EXPECT_EQ(LinkField(report, "Command line arguments"), c.arguments) << report;
    }
    // An empty target or link name writes nothing.
    EXPECT_FALSE(Answer("FileSystemShortcutCreate { Target(\"\") Link(" + Quoted(folder + "/None") + ") }"));
    EXPECT_FALSE(Answer("FileSystemShortcutCreate { Target(" + Quoted(target) + ") Link(\"\") }"));
    EXPECT_FALSE(Answer("FileSystemShortcutCreate { Link(" + Quoted(folder + "/None") + ") }"));
    // Both texts that named this link lacked a usable target, so neither may have left a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "/None.lnk"));
}

} // namespace
