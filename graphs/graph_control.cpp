/*
 * Hosts up to two graph objects, a main one and an overlay, in a self-drawn control that owns
 * their shared scroll bar and pixel area. A builder records its arguments, makes the graph object,
 * sets up the scroll bar and area, and runs the object's Init; the object is kept only if Init
 * returns kXiBgOk. Setters, zoom, scrolling, resizing and painting are then passed to whichever
 * graphs are set, the main one first. Repaint areas reported during such a round are merged into
 * one rectangle. Printing works on clones, in the order PrepareForPrint, PrintPage, NextPrintPage
 * and EndPrint.
 */
#include "graphs/graph_control.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "core/draw_tools.h"
#include "graphs/bar_graphs.h"
#include "graphs/candle_graph.h"
#include "graphs/line_graphs.h"
#include "graphs/overlapping_bars.h"
#include "graphs/pie_graphs.h"
#include "graphs/side_by_side_bars.h"
#include "graphs/stacked_bars.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/preferences.h"
#include "xin/drawing.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/small.h"
#include "xin/window_ops.h"

namespace {

// The smallest size of a created control, from its top and left edges.
constexpr int32_t kMinimumHeight = 40;
// Both minimums are bare numbers: MoveEdge and SetPixelEdge apply them in pixels, SetDefEdge in
// form units, so a change here shifts both kinds of limit.
constexpr int32_t kMinimumWidth = 100;

// The bottom (or right) edge value, kept at least the smallest size below
// (or right of) the rectangle's top (or left) edge.
int32_t AtLeastSmallest(int32_t value, const XiRect& r, bool bottom) {
    // With a top of 10, a bottom of 30 becomes 50, while a bottom of 80 stays 80.
    return std::max(value, bottom ? r.top + kMinimumHeight : r.left + kMinimumWidth);
}

// The builder arguments after the data set, as the build record shows them.
class ArgumentText {
public:
    // Returns the object itself so that calls can be chained in argument order:
    // Number(2).Text(x).Flag(true) with x holding abc gives 2, "abc", 1.
    ArgumentText& Number(int32_t value) {
        Separate();
        text_ += std::to_string(value);
        return *this;
    }
    ArgumentText& Flag(bool value) { return Number(value ? 1 : 0); }
    ArgumentText& Text(const XiString& value) {
        // The quotes are written even around an empty string, so an empty argument still shows in
        // the record and the later ones keep their places.
        Separate();
        text_ += '"';
        text_ += value.c_str();
        text_ += '"';
        return *this;
    }
    XiString Done() const { return XiString(text_.c_str()); }

private:
    void Separate() {
        // Empty text marks the first argument. That works because Number and Text each append at
        // least one character, so from the second argument on a comma is due.
        if (!text_.empty())
            text_ += ", ";
    }
    std::string text_;
};

// The arguments of the kinds that take the category kind, the picture, the
// footnote and the date format and nothing of their own.
XiString PlainArguments(int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                        const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    return ArgumentText()
        .Number(xLabelKind)
        .Text(valuePicture)
        .Text(footnote)
        .Text(dateFormat)
        .Flag(showFrame)
        .Number(titleLines)
        .Done();
}

// As PlainArguments, with the percent flag standing before the frame flag, which is the order of
// the bar builders' own parameters.
XiString BarArguments(int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                      const XiString& dateFormat, bool showPercent, bool showFrame, int32_t titleLines) {
    return ArgumentText()
        .Number(xLabelKind)
        .Text(valuePicture)
        .Text(footnote)
        .Text(dateFormat)
        .Flag(showPercent)
        .Flag(showFrame)
        .Number(titleLines)
        .Done();
}

// The text follows the parameter order of the pie builders, with the date format before the
// percent flag. The pie classes' Init takes those two the other way round, so the two lists must
// not be copied from each other.
XiString PieArguments(int32_t startAngle, const XiString& valuePicture, int32_t explodeMode,
                      const XiString& footnote, const XiString& dateFormat, bool showPercent, bool showFrame,
                      int32_t titleLines) {
    return ArgumentText()
        .Number(startAngle)
        .Text(valuePicture)
        .Number(explodeMode)
        .Text(footnote)
        .Text(dateFormat)
        .Flag(showPercent)
        .Flag(showFrame)
        .Number(titleLines)
        .Done();
}

// The frame flag comes as a pointer because the combined builders have no such parameter. For them
// it is null and the argument is left out, rather than shown as 0.
XiString MarkerArguments(int32_t xLabelKind, const XiString& valuePicture, int32_t markerStyle,
                         const XiString& footnote, const XiString& dateFormat, const bool* showFrame,
                         int32_t titleLines) {
    ArgumentText text;
    text.Number(xLabelKind).Text(valuePicture).Number(markerStyle).Text(footnote).Text(dateFormat);
    if (showFrame)
        text.Flag(*showFrame);
    return text.Number(titleLines).Done();
}

// The first test takes a whole run of class codes, so it depends on the order of the enumerators:
// a code added inside that run counts as horizontal. The overlapping kinds are tested one by one.
bool IsHorizontalBarClass(int32_t code) {
    return (code >= kXiBgHorzBarGraph && code <= kXiBg3DStkHrzBarGraph) ||
           code == kXiBgOverlappingHorzBarGraph || code == kXiBg3DOverlappingHorzBarGraph;
}

// Pies have no axis to scroll along here: GetGraphArea gives them the whole control when it picks
// the area by class.
bool IsPieClass(int32_t code) {
    return code == kXiBgPieGraph || code == kXiBg3DPieGraph;
}

// Both kinds must differ from 0, because BuildSingle reads a bar kind of 0 as no scroll bar and no
// fixed range.
constexpr int32_t kHorizontalBar = 7;
constexpr int32_t kVerticalBar = 8;

// The preference is asked for on each call and not kept, so the graph area and the bar rectangle
// are worked out from the same current value.
int32_t HBarHeight() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
}

