#include "runtime/controls/section.h"

#include "core/defs/resource_reader.h"
#include "runtime/windows/interface.h"

XiCvSectionImp::XiCvSectionImp(XiResourceImp& node, XiCvInterfaceImp& interface) {
    IncRef(); // what the properties make may hold the section meanwhile
    if (node.ExpectComposite()) {
        while (node.Next())
            if (!ReadSectionProperty(node, interface))
                node.ReportUnknownProperty();
    }
    DecRef();
}

bool XiCvSectionImp::ReadSectionProperty(XiResourceImp& node, XiCvInterfaceImp& interface) {
    switch (node.GetKeywordId()) {
    case kXiKwSectionName:
        SetSectionName(node.GetName());
        return true;
    case kXiKwSectionNumber:
        SetSectionNumber(node.GetInteger());
        return true;
    case kXiKwSection: {
        XiHandle<XiCvSectionBase> nested;
        interface.CreateSection(nested, node);
        if (nested.IsSet())
            AddChild(nested);
        return true;
    }
    default: {
        XiHandle<XiImp> made;
        interface.CreateObject(made, node);
        auto* control = dynamic_cast<XiControlImp*>(made.Get());
        if (!control)
            return false;
        AddChild(XiHandle<XiControlImp>(control));
        return true;
    }
    }
}
