/*
 * Creates native scroll bars together with their window records and takes the record down again
 * when the native window dies. XinScrollBarCreate makes the window first, then the record, and
 * links the record to its parent last, so a failure has little to undo. The bar object belongs to
 * its window once Create has succeeded. XinControlBarCreate fills a definition for a control's bar
 * and goes through the general window creation.
 */
#include "xin/scroll_bar_create.h"

#include "platform/ui/scroll_bar.h"
#include "platform/window/window.h"
#include "xin/main_frame.h"
#include "xin/record_setters.h"

using namespace plat;

namespace {

constexpr DWORD kWsChild = 0x40000000;
constexpr DWORD kWsVisible = 0x10000000;

} // namespace

LRESULT CXinScrollBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCDESTROY) {
        // A record whose native is already cleared is being freed by XinWindowDestroy.
        XinWindow* record = XinWindowFromHwnd(GetSafeHwnd());
        if (record && record->native) {
            // The owner's record may already be gone; its window still holds it if not.
            XinWindowDetachFromParent(record);
            owner_record = nullptr;
            // The link from the window to the record is cut before the record is deleted, so a
            // later lookup by handle cannot reach freed memory.
            SetWindowLongPtr(GetSafeHwnd(), GWL_USERDATA, 0);
            record->native = nullptr;
            XinWindowRecordDelete(record);
        }
    }
    // Has to come last: handling WM_NCDESTROY leads to PostNcDestroy, which deletes this object.
    return CScrollBar::WindowProc(message, wparam, lparam);
}

uint32_t XinScrollBarCreate(XinWindow** out, XinWindowDef* def) {
    *out = nullptr;
    if (!def || !def->rect || (def->kind != 7 && def->kind != 8))
        return 0;
    XinWindow* parent = def->parent;
    CWnd* parent_window = parent ? parent->native : nullptr;
    if (!parent_window)
        return 0;
    if (parent_window == XinMainFrameGet() && XinMdiClientGet())
        parent_window = XinMdiClientGet();
    const bool horizontal = def->kind == 7;
    DWORD style = kWsChild | (horizontal ? SBS_HORZ : SBS_VERT);
    if (def->visible)
        style |= kWsVisible;
    const XiRect& r = *def->rect;
    auto* bar = new CXinScrollBar;
    bar->horizontal = horizontal ? 1 : 0;
    if (!bar->Create(style, RECT{r.left, r.top, r.right, r.bottom}, parent_window, def->id)) {
        // Without a window there is no PostNcDestroy to delete the object, so it is deleted
        // directly here.
        delete bar;
        return 0;
    }
    bar->owner_record = parent;
    bar->ShowScrollBar(def->visible ? TRUE : FALSE);
    XinWindow* record = XinWindowRecordNew(bar, XinKindScrollBar);
    if (!record) {
        bar->DestroyWindow(); // deletes the bar
        return 0;
    }
    record->signature = kXinWindowSignature;
    record->app_data = def->app_data;
    XinWindowStore(record);
    XinWindowAttach(parent, record);
    if (def->own_scroll_bar)
        XinWindowScrollBarAttach(parent, record);
    *out = record;
    return 1;
}

XinWindow* XinControlBarCreate(XinWindow* parent, const XinControlBarDef& bar) {
    if (!parent)
        return nullptr;
    // The definition holds a pointer to the rectangle; this local copy stays alive through the
    // call below.
    XiRect rect = bar.rect;
    XinWindowDef def{};
    def.id = bar.id;
    def.kind = bar.kind;
    def.rect = &rect;
    def.title = "";
    def.style = 6;
    def.visible = bar.visible ? 1 : 0;
    def.enabled = bar.enabled ? 1 : 0;
    def.parent = parent;
    def.app_data = bar.owner;
    XinWindow* window = nullptr;
    return XinWindowCreate(&window, &def) ? window : nullptr;
}
