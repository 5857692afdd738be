#include "xi/lib/edit_menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "xi/lib/access.h"
#include "xi/lib/interface.h"
#include "xi/lib/list_events.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_event.h"
#include "xi/list/list_manager.h"
#include "xi/text/text_editor.h"
#include "xin/app.h"
#include "xin/menu.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

constexpr uint32_t kAttrEditCommands = 0x2;
constexpr uint16_t kKeyDelete = 127;

// Cut/copy states: nothing selected, a selection in a field, a list that copies.
enum CutCopy : uint32_t { kNothing = 0, kSelection = 1, kListCopy = 2 };

XinWindow* MenuWindow(const XiItfData* d) {
    return d->menu_window ? reinterpret_cast<XinWindow*>(d->menu_window) : d->window;
}

bool HasSelection(XiObj* obj) {
    int32_t start = 0, stop = 0;
    xi_get_sel(obj, &start, &stop);
    return start != stop;
}

void Switch(XinWindow* w, int32_t tag, bool on) {
    XinWindowMenuItemEnable(w, tag, on ? 1 : 0);
}

void SwitchCutCopy(XinWindow* w, uint32_t last, uint32_t now) {
    switch (now) {
    case kNothing:
        Switch(w, kXiTagCopy, false);
        if (last == kSelection) {
            Switch(w, kXiTagCut, false);
            Switch(w, kXiTagClear, false);
        }
        break;
    case kSelection:
        if (last == kNothing)
            Switch(w, kXiTagCopy, true);
        Switch(w, kXiTagCut, true);
        Switch(w, kXiTagClear, true);
        break;
    default:
        if (last != kNothing) {
            Switch(w, kXiTagCut, false);
            Switch(w, kXiTagClear, false);
        } else {
            Switch(w, kXiTagCopy, true);
        }
        break;
    }
}

// A list copies what its selection holds: only a list that tracks a kind of
// selection (cells, rows or columns) has something to copy.
bool ListCanCopy(const XiObj* list) {
    const uint32_t kind = lm_selection_kind(XiListLm(list));
    return kind != kLmKindPlain && kind != kLmKindNone;
}

// Whether the edit commands apply to the focus object: a field by its own
// attribute word, a cell by its column's.
bool TakesEditCommands(XiObj* focus) {
    if (focus->type == XIT_FIELD)
        return (xi_get_attrib(focus) & kAttrEditCommands) != 0;
    if (focus->type == XIT_CELL && focus->parent && focus->parent->type == XIT_LIST)
        return (lm_get_attrib(XiListLm(focus->parent), kLmColumn, focus->column, 0) & kAttrEditCommands) != 0;
    return false;
}

void SendDelete(XiObj* itf) {
    XinEvent del = XinEventMake(XinEventCharacter);
    del.v.key.key = kKeyDelete;
    xi_event(XiItfDataOf(itf)->window, &del);
}

// The focus field's or cell's editor takes the text in one insert when the
// preference and the editor allow it; the owner hears of one change.
bool PasteWhole(XiObj* itf, const char* text) {
    XiItfData* d = XiItfDataOf(itf);
    XiObj* focus = d->focus;
    if (!focus || (focus->type != XIT_FIELD && focus->type != XIT_CELL) || !xi_get_pref(kXiPrefWholePaste))
        return false;
    XI_TEXT* editor = xi_text_focus_get(d->window);
    if (!editor || !editor->accepts_whole_text)
        return false;
    xi_text_insert(editor, text);
    // A cell's text is its list's, which the editor otherwise updates only
    // per typed key: the owner reading the cell must see the pasted text.
    if (focus->type == XIT_CELL)
        lm_set_text(XiListLm(focus->parent), editor->text ? editor->text : "", XiCellRow(focus), focus->column,
                    0);
    XiEvent changed{};
    changed.type = focus->type == XIT_FIELD ? kXiEventFieldChanged : kXiEventCellChanged;
    changed.obj = XiObjWord(focus);
    XiEventCallbackDispatch(itf, &changed);
    return true;
}

