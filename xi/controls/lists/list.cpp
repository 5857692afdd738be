/*
 * Drives a list control through its two states: a definition that setters fill in, and a created
 * object that is worked through the xi_ and lm_ calls. Def and DefFor guard the first state,
 * CheckCreated the second, and a few methods such as SetHeight serve both. Rows have no lasting
 * object here; a temporary record naming the list and the row index stands in for one. For the
 * layout, MeasureLayout combines the columns' limits and chooses between scrolling and sharing the
 * width, and ArrangeLayout then places the columns by that choice, so measuring must come first.
 */
#include "xi/controls/lists/list.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/controls/lists/list_column.h"
#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/list_calls.h"
#include "xi/lib/list_events.h"
#include "xin/app.h"
#include "xin/fonts.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// Bits of the attribute word that xi_get_attrib returns for a row record. SetRowBit changes one of
// them and keeps the rest.
constexpr uint32_t kRowEnabled = 0x1;
constexpr uint32_t kRowSelected = 0x1000;
// The longest text the type-ahead search takes.
constexpr size_t kSearchTextMax = 99;
// A nudge that keeps a product that should be whole from truncating down.
constexpr double kWholeNudge = 0.000001;

uint16_t Flag(bool on) {
    return on ? 1 : 0;
}

XiColor Colour(uint32_t word) {
    return XiColor(word);
}

// Drops the fraction after the nudge: 2.9999999 becomes 3, while 2.5 still becomes 2. The
// arranging passes use it to turn scaled widths into pixels.
int32_t Whole(double value) {
    return static_cast<int32_t>(std::trunc(value + kWholeNudge));
}

// The part of [start, end) no longer than maximum (0: no limit), placed by
// the alignment code: 1 at the far end, 2 centred, otherwise at the start.
void FitSpan(int32_t& start, int32_t& end, int32_t maximum, int32_t alignment) {
    // With start 10, end 110 and maximum 60, code 1 gives 50 to 110, code 2 gives 30 to 90, and
    // other codes give 10 to 70.
    const int32_t extent = end - start;
    if (maximum <= 0 || extent <= maximum)
        return;
    if (alignment == 1)
        start = end - maximum;
    else if (alignment == 2)
        start += (extent - maximum) / 2;
    end = start + maximum;
}

} // namespace

XiListImp::XiListImp(int32_t id, const XiPoint& origin, int16_t height)
    : XiListBaseImp(xi_add_list_def(
          nullptr, id, origin.vertical, origin.horizontal, static_cast<uint16_t>(height),
          kXiAttrVisible | kXiAttrEnabled, Colour(0x80000000u), Colour(XinColorSystemGet(1)),
          Colour(XinColorSystemGet(6)), Colour(XinColorSystemGet(2)), Colour(0x80000000u), id)) {
    // This goes through DefFor, so it has to run while the list is still a definition.
    // MeasureLayout later reads the flag to choose the frame allowance, 18 pixels with a bar and 4
    // without.
    SetVerticalScrollBar(true);
}

// Gives null once the list is created, and also when there is no definition or it is of another
// type. Methods that serve both states use this null to move on to the created object, so it
// reports no error.
XiListDef* XiListImp::Def() const {
    XiObjDef* def = IsCreated() ? nullptr : GetDefinition();
    return def && def->type == XIT_LIST ? static_cast<XiListDef*>(def->type_def) : nullptr;
}

// The guard of the setters that work only before creation: a created list reports the caller's
// code with the control id and yields null. A missing definition yields null without a report, so
// callers must test the result either way.
XiListDef* XiListImp::DefFor(int32_t code) const {
    if (IsCreated()) {
        XinError(code, 0, GetId());
        return nullptr;
    }
    return Def();
}

// The counterpart of DefFor for methods that need the created object; it reports the caller's code
// when there is none yet.
bool XiListImp::CheckCreated(int32_t code) const {
    if (IsCreated())
        return true;
    XinError(code, 0, GetId());
    return false;
}

// Null stands for a child that is missing or is not a column, and the loops over children skip it.
// The pointer is not counted and the local handle ends on return, so it must not be kept beyond
// the time the list holds the column.
XiColumnImp* XiListImp::ColumnAt(int32_t index) const {
    XiHandle<XiControlImp> child;
    GetChild(child, index);
    if (child.IsEmpty() || !child->IsKindOf(XiColumnImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiColumnImp*>(child.Get());
}

// --- the control base's slots ----------------------------------------------

void XiListImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    // The alias counts only after the ordinary search found nothing, so a control that really has
    // this id wins over it.
    XiControlImp::FindById(out, id);
    if (out.IsEmpty() && id == aliasId_)
        out = Self();
}

void XiListImp::FindChildById(XiHandle<XiControlImp>& out, int32_t id) {
    // Here the alias is tested before any child, the reverse of FindById. Otherwise the children
    // are searched in order and the first match ends the loop.
    if (id == aliasId_) {
        out = Self();
        return;
    }
    out.Reset();
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount() && out.IsEmpty(); ++i) {
        GetChild(child, i);
        if (child.IsSet())
            child->FindById(out, id);
    }
}

