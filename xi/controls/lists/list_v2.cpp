/*
 * Runs a list that draws itself and shows rows from a record source through viewports. The list
 * keeps a cache of prepared rows in the source's order, while use counts on the rows tell which
 * are still being shown. AssignIds must give the scroll bars their ids before AttachCObject
 * creates the bars, lays out the viewports and moves them to their start. Scroll events then go
 * through OnScroll to the viewports, after which the bar is updated and the list invalidated.
 * Paint draws the frame and lets the viewports draw the rest, and focus and input events go to the
 * cell editor of the row viewport.
 */
#include "xi/controls/lists/list_v2.h"

#include <algorithm>
#include <cassert>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/classes/line_edit.h"
#include "xi/classes/window.h"
#include "xi/controls/lists/list_v2_rows.h"
#include "xi/controls/lists/list_v2_viewport.h"
#include "xi/lib/preferences.h"
#include "xin/main_frame.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// Scroll actions of a native bar.
enum ScrollAction : int32_t {
    // OnScroll takes the first and last of these as the bounds of valid actions, so a new action
    // has to lie between them or move the check.
    kLineUp = 1,
    kLineDown = 2,
    kPageUp = 3,
    kPageDown = 4,
    kThumbTrack = 5,
    kThumbEnd = 6,
};
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyBackTab = 315;
// The scroll-bar part of the bar windows the list makes.
constexpr int16_t kBarOfControl = 2;

bool IsEmpty(const XiRect& r) {
    return r.top >= r.bottom || r.left >= r.right;
}

} // namespace

XiListV2Imp::XiListV2Imp(int32_t id, const XiRect& rect)
    : XiSelfDrawnImp(id, rect), headingBackColour(XinColorSystemGet(2)),
      headingTextColour(XinColorSystemGet(6)), backColour(XinColorSystemGet(1)),
      fillColour(XinColorSystemGet(2)), selectedTextColour(XinColorSystemGet(1)), columns_(10),
      shownColumns_(10), viewports_(10), rows_(10) {
    ResetScrollState();
}

// The copy shares the record source but starts without columns, cached rows or viewports, and with
// its bar ids unset, so it never answers to the other list's bars. Its rectangle is the other's
// current one when that list is created, else the one in its definition.
XiListV2Imp::XiListV2Imp(const XiListV2Imp& other)
    : XiSelfDrawnImp(other.GetId(), XiRect{}), stretchToBottom(other.stretchToBottom),
      stretchToRight(other.stretchToRight), headingBackColour(other.headingBackColour),
      headingTextColour(other.headingTextColour), backColour(other.backColour), textColour(other.textColour),
      colour1750(other.colour1750), fillColour(other.fillColour), selectedTextColour(XinColorSystemGet(1)),
      recordSource_(other.recordSource_), columns_(10), shownColumns_(10), viewports_(10), rows_(10) {
    ResetScrollState();
    XiRect rect;
    if (other.IsCreated()) {
        other.GetRect(rect);
    } else if (const XiObjDef* def = other.GetDefinition()) {
        const auto* sd = static_cast<const XiSelfDrawnDef*>(def->type_def);
        rect = sd->pixel_rect;
        // Without a pixel rectangle the definition's form rectangle is used, converted to pixels
        // by the interface; with no interface it is taken unconverted.
        if (rect.IsNull()) {
            XiHandle<XiInterfaceImp> itf;
            other.GetInterface(itf);
            rect = itf.IsSet() ? itf->FormRectToPixels(sd->rect) : sd->rect;
        }
    }
    SetPixelRect(rect);
}

XiListV2Imp::~XiListV2Imp() {
    // The rows hold cells that hold the columns; the viewports hold the
    // editor. Release them in the reverse order of the members.
    rowViewport_.Reset();
    rows_.RemoveAll();
    viewports_.RemoveAll();
    shownColumns_.RemoveAll();
    columns_.RemoveAll();
    recordSource_.Reset();
}

