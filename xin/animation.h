#pragma once

#include <cstdint>
#include <string>

#include "core/geometry.h"
#include "platform/ui/mfc_wnd.h"
#include "xin/window_create.h"
#include "xin/window_record.h"

// The window of an animation clip. This is its least form: it keeps the
// clip's path and its record and paints nothing of the clip yet. Having no
// event core, it owns its record and deletes it with itself.
class CXinAnimateWindow : public plat::CWnd {
public:
    CXinAnimateWindow(const char* path, int32_t autoplay, int32_t loops)
        : path(path ? path : ""), autoplay(autoplay), loops(loops) {}
    // XinWindowDestroy frees the record itself after unhooking it (its
    // native link is cleared first); any other end of the window frees it
    // here.
    void PostNcDestroy() override {
        if (record && record->native == this)
            XinWindowRecordDelete(record);
        delete this;
    }

    std::string path; // the clip file, found along the image search path
    int32_t autoplay;
    int32_t loops;
    XinWindow* record = nullptr;
    bool playing = false; // started and not stopped
    bool repeat = false;  // starts again at the end
    int32_t frame = 0;    // the frame shown; 0 when a play starts
};

// Makes the animation window of a clip named title (looked up along the
// image search path) in the parent's window; 1 with the record (kind 11) in
// *out, 0 when the clip or the window cannot be had.
uint32_t XinAnimationCreate(XinWindow** out, XinWindow* parent, const char* title, const XiRect& rect,
                            bool visible, int32_t id, uintptr_t app_data);
// The same from a window definition of kind 14 (the clip's name is its
// title); 0 and *out null without a parent or a rectangle.
uint32_t XinAnimationCreate(XinWindow** out, XinWindowDef* def);

// Plays the animation window's clip from its first frame, opening the file
// first when one is named (looked up along the image search path; a file
// that cannot be found leaves the clip as it was). 0 for a window that is
// not an animation window.
int32_t XinAnimationPlay(XinWindow* window, const char* file, bool repeat);
// Stops the clip where it is; nothing for another window.
void XinAnimationStop(XinWindow* window);

// The frame size of an AVI file from its main header ('avih' in the
// 'hdrl' list of a RIFF 'AVI ' file); false for a file that is not an AVI,
// has no such header or is cut short.
bool XinAviFrameSize(const char* path, int32_t* width, int32_t* height);
