#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/base/font.h"

struct XinWindow;

// Read access to the text a view state lays out: the view state maps
// offsets to lines only through its table and these two calls, so that it
// needs nothing of the buffer layers. The editor implements it over its
// edit buffer.
class XiTextSource {
public:
    virtual ~XiTextSource() = default;
    // The byte at offset. REQUIRES: 0 <= offset < Length().
    virtual char CharAt(int32_t offset) const = 0;
    virtual int32_t Length() const = 0;
    // The line feeds in [from, to) and the offset of the last of them (-1
    // when there is none), 0 <= from <= to <= Length(). These read byte by
    // byte; a source that can look through its text faster answers them
    // itself.
    virtual int32_t CountLineFeeds(int32_t from, int32_t to) const;
    virtual int32_t LastLineFeed(int32_t from, int32_t to) const;
};

// The view record of the multi-line text editor control: margins, font,
// the text rectangle (window pixels), the caret and selection, the layout
// pen with the font metrics, and the table of the start offsets of the
// lines laid out in the pane (the first visible line down, then one closing
// entry). The editor control embeds one and owns it; the record owns its
// line table and holds a reference to its font. GUI thread only.
struct XiTextViewState {
    XiTextViewState();
    ~XiTextViewState();
    XiTextViewState(const XiTextViewState&) = delete;
    XiTextViewState& operator=(const XiTextViewState&) = delete;

    // The start of line index, clamped to the table; 0 without lines.
    int32_t LineStart(int32_t index) const;
    // The laid-out line holding the offset; -1 outside them (the closing
    // entry belongs to no line).
    int32_t LineIndexOf(int32_t offset) const;
    int32_t LineOf(int32_t offset) const { return LineIndexOf(offset); }
    // Invalidates the band of the lines first..last (-1: from the top, to the bottom).
    void InvalidateLines(XinWindow* window, int32_t first, int32_t last) const;
    // "Line %d, Col %d" (and "  READONLY") as the window's status text.
    void ShowStatus(XinWindow* window, int32_t first_line) const;

    // Stores the caret words and shows the status.
    void SetCaret(int32_t offset, int32_t line, int32_t column, int32_t preferred, XinWindow* window,
                  int32_t first_line);
    void SetCaretState(int32_t offset, int32_t line, int32_t column, int32_t preferred, XinWindow* window,
                       int32_t first_line) {
        SetCaret(offset, line, column, preferred, window, first_line);
    }
    void SetReadOnly(bool flag, XinWindow* window, int32_t first_line);

    // Puts the caret at offset: line and column from the table inside the
    // laid-out lines, else by walking the text from the nearest table end
    // (lines above the pane are negative); then shows the status.
    void SetCaretOffset(const XiTextSource& text, int32_t offset, XinWindow* window, int32_t first_line);
    // The laid-out case of SetCaretOffset: the caret line, or -1 (nothing
    // changed) for an offset outside the laid-out lines.
    int32_t SetCaretOffsetInView(int32_t offset, XinWindow* window, int32_t first_line);
    // The offset whose caret place is nearest the window point; the caret
    // stops before a line feed and at the end of the text.
    int32_t OffsetFromPoint(const XiTextSource& text, int32_t x, int32_t y, int32_t* column,
                            int32_t* line) const;
    // The bottom of the caret cell, pulled back into the text rectangle.
    XiPoint CaretPoint(int32_t first_col) const;
    // The table as a line of the debug log.
    void DumpLineStarts() const;
    void PushLineStart() { EnterLineStart(); }

    // Layout: the table grows to n entries (its old entries are not kept).
    void EnsureCapacity(int32_t n);
    void BeginLayout(int32_t first_line, int32_t first_col);
    // The pen to the next line; whether it is still above the rectangle's bottom.
    bool NextLine();
    // Goes on as though the layout had walked `lines` lines on to offset,
    // the start of that line: a walk that knows where a line starts need
    // not read the text before it. REQUIRES: lines >= 0, the pen at a
    // line's start.
    void SkipLines(int32_t lines, int32_t offset);
    void AdvanceX(int32_t dx) { pen_x += dx; }

    void ClearSelection(XinWindow* window);
    // Moves the selection's moving end to pos from anchor (other: the far
    // end, -1 for the anchor); only the lines between the old and the new
    // ends are invalidated.
    void Select(XinWindow* window, int32_t anchor, int32_t pos, int32_t other);
    void ExtendSelection(XinWindow* window, int32_t anchor, int32_t pos, int32_t other) {
        Select(window, anchor, pos, other);
    }
    void SetFocused(bool flag, XinWindow* window, int32_t first_col);
    void SetCaretEnabled(bool flag, XinWindow* window, int32_t first_col);
    void EnableCaret(bool flag, XinWindow* window, int32_t first_col) {
        SetCaretEnabled(flag, window, first_col);
    }
    void ShowCaret(XinWindow* window, int32_t first_col);
    void HideCaret(XinWindow* window);

    uint32_t back_color;
    int32_t margin_top = 4, margin_left = 4, margin_bottom = 0, margin_right = 0;
    XiFontHandle font;
    XiRect rect{};
    int32_t caret_offset = 0;
    int32_t caret_col = 0;
    int32_t caret_line = 0; // counted from the first visible line
    int32_t preferred_col = 0;
    int32_t anchor = -1, sel_start = -1, sel_end = -1; // -1: no selection
    uint8_t focused = 0, caret_shown = 0, caret_enabled = 0, read_only = 0;
    int32_t pen_x = 0, line_start_x = 0, pen_y = 0;
    int32_t layout_offset = 0; // buffer offset at the pen
    int32_t leading = 0, ascent = 0, descent = 0;
    int32_t line_height = 0;
    int32_t char_width = 0; // width of "X"
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t* lines = nullptr;

private:
    // Appends layout_offset unless it equals the last entry or the table is full.
    void EnterLineStart();
    void InvalidateBetween(XinWindow* window, int32_t a, int32_t b) const;
};
