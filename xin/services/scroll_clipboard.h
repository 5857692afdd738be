#pragma once

#include <cstdint>

#include "xin/window_record.h"

// The scroll bars of XIN windows (their own bars, or the control of a
// scroll-bar record), the clipboard in the XIN formats (0 text, 1 bitmap,
// 2 the program's own data), system colours and metrics by XIN index, and
// the wildcard match. The XI side counts a page inclusively: the page it
// gives and gets is one less than the native page. GUI thread only.

int32_t XinScrollBarPositionGet(XinWindow* w, int16_t vertical);
// The previous position.
int32_t XinScrollBarPositionSet(XinWindow* w, int16_t vertical, int32_t position);
void XinScrollBarRangeGet(XinWindow* w, int16_t vertical, int32_t* minimum, int32_t* maximum);
int32_t XinScrollBarPageGet(XinWindow* w, int16_t vertical);
// An idle bar (everything visible) stays shown, disabled.
void XinScrollBarDataSet(XinWindow* w, int16_t vertical, int32_t minimum, int32_t maximum, int32_t page,
                         int32_t position);

int16_t XinClipboardFormatAvailable(int32_t format);
// Answers whether a bitmap of image_size bytes may be read (non-zero: go on).
using XinClipboardBitmapCheck = int32_t (*)(const int32_t record[2]);
// Text: a new XIN memory block (size = its length); bitmap: a CBitmap; else null.
void* XinClipboardGet(int32_t format, int32_t* size, XinClipboardBitmapCheck callback, int32_t argument);
// Empties the clipboard and puts text (format 0: size bytes, a zero added
// when the last is none) or a bitmap (format 1: data is a CBitmap, put as a
// packed DIB); nothing when size is 0 or less. The result of closing it.
int32_t XinClipboardPut(int32_t format, int32_t size, const void* data);

uint32_t XinColorSystemGet(int32_t index);
int32_t XinMetricGet(int32_t index);
int16_t XinWildcardMatch(const char* text, const char* pattern, int16_t case_sensitive);
