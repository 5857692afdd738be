// The self-drawn runtime tree: definition, hook, panes and horizontal bar,
// painting, horizontal scrolling, binding, refreshing and data changes.
#include "runtime/trees/tree_v2_control.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "core/draw_tools.h"
#include "core/message_text.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/change_notice.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/window.h"
#include "xi/controls/tree/res_tree.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// A rectangle whose edges are crossed counts as empty too, as an intersection of separate areas
// may give one.
bool NoArea(const XiRect& r) {
    return r.top >= r.bottom || r.left >= r.right;
}

constexpr int32_t kXinWindowColour = 1, kXinButtonFace = 2, kXinButtonLight = 3, kXinFrameColour = 5;
constexpr int16_t kHorizontal = 0;

int32_t VBarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}
int32_t HBarHeight() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
}

bool RefersTo(XiCvInterfaceImp* interface, const XiHandleArray& changes, const ActionExpression& expression) {
    return interface && XiCvRefersToChangedContext(changes, expression, interface->GetContext().Get());
}

// Compares addresses, so two different rows that show the same record are not taken for one
// another.
bool Contains(const XiHandleArray& list, const XiImp* item) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.AtAs<XiImp>(i) == item)
            return true;
    return false;
}

} // namespace

// --- Construction ---------------------------------------------------------------------------

XiCvTreeV2Imp::XiCvTreeV2Imp(int32_t id) : XiCvTreeV2BaseImp(id) {
    // Initialise passes this on to the root node. The extra count keeps a handle made and released
    // in the meantime from taking the count to zero while the constructor still runs.
    IncRef();
    Initialise();
    DecRef();
}

XiCvTreeV2Imp::XiCvTreeV2Imp(XiResourceImp& reader, XiCvInterfaceImp* interface)
    : XiCvTreeV2BaseImp(0), interface_(interface) {
    // Reading the properties makes temporary handles to this, for instance for
    // ReadControlProperty, so the extra count must last until the whole definition has been read.
    IncRef();
    Initialise();
    // The problem is only reported; the rest of the definition is still read, so its other errors
    // come up in the same pass.
    if (interface && interface->Options().UsesNativeWindow()) {
        XiString message;
        LookupString(message, kXiMsgTreeInNativeWindow);
        reader.ReportError(message);
    }
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            if (!ReadProperty(reader, interface))
                reader.ReportUnknownProperty();
    (void)root_->CheckChildKinds();
    // The pointer serves only while the definition is read. From here on GetRuntimeInterface looks
    // the interface up from the control itself.
    interface_ = nullptr;
    DecRef();
}

// The scroll bars are children of the interface's window, which destroys them.
XiCvTreeV2Imp::~XiCvTreeV2Imp() = default;

// Sets the defaults that hold when the definition is silent, so it must run before ReadProperty.
// The root has to exist by then as well, because the node properties add their children to it.
void XiCvTreeV2Imp::Initialise() {
    XiLayoutSizes& sizes = GetLayoutSizes();
    sizes.preferred_width = 200;
    sizes.preferred_height = 200;
    sizes.minimum_width = 100;
    sizes.minimum_height = 40;
    sizes.maximum_width = sizes.maximum_height = 0;
    XiFontGetDefault(font_);
    look_.background_ = XiColor(XinColorSystemGet(kXinWindowColour));
    root_ = XiMake<XiCvTreeScriptNodeV2Imp>(this, nullptr);
    LoadBitmaps();
}

XiHandle<XiImp>& XiCvTreeV2Imp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                       const XiHandleBase& argument,
                                       const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvTreeV2Imp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

XiColor XiCvTreeV2Imp::GetTintColour() const {
    const XiColor face(XinColorSystemGet(kXinButtonFace));
    // Shifts the button face towards blue. From a face whose parts are all 240 it computes 255,
    // 180 and 180; without the limits the casts to a byte would wrap around.
    return XiColor::FromBytes(static_cast<uint8_t>(std::min(255, face.Blue() + 40)),
                              static_cast<uint8_t>(std::max(0, face.Green() - 60)),
                              static_cast<uint8_t>(std::max(0, face.Red() - 60)));
}

void XiCvTreeV2Imp::LoadBitmaps() {
    for (auto [name, target] :
         {std::pair{"TREEUP.BMP", &look_.upBitmap_}, {"TREEDOWN.BMP", &look_.downBitmap_}}) {
        XI_BITMAP* record = XiBitmapLoad(name, "", 0, 0);
        auto bitmap = XiMake<XiBitmapImp>(record);
        // Only a record that was loaded is released here. The bitmap object is made either way, so
        // both look_ fields are set even when a bitmap could not be loaded.
        if (record)
            XiBitmapRelease(record);
        bitmap->SetCenterVertical(true);
        bitmap->SetCenterHorizontal(true);
        bitmap->SetBackgroundColor(GetTintColour());
        bitmap->SetMap3DColors(true);
        bitmap->SetTransparentColor(XiColor(0xC0C0C0u));
        *target = bitmap;
    }
}

// --- Definition -------------------------------------------------------------------------------

void XiCvTreeV2Imp::ReadSpacing(XiResourceImp& reader, int32_t index) {
    const int32_t value = reader.GetInteger();
    // Zero is a valid spacing. A negative value is reported and the spacing keeps the value it
    // had.
    if (value >= 0) {
        spacing_[index] = value;
        return;
    }
    XiString message;
    LookupString(message, kXiMsgNegativeTreeMargin);
    reader.ReportError(message);
}

// Answers whether the keyword was taken; on false the constructor reports an unknown property.
// Keywords that are not the tree's own fall through to the general control properties.
bool XiCvTreeV2Imp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    const XiHandle<XiResVariableContextImp> context(
        interface && interface->GetContext().IsSet() ? interface->GetContext().Get() : nullptr);
    const XiResKeywordId id = reader.GetKeywordId();
    if (id >= kXiKwTreeV2Spacing1 && id <= kXiKwTreeV2Spacing4) {
        // The four keywords must have consecutive ids, since the distance from the first one is
        // the index into spacing_: the third gives 2. The three colour keywords below rely on the
        // same rule.
        ReadSpacing(reader, id - kXiKwTreeV2Spacing1);
        return true;
    }
    switch (id) {
    case kXiKwTreeV2Background:
        look_.background_ = XiColor(static_cast<uint32_t>(reader.GetLong()));
        return true;
    case kXiKwTreeV2Font: {
        // Read into a local, so that a font definition that fails leaves font_ as it was.
        XiFontHandle font;
        XiFontGetDefault(font);
        if (ReadFontDefinition(reader, font))
            font_ = font;
        return true;
    }
    case kXiKwTreeV2Border:
        look_.border_ = XiColor(static_cast<uint32_t>(reader.GetLong()));
        return true;
    case kXiKwTreeV2StretchHeight:
        look_.stretchHeight_ = reader.GetBoolean();
        return true;
    case kXiKwTreeV2StretchWidth:
        look_.stretchWidth_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodeTip:
        text_.Read(reader);
        return true;
    case kXiKwTreeV2TextToggles:
        look_.textToggles_ = reader.GetBoolean();
        return true;
    case kXiKwTreeColor1:
    case kXiKwTreeColor2:
    case kXiKwTreeColor3:
        colours_[id - kXiKwTreeColor1].Read(reader);
        return true;
    case kXiKwTreeNodeAction:
        // The new node gets the root as its parent and is appended to it, so the order in the
        // definition is the order of the children.
        root_->AddChild(XiHandle<XiCvTreeScriptNodeV2Imp>(
            new XiCvTreeActionNodeV2Imp(reader, interface, this, root_.Get())));
        return true;
    case kXiKwTreeNodeDatabase:
        root_->AddChild(XiHandle<XiCvTreeScriptNodeV2Imp>(
            new XiCvTreeDatabaseNodeV2Imp(reader, interface, this, root_.Get())));
        return true;
    case kXiKwTreeNodeMultiple:
        look_.multipleSelection_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodePopupMenu:
        popupMenu_ = reader.GetName();
        return true;
    case kXiKwTreeClippedTip:
        look_.clippedTip_ = reader.GetBoolean();
        return true;
    case kXiKwTreeNodeDropInfo:
        dropInfo_ = XiMake<XiCvDropInfoImp>(reader, context);
        return true;
    case kXiKwTreeV2Split:
        look_.splitAllowed_ = reader.GetBoolean();
        return true;
    default:
        return ReadControlProperty(reader, XiHandle<XiControlImp>(this));
    }
}

