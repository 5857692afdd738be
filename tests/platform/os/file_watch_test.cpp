/*
 * Tests the queue of tasks for the GUI thread and the folder watcher that posts to it. The test's
 * own thread plays the GUI thread: a change on disk makes the watcher queue a task, and the
 * callback runs only when the test drains the queue. Each test works in a fresh temporary folder,
 * and registrations are removed before the Seen objects they point to go out of scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/os/file_watch.h"
#include "platform/os/post_queue.h"

namespace {

struct Seen {
    int calls = 0;
    std::thread::id thread;
};

// Matches the watcher's callback type, and data is the pointer given at registration. The count
// needs no lock because callbacks run on the thread that drains, which is also the one that reads
// it.
void Record(void* data) {
    auto* seen = static_cast<Seen*>(data);
    ++seen->calls;
    seen->thread = std::this_thread::get_id();
}

// Drains the GUI queue until the condition holds or two seconds pass.
template <class F> bool DrainUntil(F condition) {
    // 200 rounds of 10 ms make the two seconds. Draining comes before the check because the
    // condition usually depends on a callback that the drain runs.
    for (int i = 0; i < 200; ++i) {
        plat::DrainGuiPosts();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qn_watch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        plat::DrainGuiPosts();
    }
    void TearDown() override {
        std::string command = "rm -rf " + dir;
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The queue outlives the test, so tasks left by this test or by the removal of its folder
        // are run off here and do not count in the next one.
        plat::DrainGuiPosts();
    }
    void Write(const char* name, const char* text) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    std::string dir;
};

TEST(PostQueueTest, TasksRunInOrderOnTheDrainingThreadOnly) {
    plat::DrainGuiPosts();
    std::string order;
    std::thread poster([&] {
        plat::PostToGuiThread([&] { order += 'a'; });
        plat::PostToGuiThread([&] { order += 'b'; });
    });
    // After the join both tasks are surely queued, so an empty order shows that posting alone runs
    // nothing.
    poster.join();
    EXPECT_EQ(order, "");
    EXPECT_EQ(plat::CountGuiPosts(), 2);
    EXPECT_EQ(plat::DrainGuiPosts(), 2);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(plat::DrainGuiPosts(), 0);
}

TEST_F(FileWatchTest, AWriteCallsTheCallbackOnTheGuiThreadOnceDrained) {
    Seen seen;
    const int32_t id = plat::ChangeNotificationAdd(dir.c_str(), plat::kChangeAll, &seen, Record);
    ASSERT_NE(id, 0);
    Write("a.txt", "hello");
    EXPECT_TRUE(DrainUntil([&] { return seen.calls > 0; }));
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    plat::ChangeNotificationRemove(id);
}

TEST_F(FileWatchTest, ARemovedRegistrationIsNotCalledEvenWithATaskWaiting) {
    Seen seen;
    const int32_t id = plat::ChangeNotificationAdd(dir.c_str(), plat::kChangeAll, &seen, Record);
    ASSERT_NE(id, 0);
    Write("a.txt", "hello");
    // Wait until the watcher has posted, without draining.
    for (int i = 0; i < 200 && plat::CountGuiPosts() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The task is already queued when the registration goes. The drain may still run that task,
    // but it must not reach the callback, whose data the caller may have freed after removal.
    plat::ChangeNotificationRemove(id);
    plat::DrainGuiPosts();
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(FileWatchTest, ASubtreeRegistrationHearsOfFoldersBelowItAndOfFoldersMadeLater) {
    ASSERT_EQ(mkdir((dir + "/old").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/old/deep").c_str(), 0755), 0);
    Seen folder, subtree;
    // With only the name kinds asked for, making, removing or renaming an entry counts, while
    // writing to the contents of a file does not.
    const uint32_t names = plat::kChangeFileName | plat::kChangeDirName;
    const int32_t plain = plat::ChangeNotificationAdd(dir.c_str(), names, &folder, Record);
    const int32_t whole =
        plat::ChangeNotificationAdd(dir.c_str(), names, &subtree, Record, plat::WatchScope::kSubtree);
    ASSERT_NE(plain, 0);
    ASSERT_NE(whole, 0);
    // Each step waits until the subtree registration heard of it, so that a
    // folder just made is watched before anything happens in it.
    const auto heard = [&](const std::function<void()>& change) {
        // Tasks left from the step before are drained ahead of the reset, so that they are not
        // taken for the effect of this change.
        plat::DrainGuiPosts();
        subtree.calls = folder.calls = 0;
        change();
        return DrainUntil([&] { return subtree.calls > 0; });
    };
    const auto make = [&](const char* name) { return mkdir((dir + "/" + name).c_str(), 0755) == 0; };
    EXPECT_TRUE(heard([&] { Write("old/deep/a.txt", "x"); })) << "a folder that was there";
    EXPECT_EQ(folder.calls, 0) << "the plain registration watches its own folder only";
    EXPECT_TRUE(heard([&] { EXPECT_TRUE(make("new")); }));
    EXPECT_TRUE(heard([&] { EXPECT_TRUE(make("new/inner")); })) << "a folder made after the registration";
    EXPECT_TRUE(heard([&] { Write("new/inner/b.txt", "x"); })) << "and the folder made in it";
    // Making "new" happened in the watched folder itself and may have called the plain
    // registration, but each later step set the count back to 0. What is checked is the write two
    // levels down.
    EXPECT_EQ(folder.calls, 0);
    // A folder removed and made again under the same name is watched anew.
    ASSERT_EQ(unlink((dir + "/old/deep/a.txt").c_str()), 0);
    // rmdir takes only an empty folder, which is why a.txt was unlinked first. Waiting for this
    // removal to be heard keeps it apart from the making of the new folder.
    EXPECT_TRUE(heard([&] { EXPECT_EQ(rmdir((dir + "/old/deep").c_str()), 0); }));
    EXPECT_TRUE(heard([&] { EXPECT_TRUE(make("old/deep")); }));
    EXPECT_TRUE(heard([&] { Write("old/deep/c.txt", "x"); }));
    plat::ChangeNotificationRemove(whole);
    plat::ChangeNotificationRemove(plain);
}

TEST_F(FileWatchTest, OnlyTheAskedKindsAndAMissingDirectoryFails) {
    // A folder that does not exist gives the id 0, the sign of failure, so Record is never called
    // with the null data.
    EXPECT_EQ(plat::ChangeNotificationAdd((dir + "/none").c_str(), plat::kChangeAll, nullptr, Record), 0);
    Seen names;
    Seen attributes;
    // The file is made before either registration, so its creation is not among the changes they
    // watch for. The chmod then alters attributes and no name.
    Write("a.txt", "x");
    const int32_t a = plat::ChangeNotificationAdd(dir.c_str(), plat::kChangeFileName, &names, Record);
    const int32_t b = plat::ChangeNotificationAdd(dir.c_str(), plat::kChangeAttributes, &attributes, Record);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_EQ(chmod((dir + "/a.txt").c_str(), 0444), 0);
    EXPECT_TRUE(DrainUntil([&] { return attributes.calls > 0; }));
    // By now the attribute change has come through the queue, so the check on the name
    // registration is not made before anything could arrive.
    EXPECT_EQ(names.calls, 0);
    plat::ChangeNotificationRemove(a);
    plat::ChangeNotificationRemove(b);
}

} // namespace