int32_t VBarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}

} // namespace

XiBgControlImp::XiBgControlImp(int32_t id, const XiRect& rect, const XiString& bitmapDirectory)
    : XiSelfDrawnImp(id, rect), bitmapDirectory_(bitmapDirectory) {}

// The scroll bar is a child of the window and goes with it: the window may
// be gone already when the last handle of the control is dropped.
XiBgControlImp::~XiBgControlImp() = default;

// The main graph comes before the overlay. OnPaint relies on this order, as what is drawn later
// lies on top.
template <typename Apply> void XiBgControlImp::ForEachGraph(Apply&& apply) {
    if (graph_.IsSet())
        apply(*graph_);
    if (overlayGraph_.IsSet())
        apply(*overlayGraph_);
}

// Runs a change while InvalidateGraphArea collects rectangles, then invalidates their union once.
// Calls may nest: Redraw wraps SetZoom, which calls this again, and the inner call just runs its
// change so that the outermost one does the single repaint.
template <typename Change> void XiBgControlImp::Gathered(Change&& change) {
    if (gathering_) {
        change();
        return;
    }
    gathering_ = true;
    change();
    gathering_ = false;
    // A change that reported no area causes no repaint. The flag is cleared before InvalidateRect,
    // so the next round starts with no rectangle held.
    if (gathered_) {
        gathered_ = false;
        InvalidateRect(gatheredRect_);
    }
}

// Outside Gathered the rectangle is invalidated at once; inside, it widens the pending one. Areas
// with vertical spans 10 to 50 and 40 to 90 become one from 10 to 90, and any gap between two
// areas is repainted too.
void XiBgControlImp::InvalidateGraphArea(const XiRect& rect) {
    if (!gathering_) {
        InvalidateRect(rect);
    } else if (!gathered_) {
        // The first rectangle of a round is copied and not merged, since gatheredRect_ may still
        // hold the area of an earlier round.
        gatheredRect_ = rect;
        gathered_ = true;
    } else {
        gatheredRect_.top = std::min(gatheredRect_.top, rect.top);
        gatheredRect_.left = std::min(gatheredRect_.left, rect.left);
        gatheredRect_.bottom = std::max(gatheredRect_.bottom, rect.bottom);
        gatheredRect_.right = std::max(gatheredRect_.right, rect.right);
    }
}

// Gives an empty context when the control has no interface or the interface has no window, so
// callers that need a real window must test GetXinWindow, as OnPaint does.
XiDrawContext XiBgControlImp::MakeDrawContext() const {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    return window.IsSet() ? XiDrawContext(window) : XiDrawContext();
}

// --- Size ----------------------------------------------------------------------------------

XiRect XiBgControlImp::GetGraphArea(int32_t mode) const {
    // Mode 0 is the whole control, 1 leaves out the strip of a bottom scroll bar, 2 that of a
    // right one, and 3 chooses among these by the main graph's class. With a bottom of 300 and a
    // bar height of 17, mode 1 ends at 283.
    XiRect r;
    GetRect(r);
    // Once attached, the control's own edges replace those of the base rectangle. MoveEdge depends
    // on this: it stores the new edge first and then reads the new area from here to pass to
    // SetRect.
    if (attached_) {
        r.bottom = pixelBottom_;
        r.right = pixelRight_;
    }
    // The choice depends on graph_, so it describes the graph now shown. With no graph, or with a
    // pie, no strip is taken off.
    if (mode == 3) {
        if (graph_.IsEmpty() || IsPieClass(graph_->GetClassCode()))
            mode = 0;
        else
            mode = IsHorizontalBarClass(graph_->GetClassCode()) ? 2 : 1;
    }
    if (mode == 1)
        r.bottom -= HBarHeight();
    else if (mode == 2)
        r.right -= VBarWidth();
    return r;
}

XiRect XiBgControlImp::ScrollBarRect(bool horizontal) const {
    // The bar lies in the strip that modes 1 and 2 leave free, so it is measured from the whole
    // area. For an area of 0, 0, 300, 400 (top, left, bottom, right) and a bar size of 17, the
    // horizontal bar is 283, -1, 300, 399 and the vertical one 1, 382, 299, 399.
    const XiRect r = GetGraphArea(0);
    if (horizontal)
        return XiRect{r.bottom - HBarHeight(), r.left - 1, r.bottom, r.right - 1};
    return XiRect{r.top + 1, r.right - VBarWidth() - 1, r.bottom - 1, r.right - 1};
}

// The base class attaches first. A null object ends the work there, with the edges and the scroll
// bar left as they were.
void XiBgControlImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    if (!object)
        return;
    XiRect r;
    GetRect(r);
    // The edges and attached_ must be set before the scroll bar is made, because its rectangle
    // comes from GetGraphArea, which reads them.
    pixelBottom_ = r.bottom;
    pixelRight_ = r.right;
    attached_ = true;
    RecreateScrollBar(kHorizontalBar);
}

// Clearing the pointer matters as much as the destroy call: the other scroll bar methods take null
// to mean that there is no bar and skip the window call.
void XiBgControlImp::DestroyScrollBar() {
    if (scrollBar_)
        XinWindowDestroy(scrollBar_);
    scrollBar_ = nullptr;
}

// Replaces the bar, since its direction is fixed when it is created. Any kind other than
// kHorizontalBar gives a vertical bar.
void XiBgControlImp::RecreateScrollBar(int32_t kind) {
    DestroyScrollBar();
    const bool horizontal = kind == kHorizontalBar;
    horizontalScrollBar_ = horizontal;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XinWindow* parent = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    // The owner value is the address of the XiControlImp part, so code that reads it back must
    // cast to that same type; the address of another base could differ. Without a parent window no
    // bar is made and scrollBar_ stays null.
    if (parent)
        scrollBar_ = XinControlBarCreate(
            parent, {.id = static_cast<uint32_t>(GetId()),
                     .kind = horizontal ? kXinBarHorizontal : kXinBarVertical,
                     .rect = ScrollBarRect(horizontal),
                     .visible = IsVisible(),
                     .owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(this))});
    // The new bar starts with an empty range. The builders call this before Init, so a range that
    // is set during Init is not wiped out here.
    SetScrollBar(0, 0, 0, 0);
    SetScrollPosition(0);
}

