/*
 * Checks that a SuspendedProcess holds its program back until Resume, by giving it a shell command
 * whose only trace is a marker file. Each test gets a new folder for that marker, so the file's
 * presence tells whether the program ran. The tests that resume take the pid first and wait for
 * the child themselves, which makes the exit status and the marker certain before they are looked
 * at.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/suspended_process.h"

namespace {

using plat::SuspendedProcess;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class SuspendedProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/suspendedXXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        marker = dir + "/ran";
    }
    void TearDown() override {
        // rmdir removes an empty folder only, so the marker goes first. In tests that never ran
        // the program the unlink fails, and that is ignored.
        unlink(marker.c_str());
        rmdir(dir.c_str());
    }
    // A program that leaves the marker file when it runs.
    std::vector<std::string> Writer() const { return {"sh", "-c", "echo ran > '" + marker + "'"}; }
    std::string dir, marker;
};

TEST_F(SuspendedProcessTest, RunsOnlyOnceResumed) {
    SuspendedProcess* process = SuspendedProcess::Start(Writer());
    ASSERT_NE(process, nullptr);
    // Gives a child that was not held the time to write the marker; without the pause the next
    // check could pass by luck.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Exists(marker)); // held
    const pid_t pid = process->Pid();
    EXPECT_TRUE(process->Resume());
    EXPECT_FALSE(process->Resume()); // once
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Exists(marker));
    delete process;
}

TEST_F(SuspendedProcessTest, NeverRunsWhenDroppedWithoutResume) {
    SuspendedProcess* process = SuspendedProcess::Start(Writer());
    ASSERT_NE(process, nullptr);
    delete process; // reaps the child, which ends without running the program
    EXPECT_FALSE(Exists(marker));
}

TEST_F(SuspendedProcessTest, RefusesWhatCannotStart) {
    EXPECT_EQ(SuspendedProcess::Start({}), nullptr);
    // The path lies in the new, empty folder, so nothing can exist there. The next case has no
    // slash and covers a bare program name.
    EXPECT_EQ(SuspendedProcess::Start({dir + "/missing-program"}), nullptr);
    EXPECT_EQ(SuspendedProcess::Start({"no-such-program-anywhere-qn"}), nullptr);
}

TEST_F(SuspendedProcessTest, TheProgramInheritsNoFilesOfTheStarter) {
    // A descriptor open here (a project or database file) is closed in the
    // child before the program runs: fd 3 onwards are gone there.
    const std::string held = dir + "/held";
    FILE* file = std::fopen(held.c_str(), "w");
    ASSERT_NE(file, nullptr);
    const int fd = fileno(file);
    // Descriptors 0 to 2 are the standard streams, which the child may keep, so the check means
    // something only from 3 up.
    ASSERT_GE(fd, 3);
    // The shell looks up the starter's descriptor number in its own /proc/self/fd and exits with 3
    // if it is open there, otherwise with 0.
    SuspendedProcess* process = SuspendedProcess::Start(
        {"sh", "-c", "if [ -e /proc/self/fd/" + std::to_string(fd) + " ]; then exit 3; fi; exit 0"});
    ASSERT_NE(process, nullptr);
    const pid_t pid = process->Pid();
    ASSERT_TRUE(process->Resume());
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    delete process;
    std::fclose(file);
    unlink(held.c_str());
}

} // namespace
