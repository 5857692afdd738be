#include "xi/lib/text_view.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "core/xin_services.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/fonts.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"

int32_t XiTextSource::CountLineFeeds(int32_t from, int32_t to) const {
    int32_t feeds = 0;
    for (int32_t p = from; p < to; ++p)
        feeds += CharAt(p) == '\n' ? 1 : 0;
    return feeds;
}

int32_t XiTextSource::LastLineFeed(int32_t from, int32_t to) const {
    for (int32_t p = to - 1; p >= from; --p) {
        if (CharAt(p) == '\n')
            return p;
    }
    return -1;
}

XiTextViewState::XiTextViewState() : back_color(XinColorSystemGet(1)) {
    XiFontGetDefault(font);
}

XiTextViewState::~XiTextViewState() {
    delete[] lines;
}

int32_t XiTextViewState::LineStart(int32_t index) const {
    if (!lines || count <= 0)
        return 0;
    index = std::min(index, capacity - 1);
    index = std::min(index, count - 1);
    return lines[std::max(index, 0)];
}

int32_t XiTextViewState::LineIndexOf(int32_t offset) const {
    if (!lines || count <= 0 || offset < lines[0] || offset > lines[count - 1])
        return -1;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (offset < lines[i + 1])
            return i;
    }
    return -1;
}

void XiTextViewState::InvalidateLines(XinWindow* window, int32_t first, int32_t last) const {
    if (!window)
        return;
    XiRect band = rect;
    if (first != -1)
        band.top = rect.top + first * line_height;
    if (last != -1)
        band.bottom = rect.top + (last + 1) * line_height;
    XinWindowRectInvalidate(window, &band);
}

void XiTextViewState::ShowStatus(XinWindow* window, int32_t first_line) const {
    char text[64];
    std::snprintf(text, sizeof text, "Line %d, Col %d%s", caret_line + first_line + 1, caret_col,
                  read_only ? "  READONLY" : "");
    XinWindowStatusTextSet(window, text);
}

void XiTextViewState::SetCaret(int32_t offset, int32_t line, int32_t column, int32_t preferred,
                               XinWindow* window, int32_t first_line) {
    caret_offset = offset;
    caret_line = line;
    caret_col = column;
    preferred_col = preferred;
    ShowStatus(window, first_line);
}

void XiTextViewState::SetReadOnly(bool flag, XinWindow* window, int32_t first_line) {
    if ((read_only != 0) == flag)
        return;
    read_only = flag ? 1 : 0;
    ShowStatus(window, first_line);
}

void XiTextViewState::EnsureCapacity(int32_t n) {
    if (capacity >= n)
        return;
    delete[] lines;
    lines = new int32_t[static_cast<size_t>(n)];
    capacity = n;
}

void XiTextViewState::EnterLineStart() {
    if (count >= capacity || (count > 0 && lines[count - 1] == layout_offset))
        return;
    lines[count++] = layout_offset;
}

void XiTextViewState::BeginLayout(int32_t first_line, int32_t first_col) {
    layout_offset = 0;
    if (!font.IsSet())
        XiFontGetDefault(font);
    leading = ascent = descent = char_width = 0;
    if (font.IsSet()) {
        font->GetMetrics(&leading, &ascent, &descent);
        char_width = XinFontTextWidthGet(font->GetXinFont(), "X", 1);
    }
    line_height = leading + ascent + descent;
    count = 0;
    line_start_x = pen_x = rect.left - first_col * char_width;
    pen_y = rect.top - first_line * line_height;
    EnsureCapacity((line_height > 0 ? (rect.bottom - rect.top) / line_height : 0) + 2);
    if (pen_y >= rect.top)
        EnterLineStart();
}

void XiTextViewState::SkipLines(int32_t lines, int32_t offset) {
    assert(lines >= 0);
    if (lines == 0)
        return;
    pen_x = line_start_x;
    pen_y += lines * line_height;
    layout_offset = offset;
    if (pen_y >= rect.top)
        EnterLineStart();
}

bool XiTextViewState::NextLine() {
    pen_x = line_start_x;
    pen_y += line_height;
    if (pen_y >= rect.top)
        EnterLineStart();
    return pen_y < rect.bottom;
}

void XiTextViewState::ClearSelection(XinWindow* window) {
    if (sel_start == -1)
        return;
    const int32_t first = LineIndexOf(sel_start);
    const int32_t last = LineIndexOf(sel_end);
    anchor = sel_start = sel_end = -1;
    InvalidateLines(window, first, last);
}

void XiTextViewState::InvalidateBetween(XinWindow* window, int32_t a, int32_t b) const {
    if (a == b)
        return;
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    InvalidateLines(window, LineIndexOf(lo), LineIndexOf(hi));
}

void XiTextViewState::Select(XinWindow* window, int32_t from, int32_t pos, int32_t other) {
    if (anchor == -1) {
        if (from == pos)
            return;
        anchor = from;
    }
    if (pos == anchor) {
        ClearSelection(window);
        return;
    }
    const int32_t far = other == -1 ? anchor : other;
    if (far == pos) {
        ClearSelection(window);
        return;
    }
    const bool had = sel_start != -1;
    const int32_t old_start = sel_start, old_end = sel_end;
    // An explicit far end (a word snapped to, the other end of a press with
    // Shift) may lie on either side of pos, whatever side the stored anchor
    // is on: the pair is ordered, so that the start is never past the end.
    sel_start = std::min(pos, far);
    sel_end = std::max(pos, far);
    if (!had) {
        InvalidateLines(window, LineIndexOf(sel_start), LineIndexOf(sel_end));
        return;
    }
    InvalidateBetween(window, old_start, sel_start);
    InvalidateBetween(window, old_end, sel_end);
}

