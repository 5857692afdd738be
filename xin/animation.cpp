#include "xin/animation.h"

#include <cstdio>
#include <cstring>

#include "xin/app.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

constexpr DWORD kAnimateStyle = 0x7; // centred, transparent, plays at once
constexpr UINT kAnimationWindowId = 0xFFFF;

} // namespace

uint32_t XinAnimationCreate(XinWindow** out, XinWindow* parent, const char* title, const XiRect& rect,
                            bool visible, int32_t id, uintptr_t app_data) {
    *out = nullptr;
    CWnd* parent_window = parent ? parent->native : nullptr;
    if (!parent_window)
        return 0;
    if (parent_window == XinMainFrameGet() && XinMdiClientGet())
        parent_window = XinMdiClientGet();
    char* path = XinFileFind(title, 1);
    if (!path)
        return 0;
    auto* window = new CXinAnimateWindow(path, 1, 0);
    XinMemoryFree(path);
    const DWORD style = WS_CHILD | kAnimateStyle | (visible ? WS_VISIBLE : 0);
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    if (!window->CreateEx(0, nullptr, "", style, r, parent_window, kAnimationWindowId)) {
        delete window;
        return 0;
    }
    XinWindow* record = XinWindowRecordNew(window, XinKindAnimation);
    if (!record) {
        window->DestroyWindow();
        return 0;
    }
    record->control_id = id;
    record->signature = kXinWindowSignature;
    record->app_data = app_data;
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

CXinAnimateWindow* AnimationOf(XinWindow* window) {
    if (!window || window->kind != XinKindAnimation)
        return nullptr;
    return static_cast<CXinAnimateWindow*>(window->native);
}

uint32_t Read32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

int32_t XinAnimationPlay(XinWindow* window, const char* file, bool repeat) {
    CXinAnimateWindow* animation = AnimationOf(window);
    if (!animation)
        return 0;
    if (file && *file) {
        if (char* path = XinFileFind(file, 1)) {
            animation->path = path;
            XinMemoryFree(path);
        }
    }
    animation->repeat = repeat;
    animation->frame = 0;
    animation->playing = true;
    return 1;
}

void XinAnimationStop(XinWindow* window) {
    if (CXinAnimateWindow* animation = AnimationOf(window))
        animation->playing = false;
}

bool XinAviFrameSize(const char* path, int32_t* width, int32_t* height) {
    // RIFF layout: "RIFF" size "AVI " then chunks (id, size, data padded to
    // even); the header list is "LIST" size "hdrl" holding "avih" size and
    // the main header, whose words 8 and 9 (offsets 32 and 36) are the
    // frame width and height.
    FILE* f = path && width && height ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    uint8_t head[12];
    bool found = false;
    if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "AVI ", 4) == 0) {
        uint8_t chunk[12];
        while (!found && std::fread(chunk, 1, 8, f) == 8) {
            const uint32_t size = Read32(chunk + 4);
            if (std::memcmp(chunk, "LIST", 4) == 0) {
                if (std::fread(chunk + 8, 1, 4, f) != 4)
                    break;
                if (std::memcmp(chunk + 8, "hdrl", 4) == 0)
                    continue; // walk into the header list
                if (size < 4 || std::fseek(f, static_cast<long>(size - 4 + (size & 1)), SEEK_CUR) != 0)
                    break;
                continue;
            }
            if (std::memcmp(chunk, "avih", 4) == 0) {
                uint8_t main[40];
                if (size < 40 || std::fread(main, 1, 40, f) != 40)
                    break;
                *width = static_cast<int32_t>(Read32(main + 32));
                *height = static_cast<int32_t>(Read32(main + 36));
                found = true;
                break;
            }
            if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0)
                break;
        }
    }
    std::fclose(f);
    return found;
}
