/*
 * Keeps an editor's text, line table and selection consistent with one another, from creation to
 * destruction. Every change of text goes through Reserve, which decides how many bytes the buffer
 * may use, and a multi-line text is then broken into lines again, because line starts are offsets
 * into the buffer. Setting a text while the editor is in edit mode leaves that mode first and
 * enters it again afterwards. Selection changes are clamped to the text, marked on the lines,
 * scrolled into view and then drawn. A paste also keeps a copy of the previous state in the one
 * process-wide SavedState until its update has run.
 */
#include "xi/text/text_editor.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "xi/base/tree_memory.h"
#include "xi/text/text_editor_internal.h"
#include "xin/app.h"
#include "xin/window_ops.h"

using namespace xi_text_internal;

namespace xi_text_internal {

SavedState& Saved() {
    static SavedState state;
    return state;
}

// Copies the text and line table instead of pointing at them, since the edit that follows may move
// or overwrite both. A single-line editor saves an empty line table.
void SaveState(const XI_TEXT* t) {
    assert(t != nullptr);
    SavedState& s = Saved();
    s.present = true;
    s.text.assign(t->text ? t->text : "");
    s.font = t->font;
    s.lines.assign(t->lines, t->lines + (t->multi_line ? t->line_count : 0));
    s.sel_start = t->sel_start;
    s.sel_end = t->sel_end;
    s.anchor = t->anchor;
    s.first_line = t->first_line;
    s.scrolled_chars = t->scrolled_chars;
    s.password = t->password;
}

// Clearing the font handle matters as much as the flag: the static state would otherwise hold on
// to the font. The selection and scroll numbers stay behind and mean nothing while present is
// false.
void FreeState() {
    SavedState& s = Saved();
    s.present = false;
    s.text.clear();
    s.lines.clear();
    s.font = XiFontHandle();
}

int32_t Length(const XI_TEXT* t) {
    assert(t != nullptr);
    return t->text ? static_cast<int32_t>(std::strlen(t->text)) : 0;
}

void MapFont(XI_TEXT* t) {
    assert(t != nullptr);
    if (CXinFont* font = !t->font.IsEmpty() ? t->font->GetXinFont() : nullptr; font && t->window)
        XinWindowFontMap(t->window, font);
}

// Maps the font first so that the metrics belong to this window. Without a font all measures,
// line_height included, become 0.
void Measure(XI_TEXT* t) {
    MapFont(t);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (!t->font.IsEmpty())
        t->font->GetMetrics(&leading, &ascent, &descent);
    t->leading = leading;
    t->ascent = ascent;
    t->descent = descent;
    t->line_height = leading + ascent + descent;
}

int32_t WidthOf(const XI_TEXT* t, const char* chars, int32_t count) {
    if (count <= 0 || t->font.IsEmpty())
        return 0;
    return std::max(0, t->font->TextWidth(chars, count));
}

// A password is measured as the same count of '#', so its width never depends on the characters
// typed.
int32_t Width(const XI_TEXT* t, int32_t offset, int32_t count) {
    if (count <= 0)
        return 0;
    if (!t->password)
        return WidthOf(t, t->text + offset, count);
    const std::string mask(static_cast<size_t>(count), '#');
    return WidthOf(t, mask.data(), count);
}

int32_t AverageCharWidth(const XI_TEXT* t) {
    assert(t != nullptr);
    CXinFont* font = !t->font.IsEmpty() ? t->font->GetXinFont() : nullptr;
    return font ? XinFontCharWidthGet(font) : 0;
}

int32_t LineOf(const XI_TEXT* t, int32_t offset) {
    assert(t != nullptr);
    int32_t lo = 0, hi = t->line_count - 1;
    while (lo < hi) {
        // Rounding up is what ends the loop: with lo = 0 and hi = 1, rounding down would pick 0
        // again and lo would never move.
        const int32_t mid = (lo + hi + 1) / 2;
        if (t->lines[mid].start <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return std::max(0, lo);
}

// The length runs to the next line's start, so it includes the newline or the blanks at which the
// line was broken.
int32_t LineLength(const XI_TEXT* t, int32_t line) {
    assert(line >= 0 && line < t->line_count);
    const int32_t end = line + 1 < t->line_count ? t->lines[line + 1].start : Length(t);
    return end - t->lines[line].start;
}

// The anchor is the fixed end of the selection and the caret is the other one. With an empty
// selection both ends are equal and either answer is right.
int32_t CaretOffset(const XI_TEXT* t) {
    assert(t != nullptr);
    return t->anchor == t->sel_start ? t->sel_end : t->sel_start;
}

void MarkLines(XI_TEXT* t) {
    for (int32_t i = 0; i < t->line_count; ++i) {
        t->lines[i].sel_start = -1;
        t->lines[i].sel_end = -1;
        t->lines[i].caret = -2;
    }
    if (t->line_count == 0)
        return;
    const int32_t caret = CaretOffset(t);
    XiTextLine& first = t->lines[LineOf(t, t->sel_start)];
    first.sel_start = t->sel_start - first.start;
    XiTextLine& last = t->lines[LineOf(t, t->sel_end)];
    last.sel_end = t->sel_end - last.start;
    XiTextLine& at = t->lines[LineOf(t, caret)];
    at.caret = caret - at.start;
    // True while the pass is between the line where the selection starts and the one where it
    // ends; unmarked lines met then are selected whole.
    bool run = false;
    for (int32_t i = 0; i < t->line_count; ++i) {
        XiTextLine& l = t->lines[i];
        if (l.sel_end >= 0 && l.sel_start < 0) {
            l.sel_start = 0;
            run = false;
        } else if (l.sel_start >= 0 && l.sel_end < 0) {
            l.sel_end = LineLength(t, i);
            run = true;
        } else if (l.sel_start < 0 && l.sel_end < 0 && run) {
            l.sel_start = 0;
            l.sel_end = LineLength(t, i);
        } else if (l.sel_end >= 0) {
            run = false;
        }
    }
}

// Answers how many of the wanted bytes, NUL included, the caller may use. Without force a fixed
// buffer stays at buffer_size and a growable one never shrinks below it; with force the wanted
// size is taken even if smaller. min_size is the floor in each case.
int32_t Reserve(XI_TEXT* t, int32_t wanted, bool force) {
    int32_t size = wanted;
    if (!force) {
        size = std::max(size, t->buffer_size);
        if (!t->growable)
            size = std::min(size, t->buffer_size);
    }
    size = std::max(size, t->min_size);
    // A growable buffer is allocated in steps of 32 bytes, so 33 wanted bytes take 64 and typing
    // does not reallocate on every key.
    int32_t alloc = t->growable ? (size + 31) / 32 * 32 : size;
    alloc = std::max(alloc, 1); // room for the terminator of an empty text
    if (alloc != t->allocated || !t->text) {
        auto* grown = static_cast<char*>(xi_tree_grow(t->text, static_cast<uint32_t>(alloc), t));
        // When memory is refused the old buffer and its sizes stay in force, and the answer is
        // limited to what is already allocated.
        if (!grown)
            return std::min(wanted, std::min(size, t->allocated));
        if (alloc > t->allocated)
            std::memset(grown + t->allocated, 0, static_cast<size_t>(alloc - t->allocated));
        // Shrinking can cut off the old terminator, so the last byte is set to zero before anyone
        // measures the text.
        grown[alloc - 1] = '\0';
        t->text = grown;
        t->allocated = alloc;
    }
    t->buffer_size = size;
    return std::min(wanted, size);
}

// If memory is refused the previous revert copy stays as it was.
void RevertRefresh(XI_TEXT* t) {
    const size_t n = std::strlen(t->text ? t->text : "") + 1;
    auto* copy = static_cast<char*>(xi_tree_grow(t->revert, static_cast<uint32_t>(n), t));
    if (!copy)
        return;
    std::memcpy(copy, t->text ? t->text : "", n);
    t->revert = copy;
}

void ClampSelection(XI_TEXT* t) {
    const int32_t len = Length(t);
    t->sel_start = std::clamp(t->sel_start, 0, len);
    t->sel_end = std::clamp(t->sel_end, 0, len);
    t->anchor = std::clamp(t->anchor, 0, len);
}

int32_t ScrollBarWidth(XI_TEXT* t) {
    assert(t != nullptr);
    // Read once and then kept in the record; 0 stands for not yet read.
    if (t->scroll_bar_width == 0)
        t->scroll_bar_width = static_cast<int32_t>(Pref(17));
    return t->scroll_bar_width;
}

} // namespace xi_text_internal

namespace {

void TextWidthRefresh(XI_TEXT* t) {
    t->text_width = t->has_scroll_bar ? t->width - (ScrollBarWidth(t) + 3) : t->width;
}

// Copies value into the buffer, cut to the bytes it may hold.
void CopyIn(XI_TEXT* t, const char* value) {
    // The cap comes before the NUL is added, so at most 32767 bytes are ever asked for.
    const int32_t wanted = static_cast<int32_t>(std::min<size_t>(std::strlen(value), kXiTextMaxLength)) + 1;
    const int32_t usable = Reserve(t, wanted, false);
    // One usable byte belongs to the NUL: "hello" wants 6 bytes, and a fixed buffer of 4 keeps
    // "hel".
    const int32_t n = std::max(0, std::min(usable, t->allocated) - 1);
    std::memmove(t->text, value, static_cast<size_t>(n));
    t->text[n] = '\0';
}

// The table grows five entries at a time. A new line carries no selection or caret marks, and
// width 0 leaves the measuring to MeasureLines. On false the table is unchanged.
bool AddLine(XI_TEXT* t, int32_t start, int32_t width) {
    if (t->line_count == t->lines_allocated) {
        const int32_t count = t->lines_allocated + 5;
        void* grown = xi_tree_grow(t->lines, static_cast<uint32_t>(count * sizeof(XiTextLine)), t);
        if (!grown)
            return false;
        t->lines = static_cast<XiTextLine*>(grown);
        t->lines_allocated = count;
    }
    t->lines[t->line_count++] = XiTextLine{start, -1, -1, -2, width};
    return true;
}

// Runs after all lines are placed, because a line's length depends on the next line's start.
// Widths already known are kept, and a closing newline counts as wide as a blank.
void MeasureLines(XI_TEXT* t) {
    for (int32_t i = 0; i < t->line_count; ++i) {
        XiTextLine& l = t->lines[i];
        if (l.width != 0)
            continue;
        const int32_t n = LineLength(t, i);
        if (n > 0 && t->text[l.start + n - 1] == '\n')
            l.width = Width(t, l.start, n - 1) + WidthOf(t, " ", 1);
        else
            l.width = Width(t, l.start, n);
    }
}

bool MaxLinesReached(const XI_TEXT* t) {
    return t->max_lines > 0 && t->line_count >= t->max_lines;
}

// The text ends at offset: what does not fit in the allowed lines is cut off.
void CutAt(XI_TEXT* t, int32_t offset) {
    // The selection is pulled back together with the text, so that it cannot point past the new
    // end.
    Reserve(t, offset + 1, false);
    t->text[offset] = '\0';
    t->sel_start = std::min(t->sel_start, offset);
    t->sel_end = std::min(t->sel_end, offset);
    t->anchor = std::min(t->anchor, offset);
}

bool IsBreak(char c) {
    return c == ' ' || c == '\n';
}

// One too-long line from pos: the characters that fit, broken after the
// last blank among them (a longer word is split). Answers the next line's
// start, or -1 when the rest of the text fits on this line.
int32_t BreakLine(XI_TEXT* t, int32_t pos, int32_t paragraph, int32_t estimate, int32_t len) {
    // Starts from an estimate to save measuring, then grows until the width is reached. At least
    // one character is taken, so even a character wider than the line moves the wrap forward.
    int32_t n = std::max(1, std::min(estimate, paragraph));
    while (Width(t, pos, n) < t->text_width) {
        if (pos + n >= len) {
            AddLine(t, pos, 0);
            return -1;
        }
        ++n;
    }
    AddLine(t, pos, 0);
    while (n > 1 && Width(t, pos, n) >= t->text_width)
        --n;
    int32_t brk = n;
    // The search starts at the first character that does not fit: a blank there lets all n
    // characters stay. If 7 characters of "hello world" fit, the blank at 5 is found and the next
    // line starts at 6.
    for (int32_t i = n; i > 0; --i) {
        if (IsBreak(t->text[pos + i])) {
            brk = i;
            break;
        }
    }
    int32_t next = pos + brk;
    // Blanks at the break stay with the line just ended, so the next line starts with a visible
    // character.
    while (next < len && IsBreak(t->text[next]))
        ++next;
    return next;
}

// The old lines an incremental re-break may take over: those that start
// after the edit, moved by delta.
struct OldLines {
    std::vector<XiTextLine> lines;
    int32_t from = 0; // the first old line that may be taken over
    int32_t delta = 0, offset = 0;
};

// Takes over the old lines from the one that starts where a new line would
// (at or after the edit); false when there is none.
bool TakeOver(XI_TEXT* t, const OldLines& old, int32_t pos) {
    if (pos < old.offset)
        return false;
    // Old starts inside deleted text must not match. Deleting 3 characters at 10 gives delta -3
    // and a lowest start of 13; for an insertion the limit is the edit offset itself.
    const int32_t lowest = std::max(old.offset, old.offset - old.delta);
    for (size_t j = static_cast<size_t>(old.from); j < old.lines.size(); ++j) {
        const XiTextLine& l = old.lines[j];
        if (l.start < lowest || l.start + old.delta != pos)
            continue;
        // From the matching line on the text is the same, so all later lines follow with shifted
        // starts and keep their measured widths.
        for (size_t k = j; k < old.lines.size(); ++k)
            if (!AddLine(t, old.lines[k].start + old.delta, old.lines[k].width))
                return true;
        return true;
    }
    return false;
}

// Breaks the text from pos on into lines after the ones kept.
void WrapFrom(XI_TEXT* t, int32_t pos, const OldLines* old) {
    // The font must be mapped and measured before the average width and any line width are asked
    // for.
    Measure(t);
    const int32_t average = AverageCharWidth(t);
    const int32_t estimate = std::max(1, average > 0 ? t->text_width / average : 1);
    const int32_t len = Length(t);
    while (pos < len) {
        if (old && TakeOver(t, *old, pos))
            break;
        const char* nl =
            static_cast<const char*>(std::memchr(t->text + pos, '\n', static_cast<size_t>(len - pos)));
        const int32_t paragraph = nl ? static_cast<int32_t>(nl - (t->text + pos)) : len - pos;
        if (nl) {
            // A paragraph that fits whole becomes one line without a search. The blank's width
            // added for the newline matches what MeasureLines does, and the next line starts just
            // after the newline.
            const int32_t w = Width(t, pos, paragraph);
            if (w < t->text_width) {
                AddLine(t, pos, w + WidthOf(t, " ", 1));
                if (MaxLinesReached(t)) {
                    CutAt(t, pos + paragraph);
                    break;
                }
                pos += paragraph + 1;
                continue;
            }
        }
        const int32_t next = BreakLine(t, pos, paragraph, estimate, len);
        if (next < 0)
            break;
        pos = next;
        // Nothing is cut when the last allowed line also reaches the end of the text.
        if (MaxLinesReached(t) && pos < len) {
            CutAt(t, pos);
            break;
        }
    }
    // An empty text still gets one line, so the caret and the selection have a line to be marked
    // on.
    if (t->line_count == 0)
        AddLine(t, 0, 0);
    MeasureLines(t);
}

} // namespace

void xi_text_wrap(XI_TEXT* t, int32_t line, int32_t delta, int32_t offset) {
    assert(t != nullptr);
    if (!t->text)
        Reserve(t, 1, false);
    // A limit on the lines can move the cut anywhere: those texts break anew.
    if (line < 0 || line >= t->line_count || t->max_lines > 0) {
        t->line_count = 0;
        WrapFrom(t, 0, nullptr);
        return;
    }
    // An edit on a line can change where the line above it breaks, not
    // the ones before; the lines after the edit come back once a new line
    // starts where an old one did.
    OldLines old;
    // A copy is needed because AddLine overwrites the same table while the old lines are still
    // being compared.
    old.lines.assign(t->lines, t->lines + t->line_count);
    old.from = line;
    old.delta = delta;
    old.offset = offset;
    const int32_t keep = std::max(0, line - 1);
    t->line_count = keep;
    WrapFrom(t, old.lines[static_cast<size_t>(keep)].start, &old);
}

XI_TEXT* xi_text_create(XinWindow* window, int32_t width, const XiFontHandle& font, void* parent,
                        uint16_t multi_line, uint32_t scroll_bar_id, uint16_t keep_scroll_bar) {
    void* memory = xi_tree_alloc(sizeof(XI_TEXT), parent);
    if (!memory)
        return nullptr;
    // Value-initialisation zeroes every member not set below. The text is null and buffer_size is
    // 0, so until a size is given or growable is set, a text set here is cut to nothing.
    auto* t = new (memory) XI_TEXT();
    t->window = window;
    t->width = width;
    t->text_width = width;
    t->font = font;
    t->multi_line = multi_line;
    t->scroll_bar_id = scroll_bar_id;
    t->keep_scroll_bar = keep_scroll_bar;
    t->scroll_bar_visible = 1;
    t->last_proportion = -1;
    t->last_position = -1;
    t->lines_shown = 1;
    t->accepts_whole_text = 1;
    return t;
}

void xi_text_destroy(XI_TEXT* t) {
    if (!t)
        return;
    // While the interface closes the scroll-bar window is left alone and only the pointer is
    // dropped.
    if (t->scroll_bar && !ItfClosing(t->itf))
        XinWindowDestroy(t->scroll_bar);
    t->scroll_bar = nullptr;
    if (Saved().present && Saved().font.Get() == t->font.Get())
        FreeState();
    // The record was built with placement new, so its destructor has to be called by hand to
    // release the font handle before the memory goes.
    t->~XI_TEXT();
    xi_tree_free(t);
}

bool xi_text_strings_equal(const char* a, const char* b) {
    if (!a || !b)
        return !a && !b;
    return std::strcmp(a, b) == 0;
}

// A null value counts as an empty text. Setting the text already laid out only renews the revert
// copy; selection, scrolling and edit mode stay untouched.
void xi_text_set(XI_TEXT* t, const char* value) {
    value = value ? value : "";
    if (t->laid_out && t->text && std::strcmp(t->text, value) == 0) {
        RevertRefresh(t);
        return;
    }
    t->laid_out = 1;
    const bool was_editing = t->editing;
    if (was_editing)
        xi_text_edit_stop(t, 0);
    MapFont(t);
    CopyIn(t, value);
    ClampSelection(t);
    // The wrap reads text_width, so it must be up to date first.
    TextWidthRefresh(t);
    if (t->multi_line)
        xi_text_wrap(t, -1, 0, 0);
    ScrollBarUpdate(t, false);
    if (!was_editing) {
        RevertRefresh(t);
        return;
    }
    xi_text_edit_start(t);
    if (OwnerAttrib(t->owner) & 0x4) {
        // 32767 is clamped to the text length. An anchor at 0 puts the caret at the end of the
        // selected text; for a right-justified text the anchor is at the end and the caret at the
        // start.
        const int32_t anchor = t->right_justified ? 32767 : 0;
        xi_text_selection_set(t, 0, 32767, anchor, 1, 0, 0);
    }
}

// Unlike xi_text_set, this neither renews the revert copy itself nor clamps the selection, and it
// does nothing at all when text and width are both unchanged.
void xi_text_set_text_width(XI_TEXT* t, const char* value, int32_t width, uint16_t map_font) {
    value = value ? value : "";
    const bool same_width = width < 0 || width == t->width;
    if (t->laid_out && same_width && t->text && std::strcmp(t->text, value) == 0)
        return;
    t->laid_out = 1;
    const bool was_editing = t->editing;
    if (was_editing)
        xi_text_edit_stop(t, 1);
    if (map_font)
        MapFont(t);
    if (width >= 0)
        t->width = width;
    CopyIn(t, value);
    TextWidthRefresh(t);
    if (t->multi_line)
        xi_text_wrap(t, -1, 0, 0);
    ScrollBarUpdate(t, false);
    if (was_editing)
        xi_text_edit_start(t);
}

void xi_text_set_buffer(XI_TEXT* t, char* buffer) {
    // The owner's buffer stays where the owner hung it; only one of our own is freed.
    if (t->text && t->text != buffer && xi_tree_parent(t->text) == t)
        xi_tree_free(t->text);
    t->text = buffer;
    // Length reads t->text, so the new buffer must already be in place. Only the text and its NUL
    // count as allocated: "abc" gives 4, whatever the real block holds.
    t->allocated = buffer ? Length(t) + 1 : 0;
    t->buffer_size = std::max(t->buffer_size, t->allocated);
    ClampSelection(t);
    RevertRefresh(t);
}

void xi_text_set_buf_size(XI_TEXT* t, int32_t size) {
    const bool was_editing = t->editing;
    // Remembered before ClampSelection, so that the selection can be set again after the new wrap.
    const int32_t start = t->sel_start, end = t->sel_end, anchor = t->anchor;
    // A smaller buffer may cut the text; clearing laid_out makes the next set do its full work
    // instead of returning early.
    if (size < t->buffer_size)
        t->laid_out = 0;
    t->buffer_size = size;
    Reserve(t, size, true);
    const int32_t keep = std::max(0, std::min(size, t->allocated) - 1);
    if (Length(t) > keep)
        t->text[keep] = '\0';
    ClampSelection(t);
    TextWidthRefresh(t);
    if (t->multi_line)
        xi_text_wrap(t, -1, 0, 0);
    if (was_editing) {
        const int32_t last = std::max(0, size - 1);
        // Forced, so the selection is restored even in the middle of a mouse selection.
        xi_text_selection_set(t, std::min(start, last), std::min(end, last), std::min(anchor, last), 1, 1, 1);
    }
}

void xi_text_set_right_justify(XI_TEXT* t, uint16_t flag) {
    assert(t != nullptr);
    t->right_justified = t->multi_line ? 0 : (flag ? 1 : 0);
}

void xi_text_selection_get(const XI_TEXT* t, int32_t* start, int32_t* end, int32_t* anchor) {
    if (start)
        *start = t->sel_start;
    if (end)
        *end = t->sel_end;
    if (anchor)
        *anchor = t->anchor;
}

// Passing editing as draw_caret lets the selection be drawn in either state. With start 8 and end
// 3 the range becomes 3 to 8, the anchor stays at 8 and the caret is at 3.
void xi_text_select(XI_TEXT* t, int32_t start, int32_t end) {
    assert(t != nullptr);
    xi_text_selection_set(t, start, end, start, t->editing, 1, 0);
}

void xi_text_selection_set(XI_TEXT* t, int32_t start, int32_t end, int32_t anchor, uint16_t draw_caret,
                           uint16_t map_font, uint16_t force) {
    if (!t->text)
        return;
    // While the mouse is selecting, other callers may not move the selection unless they force it.
    if ((t->mouse_selecting || t->right_press) && !force)
        return;
    if (start > end)
        std::swap(start, end);
    const int32_t len = Length(t);
    t->sel_start = std::clamp(start, 0, len);
    t->sel_end = std::clamp(end, 0, len);
    t->anchor = std::clamp(anchor, 0, len);
    const bool anchored = t->anchor == t->sel_start || t->anchor == t->sel_end;
    // A caret is asked for but the editor is not editing: the selection is stored and nothing is
    // scrolled or painted.
    if (!t->editing && draw_caret) {
        if (!anchored)
            XinError(kXiErrorTextAnchor, 1, 0);
        return;
    }
    if (map_font)
        MapFont(t);
    // The caret is hidden before anything moves and shown again only after the text is drawn at
    // its new position.
    if (draw_caret)
        CaretHide(t);
    if (t->multi_line) {
        MarkLines(t);
        ScrollToCaretV(t);
    } else {
        ScrollToCaretH(t);
    }
    ScrollBarUpdate(t, false);
    DrawBracketed(t);
    if (draw_caret)
        CaretShow(t);
    // The error only reports; the selection has already been stored and drawn as given.
    if (!anchored)
        XinError(kXiErrorTextAnchor, 1, 0);
}

namespace {

// Copies without carriage returns; the count of bytes written.
size_t CopyWithoutCr(char* out, const char* in) {
    // No terminator is written: the caller provides exactly LengthWithoutCr bytes.
    size_t n = 0;
    for (; *in; ++in)
        if (*in != '\r')
            out[n++] = *in;
    return n;
}
size_t LengthWithoutCr(const char* in) {
    size_t n = 0;
    for (; *in; ++in)
        n += *in != '\r';
    return n;
}

} // namespace

// Replaces the selection, or inserts at the caret when it is empty, by building the whole new text
// and copying it in at once. A read-only editor, a null value or an editor without a buffer is
// left unchanged.
void xi_text_insert(XI_TEXT* t, const char* value) {
    if (t->read_only || !value || !t->text)
        return;
    SaveState(t);
    const int32_t len = Length(t);
    const int32_t inserted = static_cast<int32_t>(LengthWithoutCr(value));
    // A paste that would be too long is refused whole, not cut. With 32760 characters and no
    // selection, 6 more are accepted and 7 are refused.
    if (len - (t->sel_end - t->sel_start) + inserted + 1 >= 32768) {
        FreeState();
        return;
    }
    const int32_t old_start = t->sel_start;
    const std::string suffix(t->text + t->sel_end);
    std::string joined(t->text, static_cast<size_t>(t->sel_start));
    const size_t at = joined.size();
    joined.resize(at + static_cast<size_t>(inserted));
    CopyWithoutCr(joined.data() + at, value);
    joined += suffix;
    CopyIn(t, joined.c_str());
    // CopyIn may have cut the text to the buffer, so the caret is limited to what was really
    // stored.
    const int32_t caret = std::min(static_cast<int32_t>(at) + inserted, Length(t));
    if (t->editing) {
        t->sel_start = t->sel_end = t->anchor = caret;
        // A replaced selection may hide a line start: the lines break anew.
        xi_text_update(t, 1, 1, -1, 0, old_start);
    } else {
        t->sel_start = t->sel_end = t->anchor = caret;
        if (t->multi_line)
            xi_text_wrap(t, -1, 0, 0);
    }
    FreeState();
}
