#include "xi/text/field.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "xi/text/text_editor_internal.h"
#include "xi/base/tree_memory.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/window_ops.h"

using namespace xi_text_internal;

namespace {

constexpr uint32_t kDefaultFrameColor = 0x808080;

bool Bordered(const STX_RECORD* s) {
    return s->border_3d || s->border_2;
}
bool Visible(const STX_RECORD* s) {
    return (s->attrib & kStxVisible) != 0;
}
bool Enabled(const STX_RECORD* s) {
    return (s->attrib & kStxEnabled) != 0;
}
bool ButtonShown(const STX_RECORD* s) {
    return s->has_button && (s->button_kind == 1 || (s->button_kind == 0 && Pref(54)));
}
bool Inside(const XiRect& r, int32_t v, int32_t h) {
    return v >= r.top && v < r.bottom && h >= r.left && h < r.right;
}

XiRect Inset(const XiRect& r, int32_t d) {
    return XiRect{r.top + d, r.left + d, r.bottom - d, r.right - d};
}

// Sends one event to the owner; answers whether it was refused.
bool Notify(STX_RECORD* s, uint32_t type, STX_EVENT* event = nullptr) {
    if (!s->callback)
        return false;
    STX_EVENT local{};
    STX_EVENT& e = event ? *event : local;
    e.stx = s;
    e.owner = s;
    e.type = type;
    e.id = s->id;
    e.window = s->window;
    s->callback(&e);
    return e.refused != 0;
}

int32_t FontHeight(STX_RECORD* s) {
    if (s->font.IsEmpty())
        return 0;
    if (CXinFont* font = s->font->GetXinFont())
        XinWindowFontMap(s->window, font);
    int32_t leading = 0, ascent = 0, descent = 0;
    s->font->GetMetrics(&leading, &ascent, &descent);
    return leading + ascent + descent;
}

// The outer, text and button rectangles for an outer rectangle whose top,
// left and width are given; height 0 means one line.
void Layout(STX_RECORD* s, int32_t top, int32_t left, int32_t width, int32_t height) {
    const int32_t inset = Bordered(s) ? 3 : 2;
    const int32_t box = FontHeight(s) + 2 * inset;
    s->rect = XiRect{top, left, top + (height > 0 ? height : box), left + width};
    s->text_rect = Inset(s->rect, inset);
    s->button_rect = XiRect{};
    if (!ButtonShown(s))
        return;
    const XiRect& span = Bordered(s) ? s->text_rect : s->rect;
    const int32_t high = span.bottom - span.top;
    const int32_t wide = s->button_width >= 1 ? s->button_width : high;
    if (s->button_left) {
        s->button_rect = XiRect{span.top, s->text_rect.left, span.bottom, s->text_rect.left + wide};
        s->text_rect.left += wide;
    } else {
        s->button_rect = XiRect{span.top, s->text_rect.right - wide, span.bottom, s->text_rect.right};
        s->text_rect.right -= wide;
    }
}

void EditorOptions(STX_RECORD* s) {
    XI_TEXT* t = s->text;
    xi_text_set_right_justify(t, (s->attrib & kStxRightJustify) ? 1 : 0);
    t->password = (s->attrib & kStxPassword) ? 1 : 0;
    xi_text_scroll_bar_show(t, Visible(s) ? 1 : 0);
}

void DrawFrame(STX_RECORD* s, uint32_t colour) {
    XiDrawPen pen;
    pen.width = 1;
    pen.pattern = 1;
    pen.color = colour;
    XinWindowPenSet(s->window, &pen);
    XiDrawBrush brush;
    brush.pattern = 0;
    XinWindowBrushSet(s->window, &brush);
    XinWindowRectDraw(s->window, &s->rect);
}

void FillInside(STX_RECORD* s, uint32_t colour) {
    XiDrawPen pen;
    pen.pattern = 0;
    XinWindowPenSet(s->window, &pen);
    XiDrawBrush brush;
    brush.pattern = 1;
    brush.color = colour;
    XinWindowBrushSet(s->window, &brush);
    const XiRect inside = Inset(s->rect, 1);
    XinWindowRectDraw(s->window, &inside);
}

void Line(XinWindow* w, int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
    const XiPoint from{v1, h1}, to{v2, h2};
    XinWindowMoveTo(w, &from);
    XinWindowLineTo(w, &to);
}

void DrawBorder(STX_RECORD* s) {
    const XiRect r = Inset(s->rect, 1);
    Draw3DRect(s->window, &r, s->border_3d, static_cast<int32_t>(Pref(58)), s->border_light_color,
               s->back_color, s->border_dark_color);
    const uint32_t dark = s->border_dark_color ? s->border_dark_color : static_cast<uint32_t>(Pref(26));
    XiDrawPen pen;
    pen.pattern = 1;
    pen.color = dark;
    XinWindowPenSet(s->window, &pen);
    Line(s->window, r.top + 1, r.left + 1, r.bottom - 1, r.left + 1);
    Line(s->window, r.bottom - 2, r.left + 1, r.bottom - 2, r.right - 1);
}

void SendTab(STX_RECORD* s) {
    XinEvent tab = XinEventMake(XinEventCharacter);
    tab.v.key.key = XinKeyTab;
    SendWindowEvent(s->window, &tab);
}

// After the editor changed the text: the owner hears of it, and a full
// auto-tab field moves the focus on.
void AfterChange(STX_RECORD* s) {
    ItfMarkChanged(s->field_obj);
    Notify(s, kStxChanged);
    if (s->auto_tab && s->text && static_cast<int32_t>(std::strlen(s->text->text)) >= s->buf_size - 1)
        SendTab(s);
}

bool KeyMayChangeText(const STX_RECORD* s, uint32_t key) {
    if (s->multi_line)
        return key >= 32 || key == 8;
    if (key == XinKeyUp || key == XinKeyDown)
        return false;
    return key >= 32 || key == 8 || key == 27;
}

int32_t Character(STX_RECORD* s, XinEvent* e) {
    const uint32_t key = e->v.key.key;
    if (key == XinKeyTab || key == XinKeyBackTab || e->v.key.alt)
        return 0;
    if (KeyMayChangeText(s, key)) {
        STX_EVENT coming{};
        coming.key = key;
        coming.shift = e->v.key.shift;
        coming.control = e->v.key.control;
        coming.alt = e->v.key.alt;
        if (Notify(s, kStxKeyComing, &coming))
            return 0;
        e->v.key.key = static_cast<uint16_t>(coming.key);
    }
    uint16_t changed = 0;
    const uint16_t handled = xi_text_event(s->text, e, 0, &changed);
    if (changed)
        AfterChange(s);
    return handled;
}

int32_t MouseDown(STX_RECORD* s, XinEvent* e) {
    if (!Inside(s->rect, e->v.mouse.v, e->v.mouse.h) || !Visible(s) || !Enabled(s))
        return 0;
    s->mouse_down = 1;
    bool focused_now = false;
    if (!s->focused) {
        if (Notify(s, kStxWantsFocus)) {
            s->mouse_down = 0;
            return 1;
        }
        focused_now = s->focused != 0;
        if (!s->focused)
            s->mouse_down = 0; // the owner did not take the move
    }
    uint16_t changed = 0;
    if (s->focused)
        xi_text_event(s->text, e, focused_now ? 1 : 0, &changed);
    if (e->type == XinEventMouseDouble)
        s->mouse_down = 0;
    else if (s->text && s->focused)
        XinWindowMouseTrap(s->window, 0);
    if (changed)
        AfterChange(s);
    if (e->type == XinEventMouseDouble)
        Notify(s, kStxDoubleClick);
    return 1;
}

} // namespace

