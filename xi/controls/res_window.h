#pragma once

#include <cstdint>

#include "core/object.h"
#include "xi/classes/window.h"
#include "xi/controls/res_interface.h"

class XiResourceImp;

// A window built from its definition node: the reader takes the
// window-level keywords (placement, type, frame, caption options) and hands
// every other property to the interface's reader. The whole definition is
// read before the window is created; creation then makes the native window
// and every control at once. GUI thread only.
class XiResWindowImp : public XiWindowImp {
    XI_TYPE_KIND(XiResWindowImp, XiWindowImp)

public:
    explicit XiResWindowImp(const XiHandle<XiResInterfaceImp>& interface);
    ~XiResWindowImp() override = default;

    void Create() override { XiWindowImp::Create(); }

    // One property of the window definition at the reader's current
    // property; true when the window or its interface took it.
    bool ReadProperty(XiResourceImp& node);

    // The interface as the definition-built kind; null without one.
    XiResInterfaceImp* GetResInterface() const noexcept;

private:
    // A setting of window types 0 and 1 only: true for those, else message
    // 731 and false.
    bool CheckWindowType(XiResourceImp& node) const;
    // 1513 to 1516 and their percent forms 1588 to 1591.
    void ReadSide(XiResourceImp& node, int32_t keyword);
};
