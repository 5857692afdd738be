/*
 * Plays AVI clips in child windows and reads the frame size of a clip. A CXinAnimateWindow turns
 * window messages into player calls: the timer ticks and draws, WM_PAINT redraws, and MM_WOM_DONE
 * refills the sound ring. The player keeps video and sound apart: video is chosen from the
 * milliseconds since Play, sound is counted in samples and paced by the device. The XinAnimation
 * functions reach the window through its XinWindow record, which must be of kind XinKindAnimation.
 */
#include "xin/animation.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"
#include "xin/small.h"

using namespace plat;

namespace {

constexpr DWORD kAnimateStyle = 0x7; // centred, transparent, plays at once
constexpr UINT kAnimationWindowId = 0xFFFF;
constexpr int32_t kAudioBufferSmall = 0x4000;
constexpr int32_t kAudioBufferMemory = 999;

struct ErrorLine {
    // Holds both the negative HRESULT values of the file calls and the small positive results of
    // the wave calls, hence a signed type for all.
    int32_t code;
    const char* text;
};

// The line of an error report for each code the file and device calls give.
constexpr ErrorLine kErrorLines[] = {
    {AVIERR_BADFORMAT, "The file couldn\x92t be read, indicating a corrupt file or an unrecognized format."},
    {AVIERR_MEMORY, "The file could not be opened because of insufficient memory."},
    {AVIERR_FILEREAD, "A disk error occurred while reading the file."},
    {AVIERR_FILEOPEN, "A disk error occurred while opening the file."},
    {AVIERR_NODATA, "No stream data found."},
    {REGDB_E_CLASSNOTREG, "According to the registry, the type of file specified in AVIFileOpen\n"
                          "does not have a handler to process it."},
    {kAudioBufferSmall, "Audio buffer size too small."},
    {kAudioBufferMemory, "Audio buffer memory could not be allocated."},
    {static_cast<int32_t>(MMSYSERR_BADDEVICEID), "Specified audio device identifier is out of range."},
    {static_cast<int32_t>(MMSYSERR_ALLOCATED), "Specified audio resource is already allocated."},
    {static_cast<int32_t>(MMSYSERR_INVALHANDLE), "Specified audio device handle is invalid."},
    {static_cast<int32_t>(MMSYSERR_NODRIVER), "No audio device driver is present."},
    {static_cast<int32_t>(MMSYSERR_NOMEM), "Unable to allocate or lock audio memory."},
    {static_cast<int32_t>(WAVERR_BADFORMAT), "Attempted to open with an unsupported waveform-audio format."},
    {static_cast<int32_t>(WAVERR_UNPREPARED), "The audio data block parameter hasn\x92t been prepared."},
    {static_cast<int32_t>(WAVERR_SYNC),
     "The audio device is synchronous but waveOutOpen was called without using the WAVE_ALLOWSYNC flag."},
};

} // namespace

XinAviPlayer::XinAviPlayer() {
    AVIFileInit();
}

XinAviPlayer::~XinAviPlayer() {
    Close();
    AVIFileExit();
}

// A code without a line in the table is reported as "Unexpected fault."
void XinAviPlayer::Report(int32_t code) const {
    const char* line = "Unexpected fault.";
    for (const ErrorLine& e : kErrorLines) {
        if (e.code == code)
            line = e.text;
    }
    XinDialogNote("AVI Error!\nFilename: %s\n%s", file_name_.c_str(), line);
}

// A client rectangle starts at 0,0, so right and bottom are also its width and height. With a 320
// by 240 clip, a window 0 wide and 50 high gets right 320 and keeps bottom 50.
void XinAviPlayer::ReplaceEmptySides() {
    if (rect_.right < 1)
        rect_.right = default_width_;
    if (rect_.bottom < 1)
        rect_.bottom = default_height_;
}