void XiCvTreeV2Imp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvTreeV2HookImp>(this, out, hookType);
}

XiCvInterfaceImp* XiCvTreeV2Imp::GetRuntimeInterface() const {
    // Set only during construction, when the control cannot yet be asked for its interface in the
    // usual way.
    if (interface_)
        return interface_;
    return XiCvInterfaceOf(*this);
}

// --- Ids, panes and the horizontal bar -----------------------------------------------------------

void XiCvTreeV2Imp::AssignIds(XiIdListImp& ids) {
    // The order of the TakeNext calls decides which id each bar gets. Without a split the third id
    // is not taken and stays -1, which also keeps SetSplitPosition from making a second pane.
    XiCvTreeV2BaseImp::AssignIds(ids);
    barIds_.horizontal_ = ids.TakeNext();
    barIds_.firstPane_ = ids.TakeNext();
    if (look_.splitAllowed_)
        barIds_.secondPane_ = ids.TakeNext();
}

// Leaves one pixel for the border on each side and the strip of the horizontal bar at the bottom.
// With a control from 0 to 200 and a bar 16 high, the panes run from 1 to 183.
XiRect XiCvTreeV2Imp::PaneRect(const XiRect& control) const {
    XiRect inner = control.Inflate(-1);
    inner.bottom -= HBarHeight();
    return inner;
}

XinWindow* XiCvTreeV2Imp::MakeHorizontalBar(const XiRect& rect) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // The owner is stored as a XiControlImp pointer, so code that reads the number back must cast
    // it to that type; with several bases the address of the tree may differ.
    XinWindow* window =
        XinControlBarCreate(itf.IsSet() ? itf->GetWindowHandle() : nullptr,
                            {.id = static_cast<uint32_t>(barIds_.horizontal_),
                             .kind = kXinBarHorizontal,
                             .rect = rect,
                             .owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(this))});
    if (!window)
        return nullptr;
    if (!IsVisible())
        XinWindowVisibleSet(window, 0);
    return window;
}

void XiCvTreeV2Imp::AttachCObject(XiObj* object) {
    XiCvTreeV2BaseImp::AttachCObject(object);
    XiRect control;
    GetRect(control);
    // Binding again (the window binds its objects more than once) keeps the
    // panes and the bar made the first time.
    if (panes_.first_.IsSet()) {
        LayoutPanes(control);
        return;
    }
    // Only the first pane is made here. The second waits until SetSplitPosition first gets a real
    // position.
    panes_.first_ =
        XiMake<XiCvTreeViewportImp>(this, barIds_.firstPane_, PaneRect(control), look_.splitAllowed_);
    const XiRect inner = control.Inflate(-1);
    // Stops short of the right edge by the width of a vertical bar; Paint fills the corner this
    // leaves. The bar may be null when it could not be made, so each use tests it.
    horizontalBar_ = MakeHorizontalBar(
        XiRect{inner.bottom - HBarHeight(), inner.left, inner.bottom, inner.right - VBarWidth()});
    if (horizontalBar_)
        XinScrollBarDataSet(horizontalBar_, kHorizontal, 0, kXiTreeV2MaxOffset, 1, 0);
}

// Takes the rectangle as an argument because SetRect calls it before the control has stored the
// new one. A negative splitter position means no split, and the first pane then gets the whole
// height.
void XiCvTreeV2Imp::LayoutPanes(const XiRect& control) {
    const XiRect inner = control.Inflate(-1);
    const int32_t bottom = inner.bottom - HBarHeight();
    if (panes_.first_.IsSet()) {
        if (splitter_.position_ < 0) {
            panes_.first_->SetRect(XiRect{inner.top, inner.left, bottom, inner.right}, look_.splitAllowed_);
        } else {
            panes_.first_->SetRect(XiRect{inner.top, inner.left, splitter_.position_, inner.right}, false);
            if (panes_.second_.IsSet())
                panes_.second_->SetRect(
                    XiRect{splitter_.position_ + kXiTreeV2SplitterHeight, inner.left, bottom, inner.right},
                    false);
        }
    }
    if (horizontalBar_) {
        XiRect bar{bottom, inner.left, inner.bottom, inner.right - VBarWidth()};
        XinWindowRectSet(horizontalBar_, &bar);
    }
}

// The position is a vertical coordinate in the same system as the control's rectangle, not
// relative to its top; a negative one removes the split.
void XiCvTreeV2Imp::SetSplitPosition(int32_t y) {
    splitter_.position_ = y;
    // Made at the first split and kept when the split is removed, so a later split uses the same
    // pane again. It needs its bar id, so AssignIds must have run.
    if (y >= 0 && panes_.second_.IsEmpty() && panes_.first_.IsSet() && barIds_.secondPane_ > 0) {
        XiRect control;
        GetRect(control);
        panes_.second_ = XiMake<XiCvTreeViewportImp>(this, barIds_.secondPane_, PaneRect(control), false);
    }
    XiRect control;
    GetRect(control);
    LayoutPanes(control);
    InvalidateAll();
}

void XiCvTreeV2Imp::SetRect(const XiRect& rect, bool redraw) {
    // Until the first Refresh a new rectangle is ignored here; StoreRect is the way to set one
    // without laying out the panes.
    if (!paint_.refreshed_)
        return;
    XiRect current;
    GetRect(current);
    if (rect == current)
        return;
    // The split position is absolute, so it moves with the control: going from top 10 to top 30
    // takes a split at 100 to 120.
    if (splitter_.position_ >= 0)
        splitter_.position_ += rect.top - current.top;
    LayoutPanes(rect);
    XiCvTreeV2BaseImp::SetRect(rect, redraw);
    InvalidateAll();
}