bool XiListImp::Contains(const XiHandle<XiControlImp>& control) const {
    // A cell belongs to the list by its C object rather than by the child tree. The last test
    // keeps two null pointers from matching, when neither the list nor the cell has an object.
    if (control.IsSet() && control->IsKindOf(XiCellImp::StaticTypeId()))
        return static_cast<const XiCellImp&>(*control).GetListObject() == GetCObject() && GetCObject();
    return HasDescendant(control);
}

void XiListImp::SetFont(const XiFontHandle& font) {
    // Valid in both states, so neither path reports an error: a created list is changed directly,
    // otherwise the definition keeps the font for later.
    if (IsCreated()) {
        xi_set_font(GetCObject(), font);
        return;
    }
    if (XiListDef* d = Def())
        d->font = font;
}

void XiListImp::AddChild(const XiHandle<XiControlImp>& child) {
    if (child.IsSet() && child->IsKindOf(XiColumnImp::StaticTypeId())) {
        auto& column = static_cast<XiColumnImp&>(*child);
        // Position 0 means none was chosen. The number is taken before the base adds the child, so
        // the first column gets 1 and a column added to three children gets 4.
        if (column.GetPosition() == 0)
            column.SetPosition(GetChildCount() + 1, false);
    }
    XiControlImp::AddChild(child);
    // A relayout makes sense only for a created list that is attached to an interface; before that
    // the first layout covers the new column.
    if (!IsCreated() || IsDetached())
        return;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsSet())
        itf->Relayout();
}

bool XiListImp::PassToParent(const XiHandle<XiControlImp>& control, const int32_t* record) {
    (void)control;
    // The column the record names, held for the length of the call.
    XiHandle<XiControlImp> column;
    if (record)
        GetChild(column, record[0]);
    // Climbs through nested lists, passing the same record on at each level, and ends with true
    // where the parent is missing or is not a list. The parent handle lasts until the nested call
    // returns.
    XiHandle<XiControlImp> parent = GetParent();
    if (parent.IsEmpty() || !parent->IsKindOf(XiListImp::StaticTypeId()))
        return true;
    return static_cast<XiListImp&>(*parent).PassToParent(Self(), record);
}

void XiListImp::AssignIds(XiIdListImp& ids) {
    XiControlImp::AssignIds(ids);
    XiListDef* d = Def();
    // The extra id is drawn only when a width is set in characters or pixels, the case in which
    // MeasureLayout can choose horizontal scrolling. It is taken after the base has assigned its
    // own ids, so changing the order would change the numbering.
    if (d && (d->width >= 1 || d->pix_width >= 1))
        d->hscroll_bar_id = static_cast<uint32_t>(ids.TakeNext());
}

void XiListImp::MakeRow(XiHandle<XiRowImp>& out, const XiObj& rowRecord) {
    out = XiMake<XiRowImp>(rowRecord);
}

void XiListImp::MakeRow(XiHandle<XiControlImp>& out, XiObj* row) {
    out.Reset();
    if (!row)
        return;
    XiHandle<XiRowImp> made;
    // Goes through the other overload, so both ways of asking build the row object in one place. A
    // null row has already left the result empty.
    MakeRow(made, *row);
    out = XiHandle<XiControlImp>(made);
}

// --- definition setters ----------------------------------------------------

#define XI_LIST_FLAG(Setter, code, field)                                                                    \
    void XiListImp::Setter(bool on) {                                                                        \
        if (XiListDef* d = DefFor(code))                                                                     \
            d->field = Flag(on);                                                                             \
    }
// Each use makes a setter that stores 1 or 0 in the named definition field. After creation the
// field stays untouched and the given code is reported.
XI_LIST_FLAG(SetNoHeading, kXiErrListNoHeading, no_heading)
XI_LIST_FLAG(SetOneRow, kXiErrListOneRow, one_row)
XI_LIST_FLAG(SetVerticalScrollBar, kXiErrListScrollBar, v_scroll_bar)
XI_LIST_FLAG(SetFlag1605, kXiErrList1605, data_word1)
XI_LIST_FLAG(SetFlag1606, kXiErrList1606, resize_columns)
XI_LIST_FLAG(SetFlag1607, kXiErrList1607, move_columns)
XI_LIST_FLAG(SetFlag1610, kXiErrList1610, drop_columns_out)
XI_LIST_FLAG(SetFlag1640, kXiErrList1640, row_frame)
XI_LIST_FLAG(SetFlagC, kXiErrListFlagC, drop_scroll)
XI_LIST_FLAG(SetFlag1726, kXiErrList1726, data_word3)
XI_LIST_FLAG(SetFlag1738, kXiErrList1738, swap_selected_colors)
XI_LIST_FLAG(SetFlag1739, kXiErrList1739, button_focus_cell_only)
XI_LIST_FLAG(SetFlag1778, kXiErrList1778, frame_focus_column)
XI_LIST_FLAG(SetFlag1796, kXiErrList1796, range_select)
XI_LIST_FLAG(SetFlag1827, kXiErrList1827, single_column_select)
XI_LIST_FLAG(SetFitHeightOnce, kXiErrListFitHeightOnce, resize_pending)
#undef XI_LIST_FLAG