// An id of -1 means that none is assigned yet; AssignIds takes a new one for anything not above 0.
// The created flags stay apart from the ids because a bar can have an id before, or without, a
// native window.
void XiListV2Imp::ResetScrollState() {
    horizontalScrollBarId_ = verticalScrollBarId_ = -1;
    horizontalScrollBarCreated_ = verticalScrollBarCreated_ = false;
    maxRowHeight_ = kMaxRowHeight;
}

void XiListV2Imp::SetColor(int32_t part, XiColor color) {
    switch (part) {
    case kText:
        textColour = color;
        break;
    case kBack:
        backColour = color;
        break;
    case kHeadingText:
        headingTextColour = color;
        break;
    case kHeadingBack:
        headingBackColour = color;
        break;
    case kFill:
        fillColour = color;
        break;
    // An unknown part changes nothing, so it returns before the redraw.
    default:
        return;
    }
    if (IsCreated())
        InvalidateSelf();
}

void XiListV2Imp::SetRect(const XiRect& rect, bool redraw) {
    // Before creation the rectangle goes into the definition; the base
    // moves only a created control.
    if (IsCreated())
        XiSelfDrawnImp::SetRect(rect, redraw);
    else
        SetPixelRect(rect);
}

// Besides joining the list as a control, the child becomes a column: a cell source made from its
// id is appended, so columns stand in the order in which the children were added.
void XiListV2Imp::AddChild(const XiHandle<XiControlImp>& child) {
    XiSelfDrawnImp::AddChild(child);
    if (child.IsSet())
        AddColumn(XiMake<XiCellSourceImp>(child->GetId()));
}

void XiListV2Imp::FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) {
    // The test for a positive id matters because unset bar ids are -1: without it, a search for -1
    // would find a list that has no bars.
    if ((id == horizontalScrollBarId_ || id == verticalScrollBarId_) && id > 0)
        out = Self();
    else
        out.Reset();
}

void XiListV2Imp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    FindByInnerId(out, id);
    if (out.IsEmpty())
        XiSelfDrawnImp::FindById(out, id);
}

bool XiListV2Imp::OnLoseFocus(XiFocusEvent& record) {
    (void)record;
    if (rowViewport_.IsSet())
        rowViewport_->EndEdit(*this);
    return true;
}

bool XiListV2Imp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    (void)control;
    if (rowViewport_.IsSet()) {
        // Focus arriving at the list steps to the next cell before the editor opens, the same move
        // and order as for the Tab key in OnChar.
        rowViewport_->MoveFocusCell(*this, XiListViewportImp::kNextCell);
        rowViewport_->BeginEdit(*this);
    }
    return true;
}

bool XiListV2Imp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    (void)control;
    if (rowViewport_.IsEmpty())
        return false;
    if (record.key == kKeyTab || record.key == kKeyBackTab) {
        // The edit ends before the focus cell moves, so that it is closed on the cell it was
        // opened for; the new edit then begins on the cell moved to.
        rowViewport_->EndEdit(*this);
        rowViewport_->MoveFocusCell(*this, record.key == kKeyTab ? XiListViewportImp::kNextCell
                                                                 : XiListViewportImp::kPreviousCell);
        rowViewport_->BeginEdit(*this);
        return false;
    }
    XiHandle<XiLineEditImp> editor;
    rowViewport_->GetEditor(editor);
    if (editor.IsSet())
        editor->OnKey(record);
    return false;
}

// Notifications from the list's bars arrive here, with the bar's id, the scroll action and the
// thumb position in the record.
bool XiListV2Imp::OnTabChange(XiNotifyEvent& record) {
    OnScroll(record.control_id, record.action, record.thumb);
    return true;
}