void XiCvTreeV2Imp::Resized(const XiSizeEvent& event) {
    // Only the right and bottom edges follow the window, each by its own flag; the top left corner
    // stays. A minimized window changes nothing, since its size says nothing about the layout.
    if (event.minimized || (!look_.stretchHeight_ && !look_.stretchWidth_))
        return;
    XiRect rect;
    GetRect(rect);
    // Invalidates the old area before the rectangle changes, so that a control that shrinks does
    // not leave its former edge on the window.
    XiControlImp::InvalidateRect(rect);
    if (look_.stretchHeight_)
        rect.bottom = event.height;
    if (look_.stretchWidth_)
        rect.right = event.width;
    // Without a window object there are no panes to lay out, so the new edges go into the
    // definition and are used at creation.
    if (!IsCreated()) {
        if (look_.stretchHeight_)
            SetDefBottom(rect.bottom);
        if (look_.stretchWidth_)
            SetDefRight(rect.right);
        return;
    }
    XiCvTreeV2BaseImp::SetRect(rect, true);
    LayoutPanes(rect);
}

void XiCvTreeV2Imp::StoreRect(const XiRect& rect) {
    if (IsCreated())
        XiCvTreeV2BaseImp::SetRect(rect, false);
    else
        SetPixelRect(rect);
}

void XiCvTreeV2Imp::ApplyVisibility(bool shown) {
    // The rows are counted before the panes appear, so they do not show with an outdated layout.
    // Before the first Refresh only the base class is told, and Refresh calls this again once its
    // flag is set.
    if (shown && paint_.refreshed_)
        RefreshRows();
    XiCvTreeV2BaseImp::ApplyVisibility(shown);
    if (!paint_.refreshed_)
        return;
    if (panes_.first_.IsSet())
        panes_.first_->SetShown(shown);
    // The second pane outlives its split, so without the test for a position showing the tree
    // would bring back a pane that was removed.
    if (splitter_.position_ >= 0 && panes_.second_.IsSet())
        panes_.second_->SetShown(shown);
    if (horizontalBar_)
        XinWindowVisibleSet(horizontalBar_, shown ? 1 : 0);
}

// --- Painting --------------------------------------------------------------------------------------

void XiCvTreeV2Imp::Paint(const XiRect& clip) {
    if (!IsCreated() || !IsVisible())
        return;
    XiRect control;
    GetRect(control);
    const XiRect area = clip.Intersect(control);
    if (NoArea(area))
        return;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    if (window.IsEmpty())
        return;
    // Holds the tree until painting ends, since the row refresh and the panes run node code that
    // may let go of other handles.
    XiHandle<XiControlImp> keep(this);
    XiDrawContext context(window);
    context.SetClipRect(area);
    context.SetPen(XiDrawPen{}.Set(look_.border_, kXiPenSolid, 1));
    context.SetBrush(XiDrawBrush{}.Set(XiColor(0u), kXiBrushHollow));
    context.Draw3DRect(control, XiDrawContext::kXiFramePlain, XiColor(0x808080u));
    const XiRect inner = control.Inflate(-1);
    // The square between the ends of the two bars belongs to neither of them, so it is filled with
    // the background here.
    const XiRect corner{inner.bottom - HBarHeight(), inner.right - VBarWidth(), inner.bottom, inner.right};
    context.SetPen(XiDrawPen{}.Set(look_.background_, kXiPenSolid, 1));
    context.SetBrush(XiDrawBrush{}.Set(look_.background_, kXiBrushSolid));
    context.Draw3DRect(corner, XiDrawContext::kXiFramePlain, XiColor(0x808080u));
    // Must come before the panes paint, because they ask for rows by number and a pending recount
    // would change the numbers.
    RefreshRows();
    if (look_.splitAllowed_) {
        // Unsplit, the splitter is a small box at the top of the vertical bar; split, it is a band
        // across both panes. OnMouseDown tests the pointer against the rectangle stored here, so
        // it has to be updated with each paint.
        if (splitter_.position_ < 0)
            splitter_.rect_ = XiRect{inner.top, inner.right - VBarWidth(),
                                     inner.top + kXiTreeV2SplitterHeight, inner.right};
        else
            splitter_.rect_ = XiRect{splitter_.position_, inner.left,
                                     splitter_.position_ + kXiTreeV2SplitterHeight, inner.right};
        if (IsSplit())
            panes_.second_->Paint(context, area);
        if (!NoArea(splitter_.rect_.Intersect(area))) {
            // The second pane has just drawn with the same context, so the clip is set again
            // before the splitter is drawn.
            context.SetClipRect(area);
            context.SetBrush(XiDrawBrush{}.Set(XiColor(XinColorSystemGet(kXinButtonFace)), kXiBrushHollow));
            context.SetPen(XiDrawPen{}.Set(XiColor(XinColorSystemGet(kXinButtonLight)), kXiPenSolid, 1));
            context.Draw3DRect(splitter_.rect_, XiDrawContext::kXiFrameRaised,
                               XiColor(XinColorSystemGet(kXinFrameColour)));
        }
    }
    if (panes_.first_.IsSet())
        panes_.first_->Paint(context, area);
    // Runs after the panes have painted, when the rows they still use hold a keep. Rows without
    // one leave the cache.
    DropUnusedRows();
    paint_.repaint_.RemoveAll();
    paint_.fullRepaint_ = false;
}

void XiCvTreeV2Imp::InvalidateAll() {
    // A full repaint covers each single row, so the list is emptied and AddToRepaint adds nothing
    // until Paint clears the flag.
    paint_.repaint_.RemoveAll();
    paint_.fullRepaint_ = true;
    if (!IsCreated())
        return;
    XiRect rect;
    GetRect(rect);
    // The bars are windows that draw themselves, so their strips are left out.
    rect.right -= VBarWidth();
    rect.bottom -= HBarHeight();
    XiControlImp::InvalidateRect(rect);
}

// --- Scroll bars --------------------------------------------------------------------------------------

bool XiCvTreeV2Imp::OnTabChange(XiNotifyEvent& record) {
    // Scroll bar notices come in through this handler. One whose control id is none of the tree's
    // bars gives false.
    return ScrollBarEvent(record.control_id, record.action, record.thumb);
}

bool XiCvTreeV2Imp::ScrollBarEvent(int32_t barId, int32_t action, int32_t thumb) {
    // Bars without an id hold -1, so a notice with -1 would otherwise match one of them.
    if (barId <= 0)
        return false;
    if (barId == barIds_.firstPane_)
        return panes_.first_.IsSet() && panes_.first_->OnScrollBarEvent(action, thumb);
    if (barId == barIds_.secondPane_)
        return panes_.second_.IsSet() && panes_.second_->OnScrollBarEvent(action, thumb);
    if (barId != barIds_.horizontal_)
        return false;
    // Actions from 7 up are taken without any effect. Below that, 1 and 2 move by a line, 3 and 4
    // by a page, and 5 and 6 go straight to the thumb.
    if (action >= 7)
        return true;
    switch (action) {
    case 1:
        panes_.offset_ -= kXiTreeV2LineStep;
        break;
    case 2:
        panes_.offset_ += kXiTreeV2LineStep;
        break;
    case 3:
        panes_.offset_ -= kXiTreeV2PageStep;
        break;
    case 4:
        panes_.offset_ += kXiTreeV2PageStep;
        break;
    case 5:
    case 6:
        panes_.offset_ = thumb;
        break;
    default:
        break;
    }
    // A step past either end stops there: action 1 at offset 0 stays at 0. The limited value then
    // goes back to the bar, so its thumb agrees with the drawing.
    panes_.offset_ = std::clamp(panes_.offset_, 0, kXiTreeV2MaxOffset);
    if (horizontalBar_)
        (void)XinScrollBarPositionSet(horizontalBar_, kHorizontal, panes_.offset_);
    InvalidateAll();
    return true;
}