// Without an open file or readable information the size falls back to 150 by 100, so rect_ never
// keeps an empty side.
void XinAviPlayer::RefreshDefaults() {
    origin_ = POINT{rect_.left, rect_.top};
    AVIFILEINFO info;
    if (file_ && AVIFileInfo(file_, &info, sizeof(info)) == AVIERR_OK) {
        default_width_ = static_cast<int32_t>(info.dwWidth);
        default_height_ = static_cast<int32_t>(info.dwHeight);
    } else {
        default_width_ = 150;
        default_height_ = 100;
    }
    ReplaceEmptySides();
}

bool XinAviPlayer::Open(HWND window, const char* name) {
    if (!window || !name || !*name)
        return false;
    char* path = XinFileFind(name, 1);
    if (!path)
        return false;
    // The name is looked up before this, so a name that is not found leaves the current clip open.
    Close();
    window_ = window;
    file_name_ = name;
    GetClientRect(window_, &rect_);
    const HRESULT opened = AVIFileOpen(&file_, path, OF_READ, nullptr);
    XinMemoryFree(path);
    if (opened != AVIERR_OK) {
        file_ = nullptr;
        Report(opened);
        return false;
    }
    RefreshDefaults();
    // Type 0 asks for streams of any type, numbered from 0; the first number that fails ends the
    // list. Each stream obtained here is held until Close releases it.
    while (stream_count_ < kMaxStreams &&
           AVIFileGetStream(file_, &streams_[stream_count_], 0, stream_count_) == AVIERR_OK)
        ++stream_count_;
    if (stream_count_ == 0) {
        Report(AVIERR_NODATA);
        Close();
        return false;
    }
    // The first video and the first audio stream are used; further ones stay open but are not
    // played.
    for (int32_t i = 0; i < stream_count_ && !(video_ && audio_); ++i) {
        AVISTREAMINFO info;
        if (AVIStreamInfo(streams_[i], &info, sizeof(info)) != AVIERR_OK)
            continue;
        const LONG start = AVIStreamStart(streams_[i]);
        // The end is one past the last sample. A video starting at 0 with 300 frames at 30 frames
        // a second gets video_end_ms_ 10000.
        const LONG end = start + AVIStreamLength(streams_[i]);
        if (info.fccType == streamtypeVIDEO && !video_) {
            video_ = streams_[i];
            video_index_ = i;
            video_start_ms_ = AVIStreamSampleToTime(video_, start);
            video_end_ms_ = AVIStreamSampleToTime(video_, end);
            // Without a decompressor for the format this is null: the stream still counts as
            // video, but Draw has nothing to show for it.
            frames_[i] = AVIStreamGetFrameOpen(video_, nullptr);
            if (frames_[i])
                draw_dib_[i] = DrawDibOpen();
        } else if (info.fccType == streamtypeAUDIO && !audio_) {
            audio_ = streams_[i];
            // Sound positions stay in samples, unlike the video's milliseconds, because
            // AudioRefill reads by sample number.
            audio_start_ = start;
            audio_end_ = end;
        }
    }
    if (!video_ && !audio_) {
        Close();
        return false;
    }
    return true;
}

// Releases in reverse order of opening: the sound device, then each stream's frame reader and
// drawing context before the stream itself, and the file last. It may be called on a closed
// player, where the counts and handles are already zero.
void XinAviPlayer::Close() {
    SoundStop();
    for (int32_t i = 0; i < stream_count_; ++i) {
        if (frames_[i])
            (void)AVIStreamGetFrameClose(frames_[i]);
        if (draw_dib_[i])
            DrawDibClose(draw_dib_[i]);
        AVIStreamRelease(streams_[i]);
        frames_[i] = nullptr;
        draw_dib_[i] = nullptr;
        streams_[i] = nullptr;
    }
    if (file_)
        AVIFileRelease(file_);
    file_ = nullptr;
    stream_count_ = 0;
    // video_ and audio_ are second pointers to entries of streams_, released above, so they are
    // only cleared.
    video_ = nullptr;
    video_index_ = -1;
    audio_ = nullptr;
    sample_size_ = 0;
    video_start_ms_ = elapsed_ms_ = video_end_ms_ = 0;
    audio_start_ = audio_next_ = audio_end_ = 0;
    frame_ = 0;
}

