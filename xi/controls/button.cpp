/*
 * Implements a push button whose state lives in an XI button definition until creation and in the
 * live XI object afterwards. Def and Data pick the side: setters write the definition, then call
 * the live object, report a wrong-state error or, for the hover sound, do nothing. SetText
 * separates the label from its mnemonic, and layout measures the text or the up image and adds
 * frame and margins. The Read functions turn definition properties into calls of these setters,
 * each handing on what it does not recognise. RegisterResButton makes the creator available to
 * layouts and to button containers.
 */
#include "xi/controls/button.h"

#include <cassert>
#include <cstring>

#include "core/defs/resource_reader.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/xi_calls.h"
#include "xi/controls/button_container.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/window_ops.h"

namespace {

// Property ids, matched against GetKeywordId while a button definition is read.
enum XiButtonKeyword : XiResKeywordId {
    kXiKwDefaultButton = 1543,
    kXiKwButtonStyle = 1551,
    kXiKwButtonFont = 1557,
    kXiKwCancelButton = 1692,
    kXiKwColor10 = 1785,
    kXiKwColor11 = 1786,
    kXiKwMinHMargin = 1886,
    kXiKwMaxHMargin = 1887,
    kXiKwHMargins = 1899,
    kXiKwVMargins = 1900,
    kXiKwMinVMargin = 1901,
    kXiKwMaxVMargin = 1902,
    kXiKwNormalImage = 1705,
    kXiKwPressedImage = 1706,
    kXiKwDisabledImage = 1707,
    kXiKwHoverImage = 1834,
    kXiKwHoverSound = 1835,
};
// Values of the kXiKwButtonStyle property, compared with GetKeyword and not with the property id.
constexpr int32_t kXiKwStyleRaised = 1747;
constexpr int32_t kXiKwStyleFlat = 1810;
constexpr int32_t kXiButtonFrame = 6; // what the frame adds to each size of a framed button

} // namespace

// Works on bytes and compares them case-sensitively. For 'Data ~again' the marker is at index 5
// and the character is 'a'; the two 'a' before the marker raise instance to 3, and the text
// becomes 'Data again', where the third 'a' is the marked one.
bool XiMnemonicSplit(XiString& text, uint8_t& character, int32_t& instance) {
    const std::string s = text.c_str();
    // '&' is looked for only when the text has no '~' at all, so in 'a&b~c' the mnemonic is 'c'
    // and the '&' stays in the text.
    size_t marker = s.find('~');
    if (marker == std::string::npos)
        marker = s.find('&');
    // Leaves before anything is written, so text, character and instance keep their values; an
    // empty text ends here too.
    if (marker == std::string::npos || marker + 1 >= s.size())
        return false;
    character = static_cast<uint8_t>(s[marker + 1]);
    instance = 1;
    // Includes the marker's own position, which matters only when the marked character equals the
    // marker: 'a~~b' counts the first '~' and gives instance 2.
    for (size_t i = 0; i <= marker; ++i) {
        if (static_cast<uint8_t>(s[i]) == character)
            ++instance;
    }
    text = XiString((s.substr(0, marker) + s.substr(marker + 1)).c_str());
    return true;
}

// The definition is made without a parent. A rectangle of four zeros is passed as a null pointer,
// which is how the resource reader's XiRect{} comes to mean that no rectangle was given.
XiButtonImp::XiButtonImp(int32_t id, const XiString& text, const XiRect& rect)
    : XiControlImp(xi_add_button_def(nullptr, id,
                                          rect.top || rect.left || rect.bottom || rect.right ? &rect : nullptr,
                                          kXiAttrVisible | kXiAttrEnabled, text.c_str(), id)) {}

// Null once created, so callers can use it as the 'still editable' test. The type is checked
// because type_def is cast without any other check of its kind.
XiBtnDef* XiButtonImp::Def() const {
    XiObjDef* def = IsCreated() ? nullptr : GetDefinition();
    assert((!def || def->type == XIT_BTN) && "a button over another kind's definition");
    return def ? static_cast<XiBtnDef*>(def->type_def) : nullptr;
}