void XiCvTreeV2Imp::FindControlById(XiHandle<XiControlImp>& out, int32_t id) {
    // The bars are no controls of their own, so their ids lead to the tree. The test for a
    // positive id keeps -1 from matching bars that have none yet.
    if (id > 0 && (id == barIds_.horizontal_ || id == barIds_.firstPane_ ||
                   (look_.splitAllowed_ && id == barIds_.secondPane_)))
        out = XiHandle<XiControlImp>(this);
    else
        out.Reset();
}

// --- Binding, refreshing and changes ---------------------------------------------------------------------

void XiCvTreeV2Imp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    root_->BindNames();
    if (dropInfo_.IsSet() && context.IsSet())
        dropInfo_->Bind(context);
    // A text that cannot be bound is replaced by an empty expression, so the IsEmpty test skips it
    // at the next binding.
    if (!text_.IsEmpty() && !text_.Bind(XiResScope(context.Get()), XiHandle<XiExprParserImp>()))
        text_.Set(XiExpr());
}

void XiCvTreeV2Imp::Refresh() {
    if (paint_.refreshed_)
        return;
    // Only the first call does anything. The flag is set before ApplyVisibility, which leaves the
    // panes and the bar alone while it is unset.
    paint_.refreshed_ = true;
    root_->SetLevel(-1);
    ApplyVisibility(IsVisible());
    // A paint before the first refresh drew no rows.
    if (IsVisible())
        InvalidateAll();
}

void XiCvTreeV2Imp::DataChanged(const XiHandleArray& changes) {
    XiHandle<XiControlImp> keep(this);
    // The panes stay frozen until the matching call at the end, so the changes below reach them as
    // one update.
    SetUpdating(true);
    XiHandleArray before(10);
    // Remembers which rows were selected, so that NotifyNewlySelected runs the select action only
    // for rows that the change itself selected.
    CollectSelected(before);
    root_->NoteChange(changes);
    bool changed = false;
    // Works on a copy, since a row's reaction may add to or remove from rows_; the handles also
    // keep the rows alive meanwhile.
    XiHandleArray rows(10);
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        rows.Append(rows_.At(i));
    for (int32_t i = 0; i < rows.GetCount(); ++i) {
        XiCvTreeDisplayNodeImp* row = rows.AtAs<XiCvTreeDisplayNodeImp>(i);
        // Each row in use is asked, even after one has answered true, because the call also lets
        // the row react. The colours below are different: the first hit is enough for a redraw.
        if (row->GetKeepCount() > 0 && row->OnObjectChanged(changes))
            changed = true;
    }
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    for (int32_t i = 0; i < 3 && !changed; ++i)
        changed = RefersTo(interface, changes, colours_[i]);
    if (changed)
        InvalidateAll();
    NotifyNewlySelected(before);
    SetUpdating(false);
}

XiColor XiCvTreeV2Imp::EvalColour(int32_t which, XiColor& out) {
    assert(which >= 0 && which < 3);
    ActionExpression& expression = colours_[which];
    // The default is set first, so every early return leaves a defined colour. The third
    // expression has a default of its own.
    out = XiColor(which == 2 ? 0xC0C0C0u : 0x80000000u);
    XiCvInterfaceImp* interface = GetRuntimeInterface();
    if (expression.IsEmpty() || !expression.IsEvaluable() || !interface || interface->GetContext().IsEmpty())
        return out;
    XiValue value;
    expression.Evaluate(value, XiExprContext(interface->GetContext().Get()), false);
    // No value keeps the default colour.
    if (value.IsSet() && !value->IsNull())
        out = XiColor(static_cast<uint32_t>(value.AsLong()));
    return out;
}

void XiCvTreeV2Imp::GetSpacings(int32_t* s1, int32_t* s2, int32_t* s3, int32_t* s4) const {
    *s1 = spacing_[0];
    *s2 = spacing_[1];
    *s3 = spacing_[2];
    *s4 = spacing_[3];
}

// Calls may nest and must come in pairs. After on, on, off, off the panes are frozen by the first
// call and released by the fourth; the two between only change the depth.
void XiCvTreeV2Imp::SetUpdating(bool on) {
    if (on) {
        if (++paint_.updateDepth_ > 1)
            return;
    } else {
        assert(paint_.updateDepth_ > 0);
        if (paint_.updateDepth_ == 0 || --paint_.updateDepth_ > 0)
            return;
    }
    if (panes_.first_.IsSet())
        panes_.first_->SetFrozen(on);
    if (panes_.second_.IsSet())
        panes_.second_->SetFrozen(on);
}

// --- The row cache
// ------------------------------------------------------------------------------------------

XiCvTreeViewIndex XiCvTreeV2Imp::TopViewIndex() const {
    // Made anew for each use, so that one walk through the tree does not start from a place
    // another walk has moved.
    return XiMake<XiCvTreeViewIndexImp>(root_, 0, XiDbRowGroup(), XiCvTreeViewIndex());
}

// Tries three ways in turn: the row from the cache, one step from the cached row above, and the
// walk from the root. The result stays empty for a negative row or one past the end.
void XiCvTreeV2Imp::GetDisplayRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t row) {
    out.Reset();
    if (row < 0)
        return;
    XiCvTreeDisplayNodeImp* previous = nullptr;
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        auto* cached = rows_.AtAs<XiCvTreeDisplayNodeImp>(i);
        if (cached->GetRow() == row) {
            out = XiHandle<XiCvTreeDisplayNodeImp>(cached);
            return;
        }
        // The test for row > 0 matters because rows without a valid number hold -1: for row 0 they
        // would pass as the row above.
        if (row > 0 && cached->GetRow() == row - 1)
            previous = cached;
    }
    // Panes ask for rows one after the other: the row above is usually
    // cached, and stepping from its place costs one step, where the walk
    // from the top costs one per row above.
    if (previous && !previous->IsHidden() && (rowCount_ < 0 || row < rowCount_)) {
        RowAfter(out, *previous);
        if (out.IsSet()) {
            out->SetRow(row);
            return;
        }
    }
    // Counts the wanted row itself, so row 0 asks for the first row and row 4 for the fifth.
    int32_t remaining = row + 1;
    root_->DisplayNodeAtRow(out, &remaining, TopViewIndex());
    if (out.IsEmpty())
        return;
    out->SetRow(row);
    AddDisplayRow(out);
}

