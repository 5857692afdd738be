// The elements of the self-drawn tree's rows: text, expand box, bitmap
// and push button.
#include "runtime/trees/tree_v2_display.h"

#include "core/draw_tools.h"
#include "runtime/trees/tree_v2.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/window.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// Takes the horizontal part first although XiPoint stores the vertical part first, so Pt(3, 7)
// becomes XiPoint{7, 3}. Calls in this file can then be read as x, y.
constexpr XiPoint Pt(int32_t h, int32_t v) {
    return XiPoint{v, h};
}

// XIN system colours the elements draw with.
constexpr int32_t kXinButtonFace = 2, kXinButtonLight = 3, kXinButtonShadow = 4, kXinGreyText = 6;

XiColor SystemColour(int32_t index) {
    return XiColor(XinColorSystemGet(index));
}

// The measuring code calls through font_ without testing it, so both constructors that take a
// node's font pass it through here to replace an unset handle.
XiFontHandle FontOrDefault(const XiFontHandle& font) {
    if (font.IsSet())
        return font;
    XiFontHandle fallback;
    XiFontGetDefault(fallback);
    return fallback;
}

// Null when the element has no row or its row has no node, so callers test the result before they
// use it.
XiCvTreeV2Imp* TreeOf(const XiNodeElementV2Imp& element) {
    XiCvTreeDisplayNodeImp* row = element.GetRow();
    return row && row->GetNode() ? row->GetNode()->GetTree() : nullptr;
}

} // namespace

// --- Text -----------------------------------------------------------------------------------

XiNodeTextElementV2Imp::XiNodeTextElementV2Imp(XiCvTreeDisplayNodeImp* row, XiCvTreeScriptNodeV2Imp& node)
    : XiNodeElementV2Imp(row), font_(FontOrDefault(node.GetFont())) {
    node.GetText(text_);
    node.GetTextColor(textColour_);
    node.GetBackColor(backColour_);
}

void XiNodeTextElementV2Imp::Measure(XiDrawContext& context) {
    (void)context.SetFont(font_);
    int32_t leading = 0, ascent = 0, descent = 0;
    font_->GetMetrics(&leading, &ascent, &descent);
    // Text is placed by its baseline, not its top. With leading 1, ascent 10 and descent 3 the
    // baseline lies 11 below the element's top and the height is 14.
    baseline_ = leading + ascent;
    SetSize(font_->TextWidth(text_.c_str(), -1), leading + ascent + descent);
}

void XiNodeTextElementV2Imp::SetText(const XiString& text) {
    // Fonts do not change once made: the same text in the same font keeps
    // its measure, and each rebuild sets the texts of every cached row.
    if (GetWidth() >= 0 && text.Equals(text_))
        return;
    text_ = text;
    // A width of -1 means no measure was taken yet; the new text is only stored and the first
    // Measure sizes it.
    if (GetWidth() < 0)
        return;
    // The caller hands over no drawing context, so a temporary one on the node's window serves for
    // measuring.
    XiHandle<XiWindowImp> window;
    if (GetRow() && GetRow()->GetNode())
        GetRow()->GetNode()->GetWindow(window);
    XiDrawContext context(window);
    Measure(context);
}

void XiNodeTextElementV2Imp::Draw(XiDrawContext& context, const XiPoint& point) {
    context.SetOpaqueText(true);
    // Selection wins over the hidden look: a row that is both shows its own two colours swapped,
    // not grey. The swap relies on opaque text, which paints the back colour behind the glyphs.
    if (selected_) {
        context.SetForeColor(backColour_);
        context.SetBackColor(textColour_);
    } else {
        context.SetBackColor(backColour_);
        context.SetForeColor(hidden_ ? SystemColour(kXinGreyText) : textColour_);
    }
    (void)context.SetFont(font_);
    // The width is the text's measure in font_, taken when the text was set.
    context.DrawMeasuredText(font_, Pt(point.horizontal, point.vertical + baseline_), text_.c_str(), -1,
                             GetWidth());
}

bool XiNodeTextElementV2Imp::OnPress() {
    XiCvTreeV2Imp* tree = TreeOf(*this);
    if (tree && tree->Look().TextTogglesRow() && GetRow()) {
        const bool expand = !GetRow()->IsExpanded();
        GetRow()->SetExpanded(expand, XiExpandMemory::kRemember);
    }
    if (tree)
        tree->SetTrackingElement(this);
    pressed_ = true;
    // False even when the press toggled the row, so the row can still be selected by the same
    // press.
    return false;
}

