#pragma once

#include <cstdint>

struct XiPrintRunState;
struct XiPrintJobRecord;
struct XinWindow;
struct XinEvent;
struct XiObj;
struct XiEvent;

// The print preview: the pages of a run in preview mode, as a white sheet
// on a grey ground in a document window of the main frame, scrollable,
// with a bar of four buttons (2 "Prev", 3 "Next", 5 "Print", 4 "Close").
// The run state is the window's application data and lives as long as the
// window; the close function frees the job record when the run is freed
// (once, whichever way the preview ends). GUI thread only.

// Button ids of the bar.
constexpr int32_t kXiPreviewPrev = 2;
constexpr int32_t kXiPreviewNext = 3;
constexpr int32_t kXiPreviewClose = 4;
constexpr int32_t kXiPreviewPrint = 5;

// Opens the preview of the run on the page and band (from 1); false when
// the page cannot be shown (the window still opens, on an empty page) or
// when no window could be made (the run is then freed).
int16_t PrintRunPreview(XiPrintRunState* state, int32_t first_page, int32_t first_band,
                        void (*close)(XiPrintJobRecord*));
// The preview window's XIN event handler and the button bar's callback.
void PrintPreviewEventHandler(XinWindow* window, XinEvent* event);
void PrintPreviewButtonHandler(XiObj* itf, XiEvent* event);
