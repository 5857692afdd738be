#pragma once

#include <string>
#include <vector>

#include "xi/text/text_editor.h"

// What the editor's own files share: measuring, the line helpers, the saved
// state of the edit in progress and the calls into the rest of the library.
// Those calls are declared here and defined by the XI library above this
// folder (xi/lib/text_lib_calls.cpp): the editor includes nothing of it.

namespace xi_text_internal {

// The copy of an editor taken before a key, scroll-bar, wheel or paste
// event and compared against while drawing; at most one exists.
struct SavedState {
    bool present = false;
    std::string text;
    XiFontHandle font;
    std::vector<XiTextLine> lines;
    int32_t sel_start = 0, sel_end = 0, anchor = 0;
    int32_t first_line = 0, scrolled_chars = 0;
    uint16_t password = 0;
};
SavedState& Saved();
void SaveState(const XI_TEXT* text);
void FreeState();

int32_t Length(const XI_TEXT* text);
void MapFont(XI_TEXT* text);
void Measure(XI_TEXT* text); // leading, ascent, descent, line height
// Pixel width of count characters from offset (as '#' for a password editor).
int32_t Width(const XI_TEXT* text, int32_t offset, int32_t count);
int32_t WidthOf(const XI_TEXT* text, const char* chars, int32_t count);
int32_t AverageCharWidth(const XI_TEXT* text);

int32_t LineOf(const XI_TEXT* text, int32_t offset);
// The line's characters up to the next line's start (or the text end).
int32_t LineLength(const XI_TEXT* text, int32_t line);
// Offset of the caret: the end of the selection that is not the anchor.
int32_t CaretOffset(const XI_TEXT* text);
void MarkLines(XI_TEXT* text);
int32_t Reserve(XI_TEXT* text, int32_t wanted, bool force);
void RevertRefresh(XI_TEXT* text);
void ClampSelection(XI_TEXT* text);
int32_t ScrollBarWidth(XI_TEXT* text);

// View operations (drawing, caret, scrolling).
void CaretShow(XI_TEXT* text);
void CaretHide(XI_TEXT* text);
void ScrollToCaretV(XI_TEXT* text);
void ScrollToCaretH(XI_TEXT* text);
void ScrollBarUpdate(XI_TEXT* text, bool force);
void ScrollLines(XI_TEXT* text, int32_t n);
uint16_t ScrollBarEvent(XI_TEXT* text, const XinEvent* event);
uint16_t WheelEvent(XI_TEXT* text, const XinEvent* event);
void DrawBracketed(XI_TEXT* text);

// The rest of the library, as the editor needs it.
intptr_t Pref(int32_t index);
uint32_t OwnerAttrib(XiObj* owner);
bool ItfClosing(XiObj* itf);
void ClipSet(XinWindow* window, const XiRect* rect);
void DrawTextAt(XinWindow* window, const XiFontHandle& font, int32_t h, int32_t v, const char* chars,
                int32_t length);
void RectDraw(XinWindow* window, const XiRect* rect);
void RectScroll(XinWindow* window, const XiRect* rect, int32_t dh, int32_t dv);
void DrawSuspend(XinWindow* window);
void DrawResume(XinWindow* window);
void CaretOn(XinWindow* window, int32_t h, int32_t v, int32_t height, const XiRect* clip);
void CaretOff(XinWindow* window);
void ScrollObjSet(XiObj* owner);
XI_TEXT* FocusEditor(XinWindow* window);

} // namespace xi_text_internal

namespace xi_text_internal {

// The field manager's calls into the rest of the library.
void FormToPixels(XinWindow* window, int32_t* v, int32_t* h);
XiObj* ItfOf(XiObj* object);
void ItfMarkChanged(XiObj* field_obj);
uint32_t ItfFrameColor(XiObj* object, uint32_t fallback);
void Draw3DRect(XinWindow* window, const XiRect* rect, uint16_t sunken, int32_t bevel, uint32_t light,
                uint32_t face, uint32_t shadow);
void DrawFieldButton(XiObj* field);
bool RectNeedsPaint(XinWindow* window, const XiRect* rect);
bool DrawingDeferred(XinWindow* window);
// Hands the event to the window's own handler (the XI event entry of an interface window).
void SendWindowEvent(XinWindow* window, XinEvent* event);

} // namespace xi_text_internal
