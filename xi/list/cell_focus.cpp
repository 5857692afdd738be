// The focus cell of a list and its text editor. The focus is live (its
// editor edits), restored with its column scrolled out, off the screen, or
// parked: its text, selection and first line saved and its row known by its
// record, so that it survives any change of the row cache. The row of the
// focus cell carries one lock while the list holds the focus.

#include <algorithm>
#include <cassert>
#include <cstring>

#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xi/text/text_editor.h"
#include "xi/text/text_editor_internal.h"
#include "xin/app.h"
#include "xin/geometry.h"

namespace {

// The editor's own buffer; it grows as text is typed.
constexpr int32_t kEditorBuffer = kLmCellRequestSize;
// Select-all, as an end beyond any text.
constexpr int32_t kSelectAll = 32767;
constexpr uint32_t kSelectOnEntry = 0x4;
constexpr uint32_t kReadOnly = 0x100;
constexpr uint32_t kRightJustified = 0x10;

// The editor's place: the cell inside its margins, less a left or right
// button the cell shows.
XiRect TextRect(LM lm) {
    XiRect r{};
    lm_get_cell_rect(&r, lm, lm->focus_row, lm->focus_column, true, true);
    const uint32_t kind = lm_cell_button(lm, lm->focus_row, lm->focus_column);
    if (kind == 1 || kind == 2) {
        const XiRect button = LmCellButtonRect(lm, lm->focus_row, lm->focus_column, kind);
        if (kind == 1)
            r.left = std::max(r.left, button.right + lm->margin);
        else
            r.right = std::min(r.right, button.left - lm->margin);
    }
    return r;
}

bool InView(const LM_RECORD* lm, int32_t row) {
    return lm->first >= 0 && row >= lm->first && row <= lm->last_full;
}

bool ColumnInView(const LM_RECORD* lm, int32_t column) {
    return column < lm->fixed_columns ||
           (column >= lm->first_hscroll_column && column <= lm->last_hscroll_column);
}

XI_TEXT* Editor(LM lm) {
    if (!lm->editor) {
        const uint16_t wraps =
            LmColumnOk(lm, lm->focus_column) && lm->columns[lm->focus_column].settings.multi_line ? 1 : 0;
        lm->editor = xi_text_create(lm->window, 0, lm->font, lm, wraps, 31000, 0);
        if (!lm->editor)
            return nullptr;
        lm->editor->owner = static_cast<XiObj*>(lm->owner);
        lm->editor->growable = 1;
        xi_text_set_buf_size(lm->editor, kEditorBuffer);
    }
    return lm->editor;
}

void InvalidateFocusCell(LM lm) {
    if ((lm->attrib & kLmListVisible) && InView(lm, lm->focus_row))
        LmInvalidate(lm, TextRect(lm));
}

// The editor's text goes into the cell, where painting and the program read it.
void StoreInCell(LM lm) {
    if (lm->editor && LmRowOk(lm, lm->focus_row) && LmColumnOk(lm, lm->focus_column))
        lm_set_text(lm, lm->editor->text ? lm->editor->text : "", lm->focus_row, lm->focus_column, 0);
}

void SaveText(LM lm, const char* text) {
    const auto n = static_cast<uint32_t>(std::strlen(text));
    XiTreeFree(lm->saved_text);
    lm->saved_text = static_cast<char*>(XiTreeAlloc(n + 1, lm));
    if (lm->saved_text)
        std::memcpy(lm->saved_text, text, n + 1);
}

// The editor writes in the focus cell's own font, else the list's.
void EditorFont(LM lm, XI_TEXT* editor) {
    const LmCellLook* looks = LmRowOk(lm, lm->focus_row) ? lm->rows[lm->focus_row].cells : nullptr;
    const uint32_t own = looks && LmColumnOk(lm, lm->focus_column) ? looks[lm->focus_column].font : 0;
    const XiFontHandle& font = own ? lm->cell_fonts[own - 1] : lm->font;
    if (!editor->font.SameObject(font))
        xi_text_set_font(editor, font);
}

// Makes the editor live in the focus cell: the saved state when restoring,
// else the cell's text with the selection the way the focus came.
void GoLive(LM lm, bool restoring) {
    // A wrapped column edits in a multi-line editor, the others in a one-line one.
    const uint16_t wraps =
        LmColumnOk(lm, lm->focus_column) ? lm->columns[lm->focus_column].settings.multi_line : 0;
    if (lm->editor && lm->editor->multi_line != (wraps ? 1 : 0)) {
        xi_text_destroy(lm->editor);
        lm->editor = nullptr;
    }
    XI_TEXT* editor = Editor(lm);
    if (!editor)
        return;
    const XiRect rect = TextRect(lm);
    editor->clip = lm->rows_rect;
    EditorFont(lm, editor);
    xi_text_set_rect(editor, &rect);
    const uint32_t column = lm->columns[lm->focus_column].attrib;
    // A column of a size takes that many characters, unless its editor may
    // grow; one without a size takes what a cell request can carry.
    const LmColumnSettings& settings = lm->columns[lm->focus_column].settings;
    const bool sized = settings.buf_size > 0;
    editor->growable = !sized || settings.growable_buffer ? 1 : 0;
    xi_text_set_buf_size(editor, sized ? settings.buf_size : kEditorBuffer);
    xi_text_set_right_justify(editor, (column & kRightJustified) ? 1 : 0);
    editor->password = (column & kLmColumnPassword) ? 1 : 0;
    editor->read_only = (column & kReadOnly) ? 1 : 0;
    editor->enter_new_line = settings.enter_in_cell;
    editor->fore_color = lm->fore_color;
    editor->back_color = lm->back_color;
    lm->parked_record = 0;
    if (restoring) {
        xi_text_set_text_width(editor, lm->saved_text ? lm->saved_text : "", -1, 1);
        xi_text_edit_start(editor);
        xi_text_selection_set(editor, lm->saved_start, lm->saved_end, lm->saved_anchor, 1, 1, 1);
        if (editor->multi_line && lm->saved_first_line >= 0)
            xi_text_set_first_line(editor, lm->saved_first_line);
    } else {
        const char* text = lm_get_text(lm, nullptr, 0, lm->focus_row, lm->focus_column, 0);
        if (!LmLive(lm))
            return;
        EditorFont(lm, editor); // the owner's answer may have given the cell a font
        xi_text_set(editor, text ? text : "");
        const bool all = lm->mouse_focus_pending ? ((column & kReadOnly) && (column & kSelectOnEntry)) ||
                                                       ((column & kSelectOnEntry) && LmPref(6))
                                                 : (column & kSelectOnEntry) != 0;
        xi_text_edit_start(editor);
        if (all) {
            xi_text_selection_set(editor, 0, kSelectAll, 0, 1, 1, 1);
        } else {
            const int32_t at =
                (column & kRightJustified) ? static_cast<int32_t>(std::strlen(editor->text)) : 0;
            xi_text_selection_set(editor, at, at, at, 1, 1, 1);
        }
    }
    lm->focus_state = kLmFocusLive;
    InvalidateFocusCell(lm);
}

} // namespace

