/*
 * Keeps one list column usable through two states: until creation its settings go into a column
 * definition, and afterwards the setters that still work call the library on the live object.
 * Layout runs in order: MeasureLayout derives the width limits and cellAllowance_, ArrangeLayout
 * stores the rectangle, and ApplyStoredRect turns it back into a pixel width without that
 * allowance. A width the user dragged is remembered by AcceptResize and honoured at the next
 * ApplyStoredRect. The row and cell wrappers at the end present a library record as a control for
 * as long as the wrapper lives.
 */
#include "xi/controls/lists/list_column.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/controls/lists/list.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_calls.h"
#include "xi/lib/object_setters.h"
#include "xin/app.h"
#include "xin/fonts.h"

namespace {

// SetMaxCharacters stores one more than the count, so the largest buffer size is 32767, which
// still fits a signed 16-bit word.
constexpr int32_t kMaxCharacters = 32766;
// The attribute bits every new column starts with, in the order they are set.
constexpr uint32_t kStartBits[] = {2, 8, 4, 128};

uint16_t Flag(bool on) {
    return on ? 1 : 0;
}

// A pair of look flags: kind 0 both clear, 1 the first, any other the second.
void SetPair(uint16_t* pair, int32_t kind) {
    pair[0] = Flag(kind == 1);
    pair[1] = Flag(kind != 0 && kind != 1);
}

// The pixels of a definition's width, in the unit the list manager creates
// the column with: characters in an interface of pixel units, otherwise
// form units, eight to a character.
int32_t DefinitionWidthPixels(const XiControlImp& column, int32_t width, int32_t charWidth) {
    // The unit is a property of the interface, so a created one is asked through its object and
    // one not yet created through its definition. With no interface the null definition is passed
    // on.
    XiHandle<XiInterfaceImp> itf;
    column.GetInterface(itf);
    bool pixelUnits = false;
    if (itf.IsSet() && itf->GetCObject())
        pixelUnits = XiPixelUnits(itf->GetCObject());
    else
        pixelUnits = XiDefPixelUnits(itf.IsSet() ? itf->GetDefinition() : nullptr);
    // Multiplying before dividing keeps the fraction until the end. A width of 80 with 8-pixel
    // characters gives 640 pixels in pixel units, but 80 * 8 / 8 = 80 pixels, ten characters, in
    // form units.
    return pixelUnits ? width * charWidth : width * charWidth / 8;
}

} // namespace

XiColumnImp::XiColumnImp(int32_t id, int32_t widthChars, int32_t textSize, const char* heading)
    : XiColumnBaseImp(xi_add_column_def(nullptr, id, kXiAttrVisible | kXiAttrEnabled, 0,
                                     static_cast<uint16_t>(widthChars), static_cast<uint16_t>(textSize),
                                     heading ? heading : "")) {
    // These setters write through the definition, so they must run here, while the column is not
    // yet created. Heading style 2 sets the second heading look flag, which makes MeasureHeading
    // add its 4 pixels.
    SetFlag1619(true);
    SetHeadingStyle(2);
    for (uint32_t bit : kStartBits)
        SetAttributeBits(bit, true);
}

// Starts from an empty definition with the same id and fills it from other. When other is already
// created its Def() is null, so only the member fields, attributes and texts are taken over.
XiColumnImp::XiColumnImp(const XiColumnImp& other)
    : XiColumnBaseImp(xi_add_column_def(nullptr, other.GetId(), 0, 0, 0, 0, "")) {
    mirrorFlagF_ = other.mirrorFlagF_;
    extraKind_ = other.extraKind_;
    preferredChars_ = other.preferredChars_;
    minChars_ = other.minChars_;
    maxChars_ = other.maxChars_;
    pixelWidth_ = other.pixelWidth_;
    minWidth_ = other.minWidth_;
    maxWidth_ = other.maxWidth_;
    cellAllowance_ = other.cellAllowance_;
    userWidth_ = other.userWidth_;
    const XiColumnDef* from = other.Def();
    XiColumnDef* to = Def();
    if (from && to) {
        // Every part but the texts; the font and the bitmap by a counted copy.
        char* keptHeading = to->heading;
        *to = *from;
        // The struct assignment has just overwritten this pointer with the other column's. Putting
        // the own one back keeps two definitions from sharing one heading string; SetText below
        // then sets the text.
        to->heading = keptHeading;
        // The assignment copied only the raw pointer, so this column takes a reference of its own
        // to match the release in SetIcon.
        to->bitmap = XiBitmapRef(from->bitmap);
    }
    SetAttributes(other.GetAttributes());
    XiString heading;
    other.GetText(heading);
    SetText(heading);
    XiString help, tip;
    other.GetHelpText(help);
    other.GetToolTip(tip);
    if (!help.IsEmpty())
        SetHelpText(help);
    if (!tip.IsEmpty())
        SetToolTip(tip);
}

