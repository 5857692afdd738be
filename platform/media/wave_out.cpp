#include "platform/media/wave_out.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/media/audio_calls.h"
#include "platform/window/message_queue.h"

namespace plat {

namespace {

bool g_silent = false;

// The silent devices' timers (on the platform's clock, so that a test's
// clock moves them) and the device each one times.
std::map<uintptr_t, WaveOut*>& SilentTimers() {
    static std::map<uintptr_t, WaveOut*> timers;
    return timers;
}

void SilentTick(HWND, UINT, uintptr_t id, DWORD);

} // namespace

// An open device. The queue holds the written buffers in order; offset is
// how much of the front one has gone to the output. States: playing or
// paused, with or without buffers queued.
struct WaveOut {
    HWND window = nullptr;
    WAVEFORMATEX format;
    std::deque<WAVEHDR*> queue;
    size_t offset = 0;
    bool paused = false;
    const QnAudioCalls* audio = nullptr; // the audio module's calls, null for the silent device
    QnAudioSink* sink = nullptr;         // the module's output, pulling from Pull; null for the silent device
    uintptr_t clock = 0;                 // the silent device's timer of the front buffer, 0 none

    // The front buffer has been played: it goes back to the window.
    void FrontDone() {
        WAVEHDR* header = queue.front();
        queue.pop_front();
        offset = 0;
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (window)
            PostMessage(window, MM_WOM_DONE, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(header));
    }
    void Kick();
    void StopClock() {
        if (!clock)
            return;
        KillTimer(nullptr, clock);
        SilentTimers().erase(clock);
        clock = 0;
    }
};

namespace {

// Hands the queued buffers to the sink as it asks for data.
int64_t Pull(void* feed, char* data, int64_t size) {
    WaveOut* device = static_cast<WaveOut*>(feed);
    int64_t given = 0;
    while (given < size && !device->queue.empty()) {
        WAVEHDR* front = device->queue.front();
        const size_t left = front->dwBufferLength - device->offset;
        const size_t n = std::min<size_t>(left, static_cast<size_t>(size - given));
        std::memcpy(data + given, front->lpData + device->offset, n);
        given += static_cast<int64_t>(n);
        device->offset += n;
        if (device->offset >= front->dwBufferLength)
            device->FrontDone();
    }
    return given;
}

int64_t Available(void* feed) {
    const WaveOut* device = static_cast<const WaveOut*>(feed);
    int64_t n = 0;
    for (const WAVEHDR* h : device->queue)
        n += h->dwBufferLength;
    return n - static_cast<int64_t>(device->offset);
}

} // namespace

void WaveOut::Kick() {
    if (paused || queue.empty())
        return;
    if (sink) {
        // An idle sink (it ran out of buffers) keeps asking for data by
        // itself; only a stopped one is started.
        if (audio->sink_state(sink) == kQnAudioStopped)
            audio->sink_start(sink);
        return;
    }
    if (clock)
        return;
    const DWORD rate = format.nAvgBytesPerSec ? format.nAvgBytesPerSec : 1;
    const int64_t ms = static_cast<int64_t>(queue.front()->dwBufferLength) * 1000 / rate;
    clock = SetTimer(nullptr, 0, static_cast<UINT>(std::max<int64_t>(ms, 1)), SilentTick);
    SilentTimers()[clock] = this;
}

namespace {

void SilentTick(HWND, UINT, uintptr_t id, DWORD) {
    auto it = SilentTimers().find(id);
    if (it == SilentTimers().end())
        return;
    WaveOut* device = it->second;
    device->StopClock();
    if (device->queue.empty())
        return;
    device->FrontDone();
    device->Kick();
}

} // namespace

MMRESULT waveOutOpen(HWAVEOUT* out, UINT device, const WAVEFORMATEX* format, uintptr_t callback,
                     uintptr_t instance, DWORD flags) {
    (void)instance;
    if (!out || !format)
        return MMSYSERR_INVALPARAM;
    *out = nullptr;
    if (device != WAVE_MAPPER && device != 0)
        return MMSYSERR_BADDEVICEID;
    if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels < 1 || format->nChannels > 2 ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16) || format->nSamplesPerSec == 0)
        return WAVERR_BADFORMAT;
    auto wave = std::make_unique<WaveOut>();
    wave->format = *format;
    wave->window = (flags & CALLBACK_WINDOW) ? reinterpret_cast<HWND>(callback) : nullptr;
    if (!g_silent) {
        const QnAudioCalls* audio = LoadAudio();
        if (!audio)
            return MMSYSERR_NODRIVER;
        int32_t error = kQnAudioOpened;
        wave->sink = audio->sink_open(static_cast<int32_t>(format->nSamplesPerSec), format->nChannels,
                                      format->wBitsPerSample, Pull, Available, wave.get(), &error);
        if (!wave->sink)
            return error == kQnAudioBadFormat ? WAVERR_BADFORMAT : MMSYSERR_NODRIVER;
        wave->audio = audio;
    }
    *out = wave.release();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    WaveOut* w = device;
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!w->queue.empty())
        return WAVERR_STILLPLAYING;
    if (w->sink) {
        w->audio->sink_stop(w->sink);
        w->audio->sink_close(w->sink);
    }
    w->StopClock();
    delete w;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size) {
    WaveOut* w = device;
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    w->queue.push_back(header);
    w->Kick();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
    WaveOut* w = device;
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->paused = true;
    if (w->sink && w->audio->sink_state(w->sink) == kQnAudioActive)
        w->audio->sink_suspend(w->sink);
    w->StopClock();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
    WaveOut* w = device;
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->paused = false;
    if (w->sink && w->audio->sink_state(w->sink) == kQnAudioSuspended)
        w->audio->sink_resume(w->sink);
    w->Kick();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    WaveOut* w = device;
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (w->sink)
        w->audio->sink_reset(w->sink);
    w->StopClock();
    // The buffers are marked done without a message each: the caller
    // unprepares and frees them right after, and a late message would be
    // counted against the next play's ring.
    for (WAVEHDR* header : w->queue)
        header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    w->queue.clear();
    w->offset = 0;
    return MMSYSERR_NOERROR;
}

DWORD timeGetTime() {
    return GetTickCount();
}

void SetTestSilentWaveOut(bool on) {
    g_silent = on;
}

} // namespace plat