void XiBgControlImp::RepositionScrollBar() {
    if (!scrollBar_)
        return;
    const XiRect rect = ScrollBarRect(horizontalScrollBar_);
    XinWindowRectSet(scrollBar_, &rect);
}

// The values are stored even when there is no bar window, so the members hold the last range asked
// for. The 0 or 1 passed on tells a horizontal bar from a vertical one and must match the
// direction the bar was made with.
void XiBgControlImp::SetScrollBar(int32_t minimum, int32_t maximum, int32_t page, int32_t position) {
    barMinimum_ = minimum;
    barMaximum_ = maximum;
    barPage_ = page;
    barPosition_ = position;
    if (scrollBar_)
        XinScrollBarDataSet(scrollBar_, horizontalScrollBar_ ? 0 : 1, minimum, maximum, page, position);
}

void XiBgControlImp::SetScrollPosition(int32_t position) {
    barPosition_ = position;
    if (scrollBar_)
        (void)XinScrollBarPositionSet(scrollBar_, horizontalScrollBar_ ? 0 : 1, position);
}

// The bar is a window of its own and not part of the control's drawing, so it has to be shown and
// hidden along with the control.
void XiBgControlImp::ApplyVisibility(bool shown) {
    XiSelfDrawnImp::ApplyVisibility(shown);
    if (scrollBar_)
        XinWindowVisibleSet(scrollBar_, shown ? 1 : 0);
}

void XiBgControlImp::SetPixelBottom(int32_t value) {
    SetPixelEdge(value, true);
}

void XiBgControlImp::SetPixelRight(int32_t value) {
    SetPixelEdge(value, false);
}

void XiBgControlImp::SetDefBottom(int32_t value) {
    SetDefEdge(value, true);
}

void XiBgControlImp::SetDefRight(int32_t value) {
    SetDefEdge(value, false);
}

// Takes an edge in form units. Before creation it is clamped and stored in the base class and in
// the form edge member; afterwards it is turned into pixels and handed to MoveEdge, which also
// moves the bar and resizes the graphs.
void XiBgControlImp::SetDefEdge(int32_t value, bool bottom) {
    if (!IsCreated()) {
        XiRect defined;
        GetDefinedRect(defined);
        value = AtLeastSmallest(value, defined, bottom);
        if (bottom) {
            // The call names the base class on purpose: the control's own SetDefBottom leads back
            // to this method and would never end. The same holds for SetDefRight below.
            XiSelfDrawnImp::SetDefBottom(value);
            formBottom_ = value;
        } else {
            XiSelfDrawnImp::SetDefRight(value);
            formRight_ = value;
        }
        return;
    }
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsEmpty())
        return;
    // The edge stays at least the least size away from the graph area's
    // top left corner, in form units.
    const XiRect area = GetGraphArea(0);
    XiPoint corner;
    corner.Set(area.left, area.top);
    const XiPoint cornerUnits = itf->PixelsToFormUnits(corner);
    // One coordinate of this point is the wanted edge; the other is the corner's own, there to
    // make a full point for the conversion. If the corner is at 20 vertically and 50 is asked for
    // as the bottom, the edge becomes 60 form units.
    XiPoint edge;
    if (bottom)
        edge.Set(cornerUnits.horizontal, std::max(value, cornerUnits.vertical + kMinimumHeight));
    else
        edge.Set(std::max(value, cornerUnits.horizontal + kMinimumWidth), cornerUnits.vertical);
    const XiPoint pixels = itf->FormUnitsToPixels(edge);
    // MoveEdge applies the minimum once more, this time in pixels, so the larger of the two limits
    // decides.
    MoveEdge(bottom ? pixels.vertical : pixels.horizontal, bottom);
}

// The pixel counterpart of SetDefEdge. Before creation there is no bar to move and nothing to
// repaint, so the clamped value is just stored.
void XiBgControlImp::SetPixelEdge(int32_t value, bool bottom) {
    if (IsCreated()) {
        MoveEdge(value, bottom);
        return;
    }
    XiRect r;
    GetRect(r);
    value = AtLeastSmallest(value, r, bottom);
    if (bottom) {
        // As in SetDefEdge, the base class is named because the control's own setter would call
        // this method again.
        XiSelfDrawnImp::SetPixelBottom(value);
        pixelBottom_ = value;
    } else {
        XiSelfDrawnImp::SetPixelRight(value);
        pixelRight_ = value;
    }
}

void XiBgControlImp::MoveEdge(int32_t value, bool bottom) {
    XiRect area = GetGraphArea(0);
    // A reference to the member itself, so the assignment further down changes the control's edge
    // and not a copy.
    int32_t& edge = bottom ? pixelBottom_ : pixelRight_;
    value = AtLeastSmallest(value, area, bottom);
    // This test also ends a circle: SetRect at the end of this method calls the pixel setters,
    // which come back here with the edge just stored and stop.
    if (value == edge)
        return;
    // The strip between the old and the new edge shows or loses the graph.
    XiRect strip = area;
    // Taking the smaller and the larger value covers both directions: a bottom going from 300 to
    // 340 and one going from 340 to 300 both give the strip from 300 to 340.
    if (bottom) {
        strip.top = std::min(edge, value);
        strip.bottom = std::max(edge, value);
        strip.right = pixelRight_;
    } else {
        strip.left = std::min(edge, value);
        strip.right = std::max(edge, value);
        strip.bottom = pixelBottom_;
    }
    InvalidateRect(strip);
    // The order counts here: the strip needed the old edge, while RepositionScrollBar and
    // GetGraphArea below must already see the new one.
    edge = value;
    RepositionScrollBar();
    area = GetGraphArea(0);
    SetRect(area, true);
}