#define XI_LIST_COLOUR(Setter, code, field)                                                                  \
    void XiListImp::Setter(XiColor colour) {                                                                 \
        if (XiListDef* d = DefFor(code))                                                                     \
            d->field = colour;                                                                               \
    }
XI_LIST_COLOUR(SetColour1641, kXiErrList1641, row_frame_color)
XI_LIST_COLOUR(SetColour1750, kXiErrList1750, line_color)
XI_LIST_COLOUR(SetColour1785, kXiErrList1785, selected_fore_color)
XI_LIST_COLOUR(SetColour1786, kXiErrList1786, selected_back_color)
XI_LIST_COLOUR(SetColour1779, kXiErrList1779, column_frame_color)
#undef XI_LIST_COLOUR

void XiListImp::SetFlag1608(bool on) {
    // The definition field has the opposite sense, so turning the flag on stores 0 and turning it
    // off stores 1.
    if (XiListDef* d = DefFor(kXiErrList1608))
        d->no_horizontal_rules = on ? 0 : 1;
}

void XiListImp::SetFlag1609(bool on) {
    if (XiListDef* d = DefFor(kXiErrList1609))
        d->no_vertical_rules = on ? 0 : 1;
}

void XiListImp::SetListBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    // Leaving early comes before any reference is taken, so a refused call changes no counts.
    XiListDef* d = DefFor(kXiErrList1605);
    if (!d)
        return;
    // The new image is referenced before the old one is released, so setting the image already in
    // place does not drop its last reference in between. An empty handle clears the field.
    XI_BITMAP* image = bitmap.IsSet() ? XiBitmapRef(bitmap->GetImage()) : nullptr;
    XiBitmapRelease(d->bitmap);
    d->bitmap = image;
}

void XiListImp::SetMinRowHeight(int32_t pixels) {
    // A lower bound only: MeasureLayout uses the font's height plus 4 where that is larger.
    if (XiListDef* d = DefFor(kXiErrListMinRowHeight))
        d->min_row_height = static_cast<int16_t>(pixels);
}

void XiListImp::SetHeadingHeight(int32_t pixels) {
    if (XiListDef* d = DefFor(kXiErrListHeadingHeight))
        d->min_heading_height = static_cast<int16_t>(pixels);
}

void XiListImp::SetPixelRect(const XiRect& rect) {
    if (XiListDef* d = DefFor(kXiErrListPixelRect)) {
        // The corners become an origin and a size: top 10, left 20, bottom 110, right 220 store
        // height 100 and width 200. The sizes are narrowed to 16 bits, so they must stay within
        // 32767.
        d->pix_top = rect.top;
        d->pix_left = rect.left;
        d->pix_height = static_cast<int16_t>(rect.bottom - rect.top);
        d->pix_width = static_cast<int16_t>(rect.right - rect.left);
    }
}

void XiListImp::SetFlag1665(bool on) {
    // The mirror changes only together with the definition field, so a call refused after creation
    // leaves both alone. Def gives null from creation on, and the mirror is what can still be
    // asked then.
    if (XiListDef* d = DefFor(kXiErrList1665)) {
        d->single_select = Flag(on);
        mirrors_.SetMirrorOf1665(on);
    }
}

void XiListImp::SetFlagA(bool on) {
    if (XiListDef* d = DefFor(kXiErrListFlagAB)) {
        d->drag_rows = Flag(on);
        mirrors_.SetMirrorFlagA(on);
    }
}

void XiListImp::SetFlagB(bool on) {
    if (XiListDef* d = DefFor(kXiErrListFlagAB)) {
        d->ole_drag = Flag(on);
        mirrors_.SetMirrorFlagB(on);
    }
}

void XiListImp::SetPixelOrigin(const XiPoint& point) {
    if (XiListDef* d = DefFor(kXiErrListPixelOrigin)) {
        d->pix_top = point.vertical;
        d->pix_left = point.horizontal;
    }
}

void XiListImp::SetPixelHeight(int32_t pixels) {
    if (XiListDef* d = DefFor(kXiErrListPixelSize))
        d->pix_height = static_cast<int16_t>(pixels);
}

void XiListImp::SetPixelWidth(int32_t pixels) {
    if (XiListDef* d = DefFor(kXiErrListPixelSize))
        d->pix_width = static_cast<int16_t>(pixels);
}