// A null result is how most methods here tell the states apart: they then turn to the library
// object. It is also null for a definition of another kind.
XiColumnDef* XiColumnImp::Def() const {
    XiObjDef* def = IsCreated() ? nullptr : GetDefinition();
    return def && def->type == XIT_COLUMN ? static_cast<XiColumnDef*>(def->type_def) : nullptr;
}

// Reports code only when the column is created. A null caused by a missing definition passes
// without a report.
XiColumnDef* XiColumnImp::DefFor(int32_t code) const {
    if (IsCreated()) {
        XinError(code, 0, GetId());
        return nullptr;
    }
    return Def();
}

// The result is borrowed, and null while the column has no parent or its parent is not a list;
// callers must test it.
XiListImp* XiColumnImp::GetList() const {
    XiHandle<XiControlImp> parent = GetParent();
    if (parent.IsEmpty() || !parent->IsKindOf(XiListImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiListImp*>(parent.Get()); // the list holds the column, so it outlives the call
}

int32_t XiColumnImp::GetColumnIndex() const {
    const XiObj* obj = GetCObject();
    return obj ? obj->column : -1;
}

// --- the control base's slots ----------------------------------------------

void XiColumnImp::SetBitmapId(int32_t id) {
    // Once created, a column shows a bitmap (SetIcon), not a resource id:
    // the library keeps icon ids for buttons only.
    if (XiColumnDef* d = Def())
        d->icon = static_cast<uint32_t>(id);
}

void XiColumnImp::SetIcon(const XiHandle<XiBitmapImp>& bitmap) {
    XiColumnDef* d = Def();
    if (!d) {
        if (IsCreated())
            xi_set_icon(GetCObject(), bitmap.IsSet() ? bitmap->GetImage() : nullptr);
        return;
    }
    // The new reference is taken before the old one is released, so setting the bitmap the column
    // already shows cannot drop its last reference in between.
    XI_BITMAP* image = bitmap.IsSet() ? XiBitmapRef(bitmap->GetImage()) : nullptr;
    XiBitmapRelease(d->bitmap);
    d->bitmap = image;
}

void XiColumnImp::SetFont(const XiFontHandle& font) {
    if (IsCreated())
        xi_set_font(GetCObject(), font);
    else if (XiColumnDef* d = Def())
        d->font = font;
}

// Works out the pixels the heading needs from its text lines, bitmap and border. While the list is
// not created it also raises the list's minimum heading height, so measuring has an effect beyond
// this column.
void XiColumnImp::MeasureHeading(const XiColumnDef& def, const XiFontHandle& font, int32_t& width,
                                 int32_t& height) {
    XiString text;
    GetText(text);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (font.IsSet())
        font->GetMetrics(&leading, &ascent, &descent);
    int32_t lines = 0;
    width = 0;
    const std::string all(text.c_str(), static_cast<size_t>(text.GetLength()));
    size_t start = 0;
    do {
        // Without a further line break find answers npos, which min turns into the end of the
        // text. "A\nB" gives two lines, an empty text one, and a trailing break counts as one more
        // empty line.
        const size_t end = std::min(all.find('\n', start), all.size());
        const std::string line = all.substr(start, end - start);
        if (font.IsSet())
            width = std::max(width, font->TextWidth(line.c_str(), static_cast<int32_t>(line.size())));
        ++lines;
        start = end + 1;
    } while (start <= all.size());
    width += 2;
    // With leading 1, ascent 11 and descent 3, two lines give 15 * 2 - 1 = 29. A look flag makes
    // that 33, and the final 3 pixels make it 36.
    height = (leading + ascent + descent) * lines - 1;
    if (def.bitmap) {
        int16_t bw = 0, bh = 0;
        xi_image_get_size(def.bitmap, &bw, &bh);
        // Placement 0 lets the bitmap's size replace that of the text. With 1 and 2 the widths add
        // up, 2 with a gap of 2 pixels. Any other value shares the width, so the larger one
        // counts.
        switch (def.heading_icon_placement) {
        case 0:
            height = bh - 2;
            width = bw;
            break;
        case 1:
        case 2:
            height = std::max<int32_t>(height, bh - 2);
            width += bw + (def.heading_icon_placement == 2 ? 2 : 0);
            break;
        default:
            height = std::max<int32_t>(height, bh - 2);
            width = std::max<int32_t>(width, bw);
            break;
        }
    }
    if (def.look[0] || def.look[1]) {
        width += 4;
        height += 4;
    }
    if (XiListImp* list = GetList()) {
        if (XiListDef* ld = list->Def()) {
            // The list's minimum is a running maximum over the columns measured so far. If one
            // column raises it to 33, a later one that needs only 20 also gets 33, then 36 with
            // the pixels added below. Those 3 are not part of the stored value.
            ld->min_heading_height = static_cast<int16_t>(std::max<int32_t>(ld->min_heading_height, height));
            height = std::max<int32_t>(height, ld->min_heading_height);
        }
    }
    height += 3;
}

void XiColumnImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    // A bound of -1 means none was set; it is replaced further down by a default derived from the
    // preferred width.
    int32_t minimum = minWidth_, maximum = maxWidth_;
    // A created column has no definition of its own, so the library makes a copy. This copy and
    // the list's belong to this call and must be freed on every way out, including the early
    // return.
    XiObjDef* copy = IsCreated() ? xi_copy_def(GetCObject()) : nullptr;
    assert((!copy || copy->type == XIT_COLUMN) && "a column bound to another kind's object");
    const XiColumnDef* def = copy ? static_cast<XiColumnDef*>(copy->type_def) : Def();
    XiListImp* list = GetList();
    XiObjDef* listCopy = list && list->IsCreated() ? xi_copy_def(list->GetCObject()) : nullptr;
    assert((!listCopy || listCopy->type == XIT_LIST) && "a column's list bound to another kind's object");
    const XiListDef* ld = listCopy ? static_cast<XiListDef*>(listCopy->type_def)
                          : list   ? list->Def()
                                   : nullptr;
    if (!def) {
        xi_copy_def_free(copy);
        xi_copy_def_free(listCopy);
        return;
    }
    const bool noHeading = ld && ld->no_heading;
    const int32_t lines = ld && ld->max_lines > 0 ? static_cast<int32_t>(ld->max_lines) : 1;
    const int32_t minRowHeight = ld ? ld->min_row_height : 0;
    XiFontHandle font;
    GetEffectiveFont(font);
    if (font.IsSet() && window.IsSet()) {
        XiDrawContext context(window);
        context.SetFont(font);
    }
    // Without a heading the height stays -1, so the total below becomes the row height plus 1.
    int32_t headingWidth = 0, headingHeight = -1;
    if (!noHeading)
        MeasureHeading(*def, font, headingWidth, headingHeight);
    int32_t preferred = 0, minDefault = 0, maxDefault = 0;
    // The width comes from the first source that is set: the definition's pixel width, then the
    // character widths, then the definition's plain width. A pixel width of 100 gives limits of 50
    // and 150.
    pixelWidth_ = def->pix_width;
    if (pixelWidth_ != 0) {
        preferred = pixelWidth_;
        minDefault = pixelWidth_ / 2;
        maxDefault = pixelWidth_ + pixelWidth_ / 2;
    } else if (const int32_t cw = font.IsSet() ? XinFontCharWidthGet(font->GetXinFont()) : 0;
               preferredChars_ >= 0) {
        // With 20 preferred characters of 7 pixels this gives 140, and limits of 70 and 210 unless
        // own character limits are set. Without a font the character width is 0, and so are all
        // three.
        preferred = preferredChars_ * cw;
        minDefault = (minChars_ >= 0 ? minChars_ : preferredChars_ / 2) * cw;
        maxDefault = (maxChars_ >= 0 ? maxChars_ : preferredChars_ + preferredChars_ / 2) * cw;
    } else {
        // Without widths of its own the column is as wide as its definition
        // makes it: a width read as characters here would lay out eight
        // times what the created column and a saved layout hold.
        preferred = DefinitionWidthPixels(*this, def->width, cw);
        minDefault = minChars_ >= 0 ? minChars_ * cw : preferred / 2;
        maxDefault = maxChars_ >= 0 ? maxChars_ * cw : preferred + preferred / 2;
    }
    if (minimum == -1)
        minimum = minDefault;
    if (maximum == -1)
        maximum = maxDefault;
    // The allowance is the part of the column's width that the cell text cannot use. A cell look
    // flag, the editor scroll bar and extra kind 1 together give 6 + 18 + 17 = 41 pixels.
    cellAllowance_ = def->look[2] || def->look[3] ? 6 : 4;
    if (def->editor_scroll_bar)
        cellAllowance_ += 18;
    static constexpr int32_t kExtra[] = {0, 17, 18, 2};
    if (extraKind_ >= 1 && extraKind_ <= 3)
        cellAllowance_ += kExtra[extraKind_];
    XiLayoutSizes& s = GetLayoutSizes();
    // Layout widths include the allowance, while the definition's pixel widths leave it out. The
    // heading width is a lower limit, so a narrow column still shows its whole heading.
    s.preferred_width = std::max(preferred + cellAllowance_, headingWidth);
    s.minimum_width = std::max(minimum + cellAllowance_, headingWidth);
    s.maximum_width = maximum + cellAllowance_;
    // ApplyStoredRect reads a maximum of 0 as no upper limit, so the heading must not turn it into
    // a real one.
    if (s.maximum_width != 0)
        s.maximum_width = std::max(s.maximum_width, headingWidth);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (font.IsSet())
        font->GetMetrics(&leading, &ascent, &descent);
    // Only a multi-line column counts the list's lines per cell. A font height of 15 with three
    // lines gives 49, unless the list's minimum row height is larger.
    const int32_t rowHeight =
        std::max((leading + ascent + descent) * (def->multi_line ? lines : 1) + 4, minRowHeight);
    s.preferred_height = s.minimum_height = headingHeight + 2 + rowHeight;
    s.maximum_height = 0;
    // Only a column not yet created gets the result written back, without the allowance and never
    // below 0, since the words are unsigned. A later measurement then starts from this pixel
    // width.
    if (XiColumnDef* own = Def()) {
        own->pix_width = static_cast<uint16_t>(std::max(0, s.preferred_width - cellAllowance_));
        own->min_width = static_cast<uint16_t>(std::max(0, s.minimum_width - cellAllowance_));
        own->max_width = static_cast<uint16_t>(std::max(0, s.maximum_width - cellAllowance_));
    }
    xi_copy_def_free(copy);
    xi_copy_def_free(listCopy);
}

void XiColumnImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    SetLayoutRect(rect);
}

