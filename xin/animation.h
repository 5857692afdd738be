#pragma once

#include <cstdint>
#include <string>

#include "core/geometry.h"
#include "platform/media/avi_file.h"
#include "platform/media/wave_out.h"
#include "platform/ui/mfc_wnd.h"
#include "xin/window_create.h"
#include "xin/window_record.h"

// Plays a video file into a window: the frame drawn is the one that belongs
// to the time since playing started (a slow tick skips frames rather than
// slowing the video), and the sound plays through the wave-out device from
// a ring of up to 16 buffers, refilled as the device hands them back.
//
// States: closed -> (Open) -> open, stopped -> (Play) -> playing (the video
// clock, and with sound the ring) -> at the video's end `playing` drops, at
// the sound's end the device closes; with `loop` the next Tick plays again.
// Stop and Close end both. Every failure of the file or device calls is
// shown in an "AVI Error!" message; a failed open leaves the player closed,
// a failed sound leaves the video playing without it. GUI thread only.
class XinAviPlayer {
public:
    static constexpr int kMaxStreams = 100;
    static constexpr int kMaxBuffers = 16;
    static constexpr uint32_t kBufferBytes = 16384;

    XinAviPlayer();
    ~XinAviPlayer();
    XinAviPlayer(const XinAviPlayer&) = delete;
    XinAviPlayer& operator=(const XinAviPlayer&) = delete;

    // Opens name (found along the image search path) to play into window;
    // false (with the error shown) when it cannot be found or opened, or
    // has neither video nor sound.
    [[nodiscard]] bool Open(plat::HWND window, const char* name);
    void Close();
    // Starts the clock and the sound; answers whether the sound started.
    bool Play(bool loop);
    void Stop();
    // Draws the frame of the time elapsed into the drawing rectangle.
    void Draw();
    // A timer tick: with loop set and nothing playing, plays again.
    void Tick();
    // A buffer came back from the device (MM_WOM_DONE): refills the ring;
    // false after an error, which stops nothing but the refill.
    bool AudioRefill();
    // The drawing rectangle becomes the window's client rectangle again.
    void RectRefresh();
    void SizeGet(int32_t* width, int32_t* height);

    bool Playing() const { return playing_; }
    bool AudioPlaying() const { return audio_playing_; }
    int32_t Frame() const { return frame_; }
    bool HasVideo() const { return video_ != nullptr; }

private:
    struct Buffer {
        plat::WAVEHDR header;
        char data[kBufferBytes];
    };

    void RefreshDefaults();
    void ReplaceEmptySides();
    bool SoundStart();
    void SoundStop();
    void Report(int32_t code) const;

    bool playing_ = false;       // the video clock runs
    bool audio_playing_ = false; // sound buffers are being played
    std::string file_name_;      // as shown in error messages
    plat::HWND window_ = nullptr;
    int32_t stream_count_ = 0;
    plat::RECT rect_{};           // where frames are drawn: the window's client area
    plat::POINT origin_{};        // rect_'s left and top as last refreshed
    int32_t default_width_ = 150; // the video size from the file information
    int32_t default_height_ = 100;
    bool loop_ = false;
    plat::HDC dc_ = nullptr; // the window's context during a draw
    plat::PAVIFILE file_ = nullptr;
    plat::PAVISTREAM streams_[kMaxStreams] = {};
    plat::PGETFRAME frames_[kMaxStreams] = {};
    plat::HDRAWDIB draw_dib_[kMaxStreams] = {};
    plat::PAVISTREAM video_ = nullptr;
    int32_t video_index_ = -1;
    plat::PAVISTREAM audio_ = nullptr;
    plat::HWAVEOUT wave_out_ = nullptr;
    uint32_t buffers_prepared_ = 0;
    uint32_t buffers_queued_ = 0;
    uint32_t next_buffer_ = 0;
    Buffer* buffers_[kMaxBuffers] = {};
    int32_t sample_size_ = 0;
    int32_t video_start_ms_ = 0;
    int32_t elapsed_ms_ = 0;
    int32_t video_end_ms_ = 0;
    int32_t audio_start_ = 0;
    int32_t audio_next_ = 0;
    int32_t audio_end_ = 0;
    uint32_t play_start_ = 0;
    int32_t frame_ = 0; // the video frame last chosen for drawing
};

// The animation window: a static control that owns its player. Created by
// the XIN creator with play_on_create set, it opens its file when made (a
// file that cannot be opened fails the creation), draws the player's frame
// after its own painting, and while playing ticks the player every 70 ms.
// Having no event core, it owns its record and deletes it with itself.
class CXinAnimateWindow : public plat::CWnd {
public:
    static constexpr uintptr_t kTimerId = 997;
    static constexpr plat::UINT kTimerMs = 70;

    CXinAnimateWindow(const char* file, bool play_on_create, plat::CWnd* owner)
        : file_name(file ? file : ""), play_on_create(play_on_create), owner(owner) {}
    // XinWindowDestroy frees the record itself after unhooking it (its
    // native link is cleared first, and a window that outlives the call,
    // inside its parent's destruction, is let go of the record); any other
    // end of the window frees it here.
    void PostNcDestroy() override {
        if (creating)
            return; // a creation that failed: the creator deletes the window
        if (record && record->native == this)
            XinWindowRecordDelete(record);
        delete this;
    }
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;

    // Opens another file (the playing one is stopped and closed first).
    [[nodiscard]] bool Open(const char* file);
    void Play(bool loop);
    void Stop();
    void SizeGet(int32_t* width, int32_t* height);

    uintptr_t timer = 0; // the running timer's id, 0 none
    XinAviPlayer player;
    std::string file_name; // the resolved path
    bool opened = false;   // the player holds an open file
    bool play_on_create;
    plat::CWnd* owner;
    bool loop = false;
    XinWindow* record = nullptr;
    bool creating = false; // inside CreateEx, made by the XIN creator
};

// Makes the animation window of a clip named title (looked up along the
// image search path) in the parent's window; 1 with the record (kind 11) in
// *out, 0 when the clip cannot be found or opened.
uint32_t XinAnimationCreate(XinWindow** out, XinWindow* parent, const char* title, const XiRect& rect,
                            bool visible, int32_t id, uintptr_t app_data);
// The same from a window definition of kind 14 (the clip's name is its
// title); 0 and *out null without a parent or a rectangle.
uint32_t XinAnimationCreate(XinWindow** out, XinWindowDef* def);

// Plays the animation window's clip, opening the named file first when one
// is given (a file that cannot be opened leaves nothing to play). 0 for a
// window that is not an animation window, else 1.
int32_t XinAnimationPlay(XinWindow* window, const char* file, bool repeat);
// Stops the clip where it is and its timer; nothing for another window.
void XinAnimationStop(XinWindow* window);

// The frame size of a video file: when the file opens, the result of
// releasing it (0), with *width and *height set when its information could
// be read; otherwise the file library's error code.
int32_t XinAviSizeGet(const char* path, int32_t* width, int32_t* height);
// The same as a yes or no: true with both sizes set.
bool XinAviFrameSize(const char* path, int32_t* width, int32_t* height);
