#pragma once

// The list manager's own record and the steps its files share; only the
// files of xi/list include this.

#include "xi/list/list_manager.h"

struct LmColumnRec {
    uint32_t attrib;
    int32_t width; // pixel width of the text area, without the spacing
    int32_t x;     // left of the column from the list's left edge
    char* heading;
};

struct LmRowRec {
    int32_t record;
    uint32_t attrib;
    uint32_t color;
    int32_t top;    // in the rows area; -1 until laid out
    int32_t height; // -1 until computed
    int32_t locks;  // reasons to stay cached: shown, ...
    char** texts;   // one per column, null when none
    uintptr_t word;
    uintptr_t* cell_words; // one per column, made on first use
};

struct LM_RECORD {
    void* owner;
    XinWindow* window;
    uint32_t attrib;
    int32_t char_width;
    int32_t fixed_columns;
    LmCallback callback;
    XiFontHandle font;
    int32_t margin;
    int32_t font_height;
    int16_t min_row_height, min_heading_height;
    uint16_t no_heading, one_row, fixed_height, no_vertical_rules, no_horizontal_rules;
    uint32_t fore_color, back_color, fill_color, line_color;
    uint32_t selected_fore_color, selected_back_color, heading_back_color;
    // Geometry in window pixels.
    int32_t top, left, bottom, right;
    int32_t row_height, row_pitch;
    int32_t heading_top, heading_bottom, rows_top;
    int32_t visible_rows;
    XiRect rows_rect;
    int32_t rows_height; // rows_rect bottom - top: the height the row window fills
    int32_t hscroll_offset;
    // Columns.
    int32_t nbr_columns;
    LmColumnRec* columns;
    // The row cache, in the owner's order, and the row window over it.
    int32_t nbr_rows;
    LmRowRec* rows;
    int32_t first, last, last_full; // -1 each when no row is shown
    uint16_t end_reached;
    int32_t end_record;
    int32_t focus_row, focus_column;
    LmScrollRequest last_scroll;
    uint16_t search_option;
    char* search_text; // 100 bytes, made on first search
    uint16_t mouse_down;
};

// Whether the list still exists (an owner callback may have deleted it).
bool LmLive(const LM_RECORD* lm);
// Sends the event to the owner; false when the list went away meanwhile.
bool LmSend(LM lm, LmEvent* event);
// Inserts an empty row for the record at index (stored indices shift); its
// row, null when out of memory.
LmRowRec* LmRowInsertAt(LM lm, int32_t index, int32_t record);
// Removes the row at index; its record goes back to the owner unless the
// record was never the list's. False when the list went away.
bool LmRowRemoveAt(LM lm, int32_t index, bool release);
// The height of a cached row: the row pitch, capped at the rows area.
int32_t LmRowHeight(const LM_RECORD* lm);
// Fills the row window from first to last (modes: 0 upwards, 1 both, 2
// downwards); false when the list went away.
bool LmFill(LM lm, int32_t first, int32_t last, int32_t mode);
// Drops every unlocked row from the cache; false when the list went away.
bool LmTrim(LM lm);
void LmUnlock(LM lm);
// Asks the owner for a cell's text (event 4); false when the list went away.
bool LmRequestCell(LM lm, int32_t row, int32_t column);