void XiCvTreeV2Imp::RowAfter(XiHandle<XiCvTreeDisplayNodeImp>& out, const XiCvTreeDisplayNodeImp& previous) {
    out.Reset();
    XiCvTreeViewIndex place;
    // The step changes no place of the chain it starts from, and the row
    // made for the next place takes its own copy of it: a clone of the
    // row's place is needed only where cloning would fill in records.
    const XiCvTreeViewIndex& own = previous.ViewIndex();
    const XiCvTreeViewIndex from =
        own->HoldsOwnRecords() ? own : own->Clone(XiIndexRows::kCopied, XiIndexNode::kKept);
    // After an open row comes its first child, if it has one; after a closed one the children must
    // be skipped.
    if (previous.IsExpanded())
        from->NextInView(place);
    else
        from->NextPastChildren(place);
    if (place.IsEmpty())
        return;
    // Read now, because place is moved into the new row further down and is not usable after that.
    XiCvTreeScriptNodeV2Imp* node = place->GetNode(); // held by its definition's tree
    const int32_t position = place->GetPosition();
    FindDisplayRow(out, place);
    if (out.IsSet()) {
        // The row is reused with its selection and other state, but its positions may have shifted
        // since it was cached and are brought up to date.
        out->ViewIndex()->CopyPositions(*place);
    } else {
        // The row's texts and bitmaps read the records of its place.
        node->PositionOn(place);
        out = XiMake<XiCvTreeDisplayNodeImp>(std::move(place));
        AddDisplayRow(out);
    }
    // Done for reused rows as well, since children may have come or gone since the box was last
    // set.
    if (XiNodeExpandBoxElementV2Imp* box = out->FindExpandBox())
        box->SetHasChildren(node->HasChildren(position));
}

void XiCvTreeV2Imp::FindDisplayRow(XiHandle<XiCvTreeDisplayNodeImp>& out,
                                   const XiCvTreeViewIndex& index) const {
    out.Reset();
    // Rows are recognised by their place in the tree and not by number, so one whose number was
    // reset to -1 is still found and not made twice.
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        auto* row = rows_.AtAs<XiCvTreeDisplayNodeImp>(i);
        const XiCvTreeViewIndexImp& cached = *row->ViewIndex();
        if (cached.MayMatch(*index, true) && cached.Matches(index, true)) {
            out = XiHandle<XiCvTreeDisplayNodeImp>(row);
            return;
        }
    }
}

void XiCvTreeV2Imp::AddDisplayRow(const XiHandle<XiCvTreeDisplayNodeImp>& row) {
    if (row.IsSet() && !Contains(rows_, row.Get()))
        rows_.Append(row);
}

void XiCvTreeV2Imp::DropUnusedRows() {
    // Goes backwards, so that removing an entry does not shift those still to be looked at.
    for (int32_t i = rows_.GetCount() - 1; i >= 0; --i) {
        auto* row = rows_.AtAs<XiCvTreeDisplayNodeImp>(i);
        if (row->GetKeepCount() >= 1)
            continue;
        // The focus goes first, so that focus_ does not go on naming a row that is no longer in
        // the cache.
        if (row == focus_.Get())
            SetFocusRow(nullptr);
        rows_.RemoveAt(i);
    }
}

void XiCvTreeV2Imp::ResetRowCount() {
    rowCount_ = root_->CountRows(TopViewIndex());
}

void XiCvTreeV2Imp::RenumberRows() {
    // The cached numbers are set to -1 before the panes refresh; otherwise GetDisplayRow could
    // answer with a row that has an old number.
    ResetRowCount();
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        rows_.AtAs<XiCvTreeDisplayNodeImp>(i)->SetRow(-1);
    if (panes_.first_.IsSet())
        panes_.first_->Refresh();
    if (panes_.second_.IsSet())
        panes_.second_->Refresh();
}

void XiCvTreeV2Imp::MarkRowsDirty() {
    // Set even if the rows are already dirty, because the call below returns early then and the
    // wish for a full recount would be lost.
    rowState_.recountAll_ = true;
    MarkRowsDirtyByFollowedCounts();
}

void XiCvTreeV2Imp::MarkRowsDirtyByFollowedCounts() {
    if (rowState_.dirty_)
        return;
    // Only the first mark invalidates the tree. Later ones change nothing until RefreshRows has
    // cleared the flag.
    rowState_.dirty_ = true;
    InvalidateAll();
}

void XiCvTreeV2Imp::RefreshRows() {
    // Costs nothing when the rows are clean, which is why painting, showing and counting may all
    // call it first.
    if (!rowState_.dirty_)
        return;
    XiHandle<XiControlImp> keep(this);
    assert(root_.IsSet());
    root_->Recount();
    rowState_.recountAll_ = false;
    ResetRowCount();
    // Cleared after the recount but before the rows are revalidated: a nested call returns at
    // once, and a mark set from here on asks for another refresh.
    rowState_.dirty_ = false;
    XiHandleArray rows(10);
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        rows.Append(rows_.At(i));
    // Revalidating may change the cache, hence the copy. Rows that end up without a keep are
    // dropped before the panes lay themselves out again.
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        rows.AtAs<XiCvTreeDisplayNodeImp>(i)->Revalidate();
    DropUnusedRows();
    if (panes_.first_.IsSet())
        panes_.first_->Refresh();
    if (panes_.second_.IsSet())
        panes_.second_->Refresh();
    if (focus_.IsSet()) {
        int32_t position = 0;
        // The focus survives only if its row is still found in the tree and has a number; its
        // place is then activated again. Otherwise the focus is cleared.
        if (root_->LocateRow(*focus_, TopViewIndex(), &position) && focus_->GetRow() >= 0)
            focus_->ViewIndex()->Activate(false);
        else
            SetFocusRow(nullptr);
    }
    paint_.repaint_.RemoveAll();
}

void XiCvTreeV2Imp::RecordChanged(XiCvTreeDatabaseNodeV2Imp& node, const XiDbRowGroup& record) {
    XiHandle<XiControlImp> keep(this);
    XiDbView view;
    node.GetView(view);
    if (view.IsEmpty() || record.IsEmpty())
        return;
    bool changed = false;
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        auto* row = rows_.AtAs<XiCvTreeDisplayNodeImp>(i);
        if (row->GetNode() != &node)
            continue;
        XiDbRowGroup shown;
        row->GetRecord(shown);
        // Only rows of this node that show the same record are updated. A row whose place cannot
        // be set again is left as it is, whereas NodeRowsChanged discards it.
        if (shown.IsEmpty() || view->CompareRecords(shown, record) != 0)
            continue;
        const bool check = false;
        if (!row->ViewIndex()->Reposition(check))
            continue;
        node.InitDisplayNode(*row);
        changed = true;
    }
    if (changed)
        InvalidateAll();
}

void XiCvTreeV2Imp::NodeRowsChanged(XiCvTreeDatabaseNodeV2Imp& node) {
    XiHandle<XiControlImp> keep(this);
    bool changed = false;
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        auto* row = rows_.AtAs<XiCvTreeDisplayNodeImp>(i);
        if (row->GetNode() != &node)
            continue;
        const bool check = true;
        // Here the set of rows may have changed, so the place is checked, and a row that has lost
        // its record is discarded.
        if (row->ViewIndex()->Reposition(check)) {
            node.InitDisplayNode(*row);
            changed = true;
        } else {
            row->Discard();
        }
    }
    if (changed)
        InvalidateAll();
}