// Counterpart of Def for the live object; methods that serve both states try this one first and
// fall back to the definition.
XiBtnData* XiButtonImp::Data() const {
    XiObj* obj = GetCObject();
    assert((!obj || obj->type == XIT_BTN) && "a button bound to another kind's object");
    return obj ? static_cast<XiBtnData*>(obj->data) : nullptr;
}

// Setters that work only before creation call this first and return on true, so the error is
// reported once and nothing is written.
bool XiButtonImp::RefusedWhenCreated(int32_t code) const {
    if (!IsCreated())
        return false;
    XinError(code, 0, GetId());
    return true;
}

void XiButtonImp::GetText(XiString& out) const {
    if (!raw_.IsEmpty())
        out = raw_;
    else
        XiControlImp::GetText(out);
}

void XiButtonImp::SetText(const XiString& text) {
    XiString current;
    GetText(current);
    // Compares with the marked text, not the shown one: changing 'Save' to '~Save' counts as a
    // change and brings in the mnemonic.
    if (current == text.c_str())
        return;
    // Stored before the relayout below, because MeasureLayout gets its text through GetText, which
    // prefers raw_.
    raw_ = text;
    XiString shown = text;
    // Works on a copy, so raw_ keeps the marker while the base receives the text without it.
    XiTakeMnemonic(shown, this);
    XiControlImp::SetText(shown);
    if (IsCreated())
        XiRelayoutInterfaceOf(*this);
}

// A new font changes the measured text size, so a live button has its interface laid out again;
// before creation the font is only stored.
void XiButtonImp::SetFont(const XiFontHandle& font) {
    if (IsCreated()) {
        xi_set_font(GetCObject(), font);
        XiRelayoutInterfaceOf(*this);
    } else if (XiBtnDef* d = Def()) {
        d->font = font;
    }
}

// Fills the preferred, minimum and maximum sizes from the live data, or from the definition before
// creation. An up image decides alone, and text and margins are then ignored.
void XiButtonImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    const XiBtnDef* d = Def();
    const XiBtnData* b = Data();
    const bool flat = b ? b->thick_border != 0 : d && d->thick_border != 0;
    const XI_BITMAP* image = b ? b->bitmap_up : d ? d->bitmap_up : nullptr;
    // Only a raised button gets the frame allowance: a 16 x 16 image asks for 22 x 22 when raised
    // and 16 x 16 when flat.
    const int32_t extra = flat ? 0 : kXiButtonFrame;
    XiLayoutSizes& s = GetLayoutSizes();
    if (image) {
        int16_t width = 0, height = 0;
        xi_image_get_size(image, &width, &height);
        // Equal minimum and maximum make an image button a fixed size in layouts.
        s.preferred_width = s.minimum_width = s.maximum_width = width + extra;
        s.preferred_height = s.minimum_height = s.maximum_height = height + extra;
        return;
    }
    XiFontHandle font;
    GetEffectiveFont(font);
    XiDrawContext context(window);
    context.SetFont(font);
    XiString text;
    GetText(text);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    const int32_t textWidth = font->TextWidth(text.c_str(), -1);
    // Leading is left out, so the height covers a single line from ascent to descent.
    const int32_t textHeight = ascent + descent;
    // Margins count once per side. A text 40 wide with the default margin 4 on a raised button
    // gives 40 + 8 + 6 = 54; ascent 11 and descent 3 with margin 2 give 14 + 4 + 6 = 24 high.
    s.preferred_width = textWidth + 2 * horizontal_.preferred + extra;
    s.minimum_width = textWidth + 2 * horizontal_.minimum + extra;
    s.maximum_width = textWidth + 2 * horizontal_.maximum + extra;
    s.preferred_height = textHeight + 2 * vertical_.preferred + extra;
    s.minimum_height = textHeight + 2 * vertical_.minimum + extra;
    s.maximum_height = textHeight + 2 * vertical_.maximum + extra;
}

