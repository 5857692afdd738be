/*
 * Wraps the XI library's edit field in a control that lives in two phases. Before creation the
 * setters write the field definition reached through Def(); once created, some go to the live
 * object instead, while others report an error through EditableBefore and change nothing in the
 * definition. Layout is a second path: the limits gathered in limits_ are turned into pixel sizes
 * by MeasureLayout, which also leaves line height, frame height and outside button width for
 * ArrangeLayout to use when it fits the field into its rectangle.
 */
#include "xi/controls/field.h"

#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

namespace {

constexpr uint32_t kDefaultColor = 0x80000000u;
constexpr int32_t kSystemWindowColor = 1;
constexpr int32_t kSystemButtonFace = 2;
constexpr int32_t kDefaultButtonIcon = 1026;
constexpr uint16_t kButtonOutside = 2;
constexpr int32_t kScrollBarWidth = 16;
// One more than this is 32767, so the length + 1 that SetBufferLength stores fits the definition's
// 16-bit size.
constexpr int32_t kMaxBufferLength = 32766;

// Reads -1 as "not set"; 0 is a real value and passes through, which the maximum line count relies
// on.
int32_t SetOr(int32_t value, int32_t otherwise) {
    return value == -1 ? otherwise : value;
}

} // namespace

XiFieldImp::XiFieldImp(int32_t id, const XiPoint& position, int16_t width, int16_t bufferLength)
    : XiControlImp(
          xi_add_field_def(nullptr, id, position.vertical, position.horizontal, static_cast<uint16_t>(width),
                           kXiAttrVisible | kXiAttrEnabled, id, static_cast<uint16_t>(bufferLength),
                           XiColor(kDefaultColor), XiColor(XinColorSystemGet(kSystemWindowColor)),
                           XiColor(static_cast<uint32_t>(xi_get_pref(kXiPrefDisabledText))),
                           XiColor(XinColorSystemGet(kSystemButtonFace)), XiColor(kDefaultColor))) {
    // Both calls need the definition built by the base constructor; SetFrameStyle reaches it
    // through Def().
    SetAttributeBits(2 | 8 | 4 | 128, true);
    SetFrameStyle(1);
}

// Null also for a missing definition or one of another type, so the setters that test the result
// quietly skip the write in those cases.
XiFieldDef* XiFieldImp::Def() const {
    XiObjDef* def = GetDefinition();
    return !IsCreated() && def && def->type == XIT_FIELD ? static_cast<XiFieldDef*>(def->type_def) : nullptr;
}

// Read through a const pointer: after creation this record serves for looking up values, not for
// changing the field.
const XiFieldDef* XiFieldImp::CreatedPart() const {
    XiObj* obj = GetCObject();
    return obj && obj->type == XIT_FIELD ? static_cast<const XiFieldData*>(obj->data)->made_from : nullptr;
}

bool XiFieldImp::EditableBefore(int32_t code) const {
    if (IsCreated()) {
        XinError(code, 0, GetId());
        return false;
    }
    return true;
}

void XiFieldImp::FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) {
    // innerId_ starts at -1, so without the second test a search for -1 would match a field that
    // was never given a number.
    if (id == innerId_ && id != -1) {
        out.FromPointer(this);
        return;
    }
    XiControlImp::FindByInnerId(out, id);
}

void XiFieldImp::GetInnerRect(XiRect& out) const {
    if (XiObj* obj = GetCObject()) {
        XiFieldTextRect(obj, &out);
        return;
    }
    GetRect(out);
}

void XiFieldImp::SetFont(const XiFontHandle& font) {
    if (IsCreated()) {
        xi_set_font(GetCObject(), font);
        // A new font can change the line height and character width that the layout sizes are
        // built from, so the interface is laid out again.
        XiRelayoutInterfaceOf(*this);
    } else if (XiFieldDef* d = Def()) {
        d->font = font;
    }
}

void XiFieldImp::GetSelection(int32_t& start, int32_t& end) const {
    // Cleared first, so a caller that asks too early gets an empty selection along with the error.
    start = end = 0;
    if (!IsCreated()) {
        XinError(kXiErrSelectionRead, 0, GetId());
        return;
    }
    xi_get_sel(GetCObject(), &start, &end);
}