// Before creation the base class does all the work. Afterwards a changed edge goes through
// MoveEdge, which calls this method again with the new area, so the graphs may be resized more
// than once; the last Resize runs when both edges are final.
void XiBgControlImp::SetRect(const XiRect& rect, bool redraw) {
    XiSelfDrawnImp::SetRect(rect, redraw);
    if (!IsCreated())
        return;
    SetPixelRight(rect.right);
    SetPixelBottom(rect.bottom);
    Gathered([&] { ForEachGraph([&](XiBgObjectImp& graph) { (void)graph.Resize(this); }); });
}

void XiBgControlImp::OnSize(XiSizeEvent& size) {
    // A minimized window keeps the old edges, so the graphs are not squeezed to the smallest size
    // and laid out anew.
    if (size.minimized)
        return;
    // The window's height is taken as the bottom edge itself, not as a distance from the control's
    // top. The two follow flags are independent, so a control may grow in one direction alone.
    if (followHeight_)
        SetPixelBottom(size.height);
    if (followWidth_)
        SetPixelRight(size.width);
    Gathered([&] { ForEachGraph([&](XiBgObjectImp& graph) { (void)graph.Resize(this); }); });
}

bool XiBgControlImp::OnMouseDown(XiMouseEvent& record) {
    // The whole area counts, including the strip beside the graph where the scroll bar lies. A
    // hidden control never takes the click.
    return IsVisible() && GetGraphArea(0).Contains(record.point);
}

bool XiBgControlImp::OnMouseDoubleClick(XiMouseEvent& record) {
    return OnMouseDown(record);
}

// Turns a scroll bar action into a ScrollGraph call and then sets the bar from the graph's answer.
// It returns true on all paths, also for unknown actions and when there is no graph.
bool XiBgControlImp::OnScroll(int32_t action, int32_t position) {
    if (graph_.IsEmpty())
        return true;
    // The main graph alone supplies the first visible item and the page size; the overlay is
    // scrolled by the same amount.
    int32_t first = 0, page = 0;
    graph_->GetScrollInfo(first, page);
    // Mode 1 makes the value a relative step; actions 5 and 6 switch to mode 0, an absolute place.
    int32_t by = 0, mode = 1;
    switch (action) {
    case 1:
        by = -1;
        break;
    case 2:
        by = 1;
        break;
    // A page step is one item short of a page, so that one item stays in view: a page of 10 moves
    // by 9. Below 2 the page size itself is used, because 1 less 1 would not move at all.
    case 3:
        by = page < 2 ? -page : -(page - 1);
        break;
    case 4:
        by = page < 2 ? page : page - 1;
        break;
    // Bar positions count from 1 and graph items from 0, so a thumb at 5 asks for item 4.
    case 5:
    case 6:
        by = position - 1;
        mode = 0;
        break;
    default:
        return true;
    }
    ScrollGraph(by, mode);
    // The position is read again because the graph may not end up exactly where it was asked to
    // go. Adding 1 returns to the bar's counting: first item 4 puts the thumb at 5.
    graph_->GetScrollInfo(first, page);
    SetScrollPosition(first + 1);
    return true;
}

// Scroll bar notices arrive through this handler too. They are picked out by their code, and other
// notices go to the base class unchanged.
bool XiBgControlImp::OnTabChange(XiNotifyEvent& record) {
    if (record.code != kXiNotifyHScroll && record.code != kXiNotifyVScroll)
        return XiSelfDrawnImp::OnTabChange(record);
    return OnScroll(record.action, record.thumb);
}

// Pen and brush share one colour, so the rectangle shows no outline. The clip rectangle stays set
// on the context, so in OnPaint the graphs start out limited to the control's area.
void XiBgControlImp::FillBackground(XiDrawContext& dc, const XiRect& rect) const {
    dc.SetOpaqueText(false);
    dc.SetClipRect(rect);
    dc.SetBrush(XiDrawBrush().Set(backgroundColor_, kXiBrushSolid));
    dc.SetPen(XiDrawPen().Set(backgroundColor_, kXiPenSolid, 1));
    dc.Draw3DRect(rect, XiDrawContext::kXiFramePlain, XiColor());
}

// The same fill done directly on a native window, which PrintPage uses for a page that has no
// window object of its own yet.
void XiBgControlImp::FillBackground(XinWindow* window, const XiRect& rect) const {
    XinWindowClipSet(window, &rect);
    XiDrawPen pen;
    pen.Set(backgroundColor_, kXiPenSolid, 1);
    XiDrawBrush brush;
    brush.Set(backgroundColor_, kXiBrushSolid);
    XinWindowPenSet(window, &pen);
    XinWindowBrushSet(window, &brush);
    XinWindowRectDraw(window, &rect);
}

void XiBgControlImp::OnPaint(const XiRect& update) {
    (void)update;
    // The update rectangle is not used: the background and both graphs are drawn in full on each
    // paint.
    if (!IsVisible())
        return;
    XiDrawContext dc = MakeDrawContext();
    XinWindow* window = dc.GetXinWindow();
    if (!window)
        return;
    // A paint is hundreds of drawing calls: unless a drawing is already
    // open on the window, one is opened for the whole paint, as each call
    // would otherwise open and close one of its own.
    plat::CWnd* native = nullptr;
    XIDC* state = XinWindowDrawContextGet(window, &native);
    // A non-zero result means that this call opened the drawing. The matching end call depends on
    // it, so a drawing opened by a caller is left open for that caller to close.
    const bool opened = XinWindowDrawBegin(native, state) != 0;
    FillBackground(dc, GetGraphArea(0));
    // The background has to come first, as it fills the whole area; then the main graph, and the
    // overlay on top.
    ForEachGraph([&](XiBgObjectImp& graph) { graph.Draw(dc); });
    if (opened)
        XinWindowDrawEnd(state);
}

