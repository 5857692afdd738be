#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/base/font.h"
#include "xin/event.h"
#include "xin/window_record.h"

struct XiObj;

// The one text editor of the XI library: a single-line or multi-line text
// in a rectangle of an XIN window, kept in a bounded byte buffer, broken
// into display lines by words, with a selection and its anchor, vertical
// scrolling by lines (with an optional scroll-bar window) or horizontal
// scrolling by characters. Fields and list cells drive it.
//
// The record lives in tree memory under the parent its creator names; its
// buffer, line table and revert copy hang under it, so freeing the record
// (xi_text_destroy) frees them all. Every measure is in pixels of the
// editor's font mapped into its window. Selection offsets always satisfy
// start <= end, and the anchor is one of the two ends.
//
// GUI thread only: one editor edits at a time (the saved state of the last
// edit and the colour cache are process-wide).

// One display line.
struct XiTextLine {
    int32_t start;     // offset of the line in the text
    int32_t sel_start; // selection start within the line, -1 none
    int32_t sel_end;   // selection end within the line, -1 none
    int32_t caret;     // caret offset within the line, -2 none
    int32_t width;     // pixel width, 0 = to be measured
};

struct XI_TEXT {
    char* text;   // NUL-terminated; '\n' separates paragraphs
    char* revert; // the text when editing started or the text was set (Escape)
    int32_t width;
    int32_t text_width;  // width, less the scroll bar and 3 when there is one
    int32_t min_size;    // the buffer never gets smaller
    int32_t buffer_size; // bytes for the text with its NUL
    int32_t allocated;
    uint16_t growable; // the buffer grows as text is typed
    int32_t line_height;
    int32_t leading, ascent, descent;
    XiFontHandle font;
    XinWindow* window;
    XiObj* owner; // field or list; its attribute 0x4 selects all on a set while editing
    XiRect rect;
    XiRect clip;
    uint32_t fore_color, back_color;
    uint32_t current_fore, current_back;
    uint16_t multi_line;
    uint16_t right_justified; // single-line only
    uint16_t password;        // drawn and measured as '#'
    uint16_t read_only;
    uint16_t enter_new_line;     // Enter inserts a line break
    uint16_t select_on_entry;    // for the owner; the editor does not read it
    uint16_t accepts_whole_text; // a paste may insert the whole text at once (1 from creation)
    int32_t line_count;
    int32_t lines_allocated;
    XiTextLine* lines;
    int32_t lines_shown; // rectangle height / line height, at least 1
    uint16_t has_scroll_bar;
    XinWindow* scroll_bar; // null when none
    int32_t scroll_bar_width;
    int32_t last_proportion, last_position; // -1 = none given yet
    uint32_t scroll_bar_id;
    uint16_t keep_scroll_bar; // the scroll-bar window outlives editing
    XiObj* itf;               // drawing is skipped while it closes
    uint16_t scroll_bar_visible;
    int32_t max_lines; // 0 = no limit
    uint16_t editing;
    int32_t anchor;
    int32_t sel_start, sel_end;
    uint16_t mouse_selecting, word_selecting, right_press;
    int32_t word_anchor;
    int32_t caret_h, caret_v;
    uint16_t timer_running;
    uint32_t timer_id;
    uint16_t laid_out;
    int32_t first_line;     // multi-line
    int32_t scrolled_chars; // single-line
};

constexpr int32_t kXiTextMaxLength = 32766;
constexpr int32_t kXiErrorTextAnchor = 30301;

// A new editor in tree memory under `parent`: first line 0, not editing,
// scroll bar visible, last proportion and position -1. The font handle is copied.
XI_TEXT* xi_text_create(XinWindow* window, int32_t width, const XiFontHandle& font, void* parent,
                        uint16_t multi_line, uint32_t scroll_bar_id, uint16_t keep_scroll_bar);
// Destroys the scroll-bar window (unless the interface closes), releases the font, frees the record.
void xi_text_destroy(XI_TEXT* text);

void xi_text_set(XI_TEXT* text, const char* value);
// Text and width at once (-1 keeps the width); the selection is the caller's to set after.
void xi_text_set_text_width(XI_TEXT* text, const char* value, int32_t width, uint16_t map_font);
// Adopts a buffer the owner allocated in tree memory; takes a new revert copy.
void xi_text_set_buffer(XI_TEXT* text, char* buffer);
void xi_text_set_buf_size(XI_TEXT* text, int32_t size);
void xi_text_set_right_justify(XI_TEXT* text, uint16_t flag);
void xi_text_set_width(XI_TEXT* text, int32_t width);
void xi_text_set_rect(XI_TEXT* text, const XiRect* rect);
void xi_text_set_font(XI_TEXT* text, const XiFontHandle& font);
void xi_text_set_first_line(XI_TEXT* text, int32_t line);
void xi_text_scroll_bar_show(XI_TEXT* text, uint16_t flag);

// The selection with the anchor at start.
void xi_text_select(XI_TEXT* text, int32_t start, int32_t end);
// The full selection set; error 30301 when the anchor is at neither end.
void xi_text_selection_set(XI_TEXT* text, int32_t start, int32_t end, int32_t anchor, uint16_t draw_caret,
                           uint16_t map_font, uint16_t force);
void xi_text_selection_get(const XI_TEXT* text, int32_t* start, int32_t* end, int32_t* anchor = nullptr);
// Inserts at the selection (paste); carriage returns are dropped.
void xi_text_insert(XI_TEXT* text, const char* value);

void xi_text_edit_start(XI_TEXT* text);
void xi_text_edit_stop(XI_TEXT* text, uint16_t keep_selection);
// Colours 0 are the editor's own.
void xi_text_draw(XI_TEXT* text, uint32_t fore, uint32_t back, uint16_t hide_caret);

// One XIN event; 1 when handled. *changed (may be null) says whether the text changed.
uint16_t xi_text_event(XI_TEXT* text, XinEvent* event, uint16_t focus_by_click, uint16_t* changed);
// The character offset under a point of the window.
int32_t xi_text_hit(XI_TEXT* text, int32_t v, int32_t h);
// Both null, or both set and equal.
bool xi_text_strings_equal(const char* a, const char* b);
// The editor of the focus object of the window's interface, or null.
XI_TEXT* xi_text_focus_get(XinWindow* window);

// Re-breaks the lines: all of them for line < 0, else from that line after
// an edit of delta characters at offset.
void xi_text_wrap(XI_TEXT* text, int32_t line, int32_t delta, int32_t offset);
// After a change: re-wrap when asked, repaint what differs, follow the caret.
void xi_text_update(XI_TEXT* text, uint16_t scroll_to_caret, uint16_t rewrap, int32_t line, int32_t delta,
                    int32_t offset);
