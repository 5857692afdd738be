#pragma once

#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "tests/platform/window/window_fixture.h"

// Drawing tests: pinned fonts (set before the toolkit starts) and a white
// 32-bit bitmap in a memory context to draw on.
namespace plat::testing {

inline const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
    return true;
}();

class DrawTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, 64, 64);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    }
    void TearDown() override {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
        ReleaseDC(nullptr, screen_);
        WindowTest::TearDown();
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // The pixels of the bitmap that are not white, as "x,y" pairs counted.
    int CountNot(COLORREF c, int size = 64) const {
        int n = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                n += At(x, y) != c;
            }
        }
        return n;
    }

    HDC screen_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace plat::testing
