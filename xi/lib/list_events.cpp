#include "xi/lib/list_events.h"

#include <algorithm>
#include <cstring>

#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/events.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/input.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_event.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/tips_mdi.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

XiListData* DataOf(const XiObj* list) {
    return list && list->type == XIT_LIST ? static_cast<XiListData*>(list->data) : nullptr;
}

// XI event types of the list manager's event codes, by code.
constexpr int32_t kHandledApart = -1;
constexpr int32_t kTypes[kLmEvHScroll + 1] = {
    kXiEventCellKey,         // kLmEvKey
    kXiEventCellChanged,     // kLmEvTextChanged
    kXiEventCellActivate,    // kLmEvDoubleClick
    kHandledApart,           // kLmEvFocusCell
    kXiEventCellRequest,     // kLmEvCellRequest
    kXiEventListNoRow,       // kLmEvSelect
    kHandledApart,           // kLmEvButton
    kXiEventRecordRequest19, // kLmEvFirstRow
    kXiEventRecordRequest21, // kLmEvNextRow
    kXiEventRecordRequest23, // kLmEvPrevRow
    kXiEventRecordRequest20, // kLmEvLastRow
    kXiEvent22,              // kLmEvRecPosition
    kXiEventListRequest,     // kLmEvRecRelease
    kXiEvent35,              // kLmEvCompare
    kXiEvent38,              // kLmEvColumnDelete
    kXiEvent39,              // kLmEvColumnMove
    kXiEvent40,              // kLmEvColumnResize
    kXiEvent41,              // kLmEvDrop
    kXiEvent47,              // kLmEvDragOut
    kXiEvent45,              // kLmEvSearch
    kXiEvent48,              // kLmEvHScroll
};

// Events 3 and 6: the focus goes to the cell; false when refused.
bool MoveToCell(XiObj* list, LmEvent* e) {
    XiObj* itf = list->itf;
    XiObj* cell = XiListCell(list, e->row, e->column, 0);
    XiItfData* d = XiItfDataOf(itf);
    XiObj* focus = d->focus;
    const bool both_cells = focus && focus->type == XIT_CELL;
    if (!both_cells || !xi_focus_same(focus, cell) || e->flag) {
        if (both_cells && e->flag && !xi_focus_move(itf, 1, 0, 0, e->reason))
            return false;
        return xi_focus_move(cell, 1, 0, 0, e->reason) != 0;
    }
    return true;
}

// The requests whose answers the list manager reads back: the cell
// request, the row requests, a record's position, its release and the
// comparison of two records.
bool AsksForAnAnswer(int32_t type) {
    return type == kLmEvCellRequest || (type >= kLmEvFirstRow && type <= kLmEvCompare);
}

// The XI event body of a request, from the list manager's words.
void FillQuestion(const LmEvent* e, XiEvent& x, XiHandleBase* object) {
    switch (e->type) {
    case kLmEvCellRequest:
        x.v.cell.text = reinterpret_cast<char*>(e->words[kLmWordText]);
        x.v.cell.size = static_cast<uint16_t>(e->words[kLmWordTextSize]);
        x.v.cell.first = e->words[kLmWordTarget];
        x.v.cell.value = static_cast<uint16_t>(e->column);
        x.v.cell.attrib = static_cast<uint32_t>(e->words[kLmWordAttrib]);
        x.v.cell.object = object; // the handler may hand back the cell's font
        x.v.cell.tip = reinterpret_cast<char*>(e->words[kLmWordTip]);
        x.v.cell.bitmap = reinterpret_cast<void*>(e->words[kLmWordPicture]); // the cell's icon, an XI bitmap
        break;
    case kLmEvRecPosition:
        x.v.event22.word = e->words[kLmWordTarget];
        x.v.event22.flag = static_cast<uint16_t>(e->words[kLmWordCurrent]);
        break;
    case kLmEvRecRelease:
        x.v.list.record = static_cast<int32_t>(e->words[kLmWordTarget]);
        break;
    case kLmEvCompare:
        x.v.event35.first = e->words[kLmWordTarget];
        x.v.event35.second = e->words[kLmWordCurrent];
        x.v.event35.result = kLmEqual; // what an owner that does not answer says
        break;
    default: // the row requests: the record asked about and the cached neighbour
        x.v.record.first = e->words[kLmWordTarget];
        x.v.record.second = e->words[kLmWordCurrent];
        x.v.record.third = e->words[kLmWordCurAttrib];
        // A first-row request's target is the thumb's percentage (0: the
        // first row itself), which the owner reads there.
        if (e->type == kLmEvFirstRow)
            x.v.record.value = static_cast<uint16_t>(e->words[kLmWordTarget]);
        break;
    }
}

