/*
 * Paints an editor and keeps its caret, scroll position and scroll bar in step with its text. Most
 * changes come through xi_text_update, which wraps, draws, scrolls to the caret and then shifts
 * the pixels already on the window. Drawing compares the editor with the shared saved state, when
 * there is one, and skips what looks the same; the update frees that state at its end. Starting
 * and stopping an edit make and drop the scroll bar, and a new width or font stops a running edit,
 * lays the text out again and restarts it.
 */
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "xi/text/text_editor.h"
#include "xi/text/text_editor_internal.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

using namespace xi_text_internal;

// Drawing, the caret, scrolling, the scroll-bar window and the settings
// that change the editor's geometry.

namespace {

// The colours last given to a window by the editor, so that an unchanged
// colour costs no call. kUnknown: the next set always applies.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;
// One cache serves all windows, so it is good only within one drawing. ToolsBegin resets it;
// without that, a colour set on another window could suppress a call that is needed.
struct ColourCache {
    uint32_t fore = kUnknown, back = kUnknown;
} g_colours;

void ForeSet(XinWindow* w, uint32_t colour) {
    if (g_colours.fore != colour)
        XinWindowColorTextForeSet(w, colour);
    g_colours.fore = colour;
}
void BackSet(XinWindow* w, uint32_t colour) {
    if (g_colours.back != colour)
        XinWindowColorTextBackSet(w, colour);
    g_colours.back = colour;
}

// Inverted rectangles count as empty too, which is what Intersect gives for two that do not meet.
bool IsEmpty(const XiRect& r) {
    return r.bottom <= r.top || r.right <= r.left;
}
bool IsZero(const XiRect& r) {
    return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
}

// The editor's clip rectangle; an editor that was given none clips to itself.
XiRect ClipOf(const XI_TEXT* t) {
    return IsZero(t->clip) ? t->rect : t->clip;
}

// Does not tidy its result: spans 0..10 and 20..30 give 20..10. Test it with IsEmpty before
// relying on its size.
XiRect Intersect(const XiRect& a, const XiRect& b) {
    return XiRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                  std::min(a.right, b.right)};
}

// Leaves its brush set on the window; during a draw ToolsEnd puts the earlier one back.
void Fill(XinWindow* w, const XiRect& r, uint32_t colour) {
    if (IsEmpty(r))
        return;
    XiDrawBrush brush;
    brush.pattern = 1;
    brush.color = colour;
    XinWindowBrushSet(w, &brush);
    RectDraw(w, &r);
}

struct SavedTools {
    XiDrawPen pen;
    XiDrawBrush brush;
};

// Must be paired with ToolsEnd. If the window gives no drawing context, the default pen and brush
// are what ToolsEnd will set.
SavedTools ToolsBegin(XinWindow* w, uint32_t back) {
    SavedTools saved;
    if (XIDC* dc = XinWindowDrawContextGet(w, nullptr)) {
        saved.pen = dc->Pen();
        saved.brush = dc->Brush();
    }
    XiDrawPen pen;
    pen.width = 1;
    pen.pattern = 0;
    XinWindowPenSet(w, &pen);
    XiDrawBrush brush;
    brush.pattern = 1;
    brush.color = back;
    XinWindowBrushSet(w, &brush);
    XinWindowTextOpaqueSet(w, 1);
    g_colours = ColourCache{};
    return saved;
}

// The window's text mode cannot be read back: it returns to the normal
// tools' transparent mode.
void ToolsEnd(XinWindow* w, const SavedTools& saved) {
    XinWindowPenSet(w, &saved.pen);
    XinWindowBrushSet(w, &saved.brush);
    XiDrawTools normal;
    XinDrawToolsNormalGet(&normal);
    XinWindowTextOpaqueSet(w, normal.opaque);
}

