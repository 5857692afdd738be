/*
 * Implements a form that passes show, hide and buffer-length calls on to its children, and a
 * variant that fills itself from a definition. Reading tries the name, then the item registry,
 * then the common control properties. Item makers therefore have to be registered before a form
 * that uses them is read.
 */
#include "xi/controls/form.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/field.h"
#include "xi/lib/def_builders.h"

XiFormImp::XiFormImp(int32_t id) : XiControlImp(xi_add_form_def(nullptr, id, id)) {}

void XiFormImp::SetShown(bool shown) {
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        // An empty handle is skipped, and the base class is not called, so the form's own state is
        // left alone.
        if (child.IsSet())
            child->SetShown(shown);
    }
}

void XiFormImp::SetContainerShown(bool shown) {
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsSet())
            child->SetContainerShown(shown);
    }
}

void XiFormImp::SetBufferLengths(int32_t length) {
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        // Children of other kinds are passed over; the check is what makes the cast below valid.
        if (child.HoldsKind<XiFieldImp>())
            XiHandle<XiFieldImp>::Cast(child)->SetBufferLength(length);
    }
}

XiResFormImp::XiResFormImp(XiResourceImp& node, const XiHandleBase& first,
                           const XiHandle<XiResInterfaceImp>& second)
    : XiFormImp(0) {
    IncRef(); // the handles made while reading must not end the form
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (!ReadFormProperty(node, first, second))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResFormImp::ReadFormProperty(XiResourceImp& node, const XiHandleBase& first,
                                    const XiHandle<XiResInterfaceImp>& second) {
    if (node.GetKeywordId() == kXiKwFormName) {
        SetName(node.GetName());
        return true;
    }
    XiHandle<XiImp> made;
    XiFormItemRegistry().Create(made, node.GetKeywordId(), node, first, second);
    // The cast gives null both when nothing was made and when the object is no control, and either
    // way the property goes on to the common ones.
    if (auto* control = dynamic_cast<XiControlImp*>(made.Get())) {
        AddChild(XiHandle<XiControlImp>(control));
        return true;
    }
    return ReadControlProperty(node, Self());
}

void RegisterFormItemMaker(XiResKeywordId typeCode, XiResCreator creator) {
    XiFormItemRegistry().Register(typeCode, creator);
}

XiHandle<XiImp>& XiMakeResForm(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second) {
    // The constructor does all the reading, so the handle receives a form that is already filled.
    out = XiHandle<XiImp>(new XiResFormImp(node, first, second));
    return out;
}

void RegisterResForm(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResForm);
}
