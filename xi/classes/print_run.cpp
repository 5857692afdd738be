/*
 * Carries out one output of a print job: it cuts the list's rows into pages and its columns into
 * bands that fit the width, draws the items, and drives the printer, the PDF or the text export;
 * the preview draws through it too. A drawn page needs a fixed order: create, measure, use a
 * layout, lay out the page, select a band, draw. Rectangles go from form units to printer units
 * and, for a preview, on to screen units. Rows come from the list's callback or from its loaded
 * rows. The print settings and the clip switch are shared by every run.
 */
#include "xi/classes/print_run.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/xin_services.h"
#include "platform/os/text_1252.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_info.h"
#include "xi/lib/xi_event.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/geometry.h"
#include "xin/printing/print.h"
#include "xin/printing/written_pdf.h"

namespace {

// Indexed by the print setting constants. A value set for one run holds for others until it is put
// back.
int32_t g_settings[4] = {30, 4, 6, 6};
bool g_share_clips = true; // PrintRunShareClipsSet

// TextBlock uses this colour when the foreground it gets is 0, which there means none given.
constexpr uint32_t kDefaultColor = 0x80000000u;
constexpr uint32_t kAttrVisible = 64;
constexpr uint32_t kAttrHidden = 0x800;
constexpr uint32_t kAttrBorder = 32;
// 16 capitals and 26 small letters: MeasureFont divides by 42, so the text and that number have to
// change together.
constexpr const char* kMeasureText = "ABCDEFGHIJKLMNOPabcdefghijklmnopqrstuvwxyz";

int32_t Spacing() {
    return g_settings[kXiPrintSettingRowSpacing];
}

// The invariants of a run between its steps: the current layout is one of
// the run's two, the page counts from 1, a layout has at least one band,
// the selected band's columns run from band_first to band_last (none when
// last is first - 1) and the preview's scroll offsets never go right of or
// below the page's origin.
[[maybe_unused]] bool RunStateIsConsistent(const XiPrintRunState* s) {
    if (!s || !s->job)
        return false;
    if (s->first_layout != &s->first_layout_own && s->first_layout != &s->other_layout)
        return false;
    if (s->current && s->current != s->first_layout && s->current != &s->other_layout)
        return false;
    // Even a layout without columns counts one band, so that the print loop puts its page out
    // once.
    if (s->other_layout.band_count < 1 || s->first_layout_own.band_count < 1)
        return false;
    // The empty band, 0 to -1, passes this test, since 0 is not greater than -1 + 1.
    if (s->page < 1 || s->laid_out_page < 0 || s->band_first > s->band_last + 1)
        return false;
    return s->h_offset <= 0 && s->v_offset <= 0;
}

// Null for a font that is not set; MapFont, TextWidth and FontLines accept that and do nothing or
// give 0.
CXinFont* XinOf(const XiFontHandle& font) {
    return font.IsSet() ? font->GetXinFont() : nullptr;
}

// Maps the font to the run's window; its metrics then hold there.
void MapFont(XiPrintRunState* s, CXinFont* font) {
    // Mapped to this window already: its metrics hold (drawing on a print
    // window makes the font at the printer's resolution by itself).
    if (font && s->window && font->mapped_window != s->window)
        XinWindowFontMap(s->window, font);
}

int32_t TextWidth(CXinFont* font, const char* text, int32_t length) {
    if (!font || length <= 0)
        return 0;
    // The native measure refuses very long texts: measure them in parts.
    int32_t width = 0;
    // A text of 7000 characters is measured as 3000, 3000 and 1000; a negative answer for a part
    // counts as 0.
    while (length > 0) {
        const int32_t part = std::min<int32_t>(length, 3000);
        width += std::max<int32_t>(XinFontTextWidthGet(font, text, part), 0);
        text += part;
        length -= part;
    }
    return width;
}

// All three values are 0 without a font, so callers may add them up unchecked.
void FontLines(CXinFont* font, int32_t* leading, int32_t* ascent, int32_t* descent) {
    *leading = *ascent = *descent = 0;
    if (font)
        XinFontMetricsGet(font, leading, ascent, descent);
}

// ---- the row source ----

XiEvent NewEvent(XiPrintRunState* s, int32_t type) {
    // The event starts zeroed, so an answer that the handler does not fill in reads as 0, null or
    // not refused.
    XiEvent event{};
    event.type = type;
    event.obj = XiObjWord(s->list);
    return event;
}

void Send(XiPrintRunState* s, XiEvent& event) {
    if (s->job->handler && s->job->itf)
        s->job->handler(s->job->itf, &event);
}

// A first (previous 0) or next row; false when refused.
bool AskRow(XiPrintRunState* s, bool first, uintptr_t previous, uintptr_t& id, uint32_t& attrib) {
    XiEvent event = NewEvent(s, first ? kXiPrintFirstRow : kXiPrintNextRow);
    event.v.record.first = previous;
    // The previous id tells the source where to go on. The selection flag is passed along too, but
    // RowWalk still tests each row's attribute itself.
    event.v.record.value = s->job->selected_rows_only;
    Send(s, event);
    // On a refusal id and attrib keep the values they had.
    if (event.refused)
        return false;
    id = event.v.record.second;
    attrib = static_cast<uint32_t>(event.v.record.third);
    return true;
}

// Tells the row source that the run has no more use for a row id it got from AskRow. Ids of loaded
// rows are not given back this way.
void ReleaseRow(XiPrintRunState* s, uintptr_t id) {
    XiEvent event = NewEvent(s, kXiPrintReleaseRow);
    event.v.list.record = static_cast<int32_t>(id);
    Send(s, event);
}

// The rows of the run, from the loaded rows or from the row source.
class RowWalk {
public:
    // The range of loaded rows is read once, here. A loaded walk then counts by row index, the
    // other kind goes from id to id.
    explicit RowWalk(XiPrintRunState* s) : s_(s) {
        if (s->job->loaded_rows_only && s->list)
            xi_get_list_info(s->list, &info_);
    }
    // The first row (selected ones only when asked); false when none.
    bool First(uintptr_t& id) {
        // Loaded rows are walked by position in the list, without any event to the row source.
        if (s_->job->loaded_rows_only) {
            index_ = info_.first_loaded_row;
            return Loaded(id);
        }
        uint32_t attrib = 0;
        if (!AskRow(s_, true, 0, id, attrib))
            return false;
        return SkipUnselected(id, attrib, 0);
    }
    // The row after previous; keep tells whether previous stays known.
    bool Next(uintptr_t previous, bool keep, uintptr_t& id) {
        if (s_->job->loaded_rows_only) {
            ++index_;
            return Loaded(id);
        }
        uint32_t attrib = 0;
        // The next row is asked for before the previous one is released, because the source finds
        // it from the previous id.
        const bool found = AskRow(s_, false, previous, id, attrib);
        // Page starts are kept, since a page may be laid out again from its first row;
        // PrintRunReleasePageStarts gives them back.
        if (!keep)
            ReleaseRow(s_, previous);
        if (!found)
            return false;
        return SkipUnselected(id, attrib, 0);
    }
    // Positions a loaded walk on a known row again.
    void Resume(uintptr_t id) {
        // Only the index of a loaded walk needs setting; the other kind gets its position from the
        // id given to Next. A row that is not found leaves the index as it is.
        if (!s_->job->loaded_rows_only || !s_->list)
            return;
        const int32_t row = xi_get_row_of_rec(s_->list, static_cast<int32_t>(id));
        if (row >= 0)
            index_ = row;
    }

private:
    bool Loaded(uintptr_t& id) {
        if (!s_->list || index_ > info_.last_loaded_row)
            return false;
        id = static_cast<uintptr_t>(xi_get_rec_at_row(s_->list, index_));
        return true;
    }
    bool SkipUnselected(uintptr_t& id, uint32_t attrib, int) {
        // Each skipped row is released after its successor was asked for. With A unselected and B
        // selected, B is fetched from A, A is released and B is the result. When no row follows,
        // id still holds a released row and must not be used.
        while (s_->job->selected_rows_only && !(attrib & kXiPrintRowSelected)) {
            const uintptr_t skipped = id;
            const bool found = AskRow(s_, false, skipped, id, attrib);
            ReleaseRow(s_, skipped);
            if (!found)
                return false;
        }
        return true;
    }