// --- Builders ------------------------------------------------------------------------------

void XiBgControlImp::Record(GraphKind kind, const char* builder, const XiHandle<XiBgDataSetImp>& data,
                            XiString arguments) {
    // The builders call this before they make any object, so lastBuild_ describes the last build
    // that was tried, even one that failed.
    assert(kind >= 0 && kind < kXiGraphKindCount);
    lastBuild_.kind = kind;
    lastBuild_.builder = builder;
    lastBuild_.data = data;
    lastBuild_.arguments = arguments;
}

// Passes on the limits that were set, one independent of the other: with just a minimum set, the
// graph gets no fixed maximum.
void XiBgControlImp::GiveFixedRange(XiBgObjectImp& graph) const {
    if (fixedRange_.minimumSet)
        graph.SetFixedMinimum(fixedRange_.minimum);
    if (fixedRange_.maximumSet)
        graph.SetFixedMaximum(fixedRange_.maximum);
}

// Drops both graphs and repaints the area, which then shows the plain background.
void XiBgControlImp::ClearGraphs() {
    graph_.Reset();
    overlayGraph_.Reset();
    if (IsCreated())
        InvalidateRect(GetGraphArea(0));
}

// The common path of the builders with one object. The area mode is that of GetGraphArea, and a
// bar kind of 0, as the pies pass it, means no scroll bar and no fixed range. On failure the
// previous graph goes as well.
template <typename Init>
int32_t XiBgControlImp::BuildSingle(const XiHandle<XiBgObjectImp>& object, int32_t areaMode, int32_t barKind,
                                    Init&& init) {
    if (barKind != 0)
        GiveFixedRange(*object);
    XiDrawContext dc = MakeDrawContext();
    // The caller states the mode because graph_ still holds the previous graph at this point; mode
    // 3 would choose the area by that old graph's class.
    const XiRect rect = GetGraphArea(areaMode);
    if (barKind != 0)
        RecreateScrollBar(barKind);
    else
        DestroyScrollBar();
    // An overlay belongs to the graph it was built with, so it goes before the new object is set
    // up, whether or not Init succeeds.
    overlayGraph_.Reset();
    const int32_t status = init(dc, rect);
    if (status != kXiBgOk) {
        ClearGraphs();
        return status;
    }
    object->SetHideGrid(hideGridFirst_);
    // The object becomes the main graph after Init has succeeded, so painting never meets one
    // whose Init failed.
    graph_ = object;
    if (IsCreated())
        InvalidateRect(GetGraphArea(0));
    return status;
}

// Builds a main graph and an overlay in the same area above a horizontal bar. If the first Init
// fails, nothing is shown; if the second fails, the main graph stays without an overlay and the
// error is still returned, so an error does not mean an empty control.
template <typename First, typename Second>
int32_t XiBgControlImp::BuildCombined(const XiHandle<XiBgObjectImp>& first,
                                      const XiHandle<XiBgObjectImp>& second, First&& initFirst,
                                      Second&& initSecond) {
    XiDrawContext dc = MakeDrawContext();
    const XiRect rect = GetGraphArea(1);
    RecreateScrollBar(kHorizontalBar);
    overlayGraph_.Reset();
    GiveFixedRange(*first);
    int32_t status = initFirst(dc, rect);
    if (status != kXiBgOk) {
        // The previous graph would stand over the new data's empty scroll
        // bar: the failed build shows the background.
        ClearGraphs();
        return status;
    }
    first->SetHideGrid(hideGridFirst_);
    graph_ = first;
    // The overlay gets the same fixed limits as the main graph, since both are drawn in one
    // rectangle.
    GiveFixedRange(*second);
    status = initSecond(dc, rect);
    // The repaint is asked for before the status is checked, because the main graph is new in
    // either case.
    if (IsCreated())
        InvalidateRect(GetGraphArea(0));
    if (status != kXiBgOk)
        return status;
    second->SetHideGrid(hideGridSecond_);
    overlayGraph_ = second;
    return kXiBgOk;
}

int32_t XiBgControlImp::BuildPointGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                        const XiString& valuePicture, int32_t markerStyle,
                                        const XiString& footnote, const XiString& dateFormat, bool showFrame,
                                        int32_t titleLines) {
    Record(
        0, "BuildPointGraph", data,
        MarkerArguments(xLabelKind, valuePicture, markerStyle, footnote, dateFormat, &showFrame, titleLines));
    // The concrete handle is kept for the lambda, because the parameters of Init differ from class
    // to class. BuildSingle sees the object as a plain XiBgObjectImp and runs the lambda once the
    // area is known.
    auto object = XiMake<XiBgPointGraphImp>(this);
    return BuildSingle(XiHandle<XiBgObjectImp>(object), 1, kHorizontalBar,
                       [&](XiDrawContext& dc, const XiRect& r) {
                           return object->Init(dc, r, data, xLabelKind, valuePicture, markerStyle, footnote,
                                               dateFormat, showFrame, titleLines);
                       });
}

// The two area kinds differ in stacking only.
#define XI_BG_AREA_BUILDER(Name, kind, mode)                                                                 \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, const XiString& footnote,                     \
                                 const XiString& dateFormat, bool showFrame, int32_t titleLines) {           \
        Record(kind, #Name, data,                                                                            \
               PlainArguments(xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines));       \
        auto object = XiMake<XiBgAreaGraphImp>(this);                                                        \
        return BuildSingle(XiHandle<XiBgObjectImp>(object), 1, kHorizontalBar,                               \
                           [&](XiDrawContext& dc, const XiRect& r) {                                         \
                               return object->Init(dc, r, data, xLabelKind, valuePicture, mode, footnote,    \
                                                   dateFormat, showFrame, titleLines);                       \
                           });                                                                               \
    }
