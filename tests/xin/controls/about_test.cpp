/*
 * Drives the about dialog through both of its lives: modally, where a scripted answerer records
 * the dialog's items and presses its buttons, and modelessly, where pixels of its frame control
 * are compared with the banner bitmap. The answerer is global state, so the fixture clears it
 * after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/resources.h"
#include "platform/window/message_queue.h"
#include "platform/window/shell.h"
#include "platform/window/test_answerer.h"
#include "tests/xin/xin_fixture.h"
#include "xin/controls/about_dialog.h"

namespace xin_test {
namespace {

using namespace plat;

class AboutTest : public XinTest {
protected:
    void TearDown() override {
        // The first test's answerer captures a local by reference, so it must not stay installed
        // once that test body has returned.
        SetTestAnswerer({});
        XinTest::TearDown();
    }
};

TEST_F(AboutTest, ShowsTheVersionAndOpensTheWebAddressFromItsButton) {
    TestQuestion asked;
    SetTestAnswerer([&asked](const TestQuestion& q) {
        asked = q;
        // Press 1006 has to open the web address while the dialog is still up; press 1 then ends
        // the modal loop, which is why DoModal gives IDOK.
        return std::string("press 1006\npress 1");
    });
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(asked.kind, TestQuestionKind::kDialog);
    // The template's placeholder never shows: the version text replaced it at start.
    const std::string version = std::string("6699 ") + CAboutDlg::VersionText();
    EXPECT_NE(std::find(asked.items.begin(), asked.items.end(), version), asked.items.end());
    EXPECT_EQ(std::find(asked.items.begin(), asked.items.end(), "6699 Version"), asked.items.end());
    EXPECT_EQ(test::LastShellOpen(), CAboutDlg::kWebAddress);
}

TEST_F(AboutTest, EveryPaintDrawsTheBannerIntoTheFrame) {
    CAboutDlg about;
    ASSERT_TRUE(about.Create(MAKEINTRESOURCE(100)));
    about.ShowWindow(SW_SHOW);
    HWND frame = about.GetDlgItemHwnd(2003);
    ASSERT_NE(frame, nullptr);

    // The banner's own pixels, to compare the frame's against.
    HBITMAP banner = LoadBitmap(nullptr, MAKEINTRESOURCE(kIdAboutBanner));
    ASSERT_NE(banner, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, banner);
    const POINT probes[] = {{5, 5}, {60, 30}, {150, 50}};
    auto frame_shows_banner = [&] {
        HDC dc = GetDC(frame);
        bool same = true;
        for (POINT p : probes)
            same = same && GetPixel(dc, p.x, p.y) == GetPixel(memory, p.x, p.y);
        ReleaseDC(frame, dc);
        return same;
    };

    UpdateWindow(about.GetSafeHwnd());
    EXPECT_TRUE(frame_shows_banner());
    // Overpaint the frame; the next paint of the dialog brings the banner back.
    HDC dc = GetDC(frame);
    RECT all{0, 0, 400, 200};
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(frame, dc);
    EXPECT_FALSE(frame_shows_banner());
    InvalidateRect(about.GetSafeHwnd(), nullptr, TRUE);
    UpdateWindow(about.GetSafeHwnd());
    EXPECT_TRUE(frame_shows_banner());

    // GDI does not delete a bitmap that is still selected into a device context, so the old object
    // goes back before the banner is deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(banner);
    about.DestroyWindow();
}

} // namespace
} // namespace xin_test