void XiButtonImp::ArrangeLayout(const XiRect& rect, bool exact) {
    XiRect r = exact ? rect : XiFitToMaximum(*this, rect);
    const XiBtnData* b = Data();
    const XiBtnDef* d = Def();
    const bool flat = b ? b->thick_border != 0 : d && d->thick_border != 0;
    const bool image = b ? b->bitmap_up != nullptr : d && d->bitmap_up != nullptr;
    // The growth comes after the fit to the maximum sizes, so the final rectangle is 4 larger each
    // way than the fitted one: top 10, left 10, bottom 30, right 60 becomes 8, 8, 32, 62.
    if (flat || image) {
        r.top -= 2;
        r.left -= 2;
        r.bottom += 2;
        r.right += 2;
    }
    SetLayoutRect(r);
}

// Acts only on activation, and only for a created native button that has a window of its own.
void XiButtonImp::OnWindowActive(bool active) {
    const XiBtnData* b = Data();
    if (active && b && b->window && XiNativeButton(GetCObject()))
        XinWindowActivate(b->window);
}

// Before creation only the low byte of the definition's word counts, so a value of 0x100 reads as
// unchecked.
bool XiButtonImp::IsChecked() const {
    if (IsCreated())
        return xi_is_checked(GetCObject()) != 0;
    const XiBtnDef* d = Def();
    return d && (d->checked & 0xFF) != 0;
}

void XiButtonImp::SetChecked(bool checked) {
    if (IsCreated())
        xi_set_checked(GetCObject(), checked ? 1 : 0);
    else if (XiBtnDef* d = Def())
        d->checked = checked ? 1 : 0;
}

bool XiButtonImp::IsSameStyle(const XiHandle<XiControlImp>& other) const {
    // The container's rule, on the definitions only.
    if (IsCreated() || other.IsNull() || other->IsCreated() || !other->IsKindOf(XiButtonImp::StaticTypeId()))
        return false;
    return XiButtonsShareStyle(*this, *other);
}

// A live button is moved through SetRect with a redraw; before creation the rectangle goes to
// pixel_rect of the definition.
void XiButtonImp::SetPixelRect(const XiRect& rect) {
    if (IsCreated())
        SetRect(rect, true);
    else if (XiBtnDef* d = Def())
        d->pixel_rect = rect;
}

// The live call takes character and occurrence together, so the current occurrence is passed along
// unchanged. XiTakeMnemonic calls this and then SetMnemonicInstance, after which both halves are
// new.
void XiButtonImp::SetMnemonicChar(uint8_t character) {
    if (const XiBtnData* b = Data())
        xi_set_mnemonic(GetCObject(), character, b->mnemonic_occurrence);
    else if (XiBtnDef* d = Def())
        d->mnemonic = character;
}

void XiButtonImp::SetMnemonicInstance(uint16_t instance) {
    if (const XiBtnData* b = Data())
        xi_set_mnemonic(GetCObject(), b->mnemonic, instance);
    else if (XiBtnDef* d = Def())
        d->mnemonic_occurrence = instance;
}

void XiButtonImp::SetDefault(bool on) {
    if (IsCreated())
        xi_set_default(GetCObject(), on);
    else if (XiBtnDef* d = Def())
        d->default_button = on ? 1 : 0;
}

void XiButtonImp::SetCancel(bool on) {
    if (RefusedWhenCreated(kXiErrCancelCreated))
        return;
    if (XiBtnDef* d = Def())
        d->cancel_button = on ? 1 : 0;
}

void XiButtonImp::SetIconId(int32_t id) {
    if (RefusedWhenCreated(kXiErrIconIdCreated))
        return;
    if (XiBtnDef* d = Def())
        d->icon_extra = static_cast<uint32_t>(id);
}

// The offset is kept in an unsigned word with its bits unchanged: -3 is stored as 65533.
void XiButtonImp::SetIconX(int16_t x) {
    if (RefusedWhenCreated(kXiErrIconOffsetCreated))
        return;
    if (XiBtnDef* d = Def())
        d->draw_option3 = static_cast<uint16_t>(x);
}

void XiButtonImp::SetIconY(int16_t y) {
    if (RefusedWhenCreated(kXiErrIconOffsetCreated))
        return;
    if (XiBtnDef* d = Def())
        d->draw_option4 = static_cast<uint16_t>(y);
}

