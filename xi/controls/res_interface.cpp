/*
 * Turns the properties of a window definition into interface settings and controls.
 * XiResWindowImp::ReadProperty passes on the properties it has no case for; ReadProperty here
 * matches them against the interface keywords, then tries to build a control, then falls back to
 * the common control properties. Settings named by keyword number gather in options_, and three of
 * them are mirrored into the window definition while WindowDefinition still finds one. Controls
 * built from nodes go into a form when they are fields and directly under the interface otherwise.
 */
#include "xi/controls/res_interface.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "xi/base/font.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/window.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/lib/interface.h"

namespace {

enum : int32_t {
    kKwBackground = 1526,
    kKwFont = 1557,
    kKwScrollBars = 1594,
    kKwVerticalBar = 1582,
    kKwHorizontalBar = 1583,
    kKwEnterMovesFocus = 1658,
    kKwSizeA = 1689,
    kKwSizeB = 1688,
    kKwIcon = 1704,
    kKwOption1713 = 1713,
    kKwTextB = 1756,
    kKwIgnored = 1763,
    kKwIconFile = 1799,
    kKwValueB = 1832,
    kKwNoMinMax = 1584, // set by the constructor
    kKwDisabled = 1504,
};

// The window definition of an interface not yet created; null once created.
XiItfDef* WindowDefinition(const XiInterfaceImp& itf) {
    // The type is tested before type_def is cast, so a definition of another kind counts as none.
    XiObjDef* def = itf.GetDefinition();
    return def && def->type == XIT_ITF ? static_cast<XiItfDef*>(def->type_def) : nullptr;
}

} // namespace

XiResInterfaceImp::XiResInterfaceImp() : XiInterfaceImp(0) {
    SetDefaultBackground(true);
    // Because 1584 starts at 1, XiResWindowImp refuses to switch 1803 on until the definition has
    // turned 1584 off.
    SetWindowOption(kKwNoMinMax, 1);
}

uint32_t XiResInterfaceImp::GetWindowOption(int32_t keyword) const {
    for (const auto& [k, value] : options_)
        if (k == keyword)
            return value;
    // A stored 0 gives the same answer, so a caller cannot tell an option switched off from one
    // never set.
    return 0;
}

void XiResInterfaceImp::SetWindowOption(int32_t keyword, uint32_t value) {
    // An existing entry is overwritten in place, so a keyword has at most one entry and the last
    // value set wins.
    auto at =
        std::find_if(options_.begin(), options_.end(), [&](const auto& o) { return o.first == keyword; });
    if (at != options_.end())
        at->second = value;
    else
        options_.emplace_back(keyword, value);
    XiItfDef* words = WindowDefinition(*this);
    if (!words)
        return;
    // The comparison comes before the narrowing: 65536 cast straight to 16 bits would become 0,
    // while this gives 1. The full value stays in options_.
    const auto flag = static_cast<uint16_t>(value != 0);
    switch (keyword) {
    case kKwDisabled: // stored as the enabled word's inverse by the reader
        words->enabled = flag;
        break;
    case kKwVerticalBar:
        words->v_scroll_bar = flag;
        break;
    case kKwHorizontalBar:
        words->h_scroll_bar = flag;
        break;
    default:
        break;
    }
}

void XiResInterfaceImp::CreateForm(XiHandle<XiFormImp>& out) {
    out = XiMake<XiFormImp>(0);
}

void XiResInterfaceImp::AddDefaultForm() {
    // A derived interface's own kind of form serves as the default one too.
    XiHandle<XiFormImp> form;
    CreateForm(form);
    if (form.IsEmpty())
        return;
    // The plain pointer outlives the local handle because AddChild below makes the interface hold
    // the form.
    defaultForm_ = form.Get();
    AddChild(form);
}

void XiResInterfaceImp::CreateObject(XiHandle<XiImp>& out, XiResourceImp& node) {
    XiHandleBase plain(this);
    XiResObjectRegistry().Create(out, node.GetKeywordId(), node, plain, XiHandle<XiResInterfaceImp>(this));
}