void XiListV2Imp::OnScroll(int32_t barId, int32_t action, int32_t thumb) {
    // A bar counts only when its id matches and its window was really created, so events carrying
    // other ids, or for a bar whose creation failed, are ignored.
    const bool vertical = barId == verticalScrollBarId_ && verticalScrollBarCreated_;
    const bool horizontal = barId == horizontalScrollBarId_ && horizontalScrollBarCreated_;
    if ((!vertical && !horizontal) || action < kLineUp || action > kThumbEnd)
        return;
    if (vertical)
        ScrollVertical(action, thumb);
    else
        ScrollHorizontal(action, thumb);
}

// The pointer belongs to the editor while it is over the list; events
// elsewhere in the window are left to the other controls.
#define XI_LIST_V2_POINTER(Operation)                                                                        \
    bool XiListV2Imp::Operation(XiMouseEvent& record) {                                                      \
        XiRect r;                                                                                            \
        GetRect(r);                                                                                          \
        if (!r.Contains(record.point))                                                                       \
            return false;                                                                                    \
        XiHandle<XiLineEditImp> editor;                                                                      \
        if (rowViewport_.IsSet())                                                                            \
            rowViewport_->GetEditor(editor);                                                                 \
        if (editor.IsSet())                                                                                  \
            editor->Operation(record);                                                                       \
        return true;                                                                                         \
    }
// Each of these four answers true for a point inside the list even when no editor is open to
// receive the event, and false outside it.
XI_LIST_V2_POINTER(OnMouseUp)
XI_LIST_V2_POINTER(OnMouseDown)
XI_LIST_V2_POINTER(OnMouseDoubleClick)
XI_LIST_V2_POINTER(OnMouseMove)
#undef XI_LIST_V2_POINTER

void XiListV2Imp::ParentResized(int32_t right, int32_t bottom, bool suppress) {
    if (suppress)
        return;
    if (stretchToBottom)
        SetPixelBottom(bottom);
    if (stretchToRight)
        SetPixelRight(right);
}

// The base takes its ids first. A horizontal bar is wanted when pixelWidth is not 0, a vertical
// one when verticalScrollBar is set. An id that is already positive is kept, so a second call
// takes no new ones for the bars.
void XiListV2Imp::AssignIds(XiIdListImp& ids) {
    XiSelfDrawnImp::AssignIds(ids);
    if (pixelWidth != 0 && horizontalScrollBarId_ <= 0)
        horizontalScrollBarId_ = ids.TakeNext();
    if (verticalScrollBar && verticalScrollBarId_ <= 0)
        verticalScrollBarId_ = ids.TakeNext();
}

// Creates one native bar in the interface's window, or with a null parent when there is no
// interface. Null means that creation failed, and callers record this in their created flag. A bar
// of an invisible list is hidden straight away.
XinWindow* XiListV2Imp::MakeScrollBar(int32_t id, int32_t kind, XiRect rect) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // The owner is stored as an integer, so the pointer is first cast to XiControlImp: whoever
    // turns the number back into a pointer must use that same type.
    XinWindow* window =
        XinControlBarCreate(itf.IsSet() ? itf->GetWindowHandle() : nullptr,
                            {.id = static_cast<uint32_t>(id),
                             .kind = static_cast<uint32_t>(kind),
                             .rect = rect,
                             .owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(this))});
    if (!window)
        return nullptr;
    if (!IsVisible())
        XinWindowVisibleSet(window, 0);
    return window;
}