// Draws chars[0, len) at x with [sel_s, sel_e) in exchanged colours; the
// strip of the font's leading above each part takes that part's back colour.
// Answers the x after the text.
int32_t DrawParts(XI_TEXT* t, int32_t x, int32_t line_top, const char* chars, int32_t len, int32_t sel_s,
                  int32_t sel_e) {
    const int32_t baseline = line_top + t->leading + t->ascent;
    // The end is clamped to no less than the start, so a reversed or outside range becomes an
    // empty selection and the three parts still cover the text once.
    sel_s = std::clamp(sel_s, 0, len);
    sel_e = std::clamp(sel_e, sel_s, len);
    // With len 10 and a selection of 3..6 the parts are 0..3, 3..6 and 6..10. The middle one is
    // the selected part, and empty parts are skipped.
    const int32_t bounds[4] = {0, sel_s, sel_e, len};
    for (int part = 0; part < 3; ++part) {
        const int32_t from = bounds[part], n = bounds[part + 1] - bounds[part];
        if (n <= 0)
            continue;
        const bool selected = part == 1;
        const uint32_t fore = selected ? t->current_back : t->current_fore;
        const uint32_t back = selected ? t->current_fore : t->current_back;
        const int32_t w = WidthOf(t, chars + from, n);
        if (t->leading > 0)
            Fill(t->window, XiRect{line_top, x, line_top + t->leading, x + w}, back);
        ForeSet(t->window, fore);
        BackSet(t->window, back);
        DrawTextAt(t->window, t->font, x, baseline, chars + from, n);
        x += w;
    }
    return x;
}

// Compares the line with the saved line of the same index. first_line must match as well, since
// otherwise the same line belongs at another height. Inserting a line shifts the indexes, so the
// lines after it normally compare as different and are painted.
bool SameSavedLine(const XI_TEXT* t, int32_t i, int32_t len) {
    const SavedState& s = Saved();
    if (!s.present || i >= static_cast<int32_t>(s.lines.size()) || s.first_line != t->first_line)
        return false;
    const XiTextLine& old = s.lines[static_cast<size_t>(i)];
    const XiTextLine& now = t->lines[i];
    // A saved line ends where the next one starts, and the last ends with the saved text, so its
    // length can be compared before any characters are.
    const int32_t old_end = i + 1 < static_cast<int32_t>(s.lines.size())
                                ? s.lines[static_cast<size_t>(i) + 1].start
                                : static_cast<int32_t>(s.text.size());
    if (old_end - old.start != len || old.sel_start != now.sel_start || old.sel_end != now.sel_end)
        return false;
    return s.text.compare(static_cast<size_t>(old.start), static_cast<size_t>(len), t->text + now.start,
                          static_cast<size_t>(len)) == 0;
}

// Answers the y below the last row, from which the caller clears the rest of the area. Skipped
// rows still advance top, so the later ones keep their place.
int32_t DrawLines(XI_TEXT* t, const XiRect& area) {
    int32_t count = std::min(t->line_count, t->lines_shown);
    count = std::min(count, t->line_count - t->first_line);
    int32_t top = t->rect.top;
    for (int32_t k = 0; k < count; ++k, top += t->line_height) {
        const int32_t i = t->first_line + k;
        const XiTextLine& l = t->lines[i];
        const int32_t len = LineLength(t, i);
        if (SameSavedLine(t, i, len))
            continue;
        std::string chars(t->text + l.start, static_cast<size_t>(len));
        // The break is drawn as a blank, which makes a selected line break visible as one space in
        // the selection colours.
        if (len > 0 && chars.back() == '\n')
            chars.back() = ' ';
        const bool none = l.sel_start < 0 || l.sel_end <= l.sel_start;
        const int32_t x =
            DrawParts(t, t->rect.left, top, chars.data(), len, none ? 0 : l.sel_start, none ? 0 : l.sel_end);
        // Clears the row to the right of the text, where a longer earlier line may still show.
        Fill(t->window, XiRect{top, x, top + t->line_height, area.right}, t->current_back);
    }
    return top;
}

// One '#' for each character keeps offsets, selection and scroll counts valid for the shown
// string.
std::string Shown(const XI_TEXT* t) {
    const int32_t len = Length(t);
    return t->password ? std::string(static_cast<size_t>(len), '#')
                       : std::string(t->text, static_cast<size_t>(len));
}

// Width of the last characters, those pushed out on the right. Needs scrolled <= len, or the
// pointer falls before the text; callers clamp first.
int32_t RightOut(const XI_TEXT* t, const char* chars, int32_t len, int32_t scrolled) {
    return WidthOf(t, chars + (len - scrolled), scrolled);
}

