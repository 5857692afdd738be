/*
 * Ties a field object to its STX editor. Creation fills an STX_DEF from the field's definition,
 * its interface and the preferences; afterwards the editor reports through FieldCallback, which
 * passes events to the interface. The editor may settle on another rectangle than the one asked
 * for, so creation and relayout copy its own back into f->rect. A null f->stx means the field has
 * no editor.
 */
#include "xi/lib/object_events.h"

#include <algorithm>
#include <cassert>

#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/preferences.h"
#include "xi/text/field.h"

namespace {

constexpr uint16_t kDefaultBufSize = 256;
constexpr int32_t kXiErrUnknownFieldEvent = 20008; // "XI: unknown STX callback"

// What a field's editor reports becomes an event of the field's interface:
// a key about to change the text (the callback may change or refuse it), a
// changed text, a double click; a wish for the focus moves it.
void FieldCallback(STX_EVENT* event) {
    XiObj* field = stx_get_field_obj(event->stx);
    if (!field)
        return;
    XiEvent e{};
    e.obj = XiObjWord(field);
    switch (event->type) {
    case kStxKeyComing:
        e.type = kXiEventFieldKey;
        e.v.key.key = static_cast<int32_t>(event->key);
        e.v.key.shift = event->shift;
        e.v.key.control = event->control;
        e.v.key.alt = event->alt;
        e.v.key.fourth = event->spare;
        XiEventCallbackDispatch(field->itf, &e);
        // The interface's callback works on the copy in e, so a changed key and a refusal must be
        // carried back for the editor to see them.
        event->key = static_cast<uint32_t>(e.v.key.key);
        event->refused = e.refused;
        break;
    case kStxChanged:
        e.type = kXiEventFieldChanged;
        XiEventCallbackDispatch(field->itf, &e);
        break;
    case kStxDoubleClick:
        e.type = kXiEventFieldActivate;
        XiEventCallbackDispatch(field->itf, &e);
        break;
    case kStxWantsFocus:
        // The answer is inverted: a focus move that succeeds is reported as not refused.
        event->refused = xi_focus_move(field, 1, 1, 0, 3) ? 0 : 1;
        break;
    default:
        XiLibError(kXiErrUnknownFieldEvent);
        break;
    }
}

} // namespace

void XiFieldEditorCreate(XiObj* field, const XiFieldDef* def) {
    auto* f = static_cast<XiFieldData*>(field->data);
    XinWindow* window = XiObjWindow(field);
    // Without a window no editor is made, and f->rect stays as it was.
    if (!window)
        return;
    STX_DEF sd{};
    sd.id = static_cast<uint32_t>(field->cid);
    sd.top = f->rect.top;
    sd.left = f->rect.left;
    sd.width = f->rect.right - f->rect.left;
    sd.attrib = def->attrib;
    sd.buf_size = def->buf_size ? def->buf_size : kDefaultBufSize;
    // The definition's font comes first, then the interface's; with neither, sd.font stays unset.
    if (def->font.IsSet())
        sd.font = def->font;
    else if (const XiItfData* d = XiItfDataOf(field->itf))
        sd.font = d->font;
    sd.fore_color = def->fore_color;
    // 0 means "not given" and becomes white, so a definition cannot ask for a background of 0. The
    // same holds for the colours passed through given.
    sd.back_color = def->back_color ? def->back_color : 0xFFFFFF;
    // Colours the definition leaves at 0 follow the field's own and the preferences.
    auto given = [](uint32_t c, uint32_t otherwise) { return c ? c : otherwise; };
    // fore_color and back_color must be set by now, as they are the fallbacks for the active and
    // disabled colours.
    sd.active_fore_color = given(def->active_fore_color, sd.fore_color);
    sd.active_back_color = given(def->active_back_color, sd.back_color);
    sd.disabled_fore_color =
        given(def->disabled_fore_color, static_cast<uint32_t>(xi_get_pref(kXiPrefDisabledText)));
    sd.disabled_back_color = given(def->disabled_back_color, sd.back_color);
    sd.border_light_color =
        given(def->border_light_color, static_cast<uint32_t>(xi_get_pref(kXiPrefHighlight)));
    sd.border_dark_color = given(def->border_dark_color, static_cast<uint32_t>(xi_get_pref(kXiPrefShadow)));
    sd.callback = FieldCallback;
    sd.field_obj = field;
    sd.xi_obj = field;
    sd.parent = field;
    sd.border_3d = def->border_3d;
    sd.border_2 = def->border_2;
    // The definition's rectangle makes a multi-line field of its height; its
    // editor settings and pixel height go with it.
    sd.form_rect = def->rect;
    sd.pixel_height = def->pix_height;
    sd.editor_scroll_bar = def->editor_scroll_bar;
    sd.editor_flag2 = def->enter_in_field;
    sd.has_button = def->has_button;
    sd.button_left = def->button_left;
    sd.button_kind = def->button_kind;
    sd.button_width = def->button_width;
    sd.auto_tab = def->auto_tab;
    XiRect button{};
    f->stx = stx_create(window, &sd, &button);
    if (f->stx)
        f->rect = f->stx->rect;
}