STX_RECORD* stx_create(XinWindow* window, STX_DEF* def, XiRect* button_rect) {
    assert(def != nullptr);
    void* memory = xi_tree_alloc(sizeof(STX_RECORD), def->parent);
    if (!memory)
        return nullptr;
    auto* s = new (memory) STX_RECORD();
    s->id = def->id;
    s->window = window;
    s->attrib = def->attrib;
    s->font = def->font;
    s->back_color = def->back_color;
    s->fore_color = def->fore_color;
    s->disabled_fore_color = def->disabled_fore_color;
    s->disabled_back_color = def->disabled_back_color;
    s->active_fore_color = def->active_fore_color;
    s->active_back_color = def->active_back_color;
    s->border_light_color = def->border_light_color;
    s->border_dark_color = def->border_dark_color;
    s->callback = def->callback;
    s->buf_size = def->buf_size;
    s->field_obj = def->field_obj;
    s->border_3d = def->border_3d;
    s->border_2 = def->border_2;
    s->auto_tab = def->auto_tab;
    s->editor_scroll_bar = def->editor_scroll_bar;
    s->editor_flag2 = def->editor_flag2;
    s->editor_flag3 = def->editor_flag3;
    s->xi_obj = def->xi_obj;
    s->has_button = def->has_button;
    s->button_left = def->button_left;
    s->button_kind = def->button_kind;
    s->button_width = def->button_width;
    s->editor_word1 = def->editor_word1;
    s->editor_word2 = def->editor_word2;

    const int32_t inset = Bordered(s) ? 3 : 2;
    int32_t top = def->top, left = def->left, height = def->pixel_height > 0 ? def->pixel_height + 2 : 0;
    int32_t width = def->width + 2 * inset;
    const XiRect& fu = def->form_rect;
    const bool has_form_rect = fu.top || fu.left || fu.bottom || fu.right;
    if (has_form_rect) {
        XiRect px = fu;
        FormToPixels(window, &px.top, &px.left);
        FormToPixels(window, &px.bottom, &px.right);
        top = px.top;
        left = px.left;
        if (fu.bottom - fu.top > 8) {
            // A multi-line rectangle is the field's whole place.
            height = px.bottom - px.top;
            width = px.right - px.left;
            s->multi_line = 1;
        }
    }
    Layout(s, top, left, width, height);
    if (!has_form_rect)
        s->multi_line = (s->rect.bottom - s->rect.top) > FontHeight(s) + 2 * inset ? 1 : 0;

    s->text = xi_text_create(window, s->text_rect.right - s->text_rect.left, s->font, s, s->multi_line, 0, 0);
    if (!s->text) {
        s->~STX_RECORD();
        xi_tree_free(s);
        return nullptr;
    }
    s->text->owner = s->xi_obj;
    s->text->itf = ItfOf(s->xi_obj);
    s->text->has_scroll_bar = s->multi_line && s->editor_scroll_bar ? 1 : 0;
    s->text->enter_new_line = s->editor_flag2;
    EditorOptions(s);
    xi_text_set_rect(s->text, &s->text_rect);
    stx_set_colors(s);
    xi_text_set_buf_size(s->text, s->buf_size);
    xi_text_set(s->text, "");
    if (button_rect)
        *button_rect = s->button_rect;
    def->button_rect = s->button_rect;
    return s;
}