void XiListImp::SetSearchColumn(int32_t value, bool isId) {
    if (XiListDef* d = DefFor(kXiErrListSearchColumn)) {
        // The definition holds just the number; whether it is an id is remembered in the mirrors
        // alone.
        d->search_column_id = value;
        mirrors_.SetSearchColumn(value, isId);
    }
}

void XiListImp::SetLinesPerCell(int32_t lines) {
    if (XiListDef* d = DefFor(kXiErrListLinesPerCell))
        d->max_lines = static_cast<uint32_t>(lines);
}

void XiListImp::SetMarkCurrentRow(bool on) {
    if (XiListDef* d = DefFor(kXiErrListMarkCurrentRow)) {
        // MarkCurrentRecord tests the mirror set here once the list exists, so marking has to be
        // chosen before creation.
        d->frame_current_row = Flag(on);
        mirrors_.SetMarkingCurrentRow(on);
    }
}

void XiListImp::SetFlagD() {
    // Sets the field without a way to clear it again here.
    if (XiListDef* d = DefFor(kXiErrListFlagD))
        d->unread_flag = 1;
}

void XiListImp::SetValueE(int32_t value) {
    if (XiListDef* d = DefFor(kXiErrListValueE))
        d->sync_list_id = static_cast<uint32_t>(value);
}

bool XiListImp::GetFlag1796() {
    XiListDef* d = DefFor(kXiErrList1726);
    return d && d->range_select != 0;
}

// --- both states -----------------------------------------------------------

void XiListImp::SetHeight(int32_t rows) {
    // Before creation only the height field changes. A created list is resized with both
    // dimensions at once, so the width is taken from the definition it was made from, or 0 without
    // one.
    if (XiListDef* d = Def()) {
        d->height = static_cast<uint16_t>(rows);
        return;
    }
    if (XiObj* obj = GetCObject()) {
        const XiListDef* made = static_cast<XiListData*>(obj->data)->made_from;
        xi_set_list_size(obj, rows, made ? made->width : 0);
    }
}

void XiListImp::SetWidth(int32_t characters) {
    // Mirrors SetHeight: the row count comes from the definition the list was made from, or is 1
    // without one. SetSize needs no such lookup because the caller gives both.
    if (XiListDef* d = Def()) {
        d->width = static_cast<uint16_t>(characters);
        return;
    }
    if (XiObj* obj = GetCObject()) {
        const XiListDef* made = static_cast<XiListData*>(obj->data)->made_from;
        xi_set_list_size(obj, made ? made->height : 1, characters);
    }
}

void XiListImp::SetSize(int32_t characters, int32_t rows) {
    if (XiListDef* d = Def()) {
        d->width = static_cast<uint16_t>(characters);
        d->height = static_cast<uint16_t>(rows);
        return;
    }
    if (XiObj* obj = GetCObject())
        xi_set_list_size(obj, rows, characters);
}

int32_t XiListImp::GetFixedColumnCount() const {
    // Both states can answer, so nothing is reported; a list with neither a definition nor an
    // object counts 0. MeasureLayout and ArrangeScrolling rely on this in either state.
    if (XiListDef* d = Def())
        return d->fixed_columns;
    return IsCreated() ? xi_get_fixed_columns(GetCObject()) : 0;
}

void XiListImp::SetFixedColumnCount(int32_t count) {
    if (XiListDef* d = Def())
        d->fixed_columns = static_cast<int16_t>(count);
    else if (IsCreated())
        xi_set_fixed_columns(GetCObject(), count);
}

void XiListImp::SetFirstVisibleColumn(int32_t column) {
    if (XiListDef* d = Def())
        d->first_hscroll_column = column;
    else if (IsCreated())
        lm_hscroll_to(XiListLm(GetCObject()), column);
}

void XiListImp::SetMaxCharactersAll(int32_t characters) {
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        if (XiColumnImp* column = ColumnAt(i))
            column->SetMaxCharacters(characters);
    }
}

// --- a created list --------------------------------------------------------

XiObj XiListImp::RowRecord(int32_t row) const {
    // Builds a temporary record that identifies a row by its list and index, which is enough for
    // the attribute and delete calls. It is returned by value and owns nothing. Without a created
    // list its parent is null, so callers check creation first.
    XiObj record{};
    XiObj* list = GetCObject();
    record.itf = list ? list->itf : nullptr;
    record.parent = list;
    record.type = XIT_ROW;
    record.extra = static_cast<uint32_t>(row);
    return record;
}

bool XiListImp::IsRowEnabled(int32_t row) {
    if (!CheckCreated(kXiErrListRowEnabled))
        return false;
    XiObj record = RowRecord(row);
    return (xi_get_attrib(&record) & kRowEnabled) != 0;
}

bool XiListImp::IsRowSelected(int32_t row) {
    if (!CheckCreated(kXiErrListRowSelected))
        return false;
    XiObj record = RowRecord(row);
    return (xi_get_attrib(&record) & kRowSelected) != 0;
}

