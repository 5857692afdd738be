#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/classes/control.h"
#include "xi/classes/def_readers.h"

// What the control kinds share for the layout.

// The rectangle shortened to the control's maximum height and width where
// it is larger, placed by the alignment words (1 at the end, 2 centred with
// half the difference rounded toward zero, otherwise at the start).
XiRect XiFitToMaximum(const XiControlImp& control, const XiRect& rect);

// A control kind whose definition readers hand it the colour parts, texts,
// alignments and layout-reserve flag: it keeps them in the control base.
template <class Base> class XiWithLayoutWords : public Base, public XiControlLayoutWords {
public:
    using Base::Base;

    void SetColor(int32_t part, XiColor color) override { Base::SetColor(part, color); }
    void SetHelpText(const XiString& text) override { Base::SetHelpText(text); }
    void SetToolTip(const XiString& text) override { Base::SetToolTip(text); }
    void SetVerticalAlignment(int32_t alignment) override { Base::SetVerticalAlignment(alignment); }
    void SetHorizontalAlignment(int32_t alignment) override { Base::SetHorizontalAlignment(alignment); }
    void SetLayoutReserve(bool reserve) override { Base::SetLayoutReserve(reserve); }
};