void DrawSingle(XI_TEXT* t, const XiRect& area) {
    const SavedState& s = Saved();
    // A caret that only moved changes nothing in the text, so two empty selections count as equal.
    // A changed scroll position is not tested here, because xi_text_update shifts the pixels
    // afterwards.
    if (s.present && s.text == t->text) {
        const bool same = s.sel_start == t->sel_start && s.sel_end == t->sel_end;
        const bool neither = s.sel_start == s.sel_end && t->sel_start == t->sel_end;
        if (same || neither)
            return;
    }
    const std::string chars = Shown(t);
    const int32_t len = static_cast<int32_t>(chars.size());
    const int32_t scrolled = std::min(t->scrolled_chars, len);
    // The text starts left of the rectangle by the width scrolled out, and the clip set by
    // xi_text_draw cuts that part off.
    int32_t x = t->rect.left - WidthOf(t, chars.data(), scrolled);
    if (t->right_justified)
        x = t->rect.left + t->text_width - WidthOf(t, chars.data(), len) +
            RightOut(t, chars.data(), len, scrolled);
    const int32_t start_x = x;
    x = DrawParts(t, x, t->rect.top, chars.data(), len, t->sel_start, t->sel_end);
    const int32_t bottom = t->rect.top + t->line_height;
    // Right-justified text leaves its free space on the left, other text on the right.
    if (t->right_justified)
        Fill(t->window, XiRect{t->rect.top, area.left, bottom, start_x}, t->current_back);
    else
        Fill(t->window, XiRect{t->rect.top, x, bottom, area.right}, t->current_back);
    if (bottom < area.bottom)
        Fill(t->window, XiRect{bottom, area.left, area.bottom, area.right}, t->current_back);
}

// Covers the gap of 3 pixels before the scroll bar or, without a bar, the whole place kept for it.
// It lies outside the text area, so xi_text_draw lifts the clip first and the editor's own clip is
// applied by Intersect.
void DrawScrollBarStrip(XI_TEXT* t) {
    const int32_t from = t->rect.left + t->text_width;
    const int32_t to = t->scroll_bar ? from + 3 : t->rect.right;
    XiDrawPen pen;
    pen.pattern = 1;
    pen.color = t->current_back;
    XinWindowPenSet(t->window, &pen);
    Fill(t->window, Intersect(XiRect{t->rect.top, from, t->rect.bottom, to}, ClipOf(t)), t->current_back);
    if (t->scroll_bar)
        XinWindowRectInvalidate(t->scroll_bar, nullptr);
}

// Replaces any bar already there. It stands 3 pixels right of the text; as text_width is the width
// less the bar and that gap, it ends at the editor's right edge. If creation fails scroll_bar
// stays null, which its users test for.
void ScrollBarMake(XI_TEXT* t, int16_t visible) {
    if (t->scroll_bar)
        XinWindowDestroy(t->scroll_bar);
    t->scroll_bar = nullptr;
    const int32_t sbw = ScrollBarWidth(t);
    XiRect r{t->rect.top, t->rect.left + t->text_width + 3, t->rect.bottom,
             t->rect.left + t->text_width + sbw + 3};
    XinWindowDef def{};
    def.id = t->scroll_bar_id;
    def.kind = 8;
    def.rect = &r;
    def.title = "";
    def.visible = visible;
    def.enabled = 1;
    def.parent = t->window;
    XinWindow* made = nullptr;
    if (XinWindowCreate(&made, &def))
        t->scroll_bar = made;
}

// While the interface is closing the window is not destroyed here; only the pointer is cleared.
void ScrollBarDrop(XI_TEXT* t) {
    if (t->scroll_bar && !ItfClosing(t->itf))
        XinWindowDestroy(t->scroll_bar);
    t->scroll_bar = nullptr;
}

// With 10 lines and 4 shown the last possible first line is 6; a text that fits gives 0.
int32_t MaxFirstLine(const XI_TEXT* t) {
    return std::max(0, t->line_count - t->lines_shown);
}

} // namespace

