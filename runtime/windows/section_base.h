#pragma once

#include <cstdint>

#include "core/string.h"
#include "xi/controls/section.h"

class XiCvInterfaceImp;
class XiResourceImp;

// What a window's interface needs of its sections: a section groups
// controls of the window under a name and a number, and sections of one
// number are alternatives of which the interface shows one. The runtime
// section itself comes with the runtime controls, which register its maker;
// the interface holds and switches its sections through this base.
class XiCvSectionBase : public XiResSectionImp {
    XI_TYPE_KIND(XiCvSectionBase, XiResSectionImp)

public:
    XiCvSectionBase() = default;
    ~XiCvSectionBase() override = default;

    const XiString& GetSectionName() const noexcept { return name_; }
    int32_t GetSectionNumber() const noexcept { return number_; }
    void SetSectionName(const XiString& name) { name_ = name; }
    void SetSectionNumber(int32_t number) noexcept { number_ = number; }

private:
    XiString name_;      // empty when none was given
    int32_t number_ = 0; // sections of one number are alternatives
};

// Makes a section from its definition (the reader stands on it) for the
// interface; null when it makes none.
using XiCvSectionMaker = XiCvSectionBase* (*)(XiResourceImp& reader, XiCvInterfaceImp& interface);
// Installs the maker; answers the one installed before. Without a maker a
// window's sections are not read.
XiCvSectionMaker SetSectionMaker(XiCvSectionMaker maker);
XiCvSectionMaker GetSectionMaker();
