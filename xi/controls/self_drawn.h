#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/classes/control.h"

// The base of the controls that paint themselves: its C-level object is a
// plain rectangle that the object library places, shows and hides but never
// paints; the derived kind draws its content and takes its events. It adds
// nothing to the control base but the way its definition is built.
class XiSelfDrawnImp : public XiControlImp {
    XI_TYPE_KIND(XiSelfDrawnImp, XiControlImp)

public:
    // A parentless definition with the id, the rectangle in form units and
    // the shown and enabled bits; it joins an interface's definition when
    // the control is added to a parent.
    XiSelfDrawnImp(int32_t id, const XiRect& rect);
    ~XiSelfDrawnImp() override = default;

    // Before creation the definition's pixel rectangle (non-zero, it is
    // used as it stands in place of the form-unit one); once created the
    // object is moved and redrawn.
    void SetPixelRect(const XiRect& rect);
};