void XiCvTreeV2Imp::RowExpandChanged(XiCvTreeDisplayNodeImp& row) {
    XiHandle<XiControlImp> keep(this);
    // Opening or closing shifts only the rows below, so those lose their numbers. With rows 2, 3,
    // 4 and 7 cached and a change at 3, rows 4 and 7 become -1.
    if (row.GetRow() >= 0)
        for (int32_t i = 0; i < rows_.GetCount(); ++i) {
            auto* other = rows_.AtAs<XiCvTreeDisplayNodeImp>(i);
            if (other->GetRow() > row.GetRow())
                other->SetRow(-1);
        }
    // During a batch the count is marked unknown and the layout noted as owed, so that many
    // changes do not each cost a count and a layout.
    if (expandBatch_) {
        rowCount_ = -1;
        layoutOwed_ = true;
    } else {
        ResetRowCount();
        for (XiCvTreeViewportImp* pane :
             {panes_.first_.Get(), splitter_.position_ >= 0 ? panes_.second_.Get() : nullptr})
            if (pane) {
                pane->LayoutFromTop();
                pane->UpdateScrollBar();
            }
    }
    // Once the row is closed or hidden, a focus on one of its descendants would be out of sight.
    // The walk goes up from the focus and, if it meets this row, moves the focus to it.
    if ((!row.IsExpanded() || row.IsHidden()) && focus_.IsSet()) {
        XiHandle<XiCvTreeDisplayNodeImp> walk = focus_;
        while (walk.IsSet()) {
            XiHandle<XiCvTreeDisplayNodeImp> up;
            walk->ParentRow(up);
            if (up.Get() == &row) {
                SetFocusRow(&row);
                break;
            }
            walk = up;
        }
    }
    if (!expandBatch_)
        InvalidateAll();
}

int32_t XiCvTreeV2Imp::GetRowCount() {
    RefreshRows();
    // Still needed after the refresh: a batch of expansions leaves the count at -1 without marking
    // the rows dirty.
    if (rowCount_ < 0)
        ResetRowCount();
    return rowCount_;
}

void XiCvTreeV2Imp::CollectSelected(XiHandleArray& out) const {
    // Looks at the cached rows only, in cache order, which need not be the order on the screen.
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (rows_.AtAs<XiCvTreeDisplayNodeImp>(i)->IsSelected())
            out.Append(rows_.At(i));
}

void XiCvTreeV2Imp::NotifyNewlySelected(const XiHandleArray& before) {
    XiHandleArray now(10);
    // The list is complete before the first action runs, so rows that an action selects are not
    // notified in this pass.
    CollectSelected(now);
    for (int32_t i = 0; i < now.GetCount(); ++i)
        if (!Contains(before, now.AtAs<XiImp>(i)))
            now.AtAs<XiCvTreeDisplayNodeImp>(i)->RunSelectAction();
}

void XiCvTreeV2Imp::SetFocusRow(XiCvTreeDisplayNodeImp* row) {
    if (row == focus_.Get())
        return;
    // The local handle keeps the old row alive while it is told. focus_ changes before either row
    // hears of it, so code run from SetFocus already sees the new focus; null just clears it.
    XiHandle<XiCvTreeDisplayNodeImp> old = focus_;
    focus_ = XiHandle<XiCvTreeDisplayNodeImp>(row);
    if (old.IsSet())
        old->SetFocus(false);
    if (row)
        row->SetFocus(true);
}

bool XiCvTreeV2Imp::IsInRepaint(const XiCvTreeDisplayNodeImp& row) const {
    return Contains(paint_.repaint_, &row);
}

void XiCvTreeV2Imp::AddToRepaint(XiCvTreeDisplayNodeImp& row) {
    if (paint_.fullRepaint_ || Contains(paint_.repaint_, &row))
        return;
    paint_.repaint_.Append(XiHandle<XiCvTreeDisplayNodeImp>(&row));
}

// --- Mouse
// ---------------------------------------------------------------------------------------------------

void XiCvTreeV2Imp::HitAt(const XiPoint& point, XiHandle<XiCvTreeDisplayNodeImp>& row,
                          XiHandle<XiNodeElementV2Imp>* element) {
    row.Reset();
    if (element)
        element->Reset();
    XiPoint local;
    if (panes_.first_.IsSet())
        panes_.first_->HitTest(row, point, local);
    if (row.IsEmpty() && IsSplit())
        panes_.second_->HitTest(row, point, local);
    // The element is looked up with the local point from the pane that was hit. It stays empty
    // when no row was found or the row is hidden.
    if (row.IsSet() && element && !row->IsHidden())
        row->ElementAt(*element, local);
}

bool XiCvTreeV2Imp::OnMouseDown(XiMouseEvent& record) {
    if (!IsCreated() || !IsVisible())
        return false;
    XiHandle<XiControlImp> keep(this);
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // Comes before anything else, so a press on the splitter neither moves the focus nor touches a
    // row.
    if (!NoArea(splitter_.rect_) && splitter_.rect_.Contains(record.point)) {
        // With the pointer trapped, moves and the release still arrive when the drag leaves the
        // window.
        if (itf.IsSet())
            XinWindowMouseTrap(itf->GetWindowHandle(), 1);
        splitter_.dragged_ = true;
        splitter_.line_ = splitter_.position_ >= 0 ? splitter_.position_ : record.point.vertical;
        DrawSplitterLine(splitter_.line_);
        return true;
    }
    XiRect rect;
    GetRect(rect);
    if (!rect.Inflate(-1).Contains(record.point))
        return false;
    constexpr int32_t kFocusByMouse = 3;
    if (!MoveFocus(kFocusByMouse))
        return false;
    pressKeys_ = {.control = record.control, .shift = record.shift};
    pressPoint_ = record.point;
    elementPress_ = false;
    // The keep of an earlier press is given back before held_ changes. The new row gets one, so
    // that DropUnusedRows cannot drop it while the button is down.
    if (held_.IsSet())
        held_->ReleaseKeep();
    HitAt(record.point, held_, nullptr);
    if (held_.IsSet())
        held_->AddKeep();
    // Another button pressed with Shift or Control is taken here and does not reach the panes.
    if (record.button != 0 && (record.shift || record.control))
        return true;
    if (panes_.first_.IsSet() && panes_.first_->OnMouseDown(record)) {
        // The pane that took the press becomes the current one, and OnChar sends the keys there.
        panes_.current_ = panes_.first_.Get();
        return true;
    }
    if (IsSplit() && panes_.second_->OnMouseDown(record)) {
        panes_.current_ = panes_.second_.Get();
        return true;
    }
    return false;
}

