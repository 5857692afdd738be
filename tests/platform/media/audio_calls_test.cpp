#include "platform/media/audio_calls.h"

#include <gtest/gtest.h>

#include "platform/media/sound.h"
#include "platform/media/wave_out.h"

namespace {

// The audio module is built beside the programs and found at the first sound:
// a build that leaves it out, or a loader that looks in the wrong place,
// silences every sound of every project without another sign.
TEST(AudioModule, LoadsOnFirstUseWithEveryCall) {
    const QnAudioCalls* audio = plat::LoadAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->version, plat::kQnAudioVersion);
    EXPECT_EQ(plat::LoadedAudio(), audio);
    EXPECT_EQ(plat::LoadAudio(), audio) << "loaded once and kept";
    const void* calls[] = {
        reinterpret_cast<const void*>(audio->has_output),   reinterpret_cast<const void*>(audio->sound_play),
        reinterpret_cast<const void*>(audio->sound_stop),   reinterpret_cast<const void*>(audio->sink_open),
        reinterpret_cast<const void*>(audio->sink_state),   reinterpret_cast<const void*>(audio->sink_start),
        reinterpret_cast<const void*>(audio->sink_suspend), reinterpret_cast<const void*>(audio->sink_resume),
        reinterpret_cast<const void*>(audio->sink_reset),   reinterpret_cast<const void*>(audio->sink_stop),
        reinterpret_cast<const void*>(audio->sink_close)};
    for (const void* call : calls)
        EXPECT_NE(call, nullptr);
}

// Through the module, a wave-out device either opens and closes cleanly or
// answers that there is no driver (a machine without a sound server) or that
// the device cannot play the format: never a crash, never a half-open device.
TEST(AudioModule, WaveOutOpensOrAnswersNoDriver) {
    plat::SetTestSilentWaveOut(false);
    plat::WAVEFORMATEX format;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 1;
    format.nAvgBytesPerSec = 8000;
    plat::HWAVEOUT device = nullptr;
    const plat::MMRESULT opened = plat::waveOutOpen(&device, plat::WAVE_MAPPER, &format, 0, 0, 0);
    if (opened == plat::MMSYSERR_NODRIVER || opened == plat::WAVERR_BADFORMAT) {
        EXPECT_EQ(device, nullptr);
        return;
    }
    ASSERT_EQ(opened, plat::MMSYSERR_NOERROR);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(plat::waveOutClose(device), plat::MMSYSERR_NOERROR);
}

} // namespace