// The number after the name is the kind stored by Record, which must stay below kXiGraphKindCount;
// the last number is the mode handed to Init.
XI_BG_AREA_BUILDER(BuildAreaGraph, 5, 1)
XI_BG_AREA_BUILDER(BuildAreaGraph2, 6, 0)
#undef XI_BG_AREA_BUILDER

// The kinds built from the plain arguments alone (lines, curves, the series
// bars, stacked bars and candles): upright classes take the bottom scroll
// bar, lying ones the right one.
#define XI_BG_SERIES_BUILDER(Name, kind, Class)                                                              \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, const XiString& footnote,                     \
                                 const XiString& dateFormat, bool showFrame, int32_t titleLines) {           \
        Record(kind, #Name, data,                                                                            \
               PlainArguments(xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines));       \
        auto object = XiMake<Class>(this);                                                                   \
        const bool lying = IsHorizontalBarClass(object->GetClassCode());                                     \
        return BuildSingle(XiHandle<XiBgObjectImp>(object), lying ? 2 : 1,                                   \
                           lying ? kVerticalBar : kHorizontalBar, [&](XiDrawContext& dc, const XiRect& r) {  \
                               return object->Init(dc, r, data, xLabelKind, valuePicture, footnote,          \
                                                   dateFormat, showFrame, titleLines);                       \
                           });                                                                               \
    }
XI_BG_SERIES_BUILDER(BuildLineGraph, 1, XiBgLineGraphImp)
XI_BG_SERIES_BUILDER(BuildCurveGraph, 2, XiBgCurveGraphImp)
XI_BG_SERIES_BUILDER(BuildSideBySideBarGraph, 9, XiBgSideBySideBarGraphImp)
XI_BG_SERIES_BUILDER(Build3DSideBySideBarGraph, 10, XiBg3DSideBySideBarGraphImp)
XI_BG_SERIES_BUILDER(BuildOverlappingBarGraph, 11, XiBgOverlappingBarGraphImp)
XI_BG_SERIES_BUILDER(Build3DOverlappingBarGraph, 12, XiBg3DOverlappingBarGraphImp)
XI_BG_SERIES_BUILDER(BuildStkBarGraph, 13, XiBgStkBarGraphImp)
XI_BG_SERIES_BUILDER(Build3DStkBarGraph, 14, XiBg3DStkBarGraphImp)
XI_BG_SERIES_BUILDER(BuildStkHrzBarGraph, 17, XiBgStkHrzBarGraphImp)
XI_BG_SERIES_BUILDER(Build3DStkHrzBarGraph, 18, XiBg3DStkHrzBarGraphImp)
XI_BG_SERIES_BUILDER(BuildHorzSideBySideBarGraph, 19, XiBgHorzSideBySideBarGraphImp)
XI_BG_SERIES_BUILDER(Build3DHorzSideBySideBarGraph, 20, XiBg3DHorzSideBySideBarGraphImp)
XI_BG_SERIES_BUILDER(BuildOverlappingHorzBarGraph, 21, XiBgOverlappingHorzBarGraphImp)
XI_BG_SERIES_BUILDER(Build3DOverlappingHorzBarGraph, 22, XiBg3DOverlappingHorzBarGraphImp)
XI_BG_SERIES_BUILDER(BuildCandleGraph, 26, XiBgCandleGraphImp)
#undef XI_BG_SERIES_BUILDER

// The pie builders: the whole control, no scroll bar and no fixed range.
#define XI_BG_PIE_BUILDER(Name, kind, Class)                                                                 \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t startAngle,                   \
                                 const XiString& valuePicture, int32_t explodeMode,                          \
                                 const XiString& footnote, const XiString& dateFormat, bool showPercent,     \
                                 bool showFrame, int32_t titleLines) {                                       \
        Record(kind, #Name, data,                                                                            \
               PieArguments(startAngle, valuePicture, explodeMode, footnote, dateFormat, showPercent,        \
                            showFrame, titleLines));                                                         \
        auto object = XiMake<Class>(this);                                                                   \
        return BuildSingle(XiHandle<XiBgObjectImp>(object), 0, 0, [&](XiDrawContext& dc, const XiRect& r) {  \
            return object->Init(dc, r, data, startAngle, valuePicture, explodeMode, footnote, showPercent,   \
                                dateFormat, showFrame, titleLines);                                          \
        });                                                                                                  \
    }
XI_BG_PIE_BUILDER(BuildPieGraph, 3, XiBgPieGraphImp)
XI_BG_PIE_BUILDER(Build3DPieGraph, 4, XiBg3DPieGraphImp)
#undef XI_BG_PIE_BUILDER

// The bar builders that show percentages.
#define XI_BG_BAR_BUILDER(Name, kind, Class)                                                                 \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, const XiString& footnote,                     \
                                 const XiString& dateFormat, bool showPercent, bool showFrame,               \
                                 int32_t titleLines) {                                                       \
        Record(kind, #Name, data,                                                                            \
               BarArguments(xLabelKind, valuePicture, footnote, dateFormat, showPercent, showFrame,          \
                            titleLines));                                                                    \
        auto object = XiMake<Class>(this);                                                                   \
        const bool lying = IsHorizontalBarClass(object->GetClassCode());                                     \
        return BuildSingle(XiHandle<XiBgObjectImp>(object), lying ? 2 : 1,                                   \
                           lying ? kVerticalBar : kHorizontalBar, [&](XiDrawContext& dc, const XiRect& r) {  \
                               return object->Init(dc, r, data, xLabelKind, valuePicture, footnote,          \
                                                   dateFormat, showPercent, showFrame, titleLines);          \
                           });                                                                               \
    }