bool XiCvTreeV2Imp::OnMouseUp(XiMouseEvent& record) {
    XiHandle<XiControlImp> keep(this);
    rowPopup_ = false;
    pressPoint_ = XiPoint{-1, -1};
    if (held_.IsSet()) {
        held_->ReleaseKeep();
        held_.Reset();
    }
    if (tracking_.IsSet()) {
        // tracking_ is cleared before the element is told, so code run by the release finds no
        // press under way.
        XiHandle<XiNodeElementV2Imp> tracked = tracking_;
        tracking_.Reset();
        XiHandle<XiCvTreeDisplayNodeImp> row;
        XiHandle<XiNodeElementV2Imp> element;
        HitAt(record.point, row, &element);
        // A release outside all rows is judged against the element's own row, so the element still
        // learns that the press has ended.
        XiCvTreeDisplayNodeImp* over = row.IsSet() ? row.Get() : tracked->GetRow();
        if (over && tracked->OnRelease(*over, element.Get())) {
            InvalidateAll();
            return true;
        }
    }
    XiRect rect;
    GetRect(rect);
    const XiRect inner = rect.Inflate(-1);
    if (splitter_.dragged_) {
        XinWindowMouseRelease();
        // Drawing the line a second time at the same place erases it; the split changes only after
        // that.
        DrawSplitterLine(splitter_.line_);
        splitter_.dragged_ = false;
        splitter_.line_ = -1;
        ReleaseSplitter(record.point.vertical);
        if (XiCvInterfaceImp* itf = GetRuntimeInterface(); itf && IsCreated()) {
            constexpr int32_t kArrow = 0, kSplitCursor = 5;
            itf->SetCursor(splitter_.rect_.Contains(record.point) ? kSplitCursor : kArrow);
        }
        XiControlImp::InvalidateRect(inner);
        return true;
    }
    if (!IsCreated() || !IsVisible() || !inner.Contains(record.point))
        return false;
    bool taken = panes_.first_.IsSet() && panes_.first_->OnMouseUp(record, pressKeys_);
    if (!taken && IsSplit())
        taken = panes_.second_->OnMouseUp(record, pressKeys_);
    // The tree's own menu is the last choice: it appears only if rowPopup_ is still false after
    // the panes have had the release.
    if (!rowPopup_ && !popupMenu_.IsEmpty() && record.button == 1)
        ShowMenu(popupMenu_, record.point);
    return taken;
}

void XiCvTreeV2Imp::ShowMenu(const XiString& name, const XiPoint& point) {
    if (XiCvInterfaceImp* itf = GetRuntimeInterface())
        itf->ShowPopupMenu(name, point, GetId());
}

bool XiCvTreeV2Imp::OnMouseDoubleClick(XiMouseEvent& record) {
    XiRect rect;
    GetRect(rect);
    if (record.button != 0 || !IsCreated() || !IsVisible() || !rect.Inflate(-1).Contains(record.point))
        return false;
    XiHandle<XiControlImp> keep(this);
    constexpr int32_t kFocusByMouse = 3;
    if (!MoveFocus(kFocusByMouse))
        return false;
    if (panes_.first_.IsSet() && panes_.first_->OnDoubleClick(record))
        return true;
    return IsSplit() && panes_.second_->OnDoubleClick(record);
}

bool XiCvTreeV2Imp::OnMouseMove(XiMouseEvent& record) {
    XiHandle<XiControlImp> keep(this);
    if (tracking_.IsSet()) {
        XiHandle<XiNodeElementV2Imp> element;
        if (panes_.first_.IsSet())
            panes_.first_->ElementAt(element, record.point);
        if (element.IsEmpty() && IsSplit())
            panes_.second_->ElementAt(element, record.point);
        // The element counts as hovered only while the pointer is over that same element, so it
        // can show whether a release now would act.
        if (tracking_->OnHover(element.Get() == tracking_.Get()))
            InvalidateAll();
        // A row's text follows every press, yet the row may still be
        // dragged; only an element that took the press keeps the pointer.
        if (elementPress_ || held_.IsEmpty())
            return true;
    }
    if (!IsCreated() || !IsVisible())
        return false;
    XiRect rect;
    GetRect(rect);
    const XiRect inner = rect.Inflate(-1);
    // While the splitter is dragged, the pointer may leave the control and the line still follows
    // it, limited by the clamp below.
    if (!splitter_.dragged_ && !inner.Contains(record.point))
        return false;
    if (held_.IsSet()) {
        MoveHeldRow(record.point);
        return true;
    }
    if (splitter_.dragged_) {
        const int32_t y = std::clamp(record.point.vertical, inner.top + kXiTreeV2SplitterHeight,
                                     inner.bottom - kXiTreeV2SplitterHeight);
        if (y != splitter_.line_) {
            // The old line is erased by drawing it again before the new one appears. An unchanged
            // position is skipped, because drawing it once more would erase it.
            DrawSplitterLine(splitter_.line_);
            splitter_.line_ = y;
            DrawSplitterLine(y);
        }
    }
    if (splitter_.dragged_ || (!NoArea(splitter_.rect_) && splitter_.rect_.Contains(record.point))) {
        constexpr int32_t kSplitCursor = 5;
        if (XiCvInterfaceImp* itf = GetRuntimeInterface())
            itf->SetCursor(kSplitCursor);
        return true;
    }
    if (!(panes_.first_.IsSet() && panes_.first_->SetHoverText(record)) && IsSplit())
        (void)panes_.second_->SetHoverText(record);
    return true;
}

void XiCvTreeV2Imp::MoveHeldRow(const XiPoint& point) {
    // More than 5 pixels from the press point starts a drag.
    constexpr int32_t kDragDistanceSquared = 25;
    // Both coordinates are -1 when no press is under way, as after a release or once a drag has
    // begun.
    if (pressPoint_.vertical < 0 && pressPoint_.horizontal < 0)
        return;
    const int32_t dv = point.vertical - pressPoint_.vertical;
    const int32_t dh = point.horizontal - pressPoint_.horizontal;
    // Compares squares: a move of 3 by 4 gives 25 and is not yet a drag, while 4 by 4 gives 32 and
    // is.
    if (dv * dv + dh * dh <= kDragDistanceSquared || !held_->CanDrag())
        return;
    // BeginDrag takes the selected rows, so the held row must be selected first. It is painted at
    // once, since the next repaint might come only after the drag.
    if (!held_->IsSelected()) {
        held_->SetSelected(true);
        held_->RunSelectAction();
        XiRect rect;
        GetRect(rect);
        Paint(rect);
    }
    (void)BeginDrag();
}

bool XiCvTreeV2Imp::BeginDrag() {
    XiHandleArray selected(10);
    CollectSelected(selected);
    if (selected.GetCount() == 0)
        return false;
    XiDbView view;
    // The first selected row decides the table. Selected rows without a record, from another table
    // or not allowed to be dragged are left out, and with none left there is no drag.
    selected.AtAs<XiCvTreeDisplayNodeImp>(0)->GetNode()->GetView(view);
    XiDbTableImp* table = view.IsSet() ? view->GetTable() : nullptr;
    if (!table)
        return false;
    XiCvDragRows rows{XiHandle<XiDbTableImp>(table)};
    for (int32_t i = 0; i < selected.GetCount(); ++i) {
        auto* row = selected.AtAs<XiCvTreeDisplayNodeImp>(i);
        XiDbRowGroup record;
        row->GetRecord(record);
        if (record.IsEmpty() || record->GetFirstTable() != table || !row->CanDrag())
            continue;
        if (record->GetFirstRow().IsSet())
            rows.AddRow(*record->GetFirstRow());
    }
    if (rows.GetRowCount() == 0)
        return false;
    // The press is over once the drag runs: its release must not act.
    pressKeys_ = {};
    pressPoint_ = XiPoint{-1, -1};
    tracking_.Reset();
    if (held_.IsSet()) {
        held_->ReleaseKeep();
        held_.Reset();
    }
    return rows.DoDragDrop();
}

