#pragma once

#include <cstdint>

#include "core/geometry.h"

struct XinWindow;
struct XinEvent;

// The list manager of XI lists, in the share the object library calls: it
// keeps the list's rectangle and attribute word, its columns (attribute,
// width, heading), its buffered rows (record, attribute, one text per
// column), the focus cell and the last scroll request, and raises the events
// of its owner through the callback. It paints and scrolls nothing yet.
// Everything lives in tree memory under the record. GUI thread only.

struct LM_RECORD;
using LM = LM_RECORD*;

// List-manager parts.
enum LmPart : int32_t { kLmList = 0, kLmRow = 1, kLmColumn = 2, kLmCell = 3, kLmHeading = 4 };
constexpr int32_t kLmHeadingRow = 1001;
constexpr int32_t kLmErrAttribPart = 20907;
constexpr int32_t kLmErrBufSizePart = 20917;

// The event record handed to the owner's callback.
struct LmEvent {
    LM lm;
    int32_t type; // 0 to 20
    int32_t row, column;
    int32_t reason;
    uint16_t flag;
    uintptr_t words[14];
};
using LmCallback = void (*)(LmEvent* event);

struct LmDef {
    void* owner; // the list object
    XiRect rect; // pixels
    uint32_t attrib;
    int32_t char_width;
    int32_t fixed_columns;
    LmCallback callback;
};

// A scroll request: lines or 1001 page up, 1002 page down, 1003 to the
// percent (or the record), 1004 to the end.
struct LmScrollRequest {
    LM lm;
    int32_t lines; // also the result word
    int32_t percent;
    uint16_t record_given;
    uint16_t flag;
    uint32_t record, color, attrib;
    uint32_t spare;
};

LM lm_create(XinWindow* window, const LmDef* def);
void lm_delete(LM lm);
void* lm_owner(LM lm);
// Inserts a column at index (clamped); its width in pixels.
void lm_create_column(LM lm, int32_t index, uint32_t attrib, int32_t width, const char* heading);
// 1 when the column went, 0 when refused (never here).
int16_t lm_delete_column(LM lm, int32_t index);
int32_t lm_get_nbr_columns(LM lm);
int32_t lm_get_nbr_recs(LM lm);
// The record of a buffered row, 0 when none.
int32_t lm_get_rec_at_row(LM lm, int32_t row);
int32_t lm_get_row_of_rec(LM lm, int32_t record);
// Inserts a row for the record at the end; its row.
int32_t lm_insert_row(LM lm, int32_t record, int32_t option);
void lm_delete_row(LM lm, int32_t row);
// The attribute word of a part; error 20907 for another part.
uint32_t lm_get_attrib(LM lm, int32_t part, int32_t index, int32_t index2);
void lm_set_attrib(LM lm, int32_t part, int32_t index, int32_t index2, uint32_t attrib, int16_t);
XiRect* lm_get_rect(LM lm, int32_t part, int32_t index, XiRect* out);
void lm_set_rect(LM lm, const XiRect* rect);
// A cell's text (row kLmHeadingRow: the heading), copied when a buffer is given.
const char* lm_get_text(LM lm, char* buffer, int32_t size, int32_t row, int32_t column, int16_t kind);
void lm_set_text(LM lm, const char* text, int32_t row, int32_t column, int16_t kind);
// A column's width in pixels.
void lm_set_column_width(LM lm, int32_t column, int32_t pixels);
int32_t lm_get_column_width(LM lm, int32_t column);
// The number of fixed columns, at most the number of columns.
void lm_set_fixed_columns(LM lm, int32_t count);
int32_t lm_get_fixed_columns(LM lm);
void lm_focus_cell_set(LM lm, int32_t row, int32_t column);
void lm_focus_cell_get(LM lm, int32_t* row, int32_t* column);
// Keeps the request as the last one and answers 0.
int32_t lm_scroll(LmScrollRequest* request);
const LmScrollRequest* lm_last_scroll(LM lm);
// Clears the pending mark (0x1000) of every buffered row.
constexpr uint32_t kLmRowPending = 0x1000;
void lm_rows_reset(LM lm);
// The search: its option and the text (at most 99 characters kept).
constexpr int32_t kLmSearchSize = 100;
void lm_set_search_option(LM lm, uint16_t option);
uint16_t lm_get_search_option(LM lm);
void lm_search(LM lm, const char* text);
const char* lm_search_text(LM lm);
// Whether a mouse button went down in the list and is not yet released.
uint16_t lm_mouse_down(LM lm);
void lm_mouse_down_set(LM lm, uint16_t down);
// The program's word of a row (part kLmRow) or a cell (kLmCell); the
// setter answers whether the word changed.
bool lm_set_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column, uintptr_t value);
uintptr_t lm_get_row_cell_word(LM lm, int32_t part, int32_t row, int32_t column);
// The list's handling of a native event: nothing here yet (0).
int32_t lm_event(void* itf, LM lm, XinEvent* event);