bool XinAviPlayer::Play(bool loop) {
    loop_ = loop;
    const bool sound = SoundStart();
    // The clock is read after the sound buffers are filled; read earlier, the time spent filling
    // them would skip the first frames.
    play_start_ = timeGetTime();
    playing_ = true;
    return sound;
}

// Opens the device, prepares the ring and queues the first data. It answers false at once when the
// device is already open, so a second Play restarts the video clock while the sound runs on.
bool XinAviPlayer::SoundStart() {
    if (!audio_ || audio_end_ <= audio_start_ || wave_out_)
        return false;
    AVISTREAMINFO info;
    if (AVIStreamInfo(audio_, &info, sizeof(info)) != AVIERR_OK)
        return false;
    sample_size_ = static_cast<int32_t>(info.dwSampleSize);
    // Keeps the division in AudioRefill valid: a size of 0 would divide by zero, and one above the
    // buffer size would ask for 0 samples and make no progress.
    if (sample_size_ < 1 || sample_size_ > static_cast<int32_t>(kBufferBytes)) {
        Report(kAudioBufferSmall);
        return false;
    }
    // The first call, without a buffer, asks for the format's size.
    LONG size = 0;
    if (AVIStreamReadFormat(audio_, audio_start_, nullptr, &size) != AVIERR_OK || size <= 0)
        return false;
    // A plain PCM format may be stored shorter than WAVEFORMATEX, so the block is padded with
    // zeros to the full structure that waveOutOpen reads.
    std::vector<char> format(static_cast<size_t>(std::max<LONG>(size, sizeof(WAVEFORMATEX))), 0);
    (void)AVIStreamReadFormat(audio_, audio_start_, format.data(), &size);
    // CALLBACK_WINDOW makes the device post MM_WOM_DONE to window_ for each finished buffer, which
    // is what drives AudioRefill.
    if (waveOutOpen(&wave_out_, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(format.data()),
                    reinterpret_cast<uintptr_t>(window_), 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        wave_out_ = nullptr;
        return false; // no device: the video plays without sound
    }
    for (int i = 0; i < kMaxBuffers; ++i) {
        auto* buffer = new (std::nothrow) Buffer;
        if (!buffer) {
            Report(kAudioBufferMemory);
            return false;
        }
        buffer->header = WAVEHDR{};
        buffer->header.lpData = buffer->data;
        buffer->header.dwBufferLength = kBufferBytes;
        buffer->header.dwFlags = WHDR_DONE;
        if (waveOutPrepareHeader(wave_out_, &buffer->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            delete buffer;
            break; // the ring makes do with fewer buffers
        }
        // Prepared buffers fill the array without gaps; the ring arithmetic and SoundStop rely on
        // entries 0 to buffers_prepared_ - 1 being valid.
        buffers_[buffers_prepared_++] = buffer;
    }
    // The device is paused during the first fill so that playback starts with the queue loaded.
    // buffers_queued_ must be 0 here, as AudioRefill begins by counting one buffer as returned.
    audio_next_ = audio_start_;
    audio_playing_ = true;
    buffers_queued_ = 0;
    next_buffer_ = 0;
    (void)waveOutPause(wave_out_);
    (void)AudioRefill();
    // AudioRefill can end in SoundStop, which closes the device and clears the handle.
    if (wave_out_)
        (void)waveOutRestart(wave_out_);
    return true;
}

// Counts one buffer as returned, then queues data until the ring is full or the stream is used up.
// With 4-byte samples a buffer takes 16384 / 4 = 4096 samples, so 10000 samples go out as 4096,
// 4096 and 1808. The three MM_WOM_DONE messages bring the queue to 0, and the last one closes the
// device.
bool XinAviPlayer::AudioRefill() {
    if (buffers_queued_ > 0)
        --buffers_queued_;
    while (audio_playing_ && buffers_queued_ < buffers_prepared_ && audio_next_ < audio_end_) {
        const LONG wanted =
            std::min<LONG>(audio_end_ - audio_next_, static_cast<LONG>(kBufferBytes) / sample_size_);
        // The device finishes buffers in the order written, so the next one in the ring is free
        // whenever fewer than all are queued.
        Buffer* buffer = buffers_[next_buffer_];
        LONG bytes = 0, samples = 0;
        (void)AVIStreamRead(audio_, audio_next_, wanted, buffer->data, static_cast<LONG>(kBufferBytes),
                            &bytes, &samples);
        // A failed read leaves samples at 0, so this test covers errors as well as short reads.
        if (samples < wanted) {
            Report(AVIERR_FILEREAD);
            return false;
        }
        // The final block is usually shorter than the buffer; the length keeps old data behind it
        // from being played.
        buffer->header.dwBufferLength = static_cast<DWORD>(bytes);
        audio_next_ += wanted;
        const MMRESULT written = waveOutWrite(wave_out_, &buffer->header, sizeof(WAVEHDR));
        if (written != MMSYSERR_NOERROR) {
            Report(static_cast<int32_t>(written));
            return false;
        }
        ++buffers_queued_;
        // Wraps at the number actually prepared, which may be below kMaxBuffers. It is not 0 here,
        // since the loop runs only while fewer buffers are queued than prepared.
        next_buffer_ = (next_buffer_ + 1) % buffers_prepared_;
    }
    // Running out of stream is not the end: queued buffers still have to play, so the device
    // closes only when the last one is back.
    if (buffers_queued_ == 0 && audio_next_ >= audio_end_)
        SoundStop();
    return true;
}

// Leaves playing_ alone, so a video longer than its sound runs on to its own end.
void XinAviPlayer::SoundStop() {
    // The reset makes the device give up every queued buffer. Only then can the headers be
    // unprepared and the memory freed, and only after that is the device closed.
    if (wave_out_) {
        (void)waveOutReset(wave_out_);
        while (buffers_prepared_ > 0) {
            Buffer* buffer = buffers_[--buffers_prepared_];
            (void)waveOutUnprepareHeader(wave_out_, &buffer->header, sizeof(WAVEHDR));
            delete buffer;
            buffers_[buffers_prepared_] = nullptr;
        }
        (void)waveOutClose(wave_out_);
        wave_out_ = nullptr;
    }
    buffers_queued_ = 0;
    audio_playing_ = false;
}

// The file stays open, so Play can start it again. loop_ also keeps its value, and a later Tick
// would replay; the window's Stop kills the timer for that reason.
void XinAviPlayer::Stop() {
    SoundStop();
    playing_ = false;
}

void XinAviPlayer::Draw() {
    dc_ = window_ ? GetDC(window_) : nullptr;
    if (!dc_)
        return;
    PGETFRAME frames = video_ ? frames_[video_index_] : nullptr;
    if (frames) {
        // The unsigned subtraction stays right when the millisecond counter wraps to 0.
        elapsed_ms_ = static_cast<int32_t>(timeGetTime() - play_start_);
        // Added in 64 bits, so a long elapsed time cannot overflow past the end test.
        const int64_t t = static_cast<int64_t>(video_start_ms_) + elapsed_ms_;
        // While playing, the frame follows the clock: 700 ms into a 10 frames a second clip gives
        // frame 7. Past the end, playing_ drops and frame_ returns to 0. Stopped before the end,
        // neither branch applies and the last frame is drawn again.
        if (t <= video_end_ms_ && playing_) {
            frame_ = AVIStreamTimeToSample(video_, static_cast<LONG>(t));
        } else if (t >= video_end_ms_) {
            playing_ = false;
            frame_ = 0;
        }
        // A stream whose first sample is above 0 has no frame 0, so nothing is drawn after the
        // reset.
        if (frame_ >= AVIStreamStart(video_)) {
            if (const BITMAPINFOHEADER* dib = AVIStreamGetFrame(frames, frame_))
                DrawDibDraw(draw_dib_[video_index_], dc_, rect_.left, rect_.top, rect_.right - rect_.left,
                            rect_.bottom - rect_.top, dib, nullptr, 0, 0, -1, -1, 0);
        }
    }
    ReleaseDC(window_, dc_);
    dc_ = nullptr;
}

// Waits for both parts to finish: a 5 second video with 8 seconds of sound repeats every 8
// seconds.
void XinAviPlayer::Tick() {
    if (!playing_ && !audio_playing_ && loop_)
        (void)Play(loop_);
}

void XinAviPlayer::RectRefresh() {
    if (!window_)
        return;
    GetClientRect(window_, &rect_);
    ReplaceEmptySides();
}

void XinAviPlayer::SizeGet(int32_t* width, int32_t* height) {
    RefreshDefaults();
    if (width)
        *width = default_width_;
    if (height)
        *height = default_height_;
}

LRESULT CXinAnimateWindow::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        const LRESULT made = CWnd::WindowProc(message, wparam, lparam);
        // Answering -1 to WM_CREATE makes the window creation fail, which is how a clip that
        // cannot be opened reaches XinAnimationCreate.
        if (made == -1 || !play_on_create)
            return made;
        opened = player.Open(GetSafeHwnd(), file_name.c_str());
        return opened ? made : -1;
    }
    // Done while the window handle is still valid, since both the timer and the sound device refer
    // to it. Clearing opened makes late MM_WOM_DONE messages do nothing.
    case WM_DESTROY:
        if (play_on_create) {
            if (timer)
                KillTimer(GetSafeHwnd(), timer);
            timer = 0;
            player.Close();
            opened = false;
        }
        break;
    case WM_PAINT: {
        // The base class paints first; otherwise its background would cover the frame.
        const LRESULT painted = CWnd::WindowProc(message, wparam, lparam);
        if (opened)
            player.Draw();
        return painted;
    }
    case WM_TIMER:
        // The timer ends itself one tick after the clip: Draw notices the video's end and clears
        // playing_, and the next tick arrives here.
        if (!player.Playing() && !player.AudioPlaying() && !loop) {
            if (timer)
                KillTimer(GetSafeHwnd(), timer);
            timer = 0;
            return 0;
        }
        player.Tick();
        if (opened)
            player.Draw();
        return 0;
    // Each message stands for one returned buffer, so it must reach AudioRefill exactly once to
    // keep the queue count right.
    case MM_WOM_DONE:
        if (opened)
            (void)player.AudioRefill();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wparam, lparam);
}