void stx_set_rect(XinWindow* window, STX_RECORD* s, const XiRect* rect, XiRect* button_rect) {
    assert(s != nullptr);
    const bool was_focused = s->focused != 0;
    if (was_focused)
        stx_focus_set(s, 0);
    s->window = window;
    Layout(s, rect->top, rect->left, rect->right - rect->left, rect->bottom - rect->top);
    xi_text_set_rect(s->text, &s->text_rect);
    if (button_rect)
        *button_rect = s->button_rect;
    if (was_focused)
        stx_focus_set(s, 1);
}

void stx_delete(STX_RECORD* s) {
    if (!s)
        return;
    if (s->focused)
        stx_focus_set(s, 0);
    xi_text_destroy(s->text);
    s->text = nullptr;
    if (s->window)
        XinWindowRectInvalidate(s->window, &s->rect);
    s->~STX_RECORD();
    xi_tree_free(s);
}

void stx_set_colors(STX_RECORD* s) {
    XI_TEXT* t = s->text;
    if (!t)
        return;
    if (s->focused && (s->active_fore_color != s->fore_color || s->active_back_color != s->back_color)) {
        t->fore_color = s->active_fore_color;
        t->back_color = s->active_back_color;
    } else if (Enabled(s)) {
        t->fore_color = s->fore_color;
        t->back_color = s->back_color;
    } else {
        t->fore_color = s->disabled_fore_color;
        t->back_color = s->disabled_back_color;
    }
    t->current_fore = t->fore_color;
    t->current_back = t->back_color;
}

void stx_draw(STX_RECORD* s, uint16_t /*update_only*/) {
    if (!s->window || !RectNeedsPaint(s->window, &s->rect))
        return;
    // Every call below takes the window's drawing for itself, or joins the
    // paint or drawing already open.
    if (Visible(s)) {
        if (s->attrib & kStxFrame) {
            const uint32_t frame = !(s->attrib & kStxFocusFrame) ? s->fore_color
                                   : s->focused                  ? s->active_fore_color
                                                : ItfFrameColor(s->xi_obj, kDefaultFrameColor);
            DrawFrame(s, frame);
        }
        if (!Bordered(s))
            FillInside(s, s->focused ? s->active_back_color : s->back_color);
        else
            DrawBorder(s);
        xi_text_set_rect(s->text, &s->text_rect);
        xi_text_draw(s->text, 0, 0, 1);
        if (ButtonShown(s))
            DrawFieldButton(s->xi_obj);
    }
}

