#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "xi/controls/lists/list.h"
#include "xi/controls/lists/list_column.h"

class XiResourceImp;
class XiResInterfaceImp;

// The list over the list manager as a project defines it. Lists built on
// it walk their definition node, take their own properties and hand the
// rest to ReadProperty; a property that names a registered control kind
// makes a child (a column) of the list. The caller reports a property that
// nobody took.
class XiResListImp : public XiListImp {
    XI_TYPE_KIND(XiResListImp, XiListImp)

public:
    XiResListImp() : XiListImp(0, XiPoint{}, 0) {}
    ~XiResListImp() override = default;

    // True when the property was used; context goes to the children made.
    virtual bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                              const XiHandle<XiResInterfaceImp>& context);
    // Reads every property of the composite node, reporting those nobody
    // took.
    void ReadAll(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context);
};

// A column of that list as a project defines it.
class XiResColumnImp : public XiColumnImp {
    XI_TYPE_KIND(XiResColumnImp, XiColumnImp)

public:
    XiResColumnImp() : XiColumnImp(0, 0, 0, "") {}
    explicit XiResColumnImp(const XiResColumnImp& other) : XiColumnImp(other) {}
    ~XiResColumnImp() override = default;

    // True when the property was used: its own, else a common control
    // property.
    virtual bool ReadProperty(XiResourceImp& node);
    void ReadAll(XiResourceImp& node);
};

// Creators of both from a definition node, and their registrations under
// the type codes the central registration routine gives.
XiHandle<XiImp>& XiMakeResList(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second);
XiHandle<XiImp>& XiMakeResColumn(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second);
void RegisterResList(XiResKeywordId typeCode);
void RegisterResListColumn(XiResKeywordId typeCode);