// The old clip is closed even when the new one fails to open; a null name becomes empty, which the
// player refuses.
bool CXinAnimateWindow::Open(const char* file) {
    if (opened)
        player.Stop();
    player.Close();
    file_name = file ? file : "";
    opened = player.Open(GetSafeHwnd(), file_name.c_str());
    return opened;
}

void CXinAnimateWindow::Play(bool loop_flag) {
    loop = loop_flag;
    if (!opened)
        return;
    (void)player.Play(loop_flag);
    // Setting a timer with the same window and id replaces the running one, so repeated calls do
    // not add timers.
    timer = SetTimer(GetSafeHwnd(), kTimerId, kTimerMs, nullptr);
}

void CXinAnimateWindow::Stop() {
    if (opened)
        player.Stop();
    if (timer)
        KillTimer(GetSafeHwnd(), timer);
    timer = 0;
}

void CXinAnimateWindow::SizeGet(int32_t* width, int32_t* height) {
    if (opened)
        player.SizeGet(width, height);
}

uint32_t XinAnimationCreate(XinWindow** out, XinWindow* parent, const char* title, const XiRect& rect,
                            bool visible, int32_t id, uintptr_t app_data) {
    *out = nullptr;
    CWnd* parent_window = parent ? parent->native : nullptr;
    if (!parent_window)
        return 0;
    // In an MDI frame the client window covers the frame's inner area, so the animation becomes
    // its child rather than the frame's.
    if (parent_window == XinMainFrameGet() && XinMdiClientGet())
        parent_window = XinMdiClientGet();
    char* path = XinFileFind(title, 1);
    if (!path)
        return 0;
    auto* window = new CXinAnimateWindow(path, true, nullptr);
    XinMemoryFree(path);
    const DWORD style = WS_CHILD | kAnimateStyle | (visible ? WS_VISIBLE : 0);
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    // A failed CreateEx can still run PostNcDestroy, which would delete the window. The flag stops
    // that, so the delete below is the only one.
    window->creating = true;
    const BOOL made = window->CreateEx(0, nullptr, "", style, r, parent_window, kAnimationWindowId);
    window->creating = false;
    if (!made) {
        delete window;
        return 0;
    }
    XinWindow* record = XinWindowRecordNew(window, XinKindAnimation);
    if (!record) {
        // Once the window exists, destroying it also deletes the object through PostNcDestroy, so
        // no delete follows.
        window->DestroyWindow();
        return 0;
    }
    record->control_id = id;
    record->signature = kXinWindowSignature;
    record->app_data = app_data;
    // From here PostNcDestroy can find the record and free it with the window.
    window->record = record;
    XinWindowStore(record);
    XinWindowAttach(parent, record);
    *out = record;
    return 1;
}

