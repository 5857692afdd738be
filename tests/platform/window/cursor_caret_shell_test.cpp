/*
 * Checks cursor loading and selection, the shared caret, and the shell's open and beep calls by
 * reading back handles, state and recorded effects. Injected mouse moves take effect when
 * PumpUntilIdle runs, so cursor checks follow the pump. The caret and the current cursor are
 * shared state: creating a caret for a second window displaces the first. Shell results are
 * compared with a record kept by the test hooks, which outlasts a single call.
 */
#include <cstdio>
#include <filesystem>

#include "platform/window/caret.h"
#include "platform/window/cursor.h"
#include "platform/window/shell.h"
#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

TEST_F(WindowTest, CursorsByStandardIdAndProgramResource) {
    struct Case {
        HINSTANCE instance;
        uintptr_t id;
        bool found;
    };
    HINSTANCE program = GetModuleHandle(nullptr);
    // A lookup depends on instance and id together: IDC_ARROW is found with a null instance but
    // not with the program's, and 8002 is not found with a null one.
    const Case cases[] = {{nullptr, IDC_ARROW, true}, {nullptr, IDC_WAIT, true},  {nullptr, IDC_SIZEWE, true},
                          {program, 8001, true},      {program, 8004, true},      {program, 8005, false},
                          {nullptr, 8002, false},     {program, IDC_ARROW, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HCURSOR h = LoadCursor(c.instance, MAKEINTRESOURCE(c.id));
        EXPECT_EQ(h != nullptr, c.found);
        if (h) {
            EXPECT_EQ(CursorId(h), c.id);
        }
    }
    HCURSOR wait = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_WAIT));
    HCURSOR arrow = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    SetCursor(arrow);
    // SetCursor returns the cursor it replaces, so the arrow is set first to make that value
    // known.
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);
}

TEST_F(WindowTest, MouseOverAWindowAsksForItsCursor) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_IBEAM));
    wc.lpszClassName = "TestIBeam";
    RegisterClass(&wc);
    HWND frame = Frame();
    HWND edit = CreateWindowEx(0, "TestIBeam", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 30, frame,
                               nullptr, nullptr, nullptr);
    // Starts from no cursor, so the I-beam checked below can come only from the mouse move.
    SetCursor(nullptr);
    test::InjectMouse(edit, test::MouseAction::kMove, 5, 5, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(CursorId(GetCursor()), IDC_IBEAM);
    auto set = Of(frame, WM_SETCURSOR, WM_SETCURSOR); // the parent is asked first
    ASSERT_EQ(set.size(), 1u);
    // The low word carries the hit-test code, the high word the mouse message that caused the
    // question.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(set[0].lparam)), HTCLIENT);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(set[0].lparam)), WM_MOUSEMOVE);
    // The child covers x 10 to 110 and y 10 to 40, so (200, 200) lies on the frame itself.
    test::InjectMouse(frame, test::MouseAction::kMove, 200, 200, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(CursorId(GetCursor()), IDC_IBEAM); // a class without cursor leaves it
}

TEST_F(WindowTest, OneCaretThatNestsShowAndHideAndGoesWithItsWindow) {
    HWND w = Frame();
    HWND other = Frame();
    ASSERT_TRUE(CreateCaret(w, nullptr, 0, 14));
    CaretInfo info;
    ASSERT_TRUE(GetCaretInfo(&info));
    EXPECT_EQ(info.rect.right - info.rect.left, 1); // width 0 is one pixel
    EXPECT_EQ(info.rect.bottom - info.rect.top, 14);
    EXPECT_FALSE(info.visible); // created hidden
    // A window that does not own the caret cannot show it.
    EXPECT_FALSE(ShowCaret(other));
    // Hides are counted. The caret starts with one; show, hide, hide, show leaves one outstanding,
    // so a further ShowCaret is needed before it is visible. The null window counts as the owner
    // here.
    ShowCaret(w);
    HideCaret(w);
    HideCaret(nullptr);
    ShowCaret(w);
    GetCaretInfo(&info);
    EXPECT_FALSE(info.visible);
    ShowCaret(w);
    SetCaretPos(7, 3);
    GetCaretInfo(&info);
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.rect.left, 7);
    ASSERT_TRUE(CreateCaret(other, nullptr, 2, 10)); // one caret: the new one replaces it
    GetCaretInfo(&info);
    EXPECT_EQ(info.hwnd, other);
    // Destroying the owner destroys the caret too, so there is none left to describe.
    DestroyWindow(other);
    EXPECT_FALSE(GetCaretInfo(&info));
}

TEST_F(WindowTest, ShellOpenServesOpenOfExistingFilesAndAddresses) {
    auto dir = std::filesystem::temp_directory_path() / "plat_shell_test";
    std::filesystem::create_directories(dir);
    auto file = dir / "Report.TXT";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The file on disk is "Report.TXT"; a match through this spelling must still report the stored
    // name.
    std::string windows_style = dir.string() + "\\report.txt";
    struct Case {
        const char* verb;
        std::string target;
        intptr_t result; // 33 for success
        std::string opened;
    };
    const Case cases[] = {
        {"open", file.string(), 33, file.string()},
        {nullptr, windows_style, 33, file.string()}, // '\' and another letter case
        {"open", (dir / "missing.txt").string(), SE_ERR_FNF, ""},
        {"print", file.string(), SE_ERR_NOASSOC, ""},
        {"open", "https://example.org/a b", 33, "https://example.org/a b"},
        {"open", "", SE_ERR_FNF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The record keeps its last value across cases, so a refused call is recognised by the
        // record staying as it was.
        std::string before = test::LastShellOpen();
        EXPECT_EQ(ShellExecute(nullptr, c.verb, c.target.c_str(), nullptr, nullptr, 5), c.result);
        EXPECT_EQ(test::LastShellOpen(), c.result > 32 ? c.opened : before);
    }
    std::filesystem::remove_all(dir);
    int beeps = test::BeepCount();
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_EQ(test::BeepCount(), beeps + 1);
}

} // namespace
} // namespace plat::testing