int32_t stx_event(STX_RECORD* s, XinEvent* e) {
    switch (e->type) {
    case XinEventUpdate:
        if (Visible(s))
            stx_draw(s, 0);
        return 0;
    case XinEventMouseDown:
    case XinEventMouseDouble:
        return MouseDown(s, e);
    case XinEventMouseUp:
        if (s->focused) {
            xi_text_event(s->text, e, 0, nullptr);
            XinWindowMouseRelease();
            s->mouse_down = 0;
        }
        return 1;
    case XinEventMouseMove:
        if (s->focused)
            xi_text_event(s->text, e, 0, nullptr);
        return Visible(s) && Enabled(s) && Inside(s->text_rect, e->v.mouse.v, e->v.mouse.h) ? 1 : 0;
    case XinEventCharacter:
        return Character(s, e);
    case XinEventMenuCommand: {
        uint16_t changed = 0;
        const uint16_t handled = xi_text_event(s->text, e, 0, &changed);
        if (changed)
            AfterChange(s);
        return handled;
    }
    case XinEventTimer:
        xi_text_event(s->text, e, 0, nullptr);
        return 0;
    case XinEventDestroy:
    case XinEventResize:
    case XinEventDragEnter:
    case XinEventDragOver:
    case XinEventDrop:
    case XinEventDragLeave:
        return 0;
    default:
        return 1;
    }
}

void stx_focus_set(STX_RECORD* s, uint16_t on) {
    if ((on != 0) == (s->focused != 0)) {
        XinError(kXinErrorFocusState, 1, 0);
        return;
    }
    XI_TEXT* t = s->text;
    if (!on) {
        s->focused = 0;
        stx_set_colors(s);
        xi_text_edit_stop(t, 0);
        stx_draw(s, 0);
        return;
    }
    if (XI_TEXT* other = FocusEditor(s->window); other && other != t && other->editing)
        xi_text_edit_stop(other, 0);
    s->focused = 1;
    stx_set_colors(s);
    stx_draw(s, 0);
    xi_text_edit_start(t);
    const bool select_all = s->mouse_down
                                ? (s->attrib & kStxSelectAll) && ((s->attrib & kStxSelectOnClick) || Pref(6))
                                : (s->attrib & kStxSelectAll) != 0;
    const int32_t anchor = t->right_justified ? 32767 : 0;
    if (select_all)
        xi_text_selection_set(t, 0, 32767, anchor, 1, 1, 1);
    else if (!s->mouse_down)
        xi_text_selection_set(t, 0, 0, 0, 1, 1, 1);
}

uint32_t stx_get_attrib(const STX_RECORD* s) {
    assert(s != nullptr);
    return s->attrib;
}

void stx_set_attrib(STX_RECORD* s, uint32_t attrib) {
    const uint32_t watched = kStxEnabled | kStxRightJustify | kStxVisible | kStxPassword;
    const bool repaint = ((s->attrib ^ attrib) & watched) != 0;
    s->attrib = attrib;
    if (!s->focused)
        stx_set_colors(s);
    EditorOptions(s);
    if (repaint && s->window)
        XinWindowRectInvalidate(s->window, &s->rect);
}

void stx_get_rect(const STX_RECORD* s, XiRect* out) {
    assert(s != nullptr);
    *out = s->rect;
}

const char* stx_get_text(STX_RECORD* s, char* buffer, int32_t size) {
    assert(s != nullptr);
    const char* text = s->text && s->text->text ? s->text->text : "";
    if (buffer && size > 0) {
        const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return text;
}

void stx_set_text(STX_RECORD* s, const char* text) {
    xi_text_set(s->text, text);
    if (Visible(s) && s->window && !DrawingDeferred(s->window)) {
        DrawSuspend(s->window);
        xi_text_draw(s->text, 0, 0, 1);
        DrawResume(s->window);
    }
}

void stx_get_selection(const STX_RECORD* s, int32_t* start, int32_t* end) {
    assert(s != nullptr);
    xi_text_selection_get(s->text, start, end);
}

void stx_set_selection(STX_RECORD* s, int32_t start, int32_t end) {
    assert(s != nullptr);
    if (!s->focused)
        stx_focus_set(s, 1);
    xi_text_selection_set(s->text, start, end, start, 1, 1, 1);
}

void stx_set_buf_size(STX_RECORD* s, int32_t size) {
    assert(s != nullptr);
    s->buf_size = static_cast<uint16_t>(size);
    xi_text_set_buf_size(s->text, size);
}

void stx_set_font(STX_RECORD* s, const XiFontHandle& font) {
    assert(s != nullptr);
    s->font = font;
    xi_text_set_font(s->text, font);
}

XI_TEXT* stx_get_text_editor(const STX_RECORD* s) {
    assert(s != nullptr);
    return s->text;
}
XiObj* stx_get_field_obj(const STX_RECORD* s) {
    assert(s != nullptr);
    return s->field_obj;
}
uint16_t stx_get_editor_flag(const STX_RECORD* s) {
    assert(s != nullptr);
    return s->editor_flag3;
}