void XiColumnImp::ApplyStoredRect() {
    const XiLayoutSizes& s = GetLayoutSizes();
    int32_t width = GetLayoutRect().right - GetLayoutRect().left;
    // The dragged width counts only when it is narrower than the space assigned, and stays within
    // the measured limits. With 200 assigned, 120 dragged and a minimum of 150, the column gets
    // 150.
    if (userWidth_ != 0 && width > userWidth_) {
        width = std::max(userWidth_, s.minimum_width);
        if (s.maximum_width != 0)
            width = std::min(width, s.maximum_width);
    }
    SetPixelWidth(width - cellAllowance_);
}

// Answers whether the user may resize the column. Before the list is laid out any size is accepted
// but not recorded; afterwards resizing is allowed only while the columns scroll horizontally.
bool XiColumnImp::AcceptResize(const int32_t* size) {
    XiListImp* list = GetList();
    if (!list || !list->LayoutState().IsLaidOut())
        return true;
    if (list->LayoutState().ScrollsHorizontally()) {
        // The allowance is added so that the value can be compared directly with the layout
        // rectangle in ApplyStoredRect.
        userWidth_ = (size ? size[1] : 0) + cellAllowance_;
        return true;
    }
    return false;
}

void XiColumnImp::SetWidth(int32_t characters) {
    if (XiColumnDef* d = Def()) {
        if (maxWidth_ != -1)
            characters = std::min(characters, maxWidth_);
        // The minimum is applied last, so it wins when the two bounds cross: 50 with a maximum of
        // 40 and a minimum of 45 gives 45. A created column passes the width on without these
        // bounds.
        if (minWidth_ != -1)
            characters = std::max(characters, minWidth_);
        d->width = static_cast<uint16_t>(std::max(characters, 0));
        return;
    }
    if (XiObj* obj = GetCObject())
        xi_column_set_width(obj, characters);
}

