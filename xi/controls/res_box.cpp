#include "xi/controls/res_box.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/res_interface.h"

namespace {

enum : int32_t {
    kKwMargins = 1880,
    kKwMinMargin = 1881,
    kKwMaxMargin = 1882,
    kKwEqualSizes = 1883,
    kKwAlignColumns = 1905,
};

} // namespace

XiHandle<XiControlImp> XiBuildLayoutChild(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface) {
    XiHandle<XiControlImp> control, target;
    if (interface.IsEmpty() || interface->AddControlFromNode(control, node).IsEmpty())
        return target;
    control->GetFocusTarget(target, interface);
    return target;
}

XiResBoxImp::XiResBoxImp(bool horizontal) : XiBoxImp(0, horizontal) {}

XiResBoxImp::XiResBoxImp(XiResourceImp& node, bool horizontal, const XiHandle<XiResInterfaceImp>& context)
    : XiResBoxImp(horizontal) {
    IncRef(); // the handles made while reading must not end the box
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (!ReadProperty(node, context))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResBoxImp::ReadProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context) {
    switch (node.GetKeywordId()) {
    case kKwMargins: {
        const int32_t margin = node.GetInteger();
        SetMargin(margin);
        SetMinMargin(margin);
        SetMaxMargin(margin);
        return true;
    }
    case kKwMinMargin:
        SetMinMargin(node.GetInteger());
        return true;
    case kKwMaxMargin:
        SetMaxMargin(node.GetInteger());
        return true;
    case kKwEqualSizes:
        SetEqualSizes(node.GetBoolean());
        return true;
    case kKwAlignColumns:
        SetAlignColumns(node.GetBoolean());
        return true;
    default:
        break;
    }
    if (XiHandle<XiControlImp> child = XiBuildLayoutChild(node, context); child.IsSet()) {
        AddChild(child);
        return true;
    }
    return ReadControlProperty(node, Self());
}

XiResLayeredBoxesImp::XiResLayeredBoxesImp(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface)
    : XiLayeredBoxesImp(0) {
    IncRef(); // the handles made while reading must not end the stack
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            const XiResKeywordId id = node.GetKeywordId();
            if (id == kXiTypeHorizontalBox || id == kXiTypeVerticalBox) {
                if (XiHandle<XiControlImp> layer = XiBuildLayoutChild(node, interface); layer.IsSet())
                    AddLayer(layer);
                else
                    node.ReportUnknownProperty();
            } else if (!ReadControlProperty(node, Self())) {
                node.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

XiHandle<XiImp>& XiMakeResHorizontalBox(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                        const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    out = XiHandle<XiImp>(new XiResBoxImp(node, true, second));
    return out;
}

XiHandle<XiImp>& XiMakeResVerticalBox(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                      const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    out = XiHandle<XiImp>(new XiResBoxImp(node, false, second));
    return out;
}

XiHandle<XiImp>& XiMakeResLayeredBoxes(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                       const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    out = XiHandle<XiImp>(new XiResLayeredBoxesImp(node, second));
    return out;
}

void RegisterResBoxes() {
    RegisterResMakeInfo(kXiTypeHorizontalBox, XiMakeResHorizontalBox);
    RegisterResMakeInfo(kXiTypeVerticalBox, XiMakeResVerticalBox);
}

void RegisterResLayeredBoxes(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResLayeredBoxes);
}