void XiFieldImp::SetSelection(int32_t start, int32_t end) {
    if (!IsCreated()) {
        XinError(kXiErrSelectionSet, 0, GetId());
        return;
    }
    xi_set_sel(GetCObject(), start, end);
}

int32_t XiFieldImp::GetDefinedWidth() const {
    if (const XiFieldDef* d = Def())
        return d->width;
    // On a created field this is the width in the record it was made from; SetDefinedWidth does
    // not write that record after creation.
    const XiFieldDef* part = CreatedPart();
    return part ? part->width : 0;
}

void XiFieldImp::SetBufferLength(int32_t length) {
    // An out-of-range length is reported and then clamped, not refused: 40000 becomes 32766, and 0
    // or a negative value becomes 1.
    if (length > kMaxBufferLength || length < 1) {
        XinError(kXiErrBufferLength, 0, GetId());
        length = length > kMaxBufferLength ? kMaxBufferLength : 1;
    }
    bufferLength_ = length;
    if (XiObj* obj = GetCObject())
        xi_set_buf_size(obj, length + 1);
    else if (XiFieldDef* d = Def())
        d->buf_size = static_cast<uint16_t>(length + 1);
}

void XiFieldImp::SetDefinedWidth(int32_t width) {
    if (IsCreated()) {
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        if (itf.IsEmpty())
            return;
        // The width arrives in form units while the live rectangle is in pixels, so the interface
        // has to convert it; without an interface the field stays as it is.
        const XiPoint pixels = itf->FormUnitsToPixels(XiPoint{0, width});
        XiRect r;
        GetRect(r);
        r.right = r.left + pixels.horizontal;
        SetRect(r, true);
        return;
    }
    XiFieldDef* d = Def();
    if (!d)
        return;
    d->width = static_cast<uint16_t>(width);
    const int32_t height = d->rect.bottom - d->rect.top;
    // A height of 8 or less leaves the rectangle empty; a taller one is rebuilt from the position
    // with its height kept. At position (10, 20) with height 24, a width of 100 gives {10, 20, 34,
    // 120}.
    if (height <= 8)
        d->rect = XiRect{};
    else
        d->rect = XiRect{d->pos_v, d->pos_h, d->pos_v + height, d->pos_h + width};
}

void XiFieldImp::SetLines(int32_t lines) {
    // Stored ahead of the creation check, so a created field reports the error but still uses the
    // new count at its next MeasureLayout.
    limits_.preferred_lines = lines;
    if (!EditableBefore(kXiErrLinesCreated))
        return;
    if (XiFieldDef* d = Def())
        d->rect = XiRect{d->pos_v, d->pos_h, d->pos_v + lines, d->pos_h + d->width};
}

void XiFieldImp::SetPixelRect(const XiRect& rect) {
    if (IsCreated()) {
        SetRect(rect, true);
        return;
    }
    if (XiFieldDef* d = Def()) {
        // Kept as origin and size, not as edges; the width is narrowed to 16 bits.
        d->pix_top = rect.top;
        d->pix_left = rect.left;
        d->pix_width = static_cast<int16_t>(rect.right - rect.left);
        d->pix_height = rect.bottom - rect.top;
    }
}

void XiFieldImp::SetMnemonicChar(uint8_t character) {
    if (XiObj* obj = GetCObject())
        xi_set_mnemonic(obj, character, 1);
    else if (XiFieldDef* d = Def())
        d->mnemonic = character;
}

void XiFieldImp::SetFrameStyle(int32_t style) {
    if (!EditableBefore(kXiErrFrameStyleCreated))
        return;
    if (XiFieldDef* d = Def()) {
        // At most one of the two flags is set; any style other than 1 or 2 clears both.
        d->border_3d = style == 1 ? 1 : 0;
        d->border_2 = style == 2 ? 1 : 0;
    }
}

void XiFieldImp::SetButtonKind(int32_t kind) {
    if (!EditableBefore(kXiErrButtonKindCreated))
        return;
    if (XiFieldDef* d = Def()) {
        // Choosing a kind puts the default icon back, so SetButtonIcon has to be called after
        // SetButtonKind to last.
        d->word = kDefaultButtonIcon;
        d->has_button = kind != 0 ? 1 : 0;
        d->button_kind = kind == 1 ? 1 : 0;
    }
}

