/*
 * Animation windows are checked from creation to destruction: how they find and open a clip, draw
 * its frames, play its sound, loop, stop and report errors. The clips are written by the ffmpeg
 * command while the tests run, into a temporary folder set as the image cache's directory, so bare
 * file names are found there. Playback runs on a test clock, which a test moves on in small steps,
 * pumping messages after each so that timers can fire; the outcome is read from the player and
 * from pixels of the window. Cache folder, dialog answerer and sound switch are shared by the
 * whole process and must be put back after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/window/test_answerer.h"
#include "xin/animation.h"
#include "xin/button.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"
#include "xin_fixture.h"

namespace {

using xin_test::XinTest;
namespace fs = std::filesystem;

// ffmpeg's inputs and codecs for the clips the tests write.
// Red for 0.5 s, then blue for 0.5 s, 10 frames a second, 32 x 24, uncompressed.
constexpr const char* kTwoColours =
    "-f lavfi -i color=c=red:s=32x24:r=10:d=0.5 -f lavfi -i color=c=blue:s=32x24:r=10:d=0.5 "
    "-filter_complex '[0][1]concat=n=2:v=1:a=0' -c:v rawvideo -pix_fmt bgr24";
// Half a second of a 440 Hz tone alone.
constexpr const char* kSoundOnly = "-f lavfi -i sine=frequency=440:duration=0.5 -c:a pcm_s16le";
// 0.3 s of green pictures (motion JPEG) beside a second of sound.
constexpr const char* kShortVideoLongSound =
    "-f lavfi -i color=c=0x00FF00:s=32x24:r=10:d=0.3 -f lavfi -i sine=duration=1 -c:v mjpeg -c:a pcm_s16le";
// Red for 0.5 s, then blue, where only every third frame is stored (the
// others repeat the one before): frames 0, 3, 6 and 9 of ten.
constexpr const char* kDroppedFrames =
    "-f lavfi -i color=c=red:s=32x24:r=10:d=0.5 -f lavfi -i color=c=blue:s=32x24:r=10:d=0.5 "
    "-filter_complex \"[0][1]concat=n=2:v=1:a=0,select='not(mod(n\\,3))'\" -fps_mode passthrough "
    "-c:v rawvideo -pix_fmt bgr24";
// Pictures whose codec no decoder here knows: an MPEG-4 clip with its codec
// tag changed.
constexpr const char* kMpeg4 = "-f lavfi -i color=c=red:s=32x24:r=10:d=0.5 -c:v mpeg4";

// Runs ffmpeg through the shell, with -y to overwrite a clip of the same name without asking. The
// path stands in single quotes so that spaces in it do no harm. A failed ASSERT leaves only this
// function: the test is marked as failed, but the caller goes on.
void MakeClip(const fs::path& path, const char* inputs) {
    const std::string command = std::string("ffmpeg -v error -y ") + inputs + " '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A temporary folder (its name the prefix and the process id) holding
// clip.avi of two colours, the image cache's folder while the object lives;
// the cache is freed and the folder removed at its end.
class ClipFolder {
public:
    // The process id in the name keeps test programs running side by side out of each other's
    // folders.
    explicit ClipFolder(const char* prefix)
        : dir(fs::temp_directory_path() / (std::string(prefix) + "_" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        MakeClip(dir / "clip.avi", kTwoColours);
        // The folder is named to the cache after the cache is set up; from then on "clip.avi"
        // alone is enough to find the clip.
        XinImageCacheInit();
        XinImageCacheDirectorySet(dir.c_str());
    }
    ~ClipFolder() {
        // The cache is freed while its folder still exists, and only then are the files removed.
        XinImageCacheFree();
        fs::remove_all(dir);
    }
    // A copy would free the cache and remove the folder a second time when it ended.
    ClipFolder(const ClipFolder&) = delete;
    ClipFolder& operator=(const ClipFolder&) = delete;

    const fs::path dir;
};

TEST_F(XinTest, AnimationNeedsItsClipAndActiveXIsNotMade) {
    const ClipFolder clips("xin_clip");
    const fs::path& dir = clips.dir;

    XinWindow* record = nullptr;
    // A clip that is not found gives 0 and leaves the record null, so there is no half-made window
    // to clean up.
    EXPECT_EQ(XinAnimationCreate(&record, DocRecord(), "missing.avi", XiRect{0, 0, 20, 20}, true, 5, 0), 0u);
    EXPECT_EQ(record, nullptr);
    // The bare name is found in the cache's folder. The window is asked for hidden, which the
    // style check below relies on.
    ASSERT_EQ(XinAnimationCreate(&record, DocRecord(), "clip.avi", XiRect{0, 0, 20, 20}, false, 5, 9), 1u);
    EXPECT_EQ(record->kind, XinKindAnimation);
    EXPECT_EQ(record->control_id, 5);
    // The mask takes the visible bit, 0x10000000, and the three lowest bits. The result 7 means
    // the low bits are all set and the window is hidden.
    EXPECT_EQ(record->native->GetStyle() & 0x10000007, 0x7u);
    // Creation stores the full path it found, not the bare name it was given.
    EXPECT_EQ(static_cast<CXinAnimateWindow*>(record->native)->file_name, (dir / "clip.avi").string());

    // Starts as a non-null value to prove that the refused call clears it.
    XinWindow* host = reinterpret_cast<XinWindow*>(1);
    EXPECT_EQ(XinActiveXCreate(&host, nullptr), 0u);
    EXPECT_EQ(host, nullptr);
}

TEST_F(XinTest, WindowCreateHandsControlKindsToTheirCreators) {
    const ClipFolder clips("xin_kinds");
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
        // The order is top, left, bottom, right: 25 - 5 gives a height of 20 and 66 - 6 a width of
        // 60, the sizes checked below.
        XiRect rect{5, 6, 25, 66};
        XinWindowDef def{};
        def.kind = row.kind;
        def.style = row.style;
        // Has a bit above the low 16, so the check of control_id shows which kinds cut the id and
        // which keep it whole.
        def.id = 0x12345;
        def.rect = &rect;
        def.title = row.title;
        def.visible = 1;
        def.text_left = row.text_left;
        def.app_data = 77;
        def.parent = DocRecord();
        def.handler = xin_test::LoggingHandler;
        // A marker that is neither null nor a record, so an untouched pointer can be told from a
        // cleared one.
        XinWindow* record = reinterpret_cast<XinWindow*>(1);
        EXPECT_EQ(XinWindowCreate(&record, &def), row.made);
        if (!row.made) {
            // A failed creation may clear the pointer or leave it alone, depending on the kind.
            // Either way it must not be followed, so the row ends here.
            EXPECT_TRUE(record == nullptr || record == reinterpret_cast<XinWindow*>(1));
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, row.record_kind);
        // 0x50000000, the child and visible bits, is common to all these values; the rest belongs
        // to the kind and its options.
        EXPECT_EQ(record->native->GetStyle(), row.native_style);
        EXPECT_EQ(record->app_data, 77u);
        EXPECT_EQ(record->control_id, row.kind == 14 ? 0x12345 : 0x2345); // buttons keep the low 16 bits
        EXPECT_EQ(record->native->GetParent(), DocRecord()->native);
        // The rectangle is in screen coordinates, so only its width and height are compared, not
        // its place.
        plat::RECT r;
        plat::GetWindowRect(record->native->GetSafeHwnd(), &r);
        EXPECT_EQ(r.right - r.left, 60);
        EXPECT_EQ(r.bottom - r.top, 20);
    }
    // Kind 4 was created above, but with no rectangle the definition must be refused and not
    // followed into a null pointer.
    XinWindowDef no_rect{};
    no_rect.kind = 4;
    no_rect.parent = DocRecord();
    XinWindow* record = nullptr;
    EXPECT_EQ(XinWindowCreate(&record, &no_rect), 0);
}

TEST_F(XinTest, AMovedAnimationLeavesItsOldPlaceInTheFaceColour) {
    const ClipFolder clips("xin_move");
    struct Row {
        const char* name;
        uint32_t kind;
        const char* title;
        bool face;
    };
    // The push button is the counterpart: moved in the same way, it must not leave the face colour
    // behind.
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
        // Paints still waiting are done first; later they could cover the black that the checks
        // need.
        plat::PumpUntilIdle();
        plat::HDC dc = plat::GetDC(DocHwnd());
        plat::RECT all{0, 0, 100, 100};
        // Blackens the document directly on its device context, so that whatever the move paints
        // stands out.
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::BLACK_BRUSH)));
        const XinRect to{40, 40, 60, 60};
        // No messages are pumped between the move and the pixel checks, so the colour must be
        // painted within this call.
        XinWindowRectSet(record, &to);
        // (5, 5) lies in the old place, 0 to 20. Comparing two truth values lets one line demand
        // the face colour for the animation and its absence for the button.
        EXPECT_EQ(plat::GetPixel(dc, 5, 5) == plat::GetSysColor(plat::COLOR_BTNFACE), row.face);
        // (30, 30) lies between the old place, which ends at 20, and the new one, which starts at
        // 40, so it must still be black.
        EXPECT_EQ(plat::GetPixel(dc, 30, 30), plat::RGB(0, 0, 0)); // outside the old place
        plat::ReleaseDC(DocHwnd(), dc);
        plat::RECT moved;
        plat::GetWindowRect(record->native->GetSafeHwnd(), &moved);
        plat::POINT origin{0, 0};
        // The window's rectangle is in screen coordinates; taking off the document's client origin
        // gives the place within the document, 40 and 40.
        plat::ClientToScreen(DocHwnd(), &origin);
        EXPECT_EQ(moved.left - origin.x, 40);
        EXPECT_EQ(moved.top - origin.y, 40);
    }
}

// An animation window in the document window, its clips in a folder of the
// image search, every message dialog answered and remembered.
class AnimationTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        dir = fs::temp_directory_path() / ("xin_play_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        XinImageCacheInit();
        XinImageCacheDirectorySet(dir.c_str());
        // Only the title of a message dialog is kept, and it carries the whole text the tests
        // search. The lambda holds this fixture's address, so TearDown must take it out again.
        plat::SetTestAnswerer([this](const plat::TestQuestion& q) {
            if (q.kind == plat::TestQuestionKind::kMessage)
                messages.push_back(q.title);
            return std::string();
        });
    }
    void TearDown() override {
        plat::SetTestAnswerer({});
        // Some tests switch the silent device on. It is switched off here whether or not this one
        // did, so the next test starts without a sound device.
        plat::SetTestSilentWaveOut(false);
        XinImageCacheFree();
        fs::remove_all(dir);
        XinTest::TearDown();
    }
    // Makes a visible animation window, or returns null if the clip cannot be used. Messages are
    // pumped before returning, so first paints are over when the test starts.
    XinWindow* Create(const char* clip, const XiRect& rect) {
        XinWindow* record = nullptr;
        if (XinAnimationCreate(&record, DocRecord(), clip, rect, true, 5, 0) != 1)
            return nullptr;
        plat::PumpUntilIdle();
        return record;
    }
    // The cast is unchecked: the record must be one that Create returned.
    static CXinAnimateWindow* Window(XinWindow* record) {
        return static_cast<CXinAnimateWindow*>(record->native);
    }
    // Reads what is on the window now, in client coordinates, without asking for a repaint.
    static plat::COLORREF Pixel(XinWindow* record, int x, int y) {
        plat::HWND hwnd = record->native->GetSafeHwnd();
        plat::HDC dc = plat::GetDC(hwnd);
        const plat::COLORREF colour = plat::GetPixel(dc, x, y);
        plat::ReleaseDC(hwnd, dc);
        return colour;
    }
    // The clips' colours pass through a YUV conversion: near enough.
    static bool Near(plat::COLORREF colour, int r, int g, int b) {
        // Allows 16 either way in each channel, so a red read as 240 passes for 255. A COLORREF
        // has red in its low byte, then green, then blue.
        auto close = [](int a, int e) { return a >= e - 16 && a <= e + 16; };
        return close(colour & 0xFF, r) && close((colour >> 8) & 0xFF, g) && close((colour >> 16) & 0xFF, b);
    }
    // Wipes the window behind its back. A colour seen afterwards must come from a new drawing, and
    // black that stays proves nothing was drawn. 200 by 200 covers each window used here.
    static void Blacken(XinWindow* record) {
        plat::HWND hwnd = record->native->GetSafeHwnd();
        plat::HDC dc = plat::GetDC(hwnd);
        plat::RECT all{0, 0, 200, 200};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::BLACK_BRUSH)));
        plat::ReleaseDC(hwnd, dc);
    }
    // Moves the clock on in steps of 50 ms, letting the timers and the
    // device's messages run after each.
    static void Run(int ms) {
        // The time is rounded up to whole steps: 120 would move the clock 150 ms. One large jump
        // would let the timer act once where playback needs several ticks.
        for (int t = 0; t < ms; t += 50) {
            plat::AdvanceClock(50);
            plat::PumpUntilIdle();
        }
    }

    fs::path dir;
    std::vector<std::string> messages;
};

TEST_F(AnimationTest, FramesFollowTheClockAndStretchToTheWindow) {
    MakeClip(dir / "colours.avi", kTwoColours);
    // 48 high and 64 wide, twice the clip's size each way, so a pixel near the lower right corner
    // is coloured only if the frame is stretched.
    XinWindow* record = Create("colours.avi", XiRect{0, 0, 48, 64});
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(XinAnimationPlay(record, nullptr, false), 1);
    EXPECT_EQ(Window(record)->timer, CXinAnimateWindow::kTimerId);
    Run(100);
    EXPECT_TRUE(Near(Pixel(record, 1, 1), 255, 0, 0));
    EXPECT_TRUE(Near(Pixel(record, 62, 46), 255, 0, 0)); // 32 x 24 stretched to 64 x 48
    // 700 ms in all at 100 ms a frame makes frame 7 due; blue starts with frame 5.
    Run(600);
    EXPECT_EQ(Window(record)->player.Frame(), 7);
    EXPECT_TRUE(Near(Pixel(record, 62, 46), 0, 0, 255));

    const XinRect bigger{0, 0, 80, 100};
    // The window grows to 100 by 80 while the clip plays on.
    XinWindowRectSet(record, &bigger);
    Blacken(record);
    // At 750 ms frame 7 is still due, so the picture must be drawn again at the new size although
    // the frame has not changed. The corner lies outside the old window.
    Run(50);
    EXPECT_TRUE(Near(Pixel(record, 98, 78), 0, 0, 255));

    Run(500); // past the end: the first frame again, and the timer goes
    EXPECT_FALSE(Window(record)->player.Playing());
    EXPECT_TRUE(Near(Pixel(record, 98, 78), 255, 0, 0));
    EXPECT_EQ(Window(record)->timer, 0u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(AnimationTest, DroppedFramesRepeatThePictureBeforeAndKeepTheClipsLength) {
    MakeClip(dir / "gaps.avi", kDroppedFrames);
    XinWindow* record = Create("gaps.avi", XiRect{0, 0, 24, 32});
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(XinAnimationPlay(record, nullptr, false), 1);
    // A reference into the window object, good only while the window lives.
    const XinAviPlayer& player = Window(record)->player;
    struct Step {
        // The steps add up: the checks fall at 100, 500, 700 and 900 ms, where frames 1, 5, 7 and
        // 9 are due.
        int ms;    // the clock moved on by
        int frame; // the frame due
        bool red;
    };
    // At 0.5 s frame 5 is due: frame 3's red picture stands for it.
    for (const Step step :
         {Step{100, 1, true}, Step{400, 5, true}, Step{200, 7, false}, Step{200, 9, false}}) {
        SCOPED_TRACE(step.frame);
        Run(step.ms);
        // Four stored pictures at 100 ms each would end at 400 ms, so playing on at 500 ms shows
        // that the length counts the dropped frames.
        EXPECT_TRUE(player.Playing());
        EXPECT_EQ(player.Frame(), step.frame);
        // Frame 7 is not stored either: the picture of frame 6, already blue, stands for it.
        EXPECT_TRUE(step.red ? Near(Pixel(record, 10, 10), 255, 0, 0)
                             : Near(Pixel(record, 10, 10), 0, 0, 255));
    }
    Run(200);
    EXPECT_FALSE(player.Playing()); // the end is the tenth frame's, not the fourth stored one's
}

TEST_F(AnimationTest, StopKeepsTheFrameAndOnlyAnimationWindowsPlay) {
    MakeClip(dir / "colours.avi", kTwoColours);
    MakeClip(dir / "green.avi", kShortVideoLongSound);
    XinWindow* record = Create("colours.avi", XiRect{0, 0, 24, 32});
    ASSERT_NE(record, nullptr);
    // The document's record is of another kind, so playing it must be refused and not cast to an
    // animation window.
    EXPECT_EQ(XinAnimationPlay(DocRecord(), nullptr, false), 0);
    XinAnimationStop(DocRecord()); // not an animation: left alone

    ASSERT_EQ(XinAnimationPlay(record, nullptr, true), 1);
    Run(700);
    // Stopped at 700 ms. Unlike running to the end, which goes back to the first frame, this keeps
    // frame 7.
    XinAnimationStop(record);
    EXPECT_EQ(Window(record)->timer, 0u);
    EXPECT_FALSE(Window(record)->player.Playing());
    EXPECT_EQ(Window(record)->player.Frame(), 7);
    Run(200); // nothing ticks now

    // Another file named: it is opened, then played.
    ASSERT_EQ(XinAnimationPlay(record, "green.avi", false), 1);
    // A file named to the play call is stored as given, without the folder that creation adds.
    EXPECT_EQ(Window(record)->file_name, "green.avi");
    // The green pictures last 300 ms, so the clip is still playing at this point.
    Run(100);
    EXPECT_TRUE(Near(Pixel(record, 30, 20), 0, 255, 0));
}

TEST_F(AnimationTest, ASoundOnlyClipPlaysItsSoundAndNoFrames) {
    // Must be on before playing starts, or there is no device to take the sound.
    plat::SetTestSilentWaveOut(true);
    MakeClip(dir / "tone.avi", kSoundOnly);
    XinWindow* record = Create("tone.avi", XiRect{0, 0, 30, 40});
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(Window(record)->player.HasVideo());
    // The two pixel checks below expect this black to stay, which proves that a clip without
    // pictures draws nothing.
    Blacken(record);
    ASSERT_EQ(XinAnimationPlay(record, nullptr, false), 1);
    EXPECT_TRUE(Window(record)->player.AudioPlaying());
    Run(100);
    EXPECT_EQ(Pixel(record, 5, 5), plat::RGB(0, 0, 0));
    EXPECT_TRUE(Window(record)->player.AudioPlaying());
    // 900 ms in all against a tone of 500 ms, leaving time for the sound already handed to the
    // device to run out.
    Run(800); // the ring is played out and the device closed
    EXPECT_FALSE(Window(record)->player.AudioPlaying());
    EXPECT_EQ(Pixel(record, 5, 5), plat::RGB(0, 0, 0));
    EXPECT_TRUE(messages.empty());
}

TEST_F(AnimationTest, ALoopStartsAgainOnlyOnceTheLongerSoundHasEnded) {
    plat::SetTestSilentWaveOut(true);
    MakeClip(dir / "green.avi", kShortVideoLongSound);
    struct Row {
        const char* name;
        bool loop;
    };
    for (const Row row : {Row{"loop", true}, Row{"once", false}}) {
        SCOPED_TRACE(row.name);
        XinWindow* record = Create("green.avi", XiRect{0, 0, 24, 32});
        ASSERT_NE(record, nullptr);
        const XinAviPlayer& player = Window(record)->player;
        ASSERT_EQ(XinAnimationPlay(record, nullptr, row.loop), 1);
        // The pictures last 300 ms and the sound 1000 ms, so at 500 ms the player must be back at
        // frame 0 and waiting, whether it loops or not.
        Run(500); // the pictures have ended, the sound goes on
        EXPECT_FALSE(player.Playing());
        EXPECT_EQ(player.Frame(), 0);
        EXPECT_TRUE(player.AudioPlaying());
        // -1 means no restart seen; the loop below uses it to stop at the first one.
        int restarted_at = -1;
        for (int t = 500; t < 1600 && restarted_at < 0; t += 50) {
            Run(50);
            // The clock has already moved, so the time noted is t + 50. The search runs to 1600
            // ms, well past the end of the sound.
            if (player.Playing())
                restarted_at = t + 50;
        }
        if (row.loop) {
            // A restart at the end of the pictures would come far earlier; 1000 ms is the length
            // of the sound.
            EXPECT_GE(restarted_at, 1000);
            EXPECT_TRUE(player.AudioPlaying()); // the sound starts again too
        } else {
            EXPECT_EQ(restarted_at, -1);
            EXPECT_FALSE(player.AudioPlaying());
            EXPECT_EQ(Window(record)->timer, 0u);
        }
        // Ends the first row's window with its timer and sound before the second row moves the
        // same clock.
        XinWindowDestroy(record);
        plat::PumpUntilIdle();
    }
}

TEST_F(AnimationTest, WithoutASoundDeviceThePicturesPlayOnSilently) {
    MakeClip(dir / "green.avi", kShortVideoLongSound);
    XinWindow* record = Create("green.avi", XiRect{0, 0, 24, 32});
    ASSERT_NE(record, nullptr);
    // The silent device is left off here, so the sound cannot be opened. Playing must still report
    // success, since the pictures do not depend on it.
    ASSERT_EQ(XinAnimationPlay(record, nullptr, false), 1);
    Run(100);
    EXPECT_TRUE(Window(record)->player.Playing());
    EXPECT_TRUE(Near(Pixel(record, 10, 10), 0, 255, 0));
    EXPECT_TRUE(messages.empty()); // a missing device is not reported
}

TEST_F(AnimationTest, AClipThatCannotBeOpenedIsReportedAndMakesNoWindow) {
    // Four bytes, the start of an AVI file and nothing more: the file is found but cannot be read
    // as a clip.
    std::ofstream(dir / "damaged.avi") << "RIFF";
    MakeClip(dir / "mpeg4.avi", kMpeg4);
    {
        // The inner block closes both streams, so the changed bytes are on the disk before the
        // rows open the file.
        std::ifstream in(dir / "mpeg4.avi", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The new tag is as long as the old, so no size or offset within the file shifts and only
        // the codec is unknown. Each search goes on from the last place, where the replaced tag no
        // longer matches.
        for (size_t at = bytes.find("FMP4"); at != std::string::npos; at = bytes.find("FMP4", at))
            bytes.replace(at, 4, "ZZZZ");
        std::ofstream(dir / "unknown.avi", std::ios::binary) << bytes;
    }
    struct Row {
        const char* name;
        const char* clip;
        const char* line; // "" when nothing is reported
    };
    const Row rows[] = {
        {"damaged", "damaged.avi", "indicating a corrupt file or an unrecognized format."},
        {"codec without a decoder", "unknown.avi", "indicating a corrupt file or an unrecognized format."},
        {"not found", "missing.avi", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list belongs to the fixture, so each row clears it to count its own messages.
        messages.clear();
        EXPECT_EQ(Create(row.clip, XiRect{0, 0, 20, 20}), nullptr);
        // A file that is not found makes no window either, but silently; only a file that was
        // found and could not be opened is reported.
        if (!*row.line) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // message begins.
        EXPECT_EQ(messages[0].rfind("AVI Error!", 0), 0u) << messages[0];
        // The message gives the full path, although only the bare name was passed in.
        EXPECT_NE(messages[0].find("Filename: " + (dir / row.clip).string()), std::string::npos)
            << messages[0];
        EXPECT_NE(messages[0].find(row.line), std::string::npos) << messages[0];
    }
}

// Closing the document ends its animation inside the document's own
// destruction (with the application's destroy step installed, as at start):
// the animation window outlives its record for a while and must not read
// the freed record when it finally goes.
TEST_F(AnimationTest, ClosingTheDocumentEndsItsPlayingAnimation) {
    // The destroy step is one setting for the whole process; the former one is kept and put back
    // at the end.
    const XinWindowDestroyFn before = XinWindowDestroyFnSet(XinWindowDestroy);
    MakeClip(dir / "colours.avi", kTwoColours);
    XinWindow* record = Create("colours.avi", XiRect{0, 0, 24, 32});
    ASSERT_NE(record, nullptr);
    // Played as a loop, so the clip cannot end by itself before the document is closed.
    ASSERT_EQ(XinAnimationPlay(record, nullptr, true), 1);
    Run(100);
    // Both handles are taken beforehand, because the records they come from are gone after the
    // destruction.
    const plat::HWND animation = record->native->GetSafeHwnd();
    const plat::HWND document = DocHwnd();
    // Destroys the native window directly, so the animation ends as a child of it and not through
    // a call for its own record.
    plat::DestroyWindow(document);
    plat::PumpUntilIdle();
    EXPECT_FALSE(plat::IsWindow(animation));
    EXPECT_FALSE(plat::IsWindow(document));
    XinWindowDestroyFnSet(before);
}

TEST_F(AnimationTest, SizeQueryAnswersTheFrameSizeOrTheFileError) {
    MakeClip(dir / "colours.avi", kTwoColours);
    MakeClip(dir / "tone.avi", kSoundOnly);
    std::ofstream(dir / "damaged.avi") << "RIFF";
    struct Row {
        const char* name;
        const char* clip;
        int32_t result;
        int32_t width, height;
    };
    const Row rows[] = {
        {"pictures", "colours.avi", 0, 32, 24},
        {"sound only", "tone.avi", 0, 0, 0},
        {"damaged", "damaged.avi", plat::AVIERR_BADFORMAT, -1, -1},
        {"missing", "missing.avi", plat::AVIERR_FILEOPEN, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both start at -1, which tells a failed query, leaving them alone, from a clip with sound
        // only, which succeeds and answers 0 by 0.
        int32_t w = -1, h = -1;
        // Takes the full path, and the result tells a missing file from a damaged one by its error
        // code.
        EXPECT_EQ(XinAviSizeGet((dir / row.clip).c_str(), &w, &h), row.result);
        EXPECT_EQ(w, row.width);
        EXPECT_EQ(h, row.height);
    }
    // The window has no size at all, so the 32 by 24 below can only come from the clip.
    XinWindow* record = Create("colours.avi", XiRect{0, 0, 0, 0});
    ASSERT_NE(record, nullptr);
    int32_t w = 0, h = 0;
    Window(record)->SizeGet(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
}

} // namespace
