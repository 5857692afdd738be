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

    // The section's hook: Refresh reaches the section (which has nothing to
    // do); BindNames, ObjectChanged and WindowBuilt stop here; WriteState
    // and the other events go on to the members, but never to fields, field
    // filters, sliders, query fields or forms, and never to a member whose
    // parent is the section's own parent (the interface holds the controls
    // read in a section and passes them every event itself).
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void Refresh() override {}
    // Whether the section passes the runtime's events on to the member.
    bool PassesTo(const XiControlImp& member) const;

private:
    bool ReadSectionProperty(XiResourceImp& node, XiCvInterfaceImp& interface);
};
