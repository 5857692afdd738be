/*
 * Builds a scrolling text pane on top of a self-drawn control and ties it to up to two separate
 * scroll bars. Console and bars may be bound in either order: each one's AttachCObject ends in
 * ConnectScrollBars, which passes over a bar not created yet, so whichever comes last completes
 * the link. A bar holds the console counted while the console keeps a plain pointer back, which
 * the bar's destructor clears. Scrolling runs from the bar's OnTabChange into the pane's event
 * handler.
 */
#include "xi/controls/console.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/text_pane.h"
#include "xi/controls/progress_bar.h"
#include "xi/lib/preferences.h"
#include "xin/event.h"
#include "xin/window_ops.h"

namespace {

// The XI preferences that place a console's scroll bars: the gap between
// console and bar, and the bars' widths.
constexpr int32_t kPrefBarGap = 16;
constexpr int32_t kPrefVBarWidth = 17;
constexpr int32_t kPrefHBarHeight = 18;

int32_t Pref(int32_t index) {
    return static_cast<int32_t>(xi_get_pref(index));
}

} // namespace

// The scroll bars.

XiConsoleScrollImp::XiConsoleScrollImp(int32_t id, const XiRect& rect, bool horizontal,
                                       const XiHandle<XiConsoleImp>& console)
    : XiScrollBarImp(id, rect, horizontal), console_(console) {}

XiConsoleScrollImp::~XiConsoleScrollImp() {
    // The comparison matters when another bar has since taken this place: the console's pointer
    // then belongs to that bar and must stay.
    if (console_.IsSet() && console_->GetScrollBar(IsHorizontal()) == this)
        console_->SetScrollBar(IsHorizontal(), nullptr);
    console_.Reset();
}

bool XiConsoleScrollImp::OnTabChange(XiNotifyEvent& record) {
    if (console_.IsSet() && console_->GetPane()) {
        // The pane gets the scroll as an ordinary window event, with the record's thumb as
        // position; the return value still comes from the base class alone.
        XinEvent event = XinEventMake(IsHorizontal() ? XinEventHScroll : XinEventVScroll);
        event.v.scroll.action = record.action;
        event.v.scroll.position = record.thumb;
        TextPaneEventHandler(console_->GetPane(), &event);
    }
    return XiScrollBarImp::OnTabChange(record);
}

void XiConsoleScrollImp::AttachCObject(XiObj* object) {
    // The base binding goes first, because ConnectScrollBars takes the native window only from a
    // bar that counts as created.
    XiScrollBarImp::AttachCObject(object);
    if (console_.IsSet())
        console_->ConnectScrollBars();
}

// The console.

XiConsoleImp::XiConsoleImp(int32_t id, const XiRect& rect) : XiSelfDrawnImp(id, rect) {
    XiFontGetDefault(font_);
}

XiConsoleImp::~XiConsoleImp() {
    if (pane_)
        TextPaneDestroy(pane_);
}

void XiConsoleImp::ShowBeforeCreation(bool shown) {
    if (!IsCreated())
        XiControlImp::ApplyVisibility(shown);
}

void XiConsoleImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    // The pane is made once, on the first binding to a real object; a later binding keeps it.
    if (pane_ || !object)
        return;
    XiRect r;
    GetRect(r);
    // The inset counts only while the control is visible; a hidden one gives the pane its whole
    // rectangle. With inset 8, a visible {10, 10, 110, 210} becomes {18, 18, 102, 202}.
    if (IsVisible())
        r = XiRect{r.top + inset_, r.left + inset_, r.bottom - inset_, r.right - inset_};
    const CXinFont* font = font_.IsSet() ? font_->GetXinFont() : nullptr;
    pane_ = TextPaneCreate(title_.c_str(), font, -1, XiControlWindow(*this), r, true, false, false, false);
    ConnectScrollBars();
}

void XiConsoleImp::AppendLine(const XiString& text, const XiFontHandle& font) {
    TextPaneAppendLine(pane_, text.c_str(), font.IsSet() ? font->GetXinFont() : nullptr);
}

void XiConsoleImp::Clear() {
    if (pane_)
        TextPaneClear(pane_);
}

void XiConsoleImp::Freeze() {
    if (pane_)
        TextPaneFreeze(pane_);
}

void XiConsoleImp::Thaw() {
    if (pane_)
        TextPaneThaw(pane_);
}

// Can be called repeatedly and at any stage: without a pane it does nothing, and AttachCObject
// calls it again once the pane exists.
void XiConsoleImp::ConnectScrollBars() {
    if (!pane_)
        return;
    if (hBar_ && hBar_->IsCreated())
        TextPaneSetHorizontalBar(pane_, hBar_->GetNativeWindow());
    if (vBar_ && vBar_->IsCreated())
        TextPaneSetVerticalBar(pane_, vBar_->GetNativeWindow());
}

// The definition-built form.

XiResConsoleImp::XiResConsoleImp() : XiConsoleImp(0, XiRect{}) {}

XiResConsoleImp::XiResConsoleImp(XiResourceImp& node, const XiHandle<XiControlImp>& parent)
    : XiResConsoleImp() {
    IncRef(); // the handles made while reading must not end the console
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (!ReadProperty(node, parent))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResConsoleImp::ReadProperty(XiResourceImp& node, const XiHandle<XiControlImp>& parent) {
    const XiResKeywordId id = node.GetKeywordId();
    switch (id) {
    case kXiKwConsoleTitle:
        SetTitle(node.GetString());
        return true;
    case kXiKwConsoleFont: {
        XiFontHandle font;
        ReadFontDefinition(node, font);
        SetFont(font);
        return true;
    }
    case kXiKwConsoleInset:
        SetInset(node.GetInteger());
        // Giving an inset also marks the console as shown, which is the state in which
        // AttachCObject applies the inset.
        ShowBeforeCreation(true);
        return true;
    case kXiKwConsoleHBar:
    case kXiKwConsoleVBar: {
        const bool horizontal = id == kXiKwConsoleHBar;
        const int32_t barId = node.GetInteger();
        XiRect r;
        // The bar is placed from the rectangle as it stands now, so the console's own rectangle
        // must be set before this keyword is read.
        GetDefinedRect(r);
        if (horizontal) {
            // The near edge is derived from the old far edge before that is overwritten. With
            // bottom 200, a gap of 2 and a height of 16, the bar runs from 202 to 218 and keeps
            // the console's left and right.
            r.top = r.bottom + Pref(kPrefBarGap);
            r.bottom = r.top + Pref(kPrefHBarHeight);
        } else {
            r.left = r.right + Pref(kPrefBarGap);
            r.right = r.left + Pref(kPrefVBarWidth);
        }
        XiHandle<XiConsoleScrollImp> bar(
            new XiConsoleScrollImp(barId, r, horizontal, XiHandle<XiConsoleImp>(this)));
        // The console's pointer is not counted, so the parent's child list has to keep the bar
        // alive after the local handle goes.
        SetScrollBar(horizontal, bar.Get());
        if (parent.IsSet())
            parent->AddChild(bar);
        return true;
    }
    case 1050:
    case 1513:
    case 1514:
    case 1515:
    case 1516:
        return ReadControlProperty(node, Self());
    default:
        return false;
    }
}
