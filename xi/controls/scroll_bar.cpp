/*
 * Keeps a native scroll-bar window in step with a hidden XI rectangle, and builds such bars from
 * definition nodes. Until creation, range, visibility and enabled state live only in members;
 * AttachCObject then makes the native window from them and calls SetRange to pass on the range.
 * After that the setters act on the native window, which alone holds the position. MakeScrollBar
 * connects the definition-built kind to the registry that XiResInterfaceImp::CreateObject asks.
 */
#include "xi/controls/scroll_bar.h"

#include <algorithm>

#include "core/defs/resource_reader.h"
#include "core/string.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/res_interface.h"
#include "xi/controls/text.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

// The base version of ApplyVisibility is named explicitly: the override would also set shown_ to
// false, and the native bar would later be created hidden.
XiScrollBarImp::XiScrollBarImp(int32_t id, const XiRect& rect, bool horizontal)
    : XiRectangleImp(id, rect), horizontal_(horizontal) {
    // The rectangle only reserves the place; the native bar is what shows.
    XiRectangleImp::ApplyVisibility(false);
}

void XiScrollBarImp::SetEnabled(bool on) {
    if (on != enabled_ && IsCreated() && native_)
        XinWindowEnable(native_, on ? 1 : 0);
    // Recorded even before creation, because AttachCObject passes it to the new native window.
    enabled_ = on;
}

void XiScrollBarImp::ApplyVisibility(bool shown) {
    if (shown != shown_ && IsCreated()) {
        if (native_)
            XinWindowVisibleSet(native_, shown ? 1 : 0);
        if (rangeText_.IsSet())
            rangeText_->SetShown(shown);
    }
    // Stored last, since the test above needs the previous state to notice a change.
    shown_ = shown;
}

void XiScrollBarImp::SetRect(const XiRect& rect, bool redraw) {
    (void)redraw;
    // Does nothing before creation; SetPixelRect covers that time by changing the rectangle, from
    // which AttachCObject takes the native window's place.
    if (IsCreated() && native_)
        XinWindowRectSet(native_, &rect);
}

void XiScrollBarImp::OnEvent46(XiRectEvent& record) {
    if (IsCreated() && native_)
        XinWindowRectSet(native_, &record.rect);
}

void XiScrollBarImp::Remove() {
    // Taking the control out gives back its parent's reference.
    XiHandle<XiControlImp> keep = Self();
    // Without the handle above, giving up the parent's reference could destroy this object before
    // native_ is read below.
    XiRectangleImp::Remove();
    if (native_) {
        XinWindowDestroy(native_);
        // Cleared so that a second Remove does not destroy the window twice.
        native_ = nullptr;
    }
}

void XiScrollBarImp::AttachCObject(XiObj* object) {
    XiRectangleImp::AttachCObject(object);
    // A derived bar that has already supplied its window through SetNativeWindow keeps it.
    if (!native_) {
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        XiRect rect;
        GetRect(rect);
        // The owner is converted to XiControlImp* before it becomes an integer, so code turning it
        // back must use that same type. Without an interface the bar is created with a null
        // parent.
        native_ =
            XinControlBarCreate(itf.IsSet() ? itf->GetWindowHandle() : nullptr,
                                {.id = static_cast<uint32_t>(GetId()),
                                 .kind = horizontal_ ? kXinBarHorizontal : kXinBarVertical,
                                 .rect = rect,
                                 .visible = shown_,
                                 .enabled = enabled_,
                                 .owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(this))});
    }
    // Repeats the stored range now that there is a native bar to receive it; the call is virtual,
    // so a derived SetRange runs too.
    SetRange(minimum_, maximum_);
}

void XiScrollBarImp::SetRange(int32_t minimum, int32_t maximum) {
    if (minimum > maximum)
        minimum = maximum;
    minimum_ = minimum;
    maximum_ = maximum;
    // Adding 9 rounds the tenth up: 0 to 100 gives 109 / 10 = 10, 0 to 101 gives 110 / 10 = 11,
    // and an empty range gives 0. The subtraction is done in 64 bits because two far-apart bounds
    // can exceed 32.
    if (!pageStepGiven_)
        pageStep_ = static_cast<int32_t>((static_cast<int64_t>(maximum_) - minimum_ + 9) / 10);
    if (!IsCreated())
        return;
    if (native_) {
        // std::clamp requires ordered bounds, which the adjustment at the top guarantees.
        const int32_t position = std::clamp(GetPosition(), minimum_, maximum_);
        XinScrollBarDataSet(native_, kControlBar, minimum_, maximum_ + 1, 1, position);
    }
    if (rangeText_.IsSet()) {
        XiString text;
        text.Format("%i-%i", minimum_, maximum_);
        rangeText_->SetText(text);
    }
}