// Feeds the clipboard's bytes as characters; fields keep every one of them.
void Paste(XiObj* itf) {
    int32_t size = 0;
    auto* text = static_cast<unsigned char*>(XinClipboardGet(0, &size, nullptr, 0));
    if (!text)
        return;
    const std::string whole(reinterpret_cast<const char*>(text), static_cast<size_t>(std::max(size, 0)));
    if (PasteWhole(itf, whole.c_str())) {
        XinMemoryFree(text);
        return;
    }
    XiItfData* d = XiItfDataOf(itf);
    XinWindow* window = d->window;
    d->pasting = 1;
    for (int32_t i = 0; i < size && text[i]; ++i) {
        XinEvent key = XinEventMake(XinEventCharacter);
        key.v.key.key = text[i];
        xi_event(window, &key);
        if (!XiItfLive(itf))
            break;
        XinWindowUpdate(window);
    }
    if (XiItfLive(itf))
        XiItfDataOf(itf)->pasting = 0;
    XinMemoryFree(text);
}

} // namespace

void XiEditMenuUpdate() {
    XinWindow* active = XinWindowGetActive();
    XiObj* itf = active ? XiItfFromWindow(active) : nullptr;
    XiItfData* d = XiItfDataOf(itf);
    if (!d || !d->edit_menu)
        return;
    XinWindow* w = MenuWindow(d);
    bool paste = XinClipboardFormatAvailable(0) != 0;
    uint32_t cut_copy = kNothing;
    XiObj* focus = d->focus;
    if (focus && (focus->type == XIT_FIELD || focus->type == XIT_CELL)) {
        cut_copy = HasSelection(focus) ? kSelection : kNothing;
    } else if (focus && focus->type == XIT_SELF_DRAWN) {
        // A self-drawn control (a tree's field edited in place) takes the
        // command itself: Paste follows the clipboard.
    } else if (focus && focus->type == XIT_LIST && ListCanCopy(focus)) {
        cut_copy = kListCopy;
    } else {
        paste = false;
    }
    if (paste != (d->paste_state != 0)) {
        Switch(w, kXiTagPaste, paste);
        d->paste_state = paste ? 1 : 0;
    }
    if (cut_copy != d->cut_copy_state) {
        SwitchCutCopy(w, d->cut_copy_state, cut_copy);
        d->cut_copy_state = cut_copy;
    }
    if (d->undo_available != d->undo_shown) {
        Switch(w, kXiTagUndo, d->undo_available != 0);
        Switch(w, kXiTagUndo2, d->undo_available != 0);
        d->undo_shown = d->undo_available;
    }
    if (d->redo_available != d->redo_shown) {
        Switch(w, kXiTagRedo, d->redo_available != 0);
        Switch(w, kXiTagRedo2, d->redo_available != 0);
        d->redo_shown = d->redo_available;
    }
}

void XiCopySelection(XiObj* obj) {
    int32_t start = 0, stop = 0;
    xi_get_sel(obj, &start, &stop);
    const char* text = xi_get_text(obj, nullptr, 0);
    if (!text || stop <= start || static_cast<size_t>(stop) > std::strlen(text))
        return;
    XinClipboardPut(0, stop - start, text + start);
}

void XiEditMenuCommand(XiObj* itf, XinEvent* ev) {
    XiItfData* d = XiItfDataOf(itf);
    XiObj* focus = d ? d->focus : nullptr;
    if (!focus || focus->type == XIT_ITF)
        return;
    if (!TakesEditCommands(focus)) {
        if (focus->type == XIT_LIST)
            XiEditMenuUpdate();
        return;
    }
    switch (static_cast<int32_t>(ev->v.command.tag)) {
    case kXiTagCut:
        XiCopySelection(focus);
        if (HasSelection(focus))
            SendDelete(itf);
        break;
    case kXiTagCopy:
        XiCopySelection(focus);
        break;
    case kXiTagPaste:
        Paste(itf);
        break;
    case kXiTagClear:
        if (HasSelection(focus))
            SendDelete(itf);
        break;
    default:
        return;
    }
    XiEditMenuUpdate();
}