XiHandle<XiControlImp>& XiResInterfaceImp::AddControlFromNode(XiHandle<XiControlImp>& out,
                                                              XiResourceImp& node) {
    out.Reset();
    XiHandle<XiImp> made;
    CreateObject(made, node);
    // The cast also yields null when the registry made nothing. Either way out stays empty, which
    // lets ReadProperty go on to the common control properties.
    auto* control = dynamic_cast<XiControlImp*>(made.Get());
    if (!control)
        return out;
    out = XiHandle<XiControlImp>(control);
    if (control->IsKindOf(XiFieldImp::StaticTypeId())) {
        // Fields live in a form: one shared default form, or a form each
        // while the application asks for that.
        const XiApplication* app = XiApplication::Get();
        if (app && app->GetOptions().flag2) {
            XiHandle<XiFormImp> form;
            CreateForm(form);
            form->AddChild(out);
            AddChild(form);
        } else {
            if (!defaultForm_)
                AddDefaultForm();
            defaultForm_->AddChild(out);
        }
        return out;
    }
    if (HasWindowScrollBars() && control->IsKindOf(XiListBaseImp::StaticTypeId())) {
        auto* list = static_cast<XiListBaseImp*>(control);
        if (list->GetFlag1615()) {
            // The window scrolls as a whole: a list cannot follow its size too.
            list->SetFlag1615(false);
            XiString message;
            LookupString(message, kXiMsgListOptionCleared);
            node.ReportError(message);
        }
    }
    AddChild(out);
    return out;
}

void XiResInterfaceImp::MakeParentWindow(XiHandle<XiWindowImp>& out) const {
    out = XiMake<XiWindowImp>(GetDefinitionNativeWindow());
}

void XiResInterfaceImp::ReadScrollBars(XiResourceImp& node) {
    // Switched on before the composite check, so the property takes effect even when it names
    // neither bar. The bars themselves are the separate options 1582 and 1583.
    SetWindowScrollBars(true);
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder()) {
        const XiResKeywordId id = node.GetKeywordId();
        if (id == kKwVerticalBar || id == kKwHorizontalBar)
            SetWindowOption(id, node.GetBoolean() ? 1 : 0);
        else
            node.ReportUnknownProperty();
    }
}

bool XiResInterfaceImp::ReadProperty(XiResourceImp& node) {
    switch (node.GetKeywordId()) {
    case kKwBackground:
        SetColor(1, XiColor(static_cast<uint32_t>(node.GetLong())));
        SetDefaultBackground(false);
        return true;
    case kKwFont: {
        XiFontHandle font;
        // The handle holds the default font before the definition is read. A failed read leaves
        // the interface's font as it was, yet the property still counts as taken.
        XiFontGetDefault(font);
        if (ReadFontDefinition(node, font) && font.IsSet())
            SetFont(font);
        return true;
    }
    case kKwScrollBars:
        ReadScrollBars(node);
        return true;
    case kKwEnterMovesFocus:
        SetEnterMovesFocus(node.GetBoolean());
        return true;
    case kKwSizeA:
        SetSizeA(node.GetInteger());
        return true;
    case kKwSizeB:
        SetSizeB(node.GetInteger());
        return true;
    case kKwIcon: {
        XiHandle<XiBitmapImp> bitmap;
        ReadApplicationBitmap(node, bitmap);
        if (bitmap.IsSet())
            SetIcon(bitmap->GetImage());
        // The default background goes off whether or not a bitmap was obtained.
        SetDefaultBackground(false);
        return true;
    }
    case kKwOption1713:
        SetWindowOption(kKwOption1713, static_cast<uint32_t>(node.GetInteger()));
        return true;
    case kKwTextB:
        SetTextB(node.GetString());
        return true;
    case kKwIgnored:
        // Taken without effect; returning true keeps the node from being tried as a control.
        return true;
    case kKwIconFile:
        SetIconFile(node.GetString());
        return true;
    case kKwValueB:
        SetValueB(static_cast<uint32_t>(node.GetInteger()));
        return true;
    default:
        break;
    }
    XiHandle<XiControlImp> control;
    // A set handle means the control is already built and placed, so the node must not be read a
    // second time as a common property.
    if (AddControlFromNode(control, node).IsSet())
        return true;
    return ReadControlProperty(node, Self());
}
