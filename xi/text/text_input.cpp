/*
 * Window events enter through xi_text_event, which turns them into changes of an editor's
 * selection, text or scroll position and answers whether the event was used. Mouse positions
 * become text offsets through xi_text_hit, and flags in the editor carry a drag from the press
 * over the moves to the release. Keys run between SaveState and FreeState, so that drawing can
 * tell what the key left unchanged. Edits change the buffer and the selection first and then call
 * xi_text_update, which wraps, scrolls and draws from them.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "xi/text/text_editor.h"
#include "xi/text/text_editor_internal.h"
#include "xin/window_ops.h"

using namespace xi_text_internal;

// Keys, the mouse and the hit test of the text editor.

namespace {

// A tab is not a space here, so the word functions treat it as part of a word.
bool IsSpace(char c) {
    return c == ' ' || c == '\n';
}

// The line table is read only for a multi-line editor; a single-line text is one line from offset
// 0.
int32_t LineStartOf(const XI_TEXT* t, int32_t offset) {
    return t->multi_line ? t->lines[LineOf(t, offset)].start : 0;
}

// The end of a line before its break; the text end for the last line.
int32_t LineEnd(const XI_TEXT* t, int32_t line) {
    if (!t->multi_line || line + 1 >= t->line_count)
        return Length(t);
    return t->lines[line + 1].start - 1;
}

// Skips spaces to the left, then the word. It stops on the space before the word, not on the
// word's first letter, unless the line start comes first: in "one two" from 7 it gives 3.
// WordAround depends on this and steps over that space.
int32_t WordLeft(const XI_TEXT* t, int32_t caret) {
    if (caret <= 0)
        return 0;
    const int32_t start = LineStartOf(t, caret);
    if (caret == start)
        return caret - 1; // the end of the line above
    int32_t i = caret - 1;
    while (i > start && IsSpace(t->text[i]))
        --i;
    while (i > start && !IsSpace(t->text[i]))
        --i;
    return i;
}

// Skips spaces, the word and the blanks behind it, so the result is normally the start of the next
// word: "one two" from 0 gives 4. The last loop leaves '\n' alone, which keeps the caret on its
// line.
int32_t WordRight(const XI_TEXT* t, int32_t caret) {
    const int32_t len = Length(t);
    int32_t i = caret;
    while (i < len && IsSpace(t->text[i]))
        ++i;
    while (i < len && !IsSpace(t->text[i]))
        ++i;
    while (i < len && t->text[i] == ' ')
        ++i;
    return i;
}

// The offset in `line` whose preceding text first reaches x; none: the end
// before the line's break (the text end below the last line when `down`).
int32_t OffsetAtX(const XI_TEXT* t, int32_t line, int32_t x, bool down) {
    const XiTextLine& l = t->lines[line];
    const int32_t n = LineLength(t, line);
    // Width(i) covers the i characters before the offset. With characters 10 wide, x = 25 gives i
    // = 3, because 30 is the first width to reach it.
    for (int32_t i = 0; i < n; ++i)
        if (Width(t, l.start, i) >= x)
            return l.start + i;
    if (down && line + 1 == t->line_count)
        return Length(t);
    return l.start + std::max(0, n - 1);
}

// Moves the caret, or with shift the end that is not the anchor, to target.
void MoveTo(XI_TEXT* t, int32_t target, bool shift) {
    if (!shift) {
        xi_text_selection_set(t, target, target, target, 1, 0, 0);
        return;
    }
    // Without a selection the caret itself becomes the fixed end. With 3..8 selected and anchor 3,
    // moving to 1 gives 1..3 with the anchor still at 3.
    const int32_t fixed = t->sel_start == t->sel_end ? t->sel_start : t->anchor;
    xi_text_selection_set(t, std::min(fixed, target), std::max(fixed, target), fixed, 1, 0, 0);
}

// Up or down one line; nothing when there is no such line, except that a
// selection moving toward that edge collapses to it without shift.
void MoveLine(XI_TEXT* t, bool down, bool shift, int32_t lines) {
    const int32_t caret = CaretOffset(t);
    const int32_t line = LineOf(t, caret);
    const int32_t target_line = down ? line + lines : line - lines;
    // This asks only whether one more line exists. A page step that overshoots is clamped to the
    // first or last line below.
    const bool none = down ? line + 1 >= t->line_count : line == 0;
    if (none) {
        const bool moving_is_edge = down ? caret == t->sel_end : caret == t->sel_start;
        if (!shift && t->sel_start != t->sel_end && moving_is_edge)
            MoveTo(t, caret, false);
        return;
    }
    // The column is measured afresh from the present caret on each move and not remembered, so
    // passing through a short line gives up the wider column.
    const int32_t x = Width(t, t->lines[line].start, caret - t->lines[line].start);
    MoveTo(t, OffsetAtX(t, std::clamp(target_line, 0, t->line_count - 1), x, down), shift);
}

void Changed(uint16_t* changed) {
    if (changed)
        *changed = 1;
}

// Needs from <= to <= length. The count len - to + 1 takes the terminating zero along: removing
// 2..4 from "abcdef" moves the three bytes of "ef" and the zero.
void DeleteRange(XI_TEXT* t, int32_t from, int32_t to, uint16_t* changed) {
    const int32_t len = Length(t);
    std::memmove(t->text + from, t->text + to, static_cast<size_t>(len - to + 1));
    t->sel_start = t->sel_end = t->anchor = from;
    Changed(changed);
    // LineOf reads the line table as it was before the deletion; the wrap inside xi_text_update
    // brings it up to date. The delta is negative, the number of characters removed.
    xi_text_update(t, 1, 1, t->multi_line ? LineOf(t, from) : 0, from - to, from);
}

void DeleteSelection(XI_TEXT* t, uint16_t* changed) {
    DeleteRange(t, t->sel_start, t->sel_end, changed);
}

// Answers 0 when the key is left to the caller, and 1 when it was taken, even if the text had no
// room for it.
uint16_t InsertChar(XI_TEXT* t, XinEvent* e, uint16_t* changed) {
    const uint16_t key = e->v.key.key;
    if (key == 13 || key == 10) {
        if (!t->enter_new_line || t->read_only)
            return 0;
    } else if (key < 128 && !std::isprint(key)) {
        return 0;
    }
    e->refused = 1;
    const char c = key == 13 ? '\n' : static_cast<char>(key);
    // The selection goes before the room is tested, so a character can replace a selection in a
    // full buffer.
    if (t->sel_start != t->sel_end)
        DeleteSelection(t, changed);
    int32_t len = Length(t);
    // A buffer that cannot grow keeps one byte for the terminating zero: with buffer_size 10 the
    // text stops at 9 characters.
    if (len >= kXiTextMaxLength || (!t->growable && len >= t->buffer_size - 1))
        return 1;
    // len + 2 is the old text, the new character and the zero. The allocation is tested again
    // afterwards, because Reserve may not have reached that size.
    if (t->growable || t->allocated < len + 2)
        Reserve(t, std::max(len + 2, t->buffer_size), !t->growable);
    if (t->allocated < len + 2)
        return 1;
    const int32_t at = t->sel_start;
    std::memmove(t->text + at + 1, t->text + at, static_cast<size_t>(len - at + 1));
    t->text[at] = c;
    t->sel_start = t->sel_end = t->anchor = at + 1;
    const int32_t line = t->multi_line ? LineOf(t, at) : 0;
    if (t->multi_line)
        t->lines[line].width = 0;
    // Only a growable editor gets a larger value here; for a fixed one the test above already
    // ensured len + 2 <= buffer_size.
    t->buffer_size = std::max(t->buffer_size, len + 2);
    Changed(changed);
    xi_text_update(t, 1, 1, line, 1, at);
    return 1;
}

// Answers 0 when there is nothing to restore, so that the caller can use the Escape key itself.
uint16_t Revert(XI_TEXT* t, uint16_t* changed) {
    if (!t->revert || std::strcmp(t->revert, t->text ? t->text : "") == 0)
        return 0;
    // The copy stays valid whatever xi_text_set does with t->revert.
    const std::string old(t->revert);
    xi_text_set(t, old.c_str());
    Changed(changed);
    return 1;
}

// Answers 1 for a movement taken, 0 for one left to the caller (up and down in a single-line
// editor) and 2 for other keys. KeyInner relies on the 2 to go on to typing.
uint16_t Movement(XI_TEXT* t, uint16_t key, bool shift) {
    const int32_t caret = CaretOffset(t);
    const bool selection = t->sel_start != t->sel_end;
    switch (key) {
    case XinKeyUp:
    case XinKeyDown:
        if (!t->multi_line)
            return 0;
        MoveLine(t, key == XinKeyDown, shift, 1);
        return 1;
    case XinKeyLeft:
        // Without shift an existing selection collapses to its left edge and the caret goes no
        // further; the right key does the same with the right edge.
        if (!shift && selection)
            MoveTo(t, t->sel_start, false);
        else
            MoveTo(t, std::max(0, caret - 1), shift);
        return 1;
    case XinKeyRight:
        if (!shift && selection)
            MoveTo(t, t->sel_end, false);
        else
            MoveTo(t, std::min(Length(t), caret + 1), shift);
        return 1;
    case XinKeyPageUp:
    case XinKeyPageDown:
        if (t->multi_line)
            MoveLine(t, key == XinKeyPageDown, shift, t->lines_shown);
        return 1;
    case 0x133:
    case 0x135:
        MoveTo(t, LineStartOf(t, caret), shift);
        return 1;
    case 0x134:
    case 0x136:
        MoveTo(t, t->multi_line ? LineEnd(t, LineOf(t, caret)) : Length(t), shift);
        return 1;
    case XinKeyWordLeft:
        MoveTo(t, WordLeft(t, caret), shift);
        return 1;
    case XinKeyWordRight:
        MoveTo(t, WordRight(t, caret), shift);
        return 1;
    default:
        return 2; // not a movement
    }
}

constexpr uint16_t kControlA = 1;

// The order matters: deletion, Escape and select-all come before the movements, and what is left
// is treated as typing. A read-only editor therefore still moves, selects and reverts.
uint16_t KeyInner(XI_TEXT* t, XinEvent* e, uint16_t* changed) {
    const uint16_t key = e->v.key.key;
    const int32_t caret = CaretOffset(t);
    if (key == XinKeyDelete || key == 8) {
        // The key counts as used although nothing is deleted, as it does at either end of the
        // text.
        if (t->read_only)
            return 1;
        if (t->sel_start != t->sel_end)
            DeleteSelection(t, changed);
        else if (key == 8 && caret > 0)
            DeleteRange(t, caret - 1, caret, changed);
        else if (key == XinKeyDelete && caret < Length(t))
            DeleteRange(t, caret, caret + 1, changed);
        return 1;
    }
    if (key == 27)
        return Revert(t, changed);
    // Control+A selects the whole text, as everywhere else; it arrives as
    // character 1, or as the letter with the control key, and must never be
    // typed.
    if (key == kControlA || (e->v.key.control && (key == 'a' || key == 'A'))) {
        xi_text_selection_set(t, 0, Length(t), 0, 1, 1, 1);
        return 1;
    }
    if (const uint16_t moved = Movement(t, key, e->v.key.shift != 0); moved != 2)
        return moved;
    // A read-only editor swallows characters but hands Enter back to the caller.
    if (t->read_only)
        return key == 13 || key == 10 ? 0 : 1;
    if (key > 255)
        return 0;
    return InsertChar(t, e, changed);
}

uint16_t Key(XI_TEXT* t, XinEvent* e, uint16_t* changed) {
    if (!t->text)
        return 0;
    // xi_text_update frees the state at its end. The FreeState below covers keys that led to no
    // update, so no old copy is left for a later draw.
    SaveState(t);
    const uint16_t handled = KeyInner(t, e, changed);
    FreeState();
    return handled;
}

void SelectAll(XI_TEXT* t) {
    xi_text_selection_set(t, 0, Length(t), 0, 1, 1, 1);
}

// The word around offset, for a double click.
void WordAround(const XI_TEXT* t, int32_t offset, int32_t* start, int32_t* end) {
    int32_t s = WordLeft(t, offset);
    if (s < Length(t) && IsSpace(t->text[s]))
        ++s;
    int32_t e = WordRight(t, offset);
    if (e > 0 && e > s && t->text[e - 1] == ' ')
        --e;
    *start = s;
    *end = std::max(s, e);
}

uint16_t MouseDown(XI_TEXT* t, const XinEvent* e, uint16_t focus_by_click) {
    const bool right = e->v.mouse.button == 1;
    if (right && !focus_by_click)
        return 0;
    // The timer runs only after a double click, so a press during it is the third click and
    // selects the whole text.
    if (t->timer_running) {
        XinWindowTimerKill(t->window, static_cast<int32_t>(t->timer_id));
        t->timer_running = 0;
        // A click that brings the focus selects all if the preference is on and the owner has the
        // attribute; an editor without owner needs only the preference.
        SelectAll(t);
    } else if (focus_by_click && Pref(6) && (!t->owner || (OwnerAttrib(t->owner) & 0x4))) {
        SelectAll(t);
    } else {
        const int32_t at = xi_text_hit(t, e->v.mouse.v, e->v.mouse.h);
        if (e->v.mouse.shift) {
            const int32_t fixed = t->anchor;
            xi_text_selection_set(t, std::min(fixed, at), std::max(fixed, at), fixed, 1, 1, 1);
        } else {
            xi_text_selection_set(t, at, at, at, 1, 1, 1);
        }
    }
    // A right press starts no drag and no trap; the flag only lets MouseUp answer that the release
    // belongs here.
    if (right) {
        t->right_press = 1;
    } else {
        XinWindowMouseTrap(t->window, 0);
        t->mouse_selecting = 1;
    }
    return 1;
}

// Extends by characters after a press and by words after a double click. With "two" of "one two
// three" double-clicked, dragging to 10 selects 4..13 with anchor 4, and dragging back to 1
// selects 0..7 with anchor 7, so the first word stays selected either way.
void DragTo(XI_TEXT* t, int32_t v, int32_t h) {
    const int32_t at = xi_text_hit(t, v, h);
    if (t->mouse_selecting) {
        xi_text_selection_set(t, std::min(t->anchor, at), std::max(t->anchor, at), t->anchor, 1, 1, 1);
        return;
    }
    int32_t ws = 0, we = 0, as = 0, ae = 0;
    WordAround(t, at, &ws, &we);
    WordAround(t, t->word_anchor, &as, &ae);
    if (at >= t->word_anchor)
        xi_text_selection_set(t, as, std::max(ae, we), as, 1, 1, 1);
    else
        xi_text_selection_set(t, std::min(ws, as), ae, ae, 1, 1, 1);
}

uint16_t MouseDouble(XI_TEXT* t, const XinEvent* e) {
    const int32_t at = xi_text_hit(t, e->v.mouse.v, e->v.mouse.h);
    int32_t start = 0, end = 0;
    WordAround(t, at, &start, &end);
    xi_text_selection_set(t, start, end, start, 1, 1, 1);
    XinWindowMouseTrap(t->window, 0);
    t->word_selecting = 1;
    t->word_anchor = at;
    // A preference of 0, or a timer that could not be created, means that no third click is
    // recognised.
    if (const int32_t ms = static_cast<int32_t>(Pref(31)); ms != 0) {
        const int32_t id = XinWindowTimerCreate(t->window, ms);
        if (id >= 0) {
            t->timer_id = static_cast<uint32_t>(id);
            t->timer_running = 1;
        }
    }
    return 1;
}

uint16_t MouseUp(XI_TEXT* t, const XinEvent* e) {
    // Only a drag by characters follows the release point; a selection by words stays as the last
    // move left it.
    if (t->mouse_selecting)
        DragTo(t, e->v.mouse.v, e->v.mouse.h);
    const bool had = t->mouse_selecting || t->word_selecting || t->right_press;
    t->mouse_selecting = 0;
    t->word_selecting = 0;
    t->right_press = 0;
    XinWindowMouseRelease();
    return had ? 1 : 0;
}

} // namespace

int32_t xi_text_hit(XI_TEXT* t, int32_t v, int32_t h) {
    if (!t->text)
        return 0;
    MapFont(t);
    int32_t start = 0, length = 0, x = 0;
    if (t->multi_line) {
        int32_t line;
        // Division rounds toward zero, so points above the top need their own case: 5 pixels above
        // with lines of 16 gives 0, and the extra 1 selects the line above the first shown.
        if (v < t->rect.top)
            line = t->first_line - (t->rect.top - v) / std::max(1, t->line_height) - 1;
        else
            line = t->first_line + (v - t->rect.top) / std::max(1, t->line_height);
        line = std::clamp(line, 0, t->line_count - 1);
        start = t->lines[line].start;
        length = LineLength(t, line);
        // The break is left out, so a click far to the right lands before the '\n' and not on the
        // next line.
        if (length > 0 && t->text[start + length - 1] == '\n')
            --length;
        x = h - t->rect.left;
    } else {
        length = Length(t);
        const int32_t scrolled = Width(t, 0, t->scrolled_chars);
        // scrolled_chars counts characters pushed out on the right here. With text_width 100, a
        // text of 130 and 20 of it pushed out, the text begins at -10, so a click 5 inside the
        // rectangle is x = 15.
        if (t->right_justified) {
            const int32_t total = Width(t, 0, length);
            const int32_t right_out = Width(t, length - t->scrolled_chars, t->scrolled_chars);
            x = h - (t->rect.left + t->text_width - total + right_out);
        } else {
            x = h - t->rect.left + scrolled;
        }
    }
    const int32_t total = Width(t, start, length);
    x = std::clamp(x, 0, total);
    // Offset i owns x up to the middle of character i.
    int32_t lo = 0, hi = length;
    // Finds the first offset whose bound is not left of x, which works because the widths do not
    // shrink as characters are added. With characters 10 wide, x = 5 gives offset 0 and x = 6
    // gives offset 1.
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t before = Width(t, start, mid);
        const int32_t bound = before + (Width(t, start, mid + 1) - before) / 2;
        if (x <= bound)
            hi = mid;
        else
            lo = mid + 1;
    }
    return start + lo;
}

uint16_t xi_text_event(XI_TEXT* t, XinEvent* e, uint16_t focus_by_click, uint16_t* changed) {
    // Cleared for each event; of the handlers only Key can set it again.
    if (changed)
        *changed = 0;
    switch (e->type) {
    case XinEventUpdate:
        xi_text_draw(t, 0, 0, 0);
        return 1;
    case XinEventMouseDown:
        return MouseDown(t, e, focus_by_click);
    case XinEventMouseUp:
        return MouseUp(t, e);
    case XinEventMouseMove:
        if (!t->mouse_selecting && !t->word_selecting)
            return 0;
        DragTo(t, e->v.mouse.v, e->v.mouse.h);
        return 1;
    case XinEventMouseDouble:
        return MouseDouble(t, e);
    case XinEventCharacter:
        return Key(t, e, changed);
    case XinEventControl:
        return ScrollBarEvent(t, e);
    case XinEventTimer:
        // The end of the timer only closes the time for a third click; timers with another id are
        // left to the caller.
        if (t->timer_running && e->v.timer.id == t->timer_id) {
            XinWindowTimerKill(t->window, static_cast<int32_t>(t->timer_id));
            t->timer_running = 0;
            return 1;
        }
        return 0;
    case XinEventMouseWheel:
        return WheelEvent(t, e);
    default:
        return 0;
    }
}

XI_TEXT* xi_text_focus_get(XinWindow* window) {
    return FocusEditor(window);
}
