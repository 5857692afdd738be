/*
 * Radio buttons and check boxes share their behaviour here: the look is a button kind in the
 * definition, which can change only until the control is created. Kind() steers how a toggle is
 * measured and arranged, and pushKind_ tells which kind is its push look. AttachLabel can move the
 * text to a separate static text linked to the button, and SetToggleText then keeps the two in
 * step. When read from a node, each property goes through the reader of its class, and a style
 * keyword ends up in ApplyToggleStyle.
 */
#include "xi/controls/toggle.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "xi/classes/application.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/xi_calls.h"
#include "xin/app.h"

namespace {

// Property ids of a toggle's node; the inner id and the label text are handled specially by the
// check box only.
enum XiToggleKeyword : XiResKeywordId {
    kXiKwChecked = 1506,
    kXiKwToggleStyle = 1551,
    kXiKwInnerId = 1795,
    kXiKwLabelText = 1065,
};

// Values of the style property. Some suit only one of the two toggles; ApplyToggleStyle decides
// which.
enum XiToggleStyle : int32_t {
    kXiStyleXiDrawn = 1650,
    kXiStyleNative = 1745,
    kXiStylePlain = 1746,
    kXiStylePush = 1747,
    kXiStyleTab = 1748,
    kXiStyleFlatPush = 1810,
    kXiStyleTextLeft = 1845,
    kXiStyleLabel = 1855,
    kXiStyleLabelLeft = 1856,
};

} // namespace

XiToggleImp::XiToggleImp(int32_t id, const XiString& text, const XiRect& rect, int32_t kind, int32_t pushKind)
    : XiButtonImp(id, text, rect), pushKind_(pushKind) {
    // The base constructor has built a button definition by now; only its kind is changed to make
    // it a toggle.
    if (XiBtnDef* d = Def())
        d->kind = kind;
}

// The created object is asked first, then the definition; -1 means that there is neither.
int32_t XiToggleImp::Kind() const {
    if (const XiBtnData* b = Data())
        return b->kind;
    const XiBtnDef* d = Def();
    return d ? d->kind : -1;
}

void XiToggleImp::SetKind(int32_t kind, int32_t error) {
    // The kind is fixed once the control exists; the caller chooses the error so that the push and
    // tab looks report different ones.
    if (RefusedWhenCreated(error))
        return;
    if (XiBtnDef* d = Def())
        d->kind = kind;
}

void XiToggleImp::SetAttributeBits(uint32_t mask, bool on) {
    // Once created, the bits go to the button alone.
    if (!IsCreated() && label_.IsSet())
        label_->SetAttributeBits(mask, on);
    XiButtonImp::SetAttributeBits(mask, on);
}

void XiToggleImp::SetToggleText(const XiString& text, bool ownText) {
    // The text with its marker is kept before the marker is taken out of the copy that gets shown.
    SetRawText(text);
    XiString shown = text;
    XiTakeMnemonic(shown, this, label_.Get());
    // A check box passes false for ownText, so with a label its own text is left alone; a radio
    // button sets both.
    if (ownText || label_.IsNull())
        XiControlImp::SetText(shown);
    // The label's SetText asks for a new layout itself where one is needed, so the button does it
    // only when there is no label.
    if (label_.IsSet())
        label_->SetText(shown);
    else if (IsCreated())
        XiRelayoutInterfaceOf(*this);
}

void XiToggleImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    const int32_t kind = Kind();
    if (kind == pushKind_) {
        XiButtonImp::MeasureLayout(window);
        return;
    }
    // Any other kind keeps the layout sizes it already has.
    if (kind != kXiBtnRadio && kind != kXiBtnCheck && kind != kXiBtnRadio2)
        return;
    XiFontHandle font;
    GetEffectiveFont(font);
    // The tab look is measured in the bold form of its font, so the width has room for bold text.
    if (kind == kXiBtnRadio2) {
        XiFontHandle bold;
        XiFontGet(bold, font->GetFamily(), font->GetSize(), true, font->IsItalic(), font->IsUnderline());
        font = bold;
    }
    XiDrawContext context(window);
    context.SetFont(font);
    XiString text;
    GetText(text);
    const int32_t tw = font->TextWidth(text.c_str(), -1);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    XiLayoutSizes& s = GetLayoutSizes();
    if (kind == kXiBtnRadio2) {
        // With a text width of 40 and a preferred horizontal margin of 6 the width is 40 + 12 + 3
        // = 55. The three sizes differ only by their margins.
        s.preferred_width = tw + 2 * HorizontalMargins().preferred + 3;
        s.minimum_width = tw + 2 * HorizontalMargins().minimum + 3;
        s.maximum_width = tw + 2 * HorizontalMargins().maximum + 3;
        s.preferred_height = ascent + descent + 2 * VerticalMargins().preferred + 4;
        s.minimum_height = ascent + descent + 2 * VerticalMargins().minimum + 4;
        s.maximum_height = ascent + descent + 2 * VerticalMargins().maximum + 4;
        return;
    }
    const bool radio = kind == kXiBtnRadio;
    // Unlike a plain static text, the height leaves out the leading.
    const int32_t h = ascent + descent + 1;
    const XiBtnData* b = Data();
    const XiBtnDef* d = Def();
    // The mode comes from the object if there is one, else from the definition, else it counts as
    // 0 and the Xi-drawn sizes apply.
    const bool native = (b ? b->native_mode : d ? d->native_mode : 0) == 2;
    int32_t width = 0, height = 0;
    if (native) {
        const int32_t sw = font->TextWidth(" ", -1);
        // Text, one space and a fixed amount for the mark: with a text of 40 and a space of 3, a
        // radio button is 58 wide and a check box 59.
        width = tw + sw + (radio ? 15 : 16);
        height = std::max(h, radio ? 12 : 13);
    } else {
        height = std::max(h, 14);
        // The room for the mark grows with the height, which must therefore be settled first.
        // Ascent 11 and descent 3 give height 15, and a text of 40 gives 40 + 2 + 33 / 2 = 58, the
        // half being dropped.
        width = tw + 2 + ((height - 4) * 3) / 2;
    }
    s.preferred_width = s.minimum_width = s.maximum_width = width;
    s.preferred_height = s.minimum_height = s.maximum_height = height;
}

void XiToggleImp::ArrangeLayout(const XiRect& rect, bool exact) {
    (void)exact;
    XiRect r = XiFitToMaximum(*this, rect);
    // The growth comes after the fit, so it goes beyond the maximum size: a push look fitted to 80
    // by 20 is stored as 84 by 24.
    if (Kind() == pushKind_) {
        r.top -= 2;
        r.left -= 2;
        r.bottom += 2;
        r.right += 2;
    }
    SetLayoutRect(r);
}

void XiToggleImp::AttachLabel(const XiHandle<XiControlImp>& parent) {
    // The label is tied to the button through their definitions, so this works only before
    // creation.
    if (RefusedWhenCreated(kXiErrToggleLookCreated))
        return;
    XiBtnDef* d = Def();
    if (!d)
        return;
    XiString text;
    GetText(text);
    uint8_t character = 0;
    int32_t instance = 0;
    // The split takes the marker out of the text, so the label is built with clean text and gets
    // the character and its occurrence separately.
    const bool found = XiMnemonicSplit(text, character, instance);
    label_ = XiMake<XiTextImp>(0, d->rect, text);
    if (found) {
        label_->SetMnemonicChar(character);
        label_->SetMnemonicInstance(static_cast<uint16_t>(instance));
    }
    // Font, colours, state and tool tip are copied as they are at this moment. Of later changes,
    // this class passes on text and mnemonic, and attribute bits until creation.
    label_->SetFont(d->font);
    label_->SetColor(1, XiColor(d->colors[1]));
    label_->SetColor(0, XiColor(d->colors[0]));
    label_->SetShown(IsVisible());
    label_->SetEnabled(IsEnabled());
    XiString tip;
    GetToolTip(tip);
    label_->SetToolTip(tip);
    // The library shows the text as the button's label.
    static_cast<XiTextDef*>(label_->GetDefinition()->type_def)->label_of_def = GetDefinition();
    // The link runs both ways: the label's definition names the button's, and the button's names
    // the label's. label_ keeps the label alive even when no parent is given.
    d->label_def = label_->GetDefinition();
    if (parent.IsSet())
        parent->AddChild(label_);
}