void XiColumnImp::MakeCell(XiHandle<XiCellImp>& out, const XiObj& cellRecord) {
    out = XiMake<XiCellImp>(cellRecord);
}

// The form that takes a base handle: a null record leaves out empty, and any other goes through
// the typed MakeCell.
void XiColumnImp::MakeCell(XiHandle<XiControlImp>& out, XiObj* cell) {
    out.Reset();
    if (!cell)
        return;
    XiHandle<XiCellImp> made;
    MakeCell(made, *cell);
    out = XiHandle<XiControlImp>(made);
}

// --- settings --------------------------------------------------------------

#define XI_COLUMN_FLAG(Setter, code, field)                                                                  \
    void XiColumnImp::Setter(bool on) {                                                                      \
        if (XiColumnDef* d = DefFor(code))                                                                   \
            d->field = Flag(on);                                                                             \
    }
// Each of these setters stores 0 or 1 in one definition field; on a created column it reports its
// code and changes nothing. MeasureLayout reads multi_line for the row height and
// editor_scroll_bar for the allowance.
XI_COLUMN_FLAG(SetFlag1657, kXiErrColumn1657, auto_tab)
XI_COLUMN_FLAG(SetMultiLine, kXiErrColumnMultiLine, multi_line)
XI_COLUMN_FLAG(SetFlag1619, kXiErrColumn1619, heading_centered)
XI_COLUMN_FLAG(SetFlag1620, kXiErrColumn1620, cell_setting)
XI_COLUMN_FLAG(SetButtonFlag, kXiErrColumnButton, editor_scroll_bar)
XI_COLUMN_FLAG(SetFlag1741, kXiErrColumn1741, enter_in_cell)
#undef XI_COLUMN_FLAG

