#pragma once

#include "core/defs/keyword.h"
#include "runtime/windows/section_base.h"

class XiCvInterfaceImp;
class XiResourceImp;

// Keywords of a section definition.
constexpr XiResKeywordId kXiKwSectionName = 3024;
constexpr XiResKeywordId kXiKwSectionNumber = 3025;

// A section of a runtime window: a named, numbered group of the window's
// controls, read from its definition for the interface that holds it.
class XiCvSectionImp : public XiCvSectionBase {
    XI_TYPE_KIND(XiCvSectionImp, XiCvSectionBase)

public:
    // Reads the composite the reader stands on: the name, the number,
    // nested sections (made by the interface) and the controls of the
    // section; anything else is reported as unknown.
    XiCvSectionImp(XiResourceImp& node, XiCvInterfaceImp& interface);
    ~XiCvSectionImp() override = default;

private:
    bool ReadSectionProperty(XiResourceImp& node, XiCvInterfaceImp& interface);
};