int32_t XiListImp::GetFirstVisibleColumn() {
    if (!CheckCreated(kXiErrListFirstColumn))
        return 0;
    LM lm = XiListLm(GetCObject());
    // Three answers need telling apart: 0 with an error before creation, -1 for a list without
    // columns, and otherwise a column index.
    if (lm_get_nbr_columns(lm) == 0)
        return -1;
    if (lm_get_fixed_columns(lm) > 0)
        return 0; // the fixed columns never scroll
    int32_t first = 0, last = 0;
    lm_get_hscroll_columns(lm, &first, &last);
    return first;
}

int32_t XiListImp::GetLastVisibleColumn() {
    if (!CheckCreated(kXiErrListLastColumn))
        return 0;
    LM lm = XiListLm(GetCObject());
    const int32_t count = lm_get_nbr_columns(lm);
    if (count == 0)
        return -1;
    // When every column is fixed there is no scrolling range to ask for, so the last one is the
    // answer: 4 columns, all fixed, give 3.
    if (lm_get_fixed_columns(lm) >= count)
        return count - 1;
    int32_t first = 0, last = 0;
    lm_get_hscroll_columns(lm, &first, &last);
    return last;
}

int32_t XiListImp::VisibleRows(int32_t code, int32_t& first, int32_t& last) {
    // The -1 stays in place if the list manager sets no range, so an empty view reads as -1. A
    // list not yet created gives 0 for both instead, and the caller's code lets each getter report
    // its own error.
    first = last = -1;
    if (!CheckCreated(code)) {
        first = last = 0;
        return 0;
    }
    return std::max(0, lm_get_visible_rows(XiListLm(GetCObject()), &first, &last));
}

int32_t XiListImp::GetVisibleRowCount() {
    int32_t first = 0, last = 0;
    return VisibleRows(kXiErrListVisibleRows, first, last);
}

int32_t XiListImp::GetFirstVisibleRow() {
    int32_t first = 0, last = 0;
    VisibleRows(kXiErrListFirstRow, first, last);
    return first;
}

int32_t XiListImp::GetLastVisibleRow() {
    int32_t first = 0, last = 0;
    VisibleRows(kXiErrListLastRow, first, last);
    return last;
}

int32_t XiListImp::GetRowCount() {
    return CheckCreated(kXiErrListRowCount) ? xi_get_list_info(GetCObject()) : 0;
}

int32_t XiListImp::GetRowData(int32_t row) {
    return CheckCreated(kXiErrListRowCount) ? xi_get_rec_at_row(GetCObject(), row) : 0;
}

void XiListImp::SetRowBit(int32_t code, int32_t row, uint32_t bit, bool on) {
    if (!CheckCreated(code))
        return;
    XiObj record = RowRecord(row);
    // Reads the whole word first so that the other attributes survive: clearing 0x1000 in 0x1001
    // leaves 0x1, and setting it in 0x1 gives 0x1001.
    const uint32_t attrib = xi_get_attrib(&record);
    xi_set_attrib(&record, on ? attrib | bit : attrib & ~bit);
}

void XiListImp::SetRowEnabled(int32_t row, bool on) {
    SetRowBit(kXiErrListSetRowEnabled, row, kRowEnabled, on);
}

void XiListImp::SetRowSelected(int32_t row, bool on) {
    SetRowBit(kXiErrListSetRowSelected, row, kRowSelected, on);
}

int32_t XiListImp::InsertRow(int32_t record, int32_t option) {
    return CheckCreated(kXiErrListInsertRow) ? xi_insert_row(GetCObject(), record, option) : 0;
}

void XiListImp::DeleteRow(int32_t row) {
    if (!CheckCreated(kXiErrListDeleteRow))
        return;
    XiObj record = RowRecord(row);
    xi_delete_row(&record);
}

void XiListImp::RefreshRow(int32_t row) {
    if (CheckCreated(kXiErrListDeleteRow))
        lm_refresh_row(XiListLm(GetCObject()), row);
}

void XiListImp::Scroll(int32_t rows) {
    if (CheckCreated(kXiErrListScroll))
        xi_scroll(GetCObject(), rows, 0);
}

void XiListImp::ScrollTo(int32_t kind) {
    static constexpr int32_t kCodes[] = {1003, 1004, 1001, 1002};
    // The kind indexes the table, so 2 sends 1001. A kind outside 0 to 3 is ignored without a
    // report, but a list not yet created is reported whatever the kind.
    if (!CheckCreated(kXiErrListScrollTo) || kind < 0 || kind > 3)
        return;
    xi_scroll(GetCObject(), kCodes[kind], 0);
}

void XiListImp::ScrollToRecord(const XiListPosition& position) {
    if (IsCreated())
        xi_scroll_rec(GetCObject(), position.record, position.color, position.attrib);
}

void XiListImp::DropFetchedRows() {
    if (IsCreated())
        lm_row_window_clear(XiListLm(GetCObject()));
}

void XiListImp::EnableTypeAheadSearch() {
    if (CheckCreated(kXiErrListTypeAhead))
        xi_list_search_option(GetCObject(), 1);
}