namespace xi_text_internal {

void CaretHide(XI_TEXT* t) {
    assert(t != nullptr);
    if (t->window)
        CaretOff(t->window);
}

void CaretShow(XI_TEXT* t) {
    // The caret is shown only while editing and without a selection. The function hides nothing
    // when it returns early, so callers that move the caret hide it first.
    if (!t->editing || t->sel_start != t->sel_end || !t->window || ItfClosing(t->itf))
        return;
    const XiRect clip = ClipOf(t);
    const int32_t caret = t->sel_start;
    int32_t x = 0, y = 0, height = t->line_height;
    if (t->multi_line) {
        // Relies on the marks MarkLines left in the lines, so those must be current. If none of
        // the shown lines holds the caret, it is scrolled out of view and is not drawn.
        int32_t found = -1;
        const int32_t count = std::min(t->lines_shown, t->line_count - t->first_line);
        for (int32_t k = 0; k < count && found < 0; ++k) {
            const XiTextLine& l = t->lines[t->first_line + k];
            if (l.caret >= 0 && (l.caret == l.sel_start || l.caret == l.sel_end))
                found = k;
        }
        if (found < 0)
            return;
        const XiTextLine& l = t->lines[t->first_line + found];
        x = t->rect.left + Width(t, l.start, l.caret);
        // y is the bottom of the caret's line, hence found + 1.
        y = t->rect.top + (found + 1) * t->line_height;
    } else if (!t->right_justified) {
        x = t->rect.left + Width(t, 0, caret) - Width(t, 0, t->scrolled_chars);
        y = t->rect.top + t->line_height;
        if (x < clip.left || x > clip.right)
            return;
    } else {
        const std::string chars = Shown(t);
        const int32_t len = static_cast<int32_t>(chars.size());
        x = t->rect.left + t->text_width - WidthOf(t, chars.data(), len) +
            RightOut(t, chars.data(), len, std::min(t->scrolled_chars, len)) +
            WidthOf(t, chars.data(), caret);
        y = t->rect.top + t->line_height;
        // Shortens a caret that would reach below the clip: height 16 with y 110 and a clip bottom
        // of 105 becomes height 11 with y 105.
        if (y > clip.bottom) {
            height -= y - clip.bottom;
            y = clip.bottom;
        }
    }
    t->caret_h = x;
    t->caret_v = y;
    CaretOn(t->window, x, y, height, &clip);
}

void ScrollToCaretV(XI_TEXT* t) {
    if (t->line_count <= t->lines_shown) {
        t->first_line = 0;
        return;
    }
    const int32_t line = LineOf(t, CaretOffset(t));
    if (line < t->first_line)
        t->first_line = line;
    else if (line >= t->first_line + t->lines_shown)
        t->first_line = line - t->lines_shown + 1;
    t->first_line = std::clamp(t->first_line, 0, MaxFirstLine(t));
}

void ScrollToCaretH(XI_TEXT* t) {
    const int32_t len = Length(t);
    const int32_t caret = std::min(CaretOffset(t), len);
    int32_t& out = t->scrolled_chars;
    // The text may have become shorter since the last scroll, so the old count is first brought
    // back into range.
    out = std::clamp(out, 0, len);
    if (!t->right_justified) {
        if (caret < out) {
            out = caret;
            return;
        }
        // Drops one character at a time until the part up to the caret fits. With characters 10
        // wide, a text_width of 50 and the caret at 8, out stops at 3.
        while (out < caret && Width(t, out, caret - out) > t->text_width)
            ++out;
        return;
    }
    // Here out counts the characters hidden at the right end. A caret among them brings the view
    // to it; otherwise the loop below hides more until the part from the caret to the visible end
    // fits.
    if (caret > len - out) {
        out = len - caret;
        return;
    }
    while (out < len - caret && Width(t, caret, len - out - caret) > t->text_width)
        ++out;
}

void ScrollBarUpdate(XI_TEXT* t, bool force) {
    assert(t != nullptr);
    if (!t->scroll_bar || ItfClosing(t->itf))
        return;
    int32_t proportion = 0, position = 0;
    if (t->line_count > 0) {
        proportion = std::min(1000, t->lines_shown * 1000 / t->line_count);
        position = t->first_line * 1000 / t->line_count;
    }
    // Unchanged values cost no call. A newly made bar needs force, because the remembered values
    // describe the bar before it.
    if (!force && proportion == t->last_proportion && position == t->last_position)
        return;
    XinScrollBarDataSet(t->scroll_bar, 1, 0, 1000, proportion, position);
    t->last_proportion = proportion;
    t->last_position = position;
}

void ScrollLines(XI_TEXT* t, int32_t n) {
    t->first_line = std::clamp(t->first_line + n, 0, MaxFirstLine(t));
    // Does not scroll to the caret, so the caret may leave the view; scrolling to it here would
    // undo the user's scrolling.
    xi_text_update(t, 0, 0, 0, 0, 0);
}

void DrawBracketed(XI_TEXT* t) {
    assert(t != nullptr);
    if (!t->window)
        return;
    DrawSuspend(t->window);
    xi_text_draw(t, t->current_fore, t->current_back, 0);
    DrawResume(t->window);
}

// Takes only events of this editor's own bar and answers 0 for others. Drawing is suspended around
// the whole action and must be resumed on the way out.
uint16_t ScrollBarEvent(XI_TEXT* t, const XinEvent* e) {
    if (!t->scroll_bar || e->v.control.record != t->scroll_bar || !t->multi_line)
        return 0;
    DrawSuspend(t->window);
    SaveState(t);
    switch (e->v.control.action) {
    case XinScrollLineUp:
        ScrollLines(t, -1);
        break;
    case XinScrollLineDown:
        ScrollLines(t, 1);
        break;
    case XinScrollPageUp:
        ScrollLines(t, -t->lines_shown);
        break;
    case XinScrollPageDown:
        ScrollLines(t, t->lines_shown);
        break;
    case XinScrollThumb:
    case XinScrollThumbTrack: {
        // A thumb that covers the whole bar leaves nothing to scroll.
        const int32_t room = 1000 - t->last_proportion;
        const int32_t line = room > 0 ? MaxFirstLine(t) * e->v.control.position / room : 0;
        ScrollLines(t, std::max(0, line) - t->first_line);
        break;
    }
    default:
        break;
    }
    // An action that scrolls has already had its state freed by the update; this covers the
    // default case.
    FreeState();
    DrawResume(t->window);
    return 1;
}

uint16_t WheelEvent(XI_TEXT* t, const XinEvent* e) {
    if (!t->multi_line || !t->has_scroll_bar || !t->scroll_bar_visible)
        return 0;
    const int32_t lines = static_cast<int32_t>(Pref(14));
    SaveState(t);
    // A delta of 0 or more scrolls toward the start of the text.
    ScrollLines(t, e->v.wheel.delta >= 0 ? -lines : lines);
    FreeState();
    return 1;
}

} // namespace xi_text_internal

