#include "xi/controls/progress_bar.h"

#include "xi/classes/interface.h"
#include "xi/controls/rect_frame.h"
#include "xi/lib/drawing.h"
#include "xi/lib/interface.h"
#include "xin/drawing.h"
#include "xin/geometry.h"

XinWindow* XiControlWindow(const XiControlImp& control) {
    const XiObj* obj = control.GetCObject();
    const XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr;
    return d ? d->window : nullptr;
}

namespace {

bool Intersects(const XiRect& a, const XiRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

XiProgressBarImp::XiProgressBarImp(int32_t id, int32_t maximum, const XiRect& rect)
    : XiSelfDrawnImp(id, rect), maximum_(maximum) {
    XiControlImp::ApplyVisibility(true);
}

XiColor XiProgressBarImp::BarColor(int32_t percent) noexcept {
    if (percent < 34)
        return XiColor(0xFF0000);
    if (percent < 67)
        return XiColor(0xFFFF00);
    return XiColor(0x00FF00);
}

void XiProgressBarImp::SetPosition(int32_t position) {
    int32_t p = 0;
    if (maximum_ != 0)
        p = static_cast<int32_t>(static_cast<double>(position) * 100.0 / maximum_);
    if (p > 100)
        p = 100;
    if (p == percent_)
        return;
    XiRect r;
    GetRect(r);
    if (p < percent_) {
        if (XinWindow* w = XiControlWindow(*this))
            XinWindowRectInvalidate(w, &r);
    }
    percent_ = p;
    OnPaint(r);
}

void XiProgressBarImp::OnPaint(const XiRect& update) {
    XinWindow* w = XiControlWindow(*this);
    if (!w)
        return;
    XiRect r;
    GetRect(r);
    XinWindowClipSet(w, nullptr);
    if (!Intersects(update, r))
        return;
    XiDraw3DRect(w, &r, true, 2, XiColor(0), XiColor(0), XiColor(0), true);
    r = XiRect{r.top + 2, r.left + 2, r.bottom - 2, r.right - 2};
    if (!Intersects(update, r))
        return;
    const int32_t width = (r.right - r.left) * percent_ / 100;
    if (width < 2)
        return;
    r.right = r.left + width;
    XiDraw3DRect(w, &r, false, width, XiColor(0xFFFFFF), BarColor(percent_), XiColor(0x808080), true);
}