// Shared by the four image setters, which name the definition field through a member pointer. An
// unset handle clears the field.
void XiButtonImp::SetImage(XI_BITMAP* XiBtnDef::*slot, const XiHandle<XiBitmapImp>& bitmap) {
    if (RefusedWhenCreated(kXiErrImageCreated))
        return;
    XiBtnDef* d = Def();
    if (!d)
        return;
    // The definition holds a reference of its own, given back when it is freed.
    XI_BITMAP* image = bitmap.IsSet() ? bitmap->GetImage() : nullptr;
    // The new reference is taken before the old one is released; when both are the same image, the
    // reverse order could free it in between.
    XI_BITMAP* old = d->*slot;
    d->*slot = image ? XiBitmapRef(image) : nullptr;
    if (old)
        XiBitmapRelease(old);
}

void XiButtonImp::SetUpBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    SetImage(&XiBtnDef::bitmap_up, bitmap);
}
void XiButtonImp::SetDownBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    SetImage(&XiBtnDef::bitmap_down, bitmap);
}
void XiButtonImp::SetDisabledBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    SetImage(&XiBtnDef::bitmap_disabled, bitmap);
}
void XiButtonImp::SetHoverBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    SetImage(&XiBtnDef::bitmap_hover, bitmap);
}

// Stores 2 or 1, not a 0/1 flag. XiButtonsShareStyle compares this word, so buttons meant for one
// container need the same setting.
void XiButtonImp::SetNativeControl(bool native) {
    if (RefusedWhenCreated(kXiErrNativeLookCreated))
        return;
    if (XiBtnDef* d = Def())
        d->native_mode = native ? 2 : 1;
}

void XiButtonImp::SetTextLeft(bool left) {
    if (RefusedWhenCreated(kXiErrNativeLookCreated))
        return;
    if (XiBtnDef* d = Def())
        d->text_left = left ? 1 : 0;
}

void XiButtonImp::SetNoOutline(bool on) {
    if (RefusedWhenCreated(kXiErrNoOutlineCreated))
        return;
    if (XiBtnDef* d = Def())
        d->draw_option6 = on ? 1 : 0;
}

void XiButtonImp::SetFlat(int32_t flat) {
    if (RefusedWhenCreated(kXiErrFlatCreated))
        return;
    if (XiBtnDef* d = Def())
        d->thick_border = flat ? 1 : 0;
}

// The name is duplicated with the definition as its owner, so the caller's string may go away.
// Once created the call has no effect and reports no error.
void XiButtonImp::SetHoverSound(const XiString& file) {
    if (XiBtnDef* d = Def())
        d->hover_sound = XiTreeStrDup(file.c_str(), GetDefinition());
}

// Object and id are set by one live call; the current id is read back and passed along so that
// only the object changes. SetBitmapId does the reverse.
void XiButtonImp::SetBitmapObject(uint32_t pointer) {
    if (IsCreated()) {
        xi_set_bitmap(GetCObject(), pointer, Data()->icon_rid);
    } else if (XiBtnDef* d = Def()) {
        d->icon_ptr = pointer;
    }
}

void XiButtonImp::SetBitmapId(uint32_t id) {
    if (IsCreated()) {
        xi_set_bitmap(GetCObject(), Data()->icon_ptr, id);
    } else if (XiBtnDef* d = Def()) {
        d->icon_rid = id;
    }
}

// The keyword only selects a setter, so the four images share one loading path below.
bool ReadButtonImageProperty(XiResourceImp& node, const XiHandle<XiButtonImp>& control) {
    void (XiButtonImp::*set)(const XiHandle<XiBitmapImp>&) = nullptr;
    switch (node.GetKeywordId()) {
    case kXiKwNormalImage:
        set = &XiButtonImp::SetUpBitmap;
        break;
    case kXiKwPressedImage:
        set = &XiButtonImp::SetDownBitmap;
        break;
    case kXiKwDisabledImage:
        set = &XiButtonImp::SetDisabledBitmap;
        break;
    case kXiKwHoverImage:
        set = &XiButtonImp::SetHoverBitmap;
        break;
    case kXiKwHoverSound:
        control->SetHoverSound(node.GetString());
        return true;
    default:
        return false;
    }
    XiHandle<XiBitmapImp> bitmap;
    ReadApplicationBitmap(node, bitmap);
    // An image that was not found leaves the button as it was, yet the property counts as taken
    // and is not reported as unknown.
    if (bitmap.IsSet())
        ((*control).*set)(bitmap);
    return true;
}

