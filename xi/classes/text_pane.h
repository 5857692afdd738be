#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "xin/fonts.h"
#include "xin/window_record.h"

struct XinEvent;

// The scrolling text pane: a XIN window showing a growing list of text
// lines, each in the pane's font or one of its own, with inline switches
// between a normal and a bold face ("{b}" and "{n}"; any other "{x}" only
// ends a segment). Lines are appended at the bottom and the pane follows
// them. The pane's record is the window's application data; every live pane
// is in one process-wide list, and every operation on a window that is not
// in it does nothing. GUI thread only.

// One line of a pane. y keeps counting from the first line ever appended.
struct XiTextPaneLine {
    std::string text;
    int32_t y = 0;
    int32_t height = 0;
    CXinFont* font = nullptr; // own copy, or null for the pane's font
    int32_t leading = 0, ascent = 0, descent = 0;
};

// The pane's record, owned by the pane.
struct XiTextPane {
    int32_t maxLines = -1;    // 0 or less: no limit
    CXinFont* font = nullptr; // own copy
    int32_t leading = 1, ascent = 0, descent = 0;
    int32_t lineHeight = 0;
    int32_t charWidth = 0;
    bool frozen = false;
    std::vector<XiTextPaneLine> lines;
    int32_t visibleHeight = 0, visibleWidth = 0;
    int32_t hOffset = 0, vOffset = 0;
    int32_t contentHeight = 0;
    int32_t contentWidth = 0;
    XinWindow* parent = nullptr; // null for a top-level pane
    XinWindow* hBar = nullptr;   // a separate bar window, the pane itself (top level) or null
    XinWindow* vBar = nullptr;
    int32_t vBarWidth = 0;  // XIN metric 3
    int32_t hBarHeight = 0; // XIN metric 2
    bool closeOnRequest = false;
    bool keepWhenClosed = false;
    XinWindow* window = nullptr;
};

// Control ids of a child pane's own scroll bars.
constexpr int32_t kXiTextPaneVBarId = 501;
constexpr int32_t kXiTextPaneHBarId = 502;
constexpr int32_t kXiTextPaneMaxSegments = 20;

// A child pane inside parent at rect (parent's client coordinates), or a
// top-level document window of the main frame without parent. Null when the
// window cannot be made.
XinWindow* TextPaneCreate(const char* title, const CXinFont* font, int32_t maxLines, XinWindow* parent,
                          const XiRect& rect, bool closeOnRequest, bool hBar, bool vBar, bool keepWhenClosed);
// Appends the line in the font (copied) or, for null, the pane's font.
void TextPaneAppendLine(XinWindow* window, const char* text, const CXinFont* font);
// Takes every line out; the pane shows nothing until lines come again.
void TextPaneClear(XinWindow* window);
void TextPaneFreeze(XinWindow* window);
// Shows the first line at the top again and repaints.
void TextPaneThaw(XinWindow* window);
// Frees the pane and destroys its window, or only hides it while it is to
// be kept when closed.
void TextPaneClose(XinWindow* window);
void TextPaneDestroy(XinWindow* window);
void TextPaneSetVerticalBar(XinWindow* window, XinWindow* bar);
void TextPaneSetHorizontalBar(XinWindow* window, XinWindow* bar);
void TextPaneEventHandler(XinWindow* window, XinEvent* event);
// The record of a live pane; null for any other window.
const XiTextPane* TextPaneGet(const XinWindow* window);
// Scrolls as the scroll action code (1 line up .. 6 thumb track) asks.
void TextPaneScrollVertical(XinWindow* window, int32_t code, int32_t thumb);
void TextPaneScrollHorizontal(XinWindow* window, int32_t code, int32_t thumb);

// One run of a line in one face: its code ('n' normal, 'b' bold, another
// keeps the face) and where its characters are.
struct XiTextPaneSegment {
    char code;
    int32_t begin;
    int32_t length;
};
// The runs of a line; past the twentieth the rest of the line, markers
// included, is the last run's.
std::vector<XiTextPaneSegment> TextPaneSegments(const char* text);