void XiListImp::FindRowByText(const char* text) {
    if (!CheckCreated(kXiErrListFindRow))
        return;
    // Null is searched as empty text, and longer text keeps its first 99 characters. The local
    // string keeps the buffer alive during the call.
    const std::string cut = std::string(text ? text : "").substr(0, kSearchTextMax);
    xi_list_search(GetCObject(), cut.c_str());
}

void XiListImp::DeselectAllRows() {
    if (!IsCreated())
        return;
    // Does nothing before creation and reports nothing. Rows are written only where the selected
    // bit is set, which spares the others an attribute change.
    const int32_t count = xi_get_list_info(GetCObject());
    for (int32_t row = 0; row < count; ++row) {
        XiObj record = RowRecord(row);
        const uint32_t attrib = xi_get_attrib(&record);
        if (attrib & kRowSelected)
            xi_set_attrib(&record, attrib & ~kRowSelected);
    }
}

void XiListImp::UpdateScrollBar() {
    if (IsCreated())
        (void)lm_vscroll_bar_update(
            XiListLm(GetCObject())); // the owner may delete the list meanwhile: nothing follows
}

void XiListImp::ClearListManagerFlag() {
    if (IsCreated())
        xi_list_mouse_reset(GetCObject());
}

void XiListImp::MarkCurrentRecord(int32_t record) {
    // Quietly ignored unless SetMarkCurrentRow turned marking on before creation and the list now
    // exists.
    if (mirrors_.IsMarkingCurrentRow() && IsCreated())
        lm_set_current_record(XiListLm(GetCObject()), record);
}

int32_t XiListImp::GetFocusRow() {
    XiObj* list = GetCObject();
    if (!list)
        return -1;
    const XiObj* focus = xi_get_focus(list->itf);
    // The focus belongs to the whole interface, so it counts only when it is a cell whose parent
    // is this list and whose app_data2 is 0. Everything else, including no focus at all, gives -1.
    if (!focus || focus->type != XIT_CELL || focus->parent != list || focus->app_data2 != 0)
        return -1;
    return XiCellRow(focus);
}

void XiListImp::GetRowObject(XiHandle<XiRowImp>& out, int32_t row) {
    MakeRow(out, RowRecord(row));
}

void XiListImp::InitCellRecord(XiObj& record, int32_t row, int32_t column) {
    // Clears the caller's record first so no field of an earlier use remains, then fills it as
    // RowRecord does, with the cell type and the column added.
    record = XiObj{};
    XiObj* list = GetCObject();
    record.itf = list ? list->itf : nullptr;
    record.parent = list;
    record.type = XIT_CELL;
    record.extra = static_cast<uint32_t>(row);
    record.column = column;
}

// --- layout ----------------------------------------------------------------

int32_t XiListImp::CharWidth(const XiHandle<XiWindowImp>& window) const {
    XiFontHandle font;
    GetEffectiveFont(font);
    // A result of 0 makes a width given in characters come out as 0 pixels, and MeasureLayout then
    // treats the list as having no width of its own.
    if (font.IsEmpty())
        return 0;
    if (window.IsSet()) {
        XiDrawContext context(window);
        context.SetFont(font);
    }
    return XinFontCharWidthGet(font->GetXinFont());
}