// The owner's answer, back into the list manager's words. A cell text the
// owner handed back in a buffer of its own (longer than the list's) is cut
// to the list's buffer, and that buffer is freed.
void CopyAnswer(XiEvent& x, LmEvent* e) {
    switch (e->type) {
    case kLmEvCellRequest: {
        auto* buffer = reinterpret_cast<char*>(e->words[kLmWordText]);
        const auto size = static_cast<size_t>(e->words[kLmWordTextSize]);
        if (x.v.cell.text != buffer && x.v.cell.text) {
            if (buffer && size > 0) {
                const size_t n = std::min(std::strlen(x.v.cell.text), size - 1);
                std::memcpy(buffer, x.v.cell.text, n);
                buffer[n] = '\0';
            }
            XinMemoryFree(x.v.cell.text);
        }
        // The cell's looks: attributes, text and back colours (the default
        // colour is none of its own) and its button.
        const auto& c = x.v.cell;
        e->words[kLmWordAttrib] = c.attrib;
        e->words[kLmWordColor] = (c.color1 & kXiColorDefault) ? 0 : c.color1;
        e->words[kLmWordBackColor] = (c.color2 & kXiColorDefault) ? 0 : c.color2;
        e->words[kLmWordButton] = !c.align1 ? 0 : c.align3 ? 3 : c.align2 ? 1 : 2;
        if (c.align1 && c.value2)
            e->words[kLmWordButton] |= kLmButtonFocusOnly; // the button state: shown only with the focus
        e->words[kLmWordTip] = reinterpret_cast<uintptr_t>(c.tip); // a new text is the list's from now on
        // The cell's icon: the cell counts one more reference of it.
        e->words[kLmWordPicture] = reinterpret_cast<uintptr_t>(c.bitmap);
        auto* font = reinterpret_cast<XiFontHandle*>(e->words[kLmWordFont]);
        if (font && c.object && c.object->HoldsKind<XiFontImp>())
            *font = XiFontHandle::Cast(*c.object);
        break;
    }
    case kLmEvRecPosition:
        e->words[kLmWordRecord] = static_cast<uintptr_t>(static_cast<int16_t>(x.v.event22.result));
        e->words[kLmWordAttrib] = x.v.event22.result_word;
        break;
    case kLmEvRecRelease:
        break;
    case kLmEvCompare:
        e->words[kLmWordRecord] = x.v.event35.result;
        break;
    default:
        e->words[kLmWordRecord] = x.v.record.second;
        e->words[kLmWordAttrib] = x.v.record.third;
        e->words[kLmWordColor] = x.v.record.color;
        e->words[kLmWordRefused] = x.refused;
        break;
    }
}

// The object an event that reports (no request) is about: the focus cell
// for keys and changes, the cell of a double click, for a selection the
// row (a row object), the column or the whole list; the list otherwise.
XiObj* ReportObject(XiObj* list, XiListData* l, const LmEvent* e, XiObj* row) {
    switch (e->type) {
    case kLmEvKey:
    case kLmEvTextChanged:
        return l->focus_cell;
    case kLmEvDoubleClick:
        return XiListCell(list, e->row, e->column, 0);
    case kLmEvSelect:
        if (e->row != kLmNone) {
            row->itf = list->itf;
            row->parent = list;
            row->type = XIT_ROW;
            row->cid = list->cid;
            row->extra = static_cast<uint32_t>(e->row);
            return row;
        }
        if (e->column != kLmNone && e->column >= 0 && e->column < list->nbr_children)
            return list->children[e->column];
        return list;
    default:
        return list;
    }
}

uint16_t Flag(uintptr_t word) {
    return static_cast<uint16_t>(word != 0);
}