bool XiColumnImp::GetFlag1657() {
    if (XiColumnDef* d = Def())
        return d->auto_tab != 0;
    return xi_column_get_flag(GetCObject()) != 0;
}

bool XiColumnImp::IsMultiLine() {
    if (XiColumnDef* d = Def())
        return d->multi_line != 0;
    return IsCreated();
}

// Words 2 and 3 of look belong to the cells, 0 and 1 to the heading. Any kind other than 0 raises
// the cell allowance from 4 to 6 pixels.
void XiColumnImp::SetCellStyle(int32_t kind) {
    if (XiColumnDef* d = DefFor(kXiErrColumnCellStyle))
        SetPair(&d->look[2], kind);
}

void XiColumnImp::SetHeadingStyle(int32_t kind) {
    if (XiColumnDef* d = DefFor(kXiErrColumnHeadingStyle))
        SetPair(&d->look[0], kind);
}

void XiColumnImp::SetValue1538(int32_t value) {
    if (XiColumnDef* d = DefFor(kXiErrColumnValues))
        d->icon_h_offset = static_cast<int16_t>(value);
}

void XiColumnImp::SetValue1539(int32_t value) {
    if (XiColumnDef* d = DefFor(kXiErrColumnValues))
        d->icon_v_offset = static_cast<int16_t>(value);
}

void XiColumnImp::SetHeadingBitmapPlacement(int32_t kind) {
    if (XiColumnDef* d = DefFor(kXiErrColumnPlacement))
        d->heading_icon_placement = static_cast<uint32_t>(kind);
}

void XiColumnImp::SetKind1852(int32_t kind) {
    if (XiColumnDef* d = DefFor(kXiErrColumnPlacement))
        d->bitmap_placement = static_cast<uint32_t>(kind);
}

// Kind 0 clears both flags, and a kind outside 0 to 2 changes nothing. The created check comes
// first, so its error is reported even for such a kind.
void XiColumnImp::SetValueAlignment(int32_t kind) {
    XiColumnDef* d = DefFor(kXiErrColumnAlignment);
    if (!d || kind < 0 || kind > 2)
        return;
    // Bottom sets the later word of the pair, centred the first.
    d->v_center = Flag(kind == 2);
    d->v_bottom = Flag(kind == 1);
}

void XiColumnImp::SetFlagF(bool on) {
    if (XiColumnDef* d = DefFor(kXiErrColumnFlagF)) {
        d->growable = Flag(on);
        // The mirror changes only together with the definition, and keeps the setting readable
        // once Def() answers null.
        mirrorFlagF_ = on;
    }
}

