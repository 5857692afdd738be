#include <sys/stat.h>

#include <cstring>
#include <string>

#include "tests/xin/xin_fixture.h"
#include "xin/small.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

using namespace plat;

TEST(XinErrorTest, SeverityOneWithoutHandlerEndsTheProcessWithAFailure) {
    EXPECT_EXIT(
        {
            XinErrorHandlerSet(nullptr);
            XinError(20097, 1, 0);
            _exit(3);
        },
        ::testing::ExitedWithCode(kXinErrorExitStatus), "");
}

TEST(XinErrorTest, HandlerAnswersCountByTheirLowSixteenBits) {
    XinErrorHandlerSet([](int32_t, int32_t, int32_t) -> uint16_t { return 0; });
    XinError(20097, 1, 0); // answered "go on"
    XinErrorHandlerSet(nullptr);
    XinError(20097, 0, 0); // severity 0 without handler goes on
    EXPECT_EXIT(
        {
            XinErrorHandlerSet([](int32_t, int32_t, int32_t) -> uint16_t { return 1; });
            XinError(30207, 0, 0);
            _exit(3);
        },
        ::testing::ExitedWithCode(kXinErrorExitStatus), "");
    SUCCEED();
}

TEST_F(XinTest, ModalLoopWithNoWindowsDropsInputAndEndsOnItsMessage) {
    PostMessage(DocHwnd(), WM_USER + 5, 0, 0);
    PostMessage(DocHwnd(), WM_CHAR, 'x', 0);
    XinModalLoopEnd(42);
    EXPECT_EQ(XinModalLoopRun(0, nullptr), 42);
    EXPECT_TRUE(Types(DocRecord()).empty());
    // With the window served, its character arrives.
    XinWindow* served[] = {DocRecord()};
    PostMessage(DocHwnd(), WM_CHAR, 'y', 0);
    XinModalLoopEnd(7);
    EXPECT_EQ(XinModalLoopRun(1, served), 7);
    EXPECT_EQ(Types(DocRecord()), (std::vector<uint32_t>{11}));
}

// A served window destroyed inside the loop: the loop goes on serving the
// rest without reading the destroyed window's record.
TEST_F(XinTest, ModalLoopOutlivesAServedWindowDestroyedInIt) {
    CChildFrame* second = NewDocument();
    static XinWindow* closing;
    static HWND second_hwnd;
    closing = XinWindowFromNative(second);
    second_hwnd = second->GetSafeHwnd();
    // A character typed into the second document closes it (the close comes
    // through the queue, inside the loop); more input for it follows, then
    // the end of the loop.
    Reaction() = [](XinWindow* w, XinEvent* e) {
        if (e->type == XinEventCharacter && w == closing) {
            closing = nullptr;
            XinWindowDestroy(w);
            PostMessage(second_hwnd, WM_CHAR, 'y', 0);
            XinModalLoopEnd(9);
        }
    };
    XinWindow* served[] = {closing, DocRecord()};
    PostMessage(second_hwnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(XinModalLoopRun(2, served), 9);
    Reaction() = nullptr;
    EXPECT_EQ(closing, nullptr) << "the second document took the character";
    EXPECT_FALSE(IsWindow(second_hwnd)) << "closed inside the loop";
}

TEST_F(XinTest, QuitPostsOnlyWithoutDocumentsAndModalLoops) {
    XinModalDepth = 1;
    frame->documents.clear();
    XinAppQuit();
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, kXinMsgCloseRequest, kXinMsgCloseRequest, PM_NOREMOVE));
    XinModalDepth = 0;
    XinAppQuit();
    EXPECT_TRUE(PeekMessage(&msg, frame->GetSafeHwnd(), kXinMsgCloseRequest, kXinMsgCloseRequest, PM_REMOVE));
    EXPECT_EQ(XinQuitRequested, 1);
}

TEST(XinServicesTest, TempFileNamesAreReservedByTheirFiles) {
    char* a = XinTempFileNameGet();
    char* b = XinTempFileNameGet();
    ASSERT_TRUE(a && b);
    EXPECT_STRNE(a, b);
    const char* base = std::strrchr(a, '/');
    ASSERT_TRUE(base);
    EXPECT_EQ(std::string(base + 1, 2), "QN");
    struct stat st;
    EXPECT_EQ(stat(a, &st), 0);
    unlink(a);
    unlink(b);
    XinMemoryFree(a);
    XinMemoryFree(b);
}

TEST(XinServicesTest, SmallServices) {
    EXPECT_EQ(XinMemoryRealloc(nullptr, 10), nullptr);
    EXPECT_EQ(XinClockElapsed(), 0u);
    EXPECT_EQ(XinCharEqual('a', 'A', 0), 1);
    EXPECT_EQ(XinCharEqual('a', 'A', 1), 0);
    XinFileListSpec only_dirs;
    only_dirs.directories_only = 1;
    EXPECT_EQ(XinFileListFilter(&only_dirs, 0x20), 0);
    EXPECT_EQ(XinFileListFilter(&only_dirs, 0x10), 1);
    char path[] = "a\\b/c";
    XinPathToSlashes(path);
    EXPECT_STREQ(path, "a/b/c");
}

} // namespace
} // namespace xin_test
