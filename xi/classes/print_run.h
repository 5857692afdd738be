#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "xi/base/font.h"
#include "xi/classes/print_layout.h"

struct XinWindow;
struct XinPrinterRecord;
struct XinPrintSetup;
struct XiObj;
struct XiObjDef;

// The print run: one job record turned into printed pages, pages of a PDF
// file, a comma-separated text file of the list's rows, or the pages of the
// preview window. It measures the font, converts the items' form-unit
// rectangles to device units, lays the page's one list out into column
// bands and pages of rows (asking the window's row source through the
// job's event handler: XI events 19 first row, 21 next row, 24 cell, 34
// release row), and draws every item through the XIN drawing calls. Rows
// are fetched a page at a time; only the first row of each page reached is
// kept. GUI thread only.

// The print settings, one process-wide table.
constexpr int32_t kXiPrintSettingPreviewTop = 0;  // 30
constexpr int32_t kXiPrintSettingPreviewLeft = 1; // 4
constexpr int32_t kXiPrintSettingInset = 2;       // 6: inset of a field's text on each side
constexpr int32_t kXiPrintSettingRowSpacing = 3;  // 6: added twice to every row height
// 0 and no change for another index.
int32_t PrintSettingGet(int32_t index);
void PrintSettingSet(int32_t index, int32_t value);

// XIN errors of a run over a layout mistake or a window left open. They do
// not end the process: the run goes on with the first list.
constexpr int32_t kXiErrPrintSecondList = 11001;
constexpr int32_t kXiErrPrintOtherList = 11002;
constexpr int32_t kXiErrPrintWindowOpen = 11031;

// XI event types of the row source.
constexpr int32_t kXiPrintFirstRow = 19;
constexpr int32_t kXiPrintNextRow = 21;
constexpr int32_t kXiPrintCell = 24;
constexpr int32_t kXiPrintReleaseRow = 34;
// Row attribute bit of a selected row.
constexpr uint32_t kXiPrintRowSelected = 0x1000;
// Column attribute bit of a selected column.
constexpr uint32_t kXiPrintColumnSelected = 0x1000;

// One printed column of the list.
struct XiPrintColumn {
    int32_t text_size = 0;    // the column definition's text size
    int32_t text_x = 0;       // device (screen in the preview)
    int32_t width = 0;        // the same
    int32_t right_line_x = 0; // the same
    int32_t index = 0;        // in the list definition
    XiObjDef* def = nullptr;  // the column's definition in the run's copy
};

struct XiPrintCell {
    std::string text;
    uint32_t fore = 0, back = 0; // colour words; 0 none
    XiFontHandle font;           // the row source's font, or empty
};

struct XiPrintRow {
    uintptr_t id = 0;
    int32_t y = 0;       // device (screen in the preview)
    int32_t height = 0;  // the same
    int32_t print_y = 0; // printer units, for paging
    int32_t print_height = 0;
    std::vector<XiPrintCell> cells; // one per printed column
};

// One page layout (the two are one when the job has no separate first page).
struct XiPrintPageLayout {
    int32_t body_top = 0; // printer y of the first list row
    XiRect list_rect;     // printer units
    int32_t band_count = 1;
    XiRect frame; // the grid frame (screen in the preview)
    XiPrintItemRecord* list_item = nullptr;
    XiPrintItemArray* items = nullptr;
    // Column positions for this layout's list rectangle.
    std::vector<XiPrintColumn> columns;
};

// The state of one run. The preview reads and moves page, band, offsets and
// the window; everything else belongs to the run's functions.
struct XiPrintRunState {
    uint16_t preview = 0;
    uint16_t pdf = 0;
    XiPrintJobRecord* job = nullptr;
    XiObj* list = nullptr;        // the page's list, or null
    XiObjDef* list_def = nullptr; // a copy of its definition (owned)
    uint16_t selected_columns_only = 0;
    std::vector<int32_t> column_indexes;                     // the printed columns, in order
    int32_t char_width = 0, row_height = 0, line_height = 0; // printer units
    int32_t leading = 0, ascent = 0;
    int32_t page_width_fu = 0, page_height_fu = 0;
    XiRect page_rect; // printer units
    XiRect watermark_rect;
    int32_t watermark_third = 0;
    XiFontHandle watermark_font;
    int32_t h_offset = 0, v_offset = 0;            // preview scroll offsets, 0 or below
    int32_t content_width = 0, content_height = 0; // preview: the page on screen plus 80
    int32_t bar_height = 0;                        // preview button bar
    int32_t screen_char_width = 0, screen_row_height = 0;
    void (*close)(XiPrintJobRecord*) = nullptr; // preview: frees the job record
    std::vector<uintptr_t> page_starts;         // first row of each page reached
    std::vector<XiPrintRow> page_rows;          // the rows of the laid-out page
    int32_t laid_out_page = 0;                  // 0 none
    bool row_fonts_used = false;
    XinWindow* window = nullptr; // the print window while printing, the preview window while previewing
    int32_t band_first = 0, band_last = -1;
    int32_t page = 1;
    int32_t band = 1;
    uint16_t last_page = 0;
    XinPrinterRecord* printer = nullptr;
    XiPrintPageLayout other_layout;
    XiPrintPageLayout first_layout_own;
    XiPrintPageLayout* first_layout = nullptr; // &first_layout_own or &other_layout
    XiPrintPageLayout* current = nullptr;
    XiObj* button_bar = nullptr; // the preview's button interface, or null
    bool page_clip = false;      // the window's clip is the page's, set by the run since the page began
};

// A run over the job record (never null; a page without list gives a state
// without list). The record stays the caller's.
XiPrintRunState* PrintRunCreate(XiPrintJobRecord* job);
// Prints on the setup's printer, or on the default printer without one.
void PrintRunPrint(XiPrintRunState* state, XinPrintSetup* setup);
void PrintRunPdf(XiPrintRunState* state, const char* file);
void PrintRunExport(XiPrintRunState* state, const char* file);
// Releases rows, windows and memory; in the preview calls the close function.
void PrintRunFree(XiPrintRunState* state);

// For the preview. Measure answers false when the printer cannot be measured.
bool PrintRunMeasure(XiPrintRunState* state);
// Lays out the current page; false when it cannot be reached.
bool PrintRunLayOutPage(XiPrintRunState* state);
void PrintRunSelectBand(XiPrintRunState* state);
void PrintRunDrawPage(XiPrintRunState* state);
// Whether a one-line text whose ink stays inside its rectangle is drawn
// under the page's clip instead of a clip of its own (on unless set off).
// The pages look the same either way; off serves to compare the two.
void PrintRunShareClipsSet(bool share);
// Makes the layout current and places its columns.
void PrintRunUseLayout(XiPrintRunState* state, XiPrintPageLayout* layout);
// A form-unit rectangle of the page in printer units: negative values
// count back from the bottom or right edge, what stays negative becomes 0.
XiRect PrintRunConvert(const XiPrintRunState* state, XiRect rect);
int32_t PrintRunScaleX(const XiPrintRunState* state, int32_t x);
int32_t PrintRunScaleY(const XiPrintRunState* state, int32_t y);
// The page being drawn, from 1.
int32_t PrintRunCurrentPage(const XiPrintRunState* state);
// Releases the known page-start rows and forgets them.
void PrintRunReleasePageStarts(XiPrintRunState* state);

// Word wrap of text into width with font (measured in window): breaks at
// spaces, carriage returns and newlines, a word wider than the width inside
// itself; at least one character per line. The number of lines.
int32_t PrintRunWordWrap(std::string& text, int32_t width, CXinFont* font);