bool XiNodeTextElementV2Imp::OnRelease(XiCvTreeDisplayNodeImp& row, const XiNodeElementV2Imp* element) {
    (void)element;
    // The release must come on the row that was pressed, but any place on that row will do, as the
    // element under the pointer is ignored.
    if (&row == GetRow() && pressed_) {
        // Cleared before the click runs, so a release that arrives during the click cannot start
        // it again.
        pressed_ = false;
        (void)row.RunClick();
    }
    pressed_ = false;
    return false;
}

// --- Expand box --------------------------------------------------------------------------------

void XiNodeExpandBoxElementV2Imp::Draw(XiDrawContext& context, const XiPoint& point) {
    XiCvTreeV2Imp* tree = TreeOf(*this);
    // This value stays in use when no tree can be reached. Otherwise focus takes precedence over
    // the hidden look.
    XiColor colour(0x80000000u);
    if (tree) {
        if (GetRow() && GetRow()->HasFocus())
            tree->EvalColour2(colour);
        else if (hiddenLook_)
            tree->EvalColour3(colour);
        else
            tree->EvalColour1(colour);
    }
    context.SetBrush(XiDrawBrush{}.Set(colour, kXiBrushHollow));
    context.SetPen(XiDrawPen{}.Set(colour, kXiPenSolid, 1));
    // The square starts one pixel inside the element. For a point at vertical 10 it spans 11 to
    // 20, and mid is 15, its centre line.
    const int32_t px = point.horizontal + 1, py = point.vertical + 1, mid = py + 4;
    if (ShowsSquare()) {
        context.Draw3DRect(XiRect{py, px, py + 9, px + 9}, XiDrawContext::kXiFramePlain, colour);
        context.DrawLine(Pt(px + 2, mid), Pt(px + 7, mid), 0);
        if (!expanded_)
            context.DrawLine(Pt(px + 4, mid - 2), Pt(px + 4, mid + 3), 0);
        context.DrawLine(Pt(px + 9, mid), Pt(px + 12, mid), 0);
    } else {
        // Without a square the line starts at px + 5, just right of the vertical connector, and
        // ends at the same px + 12 as the stub beside a square.
        context.DrawLine(Pt(px + 5, mid), Pt(px + 12, mid), 0);
    }
}

void XiNodeExpandBoxElementV2Imp::DrawConnector(XiDrawContext& context, int32_t indent, int32_t top,
                                                int32_t content, bool hasFollowing, bool hasRowAbove,
                                                XiColor colour) {
    if (!hasFollowing && !hasRowAbove)
        return;
    context.SetPen(XiDrawPen{}.Set(colour, kXiPenSolid, 1));
    // Matches the centre of the plus sign, which Draw puts at px + 4, that is 5 right of the
    // element's left edge.
    const int32_t x = indent + 5, h = GetHeight();
    // The connector is drawn in two parts that leave the square free. With top 100, content 16 and
    // h 11 the upper part runs from 98 to 104 and the lower one from 119 up to 111.
    if (ShowsSquare()) {
        if (hasRowAbove)
            context.DrawLine(Pt(x, top - 2), Pt(x, top + (content - h - 1) / 2 + 2), 0);
        if (hasFollowing)
            context.DrawLine(Pt(x, top + content + 3), Pt(x, top + (content - h - 1) / 2 + 9), 0);
        return;
    }
    // Without a square one unbroken line is enough. For the same numbers the middle is 107: a last
    // child gets 98 to 108, a first row with a following sibling 107 to 120.
    const int32_t from = hasRowAbove ? top - 2 : top + (content - h + 8) / 2 + 1;
    const int32_t to = hasFollowing ? top + content + 4 : top + (content - h + 8) / 2 + 2;
    context.DrawLine(Pt(x, from), Pt(x, to), 0);
}

bool XiNodeExpandBoxElementV2Imp::OnPress() {
    if (hasChildren_ && GetRow()) {
        // The state is asked of the row, not read from expanded_, which only decides how the box
        // is drawn.
        const bool expand = !GetRow()->IsExpanded();
        GetRow()->SetExpanded(expand, XiExpandMemory::kRemember);
    }
    // A childless row's box leaves the press unhandled, so pressing there can select the row.
    return hasChildren_;
}

// --- Bitmap ------------------------------------------------------------------------------------

void XiNodeBitmapElementV2Imp::Measure(XiDrawContext& context) {
    (void)context;
    if (bitmap_.IsSet())
        SetSize(bitmap_->GetWidth(), bitmap_->GetHeight());
    else
        SetSize(0, 0);
}