// Works out the list's limits in three steps: its own width, the widths combined from the columns,
// then the heights. A width of 0 means the columns decide and share the space; any other width
// makes the list scroll horizontally. ArrangeLayout follows the choice recorded in layoutState_.
void XiListImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    if (!layoutState_.IsLaidOut())
        return;
    XiListDef* d = Def();
    const XiObj* obj = GetCObject();
    assert((!obj || obj->type == XIT_LIST) && "a list bound to another kind's object");
    const bool bar = d ? d->v_scroll_bar != 0 : obj && static_cast<XiListData*>(obj->data)->v_scroll_bar != 0;
    // Set afresh at every measure, so the 2 pixels added for a scrolling list do not pile up.
    layoutState_.SetFrameAllowance(bar ? 18 : 4);
    XiLayoutSizes& s = GetLayoutSizes();
    s.minimum_height = 0;
    const int32_t cw = CharWidth(window);
    int32_t width = 0;
    if (d) {
        width = d->pix_width;
        if (width == 0 && d->width != 0) {
            width = d->width * cw;
            // The pixel value is written back, so from then on it takes precedence over the
            // character count: 20 characters of 7 pixels store 140.
            d->pix_width = static_cast<int16_t>(width);
        }
    } else if (XiObjDef* copy = xi_copy_def(GetCObject())) {
        // A created list has no definition left to read, so its present width comes from a copy.
        // The fields must be read before the copy is freed.
        const auto* now = static_cast<XiListDef*>(copy->type_def);
        width = now->pix_width ? now->pix_width : now->width * cw;
        xi_copy_def_free(copy);
    }
    const int32_t count = GetChildCount();
    if (width == 0) {
        layoutState_.SetScrollsHorizontally(false);
        // Starts at the frame allowance, and each column adds its width plus one separating pixel.
        // With a bar and preferred widths 50 and 70 that makes 18 + 51 + 71 = 140.
        s.preferred_width = s.minimum_width = s.maximum_width = layoutState_.GetFrameAllowance();
        bool unbounded = false;
        for (int32_t i = 0; i < count; ++i) {
            XiColumnImp* column = ColumnAt(i);
            if (!column)
                continue;
            column->MeasureLayout(window);
            const XiLayoutSizes& c = column->GetLayoutSizes();
            s.preferred_width += c.preferred_width + 1;
            s.minimum_width += c.minimum_width + 1;
            s.maximum_width += c.maximum_width + 1;
            // A maximum of 0 means no limit, so a single such column makes the whole list
            // unlimited, whatever the sum of the others.
            unbounded = unbounded || c.maximum_width == 0;
            s.minimum_height = std::max(s.minimum_height, c.minimum_height);
        }
        if (unbounded)
            s.maximum_width = 0;
    } else {
        layoutState_.SetScrollsHorizontally(true);
        if (bar)
            layoutState_.SetFrameAllowance(layoutState_.GetFrameAllowance() + 2);
        s.minimum_width = layoutState_.GetFrameAllowance();
        int32_t fixed = GetFixedColumnCount();
        int32_t running = 0;
        for (int32_t i = 0; i < count; ++i) {
            XiColumnImp* column = ColumnAt(i);
            if (!column)
                continue;
            column->MeasureLayout(window);
            const XiLayoutSizes& c = column->GetLayoutSizes();
            // Fixed columns stay in view while the others scroll, so each adds its full minimum
            // and separator.
            if (fixed > 0) {
                s.minimum_width += c.minimum_width + 1;
                --fixed;
            } else if (c.minimum_width > running) {
                running = c.preferred_width;
            }
            s.minimum_height = std::max(s.minimum_height, c.minimum_height);
        }
        s.minimum_width += running;
        // The list never prefers less than its minimum, and the 0 below leaves its width without a
        // limit.
        s.preferred_width = std::max(width, s.minimum_width);
        s.maximum_width = 0;
    }
    // The remaining heights need definition fields. A created list keeps the preferred and maximum
    // heights of its last measure.
    if (!d)
        return;
    XiFontHandle font;
    GetEffectiveFont(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (font.IsSet())
        font->GetMetrics(&leading, &ascent, &descent);
    // Leading 0, ascent 10 and descent 3 give rows of 17 pixels, unless the minimum row height is
    // larger.
    const int32_t rowHeight = std::max<int32_t>(leading + ascent + descent + 4, d->min_row_height);
    const int32_t extra = 4 + (layoutState_.ScrollsHorizontally() ? 13 : 0);
    s.minimum_height += extra;
    if (d->pix_height != 0) {
        s.preferred_height = d->pix_height + extra;
    } else {
        const int32_t rows = d->one_row ? 1 : d->height;
        // Each row takes one pixel more than its height. Five rows of 17 without scrolling or a
        // minimum heading height give 5 * 18 + 4 + 0 + 3 = 97, or 93 with no heading.
        s.preferred_height = rows * (rowHeight + 1) + extra + d->min_heading_height + 3;
        if (d->no_heading)
            s.preferred_height -= 4;
    }
    // A list of one row cannot grow, so its preferred height is also its maximum; otherwise 0
    // leaves the height open.
    s.maximum_height = d->one_row ? s.preferred_height : 0;
}

// Fits the rectangle to the measured maximums, moves it down 2 pixels and hands the width to one
// of the two ways of placing columns. The flag and the layout rectangle must be stored first,
// because ArrangeColumn reads the rectangle and both ways pass the flag on.
void XiListImp::ArrangeLayout(const XiRect& rect, bool flag) {
    arrangeFlag_ = flag;
    const XiLayoutSizes& s = GetLayoutSizes();
    XiRect r = rect;
    FitSpan(r.top, r.bottom, s.maximum_height, GetVerticalAlignment());
    FitSpan(r.left, r.right, s.maximum_width, GetHorizontalAlignment());
    r.top += 2;
    r.bottom += 2;
    SetLayoutRect(r);
    const int32_t available = rect.right - rect.left;
    if (layoutState_.ScrollsHorizontally())
        ArrangeScrolling(available);
    else
        ArrangeShared(available);
}

void XiListImp::ArrangeColumn(int32_t index, int32_t width, bool flag) {
    assert(index >= 0 && index < GetChildCount() && "a column outside the list");
    XiColumnImp* column = ColumnAt(index);
    if (!column)
        return;
    // Columns stand left to right from the list's left edge, one pixel apart.
    int32_t left = GetLayoutRect().left;
    // The left edge is summed from the rectangles that earlier columns hold now, so columns must
    // be arranged in ascending order. Changing one column's width leaves later ones misplaced
    // until they are arranged again.
    for (int32_t i = 0; i < index; ++i) {
        if (XiColumnImp* before = ColumnAt(i))
            left += before->GetLayoutRect().right - before->GetLayoutRect().left + 1;
    }
    const XiRect& own = GetLayoutRect();
    column->ArrangeLayout(XiRect{own.top, left, own.bottom, left + width}, flag);
}

