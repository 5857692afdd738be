#pragma once

#include <cstdint>

#include "platform/window/win_types.h"

// The wave-out device over Qt Multimedia's audio output: PCM buffers are
// queued with waveOutWrite and played in order; each buffer that has been
// played is marked WHDR_DONE and handed back to the callback window as MM_WOM_DONE (wparam the device, lparam
// the header), posted to the window's queue. GUI thread only.
//
// Without a sound device, waveOutOpen answers MMSYSERR_NODRIVER, unless a
// test has switched on the silent device, which plays nothing but takes as
// long over each buffer as its samples last.
namespace plat {

using MMRESULT = UINT;
struct WaveOut;
using HWAVEOUT = WaveOut*;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD WHDR_DONE = 0x1;
constexpr DWORD WHDR_PREPARED = 0x2;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEFORMATEX {
    WORD wFormatTag = WAVE_FORMAT_PCM;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};

struct WAVEHDR {
    char* lpData = nullptr;
    DWORD dwBufferLength = 0; // the bytes to play
    DWORD dwBytesRecorded = 0;
    uintptr_t dwUser = 0;
    DWORD dwFlags = 0;
    DWORD dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    uintptr_t reserved = 0;
};

// Opens the device for 8- or 16-bit PCM of 1 or 2 channels; WAVERR_BADFORMAT
// for another format, MMSYSERR_NODRIVER without a device.
MMRESULT waveOutOpen(HWAVEOUT* out, UINT device, const WAVEFORMATEX* format, uintptr_t callback,
                     uintptr_t instance, DWORD flags);
// Hands every queued buffer back and closes; WAVERR_STILLPLAYING while
// buffers are queued (waveOutReset first).
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
// WAVERR_STILLPLAYING for a queued buffer.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
// Queues a prepared buffer (WAVERR_UNPREPARED otherwise).
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Stops playing and marks every queued buffer done (no message is posted
// for them: the caller frees them at once).
MMRESULT waveOutReset(HWAVEOUT device);

// Milliseconds since an arbitrary start: the platform's clock (which a
// test's clock moves).
DWORD timeGetTime();

// Tests: a silent device stands in for the missing sound device.
void SetTestSilentWaveOut(bool on);

} // namespace plat