void xi_text_draw(XI_TEXT* t, uint32_t fore, uint32_t back, uint16_t hide_caret) {
    if (!t->text || !t->window || ItfClosing(t->itf))
        return;
    const bool hid = hide_caret && t->editing;
    if (hid)
        CaretHide(t);
    // A colour of 0 stands for the editor's own. The colours are kept, so that later redraws can
    // pass them on again.
    t->current_fore = fore ? fore : t->fore_color;
    t->current_back = back ? back : t->back_color;
    MapFont(t);
    const XiRect area =
        Intersect(XiRect{t->rect.top, t->rect.left, t->rect.bottom, t->rect.left + t->text_width}, ClipOf(t));
    if (!IsEmpty(area)) {
        ClipSet(t->window, &area);
        const SavedTools saved = ToolsBegin(t->window, t->current_back);
        if (t->multi_line) {
            const int32_t end = DrawLines(t, area);
            // Clears what lies below the last line, which matters when lines were deleted.
            if (end < area.bottom)
                Fill(t->window, XiRect{end, area.left, area.bottom, area.right}, t->current_back);
        } else {
            DrawSingle(t, area);
        }
        if (t->has_scroll_bar) {
            // ClipSet with null lifts the clip to the text area, which would otherwise cut off the
            // strip beside it.
            ClipSet(t->window, nullptr);
            DrawScrollBarStrip(t);
        }
        ToolsEnd(t->window, saved);
        ClipSet(t->window, nullptr);
    }
    // Comes after the tools and the clip are restored, and only when this call hid the caret.
    if (hid)
        CaretShow(t);
}