void LmFocusPark(LM lm) {
    if (lm->focus_state != kLmFocusLive || !LmRowOk(lm, lm->focus_row))
        return;
    XI_TEXT* editor = lm->editor;
    lm->focus_state = kLmFocusParked;
    lm->parked_record = lm->rows[lm->focus_row].record;
    if (!editor || !editor->editing)
        return;
    int32_t start = 0, end = 0, anchor = 0;
    xi_text_selection_get(editor, &start, &end, &anchor);
    if (anchor != start && anchor != end)
        XinError(kXiErrorTextAnchor, 1, 0);
    SaveText(lm, editor->text ? editor->text : "");
    StoreInCell(lm);
    lm->saved_start = start;
    lm->saved_end = end;
    lm->saved_anchor = anchor;
    lm->saved_first_line = editor->first_line;
    xi_text_edit_stop(editor, 1);
    InvalidateFocusCell(lm);
}

void LmFocusRestore(LM lm) {
    if (!lm->has_focus || lm->focus_state == kLmFocusNone || lm->focus_state == kLmFocusLive)
        return;
    const int32_t row = lm_get_row_of_rec(lm, lm->parked_record);
    if (row < 0)
        return;
    lm->focus_row = row;
    if (lm->focus_column >= lm->fixed_columns && !ColumnInView(lm, lm->focus_column)) {
        lm->focus_state = InView(lm, row) ? kLmFocusRestored : kLmFocusOffScreen;
        return;
    }
    if (!InView(lm, row)) {
        lm->focus_state = kLmFocusOffScreen;
        return;
    }
    GoLive(lm, true);
}