// The XI event body of a report, from the list manager's words.
void FillReport(const LmEvent* e, XiEvent& x) {
    switch (e->type) {
    case kLmEvKey:
        x.v.key.key = static_cast<int32_t>(e->words[kLmWordKey]);
        x.v.key.shift = Flag(e->words[kLmWordShift]);
        x.v.key.control = Flag(e->words[kLmWordControl]);
        x.v.key.alt = Flag(e->words[kLmWordAlt]);
        break;
    case kLmEvSelect:
        x.v.row.flags[0] = Flag(e->words[kLmWordSelected]);
        x.v.row.flags[1] = Flag(e->words[kLmWordDouble]);
        x.v.row.flags[2] = Flag(e->words[kLmWordShift]);
        x.v.row.flags[3] = Flag(e->words[kLmWordControl]);
        x.v.row.flag5 = Flag(e->words[kLmWordComplete]);
        x.v.row.word = e->column == kLmNone ? 0 : static_cast<uintptr_t>(e->column);
        break;
    case kLmEvColumnDelete:
        x.v.event38.word = static_cast<uintptr_t>(e->column);
        break;
    case kLmEvColumnMove:
        x.v.event39.first = static_cast<uintptr_t>(e->column);
        x.v.event39.second = e->words[kLmWordToColumn];
        x.v.event39.value = Flag(e->words[kLmWordJoinsFixed]);
        break;
    case kLmEvColumnResize:
        x.v.event40.child = e->column;
        x.v.event40.first = e->words[kLmWordWidthValue];
        x.v.event40.second = e->words[kLmWordPixels];
        break;
    case kLmEvDrop: // the event is about the list the rows were dropped on
        if (auto* on = static_cast<XiObj*>(lm_owner(reinterpret_cast<LM>(e->words[kLmWordDropList]))))
            x.obj = XiObjWord(on);
        x.v.event41.list = static_cast<XiObj*>(lm_owner(e->lm));
        x.v.event41.first = e->words[kLmWordDropRecord];
        x.v.event41.second = e->words[kLmWordDropSource];
        x.v.event41.flags[0] = Flag(e->words[kLmWordShift]);
        x.v.event41.flags[1] = Flag(e->words[kLmWordControl]);
        x.v.event41.flags[2] = Flag(e->words[kLmWordNotOnRow]);
        x.v.event41.flags[3] = Flag(e->words[kLmWordBelowRows]);
        break;
    case kLmEvDragOut:
        x.v.event47.word = static_cast<uintptr_t>(e->row);
        break;
    case kLmEvSearch:
        x.v.event45.text = reinterpret_cast<const char*>(e->words[kLmWordText]);
        x.v.event45.word = e->words[kLmWordSearchColumn];
        x.v.event45.flag = static_cast<uint16_t>(e->words[kLmWordSearchFlag]);
        break;
    case kLmEvHScroll:
        x.v.event48.word = e->words[kLmWordFirstColumn];
        x.v.event48.flag = static_cast<uint16_t>(e->words[kLmWordJoinsFixed]);
        break;
    default:
        break;
    }
}

// What the list manager reads back of a report: the refusal, and the key
// the program may have changed.
void CopyReportAnswer(const XiEvent& x, LmEvent* e) {
    e->words[kLmWordRefused] = x.refused;
    if (e->type == kLmEvKey)
        e->words[kLmWordKey] = static_cast<uint32_t>(x.v.key.key);
}

// --- what the list manager asks of the interface --------------------------

XiObj* ListOf(void* owner) {
    auto* list = static_cast<XiObj*>(owner);
    return DataOf(list) ? list : nullptr;
}

XiObj* ColumnOf(XiObj* list, int32_t column) {
    if (!list || column < 0 || column >= list->nbr_children)
        return nullptr;
    XiObj* c = list->children[column];
    return c->type == XIT_COLUMN && c->data ? c : nullptr;
}

intptr_t Pref(int32_t index) {
    return xi_get_pref(index);
}

// The list takes the interface's focus, unless a cell of it holds it already.
void TakeFocus(void* owner) {
    XiObj* list = ListOf(owner);
    const XiItfData* d = list ? XiItfDataOf(list->itf) : nullptr;
    if (!d)
        return;
    const XiObj* focus = d->focus;
    if (focus && focus->type == XIT_CELL && focus->parent == list)
        return;
    xi_focus_move(list, 1, 0, 0, 0);
}

void TrapMouse(void* owner) {
    if (XiObj* list = ListOf(owner))
        XiMouseTrapSet(list);
}

// The column object goes, and with it (through xi_delete) the list's column.
int16_t DeleteColumn(void* owner, int32_t column) {
    XiObj* c = ColumnOf(ListOf(owner), column);
    return c ? xi_delete(c) : 0;
}

