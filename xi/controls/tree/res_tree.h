#pragma once

#include <cstdint>

#include "core/message_ids.h"
#include "xi/controls/tree/hier_control.h"

class XiResourceImp;

// The tree control as a project defines it: colours, pages, font, margins
// and the click options come from the definition; everything else goes to
// the common control properties.
class XiResHierControlImp : public XiHierControlImp {
    XI_TYPE_KIND(XiResHierControlImp, XiHierControlImp)

public:
    XiResHierControlImp() : XiHierControlImp(0, XiRect{}) {}
    // Each property of a composite node goes to ReadProperty; one it does
    // not take is reported and skipped.
    explicit XiResHierControlImp(XiResourceImp& node);
    ~XiResHierControlImp() override = default;

    // Applies the property under the reader; whether it was known.
    virtual bool ReadProperty(XiResourceImp& node);

private:
    // A margin below 0 is reported and left as it was.
    bool ReadMargin(XiResourceImp& node, int32_t& margin);
};