// Lays out the inside of the list from the edges inwards. With a control of top 0, left 0, bottom
// 200, right 300 and both bars 16 pixels thick, the frame leaves 2, 2, 198, 298. The vertical bar
// takes 2, 282, 182, 298, the horizontal bar 182, 2, 198, 282, and the corner between them 182,
// 282, 198, 298. The client area that remains is 2, 2, 182, 282.
void XiListV2Imp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    XiRect control;
    GetRect(control);
    XiRect client = control.Inflate(-2);
    const auto v = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const auto g = static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    const int32_t bottom = control.bottom - 2, right = control.right - 2;
    if (verticalScrollBar) {
        client.right -= v;
        int32_t b = bottom;
        // With both bars present the vertical one stops short by the height of the horizontal one,
        // and the square left over is kept for Paint to fill.
        if (pixelWidth != 0) {
            b -= g;
            cornerRect_ = XiRect{b, right - v, bottom, right};
        }
        verticalBar_ = MakeScrollBar(verticalScrollBarId_, kXinBarVertical,
                                     XiRect{control.top + 2, right - v, b, right});
        verticalScrollBarCreated_ = verticalBar_ != nullptr;
    }
    if (pixelWidth != 0) {
        client.bottom -= g;
        const int32_t r = verticalScrollBar ? right - v : right;
        horizontalBar_ = MakeScrollBar(horizontalScrollBarId_, kXinBarHorizontal,
                                       XiRect{bottom - g, control.left + 2, bottom, r});
        horizontalScrollBarCreated_ = horizontalBar_ != nullptr;
    }
    // The heading is as high as the tallest heading among the shown columns, plus 2 pixels. At a
    // height of 20 and a client top of 2 it covers 2 to 24, and the rows start at 24. With no
    // shown columns it is 2 pixels high.
    if (!noHeading) {
        int32_t h = 0;
        for (int32_t i = 0; i < shownColumns_.GetCount(); ++i)
            h = std::max(h, shownColumns_.AtAs<XiCellSourceImp>(i)->headingHeight);
        auto heading = XiMake<XiListHeadingViewportImp>(
            XiRect{client.top, client.left, client.top + h + 2, client.right});
        viewports_.Append(heading);
        client.top += h + 2;
        heading->HomeColumn(*this);
    }
    rowViewport_ = XiMake<XiListRowViewportImp>(client);
    viewports_.Append(rowViewport_);
    rowViewport_->Home(*this);
    // The bars are updated last because their ranges come from the first and last rows and columns
    // of the viewports, which have to be in place by then.
    UpdateVerticalScrollBar();
    UpdateHorizontalScrollBar();
}

void XiListV2Imp::Paint() {
    if (!IsVisible())
        return;
    XiHandle<XiWindowImp> window;
    MeasureWindow(window);
    XiDrawContext context(window);
    XiRect control;
    GetRect(control);
    // Two nested one-pixel outlines make up the frame; together they fill the 2 pixels that
    // AttachCObject keeps free around the client area.
    context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenSolid, 1));
    context.SetBrush(XiDrawBrush{}.Set(XiColor(0u), kXiBrushHollow));
    context.Draw3DRect(control, XiDrawContext::kXiFramePlain, XiColor(0u));
    context.Draw3DRect(control.Inflate(-1), XiDrawContext::kXiFramePlain, XiColor(0u));
    if (!IsEmpty(cornerRect_)) {
        context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenHollow, 0));
        context.SetBrush(XiDrawBrush{}.Set(fillColour, kXiBrushSolid));
        context.Draw3DRect(cornerRect_, XiDrawContext::kXiFramePlain, XiColor(0u));
    }
    for (int32_t i = 0; i < viewports_.GetCount(); ++i)
        Viewport(i)->Paint(context, *this, control);
}

// A shown column is held in both lists, a hidden one only in columns_. The shown flag is read
// here, at the moment of adding, to decide this.
void XiListV2Imp::AddColumn(const XiHandle<XiCellSourceImp>& column) {
    if (column.IsEmpty())
        return;
    columns_.Append(column);
    if (column->shown)
        shownColumns_.Append(column);
}

// The index counts shown columns only, so it differs from the place in columns_ as soon as a
// hidden column comes earlier. Null when out of range.
XiCellSourceImp* XiListV2Imp::ShownColumn(int32_t index) const {
    return index >= 0 && index < shownColumns_.GetCount() ? shownColumns_.AtAs<XiCellSourceImp>(index)
                                                          : nullptr;
}

XiListViewportImp* XiListV2Imp::Viewport(int32_t index) const {
    assert(index >= 0 && index < viewports_.GetCount());
    return viewports_.AtAs<XiListViewportImp>(index);
}