void SetColumnWidth(void* owner, int32_t column, int32_t pixels) {
    if (XiObj* c = ColumnOf(ListOf(owner), column))
        static_cast<XiColumnData*>(c->data)->width = pixels;
}

void MoveColumn(void* owner, int32_t from, int32_t to) {
    XiObj* list = ListOf(owner);
    if (!ColumnOf(list, from) || to < 0 || to >= list->nbr_children || from == to)
        return;
    XiListChildrenMove(list, from, to);
}

LM FindList(void* owner, uint32_t id) {
    XiObj* list = ListOf(owner);
    XiObj* other = list ? xi_get_obj(list->itf, static_cast<int32_t>(id)) : nullptr;
    return other && other->type == XIT_LIST ? XiListLm(other) : nullptr;
}

XinWindow* VScrollBar(void* owner) {
    XiListData* l = DataOf(ListOf(owner));
    return l ? l->v_bar : nullptr;
}

int32_t PictureWidth(const void* picture) {
    int16_t width = 0, height = 0;
    xi_bitmap_size(static_cast<const XI_BITMAP*>(picture), &width, &height);
    return width;
}

void DrawPicture(const void* picture, XinWindow* window, const XiRect* rect, const XiRect* clip) {
    xi_bitmap_draw(static_cast<const XI_BITMAP*>(picture), window, rect, clip, 0);
}

uint32_t TipIdNext(void* owner) {
    XiObj* list = ListOf(owner);
    return list ? xi_tooltip_id_next(list->itf) : 0xFFFFFFFFu;
}

// The columns moved sideways or changed width: the tips over the headings
// and the bar under the columns follow.
void HeadingsMoved(void* owner) {
    XiObj* list = ListOf(owner);
    if (!list)
        return;
    XiListHeadingTipsUpdate(list);
    XiListHBarPlace(list);
}

void PictureHold(const void* picture) {
    (void)XiObjBitmapRef(static_cast<XI_BITMAP*>(const_cast<void*>(picture)));
}

void PictureRelease(const void* picture) {
    XiObjBitmapRelease(static_cast<XI_BITMAP*>(const_cast<void*>(picture)));
}

void CaptureMouse(void* owner, bool on) {
    XiCaptureListSet(on ? ListOf(owner) : nullptr);
}

constexpr LmServices kServices{Pref,       TakeFocus,     TrapMouse,   DeleteColumn,   SetColumnWidth,
                               MoveColumn, FindList,      VScrollBar,  PictureWidth,   DrawPicture,
                               TipIdNext,  HeadingsMoved, PictureHold, PictureRelease, CaptureMouse};

// The bar's rectangle in XI coordinates: right of the list (of its fixed
// edge for a list whose columns scroll) past the gap, from the heading's
// bottom (the list's top without a heading) to the list's bottom. *corner
// gets the heading's own strip beside the bar (empty without a heading).
XiRect VBarRect(LM lm, XiRect* corner) {
    XiRect list{};
    lm_get_list_rect(lm, &list);
    LmMetrics m{};
    lm_get_metrics(lm, &m);
    XiRect r{};
    r.left = list.right + static_cast<int32_t>(xi_get_pref(kXiPrefListBarGap)) - 1;
    r.right = r.left + static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const bool heading = m.rows_top != m.heading_top + 2;
    r.top = heading ? m.heading_bottom - 1 : list.top + 2;
    r.bottom = list.bottom - 1;
    *corner = heading ? XiRect{list.top + 2, r.left, m.heading_bottom - 1, r.right} : XiRect{};
    return r;
}

// The bar under the scrolling columns: from the last fixed column's right
// edge (the list's left without fixed columns) to the fixed edge, just
// below the columns.
XiRect HBarRect(LM lm) {
    XiRect list{};
    lm_get_list_rect(lm, &list);
    const int32_t fixed = lm_get_fixed_columns(lm);
    XiRect column = list;
    if (lm_get_nbr_columns(lm) > 0)
        lm_get_rect(lm, kLmColumn, fixed > 0 ? fixed - 1 : 0, &column);
    XiRect r{};
    r.top = column.bottom - 1;
    r.left = fixed > 0 ? column.right : list.left;
    r.right = std::max(list.right, r.left + 1);
    r.bottom = r.top + static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    return r;
}

