#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/self_drawn.h"

struct XinWindow;

// The native window of a created control's interface; null before.
XinWindow* XiControlWindow(const XiControlImp& control);

// How far a long operation has come: a sunken frame holding a bar whose
// length is the percentage of the inner width, red in the first third,
// yellow in the second and green in the last.
class XiProgressBarImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiProgressBarImp, XiSelfDrawnImp)

public:
    XiProgressBarImp(int32_t id, int32_t maximum, const XiRect& rect);
    ~XiProgressBarImp() override = default;

    // The position that means 100 percent; nothing is repainted.
    void SetMaximum(int32_t maximum) noexcept { maximum_ = maximum; }
    int32_t GetMaximum() const noexcept { return maximum_; }
    // The percentage of the position (0 for a maximum of 0, at most 100).
    // A new percentage repaints at once; a smaller one first invalidates the
    // control so that the next paint clears the rest of the old bar.
    void SetPosition(int32_t position);
    int32_t GetPercent() const noexcept { return percent_; }
    // Paints the frame and the bar where they meet the update rectangle.
    void OnPaint(const XiRect& update) override;
    // The bar's colour at a percentage.
    static XiColor BarColor(int32_t percent) noexcept;

private:
    int32_t percent_ = 0;
    int32_t maximum_;
};