void XiFieldEditorDelete(XiObj* field, bool window_dying) {
    assert(field != nullptr);
    auto* f = static_cast<XiFieldData*>(field->data);
    if (!f->stx)
        return;
    if (window_dying)
        f->stx->window = nullptr; // nothing left to redraw
    if (window_dying && f->stx->focused)
        f->stx->focused = 0;
    // The window and focus changes above have to come before this call, which ends the editor's
    // life. Clearing f->stx afterwards makes a second call return early.
    stx_delete(f->stx);
    f->stx = nullptr;
}

void XiFieldEditorRelayout(XiObj* field) {
    auto* f = static_cast<XiFieldData*>(field->data);
    // The rectangle is recomputed even for a field without an editor, so xi_get_rect stays right
    // for it.
    f->rect = f->fu_rect;
    XiFuToPixelsRect(field->itf, &f->rect);
    if (!f->stx)
        return;
    // The font goes in before the rectangle, so the editor already has the new font when it is
    // placed.
    if (const XiItfData* d = XiItfDataOf(field->itf))
        stx_set_font(f->stx, d->font);
    XiRect button{};
    stx_set_rect(XiObjWindow(field), f->stx, &f->rect, &button);
    f->rect = f->stx->rect;
}

void XiFieldButtonRect(int32_t cw, int32_t ch, int32_t bh, bool inside, bool text_moves, int32_t button_width,
                       int32_t spacing, XiRect* field, XiRect* button) {
    if (cw <= 0)
        return;
    // For a cell 8 wide and 16 high with the default width, bw is 16 * 83 / 100 = 13, g is 2 and
    // step is 23 / 8 * 8 = 16. A given width is raised to at least 6 and is already in pixels, so
    // only the default is scaled by cw below.
    int32_t bw = button_width > 0 ? std::max(button_width, 6) : (ch * 8 / cw) * 83 / 100;
    const int32_t g = bw / 6;
    int32_t step = (bw + g + 8) / 8 * 8;
    if (button_width <= 0)
        bw = bw * cw / 8;
    step = step * cw / 8;
    const int32_t width = field->right - field->left;
    button->top = field->top;
    button->bottom = field->top + bh;
    if (inside) {
        button->left = field->left;
        button->right = button->left + bw;
        // Only the field's left edge moves, so the text area becomes narrower. With the numbers
        // above and no spacing, it moves by 16.
        if (text_moves)
            field->left = spacing ? button->right + spacing : field->left + step;
        return;
    }
    const int32_t x = field->left + width;
    if (spacing) {
        button->left = x + spacing;
        button->right = button->left + bw;
        return;
    }
    // The button's right edge stands on the next whole character past the step.
    button->right = ((x + step) * 8 / cw / 8 + 1) * 8 * cw / 8;
    button->left = button->right - bw;
}
