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
    void PostNcDestroy() override {
        XinWindowRecordDelete(record);
        delete this;
    }

    std::string path; // the clip file, found along the image search path
    int32_t autoplay;
    int32_t loops;
    XinWindow* record = nullptr;
};

// Makes the animation window of a clip named title (looked up along the
// image search path) in the parent's window; 1 with the record (kind 11) in
// *out, 0 when the clip or the window cannot be had.
uint32_t XinAnimationCreate(XinWindow** out, XinWindow* parent, const char* title, const XiRect& rect,
                            bool visible, int32_t id, uint32_t app_data);
// The same from a window definition of kind 14 (the clip's name is its
// title); 0 and *out null without a parent or a rectangle.
uint32_t XinAnimationCreate(XinWindow** out, XinWindowDef* def);