void XiNodeBitmapElementV2Imp::Draw(XiDrawContext& context, const XiPoint& point) {
    if (bitmap_.IsSet())
        context.DrawBitmap(*bitmap_, XiRect{point.vertical, point.horizontal, point.vertical + GetHeight(),
                                            point.horizontal + GetWidth()});
}

bool XiNodeBitmapElementV2Imp::SetBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    // Compares the objects, not their pixels: an equal image in another object counts as a change.
    if (bitmap.Get() == bitmap_.Get())
        return false;
    bitmap_ = bitmap;
    XiHandle<XiWindowImp> window;
    if (GetRow() && GetRow()->GetNode())
        GetRow()->GetNode()->GetWindow(window);
    XiDrawContext context(window);
    Measure(context);
    return true;
}

// --- Button ------------------------------------------------------------------------------------

XiNodeButtonElementV2Imp::XiNodeButtonElementV2Imp(XiCvTreeDisplayNodeImp* row, XiCvTreeScriptNodeV2Imp& node)
    : XiNodeElementV2Imp(row), font_(FontOrDefault(node.GetButtonFont())) {
    node.GetButtonText(caption_);
}

void XiNodeButtonElementV2Imp::Measure(XiDrawContext& context) {
    (void)context.SetFont(font_);
    int32_t leading = 0, ascent = 0, descent = 0;
    font_->GetMetrics(&leading, &ascent, &descent);
    baseline_ = leading + ascent + 3;
    // The padding holds the frame and the pressed shift. A text 40 wide and 14 high gives a button
    // of 51 by 21; drawn 5 from the left it leaves 6 at the right, and 5 once shifted.
    SetSize(font_->TextWidth(caption_.c_str(), -1) + 11, leading + ascent + descent + 7);
}

void XiNodeButtonElementV2Imp::Draw(XiDrawContext& context, const XiPoint& point) {
    const XiRect r{point.vertical, point.horizontal, point.vertical + GetHeight(),
                   point.horizontal + GetWidth()};
    context.SetBrush(XiDrawBrush{}.Set(SystemColour(kXinButtonFace), kXiBrushHollow));
    if (pressed_) {
        context.SetPen(XiDrawPen{}.Set(SystemColour(kXinButtonShadow), kXiPenSolid, 1));
        context.Draw3DRect(XiRect{r.top + 1, r.left + 1, r.bottom, r.right}, XiDrawContext::kXiFrameSunken,
                           SystemColour(kXinButtonShadow));
    } else {
        context.SetPen(XiDrawPen{}.Set(SystemColour(kXinButtonLight), kXiPenSolid, 2));
        context.Draw3DRect(XiRect{r.top + 1, r.left + 1, r.bottom - 1, r.right - 1},
                           XiDrawContext::kXiFrameRaised, SystemColour(kXinButtonShadow));
    }
    // Transparent text keeps the back colour from being painted over the button.
    context.SetOpaqueText(false);
    (void)context.SetFont(font_);
    XiColor text(0x80000000u);
    if (GetRow() && GetRow()->GetNode())
        GetRow()->GetNode()->GetTextColor(text);
    context.SetForeColor(text);
    // Moves the caption one pixel right and down together with the sunken frame.
    const int32_t shift = pressed_ ? 1 : 0;
    context.DrawText(font_, Pt(point.horizontal + 5 + shift, point.vertical + baseline_ + shift),
                     caption_.c_str(), -1);
}

bool XiNodeButtonElementV2Imp::OnPress() {
    if (XiCvTreeV2Imp* tree = TreeOf(*this))
        tree->SetTrackingElement(this);
    pressed_ = true;
    // Handled, so unlike a press on the text this one does not select the row.
    return true;
}

// While the button is tracked, pressed_ also records whether the pointer is over it: moving off
// raises it, moving back sinks it. No earlier press is checked here, so calls belong only to that
// time.
bool XiNodeButtonElementV2Imp::OnHover(bool over) {
    if (over == pressed_)
        return false;
    pressed_ = over;
    return true;
}

bool XiNodeButtonElementV2Imp::OnRelease(XiCvTreeDisplayNodeImp& row, const XiNodeElementV2Imp* element) {
    // Kept in a local because pressed_ is reset before the action runs, and the return value still
    // needs the answer. Releasing elsewhere only resets the button.
    const bool run = pressed_ && element == this;
    pressed_ = false;
    if (run)
        row.RunButton();
    return run;
}
