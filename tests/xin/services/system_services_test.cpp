#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/xin_services.h"
#include "platform/media/sound.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/services/help_sound.h"
#include "xin/system_services.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitFor(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class SystemServicesTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        char pattern[] = "/tmp/qn_xin_services_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::strncpy(frame->start_directory, dir.c_str(), sizeof frame->start_directory - 1);
        xin_test::DebugLogReset();
        before = XinSetDebugLogSink(nullptr);
        XinDebugLogInstall();
    }
    void TearDown() override {
        XinSetDebugLogSink(before);
        xin_test::DebugLogReset();
        fs::remove_all(dir);
        XinTest::TearDown();
    }
    fs::path dir;
    XinDebugLogSink before = nullptr;
};

TEST_F(SystemServicesTest, ExistingLogIsEmptiedOnceThenAppendedLineByLine) {
    std::ofstream(dir / "DEBUG.TXT") << "old run\r\n";
    XinDebugLog("first %d", 1);
    EXPECT_EQ(ReadAll(dir / "DEBUG.TXT"), "first 1\r\n");
    XinDebugLog("second %s", "line");
    EXPECT_EQ(ReadAll(dir / "DEBUG.TXT"), "first 1\r\nsecond line\r\n");
}

TEST_F(SystemServicesTest, MissingLogSwitchesTheLogOffEvenIfMadeLater) {
    XinDebugLog("lost");
    EXPECT_FALSE(fs::exists(dir / "DEBUG.TXT"));
    std::ofstream(dir / "DEBUG.TXT") << "kept";
    XinDebugLog("also lost");
    EXPECT_EQ(ReadAll(dir / "DEBUG.TXT"), "kept");
}

TEST_F(SystemServicesTest, LineBeforeTheMainFrameDoesNotUseUpTheFirstCall) {
    std::ofstream(dir / "DEBUG.TXT") << "old run\r\n";
    XinMainFrameSet(nullptr);
    XinDebugLog("too early");
    XinMainFrameSet(frame);
    EXPECT_EQ(ReadAll(dir / "DEBUG.TXT"), "old run\r\n");
    XinDebugLog("in time");
    EXPECT_EQ(ReadAll(dir / "DEBUG.TXT"), "in time\r\n");
}

TEST_F(SystemServicesTest, DebugFormatAnswersTheCharactersWrittenCutAt1024) {
    static std::string seen;
    XinHooks hooks;
    hooks.debugText = [](const XiString& text) { seen = text.c_str(); };
    const XinHooks previous = XinSetHooks(hooks);
    const std::string wide(1500, 'x');
    struct Row {
        const char* name;
        const char* argument;
        int32_t written;
    };
    const Row rows[] = {
        {"short", "abc", 7}, {"empty", "", 4}, {"longer than the formatter takes", wide.c_str(), 1024}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(XinDebugFormat("<%s>\r\n", row.argument), row.written);
        EXPECT_EQ(static_cast<int32_t>(seen.size()), row.written);
    }
    EXPECT_EQ(seen.substr(0, 2), "<x");
    XinSetHooks(previous);
}

TEST_F(SystemServicesTest, LaunchJoinsArgumentsOnlyWhenGivenAndUsesNoShell) {
    EXPECT_EQ(XinProgramLaunch(nullptr, "x", 0), 0u);
    EXPECT_EQ(XinProgramLaunch((dir / "no such program").c_str(), "", 0), 0u);

    const std::string touch = "touch " + (dir / "alone").string();
    EXPECT_NE(XinProgramLaunch(touch.c_str(), "", 0), 0u);
    EXPECT_TRUE(WaitFor(dir / "alone"));

    // The arguments are words of the program's own: ";" starts no second command.
    const std::string arguments = (dir / "joined").string() + " " + (dir / "a;b").string();
    EXPECT_NE(XinProgramLaunch("touch", arguments.c_str(), 2), 0u);
    EXPECT_TRUE(WaitFor(dir / "joined"));
    EXPECT_TRUE(WaitFor(dir / "a;b"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(SystemServicesTest, LaunchRunsAProgramWhosePathHasABlankWithItsArguments) {
    // A program in "sp ace", and one named "sp" beside it that the old split
    // at the blank would have started.
    fs::create_directories(dir / "sp ace");
    const fs::path tool = dir / "sp ace" / "tool";
    const fs::path decoy = dir / "sp";
    for (const fs::path& program : {tool, decoy}) {
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.out\"\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    EXPECT_NE(XinProgramLaunch(tool.c_str(), "x \"y z\"", 0), 0u);
    ASSERT_TRUE(WaitFor(dir / "sp ace" / "tool.out"));
    // The script writes its file in one redirection; wait until it is whole.
    for (int i = 0; i < 100 && ReadAll(dir / "sp ace" / "tool.out") != "x\ny z\n"; ++i)
        usleep(20000);
    EXPECT_EQ(ReadAll(dir / "sp ace" / "tool.out"), "x\ny z\n");
    EXPECT_FALSE(fs::exists(dir / "sp.out"));
}

// Another program's windows are reached through the X display (an Xvfb
// probe drives them); a process that has none answers 0.
TEST_F(SystemServicesTest, WindowControlActsOnOwnWindowsAndAnswersNoneForAProcessWithout) {
    const uint32_t self = static_cast<uint32_t>(getpid());
    constexpr uint32_t kNoSuchProcess = 999999999; // above any process id Linux gives
    EXPECT_EQ(XinProcessWindowControl(kNoSuchProcess, 0), 0);
    const plat::HWND top = plat::GetTopWindow(plat::GetDesktopWindow());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(XinProcessWindowControl(self, 1), 1);
    EXPECT_TRUE(plat::IsIconic(top));
    EXPECT_EQ(XinProcessWindowControl(self, 3), 1);
    EXPECT_FALSE(plat::IsIconic(top));
}

TEST_F(SystemServicesTest, MachineIdIsABracedGuidOrEmpty) {
    const struct {
        const char* content; // null: no file
        const char* id;
    } cases[] = {
        {"0123456789abcdef0123456789ABCDEF\n", "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {"0123456789abcdef\n", ""},
        {"not a machine id at all, not at all", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / "machine-id";
        fs::remove(path);
        if (c.content)
            std::ofstream(path) << c.content;
        xin_test::MachineIdFileSet(path.c_str());
        EXPECT_STREQ(XinMachineIdGet(), c.id) << (c.content ? c.content : "<no file>");
    }
    xin_test::MachineIdFileSet("/etc/machine-id");
}

TEST_F(SystemServicesTest, ASoundFoundIsPlayedAsynchronouslyAndStoppingSucceeds) {
    // Test mode plays nothing: the requests are recorded.
    XinSoundPlay((dir / "missing.wav").c_str(), 1);
    EXPECT_EQ(plat::test::LastSound(), "");
    std::ofstream(dir / "found.wav") << "RIFF";
    struct Row {
        const char* name;
        int16_t loop;
        plat::DWORD flags;
    };
    for (const Row& row : {Row{"once", 0, 0x22001}, Row{"looping", 1, 0x22009}}) {
        SCOPED_TRACE(row.name);
        XinSoundPlay((dir / "found.wav").c_str(), row.loop);
        EXPECT_EQ(plat::test::LastSound(), (dir / "found.wav").string());
        EXPECT_EQ(plat::test::LastSoundFlags(), row.flags);
    }
    EXPECT_EQ(XinSoundStop(), 1);
    EXPECT_EQ(plat::test::LastSound(), "");
}

} // namespace