// With margins false the margin keywords are refused and stay available to the caller's other
// readers.
bool ReadButtonLookProperty(XiResourceImp& node, const XiHandle<XiButtonImp>& control, bool margins) {
    XiButtonImp& b = *control;
    const XiResKeywordId id = node.GetKeywordId();
    switch (id) {
    case kXiKwButtonFont: {
        XiFontHandle font;
        ReadFontDefinition(node, font);
        if (font.IsSet())
            b.SetFont(font);
        return true;
    }
    case kXiKwColor10:
    case kXiKwColor11:
        b.SetColor(id == kXiKwColor10 ? 10 : 11, XiColor(static_cast<uint32_t>(node.GetLong())));
        return true;
    default:
        break;
    }
    if (!margins)
        return false;
    switch (id) {
    case kXiKwMinHMargin:
        b.HorizontalMargins().minimum = node.GetInteger();
        return true;
    case kXiKwMaxHMargin:
        b.HorizontalMargins().maximum = node.GetInteger();
        return true;
    // Replaces the three horizontal values at once, including a minimum or maximum read earlier; a
    // value of 8 adds 16 to each measured text width.
    case kXiKwHMargins: {
        const int32_t m = node.GetInteger();
        b.HorizontalMargins() = {m, m, m};
        return true;
    }
    case kXiKwVMargins: {
        const int32_t m = node.GetInteger();
        b.VerticalMargins() = {m, m, m};
        return true;
    }
    case kXiKwMinVMargin:
        b.VerticalMargins().minimum = node.GetInteger();
        return true;
    case kXiKwMaxVMargin:
        b.VerticalMargins().maximum = node.GetInteger();
        return true;
    default:
        return false;
    }
}

bool ReadButtonProperty(XiResourceImp& node, const XiHandle<XiButtonImp>& control) {
    XiButtonImp& b = *control;
    switch (node.GetKeywordId()) {
    case kXiKwDefaultButton:
        b.SetDefault(node.GetBoolean());
        return true;
    case kXiKwButtonStyle: {
        const int32_t style = node.GetKeyword();
        // Another keyword is reported as an invalid value and the style stays. The result is still
        // true, which avoids a second report as an unknown property.
        if (style == kXiKwStyleRaised || style == kXiKwStyleFlat)
            b.SetFlat(style == kXiKwStyleFlat ? 1 : 0);
        else
            node.ReportInvalidValue();
        return true;
    }
    case kXiKwCancelButton:
        b.SetCancel(node.GetBoolean());
        return true;
    default:
        // The first reader that takes the property ends the chain, and the common control
        // properties come last.
        return ReadButtonLookProperty(node, control, true) || ReadButtonImageProperty(node, control) ||
               ReadControlProperty(node, control);
    }
}

XiResButtonImp::XiResButtonImp(XiResourceImp& node) : XiButtonImp(0, XiString(""), XiRect{}) {
    IncRef(); // the handles made while reading must not end the button
    {
        XiHandle<XiButtonImp> self(this);
        if (node.ExpectComposite()) {
            while (node.NextInOrder()) {
                if (!ReadButtonProperty(node, self))
                    node.ReportUnknownProperty();
            }
        }
    }
    DecRef();
}

// The two unused parameters are there to fit the creator signature that both registries take.
XiHandle<XiImp>& XiMakeResButton(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    out = XiHandle<XiImp>(new XiResButtonImp(node));
    return out;
}

void RegisterResButton(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResButton);
    RegisterButtonItemMaker(typeCode, XiMakeResButton);
}