int32_t XiScrollBarImp::GetPosition() const {
    return IsCreated() && native_ ? XinScrollBarPositionGet(native_, kControlBar) : 0;
}

void XiScrollBarImp::SetPosition(int32_t position) {
    if (IsCreated() && native_)
        XinScrollBarPositionSet(native_, kControlBar, position);
}

void XiScrollBarImp::SetPixelRect(const XiRect& rect) {
    if (IsCreated())
        SetRect(rect, true);
    else
        XiRectangleImp::SetPixelRect(rect);
}

bool XiScrollBarImp::OnTabChange(XiNotifyEvent& record) {
    // Steps start from the native bar's current position: at 50 with a page step of 10, action 4
    // asks for 60. No clamping is done here.
    const int32_t p = GetPosition();
    switch (record.action) {
    case 1:
        SetPosition(p - lineStep_);
        break;
    case 2:
        SetPosition(p + lineStep_);
        break;
    case 3:
        SetPosition(p - pageStep_);
        break;
    case 4:
        SetPosition(p + pageStep_);
        break;
    case 5:
    case 6:
        SetPosition(record.thumb);
        break;
    default:
        break;
    }
    // Called after the move, so that whoever handles the event reads the new position.
    return XiRectangleImp::OnTabChange(record);
}

namespace {

enum : int32_t {
    kKwOrientation = 1540,
    kKwHorizontal = 1541,
    kKwVertical = 1542,
    kKwRangeText = 1065,
    kKwPageStep = 1596,
    kKwLineStep = 1597,
    kKwMaximum = 1598,
    kKwMinimum = 1599,
};

} // namespace

XiResScrollBarImp::XiResScrollBarImp(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent)
    : XiScrollBarImp(0, XiRect{}, true) {
    // Reading properties creates handles to this object through Self(). The extra reference keeps
    // the count from reaching zero when they are released during construction.
    IncRef();
    if (node.ExpectComposite()) {
        while (node.Next()) {
            if (!ReadScrollBarProperty(node, labelParent))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResScrollBarImp::ReadScrollBarProperty(XiResourceImp& node,
                                              const XiHandle<XiControlImp>& labelParent) {
    switch (node.GetKeywordId()) {
    case kKwRangeText: {
        // The text's properties are walked the way this reader walks its
        // own (the text's reader walks in source order, which mixed with
        // this walk would visit the composite twice).
        XiHandle<XiTextImp> text(new XiResTextImp());
        if (node.ExpectComposite()) {
            while (node.Next()) {
                if (!ReadTextProperty(node, text))
                    node.ReportUnknownProperty();
            }
        }
        // The bar keeps the text even without a label parent. Its "min-max" content is first
        // written when AttachCObject calls SetRange.
        SetRangeText(XiHandle<XiControlImp>(text.Get()));
        if (labelParent.IsSet())
            labelParent->AddChild(XiHandle<XiControlImp>(text.Get()));
        return true;
    }
    case kKwOrientation: {
        const int32_t keyword = node.GetKeyword();
        if (keyword == kKwHorizontal || keyword == kKwVertical)
            SetHorizontal(keyword == kKwHorizontal);
        else
            node.ReportInvalidValue();
        return true;
    }
    case kKwPageStep:
        // A step given here is kept whatever order the range properties come in, since SetRange
        // then no longer derives one.
        SetPageStep(node.GetInteger());
        return true;
    case kKwLineStep:
        SetLineStep(node.GetInteger());
        return true;
    case kKwMaximum:
        // The other bound is passed as it stands now. A maximum of 40 over the initial minimum of
        // 0 also makes the derived page step 49 / 10 = 4.
        SetRange(GetMinimum(), node.GetInteger());
        return true;
    case kKwMinimum:
        SetRange(node.GetInteger(), GetMaximum());
        return true;
    default:
        return ReadControlProperty(node, Self());
    }
}

namespace {

XiHandle<XiImp>& MakeScrollBar(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    // The interface serves as label parent, so a range text becomes its child during construction;
    // the bar itself is added afterwards by AddControlFromNode.
    out = XiHandle<XiImp>(new XiResScrollBarImp(node, XiHandle<XiControlImp>(second)));
    return out;
}

} // namespace

void RegisterScrollBarMaker() {
    // Has to run before definitions are read, as CreateObject yields nothing for an unregistered
    // code.
    RegisterResMakeInfo(kXiTypeScrollBar, MakeScrollBar);
}