void XiListV2Imp::RowAt(XiHandle<XiRowV2Imp>& out, int32_t index) const {
    if (index >= 0 && index < rows_.GetCount())
        out.FromPointer(rows_.AtAs<XiRowV2Imp>(index));
    else
        out.Reset();
}

// Compares the row objects, not their records: a row that FetchRowAtPosition has replaced by a
// newer object of the same record is no longer found and gives -1.
int32_t XiListV2Imp::IndexOfRow(const XiHandle<XiRowV2Imp>& row) const {
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        if (rows_.At(i).Get() == row.Get())
            return i;
    }
    return -1;
}

void XiListV2Imp::GetCellFont(XiFontHandle& out) const {
    if (font_.IsSet())
        out = font_;
    else
        GetEffectiveFont(out);
}

// Tries the interface's window, then a wrapper over its native handle, and last the main frame, so
// that rows can be measured even before the interface has a window.
void XiListV2Imp::MeasureWindow(XiHandle<XiWindowImp>& out) const {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsSet()) {
        itf->GetWindow(out);
        if (out.IsSet())
            return;
        if (XinWindow* native = itf->GetWindowHandle()) {
            out = XiMake<XiWindowImp>(native);
            return;
        }
    }
    out = XiMake<XiWindowImp>(XinWindowMainFrameGet());
}

bool XiListV2Imp::Prepare(const XiHandle<XiRowV2Imp>& row) {
    if (row.IsEmpty())
        return false;
    // Cells are made for all columns, hidden ones too, and must exist before the row is measured,
    // since its height comes from them within maxRowHeight_.
    row->CreateCells(columns_);
    XiHandle<XiWindowImp> window;
    MeasureWindow(window);
    row->Measure(window, *this, maxRowHeight_);
    return true;
}

// Asks the source for a row and places it in the cache at insertAt. With kAfter and kBefore, index
// names the cached row to start from, and without such a row the fetch fails. True means that the
// wanted row is in the cache, whether it was just inserted or already there. The viewports are not
// told of the insertion, unlike in FetchRowAtPosition.
bool XiListV2Imp::Fetch(int32_t relation, int32_t index, int32_t insertAt) {
    if (recordSource_.IsEmpty())
        return false;
    XiHandle<XiRowV2Imp> reference, row;
    if (relation == XiRecordSourceImp::kAfter || relation == XiRecordSourceImp::kBefore) {
        RowAt(reference, index);
        if (reference.IsEmpty())
            return false;
    }
    recordSource_->GetRow(row, relation, reference, 0);
    if (row.IsEmpty())
        return false;
    // A neighbour that is cached already stays; a second row of the same
    // record would be shown twice and counted twice when the rows move.
    XiHandle<XiRowV2Imp> neighbour;
    if (relation == XiRecordSourceImp::kAfter || relation == XiRecordSourceImp::kBefore) {
        // At either end of the cache this index lies outside it; RowAt then gives an empty handle,
        // and the row is inserted without a comparison.
        RowAt(neighbour, relation == XiRecordSourceImp::kAfter ? index + 1 : index - 1);
        if (neighbour.IsSet() && recordSource_->Compare(*neighbour, *row) == XiRecordSourceImp::kSame)
            return true;
    }
    if (!Prepare(row))
        return false;
    assert((insertAt == -1 || (insertAt >= 0 && insertAt <= rows_.GetCount())) &&
           "a row placed outside the cache");
    rows_.InsertAt(row, insertAt);
    return true;
}

bool XiListV2Imp::FetchFirstRow() {
    return Fetch(XiRecordSourceImp::kFirst, -1, 0);
}

bool XiListV2Imp::FetchLastRow() {
    return Fetch(XiRecordSourceImp::kLast, -1, -1);
}

bool XiListV2Imp::FetchRowAfter(int32_t index) {
    return Fetch(XiRecordSourceImp::kAfter, index, index + 1);
}