    XiPrintRunState* s_;
    XiListInfo info_;
    int32_t index_ = 0;
};

// Reads the copy of the definition taken when the run was created, not the live list; null when
// the run has no list.
const XiListDef* ListDefOf(const XiPrintRunState* s) {
    return s->list_def ? static_cast<const XiListDef*>(s->list_def->type_def) : nullptr;
}

const XiColumnDef* ColumnDefOf(const XiPrintColumn& column) {
    return column.def ? static_cast<const XiColumnDef*>(column.def->type_def) : nullptr;
}

// The cells of a row; the row's number of lines.
int32_t FetchCells(XiPrintRunState* s, XiPrintRow& row, bool wrap, bool own_font, bool cell_colors) {
    // Fills a cell for every column of the current layout, not just for the selected band, so the
    // other bands of the page are drawn without asking again.
    const std::vector<XiPrintColumn>& columns = s->current->columns;
    row.cells.assign(columns.size(), XiPrintCell());
    int32_t lines = 1;
    std::vector<char> buffer;
    for (size_t i = 0; i < columns.size(); ++i) {
        const XiPrintColumn& column = columns[i];
        // One byte more than the column's text size for the ending zero; being all zeros, the
        // buffer reads as an empty text when the handler writes nothing.
        buffer.assign(static_cast<size_t>(column.text_size) + 1, '\0');
        XiHandleBase object;
        XiEvent event = NewEvent(s, kXiPrintCell);
        event.v.cell.text = buffer.data();
        // The size field has 16 bits, so a larger buffer is announced as 65535.
        event.v.cell.size = static_cast<uint16_t>(std::min<int32_t>(column.text_size + 1, UINT16_MAX));
        event.v.cell.first = row.id;
        event.v.cell.value = static_cast<uint16_t>(column.index);
        // The handler may put an object into this handle; it is used below only when it holds a
        // font.
        event.v.cell.object = &object;
        Send(s, event);
        XiPrintCell& cell = row.cells[i];
        // The handler may change the pointer: null leaves the cell empty, and a block of its own
        // belongs to the run from here on and is freed once copied.
        if (event.v.cell.text) {
            cell.text = event.v.cell.text;
            if (event.v.cell.text != buffer.data())
                XinMemoryFree(event.v.cell.text); // a text longer than the column's buffer
        }
        if (cell_colors) {
            cell.fore = event.v.cell.color1;
            cell.back = event.v.cell.color2;
        }
        if (own_font && object.HoldsKind<XiFontImp>()) {
            cell.font = XiFontHandle::Cast(object);
            s->row_fonts_used = true;
        }
        // Wrapping writes the line breaks into the cell's text, where TextBlock later splits it;
        // the cell with the most lines sets the height of the row.
        if (wrap) {
            CXinFont* font = XinOf(cell.font.IsSet() ? cell.font : s->job->print_font);
            MapFont(s, font);
            lines = std::max(lines, PrintRunWordWrap(cell.text, column.width, font));
        }
    }
    return lines;
}

// Places a row at printer y; the y of the row after it.
int32_t PlaceRow(XiPrintRunState* s, XiPrintRow& row, int32_t y) {
    const XiPrintItemRecord* item = s->current->list_item;
    const int32_t lines =
        FetchCells(s, row, item && item->wrap, item && item->own_font, item && item->cell_colors);
    // Two lines of 20 with a spacing of 6 make 40 + 12 = 52, or 72 with the extra line. The next
    // row then starts 53 further down: the one unit between them is where DrawList puts the rule.
    int32_t height = lines * s->line_height + 2 * Spacing();
    if (item && item->extra_row_line)
        height += s->line_height;
    row.print_y = y;
    row.print_height = height;
    // Page breaks are decided in printer units and drawing uses the scaled values, so a preview
    // breaks its pages by the printer's measures.
    row.y = PrintRunScaleY(s, y);
    row.height = PrintRunScaleY(s, height);
    return y + height + 1;
}

void ForgetPageRows(XiPrintRunState* s) {
    s->page_rows.clear();
}

XiRect Convert(const XiPrintRunState* s, XiRect r) {
    return PrintRunConvert(s, r);
}

XiRect ScaleRect(const XiPrintRunState* s, const XiRect& r);

} // namespace

XiRect PrintRunConvert(const XiPrintRunState* s, XiRect r) {
    // A negative coordinate counts back from the far edge: on a page 400 form units high, -40
    // becomes 360, and with a row height of 26 that is 360 * 26 / 8 = 1170 printer units. One that
    // is still negative after that becomes 0.
    auto fix = [](int32_t v, int32_t size) {
        if (v < 0)
            v += size;
        return v < 0 ? 0 : v;
    };
    r.top = fix(r.top, s->page_height_fu);
    r.bottom = fix(r.bottom, s->page_height_fu);
    r.left = fix(r.left, s->page_width_fu);
    r.right = fix(r.right, s->page_width_fu);
    auto v16 = [](int64_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)); };
    return XiRect{v16(int64_t{r.top} * s->row_height / 8), v16(int64_t{r.left} * s->char_width / 8),
                  v16(int64_t{r.bottom} * s->row_height / 8), v16(int64_t{r.right} * s->char_width / 8)};
}