// Gives every column its preferred width, then narrows them if the fixed columns and the widest
// scrolling one do not fit together. The other scrolling columns need not fit, since they can be
// scrolled into view.
void XiListImp::ArrangeScrolling(int32_t available) {
    const int32_t count = GetChildCount();
    const int32_t fixedCount = GetFixedColumnCount();
    int32_t fixedSum = 0, widest = 0;
    for (int32_t i = 0; i < count; ++i) {
        XiColumnImp* column = ColumnAt(i);
        if (!column)
            continue;
        const int32_t preferred = column->GetLayoutSizes().preferred_width;
        ArrangeColumn(i, preferred, arrangeFlag_);
        if (i < fixedCount)
            fixedSum += preferred + 1;
        else
            widest = std::max(widest, preferred);
    }
    // Without any column width there is nothing to narrow, and the factor below would divide by
    // zero.
    if (fixedSum + widest == 0)
        return;
    const double factor =
        static_cast<double>(available - layoutState_.GetFrameAllowance()) / (fixedSum + widest);
    // Each pass narrows every column one pixel more; the passes end once no
    // column can become narrower, even when the minimums do not fit.
    for (int32_t k = 0; fixedSum + widest + layoutState_.GetFrameAllowance() > available; ++k) {
        bool narrowed = false;
        fixedSum = widest = 0;
        for (int32_t i = 0; i < count; ++i) {
            XiColumnImp* column = ColumnAt(i);
            if (!column)
                continue;
            const XiLayoutSizes& c = column->GetLayoutSizes();
            const int32_t before = column->GetLayoutRect().right - column->GetLayoutRect().left;
            // With allowance 20, a fixed column of 39, a scrolling one of 60 and 100 pixels
            // available, the factor is 80 / 100 = 0.8. The first pass gives 31 and 48, and 31 + 48
            // + 20 = 99 fits, so the loop ends.
            const int32_t width = std::max(Whole(c.preferred_width * factor) - k, c.minimum_width);
            narrowed = narrowed || width < before;
            ArrangeColumn(i, width, arrangeFlag_);
            if (i < fixedCount)
                fixedSum += width;
            else
                widest = std::max(widest, width);
        }
        if (!narrowed && k > 0)
            break;
    }
}

// Scales all preferred widths by one factor, then takes the clamped columns out of the sum and
// shares the rest again. A column clamped in one pass is tested anew in the next, because the
// factor has changed.
void XiListImp::ArrangeShared(int32_t available) {
    const int32_t count = GetChildCount();
    const int32_t preferred = GetLayoutSizes().preferred_width;
    if (preferred <= 0)
        return;
    double factor = static_cast<double>(available) / preferred;
    // Each pass clamps at least one more column or keeps the factor, so
    // there are at most one pass per column and one more.
    for (int32_t pass = 0; pass <= count; ++pass) {
        int32_t clampedPreferred = layoutState_.GetFrameAllowance() + count - 1;
        int32_t clampedGiven = clampedPreferred;
        for (int32_t i = 0; i < count; ++i) {
            XiColumnImp* column = ColumnAt(i);
            if (!column)
                continue;
            const XiLayoutSizes& c = column->GetLayoutSizes();
            int32_t width = Whole(c.preferred_width * factor);
            bool clamped = false;
            if (c.maximum_width != 0 && width >= c.maximum_width) {
                width = c.maximum_width;
                clamped = true;
            } else if (width < c.minimum_width) {
                width = c.minimum_width;
                clamped = true;
            }
            if (clamped) {
                clampedPreferred += c.preferred_width;
                clampedGiven += width;
            }
            ArrangeColumn(i, width, arrangeFlag_);
        }
        if (clampedPreferred == preferred)
            return;
        // With allowance 18, preferred widths 50 and 70 (140 in all) and 280 available, the factor
        // starts at 2. If the first column's maximum is 60, the next factor is (280 - 79) / (140 -
        // 69), about 2.83, and the second column gets 198.
        const double next = static_cast<double>(available - clampedGiven) / (preferred - clampedPreferred);
        // The same clamped columns give exactly the same quotient, so equality means another pass
        // would change nothing.
        if (next == factor)
            return;
        factor = next;
    }
}

void XiListImp::ApplyStoredRect() {
    // Uses the rectangles that ArrangeLayout stored, so it belongs after arranging. The columns
    // are applied first and the list itself last.
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        if (XiColumnImp* column = ColumnAt(i))
            column->ApplyStoredRect();
    }
    XiControlImp::ApplyStoredRect();
}