// The second kind is the push look and must match the one SetPushLook sets, or the toggle would be
// measured and arranged as the wrong look. The check box has the same rule.
XiRadioButtonImp::XiRadioButtonImp(int32_t id, const XiString& text, const XiRect& rect)
    : XiToggleImp(id, text, rect, kXiBtnRadio, kXiBtnDrawn5) {}

XiCheckBoxImp::XiCheckBoxImp(int32_t id, const XiString& text, const XiRect& rect)
    : XiToggleImp(id, text, rect, kXiBtnCheck, kXiBtnDrawn4) {}

void XiCheckBoxImp::FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) {
    if (id == innerId_) {
        out.FromPointer(this);
        return;
    }
    XiToggleImp::FindByInnerId(out, id);
}

bool ApplyToggleStyle(XiToggleImp& toggle, bool radio, int32_t keyword, const XiHandle<XiControlImp>& labelParent) {
    // The casts are unchecked, so the radio flag must tell the toggle's real class. SetPushLook is
    // not virtual, which is why the lambda needs the exact type.
    auto* r = radio ? static_cast<XiRadioButtonImp*>(&toggle) : nullptr;
    auto* c = radio ? nullptr : static_cast<XiCheckBoxImp*>(&toggle);
    auto pushLook = [&](bool on) {
        if (r)
            r->SetPushLook(on);
        else
            c->SetPushLook(on);
    };
    switch (keyword) {
    case kXiStyleXiDrawn:
        // A keyword the class does not know is refused before any setter runs, so a false result
        // leaves the toggle unchanged.
        if (radio)
            return false;
        pushLook(false);
        toggle.SetNativeControl(false);
        return true;
    case kXiStyleNative:
        toggle.SetNativeControl(true);
        return true;
    case kXiStylePlain:
        if (!radio)
            return false;
        toggle.SetNativeControl(false);
        // Both calls write the plain radio kind; whichever look was set before is undone.
        r->SetPushLook(false);
        r->SetTabLook(false);
        return true;
    case kXiStylePush:
        pushLook(true);
        return true;
    case kXiStyleTab:
        if (!radio)
            return false;
        r->SetTabLook(true);
        toggle.SetNativeControl(false);
        return true;
    case kXiStyleFlatPush:
        // The flat look is the push look with the flat setting added.
        pushLook(true);
        toggle.SetFlat(1);
        return true;
    case kXiStyleTextLeft:
        toggle.SetNativeControl(true);
        toggle.SetTextLeft(true);
        return true;
    case kXiStyleLabel:
    case kXiStyleLabelLeft:
        toggle.SetNativeControl(true);
        // The two label styles differ only in the side of the text; both use the native control
        // and a separate label.
        if (keyword == kXiStyleLabelLeft)
            toggle.SetTextLeft(true);
        toggle.AttachLabel(labelParent);
        return true;
    default:
        return false;
    }
}

bool XiResRadioButtonImp::ApplyStyle(int32_t keyword, const XiHandle<XiControlImp>& labelParent) {
    if (!ApplyToggleStyle(*this, true, keyword, labelParent))
        return false;
    // Set only after a style was accepted, so IsStyleGiven stays false for a missing or refused
    // keyword.
    styleGiven_ = 1;
    return true;
}

bool XiResCheckBoxImp::ApplyStyle(int32_t keyword, const XiHandle<XiControlImp>& labelParent) {
    if (!ApplyToggleStyle(*this, false, keyword, labelParent))
        return false;
    styleGiven_ = 1;
    return true;
}

