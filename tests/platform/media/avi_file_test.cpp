/*
 * Makes small AVI clips with the ffmpeg program and reads them back through the AVIFile calls,
 * once for pictures and once for sound. Each test opens the file, takes a stream from it, checks
 * the stream's length and time conversions, and then reads frames or samples. File, stream and
 * frame reader share one reference count, so the numbers that the release calls return are part of
 * what is tested.
 */
#include "platform/media/avi_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/wave_out.h"
#include "tests/platform/os/test_folder.h"

namespace plat::testing {
namespace {

namespace fs = std::filesystem;

class AviFileTest : public ::testing::Test {
protected:
    // Writes a clip with ffmpeg from its inputs and codec options.
    std::string Clip(const char* name, const std::string& inputs) {
        const std::string path = (folder_ / name).string();
        const std::string command = "ffmpeg -v error -y " + inputs + " '" + path + "'";
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed command is
        // only recorded here. The path is returned anyway, and the caller's ASSERT on AVIFileOpen
        // ends the test.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    // The red and blue of a frame's first pixel (rows of blue, green, red, unused).
    static std::pair<int, int> RedBlue(const BITMAPINFOHEADER* dib) {
        // The pixels follow the header directly, with no colour table between them, so biSize is
        // the offset of the first row.
        const auto* bits = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
        return {bits[2], bits[0]};
    }
    TestFolder folder_{"avi_file_"};
};

// MPEG-4 with a key frame every fourth frame: a frame before the last one
// decoded, or past the next key frame, makes the decoder start again from
// the key frame before it.
TEST_F(AviFileTest, FramesAreDecodedInAnyOrderFromTheirKeyFrames) {
    // Half a second at 10 frames a second gives five red frames, 0 to 4, followed by five blue
    // ones, 5 to 9.
    const std::string path = Clip(
        "keys.avi", "-f lavfi -i color=c=red:s=32x24:r=10:d=0.5 -f lavfi -i color=c=blue:s=32x24:r=10:d=0.5 "
                    "-filter_complex '[0][1]concat=n=2:v=1:a=0' -c:v mpeg4 -g 4 -bf 0 -q:v 2");
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
    PAVISTREAM none = nullptr;
    EXPECT_EQ(AVIFileGetStream(file, &none, streamtypeAUDIO, 0), AVIERR_NODATA);
    EXPECT_EQ(AVIStreamLength(video), 10);
    EXPECT_EQ(AVIStreamSampleToTime(video, 10), 1000);
    // At 100 ms a frame, 750 ms falls within frame 7, so the result is rounded down. 1000 ms would
    // be frame 10, one past the last, and gives -1, although the opposite conversion accepts 10 as
    // the end of the stream.
    EXPECT_EQ(AVIStreamTimeToSample(video, 750), 7);
    EXPECT_EQ(AVIStreamTimeToSample(video, 1000), -1);
    PGETFRAME frames = AVIStreamGetFrameOpen(video, nullptr);
    ASSERT_NE(frames, nullptr);
    struct Step {
        LONG frame;
        bool red;
    };
    // Frame 7 is reached from a fresh start, 2 goes back, 3 follows directly, 9 jumps ahead and 0
    // returns to the beginning. A decoder that merely ran on would show the wrong colour in some
    // of these steps.
    for (const Step step : {Step{7, false}, Step{2, true}, Step{3, true}, Step{9, false}, Step{0, true}}) {
        SCOPED_TRACE(step.frame);
        const BITMAPINFOHEADER* dib = AVIStreamGetFrame(frames, step.frame);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->biWidth, 32);
        // A negative height marks a picture stored from the top row down, so the first pixel in
        // memory is the top left one.
        EXPECT_EQ(dib->biHeight, -24);
        const auto [red, blue] = RedBlue(dib);
        // The codec is lossy, so the colours are held to wide limits and not to exactly 255 and 0.
        EXPECT_EQ(red > 200 && blue < 60, step.red) << red << " " << blue;
        EXPECT_EQ(blue > 200 && red < 60, !step.red) << red << " " << blue;
    }
    EXPECT_EQ(AVIStreamGetFrame(frames, 10), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(frames, -1), nullptr);
    // Each handle holds the file: it goes with the last one.
    EXPECT_EQ(AVIFileRelease(file), 2u);
    EXPECT_EQ(AVIStreamGetFrameClose(frames), AVIERR_OK);
    EXPECT_EQ(AVIStreamRelease(video), 0u);
}

TEST_F(AviFileTest, SoundIsReadAsSixteenBitSamplesUpToItsEnd) {
    const std::string path =
        Clip("tone.avi", "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -c:a pcm_u8");
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    AVIFILEINFO info;
    ASSERT_EQ(AVIFileInfo(file, &info, sizeof(info)), AVIERR_OK);
    EXPECT_EQ(info.dwWidth, 0u);
    PAVISTREAM audio = nullptr;
    // A type of 0 asks for the first stream of whatever kind, which is the sound in this clip.
    ASSERT_EQ(AVIFileGetStream(file, &audio, 0, 0), AVIERR_OK);
    AVISTREAMINFO stream;
    ASSERT_EQ(AVIStreamInfo(audio, &stream, sizeof(stream)), AVIERR_OK);
    EXPECT_EQ(stream.fccType, streamtypeAUDIO);
    EXPECT_EQ(stream.dwSampleSize, 2u); // 8-bit sound comes as 16-bit
    EXPECT_EQ(stream.dwRate, 8000u);
    EXPECT_EQ(AVIStreamLength(audio), 4000);
    EXPECT_EQ(AVIStreamSampleToTime(audio, 2000), 250);
    EXPECT_EQ(AVIStreamGetFrameOpen(audio, nullptr), nullptr);

    LONG size = 0;
    // With no buffer the call only reports the size of the format, which the second call then
    // passes in as its room.
    ASSERT_EQ(AVIStreamReadFormat(audio, 0, nullptr, &size), AVIERR_OK);
    WAVEFORMATEX format;
    ASSERT_EQ(AVIStreamReadFormat(audio, 0, &format, &size), AVIERR_OK);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nAvgBytesPerSec, 16000u);

    struct Row {
        const char* name;
        // The room is counted in bytes, the other values in samples of two bytes.
        LONG start, samples, room;
        LONG read;
    };
    // A room of 51 bytes holds 25 whole samples, and the odd byte stays unused. From 3990 only 10
    // of the 4000 samples are left, and a read at 4000 succeeds with none.
    const Row rows[] = {
        {"within", 0, 100, 1000, 100},
        {"cut by the room", 0, 100, 51, 25},
        {"cut by the end", 3990, 100, 1000, 10},
        {"at the end", 4000, 100, 1000, 0},
    };
    std::vector<char> buffer(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both start at -1, so a call that leaves them unset cannot pass for a read of 0.
        LONG bytes = -1, samples = -1;
        EXPECT_EQ(AVIStreamRead(audio, row.start, row.samples, buffer.data(), row.room, &bytes, &samples),
                  AVIERR_OK);
        EXPECT_EQ(samples, row.read);
        EXPECT_EQ(bytes, row.read * 2);
    }
    AVIStreamRelease(audio);
    EXPECT_EQ(AVIFileRelease(file), 0u);
}

} // namespace
} // namespace plat::testing