// A scroll bar window of the list: kind 8 vertical, 7 horizontal; shown and
// enabled with the list.
XinWindow* MakeBar(LM lm, XinWindow* window, uint32_t id, int32_t kind, XiRect* rect) {
    const uint32_t attrib = lm_get_attrib(lm, kLmList, 0, 0);
    XinWindowDef def{};
    def.id = id;
    def.kind = kind;
    def.rect = rect;
    def.title = "";
    def.visible = (attrib & kLmListVisible) ? 1 : 0;
    def.enabled = 1;
    def.parent = window;
    XinWindow* made = nullptr;
    if (!XinWindowCreate(&made, &def))
        return nullptr;
    if (!(attrib & kLmEnabled))
        XinWindowEnable(made, 0);
    return made;
}

// The corner button takes its new place; both places are painted again.
void CornerPlace(XiObj* list, XiListData* l, const XiRect& corner) {
    const XiRect place = l->corner_button ? corner : XiRect{};
    if (place.top == l->button_rect.top && place.left == l->button_rect.left &&
        place.bottom == l->button_rect.bottom && place.right == l->button_rect.right)
        return;
    XinWindow* window = XiObjWindow(list);
    XiInvalidate(window, &l->button_rect);
    l->button_rect = place;
    XiInvalidate(window, &l->button_rect);
}

} // namespace

void XiLmServicesInstall() {
    lm_set_services(&kServices);
}

bool XiListVBarRect(const XiObj* list, XiRect* out) {
    const XiListData* l = DataOf(list);
    if (!l || !l->v_bar || !l->lm)
        return false;
    XiRect corner{};
    *out = VBarRect(l->lm, &corner);
    return true;
}

bool XiListHBarRect(const XiObj* list, XiRect* out) {
    const XiListData* l = DataOf(list);
    if (!l || !l->h_bar || !l->lm)
        return false;
    *out = HBarRect(l->lm);
    return true;
}

void XiListVBarPlace(XiObj* list) {
    XiListData* l = DataOf(list);
    XinWindow* window = XiObjWindow(list);
    if (!l || !l->v_scroll_bar || !l->lm || !window)
        return;
    XiRect corner{};
    XiRect r = VBarRect(l->lm, &corner);
    CornerPlace(list, l, corner);
    XiToWindowRect(window, &r);
    if (l->v_bar) {
        XinWindowRectSet(l->v_bar, &r);
        return;
    }
    l->v_bar = MakeBar(l->lm, window, static_cast<uint32_t>(list->cid), 8, &r);
    if (l->v_bar)
        (void)lm_vscroll_bar_update(l->lm); // the owner may delete the list meanwhile: nothing follows
}

void XiListHBarPlace(XiObj* list) {
    XiListData* l = DataOf(list);
    XinWindow* window = XiObjWindow(list);
    if (!l || !l->fixed_pix || !l->lm || !window)
        return;
    XiRect r = HBarRect(l->lm);
    XiToWindowRect(window, &r);
    if (l->h_bar)
        XinWindowRectSet(l->h_bar, &r);
    else
        l->h_bar = MakeBar(l->lm, window, static_cast<uint32_t>(l->h_bar_id), 7, &r);
    XiListHBarUpdate(list);
}

void XiListBarsPlace(XiObj* list) {
    XiListVBarPlace(list);
    if (XiItfLive(list->itf) && XiInTree(list->itf, list))
        XiListHBarPlace(list);
}

void XiListHBarUpdate(XiObj* list) {
    const XiListData* l = DataOf(list);
    if (!l || !l->h_bar || !l->lm)
        return;
    LmHScrollState s{};
    lm_hscroll_state(l->lm, &s);
    XinScrollBarDataSet(l->h_bar, 0, 0, s.total, s.page, s.position);
}

XiObj* XiListOfHBar(XiObj* obj, int32_t id) {
    if (obj->type == XIT_LIST) {
        const XiListData* l = DataOf(obj);
        return l && l->h_bar && l->h_bar_id == id ? obj : nullptr;
    }
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        if (XiObj* found = XiListOfHBar(obj->children[i], id))
            return found;
    }
    return nullptr;
}