// Reads every property of a toggle's node through the kind's reader.
template <class Read> void ReadToggle(XiToggleImp& toggle, XiResourceImp& node, Read read) {
    toggle.IncRef(); // the handles made while reading must not end the button
    // A node that is not composite leaves the toggle with the empty text and rectangle it was
    // built with.
    if (node.ExpectComposite()) {
        while (node.NextInOrder())
            if (!read(node))
                node.ReportUnknownProperty();
    }
    toggle.DecRef();
}

XiResRadioButtonImp::XiResRadioButtonImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent)
    : XiRadioButtonImp(0, XiString(""), XiRect{}) {
    ReadToggle(*this, node, [&](XiResourceImp& n) { return ReadRadioButtonProperty(n, labelParent); });
}

// The properties both toggles read alike: the checked state, the style,
// then (for any other id) the look, image and common properties.
template <class Toggle>
bool ReadToggleProperty(Toggle& toggle, XiResourceImp& n, const XiHandle<XiControlImp>& labelParent,
                        bool margins) {
    // This handle comes and goes with each property; without the reference ReadToggle holds, its
    // end could delete a toggle still under construction.
    XiHandle<XiButtonImp> self(&toggle);
    switch (n.GetKeywordId()) {
    case kXiKwChecked:
        toggle.SetChecked(n.GetBoolean());
        return true;
    case kXiKwToggleStyle:
        // A refused style is reported as an invalid value, but the property counts as taken, so it
        // is not reported a second time as unknown.
        if (!toggle.ApplyStyle(n.GetKeyword(), labelParent))
            n.ReportInvalidValue();
        return true;
    default:
        // The readers are tried in turn and the first one that takes the property ends the search.
        return ReadButtonLookProperty(n, self, margins) || ReadButtonImageProperty(n, self) ||
               ReadControlProperty(n, self);
    }
}

bool XiResRadioButtonImp::ReadRadioButtonProperty(XiResourceImp& n,
                                                  const XiHandle<XiControlImp>& labelParent) {
    // Radio buttons pass true for the margins argument of the look reader, check boxes false.
    return ReadToggleProperty(*this, n, labelParent, true);
}

XiResCheckBoxImp::XiResCheckBoxImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent)
    : XiCheckBoxImp(0, XiString(""), XiRect{}) {
    ReadToggle(*this, node, [&](XiResourceImp& n) { return ReadCheckBoxProperty(n, labelParent); });
}

bool XiResCheckBoxImp::ReadCheckBoxProperty(XiResourceImp& n, const XiHandle<XiControlImp>& labelParent) {
    XiHandle<XiButtonImp> self(this);
    switch (n.GetKeywordId()) {
    case kXiKwInnerId:
        SetInnerId(n.GetInteger());
        return true;
    case kXiKwLabelText: {
        // The common reader stores the text first; the number is then added to what it stored.
        const bool taken = ReadControlProperty(n, self);
        const XiApplication* app = XiApplication::Get();
        // Only 0 and 1 add a number, so the fallback of 2 without an application leaves the text
        // plain.
        const int32_t display = app ? app->GetIdDisplay() : 2;
        // The number must have been read already: a label text that comes before the inner id
        // stays without it.
        if (GetInnerId() != -1 && (display == 0 || display == 1)) {
            XiString text;
            GetText(text);
            XiString decorated;
            // With inner id 12 and the text "Bold", display 0 gives "12) Bold" and display 1 gives
            // "Bold (12)".
            if (display == 0)
                decorated.Format("%d) %s", static_cast<int>(GetInnerId()), text.c_str());
            else
                decorated.Format("%s (%d)", text.c_str(), static_cast<int>(GetInnerId()));
            // Going through SetText updates the mnemonic and an attached label as well.
            SetText(decorated);
        }
        return taken;
    }
    default:
        return ReadToggleProperty(*this, n, labelParent, false);
    }
}
