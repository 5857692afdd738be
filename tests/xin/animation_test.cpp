#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "xin/image_cache.h"
#include "xin/animation.h"
#include "xin/button.h"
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

} // namespace