XI_BG_BAR_BUILDER(BuildBarGraph, 7, XiBgBarGraphImp)
XI_BG_BAR_BUILDER(Build3DBarGraph, 8, XiBg3DBarGraphImp)
XI_BG_BAR_BUILDER(BuildHorzBarGraph, 15, XiBgHorzBarGraphImp)
XI_BG_BAR_BUILDER(Build3DHorzBarGraph, 16, XiBg3DHorzBarGraphImp)
#undef XI_BG_BAR_BUILDER

// Points over a line or a curve of the same data: the points draw the
// frame, the second graph only its data.
#define XI_BG_POINTS_OVER_BUILDER(Name, kind, Class)                                                         \
    int32_t XiBgControlImp::Name(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,                   \
                                 const XiString& valuePicture, int32_t markerStyle,                          \
                                 const XiString& footnote, const XiString& dateFormat, int32_t titleLines) { \
        Record(kind, #Name, data,                                                                            \
               MarkerArguments(xLabelKind, valuePicture, markerStyle, footnote, dateFormat, nullptr,         \
                               titleLines));                                                                 \
        auto points = XiMake<XiBgPointGraphImp>(this);                                                       \
        auto second = XiMake<Class>(this);                                                                   \
        return BuildCombined(                                                                                \
            XiHandle<XiBgObjectImp>(points), XiHandle<XiBgObjectImp>(second),                                \
            [&](XiDrawContext& dc, const XiRect& r) {                                                        \
                return points->Init(dc, r, data, xLabelKind, valuePicture, markerStyle, footnote,            \
                                    dateFormat, true, titleLines);                                           \
            },                                                                                               \
            [&](XiDrawContext& dc, const XiRect& r) {                                                        \
                return second->Init(dc, r, data, xLabelKind, valuePicture, footnote, dateFormat, false,      \
                                    titleLines);                                                             \
            });                                                                                              \
    }
XI_BG_POINTS_OVER_BUILDER(BuildPointLineGraph, 23, XiBgLineGraphImp)
XI_BG_POINTS_OVER_BUILDER(BuildPointCurveGraph, 24, XiBgCurveGraphImp)
#undef XI_BG_POINTS_OVER_BUILDER

int32_t XiBgControlImp::BuildAreaPointGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                            const XiString& valuePicture, int32_t markerStyle,
                                            const XiString& footnote, const XiString& dateFormat,
                                            int32_t titleLines) {
    // The null pointer leaves the frame flag out of the record, as this builder has no such
    // parameter: the areas always get a frame and the points never do.
    Record(25, "BuildAreaPointGraph", data,
           MarkerArguments(xLabelKind, valuePicture, markerStyle, footnote, dateFormat, nullptr, titleLines));
    auto areas = XiMake<XiBgAreaGraphImp>(this);
    auto points = XiMake<XiBgPointGraphImp>(this);
    // The areas are the main graph here, unlike in the other two combined builders, where the
    // points are. Being drawn first, they cannot cover the points.
    return BuildCombined(
        XiHandle<XiBgObjectImp>(areas), XiHandle<XiBgObjectImp>(points),
        [&](XiDrawContext& dc, const XiRect& r) {
            // The 1 is the mode that BuildAreaGraph passes, so the areas are laid out as in that
            // kind, with the frame switched on.
            return areas->Init(dc, r, data, xLabelKind, valuePicture, 1, footnote, dateFormat, true,
                               titleLines);
        },
        [&](XiDrawContext& dc, const XiRect& r) {
            // The points get the same data, label kind, picture and title lines as the areas, with
            // the frame switched off so that it is not drawn twice.
            return points->Init(dc, r, data, xLabelKind, valuePicture, markerStyle, footnote, dateFormat,
                                false, titleLines);
        });
}

// --- Setters -------------------------------------------------------------------------------

void XiBgControlImp::SetTitle(const XiString& text) {
    // The text goes straight to the graphs and is not kept in the control. Without a graph the
    // call does nothing, and a graph built later does not get it, so titles are to be set after
    // the build.
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetTitle(text); });
}

void XiBgControlImp::SetSubtitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetSubtitle(text); });
}

void XiBgControlImp::SetXAxisTitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetXAxisTitle(text); });
}

void XiBgControlImp::SetYAxisTitle(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetYAxisTitle(text); });
}

void XiBgControlImp::SetLogoName(const XiString& text) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetLogoName(text); });
}

// Both values are kept, and the builders give them to new graphs, so the setting outlasts a
// rebuild. A single graph uses the first value, an overlay the second.
void XiBgControlImp::SetHideGrid(int32_t first, int32_t second) {
    hideGridFirst_ = first;
    hideGridSecond_ = second;
    // Only the first object repaints; the overlay keeps the switch quietly.
    if (graph_.IsSet())
        graph_->SetHideGrid(IsCreated() ? this : nullptr, first, false);
    if (overlayGraph_.IsSet())
        overlayGraph_->SetHideGrid(second);
}

// Like the titles, the show switches live in the graph objects and have to be set again after a
// new build.
void XiBgControlImp::SetShowValues(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowValues(on); });
}

void XiBgControlImp::SetShowNames(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowNames(on); });
}

void XiBgControlImp::SetShowFootnote(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowFootnote(on); });
}

void XiBgControlImp::SetShowPercent(bool on) {
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetShowPercent(on); });
}

// An empty font is not put into the context but is still passed on to the graphs.
void XiBgControlImp::SetTitleFont(const XiFontHandle& font) {
    XiDrawContext dc = MakeDrawContext();
    if (font.IsSet())
        (void)dc.SetFont(font);
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetTitleFont(font); });
}

void XiBgControlImp::SetSubtitleFont(const XiFontHandle& font) {
    XiDrawContext dc = MakeDrawContext();
    if (font.IsSet())
        (void)dc.SetFont(font);
    ForEachGraph([&](XiBgObjectImp& graph) { graph.SetSubtitleFont(font); });
}

