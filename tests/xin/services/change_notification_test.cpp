/*
 * Registers callbacks for changes in a temporary directory, creates files there and counts the
 * calls. Notifications are delivered through the GUI queue, so a counter is looked at only after
 * DrainGuiPosts has run. Registrations with the same directory and settings share one watch, which
 * XinChangeDirectoryCount makes visible, and the watch ends with its last registration or with a
 * stop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/os/post_queue.h"
#include "xin/services/change_notification.h"

namespace {

namespace fs = std::filesystem;

void Count(XinChangeNotificationImp*, void* data) {
    ++*static_cast<int*>(data);
}

// Drains the GUI queue until the condition holds or two seconds pass.
template <class F> bool DrainUntil(F condition) {
    for (int i = 0; i < 200; ++i) {
        plat::DrainGuiPosts();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Lets changes that are under way arrive, then drains them.
void Settle() {
    // A fixed wait, because a test that expects no call has no condition it could wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    plat::DrainGuiPosts();
}

class ChangeNotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qn_xinwatch_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Watched");
        plat::DrainGuiPosts();
    }
    void TearDown() override {
        // Stopping comes before draining: a registration may still point at a counter that was a
        // local of the finished test, and a queued change must not reach it.
        XinChangeNotificationStop();
        plat::DrainGuiPosts();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is created and written
    // when this returns.
    void Touch(const char* name) { std::ofstream(dir / "Watched" / name) << "x"; }

    fs::path dir;
};

TEST_F(ChangeNotificationTest, OneWatchPerRealDirectoryAndRemovalStopsACallbackAtOnce) {
    int first = 0, second = 0;
    const std::string exact = (dir / "Watched").string();
    // Another case and a trailing backslash still name the same directory, so the second
    // registration must join the first one's watch and the count stays 1.
    std::string other = (dir / "WATCHED").string() + "\\";
    auto a = XinChangeNotificationAdd(XiString(exact.c_str()), 0, kXinChangeFileName, Count, &first);
    auto b = XinChangeNotificationAdd(XiString(other.c_str()), 0, kXinChangeFileName, Count, &second);
    ASSERT_TRUE(a.IsSet());
    ASSERT_TRUE(b.IsSet());
    EXPECT_EQ(XinChangeDirectoryCount(), 1);
    // Other settings need a watch of their own.
    int third = 0;
    auto c = XinChangeNotificationAdd(XiString(exact.c_str()), 0, kXinChangeLastWrite, Count, &third);
    EXPECT_EQ(XinChangeDirectoryCount(), 2);
    XinChangeNotificationRemove(c);
    EXPECT_EQ(XinChangeDirectoryCount(), 1);

    Touch("one");
    ASSERT_TRUE(DrainUntil([&] { return first > 0 && second > 0; }));

    // The change is under way when the registration goes: its callback is
    // not called, the other registration goes on.
    Settle();
    // Reset only after settling, or late events from "one" would be counted as calls for "two".
    first = second = 0;
    Touch("two");
    // Nothing is drained between the touch and the removal, so no callback for "two" has run yet.
    // The second counter rising then proves the change did arrive, which gives the zero in the
    // first its meaning.
    XinChangeNotificationRemove(a);
    ASSERT_TRUE(DrainUntil([&] { return second > 0; }));
    Settle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(XinChangeDirectoryCount(), 1);

    XinChangeNotificationRemove(b);
    EXPECT_EQ(XinChangeDirectoryCount(), 0);
    Settle();
    second = 0;
    Touch("three");
    Settle();
    EXPECT_EQ(second, 0);
}

TEST_F(ChangeNotificationTest, WatchingStartsAgainAfterAStop) {
    XinChangeNotificationStop(); // nothing to stop
    int calls = 0;
    const std::string path = (dir / "Watched").string();
    auto first = XinChangeNotificationAdd(XiString(path.c_str()), 0, kXinChangeFileName, Count, &calls);
    XinChangeNotificationStop();
    EXPECT_EQ(XinChangeDirectoryCount(), 0);
    Touch("ignored");
    Settle();
    EXPECT_EQ(calls, 0);

    // Adding is enough to start watching again after a stop; no separate start call is needed.
    auto again = XinChangeNotificationAdd(XiString(path.c_str()), 0, kXinChangeFileName, Count, &calls);
    ASSERT_TRUE(again.IsSet());
    Touch("seen");
    EXPECT_TRUE(DrainUntil([&] { return calls > 0; }));
}

TEST_F(ChangeNotificationTest, AMissingDirectoryGivesNoNotification) {
    int calls = 0;
    const std::string missing = (dir / "nowhere").string();
    EXPECT_TRUE(
        XinChangeNotificationAdd(XiString(missing.c_str()), 0, kXinChangeFileName, Count, &calls).IsEmpty());
    EXPECT_EQ(XinChangeDirectoryCount(), 0);
    XinChangeNotificationRemove(XiHandle<XinChangeNotificationImp>()); // nothing happens
}

} // namespace
