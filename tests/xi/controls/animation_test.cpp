/*
 * Checks the animation control from file to window: reading the frame size, measuring and
 * arranging by it, playing in a native window, and reading the control from resource text. Avi
 * builds a small clip in memory, and the fixture writes it to its directory and points the image
 * cache search path there, so that controls can name it simply as clip.avi. One test hands the
 * generated clip to ffprobe, which guards against a builder and a reader that share the same
 * mistake.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/animation.h"
#include "xin/animation.h"
#include "xin/image_cache.h"

namespace xi_test {
namespace {

// A small uncompressed AVI: one video stream of w x h 24-bit frames.
std::vector<uint8_t> Avi(int32_t w, int32_t h, int32_t frames) {
    std::vector<uint8_t> out;
    // RIFF numbers are stored low byte first; shifting the bytes out gives that order on any host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto fourcc = [&](const char* c) { out.insert(out.end(), c, c + 4); };
    // Each size is written as 0 and filled in once the content is known, so a patch must run
    // exactly when the output ends where that list ends. For three 320 x 240 frames the movi size
    // is 4 + 3 * (8 + 230400) = 691228.
    auto patch = [&](size_t at) { // the size of what follows the size word
        const uint32_t size = static_cast<uint32_t>(out.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(size >> (8 * i));
    };
    // Bitmap rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and takes
    // 16; a width of 320 needs 960 and gets no padding.
    const uint32_t frameBytes = static_cast<uint32_t>((w * 3 + 3) / 4 * 4 * h);
    fourcc("RIFF");
    const size_t riff = out.size();
    u32(0);
    fourcc("AVI ");
    fourcc("LIST");
    const size_t hdrl = out.size();
    u32(0);
    fourcc("hdrl");
    fourcc("avih");
    u32(56);
    // These 14 words must fill the 56 bytes announced above. 100000 microseconds per frame is ten
    // frames a second, which has to agree with frameBytes * 10 here and with the rate 10 over
    // scale 1 in the stream header.
    for (uint32_t v : {100000u, frameBytes * 10, 0u, 0x10u, static_cast<uint32_t>(frames), 0u, 1u, frameBytes,
                       static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0u, 0u, 0u, 0u})
        u32(v);
    fourcc("LIST");
    const size_t strl = out.size();
    u32(0);
    fourcc("strl");
    fourcc("strh");
    u32(56);
    fourcc("vids");
    fourcc("DIB ");
    // The stream header's 56 bytes are the two codes before this (8), these ten words (40) and the
    // four 16-bit values after them (8).
    for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, static_cast<uint32_t>(frames), frameBytes, 0xFFFFFFFFu, 0u})
        u32(v);
    u16(0), u16(0), u16(static_cast<uint16_t>(w)), u16(static_cast<uint16_t>(h));
    fourcc("strf");
    u32(40);
    for (uint32_t v : {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
        u32(v);
    u16(1), u16(24);
    for (uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u})
        u32(v);
    // strl lies inside hdrl and both end here, so both are patched before the movi list begins.
    patch(strl);
    patch(hdrl);
    fourcc("LIST");
    const size_t movi = out.size();
    u32(0);
    fourcc("movi");
    for (int32_t f = 0; f < frames; ++f) {
        fourcc("00db");
        u32(frameBytes);
        // Each frame is one flat value, 0, 40, 80 and so on. As frameBytes is a multiple of four,
        // the chunk has an even length and needs no RIFF pad byte.
        out.insert(out.end(), frameBytes, static_cast<uint8_t>(40 * f));
    }
    patch(movi);
    patch(riff);
    return out;
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read straight afterwards.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class AnimationTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        clip = dir / "clip.avi";
        Write(clip, Avi(320, 240, 3));
        XinImageCacheSearchPathSet(dir.string().c_str());
    }
    std::filesystem::path clip;
};

TEST_F(AnimationTest, TheFrameSizeComesFromTheMainHeader) {
    // In these bytes the main header's data starts at offset 32 and its width at 64, so the case
    // cut to 50 bytes still has a valid start but ends before the size.
    const std::vector<uint8_t> good = Avi(320, 240, 2);
    std::vector<uint8_t> wave = good;
    // Offset 8 is the form type, after the RIFF code and its size word.
    std::copy_n("WAVE", 4, wave.begin() + 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
    } const cases[] = {
        {"an AVI", good, true},
        {"cut inside the main header", std::vector<uint8_t>(good.begin(), good.begin() + 50), false},
        {"another RIFF form", wave, false},
        {"no RIFF at all", std::vector<uint8_t>(100, 'x'), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir / "probe.avi", c.bytes);
        int32_t w = -1, h = -1;
        EXPECT_EQ(XinAviFrameSize((dir / "probe.avi").string().c_str(), &w, &h), c.found);
        if (c.found) {
            EXPECT_EQ(w, 320);
            EXPECT_EQ(h, 240);
        }
    }
    int32_t w = 0, h = 0;
    EXPECT_FALSE(XinAviFrameSize((dir / "missing.avi").string().c_str(), &w, &h));
}

// The fixture is a real AVI: ffprobe reads the same frame size.
TEST_F(AnimationTest, FfprobeReadsTheFixturesFrameSize) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) {
        // On a CI machine a missing tool is a failure, so the check cannot drop out unnoticed;
        // elsewhere the test is skipped.
        if (std::getenv("CI"))
            FAIL() << "ffprobe is missing";
        GTEST_SKIP() << "ffprobe is missing";
    }
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
        clip.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    // The result is kept and asserted after pclose, because a failing ASSERT returns at once and
    // would leave the pipe open.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "320,240\n");
}

TEST_F(AnimationTest, MeasuresByTheClipAndKeepsItsAspect) {
    auto animation = XiMake<XiAnimationImp>(0, XiRect{}, XiString("missing.avi"), true);
    animation->MeasureLayout(window);
    EXPECT_EQ(animation->GetLayoutSizes().preferred_width, 50) << "without a readable file 50 x 50 stays";
    animation->SetFileName(XiString("clip.avi"));
    animation->MeasureLayout(window);
    // The clip's own size is preferred, half of it is the minimum and twice of it the maximum.
    const XiLayoutSizes& s = animation->GetLayoutSizes();
    EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.preferred_height, s.minimum_width, s.minimum_height,
                                    s.maximum_width, s.maximum_height}),
              (std::vector<int32_t>{320, 240, 160, 120, 640, 480}));
    animation->SetVerticalAlignment(2);
    // The space is 300 high and 200 wide. At 320 to 240 a width of 200 gives a height of 150, and
    // the 150 rows left over are split evenly: top 75, bottom 225.
    animation->ArrangeLayout(XiRect{0, 0, 300, 200}, false);
    const XiRect& r = animation->GetLayoutRect();
    EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int32_t>{75, 0, 225, 200}));
    animation->SetKeepAspect(false);
    animation->ArrangeLayout(XiRect{0, 0, 300, 200}, false);
    EXPECT_EQ(animation->GetLayoutRect().bottom, 300);
}

TEST_F(AnimationTest, TheWindowPlaysFollowsTheControlAndGoesWithIt) {
    auto animation = XiMake<XiAnimationImp>(0, XiRect{}, XiString("clip.avi"), false);
    animation->SetPixelRect(XiRect{10, 10, 130, 170});
    animation->SetRepeat(true); // before creation only stored
    EXPECT_EQ(animation->GetAnimationWindow(), nullptr);
    CreateWith({animation});
    XinWindow* window = animation->GetAnimationWindow();
    ASSERT_NE(window, nullptr);
    // This pointer belongs to the window that Remove gives up, so after that call the test asks
    // the control alone.
    auto* native = static_cast<CXinAnimateWindow*>(window->native);
    EXPECT_TRUE(native->player.Playing());
    EXPECT_TRUE(native->loop) << "creation plays with the stored flag";
    animation->Play(false);
    EXPECT_FALSE(native->player.Playing());
    EXPECT_EQ(native->timer, 0u);
    animation->Play(true);
    EXPECT_TRUE(native->player.Playing());
    EXPECT_EQ(native->timer, CXinAnimateWindow::kTimerId);
    EXPECT_EQ(native->player.Frame(), 0) << "a play starts at the first frame";
    animation->SetShown(false);
    EXPECT_FALSE(native->IsWindowVisible());
    animation->SetShown(true);
    EXPECT_TRUE(native->IsWindowVisible());
    animation->Remove();
    EXPECT_EQ(animation->GetAnimationWindow(), nullptr);
    animation->Play(true); // nothing left to play
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AnimationTest, AWindowThatCannotBeMadeIsReported) {
    auto animation = XiMake<XiAnimationImp>(0, XiRect{}, XiString("missing.avi"), true);
    animation->SetPixelRect(XiRect{10, 10, 130, 170});
    itf->AddChild(animation);
    // Create must succeed although the animation gets no window: the failure is reported as an
    // error and does not stop the interface.
    ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrAnimationWindow});
    EXPECT_EQ(animation->GetAnimationWindow(), nullptr);
    animation->Play(true);
}

TEST_F(AnimationTest, TheReaderTakesAFileTheCacheFinds) {
    auto root = Group("Root", 1);
    auto node = Group("Animation", kXiTypeAnimation);
    Add(node, Simple("File", kXiKwAnimationFile, kXiKindString));
    Add(node, Simple("Repeat", kXiKwRepeat, kXiKindBoolean));
    Add(node, Simple("Keep", 1897, kXiKindBoolean));
    Add(node, Simple("Junk", 1999, kXiKindInteger));
    Add(root, node);
    // File appears twice on purpose: the name that cannot be found is passed over, and the later
    // one that the search path resolves is kept.
    XiResource reader =
        First("Animation{File(\"nowhere.avi\") File(\"clip.avi\") Repeat(false) Keep(false) Junk(1)}", root);
    auto animation = XiMake<XiResAnimationImp>(*reader);
    EXPECT_STREQ(animation->GetFileName().c_str(), "clip.avi");
    EXPECT_FALSE(animation->GetRepeat());
    EXPECT_FALSE(animation->GetKeepAspect());
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{602, 618}));
}

} // namespace
} // namespace xi_test
