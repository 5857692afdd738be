#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/self_drawn.h"

class XiResourceImp;

// One icon resource of the program, by its numeric id, painted at the
// top-left corner of a self-drawn rectangle.
class XiIconImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiIconImp, XiSelfDrawnImp)

public:
    XiIconImp(int32_t id, uint32_t iconId, const XiRect& rect);
    ~XiIconImp() override = default;

    // Takes effect at the next paint.
    void SetIconId(uint32_t iconId) noexcept { iconId_ = iconId; }
    uint32_t GetIconId() const noexcept { return iconId_; }
    // Draws the icon when the update rectangle meets the control's; the
    // clip is left on the control's rectangle.
    void OnPaint(const XiRect& update) override;

private:
    uint32_t iconId_;
};

// An icon built from a definition node: hidden (1510), the icon id (1570)
// and the common control properties; anything else is reported unknown.
class XiResIconImp : public XiIconImp {
    XI_TYPE_KIND(XiResIconImp, XiIconImp)

public:
    XiResIconImp() : XiIconImp(0, 0, XiRect{}) {}
    explicit XiResIconImp(XiResourceImp& node);
    ~XiResIconImp() override = default;
};

// The type code of icon definitions, and the registration of its creator.
constexpr int32_t kXiTypeIcon = 1631;
void RegisterIconMaker();