void XiCvTreeV2Imp::ReleaseSplitter(int32_t y) {
    constexpr int32_t kRemoveBand = 30;
    XiRect control;
    GetRect(control);
    const XiRect inner = control.Inflate(-1);
    // Letting go within 30 pixels of the top or bottom removes the split. With an inner area from
    // 1 to 199, a release at 20 or 170 removes it, and 31 to 169 keeps it.
    if (y < inner.top + kRemoveBand || y > inner.bottom - kRemoveBand) {
        // Hidden while the split still exists, because ApplyVisibility does not reach the second
        // pane afterwards.
        if (panes_.second_.IsSet())
            panes_.second_->SetShown(false);
        SetSplitPosition(-1);
        panes_.current_ = panes_.first_.Get();
        return;
    }
    SetSplitPosition(y);
    // A pane kept from an earlier split was hidden when that split was removed, so it has to be
    // shown again.
    if (panes_.second_.IsSet())
        panes_.second_->SetShown(IsVisible());
}

// Inverts what is on the screen, so a second call with the same y restores it; callers must pair
// the calls. A negative y means no line and draws nothing.
void XiCvTreeV2Imp::DrawSplitterLine(int32_t y) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    if (window.IsEmpty() || !IsCreated() || y < 0)
        return;
    constexpr int32_t kSplitterPattern = 6;
    constexpr int16_t kSplitterWidth = 2;
    XiRect rect;
    GetRect(rect);
    XiDrawContext context(window);
    context.SetDrawMode(kXiDrawModeNotXor);
    context.SetClipRect(XiRect{});
    context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kSplitterPattern, kSplitterWidth));
    const int32_t margin = kXiTreeV2SplitterHeight;
    context.DrawLine(XiPoint{y, rect.left + margin}, XiPoint{y, rect.right - margin}, 0);
    context.SetDrawMode(kXiDrawModeCopy);
}

// --- Popup menus and drag and drop ----------------------------------------------------------------------

bool XiCvTreeV2Imp::OnContextMenu() {
    XiHandle<XiControlImp> keep(this);
    XiRect rect;
    GetRect(rect);
    const XiPoint corner{rect.top, rect.left};
    if (focus_.IsSet()) {
        // Keeps the row while its place is activated; the menu name below is a reference into the
        // row's node.
        XiHandle<XiCvTreeDisplayNodeImp> focus = focus_;
        if (panes_.first_.IsSet())
            panes_.first_->EnsureVisible(*focus);
        const XiString& menu = focus->GetNode()->GetPopupMenuName();
        if (!menu.IsEmpty()) {
            const bool force = false;
            focus->ViewIndex()->Activate(force);
            ShowMenu(menu, corner);
        }
        // With a focus row the answer is false whether or not a menu was shown, and the tree's own
        // menu is not tried.
        return false;
    }
    if (popupMenu_.IsEmpty())
        return false;
    ShowMenu(popupMenu_, corner);
    return true;
}

bool XiCvTreeV2Imp::CanDrop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    (void)DragOver(record);
    // The verdict travels in answers[0]; the return value is true in either case. DragOver
    // likewise reports through record.accept and returns false on each path.
    drop.answers[0] = record.accept;
    return true;
}

bool XiCvTreeV2Imp::Drop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    drop.answers[0] = DropHere(record);
    return true;
}

bool XiCvTreeV2Imp::DragOver(XiCvDropRecord& record) {
    if (!IsVisible())
        return false;
    XiHandle<XiControlImp> keep(this);
    bool taken = panes_.first_.IsSet() && panes_.first_->OnDragOver(record);
    if (!taken && IsSplit())
        taken = panes_.second_->OnDragOver(record);
    XiRect rect;
    GetRect(rect);
    XiCvInterfaceImp* itf = GetRuntimeInterface();
    // The tree's own rules are asked only if no pane took the record and the point is inside the
    // control. askOnly makes this a question, where DropHere passes false to carry the drop out.
    if (!taken && dropInfo_.IsSet() && itf && rect.Contains(record.point)) {
        const bool askOnly = true;
        record.accept = dropInfo_->CanDrop(record, itf->GetContext(), askOnly);
    }
    return false;
}

void XiCvTreeV2Imp::DragLeave() {
    if (!IsVisible())
        return;
    XiHandle<XiControlImp> keep(this);
    if (panes_.first_.IsSet())
        panes_.first_->OnDragLeave();
    if (IsSplit())
        panes_.second_->OnDragLeave();
}

bool XiCvTreeV2Imp::DropHere(XiCvDropRecord& record) {
    if (!IsVisible())
        return false;
    XiHandle<XiControlImp> keep(this);
    // Follows the same order as DragOver, first pane, second pane, then the tree, so the drop
    // lands where the question was answered.
    bool dropped = panes_.first_.IsSet() && panes_.first_->OnDrop(record);
    if (!dropped && IsSplit())
        dropped = panes_.second_->OnDrop(record);
    if (dropped)
        return true;
    XiRect rect;
    GetRect(rect);
    XiCvInterfaceImp* itf = GetRuntimeInterface();
    if (dropInfo_.IsSet() && itf && rect.Contains(record.point)) {
        const bool askOnly = false;
        dropInfo_->Drop(record, itf->GetContext(), askOnly);
        return true;
    }
    return false;
}

// --- Keys
// ------------------------------------------------------------------------------------------------------

bool XiCvTreeV2Imp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    (void)control;
    constexpr int32_t kTab = 9, kBackTab = 315;
    // Tab, back tab and keys without a focus row do not reach a pane. The answer is true then, the
    // same as when there is no current pane.
    if (record.key == kTab || record.key == kBackTab || focus_.IsEmpty())
        return true;
    XiHandle<XiControlImp> keep(this);
    // The key may move the focus or close rows, so the row it started from is held for the whole
    // call.
    XiHandle<XiCvTreeDisplayNodeImp> focus = focus_;
    XiCvTreeViewportImp* pane = panes_.GetCurrentPane();
    return pane ? pane->OnKey(record, *focus) : true;
}

// --- Hook and registration
// ------------------------------------------------------------------------------------

void XiCvTreeV2HookImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    Tree().BindNames(context);
}

void XiCvTreeV2HookImp::Refresh() {
    Tree().Refresh();
}

void XiCvTreeV2HookImp::ObjectChanged(const XiHandleArray& changes) {
    Tree().DataChanged(changes);
}

void RegisterRuntimeTreeV2() {
    // Both type ids lead to the same creation function, so a definition may use either and gets
    // the same kind of tree.
    RegisterResMakeInfo(kXiTypeTreeV2, &XiCvTreeV2Imp::Create);
    RegisterResMakeInfo(kXiTypeTreeV2Alias, &XiCvTreeV2Imp::Create);
}