void XiFieldImp::SetButtonIcon(int32_t icon) {
    if (!EditableBefore(kXiErrButtonIconCreated))
        return;
    if (XiFieldDef* d = Def())
        d->word = static_cast<uint32_t>(icon);
}

void XiFieldImp::SetButtonBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    if (!EditableBefore(kXiErrButtonIconCreated))
        return;
    XiFieldDef* d = Def();
    // An empty handle leaves the present image alone; a bitmap object without an image removes it.
    if (!d || bitmap.IsEmpty())
        return;
    // The definition keeps a reference of its own on the image.
    XI_BITMAP* image = bitmap->GetImage();
    XI_BITMAP* old = d->bitmap;
    // The new reference is taken before the old one is released, so setting the same image again
    // cannot drop its last reference in between.
    d->bitmap = image ? XiBitmapRef(image) : nullptr;
    if (old)
        XiBitmapRelease(old);
}

void XiFieldImp::SetOption1657(bool on) {
    if (EditableBefore(kXiErrOption1657Created))
        option1657_ = on;
}

void XiFieldImp::SetButtonWidth(int32_t width) {
    if (!EditableBefore(kXiErrButtonWidthCreated))
        return;
    // A width of 0 is replaced by the line height when MeasureLayout runs before creation.
    if (XiFieldDef* d = Def())
        d->button_width = width;
}

void XiFieldImp::SetScrollBarFlag(bool on) {
    if (!EditableBefore(kXiErrScrollBarCreated))
        return;
    if (XiFieldDef* d = Def())
        d->editor_scroll_bar = on ? 1 : 0;
}

void XiFieldImp::SetOption1741(bool on) {
    if (EditableBefore(kXiErrOption1741Created))
        option1741_ = on;
}

void XiFieldImp::SetButtonInside(bool inside) {
    // The starting value 0 also counts as inside, since MeasureLayout tests only for
    // kButtonOutside.
    if (EditableBefore(kXiErrButtonInsideCreated))
        buttonInside_ = inside ? 1 : kButtonOutside;
}

void XiFieldImp::SetButtonGap(int16_t gap) {
    if (EditableBefore(kXiErrButtonGapCreated))
        buttonGap_ = gap;
}

void XiFieldImp::SetRuntimeOption(bool on) {
    if (EditableBefore(kXiErrRuntimeOptionCreated))
        runtimeOption_ = on;
}

void XiFieldImp::SetPixelWidth(int32_t width) {
    if (!EditableBefore(kXiErrPixelWidthCreated))
        return;
    // Any value but -1 here switches MeasureLayout from character widths to pixel widths.
    limits_.preferred_pixel_width = width;
    if (XiFieldDef* d = Def())
        d->pix_width = static_cast<int16_t>(width);
}

void XiFieldImp::SetPixelHeight(int16_t height) {
    if (!EditableBefore(kXiErrPixelHeightCreated))
        return;
    if (XiFieldDef* d = Def())
        d->pix_height = height;
}

void XiFieldImp::SetOption1737(int32_t word) {
    if (EditableBefore(kXiErrOption1737Created))
        option1737_ = word;
}

// Integer halves round down: 15 gives a preferred width of 15, a minimum of 7 and a maximum of 22.
void XiFieldImp::DefaultWidthLimits(int32_t width) {
    limits_.preferred_width = SetOr(limits_.preferred_width, width);
    limits_.minimum_width = SetOr(limits_.minimum_width, width / 2);
    limits_.maximum_width = SetOr(limits_.maximum_width, width + width / 2);
}

void XiFieldImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiFontHandle font;
    GetEffectiveFont(font);
    XiDrawContext context(window);
    context.SetFont(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    lineHeight_ = leading + ascent + descent;
    outsideButtonWidth_ = 0;

    XiFieldDef* d = Def();
    // Measuring works in both phases: the editable definition before creation, the record the
    // field was made from afterwards. Only the former may be written, hence the test of d further
    // down.
    const XiFieldDef* words = d ? d : CreatedPart();
    frameHeight_ = 4;
    if (words && (words->border_3d || words->border_2))
        frameHeight_ += 2;

    // Collects the pixels that the width needs besides the text: frame, button and scroll bar.
    int32_t extra = frameHeight_;
    if (words && words->has_button) {
        if (d && d->button_width == 0)
            d->button_width = lineHeight_;
        const int32_t buttonWidth = words->button_width;
        if (buttonInside_ != kButtonOutside) {
            extra += buttonWidth;
        } else {
            // The share that ArrangeLayout later cuts off the right side. A button 20 wide with a
            // gap of 4 takes 23 pixels.
            outsideButtonWidth_ = buttonWidth + buttonGap_ - 1;
            extra += outsideButtonWidth_;
        }
    }
    if (words && words->editor_scroll_bar)
        extra += kScrollBarWidth;

    XiLayoutSizes& s = GetLayoutSizes();
    const XiFieldLimits& l = limits_;
    if (l.preferred_pixel_width != -1) {
        // Pixel widths not set follow the preferred one as character widths do.
        const int32_t preferred = l.preferred_pixel_width;
        // The extra is added after halving: preferred 100 with 6 extra gives 106, a minimum of 56
        // and a maximum of 156.
        s.preferred_width = preferred + extra;
        s.minimum_width = SetOr(l.minimum_pixel_width, preferred / 2) + extra;
        s.maximum_width = SetOr(l.maximum_pixel_width, preferred + preferred / 2) + extra;
    } else {
        const int32_t average = XinFontAverageCharWidthGet(font->GetXinFont());
        // Here limits not set are derived from the finished preferred width, extra included. Ten
        // characters of 7 pixels with 6 extra give 76, hence a minimum of 38 and a maximum of 114.
        s.preferred_width = SetOr(l.preferred_width, 1) * average + extra;
        s.minimum_width = l.minimum_width != -1 ? l.minimum_width * average + extra : s.preferred_width / 2;
        s.maximum_width = l.maximum_width != -1 ? l.maximum_width * average + extra
                                                : s.preferred_width + s.preferred_width / 2;
    }
    s.preferred_height = SetOr(l.preferred_lines, 1) * lineHeight_ + frameHeight_;
    s.minimum_height = SetOr(l.minimum_lines, 1) * lineHeight_ + frameHeight_;
    const int32_t maximumLines = SetOr(l.maximum_lines, 1);
    // A maximum of 0 lines is passed on as height 0, which ArrangeLayout takes as no limit; a
    // maximum not set means one line.
    s.maximum_height = maximumLines == 0 ? 0 : maximumLines * lineHeight_ + frameHeight_;
}

void XiFieldImp::ArrangeLayout(const XiRect& rect, bool exact) {
    (void)exact;
    const XiLayoutSizes& s = GetLayoutSizes();
    const int32_t height = rect.bottom - rect.top;
    // Limited to the maximum first, then cut to whole lines. With 16-pixel lines and a frame of 6,
    // a height of 60 becomes 54, which is three lines; a height of 20 holds no full line and falls
    // to the bare frame, 6.
    int32_t h = height;
    if (s.maximum_height > 0 && h > s.maximum_height)
        h = s.maximum_height;
    // Whole lines only; a field never measured has no line height to snap to.
    if (lineHeight_ > 0 && frameHeight_ >= 0)
        h = (h - frameHeight_) / lineHeight_ * lineHeight_ + frameHeight_;
    XiRect r = rect;
    if (h != height) {
        // Places the height left over: 1 moves the field to the bottom, 2 centres it, and other
        // values keep it at the top. With 6 pixels left, centring moves the top down by 3.
        switch (GetVerticalAlignment()) {
        case 1:
            r.top = rect.bottom - h;
            break;
        case 2:
            r.top = rect.top + (height - h) / 2;
            break;
        default:
            break;
        }
        r.bottom = r.top + h;
    }
    r = XiFitToMaximum(*this, r);
    // The maximum width includes the outside button, so its share comes off only after the fit. A
    // field never measured still holds -1 here and loses nothing.
    r.right -= SetOr(outsideButtonWidth_, 0);
    SetLayoutRect(r);
}
