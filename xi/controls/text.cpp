/*
 * Static texts and the space holders of layout boxes are implemented here, together with their
 * readers for definition nodes. A text lives in two phases: before creation its settings go into
 * the definition reached by Def(), afterwards into the library object reached by Data() or
 * GetCObject(), and the setters choose between the two. SetText keeps the full string apart from
 * the shown one, and MeasureLayout measures the shown one. The reading constructors walk a node
 * property by property, and RegisterResSpaceHolder makes the space holder known under its type
 * code.
 */
#include "xi/controls/text.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/xi_calls.h"
#include "xi/controls/button.h"
#include "xi/lib/def_builders.h"

namespace {

// Property ids: ReadTextProperty takes the text ones, XiResSpaceHolderImp the space sizes.
enum XiTextKeyword : XiResKeywordId {
    kXiKwTextRight = 1547,
    kXiKwTextFont = 1557,
    kXiKwTextCentred = 1743,
    kXiKwSpaceWidth = 1731,
    kXiKwSpaceHeight = 1732,
    kXiKwSpaceMinWidth = 1892,
    kXiKwSpaceMaxWidth = 1893,
    kXiKwSpaceMinHeight = 1894,
    kXiKwSpaceMaxHeight = 1895,
};

} // namespace

// full_ stays empty here, so GetText answers from the base until SetText is called.
XiTextImp::XiTextImp(int32_t id, const XiRect& rect, const XiString& text)
    : XiControlImp(xi_add_text_def(nullptr, id, &rect, kXiAttrVisible | kXiAttrEnabled, text.c_str())) {}

// Null once the control is created, so a setter that goes through Def() cannot write to a
// definition after that point.
XiTextDef* XiTextImp::Def() const {
    XiObjDef* def = IsCreated() ? nullptr : GetDefinition();
    assert((!def || def->type == XIT_TEXT) && "a text over another kind's definition");
    return def ? static_cast<XiTextDef*>(def->type_def) : nullptr;
}

// The counterpart of Def(): null as long as no library object is bound.
XiTextData* XiTextImp::Data() const {
    XiObj* obj = GetCObject();
    assert((!obj || obj->type == XIT_TEXT) && "a text bound to another kind's object");
    return obj ? static_cast<XiTextData*>(obj->data) : nullptr;
}

void XiTextImp::GetText(XiString& out) const {
    // An empty full_ also follows SetText with an empty string; the base was given the same empty
    // text then, so the answer is still right.
    if (!full_.IsEmpty())
        out = full_;
    else
        XiControlImp::GetText(out);
}

void XiTextImp::SetText(const XiString& text) {
    full_ = text;
    if (!mnemonic_) {
        XiControlImp::SetText(text);
    } else {
        XiString shown = text;
        // The marker is taken out of a copy, so full_ keeps it for GetText, and the mnemonic is
        // set on this control.
        XiTakeMnemonic(shown, this);
        XiControlImp::SetText(shown);
    }
    // Only layout boxes are measured and arranged: a text outside them
    // keeps its rectangle whatever it shows.
    if (!IsCreated() || !IsInLayoutBox())
        return;
    XiRelayoutInterfaceOf(*this);
}

void XiTextImp::SetFont(const XiFontHandle& font) {
    if (IsCreated())
        xi_set_font(GetCObject(), font);
    else if (XiTextDef* d = Def())
        d->font = font;
}

void XiTextImp::GetFont(XiFontHandle& out) const {
    if (const XiTextData* t = Data())
        out = t->font;
    else if (const XiTextDef* d = Def())
        out = d->font;
    else
        out.Reset();
}

void XiTextImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiFontHandle font;
    GetEffectiveFont(font);
    XiDrawContext context(window);
    context.SetFont(font);
    XiString shown;
    // The base's text is measured and not full_, so a mnemonic marker adds no width.
    XiControlImp::GetText(shown);
    int32_t width = font->TextWidth(shown.c_str(), -1);
    if (width == 0)
        width = 1;
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    // With leading 1, ascent 11 and descent 3 the height is 17.
    const int32_t height = leading + ascent + descent + 2;
    XiLayoutSizes& s = GetLayoutSizes();
    // Equal minimum, preferred and maximum sizes give the text a fixed size in its layout box.
    s.preferred_width = s.minimum_width = s.maximum_width = width;
    s.preferred_height = s.minimum_height = s.maximum_height = height;
}

void XiTextImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    // As the measured maximum is the text's own size, a text 80 wide placed in a space 200 wide
    // stays 80 wide.
    SetLayoutRect(XiFitToMaximum(*this, rect));
}

void XiTextImp::SetMnemonicChar(uint8_t character) {
    if (const XiTextData* t = Data())
        xi_set_mnemonic(GetCObject(), character, t->mnemonic_occurrence);
    else if (XiTextDef* d = Def())
        d->mnemonic = character;
}

void XiTextImp::SetMnemonicInstance(uint16_t instance) {
    if (const XiTextData* t = Data())
        xi_set_mnemonic(GetCObject(), static_cast<uint8_t>(t->mnemonic), instance);
    else if (XiTextDef* d = Def())
        d->mnemonic_occurrence = instance;
}

void XiTextImp::SetPixelRect(const XiRect& rect) {
    if (IsCreated())
        SetRect(rect, true);
    else if (XiTextDef* d = Def())
        d->pixel_rect = rect;
}

XiSpaceHolderImp::XiSpaceHolderImp(int32_t id) : XiTextImp(id, XiRect{}, XiString("")) {
    // Measuring is a no-op for a space holder, so the sizes stored here or by the definition
    // reader are the ones the layout uses.
    GetLayoutSizes() = XiLayoutSizes{1, 1, 1, 1, 1, 1};
}

bool ReadTextProperty(XiResourceImp& node, const XiHandle<XiTextImp>& control) {
    switch (node.GetKeywordId()) {
    case kXiKwTextRight:
        control->SetAttributeBits(kXiTextRight, node.GetBoolean());
        return true;
    case kXiKwTextCentred:
        control->SetAttributeBits(kXiTextCentred, node.GetBoolean());
        return true;
    case kXiKwTextFont: {
        XiFontHandle font;
        ReadFontDefinition(node, font);
        // A font definition that yields no font leaves the control's font as it is, yet the
        // property still counts as taken.
        if (font.IsSet())
            control->SetFont(font);
        return true;
    }
    default:
        // Anything that is not special to texts is offered to the common control reader, whose
        // answer decides whether the property is unknown.
        return ReadControlProperty(node, control);
    }
}

XiResTextImp::XiResTextImp() : XiTextImp(0, XiRect{}, XiString("")) {}

XiResTextImp::XiResTextImp(XiResourceImp& node) : XiResTextImp() {
    IncRef(); // the handles made while reading must not end the text
    {
        // The inner block ends this handle before DecRef gives the extra reference back; the count
        // therefore never reaches zero through the handle.
        XiHandle<XiTextImp> self(this);
        if (node.ExpectComposite()) {
            while (node.NextInOrder()) {
                if (!ReadTextProperty(node, self))
                    node.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

XiResSpaceHolderImp::XiResSpaceHolderImp(XiResourceImp& node) : XiSpaceHolderImp(0) {
    // A node without properties leaves all sizes at 1.
    if (!node.ExpectComposite())
        return;
    XiLayoutSizes& s = GetLayoutSizes();
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwSpaceWidth:
            // One value sets all three widths, so order matters: width 50 followed by minimum 20
            // gives 20/50/50, while the minimum given first is overwritten with 50. Heights work
            // the same way.
            s.preferred_width = s.minimum_width = s.maximum_width = node.GetInteger();
            break;
        case kXiKwSpaceHeight:
            s.preferred_height = s.minimum_height = s.maximum_height = node.GetInteger();
            break;
        case kXiKwSpaceMinWidth:
            s.minimum_width = node.GetInteger();
            break;
        case kXiKwSpaceMaxWidth:
            s.maximum_width = node.GetInteger();
            break;
        case kXiKwSpaceMinHeight:
            s.minimum_height = node.GetInteger();
            break;
        case kXiKwSpaceMaxHeight:
            s.maximum_height = node.GetInteger();
            break;
        default:
            break; // a space holder takes nothing else and says nothing
        }
    }
}

XiHandle<XiImp>& XiMakeResSpaceHolder(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                      const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    // The out handle takes hold of the new object, and the same handle is returned by reference;
    // the two context arguments are not needed for a space holder.
    out = XiHandle<XiImp>(new XiResSpaceHolderImp(node));
    return out;
}

// Has to run before definitions with space holders are read, since this ties the type code to its
// maker.
void RegisterResSpaceHolder() {
    RegisterResMakeInfo(kXiTypeSpaceHolder, XiMakeResSpaceHolder);
}