// The limit is stored and reaches a graph at the next build, through GiveFixedRange; a graph
// already shown keeps its scale. The flag is separate from the value so that 0 can be a real
// limit.
void XiBgControlImp::SetFixedMinimum(double value) noexcept {
    fixedRange_.minimumSet = true;
    fixedRange_.minimum = value;
}

void XiBgControlImp::SetFixedMaximum(double value) noexcept {
    fixedRange_.maximumSet = true;
    fixedRange_.maximum = value;
}

// The index runs from 0 to 5. The value is stored without a repaint.
void XiBgControlImp::SetLayoutNumber(int32_t index, int32_t value) noexcept {
    assert(index >= 0 && index < 6);
    layout_[index] = value;
}

int32_t XiBgControlImp::GetLayoutNumber(int32_t index) const noexcept {
    assert(index >= 0 && index < 6);
    return layout_[index];
}

// --- Zoom, scrolling and printing ----------------------------------------------------------

void XiBgControlImp::SetZoom(int32_t level) {
    // The level runs from 0 to 4 and is kept so that Redraw can apply it again.
    assert(level >= 0 && level <= 4);
    zoomLevel_ = level;
    // Before creation the graphs get null in place of the control, as there is nothing on screen
    // to repaint yet.
    XiBgControlImp* control = IsCreated() ? this : nullptr;
    Gathered([&] { ForEachGraph([&](XiBgObjectImp& graph) { (void)graph.Zoom(control, level); }); });
}

// Applies the stored zoom again and then marks the graphs as invalid. The outer Gathered joins
// both steps, so the areas they report lead to one repaint instead of several.
void XiBgControlImp::Redraw() {
    Gathered([&] {
        SetZoom(zoomLevel_);
        if (IsCreated())
            ForEachGraph([&](XiBgObjectImp& graph) { graph.InvalidateGraph(this); });
    });
}

// With mode 1 the position is a step, so -1 goes back by one item; with mode 0 it is the item
// itself, counted from 0. OnScroll sets the thumb after this call.
void XiBgControlImp::ScrollGraph(int32_t position, int32_t mode) {
    XiBgControlImp* control = IsCreated() ? this : nullptr;
    Gathered(
        [&] { ForEachGraph([&](XiBgObjectImp& graph) { (void)graph.ScrollTo(control, position, mode); }); });
}

namespace {

// A drawing context on a native window that no object-library window
// holds, such as a print page; the object only lends the context its
// window and leaves the native window alone when it goes.
XiDrawContext ContextOn(XinWindow* window, XiHandle<XiWindowImp>& holder) {
    // The holder belongs to the caller so that the window object outlives this function; it must
    // be kept for as long as the context is in use. A null window gives an empty context and
    // leaves the holder empty.
    if (!window)
        return XiDrawContext();
    holder = XiMake<XiWindowImp>(window);
    return XiDrawContext(holder);
}

} // namespace

void XiBgControlImp::PrepareForPrint(XinWindow* window, const XiRect& rect) {
    // The copies measure their fonts on the page they print on.
    XiHandle<XiWindowImp> holder;
    // Without a page window the fonts are measured on the control's own window instead.
    XiDrawContext dc = window ? ContextOn(window, holder) : MakeDrawContext();
    // Old clones go before the checks below. After an early return there is nothing to print:
    // PrintPage fills the background at most, and NextPrintPage returns false.
    printGraph_.Reset();
    printOverlayGraph_.Reset();
    if (graph_.IsEmpty())
        return;
    const int32_t code = graph_->GetClassCode();
    // This too relies on the order of the class codes: a kind prints if it lies within the run or
    // is the candle graph, which is named on its own.
    if (!((code >= kXiBgPointGraph && code <= kXiBg3DOverlappingHorzBarGraph) || code == kXiBgCandleGraph))
        return;
    // An overlay with a code above kXiBgAreaGraph stops the whole print, main graph included,
    // rather than being left out.
    if (overlayGraph_.IsSet() && overlayGraph_->GetClassCode() > kXiBgAreaGraph)
        return;
    // The clones are laid out for the page rectangle, so the graphs on screen keep their own size
    // and scroll position.
    printGraph_ = graph_->Clone();
    if (overlayGraph_.IsSet())
        printOverlayGraph_ = overlayGraph_->Clone();
    (void)printGraph_->PrepareForPrint(dc, rect);
    if (printOverlayGraph_.IsSet())
        (void)printOverlayGraph_->PrepareForPrint(dc, rect);
}

void XiBgControlImp::PrintPage(XinWindow* window, const XiRect& rect) {
    // The rectangle is remembered and used for the background; the clones were given theirs in
    // PrepareForPrint, so both calls should get the same one.
    lastPrintRect_ = rect;
    if (window)
        FillBackground(window, rect);
    // Declared before the context so that it is destroyed after it: the window object must not go
    // while the context still exists.
    XiHandle<XiWindowImp> holder;
    XiDrawContext dc = ContextOn(window, holder);
    if (printGraph_.IsSet())
        (void)printGraph_->PrintPage(dc, 0);
    if (printOverlayGraph_.IsSet())
        (void)printOverlayGraph_->PrintPage(dc, 0);
}

// Moves on to the next page and tells whether there is one: a result of 0 from the main clone's
// NextPage gives true.
bool XiBgControlImp::NextPrintPage() {
    if (printGraph_.IsEmpty())
        return false;
    // The overlay moves along so that both clones stay on the same page. Its own result is
    // ignored, as the main graph decides the number of pages.
    if (printOverlayGraph_.IsSet())
        (void)printOverlayGraph_->NextPage();
    return printGraph_->NextPage() == 0;
}

// Drops the clones. From then on NextPrintPage returns false until PrepareForPrint makes new ones.
void XiBgControlImp::EndPrint() {
    printGraph_.Reset();
    printOverlayGraph_.Reset();
}