namespace {

// The row's buttons that show only with the focus appear or go with it.
void InvalidateFocusButtons(LM lm, int32_t row) {
    if (!LmRowOk(lm, row) || !lm->rows[row].cells || !(lm->attrib & kLmListVisible))
        return;
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        const LmCellLook& look = lm->rows[row].cells[c];
        if (look.focus_only && look.button && look.button != 3) {
            XiRect r{};
            LmInvalidate(lm, *lm_get_rect(lm, kLmRow, row, &r)); // the button and the text beside it
            return;
        }
    }
}

// A cell of an auto-tab column whose text has filled its size sends the
// window a Tab, so that the edit moves on to the next cell. False when the
// list went away meanwhile.
bool AutoTab(LM lm) {
    if (!LmColumnOk(lm, lm->focus_column) || !lm->editor || !lm->editor->text)
        return true;
    const LmColumnSettings& settings = lm->columns[lm->focus_column].settings;
    if (!settings.auto_tab || settings.buf_size <= 0 ||
        static_cast<int32_t>(std::strlen(lm->editor->text)) < settings.buf_size - 1)
        return true;
    XinEvent tab = XinEventMake(XinEventCharacter);
    tab.v.key.key = XinKeyTab;
    xi_text_internal::SendWindowEvent(lm->window, &tab);
    return LmLive(lm);
}

} // namespace

void lm_focus_cell_set(LM lm, int32_t row, int32_t column) {
    if (!lm)
        return;
    if (lm->has_focus && lm->focus_row == row && lm->focus_column == column &&
        lm->focus_state == kLmFocusLive)
        return;
    if (lm->has_focus)
        lm_focus_lose(lm);
    if (!LmRowOk(lm, row) || !LmColumnOk(lm, column)) {
        // No such cached cell: the focus is noted where it was asked.
        lm->focus_row = row;
        lm->focus_column = column;
        return;
    }
    lm->has_focus = 1;
    lm->focus_row = row;
    lm->focus_column = column;
    InvalidateFocusButtons(lm, row);
    ++lm->rows[row].locks;
    lm->parked_record = lm->rows[row].record;
    // A cell out of view waits, off the screen, until its row or column comes back.
    if (InView(lm, row) && ColumnInView(lm, column)) {
        GoLive(lm, false);
    } else {
        lm->focus_state = InView(lm, row) ? kLmFocusRestored : kLmFocusOffScreen;
        const char* text = lm_get_text(lm, nullptr, 0, row, column, 0);
        if (!LmLive(lm))
            return;
        SaveText(lm, text ? text : "");
        lm->saved_start = lm->saved_end = lm->saved_anchor = 0;
        lm->saved_first_line = -1;
    }
}

void lm_focus_lose(LM lm) {
    if (!lm || !lm->has_focus)
        return;
    if (lm->focus_state == kLmFocusLive && lm->editor) {
        StoreInCell(lm);
        xi_text_edit_stop(lm->editor, 0);
        InvalidateFocusCell(lm);
    } else if (lm->focus_state != kLmFocusNone && lm->saved_text && LmRowOk(lm, lm->focus_row)) {
        lm_set_text(lm, lm->saved_text, lm->focus_row, lm->focus_column, 0);
    }
    const int32_t row =
        lm->focus_state == kLmFocusLive ? lm->focus_row : lm_get_row_of_rec(lm, lm->parked_record);
    if (row >= 0 && lm->rows[row].locks > 0)
        --lm->rows[row].locks;
    InvalidateFocusButtons(lm, row);
    lm->has_focus = 0;
    lm->focus_state = kLmFocusNone;
    lm->parked_record = 0;
}