// A negative delta means characters removed at offset and a positive one characters inserted; line
// is where the change began. The text and the selection must already hold their new values.
void xi_text_update(XI_TEXT* t, uint16_t scroll_to_caret, uint16_t rewrap, int32_t line, int32_t delta,
                    int32_t offset) {
    CaretHide(t);
    if (t->multi_line) {
        if (rewrap)
            xi_text_wrap(t, line, delta, offset);
        // Marks are kept per line, so they are set after wrapping has fixed the lines and before
        // drawing reads them.
        MarkLines(t);
    }
    // Draws before scrolling to the caret, so the window holds the new text at the old position
    // and RectScroll below can shift it.
    xi_text_draw(t, t->current_fore, t->current_back, 0);
    const SavedState& s = Saved();
    const bool had_state = s.present;
    // Copied out because FreeState may run below before these values are used for the last time.
    const int32_t old_first = s.first_line, old_scrolled = s.scrolled_chars;
    // A password editor was drawn as '#', so the earlier widths must be measured with the same
    // characters.
    const std::string old_text = s.password ? std::string(s.text.size(), '#') : s.text;
    if (t->multi_line) {
        if (scroll_to_caret)
            ScrollToCaretV(t);
    } else {
        ScrollToCaretH(t);
    }
    CaretShow(t);
    ScrollBarUpdate(t, false);
    const XiRect clip = ClipOf(t);
    if (had_state && t->multi_line && scroll_to_caret && old_first != t->first_line) {
        // Freed before the shift, so that drawing from here on compares with nothing and paints
        // its lines in full.
        FreeState();
        ScrollObjSet(t->owner);
        const XiRect lines{t->rect.top, t->rect.left, t->rect.top + t->lines_shown * t->line_height,
                           t->rect.left + t->text_width};
        const XiRect r = Intersect(lines, clip);
        RectScroll(t->window, &r, 0, (old_first - t->first_line) * t->line_height);
    }
    if (had_state && !t->multi_line && old_scrolled != t->scrolled_chars) {
        const std::string now = Shown(t);
        int32_t dh = 0;
        if (!t->right_justified) {
            // Left-justified text moves by the old scrolled-out width less the new one: from 0 to
            // 3 characters 10 wide gives -30, a move to the left. For right-justified text the
            // sign is the other way round.
            dh = WidthOf(t, old_text.data(),
                         std::min<int32_t>(old_scrolled, static_cast<int32_t>(old_text.size()))) -
                 WidthOf(t, now.data(), t->scrolled_chars);
        } else {
            const auto olen = static_cast<int32_t>(old_text.size());
            const auto nlen = static_cast<int32_t>(now.size());
            dh = RightOut(t, now.data(), nlen, std::min(t->scrolled_chars, nlen)) -
                 RightOut(t, old_text.data(), olen, std::min(old_scrolled, olen));
        }
        ScrollObjSet(t->owner);
        const XiRect r =
            Intersect(XiRect{t->rect.top, t->rect.left, t->rect.bottom, t->rect.left + t->text_width}, clip);
        RectScroll(t->window, &r, dh, 0);
    }
    // Without a saved state no shift was made above, so the text is drawn again at its new
    // position.
    if (!had_state && (old_first != t->first_line || t->scrolled_chars != old_scrolled))
        xi_text_draw(t, t->current_fore, t->current_back, 0);
    CaretShow(t);
    FreeState();
}

// Does nothing when the editor is already editing, so the revert text is not refreshed in the
// middle of an edit.
void xi_text_edit_start(XI_TEXT* t) {
    if (t->editing)
        return;
    RevertRefresh(t);
    t->editing = 1;
    t->right_press = 0;
    bool made = false;
    if (t->has_scroll_bar && !t->keep_scroll_bar) {
        ScrollBarMake(t, 1);
        made = true;
    }
    // Right-justified text begins with the caret at its end, unless a mouse press is already
    // placing it or a caret or selection was set elsewhere.
    if (t->right_justified && !t->mouse_selecting && t->sel_start == 0 && t->sel_end == 0)
        t->sel_start = t->sel_end = t->anchor = Length(t);
    if (t->multi_line) {
        xi_text_wrap(t, -1, 0, 0);
        MarkLines(t);
        // The scroll position is kept if it is still possible, and the view goes to the caret only
        // when the text has too few lines for it.
        if (t->first_line > MaxFirstLine(t))
            ScrollToCaretV(t);
    } else {
        MapFont(t);
        ScrollToCaretH(t);
    }
    ScrollBarUpdate(t, made);
    xi_text_draw(t, t->current_fore, t->current_back, 0);
    CaretShow(t);
}