// The new row takes the place of the reference row, which moves up by one: fetching before row 3
// puts the new row at 3 and the old one at 4.
bool XiListV2Imp::FetchRowBefore(int32_t index) {
    return Fetch(XiRecordSourceImp::kBefore, index, index);
}

// Loads the row at a position of the record source and answers its index in the cache, which is
// usually another number, as the cache holds only part of the records. Gives -1 without a source
// or when no row comes back.
int32_t XiListV2Imp::FetchRowAtPosition(int32_t position) {
    if (recordSource_.IsEmpty())
        return -1;
    XiHandle<XiRowV2Imp> row;
    recordSource_->GetRow(row, XiRecordSourceImp::kAtPosition, XiHandle<XiRowV2Imp>(), position);
    if (!Prepare(row))
        return -1;
    int32_t index = 0;
    if (FindLoadedRow(*row, index)) {
        // The new object takes the cached one's place and its viewers.
        XiRowV2Imp* old = rows_.AtAs<XiRowV2Imp>(index);
        // The use count is carried over before the old object is replaced: a new row starting
        // without it could be dropped by DiscardHiddenRows while still in view. The old pointer is
        // good only until the assignment below, which may release the last handle to it.
        for (int32_t i = 0; i < old->GetUseCount(); ++i)
            row->Use();
        rows_.At(index) = row;
    } else {
        rows_.InsertAt(row, index);
        // The rows from index on have moved up by one, so the viewports must hear of it to keep
        // pointing at the same rows.
        for (int32_t i = 0; i < viewports_.GetCount(); ++i)
            Viewport(i)->RowInserted(index);
    }
    return index;
}

// A binary search that relies on the cache being in the source's order. When the row is missing,
// index is where it belongs. With four cached rows and a row belonging between 1 and 2, the middle
// is first 1, so low becomes 2; then the middle is 2, so high becomes 1, and the search ends with
// index 2. An empty cache gives 0.
bool XiListV2Imp::FindLoadedRow(const XiRowV2Imp& row, int32_t& index) {
    assert(recordSource_.IsSet() && "only a list with a record source orders its rows");
    int32_t low = 0, high = rows_.GetCount() - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const int32_t order = recordSource_->Compare(*rows_.AtAs<XiRowV2Imp>(middle), row);
        if (order == XiRecordSourceImp::kSame) {
            index = middle;
            return true;
        }
        if (order == XiRecordSourceImp::kComesFirst)
            low = middle + 1;
        else
            high = middle - 1;
    }
    index = low;
    return false;
}

void XiListV2Imp::DiscardHiddenRows() {
    // Goes from the end down, so that removing a row does not shift those still to be checked. The
    // viewports are told after each removal, while the index still fits the cache as they last
    // knew it.
    for (int32_t i = rows_.GetCount() - 1; i >= 0; --i) {
        if (rows_.AtAs<XiRowV2Imp>(i)->GetUseCount() != 0)
            continue;
        rows_.RemoveAt(i);
        for (int32_t k = 0; k < viewports_.GetCount(); ++k)
            Viewport(k)->RowRemoved(i);
    }
}

void XiListV2Imp::ScrollVertical(int32_t action, int32_t position) {
    for (int32_t i = 0; i < viewports_.GetCount(); ++i) {
        XiListViewportImp* viewport = Viewport(i);
        switch (action) {
        case kLineUp:
            viewport->ScrollRows(*this, -1);
            break;
        case kLineDown:
            viewport->ScrollRows(*this, 1);
            break;
        case kPageUp:
            viewport->PageUp(*this);
            break;
        case kPageDown:
            viewport->PageDown(*this);
            break;
        // Both thumb actions end up here, so the list follows the thumb while it is dragged as
        // well as when it is let go.
        default:
            viewport->ScrollToPosition(*this, position);
            break;
        }
    }
    UpdateVerticalScrollBar();
    InvalidateSelf();
}

