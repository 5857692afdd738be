#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "xin/animation.h"
#include "xin/button.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"
#include "xin/window_create.h"
#include "xin_fixture.h"

namespace {

using xin_test::XinTest;

TEST_F(XinTest, AnimationNeedsItsClipAndActiveXIsNotMade) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("xin_clip_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / "clip.avi").c_str(), "wb");
    std::fputs("RIFF", f);
    std::fclose(f);
    XinImageCacheInit();
    XinImageCacheDirectorySet(dir.c_str());

    XinWindow* record = nullptr;
    EXPECT_EQ(XinAnimationCreate(&record, DocRecord(), "missing.avi", XiRect{0, 0, 20, 20}, true, 5, 0), 0u);
    EXPECT_EQ(record, nullptr);
    ASSERT_EQ(XinAnimationCreate(&record, DocRecord(), "clip.avi", XiRect{0, 0, 20, 20}, false, 5, 9), 1u);
    EXPECT_EQ(record->kind, XinKindAnimation);
    EXPECT_EQ(record->control_id, 5);
    EXPECT_EQ(record->native->GetStyle() & 0x10000007, 0x7u);
    EXPECT_EQ(static_cast<CXinAnimateWindow*>(record->native)->path, (dir / "clip.avi").string());

    XinWindow* host = reinterpret_cast<XinWindow*>(1);
    EXPECT_EQ(XinActiveXCreate(&host, nullptr), 0u);
    EXPECT_EQ(host, nullptr);
    XinImageCacheFree();
    fs::remove_all(dir);
}

TEST_F(XinTest, WindowCreateHandsControlKindsToTheirCreators) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("xin_kinds_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / "clip.avi").c_str(), "wb");
    std::fputs("RIFF", f);
    std::fclose(f);
    XinImageCacheInit();
    XinImageCacheDirectorySet(dir.c_str());
    struct Row {
        const char* name;
        uint32_t kind;
        uint32_t style;
        int16_t text_left;
        const char* title;
        int16_t made;
        int32_t record_kind;
        plat::DWORD native_style; // 0: not checked
    };
    const Row rows[] = {
        {"push button", 4, 0, 0, "Go", 1, XinKindButton, 0x5001000B},
        {"radio button, text left", 5, 0, 1, "One", 1, XinKindRadio, 0x50010024},
        {"check box", 6, 0, 0, "Box", 1, XinKindCheckBox, 0x50010002},
        {"animation", 14, 0, 0, "clip.avi", 1, XinKindAnimation, 0x50000007},
        {"animation without its clip", 14, 0, 0, "none.avi", 0, 0, 0},
        {"ActiveX control", 15, 0, 0, "x", 0, 0, 0},
        {"an unknown kind", 9, 0, 0, "x", 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiRect rect{5, 6, 25, 66};
        XinWindowDef def{};
        def.kind = row.kind;
        def.style = row.style;
        def.id = 0x12345;
        def.rect = &rect;
        def.title = row.title;
        def.visible = 1;
        def.text_left = row.text_left;
        def.app_data = 77;
        def.parent = DocRecord();
        def.handler = xin_test::LoggingHandler;
        XinWindow* record = reinterpret_cast<XinWindow*>(1);
        EXPECT_EQ(XinWindowCreate(&record, &def), row.made);
        if (!row.made) {
            EXPECT_TRUE(record == nullptr || record == reinterpret_cast<XinWindow*>(1));
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, row.record_kind);
        EXPECT_EQ(record->native->GetStyle(), row.native_style);
        EXPECT_EQ(record->app_data, 77u);
        EXPECT_EQ(record->control_id, row.kind == 14 ? 0x12345 : 0x2345); // buttons keep the low 16 bits
        EXPECT_EQ(record->native->GetParent(), DocRecord()->native);
        plat::RECT r;
        plat::GetWindowRect(record->native->GetSafeHwnd(), &r);
        EXPECT_EQ(r.right - r.left, 60);
        EXPECT_EQ(r.bottom - r.top, 20);
    }
    XinWindowDef no_rect{};
    no_rect.kind = 4;
    no_rect.parent = DocRecord();
    XinWindow* record = nullptr;
    EXPECT_EQ(XinWindowCreate(&record, &no_rect), 0);
    XinImageCacheFree();
    fs::remove_all(dir);
}

TEST_F(XinTest, AMovedAnimationLeavesItsOldPlaceInTheFaceColour) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("xin_move_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / "clip.avi").c_str(), "wb");
    std::fputs("RIFF", f);
    std::fclose(f);
    XinImageCacheInit();
    XinImageCacheDirectorySet(dir.c_str());
    struct Row {
        const char* name;
        uint32_t kind;
        const char* title;
        bool face;
    };
    const Row rows[] = {{"animation", 14, "clip.avi", true}, {"push button", 4, "Go", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiRect rect{0, 0, 20, 20};
        XinWindowDef def{};
        def.kind = row.kind;
        def.rect = &rect;
        def.title = row.title;
        def.visible = 1;
        def.parent = DocRecord();
        XinWindow* record = nullptr;
        ASSERT_EQ(XinWindowCreate(&record, &def), 1);
        plat::PumpUntilIdle();
        plat::HDC dc = plat::GetDC(DocHwnd());
        plat::RECT all{0, 0, 100, 100};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::BLACK_BRUSH)));
        const XinRect to{40, 40, 60, 60};
        XinWindowRectSet(record, &to);
        EXPECT_EQ(plat::GetPixel(dc, 5, 5) == plat::GetSysColor(plat::COLOR_BTNFACE), row.face);
        EXPECT_EQ(plat::GetPixel(dc, 30, 30), plat::RGB(0, 0, 0)); // outside the old place
        plat::ReleaseDC(DocHwnd(), dc);
        plat::RECT moved;
        plat::GetWindowRect(record->native->GetSafeHwnd(), &moved);
        plat::POINT origin{0, 0};
        plat::ClientToScreen(DocHwnd(), &origin);
        EXPECT_EQ(moved.left - origin.x, 40);
        EXPECT_EQ(moved.top - origin.y, 40);
    }
    XinImageCacheFree();
    fs::remove_all(dir);
}

} // namespace