void XiTextViewState::ShowCaret(XinWindow* window, int32_t first_col) {
    HideCaret(window);
    caret_shown = 1;
    if (!focused || !caret_enabled)
        return;
    const int32_t h = (caret_col - first_col) * char_width + rect.left;
    const int32_t v = (caret_line + 1) * line_height + rect.top;
    XinWindowCaretOn(window, h, v, line_height, 0, &rect);
}

void XiTextViewState::HideCaret(XinWindow* window) {
    if (!caret_shown || !caret_enabled)
        return;
    caret_shown = 0;
    XinWindowCaretOff(window);
}

void XiTextViewState::SetFocused(bool flag, XinWindow* window, int32_t first_col) {
    if ((focused != 0) == flag)
        return;
    focused = flag ? 1 : 0;
    if (flag)
        ShowCaret(window, first_col);
    else
        HideCaret(window);
}

void XiTextViewState::SetCaretEnabled(bool flag, XinWindow* window, int32_t first_col) {
    if ((caret_enabled != 0) == flag)
        return;
    if (!flag)
        HideCaret(window);
    caret_enabled = flag ? 1 : 0;
    if (flag)
        ShowCaret(window, first_col);
}

int32_t XiTextViewState::SetCaretOffsetInView(int32_t offset, XinWindow* window, int32_t first_line) {
    const int32_t line = LineIndexOf(offset);
    if (line == -1)
        return -1;
    const int32_t column = offset - lines[line];
    SetCaret(offset, line, column, column, window, first_line);
    return line;
}

void XiTextViewState::SetCaretOffset(const XiTextSource& text, int32_t offset, XinWindow* window,
                                     int32_t first_line) {
    if (SetCaretOffsetInView(offset, window, first_line) != -1)
        return;
    const int32_t length = text.Length();
    int32_t line = 0, column = 0;
    const int32_t last = count > 0 ? lines[count - 1] : 0;
    if (count == 1) {
        // A pane that stands below the text holds its closing entry only,
        // which is not where its first line starts: the line counts from
        // the start of the text instead.
        const int32_t from = std::clamp(offset, 0, length);
        line = text.CountLineFeeds(0, from) - first_line;
        column = from - (text.LastLineFeed(0, from) + 1);
    } else if (count > 0 && offset < lines[0]) {
        // Above the pane: count the line feeds between the offset and the
        // first laid-out line, then the column back to the line's start.
        const int32_t from = std::clamp(offset, 0, length);
        line = -text.CountLineFeeds(from, std::clamp(lines[0], from, length));
        column = from - (text.LastLineFeed(0, from) + 1);
    } else {
        // At or below the closing entry (or without a table): walk on from it.
        line = count > 0 ? count - 1 : 0;
        const int32_t end = std::min(offset, length);
        if (last < end) {
            line += text.CountLineFeeds(last, end);
            const int32_t feed = text.LastLineFeed(last, end);
            column = end - (feed != -1 ? feed + 1 : last);
        }
    }
    SetCaret(offset, line, column, column, window, first_line);
}

int32_t XiTextViewState::OffsetFromPoint(const XiTextSource& text, int32_t x, int32_t y, int32_t* column_out,
                                         int32_t* line_out) const {
    int32_t line = 0, column = 0, result = 0;
    if (lines && count > 1 && line_height > 0 && char_width > 0) {
        line = std::max((y - rect.top) / line_height, 0);
        const int32_t length = text.Length();
        if (line + 1 < count) {
            const int32_t line_length = lines[line + 1] - lines[line];
            column = std::min((x - rect.left + char_width / 2) / char_width, line_length);
            column = std::max(column, 0);
            const int32_t before = lines[line] + column - 1;
            if (column > 0 && (before >= length || text.CharAt(before) == '\n'))
                --column;
        } else {
            line = count - 2;
            column = lines[line + 1] - lines[line];
            const int32_t last = lines[line] + column - 1;
            if (last == length) {
                --column;
            } else if (last >= 0 && last < length && text.CharAt(last) == '\n') {
                line = count - 1;
                column = 0;
            }
        }
        result = lines[std::min(line, count - 1)] + column;
    }
    if (column_out)
        *column_out = column;
    if (line_out)
        *line_out = line;
    return result;
}

XiPoint XiTextViewState::CaretPoint(int32_t first_col) const {
    XiPoint point;
    point.horizontal = (caret_col - first_col) * char_width + rect.left;
    point.vertical = (caret_line + 1) * line_height + rect.top;
    if (point.horizontal > rect.right)
        point.horizontal = rect.left;
    if (point.vertical > rect.bottom)
        point.vertical = rect.top;
    return point;
}

void XiTextViewState::DumpLineStarts() const {
    XinDebugFormat("\n");
    for (int32_t i = 0; i < count; ++i)
        XinDebugFormat("%d\t", lines[i]);
    XinDebugFormat("\n");
}