void XiColumnImp::SetMinWidth(int32_t width) {
    if (IsCreated())
        XinError(kXiErrColumnMinWidth, 0, GetId());
    else
        minWidth_ = width;
}

void XiColumnImp::SetMaxWidth(int32_t width) {
    if (IsCreated())
        XinError(kXiErrColumnMaxWidth, 0, GetId());
    else
        maxWidth_ = width;
}

void XiColumnImp::SetMaxCharacters(int32_t n) {
    // A count out of range is reported but still applied after clamping: 0 becomes 1 with a buffer
    // size of 2, and 40000 becomes 32766 with 32767.
    if (n < 1 || n > kMaxCharacters) {
        XinError(kXiErrColumnMaxCharacters, 0, GetId());
        n = std::clamp(n, 1, kMaxCharacters);
    }
    if (XiColumnDef* d = Def())
        d->buf_size = static_cast<uint16_t>(n + 1);
    else if (XiObj* obj = GetCObject())
        xi_set_buffer_size(obj, n + 1);
}

void XiColumnImp::SetColour1653(XiColor colour) {
    if (XiColumnDef* d = Def())
        d->heading_fore_color = colour;
}

void XiColumnImp::SetColour1654(XiColor colour) {
    if (XiColumnDef* d = Def())
        d->heading_back_color = colour;
}

// Before creation a negative width is stored as 0, which sends MeasureLayout to the character
// widths. Once created, a width of 0 or less is ignored.
void XiColumnImp::SetPixelWidth(int32_t pixels) {
    if (XiColumnDef* d = Def())
        d->pix_width = static_cast<uint16_t>(std::max(pixels, 0));
    else if (pixels > 0 && GetCObject())
        xi_column_set_pixel_width(GetCObject(), pixels);
}

// The halves are rounded down: 15 gives a minimum of 7 and a maximum of 22. MeasureLayout uses
// these only while the definition's pixel width is 0.
void XiColumnImp::SetCharacterWidths(int32_t n) {
    preferredChars_ = n;
    minChars_ = n / 2;
    maxChars_ = n + n / 2;
}

int32_t XiColumnImp::GetWidth() {
    if (XiColumnDef* d = Def())
        return d->width;
    // The library's current definition is read through a temporary copy, freed before returning;
    // without a copy the width is 0.
    XiObjDef* copy = xi_copy_def(GetCObject());
    assert((!copy || copy->type == XIT_COLUMN) && "a column bound to another kind's object");
    const int32_t width = copy ? static_cast<XiColumnDef*>(copy->type_def)->width : 0;
    xi_copy_def_free(copy);
    return width;
}

int32_t XiColumnImp::GetPosition() {
    if (XiColumnDef* d = Def())
        return d->position;
    return GetColumnIndex();
}

// The flag matters only for a created column, where the library moves it; before that just the
// position is stored.
void XiColumnImp::SetPosition(int32_t position, bool flag) {
    if (XiColumnDef* d = Def())
        d->position = static_cast<int16_t>(position);
    else if (XiObj* obj = GetCObject())
        xi_move_column(obj, position, Flag(flag));
}

void XiColumnImp::GetColumnRect(XiRect& out) {
    out = XiRect{};
    if (XiObj* obj = GetCObject())
        xi_column_get_rect(obj, &out);
}

// Out is empty when the column is not in a list. The record is local to this call, so the cell
// wrapper has to keep its own copy.
void XiColumnImp::GetCell(XiHandle<XiCellImp>& out, int32_t row) {
    out.Reset();
    XiListImp* list = GetList();
    if (!list)
        return;
    XiObj record{};
    list->InitCellRecord(record, row, GetColumnIndex());
    MakeCell(out, record);
}

// --- rows and cells --------------------------------------------------------

XiRowImp::XiRowImp(const XiObj& record) : record_(record) {
    // The base is given the address of the wrapper's own member, so the pointer is valid exactly
    // as long as the wrapper.
    AttachCObject(&record_);
}

XiRowImp::~XiRowImp() {
    // Members are destroyed before the base class destructor runs, so the base must let go of
    // record_ here or it would be left with a dangling pointer.
    AttachCObject(nullptr);
}

XiCellImp::XiCellImp(const XiObj& record) : record_(record) {
    AttachCObject(&record_);
}

XiCellImp::~XiCellImp() {
    AttachCObject(nullptr);
}
