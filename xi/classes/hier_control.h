#pragma once

#include "core/object.h"
#include "xi/classes/control.h"

class XiFontImp;

// The base of the hierarchy and tree controls: a control whose nodes are
// drawn and measured with one font. The node tree, its layout and painting
// are added by the controls that derive from it; this base keeps the font
// that their layout selects into a drawing context to take its metrics.
class XiHierControlImp : public XiControlImp {
public:
    // Makes the font the one the nodes are drawn and measured with; an
    // empty handle leaves the control without a font of its own.
    virtual void SetFont(const XiHandle<XiFontImp>& font) { font_ = font; }

protected:
    XiHandle<XiFontImp> font_; // the nodes' font; empty for none of its own
};
