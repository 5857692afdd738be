/*
 * Gathers buttons into one XI container and keeps them to a single style. The container's own
 * settings are written to its definition and are refused with an error once it is created, while
 * showing and enabling go to the child buttons. The resource class reads a definition node
 * property by property: container settings first, then buttons made by the item registry, then
 * common control properties. Each button read is compared with the first child before it is added.
 */
#include "xi/controls/button_container.h"

#include "core/defs/resource_reader.h"
#include "xi/lib/def_builders.h"
#include "core/message_text.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/rect_frame.h"
#include "xin/app.h"

namespace {

// The three values that must match between buttons of one container; the defaulted comparison
// tests each of them.
struct ButtonStyle {
    int32_t kind, native;
    uint16_t textLeft;
    bool operator==(const ButtonStyle&) const = default;
};

// Reads the style from the live object if there is one, else from the definition, so a created and
// an uncreated button can be compared. False means that c is not a button or has neither.
bool StyleOf(const XiControlImp& c, ButtonStyle& out) {
    if (const XiObj* obj = c.GetCObject()) {
        // The type is tested before the cast, because the data pointer alone does not tell which
        // kind it belongs to.
        if (obj->type != XIT_BTN)
            return false;
        const auto* b = static_cast<const XiBtnData*>(obj->data);
        out = {b->kind, b->native_mode, b->text_left};
        return true;
    }
    const XiObjDef* def = c.GetDefinition();
    if (!def || def->type != XIT_BTN)
        return false;
    const auto* b = static_cast<const XiBtnDef*>(def->type_def);
    out = {b->kind, b->native_mode, b->text_left};
    return true;
}

XiObjDef* ContainerDefinition(int32_t id, const XiRect& rect, uint32_t orientation) {
    return xi_add_container_def(nullptr, id, &rect, orientation, id, 0);
}

enum : int32_t {
    kKwOrientation = 1540,
    kKwVertical = 1541,
    kKwHorizontal = 1542,
    kKwPacked = 1717,
    kKwGridByColumns = 1718,
    kKwGridByRows = 1719,
    kKwItemHeight = 1720,
    kKwItemWidth = 1721,
};

} // namespace

bool XiButtonsShareStyle(const XiControlImp& a, const XiControlImp& b) {
    ButtonStyle sa{}, sb{};
    return StyleOf(a, sa) && StyleOf(b, sb) && sa == sb;
}

XiButtonContainerImp::XiButtonContainerImp(int32_t id, const XiRect& rect, uint32_t orientation)
    : XiControlImp(ContainerDefinition(id, rect, orientation)) {}

namespace {

// Null children are skipped, and an empty container makes no calls. The count is read again on
// each pass.
template <class Op> void EachChild(const XiControlImp& c, Op op) {
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < c.GetChildCount(); ++i) {
        c.GetChild(child, i);
        if (child.IsSet())
            op(*child);
    }
}

} // namespace

// Passes the state to the children without calling the base method, so a button added later does
// not receive it.
void XiButtonContainerImp::SetShown(bool shown) {
    EachChild(*this, [shown](XiControlImp& c) { c.SetShown(shown); });
}

void XiButtonContainerImp::SetContainerShown(bool shown) {
    EachChild(*this, [shown](XiControlImp& c) { c.SetContainerShown(shown); });
}

void XiButtonContainerImp::SetEnabled(bool on) {
    EachChild(*this, [on](XiControlImp& c) { c.SetEnabled(on); });
}

namespace {

// The container's definition part before creation; reports code and
// answers null once created.
XiContainerDef* EditablePart(const XiControlImp& c, int32_t code) {
    // A container without a definition is treated like a created one: the error is reported and
    // the caller's value dropped.
    if (c.IsCreated() || !c.GetDefinition()) {
        XinError(code, 0, c.GetId());
        return nullptr;
    }
    return static_cast<XiContainerDef*>(c.GetDefinition()->type_def);
}

} // namespace

void XiButtonContainerImp::SetOrientation(uint32_t orientation) {
    if (XiContainerDef* d = EditablePart(*this, kXiErrContainerOrientation))
        d->orientation = orientation;
}

void XiButtonContainerImp::SetItemHeight(int16_t height) {
    if (XiContainerDef* d = EditablePart(*this, kXiErrContainerItemHeight))
        d->given_height = height;
}

void XiButtonContainerImp::SetItemWidth(int16_t width) {
    if (XiContainerDef* d = EditablePart(*this, kXiErrContainerItemWidth))
        d->given_width = width;
}

void XiButtonContainerImp::SetPacked(bool packed) {
    if (XiContainerDef* d = EditablePart(*this, kXiErrContainerPacked))
        d->no_gap = packed ? 1 : 0;
}

// The extra reference covers the handles made on this object while it is read, such as the one
// from Self(). It is given back only after the last property.
XiResButtonContainerImp::XiResButtonContainerImp(XiResourceImp& node, const XiHandleBase& parent)
    : XiButtonContainerImp(0, XiRect{}, 0) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.Next()) {
            if (!ReadButtonContainerProperty(node, parent))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

// True also covers properties that were recognised but reported as wrong, so the constructor does
// not report them again as unknown.
bool XiResButtonContainerImp::ReadButtonContainerProperty(XiResourceImp& node, const XiHandleBase& parent) {
    switch (node.GetKeywordId()) {
    case kKwOrientation:
        switch (node.GetKeyword()) {
        case kKwVertical:
            SetOrientation(0);
            break;
        case kKwHorizontal:
            SetOrientation(1);
            break;
        case kKwGridByColumns:
            SetOrientation(2);
            break;
        case kKwGridByRows:
            SetOrientation(3);
            break;
        default:
            node.ReportInvalidValue();
            break;
        }
        return true;
    case kKwPacked:
        SetPacked(node.GetBoolean());
        return true;
    case kKwItemHeight:
        SetItemHeight(static_cast<int16_t>(node.GetInteger()));
        return true;
    case kKwItemWidth:
        SetItemWidth(static_cast<int16_t>(node.GetInteger()));
        return true;
    default:
        break;
    }
    XiHandle<XiImp> made;
    // A keyword that is no container setting is offered to the item registry as a button type.
    XiButtonItemRegistry().Create(made, node.GetKeywordId(), node, parent, XiHandle<XiResInterfaceImp>());
    auto* button = dynamic_cast<XiControlImp*>(made.Get());
    // The cast gives null both when nothing was made and when the result is no control; the
    // property is then tried as a common one.
    if (!button)
        return ReadControlProperty(node, Self());
    XiHandle<XiControlImp> child(button);
    // The first button is added without a comparison and sets the style. Comparing later ones with
    // it alone is enough, since equality with the first makes them equal to each other.
    if (GetChildCount() > 0) {
        XiHandle<XiControlImp> first;
        GetChild(first, 0);
        if (first.IsSet() && !XiButtonsShareStyle(*first, *child)) {
            XiString message;
            LookupString(message, kXiMsgMixedButtons);
            node.ReportError(message);
            // Returns before AddChild, so the rejected button never joins the container and the
            // reading goes on with the next property.
            return true;
        }
    }
    AddChild(child);
    return true;
}