// Uses the same action codes as the vertical bar, with up meaning left and down meaning right, and
// moves by whole columns instead of rows.
void XiListV2Imp::ScrollHorizontal(int32_t action, int32_t position) {
    for (int32_t i = 0; i < viewports_.GetCount(); ++i) {
        XiListViewportImp* viewport = Viewport(i);
        switch (action) {
        case kLineUp:
            viewport->ScrollColumns(*this, -1);
            break;
        case kLineDown:
            viewport->ScrollColumns(*this, 1);
            break;
        case kPageUp:
            viewport->PageLeft(*this);
            break;
        case kPageDown:
            viewport->PageRight(*this);
            break;
        default:
            viewport->ScrollToColumn(*this, position);
            break;
        }
    }
    UpdateHorizontalScrollBar();
    InvalidateSelf();
}

void XiListV2Imp::UpdateVerticalScrollBar() {
    if (!verticalScrollBarCreated_ || recordSource_.IsEmpty())
        return;
    const int32_t total = recordSource_->GetCount();
    for (int32_t i = 0; i < viewports_.GetCount(); ++i) {
        XiHandle<XiRowV2Imp> firstRow, lastRow;
        Viewport(i)->GetFirstRow(firstRow, *this);
        // A viewport without a first row is passed over; the first one that has a row settles the
        // bar.
        if (firstRow.IsEmpty())
            continue;
        Viewport(i)->GetLastRow(lastRow, *this);
        const int32_t first = lastRow.IsSet() ? recordSource_->GetPosition(*firstRow) : -1;
        const int32_t last = lastRow.IsSet() ? recordSource_->GetPosition(*lastRow) : -1;
        // With 100 records and positions 20 to 29 in view, the values are 0, 99, 9 and 20. The
        // span is last minus first, one less than the number of rows, so that at the very end 90
        // plus 9 meets the maximum of 99. A position of -1 leaves the bar as it is.
        if (first != -1)
            XinScrollBarDataSet(verticalBar_, kBarOfControl, 0, total - 1, last - first, first);
        return;
    }
}

void XiListV2Imp::UpdateHorizontalScrollBar() {
    if (!horizontalScrollBarCreated_)
        return;
    for (int32_t i = 0; i < viewports_.GetCount(); ++i) {
        const int32_t first = Viewport(i)->GetFirstColumn(*this);
        if (first == -1)
            continue;
        const int32_t last = Viewport(i)->GetLastColumn(*this);
        // Counted in shown columns, not pixels: with 8 of them and columns 2 to 4 in view, the
        // values are 0, 7, 2 and 2.
        XinScrollBarDataSet(horizontalBar_, kBarOfControl, 0, shownColumns_.GetCount() - 1, last - first,
                            first);
        return;
    }
}

// Any width other than 0 also asks for a horizontal bar, which AssignIds and AttachCObject decide
// on, so it has to be set before them to have that effect. On a created list only the stored
// number changes; the control is not resized.
void XiListV2Imp::SetPixelWidth(int32_t pixels) {
    pixelWidth = pixels;
    if (IsCreated())
        return;
    if (XiObjDef* def = GetDefinition()) {
        auto* sd = static_cast<XiSelfDrawnDef*>(def->type_def);
        sd->rect.right = sd->rect.left + pixels;
    }
}

void XiListV2Imp::SetPixelHeight(int32_t pixels) {
    pixelHeight = pixels;
    if (IsCreated())
        return;
    if (XiObjDef* def = GetDefinition()) {
        auto* sd = static_cast<XiSelfDrawnDef*>(def->type_def);
        sd->rect.bottom = sd->rect.top + pixels;
    }
}

void XiListV2Imp::InvalidateSelf() {
    if (!IsCreated())
        return;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    // The rectangle is the whole control, so the frame, heading and corner are redrawn together
    // with the rows.
    XiRect r;
    GetRect(r);
    if (window.IsSet())
        window->InvalidateRect(&r);
}
