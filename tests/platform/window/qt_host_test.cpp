#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QCoreApplication>

#include "platform/window/qt_host.h"
#include "platform/window/single_instance.h"

namespace {

using namespace plat;

class QtHostTest : public ::testing::Test {
protected:
    void TearDown() override { test::QtEditWindowClose(); }
};

// Each step on the same edit, in order: what the key leaves in the edit and
// on the clipboard. The edit starts with "hello" selected; the clipboard
// with "before".
TEST_F(QtHostTest, EditKeysReachTheFocusedEditOfEitherKind) {
    struct Step {
        StandardKey key;
        const char* text;
        const char* clipboard;
    };
    const Step steps[] = {{StandardKey::kSelectAll, "hello", "before"}, // not an edit key here
                          {StandardKey::kCopy, "hello", "hello"},       {StandardKey::kCut, "", "hello"},
                          {StandardKey::kUndo, "hello", "hello"},       {StandardKey::kRedo, "", "hello"},
                          {StandardKey::kPaste, "hello", "hello"}};
    for (bool multi_line : {false, true}) {
        SCOPED_TRACE(multi_line ? "text edit" : "line edit");
        test::QtEditWindowOpen(multi_line, "hello");
        const int action = test::QtWindowActionAdd(StandardKey::kCopy);
        test::QtClipboardTextSet("before");
        for (const Step& step : steps) {
            SCOPED_TRACE(static_cast<int>(step.key));
            QtShortcutDispatch(step.key);
            EXPECT_EQ(test::QtEditText(), step.text);
            EXPECT_EQ(test::QtClipboardText(), step.clipboard);
        }
        EXPECT_EQ(test::QtWindowActionTriggered(action), 0); // the edit took the copy
    }
}

TEST_F(QtHostTest, WithoutAFocusedEditEveryActionOfTheKeyTriggers) {
    test::QtEditWindowOpen(false, "hello");
    const int first = test::QtWindowActionAdd(StandardKey::kCopy);
    const int second = test::QtWindowActionAdd(StandardKey::kCopy);
    const int other = test::QtWindowActionAdd(StandardKey::kPaste);
    test::QtEditFocusLeave();
    test::QtClipboardTextSet("kept");
    QtShortcutDispatch(StandardKey::kCopy);
    EXPECT_EQ(test::QtWindowActionTriggered(first), 1);
    EXPECT_EQ(test::QtWindowActionTriggered(second), 1);
    EXPECT_EQ(test::QtWindowActionTriggered(other), 0);
    EXPECT_EQ(test::QtClipboardText(), "kept");
    EXPECT_EQ(test::QtEditText(), "hello");
}

TEST_F(QtHostTest, NothingWithoutAnActiveQtWindow) {
    test::QtEditWindowOpen(false, "hello");
    const int action = test::QtWindowActionAdd(StandardKey::kCut);
    test::QtEditWindowClose();
    QtShortcutDispatch(StandardKey::kCut); // must not reach a window that is gone
    EXPECT_EQ(test::QtWindowActionTriggered(action), 0);
}

TEST_F(QtHostTest, HostedWidgetShowsAndHides) {
    test::QtEditWindowOpen(false, "x");
    QtWidgetShow(test::QtEditWindow(), false);
    EXPECT_FALSE(test::QtEditWindowVisible());
    QtWidgetShow(test::QtEditWindow(), true);
    EXPECT_TRUE(test::QtEditWindowVisible());
    QtWidgetShow(nullptr, true); // nothing to show
}

TEST(SingleInstanceTest, ALaterClaimAsksTheHolderAndGivesUp) {
    int requests = 0;
    const std::string name = "claim-test-" + std::to_string(getpid());
    ASSERT_TRUE(SingleInstanceClaim(name.c_str(), [&requests] { ++requests; }));
    // A second copy (here the same process, as a peer would) finds the holder.
    EXPECT_FALSE(SingleInstanceClaim(name.c_str(), [] { ADD_FAILURE() << "the later copy holds nothing"; }));
    for (int i = 0; i < 200 && requests == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(requests, 1);
    SingleInstanceRelease();
    // Released: the name is free for the next copy.
    EXPECT_TRUE(SingleInstanceClaim(name.c_str(), {}));
    SingleInstanceRelease();
    EXPECT_TRUE(SingleInstanceClaim("", {}));
}

// A socket left behind by a copy that died does not hold the name: the next
// claim takes it over, and releasing leaves the user's runtime folder empty.
// A name too long for a socket address runs without the rule.
TEST(SingleInstanceTest, AStaleSocketIsTakenOverAndReleaseLeavesNothing) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / ("qn-claim-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    const std::string name = "stale-test";
    const std::string path = (folder / ("qncorvel-" + std::to_string(getuid()) + "-" + name)).string();
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd); // the file stays, nobody listens
    }
    ASSERT_TRUE(fs::exists(path));
    int requests = 0;
    EXPECT_TRUE(SingleInstanceClaim(name.c_str(), [&requests] { ++requests; }));
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(SingleInstanceClaim(name.c_str(), {})); // now held by this copy
    for (int i = 0; i < 200 && requests == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(requests, 1);
    SingleInstanceRelease();
    EXPECT_TRUE(fs::is_empty(folder));

    EXPECT_TRUE(SingleInstanceClaim(std::string(200, 'n').c_str(), {}));
    SingleInstanceRelease();
    EXPECT_TRUE(fs::is_empty(folder));

    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(folder);
}

} // namespace
