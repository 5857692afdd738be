/*
 * Checks how a lock file's holder is found and how the file itself is opened. Handwritten
 * lock-table text is matched first, so that part needs no real lock. Then a forked child takes a
 * real lock, with two pipes keeping the order: the child reports its lock, the parent looks up the
 * holder and only then lets the child end. Last, one lock path is opened when missing, when left
 * behind and when replaced by a link.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/file_share.h"
#include "platform/os/lock_holder.h"

namespace {

// Lines of the kernel's lock table as /proc/locks writes them: the file of
// each case is device fe:00, inode 4242.
TEST(LockHolder, TheHolderOfTheFilesLockIsReadFromTheKernelsTable) {
    struct Case {
        const char* name;
        const char* table;
        int pid;
    };
    const Case cases[] = {
        {"the only lock", "1: FLOCK  ADVISORY  WRITE 311 fe:00:4242 0 EOF\n", 311},
        {"among others",
         "1: POSIX  ADVISORY  WRITE 17 08:01:4242 0 EOF\n"
         "2: FLOCK  ADVISORY  READ 18 fe:00:42420 0 EOF\n"
         "3: FLOCK  ADVISORY  WRITE 19 fe:00:4242 0 EOF\n",
         19},
        {"a waiter is no holder",
         "1: FLOCK  ADVISORY  WRITE 19 fe:00:4242 0 EOF\n"
         "1: -> FLOCK  ADVISORY  WRITE 20 fe:00:4242 0 EOF\n",
         19},
        {"only a waiter", "1: -> FLOCK  ADVISORY  WRITE 20 fe:00:4242 0 EOF\n", 0},
        {"another file", "1: FLOCK  ADVISORY  WRITE 19 fe:01:4242 0 EOF\n", 0},
        {"a holder of another namespace", "1: FLOCK  ADVISORY  WRITE 0 fe:00:4242 0 EOF\n", 0},
        {"a line cut short", "1: FLOCK  ADVISORY  WRITE 19\n", 0},
        {"no table", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table gives device numbers in hexadecimal and the inode in decimal, so fe:00:4242 is
        // asked for as 0xfe, 0 and 4242. Inode 42420 begins with the same digits and must not
        // match. The answer 0 means that no process can be named.
        EXPECT_EQ(plat::FindLockHolderIn(c.table, 0xfe, 0, 4242), c.pid);
    }
}

TEST(LockHolder, AnotherProcessHoldingTheLockIsNamedAndThisOneIsNot) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "qn_lock_holder";
    std::filesystem::create_directories(folder);
    // Cleans up in a destructor because a failing ASSERT returns from the test at once.
    struct Removal {
        std::filesystem::path folder;
        ~Removal() { std::filesystem::remove_all(folder); }
    } removal{folder};
    const std::string path = (folder / "set.lck").string();
    plat::LockHolder holder;
    FILE* own = plat::OpenShared(path.c_str(), "w", plat::kShareDenyReadWrite);
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(plat::FindLockHolder(path.c_str(), holder)) << "this process holds it itself";
    std::fclose(own);
    EXPECT_FALSE(plat::FindLockHolder(path.c_str(), holder)) << "nobody holds it";

    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child has its own copy of done[1], so its read below would not end even if the
        // parent went away; the alarm ends it then.
        alarm(20);
        FILE* lock = plat::OpenShared(path.c_str(), "w", plat::kShareDenyReadWrite);
        const char byte = lock ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        char end = 0;
        (void)!read(done[0], &end, 1);
        // Skips destructors, so the child's copy of removal does not delete the folder under the
        // parent.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1) << "the child could not take the lock";
    // Stored and asserted only after the child is released: an ASSERT here would return with the
    // child still waiting.
    const bool found = plat::FindLockHolder(path.c_str(), holder);
    // A forked child that runs no other program keeps its parent's command name, so this process's
    // own name is expected.
    std::ifstream comm("/proc/self/comm");
    std::string program;
    std::getline(comm, program);
    (void)!write(done[1], &byte, 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(holder.pid, child);
    EXPECT_EQ(holder.program, program);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

} // namespace

// A lock file is made when missing, taken over (and emptied of anything
// written into it) when a stopped opener left it, and never opened through
// a link put in its place: the file the link points to keeps its bytes.
TEST(LockHolder, ALockFileIsMadeOrTakenOverButNeverOpenedThroughALink) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "qn_lock_as_spelt";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Removal {
        std::filesystem::path folder;
        ~Removal() { std::filesystem::remove_all(folder); }
    } removal{folder};
    const std::string lock = (folder / "set.lck").string();
    auto write = [](const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; };

    FILE* made = plat::OpenLockAsSpelt(lock.c_str());
    ASSERT_NE(made, nullptr) << "a missing lock file is made";
    std::fclose(made);

    write(lock, "left");
    FILE* taken = plat::OpenLockAsSpelt(lock.c_str());
    ASSERT_NE(taken, nullptr) << "a left lock file is taken over";
    // Measured while the lock is still open, so the emptying has to happen on opening.
    EXPECT_EQ(std::filesystem::file_size(lock), 0u) << "and emptied";
    std::fclose(taken);

    const std::filesystem::path target = folder / "data.txt";
    write(target, "user data");
    std::filesystem::remove(lock);
    std::filesystem::create_symlink(target, lock);
    EXPECT_EQ(plat::OpenLockAsSpelt(lock.c_str()), nullptr) << "a link in the lock file's place is refused";
    // "user data" is 9 bytes; a size of 0 would mean the target was emptied through the link
    // despite the refusal.
    EXPECT_EQ(std::filesystem::file_size(target), 9u) << "the file it points to keeps its bytes";
}