void LmFocusDropRow(LM lm, int32_t index) {
    if (!lm->has_focus)
        return;
    const int32_t row =
        lm->focus_state == kLmFocusLive ? lm->focus_row : lm_get_row_of_rec(lm, lm->parked_record);
    if (row != index)
        return;
    if (lm->editor)
        xi_text_edit_stop(lm->editor, 0);
    lm->has_focus = 0;
    lm->focus_state = kLmFocusNone;
    lm->parked_record = 0;
}

int32_t lm_focus_state(LM lm) {
    return lm ? lm->focus_state : kLmFocusNone;
}

XI_TEXT* lm_focus_editor(LM lm) {
    return lm && lm->focus_state == kLmFocusLive ? lm->editor : nullptr;
}

void lm_focus_get_selection(LM lm, int32_t* start, int32_t* end) {
    assert(start != nullptr && end != nullptr);
    *start = *end = 0;
    if (!lm)
        return;
    if (lm->focus_state == kLmFocusLive && lm->editor && lm->editor->editing) {
        xi_text_selection_get(lm->editor, start, end);
    } else if (lm->focus_state == kLmFocusRestored || lm->focus_state == kLmFocusOffScreen ||
               lm->focus_state == kLmFocusParked) {
        *start = lm->saved_start;
        *end = lm->saved_end;
    }
}

void lm_focus_set_selection(LM lm, int32_t start, int32_t end) {
    if (!lm)
        return;
    if (lm->focus_state == kLmFocusLive && lm->editor) {
        xi_text_select(lm->editor, start, end);
    } else if (lm->focus_state == kLmFocusRestored || lm->focus_state == kLmFocusOffScreen) {
        lm->saved_start = start;
        lm->saved_end = end;
        lm->saved_anchor = start;
        lm->saved_first_line = -1;
    }
}

int32_t LmEditEvent(LM lm, XinEvent* ev, bool pass_on) {
    XI_TEXT* editor = lm_focus_editor(lm);
    if (!editor)
        return 0;
    if (ev->type == XinEventCharacter) {
        const int32_t key = ev->v.key.key;
        if (ev->v.key.alt || key == LmPref(36) || key == LmPref(37))
            return 0;
        const bool changes = key > 31 || key == 317 || key == 127 || key == 8 || key == 13 || key == 10;
        const bool moves = key == 315 || key == 301 || key == 302 ||
                           ((lm->attrib & kLmListArrowsMove) && (key == 303 || key == 304));
        if (changes && !moves) {
            // The owner sees the key first and may refuse or change it.
            LmEvent e{};
            e.type = kLmEvKey;
            e.row = lm->focus_row;
            e.column = lm->focus_column;
            e.words[kLmWordKey] = static_cast<uint32_t>(key);
            e.words[kLmWordShift] = ev->v.key.shift;
            e.words[kLmWordControl] = ev->v.key.control;
            e.words[kLmWordAlt] = ev->v.key.alt;
            if (!LmSend(lm, &e) || e.words[kLmWordRefused])
                return 0;
            ev->v.key.key = static_cast<uint16_t>(e.words[kLmWordKey]);
        }
    }
    if (!pass_on || !InView(lm, lm->focus_row))
        return 0;
    editor = lm_focus_editor(lm);
    if (!editor)
        return 0;
    uint16_t changed = 0;
    const uint16_t used = xi_text_event(editor, ev, lm->mouse_focus_pending, &changed);
    if (changed) {
        StoreInCell(lm);
        LmEvent e{};
        e.type = kLmEvTextChanged;
        e.row = lm->focus_row;
        e.column = lm->focus_column;
        if (!LmSend(lm, &e))
            return 1;
        const uint32_t refused = e.words[kLmWordRefused];
        if (!AutoTab(lm))
            return 1;
        return refused ? 0 : 1;
    }
    return used;
}

void LmDrawFocusEditor(LM lm) {
    if (lm->focus_state == kLmFocusLive && lm->editor && InView(lm, lm->focus_row))
        xi_text_draw(lm->editor, 0, 0, 0);
}

void LmFocusDestroy(LM lm) {
    if (lm->editor)
        xi_text_destroy(lm->editor);
    lm->editor = nullptr;
    if (lm->wrapper)
        xi_text_destroy(lm->wrapper);
    lm->wrapper = nullptr;
}