void XiListHeadingTipsUpdate(XiObj* list) {
    XiListData* l = DataOf(list);
    XinWindow* window = XiObjWindow(list);
    if (!l || !l->lm || !window)
        return;
    const bool visible = (lm_get_attrib(l->lm, kLmList, 0, 0) & kLmListVisible) != 0;
    int32_t first_scrolled = 0;
    lm_get_hscroll_columns(l->lm, &first_scrolled, nullptr);
    const int32_t fixed = lm_get_fixed_columns(l->lm);
    XiRect list_rect{};
    lm_get_rect(l->lm, kLmList, 0, &list_rect);
    for (int32_t i = 0; i < list->nbr_children; ++i) {
        XiObj* column = ColumnOf(list, i);
        if (!column)
            continue;
        auto* c = static_cast<XiColumnData*>(column->data);
        const auto id = static_cast<uint32_t>(column->cid);
        XiRect heading{};
        lm_get_rect(l->lm, kLmHeading, i, &heading);
        XiRect shown = heading.Intersect(list_rect);
        const bool scrolled_out = i >= fixed && i < first_scrolled;
        if (!column->help || !column->help[0] || !visible || scrolled_out || shown.top >= shown.bottom ||
            shown.left >= shown.right) {
            if (c->tip_registered)
                XinWindowTooltipRemove(window, id);
            c->tip_registered = 0;
            continue;
        }
        XiToWindowRect(window, &shown);
        if (c->tip_registered)
            XinWindowTooltipUpdate(window, id, shown, column->help);
        else
            c->tip_registered = XinWindowTooltipAdd(window, id, shown, column->help) ? 1 : 0;
    }
}

void XiListVBarDestroy(XiObj* list) {
    XiListData* l = DataOf(list);
    if (!l)
        return;
    for (XinWindow** bar : {&l->v_bar, &l->h_bar}) {
        if (*bar)
            XinWindowDestroy(*bar);
        *bar = nullptr;
    }
}

void XiListChildrenMove(XiObj* list, int32_t from, int32_t to) {
    if (from < to)
        std::rotate(list->children + from, list->children + from + 1, list->children + to + 1);
    else
        std::rotate(list->children + to, list->children + from, list->children + from + 1);
    for (int16_t i = 0; i < list->nbr_children; ++i)
        list->children[i]->column = i;
}

XiObj* XiListCell(XiObj* list, int32_t row, int32_t column, uint32_t kind) {
    XiListData* l = DataOf(list);
    if (!l)
        return nullptr;
    const XiItfData* d = XiItfDataOf(list->itf);
    XiObj* cell = &l->cell_ring[l->ring_next];
    if (d && d->focus == cell) { // the focus cell stays as it is
        l->ring_next = (l->ring_next + 1) % kXiCellRing;
        cell = &l->cell_ring[l->ring_next];
    }
    l->ring_next = (l->ring_next + 1) % kXiCellRing;
    cell->extra = static_cast<uint32_t>(row);
    cell->column = column;
    cell->app_data2 = kind;
    return cell;
}

LM XiListLm(const XiObj* list) {
    const XiListData* l = DataOf(list);
    return l ? l->lm : nullptr;
}

void XiLmCallback(LmEvent* e) {
    auto* list = static_cast<XiObj*>(lm_owner(e->lm));
    XiListData* l = DataOf(list);
    if (!l)
        return;
    if (e->type < 0 || e->type > kLmEvHScroll) {
        XiLibError(kXiErrUnknownLmEvent);
        return;
    }
    if (e->type == kLmEvFocusCell || e->type == kLmEvButton) {
        const bool moved = MoveToCell(list, e);
        if (!moved)
            e->words[0] = 1;
        if (!XiItfLive(list->itf))
            return;
        if (e->type == kLmEvButton && moved)
            XiObjEventSend(list->itf, kXiEventButton, l->focus_cell);
        return;
    }
    if (AsksForAnAnswer(e->type)) {
        XiEvent x{};
        x.type = kTypes[e->type];
        x.obj = XiObjWord(list);
        XiHandleBase object; // what a cell request's handler hands back
        FillQuestion(e, x, &object);
        XiEventCallbackDispatch(list->itf, &x);
        CopyAnswer(x, e);
        return;
    }
    XiObj row{}; // a selection of a row names a row object that lives for the event
    XiEvent x{};
    x.type = kTypes[e->type];
    x.obj = XiObjWord(ReportObject(list, l, e, &row));
    FillReport(e, x);
    XiEventCallbackDispatch(list->itf, &x);
    CopyReportAnswer(x, e); // the event record is the list manager's, alive or not
}