// Without keep_selection the caret returns to the start, or to the end for right-justified text.
// It does not redraw the text. Callers that restart the edit pass 1, so that the selection
// survives.
void xi_text_edit_stop(XI_TEXT* t, uint16_t keep_selection) {
    if (!t->editing)
        return;
    CaretHide(t);
    if (!keep_selection) {
        const int32_t at = t->right_justified ? Length(t) : 0;
        t->sel_start = t->sel_end = t->anchor = at;
        if (t->multi_line)
            MarkLines(t);
    }
    t->editing = 0;
    if (!t->keep_scroll_bar)
        ScrollBarDrop(t);
    FreeState();
}

void xi_text_set_rect(XI_TEXT* t, const XiRect* rect) {
    const bool changed = std::memcmp(&t->rect, rect, sizeof(XiRect)) != 0;
    t->rect = *rect;
    // The line height must be known before the number of lines shown is worked out.
    if (t->line_height == 0)
        Measure(t);
    // At least one line is counted as shown, even in a rectangle lower than a line, so paging and
    // scrolling keep a step.
    t->lines_shown = std::max(1, (rect->bottom - rect->top) / std::max(1, t->line_height));
    t->width = rect->right - rect->left;
    if (!t->has_scroll_bar) {
        t->text_width = t->width;
        if (changed && t->multi_line && t->text)
            xi_text_wrap(t, -1, 0, 0);
        return;
    }
    t->text_width = t->width - ScrollBarWidth(t) - 3;
    if (!changed)
        return;
    if (t->text)
        xi_text_wrap(t, -1, 0, 0);
    if (t->scroll_bar || t->keep_scroll_bar) {
        ScrollBarMake(t, static_cast<int16_t>(t->scroll_bar_visible));
        // -1 is a value the calculation does not give, so the remembered numbers cannot match
        // those of the new bar.
        t->last_proportion = t->last_position = -1;
        ScrollBarUpdate(t, true);
    }
}

void xi_text_set_width(XI_TEXT* t, int32_t width) {
    // laid_out lets the first call through even when the width happens to be equal, so the text is
    // wrapped at least once.
    if (width == t->width && t->laid_out)
        return;
    t->laid_out = 1;
    const bool was_editing = t->editing;
    // Stopping drops the bar unless it is to be kept, and the restart below makes it again at the
    // place that follows from the new text width.
    xi_text_edit_stop(t, 1);
    t->width = width;
    t->text_width = t->has_scroll_bar ? width - (ScrollBarWidth(t) + 3) : width;
    if (t->multi_line && t->text)
        xi_text_wrap(t, -1, 0, 0);
    ScrollBarUpdate(t, false);
    if (was_editing)
        xi_text_edit_start(t);
}

void xi_text_set_font(XI_TEXT* t, const XiFontHandle& font) {
    const bool was_editing = t->editing;
    xi_text_edit_stop(t, 1);
    t->font = font;
    Measure(t);
    // The line height changed with the font, so the number of lines shown has to follow before the
    // scroll bar is updated from it.
    t->lines_shown = std::max(1, (t->rect.bottom - t->rect.top) / std::max(1, t->line_height));
    if (t->multi_line && t->text)
        xi_text_wrap(t, -1, 0, 0);
    ScrollBarUpdate(t, false);
    if (was_editing)
        xi_text_edit_start(t);
}

// A line out of range is not clamped; the view goes to the caret instead. Only the scroll bar is
// updated, and drawing is left to the caller.
void xi_text_set_first_line(XI_TEXT* t, int32_t line) {
    const int32_t before = t->first_line;
    if (line >= 0 && line <= MaxFirstLine(t))
        t->first_line = line;
    else
        ScrollToCaretV(t);
    if (t->first_line != before)
        ScrollBarUpdate(t, true);
}

void xi_text_scroll_bar_show(XI_TEXT* t, uint16_t flag) {
    assert(t != nullptr);
    // Stored even when there is no bar at the moment: xi_text_set_rect makes a new bar with this
    // setting, and WheelEvent ignores the wheel while it is 0.
    t->scroll_bar_visible = flag ? 1 : 0;
    if (t->scroll_bar)
        XinWindowVisibleSet(t->scroll_bar, static_cast<int16_t>(t->scroll_bar_visible));
}
