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
        EXPECT_EQ(plat::FindLockHolderIn(c.table, 0xfe, 0, 4242), c.pid);
    }
}

TEST(LockHolder, AnotherProcessHoldingTheLockIsNamedAndThisOneIsNot) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "qn_lock_holder";
    std::filesystem::create_directories(folder);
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
        alarm(20);
        FILE* lock = plat::OpenShared(path.c_str(), "w", plat::kShareDenyReadWrite);
        const char byte = lock ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        char end = 0;
        (void)!read(done[0], &end, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1) << "the child could not take the lock";
    const bool found = plat::FindLockHolder(path.c_str(), holder);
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
