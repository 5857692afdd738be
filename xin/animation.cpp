#include "xin/animation.h"

#include "xin/app.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

constexpr DWORD kAnimateStyle = 0x7; // centred, transparent, plays at once
constexpr UINT kAnimationWindowId = 0xFFFF;

} // namespace

uint32_t XinAnimationCreate(XinWindow** out, XinWindow* parent, const char* title, const XiRect& rect,
                            bool visible, int32_t id, uint32_t app_data) {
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