namespace {

// Outside a preview this changes nothing, as both scale functions then return their argument.
XiRect ScaleRect(const XiPrintRunState* s, const XiRect& r) {
    return XiRect{PrintRunScaleY(s, r.top), PrintRunScaleX(s, r.left), PrintRunScaleY(s, r.bottom),
                  PrintRunScaleX(s, r.right)};
}

// Where a page rectangle (screen units) is drawn in the window.
XiRect Placed(const XiPrintRunState* s, XiRect r) {
    // Printing uses page coordinates as they are. The preview adds its margin, the bar and the
    // scroll offset, which is 0 or negative: with a bar of 30 and an offset of -100, y = 200 is
    // drawn at 170.
    if (!s->preview)
        return r;
    const int32_t dx = 40 + s->h_offset;
    const int32_t dy = 40 + s->v_offset + s->bar_height;
    return XiRect{r.top + dy, r.left + dx, r.bottom + dy, r.right + dx};
}

// Goes through an empty rectangle, so that points and rectangles are shifted by the same sums.
XiPoint PlacedPoint(const XiPrintRunState* s, int32_t v, int32_t h) {
    const XiRect r = Placed(s, XiRect{v, h, v, h});
    return XiPoint{r.top, r.left};
}

// Each point is given with its vertical coordinate first.
void Line(XiPrintRunState* s, int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
    const XiPoint from = PlacedPoint(s, v1, h1);
    const XiPoint to = PlacedPoint(s, v2, h2);
    XinWindowMoveTo(s->window, &from);
    XinWindowLineTo(s->window, &to);
}

void SetItemPen(XiPrintRunState* s) {
    XiDrawPen pen;
    pen.Set(XiColor(kDefaultColor), kXiPenSolid, 1);
    XinWindowPenSet(s->window, &pen);
}

// The brush is hollow, so whatever the rectangle encloses stays as it was drawn.
void Outline(XiPrintRunState* s, const XiRect& r) {
    SetItemPen(s);
    XiDrawBrush brush;
    brush.Set(XiColor(0xFFFFFFu), kXiBrushHollow);
    XinWindowBrushSet(s->window, &brush);
    const XiRect placed = Placed(s, r);
    XinWindowRectDraw(s->window, &placed);
}

void ClipTo(XiPrintRunState* s, XiRect r) {
    r = Placed(s, r);
    // Content scrolled upwards would otherwise be drawn over the button bar.
    if (s->preview && r.top < s->bar_height)
        r.top = s->bar_height;
    if (r.bottom <= r.top || r.right <= r.left) {
        r = XiRect{-2, -2, -1, -1}; // nothing shows
    }
    XinWindowClipSet(s->window, &r);
    // The clip is now that of one rectangle; a later text that relies on the page's clip has to
    // set it again.
    s->page_clip = false;
}

void ClipToPage(XiPrintRunState* s) {
    ClipTo(s, ScaleRect(s, s->page_rect));
    // Has to follow ClipTo, which clears the flag.
    s->page_clip = true;
}

// Whether a transparent line drawn at (x, baseline) needs no clip of its
// own: its ink stays inside rect and the page. The glyph boxes are added
// up one glyph at a time, so the shaped run (kerning, rounded advances)
// may end a little past them: half a unit a glyph is kept free on the right.
bool InkInside(XiPrintRunState* s, CXinFont* font, const char* line, int32_t length, int32_t x,
               int32_t baseline, const XiRect& rect) {
    XiRect ink{};
    // Ink that cannot be measured counts as not inside, and the caller then falls back to a clip
    // of its own.
    if (!font || length <= 0 || !XinWindowTextInkGet(s->window, font, line, length, &ink))
        return false;
    if (ink.left == ink.right)
        return true; // nothing inked
    const XiRect page = ScaleRect(s, s->page_rect);
    // For a line of 20 characters 12 units are kept free on the right.
    const int32_t slack = length / 2 + 2;
    return x + ink.left >= std::max(rect.left, page.left) &&
           x + ink.right + slack <= std::min(rect.right, page.right) &&
           baseline + ink.top >= std::max(rect.top, page.top) &&
           baseline + ink.bottom <= std::min(rect.bottom, page.bottom);
}

// The left end of a line of the block: placed by its width when centred
// or right-aligned.
int32_t LineLeft(CXinFont* font, const XiRect& rect, uint32_t attributes, bool alignment_off,
                 const char* line, int32_t length) {
    if (alignment_off || !(attributes & (kXiPrintCentred | kXiPrintRightAligned)))
        return rect.left;
    const int32_t width = TextWidth(font, line, length);
    // Centring wins when both bits are set. In a rectangle from 100 to 300 a text 80 wide starts
    // at 160 when centred and at 220 when right-aligned; a text wider than the rectangle sticks
    // out on both sides and is clipped there.
    if (attributes & kXiPrintCentred)
        return rect.left + (rect.right - rect.left - width) / 2;
    return rect.right - width;
}

// A block of text lines in a rectangle (screen units).
void TextBlock(XiPrintRunState* s, const XiFontHandle& font_handle, const char* text, const XiRect& rect,
               uint32_t attributes, bool alignment_off, uint32_t fore, uint32_t back) {
    // The visible bit is required and the hidden bit overrides it; in either case the window's
    // state is left untouched.
    if (!(attributes & kAttrVisible) || (attributes & kAttrHidden) || !text)
        return;
    CXinFont* font = XinOf(font_handle);
    SetItemPen(s);
    MapFont(s, font);
    XinWindowColorTextForeSet(s->window, fore ? fore : kDefaultColor);
    // A background of 0 means none: the text is then drawn transparent over what is already there.
    if (back) {
        XinWindowColorTextBackSet(s->window, back);
        XinWindowTextOpaqueSet(s->window, 1);
    } else {
        XinWindowTextOpaqueSet(s->window, 0);
    }
    int32_t leading = 0, ascent = 0, descent = 0;
    FontLines(font, &leading, &ascent, &descent);
    const int32_t step = leading + ascent + descent;
    // The lines point into text, which has to stay unchanged until they are drawn. Carriage return
    // and newline each end a line, so the two together give an empty line between, which
    // PrintRunWordWrap counts as well.
    std::vector<std::pair<const char*, int32_t>> lines;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\r' || *p == '\0') {
            lines.emplace_back(start, static_cast<int32_t>(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    int32_t y = rect.top;
    const int32_t total = static_cast<int32_t>(lines.size()) * step;
    // Centred only when the block is lower than the rectangle: two lines of 20 in a height of 100
    // start 30 below the top. A higher block starts at the top, so that its first lines are the
    // ones that show.
    if (!alignment_off && (attributes & kXiPrintVCentred) && total < rect.bottom - rect.top)
        y += (rect.bottom - rect.top - total + 1) / 2;
    int32_t baseline = y + leading + ascent;
    // A page records each change of clip as a graphics state of its own:
    // a single transparent line whose ink stays inside its rectangle is
    // drawn under the page's clip, which the cells of a list then share.
    int32_t first_x = 0;
    const bool single = lines.size() == 1 && lines[0].second > 0;
    if (single)
        first_x = LineLeft(font, rect, attributes, alignment_off, lines[0].first, lines[0].second);
    // A background fills more than the ink that InkInside measures, so text with one gets its own
    // clip; so does everything in a preview.
    if (single && !back && !s->preview && g_share_clips &&
        InkInside(s, font, lines[0].first, lines[0].second, first_x, baseline, rect)) {
        // Set once and then shared by the lines that follow, until some ClipTo replaces it.
        if (!s->page_clip)
            ClipToPage(s);
    } else {
        ClipTo(s, rect);
    }
    for (const auto& [line, length] : lines) {
        const int32_t x = single ? first_x : LineLeft(font, rect, attributes, alignment_off, line, length);
        if (length > 0) {
            const XiPoint at = PlacedPoint(s, baseline, x);
            XinWindowTextDraw(s->window, font, at.horizontal, at.vertical, line, length);
        }
        // Empty lines draw nothing but still take their height.
        baseline += step;
    }
}

// A missing heading has no lines, an empty one has one. The page layout also counts carriage
// returns, as TextBlock breaks there; the export splits at newlines only and asks for that count.
int32_t HeadingLines(const char* heading, bool newline_only) {
    if (!heading || !*heading)
        return heading ? 1 : 0;
    int32_t lines = 1;
    for (const char* p = heading; *p; ++p)
        if (*p == '\n' || (!newline_only && *p == '\r'))
            ++lines;
    return lines;
}

// The column positions of a layout's list.
void LayOutColumns(XiPrintRunState* s, XiPrintPageLayout& layout) {
    // Works in printer units and scales each finished position, so rounding does not add up from
    // column to column. The metrics must be known, as they give the widths.
    layout.columns.clear();
    layout.band_count = 1;
    if (!layout.list_item || !s->list_def)
        return;
    layout.list_rect = Convert(s, layout.list_item->rect);
    layout.frame = ScaleRect(s, layout.list_rect);
    const int32_t spacing = Spacing();
    // Room for the spacing on both sides and the rule. In a list from 0 to 1000 with a spacing of
    // 6 the limit is 987: columns 400 wide start at 1 and 414, and a third at 827 would end at
    // 1227, so it opens band 2 at 1 again.
    const int32_t right_limit = layout.list_rect.right - (2 * spacing + 1);
    int32_t x = layout.list_rect.left + 1;
    const bool char_units = s->list ? XiPixelUnits(s->list->itf) : false;
    int32_t heading_height = 0;
    const XiListDef* list_def = ListDefOf(s);
    for (int32_t index : s->column_indexes) {
        XiPrintColumn column;
        assert(index >= 0 && index < s->list_def->nbr_children && "printed column outside the list");
        column.index = index;
        // Points into the run's copy of the list definition and is valid until PrintRunFree frees
        // that copy.
        column.def = s->list_def->children[index];
        const XiColumnDef* cd = ColumnDefOf(column);
        column.text_size = cd && cd->buf_size ? cd->buf_size : 256;
        // The width counts eighths of a character unless the flag is set: 80 at a character width
        // of 10 gives 800 / 8 = 100.
        int32_t width = (cd ? cd->width : 0) * s->char_width;
        if (!char_units)
            width /= 8;
        // A column that does not fit starts another band (a band never starts empty).
        if (x + width > right_limit && x > layout.list_rect.left + 1) {
            x = layout.list_rect.left + 1;
            ++layout.band_count;
        }
        // The text starts behind the left rule and the spacing. PrintRunSelectBand recognises the
        // start of a band by this value being the same as the first column's.
        column.text_x = PrintRunScaleX(s, x + spacing + 1);
        x += width + 2 * spacing + 1;
        column.right_line_x = PrintRunScaleX(s, x);
        column.width = PrintRunScaleX(s, width);
        if (list_def && !list_def->no_heading && cd) {
            int32_t line = s->line_height;
            if (layout.list_item->own_font && cd->font.IsSet()) {
                int32_t l = 0, a = 0, d = 0;
                MapFont(s, XinOf(cd->font));
                FontLines(XinOf(cd->font), &l, &a, &d);
                // In a preview the heading's font is measured on the screen, while this layout is
                // in printer units: 16 on the screen with row heights of 130 and 26 gives 80.
                line = s->preview && s->screen_row_height ? (l + a + d) * s->row_height / s->screen_row_height
                                                          : l + a + d;
            }
            heading_height = std::max(heading_height, HeadingLines(cd->heading, false) * line);
        }
        layout.columns.push_back(column);
    }
    // The tallest heading decides where the rows of all columns begin; DrawList puts the heading's
    // double line into the last two units above.
    layout.body_top = layout.list_rect.top + heading_height + 24;
}

// Finds the list of an item array; its item becomes the layout's.
void ScanItems(XiPrintRunState* s, XiPrintPageLayout& layout, XiPrintItemArray* items) {
    // The layout keeps a pointer to its list item, so the item array must not grow or move while
    // the run lives.
    layout.items = items;
    if (!items)
        return;
    for (XiPrintItemRecord& item : *items) {
        if (item.kind != kXiPrintItemControl || !s->job->itf)
            continue;
        XiObj* obj = xi_get_obj(s->job->itf, item.control_id);
        if (!obj || obj->type != XIT_LIST)
            continue;
        if (layout.list_item) {
            // A layout mistake: reported, and the run goes on with the first list.
            XinError(kXiErrPrintSecondList, 0, item.control_id);
            continue;
        }
        // Both layouts of a run share one list, because the rows run on from the first page to the
        // others. The list found first stays.
        if (s->list && s->list != obj) {
            XinError(kXiErrPrintOtherList, 0, item.control_id);
            continue;
        }
        s->list = obj;
        layout.list_item = &item;
    }
}

void ChooseColumns(XiPrintRunState* s) {
    // Three choices in order: the columns visible in the window, the selected ones, or all.
    s->column_indexes.clear();
    if (!s->list_def)
        return;
    const int32_t count = s->list_def->nbr_children;
    const XiListDef* ld = ListDefOf(s);
    if (s->job->visible_columns_only) {
        XiListInfo info;
        xi_get_list_info(s->list, &info);
        const int32_t fixed = ld ? ld->fixed_columns : info.fixed_columns;
        for (int32_t i = 0; i < fixed && i < count; ++i)
            s->column_indexes.push_back(i);
        // Starting no earlier than the fixed columns keeps those from being listed twice: with 2
        // fixed and 5 to 8 visible the result is 0, 1, 5, 6, 7, 8.
        for (int32_t i = std::max(info.first_visible_column, fixed);
             i <= info.last_visible_column && i < count; ++i)
            s->column_indexes.push_back(i);
        return;
    }
    if (s->selected_columns_only) {
        for (int32_t i = 0; i < count; ++i) {
            const auto* cd = static_cast<const XiColumnDef*>(s->list_def->children[i]->type_def);
            if (cd && (cd->attrib & kXiPrintColumnSelected))
                s->column_indexes.push_back(i);
        }
        if (!s->column_indexes.empty())
            return;
        // With nothing selected all columns are printed. The flag is cleared in the run only; the
        // job keeps its own.
        s->selected_columns_only = 0;
    }
    for (int32_t i = 0; i < count; ++i)
        s->column_indexes.push_back(i);
}

// A message without an argument is itself passed through a format, so a percent sign in it would
// stay as it is.
void Warn(const char* format, const char* text = nullptr) {
    if (text)
        XinDialogWarning(format, text);
    else
        XinDialogWarning("%s", format);
}

// The run's metrics from the font mapped to the window: line height, row
// height (6 more) and the average width of 42 letters.
void MeasureFont(XiPrintRunState* s, CXinFont* font, XinWindow* window) {
    // Mapping comes first, since the metrics hold for the window the font is mapped to. Without a
    // usable font the character width is 0, which the callers test before dividing by it.
    if (font && window)
        XinWindowFontMap(window, font);
    int32_t leading = 0, ascent = 0, descent = 0;
    FontLines(font, &leading, &ascent, &descent);
    s->leading = leading;
    s->ascent = ascent;
    s->line_height = leading + ascent + descent;
    s->row_height = s->line_height + 6;
    s->char_width = TextWidth(font, kMeasureText, 42) / 42;
}

// Measures the print font on a print window of the record.
bool MeasureOnPrinter(XiPrintRunState* s, XinPrinterRecord* record) {
    // Replaces the run's metrics and page size with the printer's; PrintRunMeasure has put the
    // screen's values aside by then.
    XinWindow* window = XinPrintWindowCreate(record, "Preview Metrics");
    if (!window) {
        Warn("Failed to initialize dummy print window");
        return false;
    }
    MeasureFont(s, XinOf(s->job->print_font), window);
    XinRect client;
    XinWindowClientRectGet(window, &client);
    s->page_rect = XiRect{0, 0, client.bottom - client.top, client.right - client.left};
    // The window was opened only to measure, so it is aborted before it is destroyed.
    XinPrintWindowAbortSet(window);
    XinPrintWindowDestroy(window);
    return s->char_width > 0 && s->row_height > 0;
}

bool ReadMetricsFile(XiPrintRunState* s) {
    if (s->job->metrics_file.empty())
        return false;
    FILE* file = std::fopen(s->job->metrics_file.c_str(), "r");
    if (!file)
        return false;
    int height = 0, width = 0, cw = 0, row = 0, line = 0;
    // The order is the one WriteMetricsFile uses: page height, page width, character width, row
    // height, line height. Nothing goes into the run before all five have passed the test.
    const int n = std::fscanf(file, "%d %d %d %d %d", &height, &width, &cw, &row, &line);
    std::fclose(file);
    // Every number must make sense, else the printer is measured again.
    if (n != 5 || height <= 0 || width <= 0 || cw <= 0 || row <= 0 || line <= 0)
        return false;
    s->page_rect = XiRect{0, 0, height, width};
    s->char_width = cw;
    s->row_height = row;
    s->line_height = line;
    return true;
}

// The file only saves the next preview the measuring, so failing to open it is not reported.
void WriteMetricsFile(const XiPrintRunState* s) {
    if (s->job->metrics_file.empty())
        return;
    const char* name = s->job->metrics_file.c_str();
    FILE* file = std::fopen(name, "w");
    if (!file)
        return;
    std::fprintf(file, "%d %d %d %d %d\n", s->page_rect.bottom, s->page_rect.right, s->char_width,
                 s->row_height, s->line_height);
    const bool written = !std::ferror(file);
    // A line cut short could still read as five numbers, and wrong ones:
    // without the file the next preview measures again.
    if (std::fclose(file) != 0 || !written)
        (void)std::remove(name);
}

// Tries the cached numbers first, then the caller's printer record, then a temporary PDF record.
// Only a fresh measurement is written to the cache.
bool PreviewMetrics(XiPrintRunState* s) {
    if (ReadMetricsFile(s))
        return true;
    XinPrinterRecord* record = s->job->printer;
    char* temp = nullptr;
    if (!record) {
        // A PDF device that is thrown away: it writes nothing.
        temp = XinTempFileNameGet();
        record = temp ? XinPrintPdfRecordCreate(temp, nullptr) : nullptr;
    }
    bool ok = record && XinPrintRecordIsValid(record) && MeasureOnPrinter(s, record);
    // The job's own printer record belongs to the caller and stays; one made here is destroyed.
    if (record && record != s->job->printer)
        XinPrintRecordDestroy(record);
    if (temp) {
        std::remove(temp);
        XinMemoryFree(temp);
    }
    if (!ok) {
        Warn("Can't start dummy print thread");
        return false;
    }
    WriteMetricsFile(s);
    return true;
}

void DrawWatermark(XiPrintRunState* s) {
    // The rectangle, the third and the font are set by PrintRunMeasure only when it measures for
    // printing, so a preview has nothing to draw here.
    if (s->job->watermark.empty() || s->preview)
        return;
    CXinFont* font = XinOf(s->watermark_font);
    MapFont(s, font);
    int32_t l = 0, a = 0, d = 0;
    FontLines(font, &l, &a, &d);
    for (int32_t i = 0; i < 3; ++i) {
        XiRect r = s->watermark_rect;
        // On a page 3000 high the three texts start at 0, 1000 and 2000.
        r.top = s->watermark_third * i;
        // The watermark's own line height, so that its letters are not cut.
        r.bottom = r.top + std::max(s->line_height, l + a + d);
        TextBlock(s, s->watermark_font, s->job->watermark.c_str(), r, kAttrVisible | kXiPrintCentred, false,
                  0xC0C0C0u, 0);
    }
}

// The font of an item: the preview's, the printer's or the PDF's.
const XiFontHandle& ItemFont(const XiPrintRunState* s, const XiPrintItemRecord& item) {
    // An item's own font comes before the job's. A PDF takes the item's print font but falls back
    // to the job's preview font, the one PrintRunMeasure measures for it.
    if (s->preview)
        return item.preview_font && item.preview_font->IsSet() ? *item.preview_font : s->job->preview_font;
    if (item.print_font && item.print_font->IsSet())
        return *item.print_font;
    return s->pdf ? s->job->preview_font : s->job->print_font;
}

// A rectangle smaller than twice the inset comes out turned over; ClipTo then lets nothing show.
XiRect Inset(XiRect r, int32_t by) {
    r.top += by;
    r.left += by;
    r.bottom -= by;
    r.right -= by;
    return r;
}

void DrawTextItem(XiPrintRunState* s, const XiPrintItemRecord& item) {
    std::string text;
    // A fixed text comes before a computed one; an item with neither gives an empty text.
    if (item.has_static_text)
        text = item.static_text;
    else if (item.text_function && item.owner)
        text = item.text_function(s, item.owner);
    const XiRect converted = ScaleRect(s, Convert(s, item.rect));
    // The inset is taken off in printer units and scaled afterwards, so the preview shows it in
    // proportion.
    const XiRect inset = ScaleRect(s, Inset(Convert(s, item.rect), g_settings[kXiPrintSettingInset]));
    // The visible bit is added here because a text item's own bits only place the text, and
    // TextBlock draws nothing without it.
    TextBlock(s, ItemFont(s, item), text.c_str(), inset, item.attributes | kAttrVisible, false, 0, 0);
    if (item.frame)
        Outline(s, converted);
}

void DrawList(XiPrintRunState* s, const XiPrintItemRecord& item);

void DrawControl(XiPrintRunState* s, const XiPrintItemRecord& item) {
    XiObj* obj = s->job->itf ? xi_get_obj(s->job->itf, item.control_id) : nullptr;
    if (!obj)
        return;
    if (obj->type == XIT_LIST) {
        // Only the run's list has rows and columns laid out; another list on the page is passed
        // over.
        if (obj == s->list && (xi_get_attrib(obj) & kAttrVisible))
            DrawList(s, item);
        return;
    }
    if (obj->type != XIT_FIELD && obj->type != XIT_ITF && obj->type != XIT_TEXT)
        return;
    XiObjDef* def = xi_get_def_copy(obj);
    std::string text;
    XiFontHandle font = ItemFont(s, item);
    // 0x2000 and 64: vertically centred and visible, used when no text or field definition
    // supplies attributes.
    uint32_t attributes = 0x2040;
    uint32_t fore = 0, back = 0;
    bool framed = false;
    // Whether a control prints in its colours depends on the cell colours of the page's list item,
    // not on the control's own item.
    const bool colors = s->current->list_item && s->current->list_item->cell_colors;
    if (obj->type == XIT_TEXT) {
        const auto* td = def ? static_cast<const XiTextDef*>(def->type_def) : nullptr;
        if (td) {
            text = td->text ? td->text : "";
            attributes = td->attrib;
            if (item.own_font && td->font.IsSet())
                font = td->font;
            if (colors) {
                // A disabled text, whose lowest attribute bit is 0, is printed in light grey.
                fore = (td->attrib & 1) ? td->fore_color : 0xC0C0C0u;
                back = td->back_color;
            }
        }
    } else {
        const char* value = xi_get_text(obj, nullptr, 0);
        text = value ? value : "";
        const auto* fd =
            def && def->type == XIT_FIELD ? static_cast<const XiFieldDef*>(def->type_def) : nullptr;
        if (fd) {
            attributes = fd->attrib;
            if (item.own_font && fd->font.IsSet())
                font = fd->font;
            if (colors) {
                // The enabled state is asked of the live control, while the colours come from the
                // definition copy.
                const bool enabled = (xi_get_attrib(obj) & 1) != 0;
                fore = enabled ? fd->fore_color : fd->disabled_fore_color;
                back = enabled ? fd->back_color : fd->disabled_back_color;
            }
            framed = item.frame && (fd->attrib & kAttrBorder);
        }
    }
    // The text and the font have been copied out by now, so nothing below needs the definition.
    if (def)
        xi_def_free(def);
    const XiRect converted = ScaleRect(s, Convert(s, item.rect));
    const XiRect inset = ScaleRect(s, Inset(Convert(s, item.rect), g_settings[kXiPrintSettingInset]));
    bool alignment_off = false;
    if (item.wrap) {
        MapFont(s, XinOf(font));
        (void)PrintRunWordWrap(text, inset.right - inset.left, XinOf(font));
        alignment_off = true; // wrapped lines are left-aligned
    }
    // With word wrap the text now holds the line breaks that TextBlock splits at.
    TextBlock(s, font, text.c_str(), inset, attributes, alignment_off, fore, back);
    if (framed)
        Outline(s, converted);
}

void DrawList(XiPrintRunState* s, const XiPrintItemRecord& item) {
    // Relies on the frame being complete: PrintRunLayOutPage sets its bottom and
    // PrintRunSelectBand its right side for the band being drawn.
    XiPrintPageLayout& layout = *s->current;
    const XiListDef* ld = ListDefOf(s);
    XiDrawBrush brush;
    brush.Set(XiColor(0xFFFFFFu), kXiBrushHollow);
    XinWindowBrushSet(s->window, &brush);
    ClipToPage(s);
    Outline(s, layout.frame);
    // A second outline one unit further in makes the frame double.
    Outline(s, Inset(layout.frame, 1));
    const int32_t body = PrintRunScaleY(s, layout.body_top);
    SetItemPen(s);
    if (ld && !ld->no_heading) {
        Line(s, body - 2, layout.frame.left, body - 2, layout.frame.right);
        Line(s, body - 1, layout.frame.left, body - 1, layout.frame.right);
    }
    const std::vector<XiPrintColumn>& columns = layout.columns;
    // Stops before the band's last column, whose right edge is the frame itself.
    if (ld && !ld->no_vertical_rules)
        for (int32_t c = s->band_first; c < s->band_last && c < static_cast<int32_t>(columns.size()); ++c)
            Line(s, layout.frame.top, columns[c].right_line_x, layout.frame.bottom, columns[c].right_line_x);
    // Starts at the second row: each rule lies in the unit that PlaceRow leaves free above a row.
    if (ld && !ld->no_horizontal_rules)
        for (size_t r = 1; r < s->page_rows.size(); ++r)
            Line(s, s->page_rows[r].y - 1, layout.frame.left, s->page_rows[r].y - 1, layout.frame.right);
    for (int32_t c = s->band_first; c <= s->band_last && c < static_cast<int32_t>(columns.size()); ++c) {
        const XiPrintColumn& column = columns[c];
        const XiColumnDef* cd = ColumnDefOf(column);
        if (ld && !ld->no_heading && cd) {
            // Adds visible and vertically centred to the column's own attributes, so a heading
            // also shows for a column without the visible bit.
            uint32_t attributes = cd->attrib | 0x2040;
            if (cd->heading_centered)
                attributes |= kXiPrintCentred;
            const XiFontHandle& font = item.own_font && cd->font.IsSet()
                                           ? cd->font
                                           : (s->preview ? s->job->preview_font : s->job->print_font);
            const XiRect r{layout.frame.top + 2, column.text_x, body - 2, column.text_x + column.width};
            TextBlock(s, font, cd->heading ? cd->heading : "", r, attributes, false, 0, 0);
        }
        for (const XiPrintRow& row : s->page_rows) {
            // Rows hold as many cells as the layout had columns when they were fetched; a column
            // beyond that has nothing to draw.
            if (static_cast<size_t>(c) >= row.cells.size())
                continue;
            const XiPrintCell& cell = row.cells[static_cast<size_t>(c)];
            const XiFontHandle& font =
                item.own_font && cell.font.IsSet()
                    ? cell.font
                    : (s->preview || s->pdf ? s->job->preview_font : s->job->print_font);
            const XiRect r{row.y, column.text_x, row.y + row.height, column.text_x + column.width};
            TextBlock(s, font, cell.text.c_str(), r, (cd ? cd->attrib : 0) | kAttrVisible, false, cell.fore,
                      cell.back);
        }
    }
}

// One page of the print loop; false when printing must stop.
bool PrintPage(XiPrintRunState* s, bool first_band_started) {
    // The first page's layout was chosen by PrintLoop; from page 2 on the other one holds.
    if (s->page >= 2)
        PrintRunUseLayout(s, &s->other_layout);
    // When no row is left the page is still put out with its other items, and the loop ends after
    // it.
    if (!PrintRunLayOutPage(s))
        s->last_page = 1;
    // Each band goes onto a sheet of its own, so a page with three bands takes three sheets.
    // PrintLoop has already started the first of them.
    for (int32_t band = 1; band <= s->current->band_count; ++band) {
        if ((band > 1 || !first_band_started) && !XinPrintPageStart(s->printer, &s->window))
            return false;
        s->band = band;
        if (s->list)
            PrintRunSelectBand(s);
        // The page may be drawn several times for one sheet, so PrintRunDrawPage must draw the
        // same each time and not advance rows, page or band.
        while (XinPrintBandNext())
            PrintRunDrawPage(s);
        if (!XinPrintPageEnd(s->printer))
            return false;
    }
    return true;
}

// Returns 0 only when no print window could be made; printing that stops part way still gives 1.
int32_t PrintLoop(XiPrintRunState* s) {
    s->window = XinPrintWindowCreate(s->printer, s->job->title.c_str());
    if (!s->window) {
        Warn("Failed to initialize XinPrintWindowCreate");
        return 0;
    }
    // The run may come from a preview, so the page state starts afresh. Clearing the current
    // layout makes PrintRunUseLayout build its columns again.
    s->page = 1;
    s->last_page = 0;
    s->laid_out_page = 0;
    s->current = nullptr;
    (void)PrintRunMeasure(s);
    PrintRunUseLayout(s, s->first_layout);
    while (XinPrintPageStart(s->printer, &s->window)) {
        // Without a list PrintRunMeasure has already set last_page, so exactly one page is
        // printed.
        if (!PrintPage(s, true) || s->last_page)
            break;
        ++s->page;
    }
    XinPrintWindowDestroy(s->window);
    s->window = nullptr;
    return 1;
}

// XinCall takes a function with just a number as argument, so the state reaches the loop through
// this variable.
XiPrintRunState* g_loop_state = nullptr;
int32_t PrintLoopEntry(int32_t) {
    return PrintLoop(g_loop_state);
}

int32_t RunLoop(XiPrintRunState* s) {
    // The previous value is put back afterwards, so that a run started inside another does not
    // take its state away.
    XiPrintRunState* outer = g_loop_state;
    g_loop_state = s;
    const int32_t result = XinCall(PrintLoopEntry, 0);
    g_loop_state = outer;
    return result;
}

std::string Quoted(const std::string& text) {
    // Quotes inside a field are doubled, so that the file reads back as written.
    std::string out = "\"";
    for (char c : text) {
        // The text a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

// ---- settings ----

int32_t PrintSettingGet(int32_t index) {
    // An index outside 0 to 3 reads as 0, and PrintSettingSet ignores it.
    return index >= 0 && index < 4 ? g_settings[index] : 0;
}

// When switched off, each text block gets a clip of its own even if its ink would fit.
void PrintRunShareClipsSet(bool share) {
    g_share_clips = share;
}

void PrintSettingSet(int32_t index, int32_t value) {
    if (index >= 0 && index < 4)
        g_settings[index] = value;
}

int32_t PrintRunScaleX(const XiPrintRunState* s, int32_t x) {
    assert(s != nullptr);
    // Printing needs no scaling, and before measuring there is no character width to divide by.
    if (!s->preview || s->char_width <= 0)
        return x;
    // With character widths of 8 on the screen and 50 on the printer, 1000 becomes 160. The
    // product is taken in 64 bits so that it cannot overflow.
    return static_cast<int32_t>(int64_t{x} * s->screen_char_width / s->char_width);
}

int32_t PrintRunScaleY(const XiPrintRunState* s, int32_t y) {
    assert(s != nullptr);
    if (!s->preview || s->row_height <= 0)
        return y;
    // Heights scale by the ratio of the row heights, which need not equal that of the character
    // widths.
    return static_cast<int32_t>(int64_t{y} * s->screen_row_height / s->row_height);
}

int32_t PrintRunCurrentPage(const XiPrintRunState* s) {
    return s ? s->page : 1;
}

// ---- creation ----

XiPrintRunState* PrintRunCreate(XiPrintJobRecord* job) {
    assert(job != nullptr);
    auto* s = new XiPrintRunState;
    // The run only borrows the job record, which has to outlive it.
    s->job = job;
    s->selected_columns_only = job->selected_columns_only;
    // The layout of the other pages is scanned first, so its list becomes the run's, and a
    // different list on the first page is the one reported.
    ScanItems(s, s->other_layout, job->items);
    if (job->first_items && job->first_items != job->items) {
        ScanItems(s, s->first_layout_own, job->first_items);
        s->first_layout = &s->first_layout_own;
    } else {
        s->first_layout = &s->other_layout;
    }
    if (s->list)
        s->list_def = xi_get_def_copy(s->list);
    // Needs the definition copy taken just before; without a list no columns are chosen.
    ChooseColumns(s);
    s->current = s->first_layout;
    assert(RunStateIsConsistent(s));
    return s;
}

void PrintRunUseLayout(XiPrintRunState* s, XiPrintPageLayout* layout) {
    assert(RunStateIsConsistent(s));
    assert((layout == s->first_layout || layout == &s->other_layout) && "a layout of another run");
    // Columns already built for this layout are kept. A layout without a list has none and is
    // simply gone through again.
    if (s->current == layout && !layout->columns.empty())
        return;
    s->current = layout;
    // This also gives the layout a fresh frame, whose bottom and right side are set later by
    // PrintRunLayOutPage and PrintRunSelectBand.
    LayOutColumns(s, *layout);
}

// ---- measuring ----

bool PrintRunMeasure(XiPrintRunState* s) {
    const XiFontHandle& font_handle = s->preview || s->pdf ? s->job->preview_font : s->job->print_font;
    MeasureFont(s, XinOf(font_handle), s->window);
    if (s->preview) {
        // Put aside before PreviewMetrics overwrites the run's values with the printer's; the
        // ratio of the two pairs is the preview's scale.
        s->screen_char_width = s->char_width;
        s->screen_row_height = s->row_height;
        if (!PreviewMetrics(s))
            return false;
        // 80 is the preview's margin of 40 on both sides.
        s->content_width = PrintRunScaleX(s, s->page_rect.right) + 80;
        s->content_height = PrintRunScaleY(s, s->page_rect.bottom) + 80;
    } else {
        int32_t height = 0, width = 0;
        XinPrintPageSizeGet(s->printer, &height, &width);
        s->page_rect = XiRect{0, 0, height, width};
        if (!s->job->watermark.empty()) {
            XiFontGet(s->watermark_font, 2, 30, false, false, false);
            CXinFont* mark = XinOf(s->watermark_font);
            MapFont(s, mark);
            const int32_t text_width =
                TextWidth(mark, s->job->watermark.c_str(), static_cast<int32_t>(s->job->watermark.size()));
            // On a page 2000 wide a text of 600 runs from 700 to 1300.
            s->watermark_rect.left = (width - text_width) / 2;
            s->watermark_rect.right = s->watermark_rect.left + text_width;
            s->watermark_third = height / 3;
        }
    }
    if (s->char_width <= 0 || s->row_height <= 0)
        return false;
    // The page size in form units, from which negative coordinates are counted: 2000 units at a
    // character width of 50 give 320.
    s->page_width_fu = s->page_rect.right * 8 / s->char_width;
    s->page_height_fu = s->page_rect.bottom * 8 / s->row_height;
    if (s->list) {
        // Column widths depend on the metrics just taken, so both layouts are built again.
        LayOutColumns(s, s->other_layout);
        if (s->first_layout != &s->other_layout)
            LayOutColumns(s, *s->first_layout);
    } else {
        s->other_layout.body_top = s->first_layout->body_top = 0;
        s->other_layout.band_count = s->first_layout->band_count = 1;
        // A run without a list has no rows to break: its one page counts as laid out and as the
        // last.
        s->laid_out_page = s->page;
        s->last_page = 1;
    }
    return true;
}

// ---- pages ----

bool PrintRunLayOutPage(XiPrintRunState* s) {
    assert(RunStateIsConsistent(s) && s->current != nullptr);
    if (!s->list)
        return true;
    // The rows of this page are still held, as when only the band changes.
    if (s->page == s->laid_out_page)
        return true;
    ForgetPageRows(s);
    XiPrintPageLayout& layout = *s->current;
    s->laid_out_page = s->page;
    // If no row is found, the list's frame ends under the heading.
    layout.frame.bottom = PrintRunScaleY(s, layout.body_top);
    const int32_t wanted = s->page;
    RowWalk walk(s);
    if (s->page_starts.empty()) {
        uintptr_t first = 0;
        if (!walk.First(first)) {
            s->last_page = 1;
            return false;
        }
        // Page n starts at entry n - 1 of this array. Its ids stay with the run until
        // PrintRunReleasePageStarts.
        s->page_starts.push_back(first);
    }
    // Pages between the last known start and this one are laid out on the way.
    while (static_cast<int32_t>(s->page_starts.size()) < wanted) {
        const int32_t known = static_cast<int32_t>(s->page_starts.size());
        // Lays out the last page with a known start, which adds the start of the one after it.
        // With starts for pages 1 and 2 and page 4 wanted, this goes through page 2 and then page
        // 3.
        s->page = known;
        // Without this the nested call could take the page for laid out already and return at
        // once.
        s->laid_out_page = 0;
        XiPrintPageLayout* saved = s->current;
        PrintRunUseLayout(s, known == 1 ? s->first_layout : &s->other_layout);
        const bool ok = PrintRunLayOutPage(s);
        PrintRunUseLayout(s, saved);
        s->page = wanted;
        // No new start means that the list ended before the wanted page.
        if (!ok || static_cast<int32_t>(s->page_starts.size()) <= known) {
            s->last_page = 1;
            s->laid_out_page = 0;
            return false;
        }
        ForgetPageRows(s);
        s->laid_out_page = wanted;
    }
    const uintptr_t start = s->page_starts[static_cast<size_t>(wanted - 1)];
    // Finding the start may have left a loaded walk on another row, so it is set back to the
    // page's first one.
    walk.Resume(start);
    s->last_page = 0;
    XiPrintRow row;
    row.id = start;
    // The first row is placed without testing its height, so a row taller than the page still gets
    // a page and the run moves on.
    int32_t y = PlaceRow(s, row, layout.body_top);
    s->page_rows.push_back(std::move(row));
    for (;;) {
        const uintptr_t previous = s->page_rows.back().id;
        uintptr_t id = 0;
        // Only the page's first row is kept known to the source; the others are released as the
        // walk passes them.
        if (!walk.Next(previous, previous == start, id)) {
            s->last_page = 1;
            break;
        }
        XiPrintRow next;
        next.id = id;
        const int32_t after = PlaceRow(s, next, y);
        // The row was fetched to learn its height; it is dropped here and fetched again on the
        // next page. Its id is recorded only once, as a page laid out again already knows its
        // successor.
        if (after > layout.list_rect.bottom) {
            // That row starts the next page.
            if (static_cast<int32_t>(s->page_starts.size()) == wanted)
                s->page_starts.push_back(id);
            break;
        }
        y = after;
        s->page_rows.push_back(std::move(next));
    }
    // The frame closes under the last row that fitted, not at the bottom of the item's rectangle.
    layout.frame.bottom = PrintRunScaleY(s, y);
    return true;
}

void PrintRunSelectBand(XiPrintRunState* s) {
    assert(RunStateIsConsistent(s) && s->current != nullptr);
    assert(s->band >= 1 && "bands count from 1");
    const std::vector<XiPrintColumn>& columns = s->current->columns;
    // No columns: last is first - 1, so the loops over the band do nothing.
    if (columns.empty()) {
        s->band_first = 0;
        s->band_last = -1;
        return;
    }
    // A column at the same place as the first one starts a band. With starts at 7, 420, 7, 420,
    // band 2 runs from column 2 to column 3. A band number past the end gives the last band.
    const int32_t start_x = columns[0].text_x;
    int32_t band = 1;
    int32_t first = 0;
    int32_t count = static_cast<int32_t>(columns.size());
    int32_t last = count - 1;
    for (int32_t i = 1; i < count; ++i) {
        if (columns[static_cast<size_t>(i)].text_x != start_x)
            continue;
        if (band == s->band) {
            last = i - 1;
            break;
        }
        ++band;
        first = i;
    }
    s->band_first = first;
    s->band_last = last;
    assert(RunStateIsConsistent(s));
    // The frame ends behind the band's last column, so a narrow band gets a narrow frame.
    s->current->frame.right = columns[static_cast<size_t>(last)].right_line_x + 1;
}

void PrintRunDrawPage(XiPrintRunState* s) {
    assert(RunStateIsConsistent(s) && s->current != nullptr);
    XiDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    XinWindowDrawToolsSet(s->window, &tools);
    s->page_clip = false; // a new page's window: its clip is not known
    // The watermark comes first, so that the page's items are drawn over it.
    DrawWatermark(s);
    if (!s->current->items)
        return;
    // The items are drawn in array order, so a later one lies over an earlier one where they meet.
    for (const XiPrintItemRecord& item : *s->current->items) {
        switch (item.kind) {
        case kXiPrintItemControl:
            DrawControl(s, item);
            break;
        case kXiPrintItemRectangle:
            ClipToPage(s);
            Outline(s, ScaleRect(s, Convert(s, item.rect)));
            break;
        case kXiPrintItemText:
            DrawTextItem(s, item);
            break;
        default:
            break;
        }
    }
    // The next drawing in this window must not inherit the clip of the last item.
    XinWindowClipSet(s->window, nullptr);
    s->page_clip = false;
}

// ---- outputs ----

void PrintRunPrint(XiPrintRunState* s, XinPrintSetup* setup) {
    s->preview = 0;
    s->pdf = 0;
    // The job's printer record comes first, and the setup is then not used; without a setup the
    // defaults serve.
    XinPrinterRecord* record = s->job->printer;
    if (!record) {
        XinPrintSetup defaults;
        XinPrintRecordInit(&defaults);
        defaults.show_dialog = 0; // the default printer, as it is
        record = XinPrintRecordCreate(setup ? setup : &defaults);
    }
    // Without a record nothing is printed and no message is given.
    if (!record)
        return;
    s->printer = record;
    if (!RunLoop(s))
        Warn("Printing failed");
    // A caller's record is left alone; one made here ends with the print.
    if (record != s->job->printer)
        XinPrintRecordDestroy(record);
    s->printer = nullptr;
}

void PrintRunPdf(XiPrintRunState* s, const char* file) {
    s->preview = 0;
    s->pdf = 1;
    char* error = nullptr;
    XinPrinterRecord* record = XinPrintPdfRecordCreate(file, &error);
    bool printed = false;
    if (record && XinPrintRecordIsValid(record)) {
        s->printer = record;
        // Only a finished loop makes the file worth examining once the record is gone.
        printed = RunLoop(s) != 0;
        if (!printed)
            Warn("Printing failed");
        s->printer = nullptr;
    } else if (error) {
        Warn("Error connecting to PDF generation DLL 'PDFCreatorPilot2.dll': %s", error);
    }
    XinMemoryFree(error);
    if (record)
        XinPrintRecordDestroy(record);
    // The document is written when its record goes, and the PDF writer ends
    // it as done past a full disk: a file cut short is a failed print, not
    // one left under the user's name. A print stopped by the user has no file.
    std::error_code ignored;
    const std::string written = file ? plat::Utf8From1252(file) : std::string();
    // The test has to come after the record was destroyed, since the document is written at that
    // moment.
    if (printed && !written.empty() && std::filesystem::exists(written, ignored) && !XinKeepPdfIfWhole(written))
        Warn("Printing failed");
}

void PrintRunExport(XiPrintRunState* s, const char* file) {
    XinCursorWaitBegin();
    // An export has no pages, so the first page's layout and its list item play no part.
    s->current = &s->other_layout;
    FILE* out = file ? std::fopen(file, "w") : nullptr;
    if (!out) {
        Warn("Could not open file '%s'.", file ? file : "");
        return;
    }
    if (!s->job->export_header.empty())
        std::fprintf(out, "%s\n", s->job->export_header.c_str());
    XiPrintItemRecord* item = s->current->list_item;
    if (s->list && item) {
        // Plain texts: no wrapping, no cell fonts while exporting.
        const uint16_t wrap = item->wrap, own_font = item->own_font;
        // With own_font off, LayOutColumns does not measure heading fonts, for which an export has
        // no window. Both values are put back below, as the item belongs to the job.
        item->wrap = item->own_font = 0;
        if (s->char_width <= 0)
            s->char_width = 8; // columns are not measured for an export
        LayOutColumns(s, *s->current);
        const std::vector<XiPrintColumn>& columns = s->current->columns;
        const XiListDef* ld = ListDefOf(s);
        if (ld && !ld->no_heading) {
            // A heading of several lines becomes several lines of text: "Net" over "price" beside
            // "Qty" gives "Net","Qty" and then "price","".
            int32_t lines = 0;
            for (const XiPrintColumn& column : columns) {
                const XiColumnDef* cd = ColumnDefOf(column);
                lines = std::max(lines, HeadingLines(cd ? cd->heading : nullptr, true));
            }
            for (int32_t line = 0; line < lines; ++line) {
                std::string text;
                for (size_t c = 0; c < columns.size(); ++c) {
                    const XiColumnDef* cd = ColumnDefOf(columns[c]);
                    std::string part;
                    const char* heading = cd && cd->heading ? cd->heading : "";
                    // Steps over one newline per line already written; a heading with fewer lines
                    // ends in null and gives an empty field.
                    for (int32_t i = 0; i < line && heading; ++i) {
                        heading = std::strchr(heading, '\n');
                        if (heading)
                            ++heading;
                    }
                    if (heading) {
                        const char* end = std::strchr(heading, '\n');
                        part.assign(heading, end ? static_cast<size_t>(end - heading) : std::strlen(heading));
                    }
                    if (c)
                        text += ',';
                    text += Quoted(part);
                }
                std::fprintf(out, "%s\n", text.c_str());
            }
        }
        RowWalk walk(s);
        uintptr_t id = 0;
        bool more = walk.First(id);
        while (more) {
            XiPrintRow row;
            row.id = id;
            (void)FetchCells(s, row, false, false, false);
            std::string text;
            for (size_t c = 0; c < row.cells.size(); ++c) {
                if (c)
                    text += ',';
                text += Quoted(row.cells[c].text);
            }
            std::fputs(text.c_str(), out);
            std::fputc('\n', out);
            // The previous id is passed by value, so the same variable can take the new one; the
            // written row is released.
            more = walk.Next(id, false, id);
        }
        item->wrap = wrap;
        item->own_font = own_font;
    }
    // The rows reach the disk as the stream's buffer fills and at the close:
    // a file that did not take them all is no export.
    const bool written = !std::ferror(out);
    // The file is closed even when an earlier write failed, since the close stands first in the
    // test.
    if (std::fclose(out) != 0 || !written)
        Warn("Could not open file '%s'.", file);
}

void PrintRunReleasePageStarts(XiPrintRunState* s) {
    assert(RunStateIsConsistent(s));
    // Loaded rows were read from the list by position, not handed out by the row source, so there
    // is nothing to give back. After the clearing, layout begins again at the first row.
    if (!s->job->loaded_rows_only)
        for (uintptr_t id : s->page_starts)
            ReleaseRow(s, id);
    s->page_starts.clear();
}

void PrintRunFree(XiPrintRunState* s) {
    if (!s)
        return;
    // Releasing rows sends events through the job's handler, so it has to come before the close
    // function, which may free the job record.
    PrintRunReleasePageStarts(s);
    if (s->window && !s->preview) {
        XinError(kXiErrPrintWindowOpen, 0, 0);
        XinPrintWindowDestroy(s->window); // never left open
    }
    s->window = nullptr;
    ForgetPageRows(s);
    if (s->preview && s->close)
        s->close(s->job);
    if (s->list_def)
        xi_def_free(s->list_def);
    delete s;
}

// ---- word wrap ----

int32_t PrintRunWordWrap(std::string& text, int32_t width, CXinFont* font) {
    // Breaks the text in place and counts its lines: if "alpha" fits the width but "alpha beta"
    // does not, the text becomes "alpha\nbeta" and the result is 2. Breaks already in the text are
    // kept and counted.
    int32_t lines = 1;
    size_t line_start = 0;
    size_t at = 0;
    auto fits = [&](size_t from, size_t to) {
        return TextWidth(font, text.data() + from, static_cast<int32_t>(to - from)) <= width;
    };
    // The end position itself is let in, so a text ending in a space or newline gets one more pass
    // with an empty word.
    while (at <= text.size()) {
        // The next word: up to a space, carriage return, newline or the end.
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n')
            ++end;
        // A single character at the start of a line counts as fitting whatever the width, so each
        // pass makes progress.
        if (!fits(line_start, end) && !(at == line_start && end - line_start <= 1)) {
            // The character before the word is a space here, since a line break would have moved
            // the line's start. Overwriting it keeps the text's length, and the word is then
            // tested again alone.
            if (at > line_start) {
                // The word goes onto a line of its own: the space before it breaks.
                text[at - 1] = '\n';
                ++lines;
                line_start = at;
                continue;
            }
            // A word alone wider than the width: the longest prefix that fits,
            // at least one character.
            size_t low = line_start + 1, high = end;
            // Halves the range and rounds up, so that it ends: for 10 characters of which 4 fit it
            // tries 6, 3, 4 and 5, and breaks after the fourth.
            while (low < high) {
                const size_t mid = (low + high + 1) / 2;
                if (fits(line_start, mid))
                    low = mid;
                else
                    high = mid - 1;
            }
            text.insert(low, 1, '\n');
            ++lines;
            // The rest of the word starts the new line and may be split again.
            line_start = low + 1;
            at = line_start;
            continue;
        }
        if (end >= text.size())
            break;
        if (text[end] == '\n' || text[end] == '\r') {
            ++lines;
            line_start = end + 1;
        }
        // Steps over the separator, which stays in the text.
        at = end + 1;
    }
    return lines;
}