uint32_t XinAnimationCreate(XinWindow** out, XinWindowDef* def) {
    *out = nullptr;
    if (!def || !def->rect)
        return 0;
    return XinAnimationCreate(out, def->parent, def->title, *def->rect, def->visible != 0,
                              static_cast<int32_t>(def->id), def->app_data);
}

namespace {

// The kind test is what makes the static_cast valid. The result is also null when the record's
// native link has been cleared.
CXinAnimateWindow* AnimationOf(XinWindow* window) {
    if (!window || window->kind != XinKindAnimation)
        return nullptr;
    return static_cast<CXinAnimateWindow*>(window->native);
}

} // namespace

int32_t XinAnimationPlay(XinWindow* window, const char* file, bool repeat) {
    CXinAnimateWindow* animation = AnimationOf(window);
    if (!animation)
        return 0;
    // A failed open needs no handling here, because Play does nothing further while opened is
    // false; the answer is 1 all the same.
    if (file && *file)
        (void)animation->Open(file);
    animation->Play(repeat);
    return 1;
}

void XinAnimationStop(XinWindow* window) {
    if (CXinAnimateWindow* animation = AnimationOf(window))
        animation->Stop();
}

void XinAnimateRectRefresh(CWnd* animation) {
    if (auto* window = dynamic_cast<CXinAnimateWindow*>(animation))
        window->player.RectRefresh();
}

int32_t XinAviSizeGet(const char* path, int32_t* width, int32_t* height) {
    PAVIFILE file = nullptr;
    const HRESULT opened = AVIFileOpen(&file, path, OF_READ, nullptr);
    if (opened != AVIERR_OK)
        return opened;
    AVIFILEINFO info;
    if (AVIFileInfo(file, &info, sizeof(info)) == AVIERR_OK) {
        if (width)
            *width = static_cast<int32_t>(info.dwWidth);
        if (height)
            *height = static_cast<int32_t>(info.dwHeight);
    }
    // AVIFileRelease answers the remaining reference count, 0 for this only reference, which
    // doubles as the success value.
    return static_cast<int32_t>(AVIFileRelease(file));
}

bool XinAviFrameSize(const char* path, int32_t* width, int32_t* height) {
    // XinAviSizeGet can answer 0 without setting the sizes, when the file opens but its
    // information cannot be read; the -1 values reveal that.
    int32_t w = -1, h = -1;
    if (XinAviSizeGet(path, &w, &h) != 0 || w < 0 || h < 0)
        return false;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}
