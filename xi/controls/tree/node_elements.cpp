/*
 * Measures, paints and answers the mouse for the items that make up a tree row. CalcSize settles
 * an item's height, width and, for texts, the baseline that Paint relies on, so it has to run
 * before Paint. A press first goes through the base handler, which ends any editing. Text and
 * expand box then ask the control for activation on the press, while buttons wait for a release
 * inside. Activate either flips the node's expansion through one shared toggle or runs a button's
 * action in the interface's run-time context.
 */
#include "xi/controls/tree/node_elements.h"

#include <algorithm>

#include "core/draw_tools.h"
#include "core/values/value.h"
#include "script/model/action.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/controls/tree/hier_control.h"
#include "xin/fonts.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// Looked up on each call. Paint code that calls it follows a changed system colour, while a text
// element keeps the text colour it read when it was made, until SetTextColor.
XiColor SystemColor(int32_t index) {
    return XiColor(XinColorSystemGet(index));
}

XiDrawPen Pen(XiColor color, int16_t width) {
    return XiDrawPen().Set(color, kXiPenSolid, width);
}

} // namespace

// An empty node is ignored. Without a control the flag still flips, but nothing is laid out or
// repainted.
void XiToggleNodeExpansion(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
    if (node.IsEmpty())
        return;
    node->SetExpanded(!node->IsExpanded());
    if (control.IsSet())
        control->RefreshNode(node);
}

// ---- base

void XiNodeElementImp::OnMouseUp(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                 bool inside, XiMouseEvent& mouse) {
    (void)mouse;
    // A release outside the element changes no focus. Buttons override this without calling it, so
    // letting go of a button does not move the editing focus to the row's field.
    if (!inside || control.IsEmpty() || node.IsEmpty())
        return;
    XiHandle<XiNodeElementImp> field = node->FirstFieldElement();
    if (field.IsSet())
        control->SetFocusElement(node, field);
}

void XiNodeElementImp::OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                   XiMouseEvent& mouse) {
    (void)node, (void)mouse;
    // The empty node and element handles clear the editing focus. Overrides call this before they
    // activate anything, so editing has ended by the time a row expands or collapses.
    if (control.IsSet())
        control->SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>());
}

void XiNodeElementImp::OnDoubleClick(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                     XiMouseEvent& mouse) {
    (void)mouse;
    if (control.IsSet())
        control->OnElementDoubleClick(node, XiHandle<XiNodeElementImp>(this));
}

// ---- text

XiNodeTextElementImp::XiNodeTextElementImp(const XiHierNodeHandle& node, const XiString& text,
                                           const XiFontHandle& font)
    : node_(node.Get()), text_(text), font_(font), textColor_(SystemColor(7)), backColor_(SystemColor(1)) {}

// Clearing measured_ makes the next CalcSize measure again. A width already settled stays as it
// was until then, but a pending one is a bound for the old text, which a longer text could exceed.
void XiNodeTextElementImp::SetText(const XiString& text) {
    text_ = text;
    measured_ = false;
    if (!IsWidthPending())
        return;
    // A width still to be measured keeps a bound that holds for the new text.
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    const int32_t bound = XiTextWidthBound(font->GetXinFont(), text_.c_str(), text_.GetLength());
    // One is added to the bound because MeasureWidth adds one to the text's width. The height is
    // kept, as it depends on the font alone.
    if (bound >= 0)
        SetSizeLater(GetHeight(), bound + 1);
    else
        SetSize(GetHeight(), MeasureWidth());
}

void XiNodeTextElementImp::CalcSize(const XiWindowHandle& window, const XiRect& pane) {
    (void)window, (void)pane;
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    // The key holds what the size depends on besides the text, which measured_ covers.
    // GetWidthBound is used rather than GetWidth because GetWidth would measure a pending width
    // for every row laid out.
    MeasureKey key;
    if (const CXinFont* record = font->GetXinFont()) {
        // A mapped font's metrics are read again whenever it is made again,
        // and carry its weight and slant: cheaper to read than the font's own.
        const bool mapped = record->mapped_window != nullptr;
        key =
            MeasureKey{record,
                       record->mapped_window,
                       record->point_size,
                       static_cast<int32_t>(record->metrics.tmHeight),
                       static_cast<int32_t>(record->metrics.tmAveCharWidth),
                       static_cast<int16_t>(mapped ? record->metrics.tmWeight >= 700 : XinFontIsBold(record)),
                       static_cast<int16_t>(mapped ? record->metrics.tmItalic != 0 : XinFontIsItalic(record)),
                       GetHeight(),
                       GetWidthBound()};
    }
    // Without a font record key.font stays null and the text is measured each time, since nothing
    // could show that the font has changed.
    if (measured_ && key.font && key == measuredWith_)
        return;
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    baseline_ = leading + ascent;
    const int32_t height = leading + ascent + descent + 1;
    const int32_t bound = XiTextWidthBound(font->GetXinFont(), text_.c_str(), text_.GetLength());
    if (bound >= 0)
        SetSizeLater(height, bound + 1);
    else
        SetSize(height, font->TextWidth(text_.c_str(), text_.GetLength()) + 1);
    // The key was filled with the size from before this measure. It must take the new one, or the
    // next call would find a difference and measure again for nothing.
    key.sizeHeight = GetHeight();
    key.sizeWidth = GetWidthBound();
    measuredWith_ = key;
    measured_ = true;
}

// Runs when GetWidth first needs a pending width, and from SetText when no bound can be given. The
// font must be the one the bound was worked out with for the result to stay within it.
int32_t XiNodeTextElementImp::MeasureWidth() {
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    const int32_t width = font->TextWidth(text_.c_str(), text_.GetLength()) + 1;
    // Keeps the key in step when the bound gives way to the real width. With a bound of 66 and a
    // measured 41, GetWidthBound answers 41 from then on; a key still holding 66 would make the
    // next CalcSize put the bound back.
    measuredWith_.sizeWidth = width; // the size this measure gave, not one set since
    return width;
}

// Reads only the font's stored metrics and the characters, with no text measuring. Five letters in
// a font whose widest character is 12 give 5 * (12 + 1) = 65. Callers must test for a negative
// answer and measure instead.
int32_t XiTextWidthBound(const CXinFont* font, const char* text, int32_t length) {
    constexpr int32_t kLongest = 1000; // longer texts are measured at once
    if (!font || !font->mapped_window || !text || length <= 0 || length > kLongest)
        return -1;
    const int32_t widest = static_cast<int32_t>(font->metrics.tmMaxCharWidth);
    if (widest <= 0)
        return -1;
    for (int32_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || static_cast<unsigned char>(text[i]) > 0x7E)
            return -1;
    return length * (widest + 1);
}

void XiNodeTextElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                 bool selected) {
    (void)update;
    // The control's background is fetched at each paint, so a change there shows at the next
    // repaint. Until then GetBackColor answers the colour of the last paint.
    if (!ownBackColor_ && node_ && node_->GetControlPointer())
        backColor_ = node_->GetControlPointer()->GetBackColor();
    XiDrawContext dc(window);
    dc.SetOpaqueText(true);
    // Selection swaps the two colours and takes precedence over the disabled look: a disabled
    // element in a selected row is drawn like an enabled one.
    if (selected) {
        dc.SetForeColor(backColor_);
        dc.SetBackColor(textColor_);
    } else {
        dc.SetBackColor(backColor_);
        dc.SetForeColor(IsEnabled() ? textColor_ : SystemColor(6));
    }
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    XiPoint p = at;
    // The point comes in as the top-left corner and is moved down to the baseline CalcSize stored,
    // which is still 0 before the first measure.
    p.vertical += baseline_;
    dc.DrawText(font, p, text_.c_str(), text_.GetLength());
}

void XiNodeTextElementImp::OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                       XiMouseEvent& mouse) {
    XiNodeElementImp::OnMouseDown(control, node, mouse);
    if (mouse.button == 0 && control.IsSet() && control->Settings().GetClickExpands())
        control->ActivateElement(node, XiHandle<XiNodeElementImp>(this));
}

void XiNodeTextElementImp::Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
    XiToggleNodeExpansion(control, node);
}

// From here on Paint no longer takes the control's background; nothing in this class clears the
// flag again.
void XiNodeTextElementImp::SetBackColor(XiColor color) {
    backColor_ = color;
    ownBackColor_ = true;
}

// ---- bitmap

XiNodeBitmapElementImp::XiNodeBitmapElementImp(const XiHandle<XiBitmapImp>& bitmap) {
    SetBitmap(bitmap);
}

XiNodeBitmapElementImp::~XiNodeBitmapElementImp() = default;

// The size is taken here and nowhere else, since CalcSize does nothing for bitmaps. The
// constructor comes through here too, so a new element has its size at once.
void XiNodeBitmapElementImp::SetBitmap(const XiHandle<XiBitmapImp>& bitmap) {
    bitmap_ = bitmap;
    if (bitmap_.IsSet())
        SetSize(bitmap_->GetHeight(), bitmap_->GetWidth());
    else
        SetSize(0, 0);
}

void XiNodeBitmapElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                   bool selected) {
    (void)update, (void)selected;
    if (bitmap_.IsEmpty())
        return;
    XiDrawContext dc(window);
    dc.DrawBitmap(*bitmap_,
                  XiRect{at.vertical, at.horizontal, at.vertical + GetHeight(), at.horizontal + GetWidth()});
}

// ---- button

XiNodeButtonElementImp::XiNodeButtonElementImp(int32_t height, int32_t width,
                                               const XiHandle<XiBitmapImp>& bitmap)
    : bitmap_(bitmap) {
    SetSize(height, width);
}

XiNodeButtonElementImp::~XiNodeButtonElementImp() = default;

void XiNodeButtonElementImp::SetAction(const XiHandle<XiResActionImp>& action) {
    action_ = action;
}

// Shared by the plain, expand and text buttons, which draw their own sign or text over it
// afterwards. It must therefore come first in their Paint.
void XiNodeButtonElementImp::PaintButton(const XiWindowHandle& window, const XiPoint& at,
                                         const XiRect& update) {
    const XiRect r{at.vertical, at.horizontal, at.vertical + GetHeight(), at.horizontal + GetWidth()};
    XiDrawContext dc(window);
    dc.SetPen(Pen(XiColor(), 1));
    dc.SetBrush(XiDrawBrush().Set(SystemColor(2), 0));
    if (pressed_) {
        dc.SetPen(Pen(SystemColor(4), 1));
        dc.Draw3DRect(XiRect{r.top + 1, r.left + 1, r.bottom, r.right}, XiDrawContext::kXiFrameSunken,
                      SystemColor(4));
    } else {
        dc.SetPen(Pen(SystemColor(3), 2));
        dc.Draw3DRect(XiRect{r.top + 1, r.left + 1, r.bottom - 1, r.right - 1}, XiDrawContext::kXiFrameRaised,
                      SystemColor(4));
    }
    if (bitmap_.IsEmpty())
        return;
    const XiRect clip = dc.GetClipRect();
    // The picture's top edge drops one pixel while pressed. For a button 16 high at 100 the box
    // runs from 102 to 114, or from 103 to 114 when pressed. A null update rectangle means no
    // narrowing, and the clip found on entry is put back at the end.
    XiRect box{r.top + (pressed_ ? 3 : 2), r.left + 2, r.bottom - 2, r.right - 2};
    if (!update.IsNull())
        box = box.Intersect(update);
    dc.SetClipRect(box);
    dc.DrawBitmap(*bitmap_, box);
    dc.SetClipRect(clip);
}

void XiNodeButtonElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                   bool selected) {
    (void)selected;
    PaintButton(window, at, update);
}

void XiNodeButtonElementImp::OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                         XiMouseEvent& mouse) {
    // A fresh press forgets an earlier double click, so its release may activate again.
    doubleClicked_ = false;
    XiNodeElementImp::OnMouseDown(control, node, mouse);
    if (mouse.button == 0) {
        pressed_ = true;
        if (node.IsSet())
            node->PaintRow(control);
        otherButton_ = false;
    } else {
        // Remembered until the next left press: it keeps moves from changing the pressed look and
        // the release from activating.
        otherButton_ = true;
    }
}

void XiNodeButtonElementImp::OnDoubleClick(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                           XiMouseEvent& mouse) {
    // The first click of the pair has already activated the button on its release. This flag stops
    // the release that ends the double click from doing so again.
    doubleClicked_ = true;
    XiNodeElementImp::OnDoubleClick(control, node, mouse);
    if (mouse.button == 0) {
        pressed_ = true;
        if (node.IsSet())
            node->PaintRow(control);
    }
}

bool XiNodeButtonElementImp::OnMouseMove(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                         bool inside, XiMouseEvent& mouse) {
    (void)mouse;
    if (otherButton_)
        return false;
    // Dragging out pops the button up and dragging back pushes it down, with a repaint only on a
    // change. No button state is checked here, so the control must call this only while a press is
    // being tracked.
    if (pressed_ != inside) {
        pressed_ = inside;
        if (node.IsSet())
            node->PaintRow(control);
    }
    return false;
}

void XiNodeButtonElementImp::OnMouseUp(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                       bool inside, XiMouseEvent& mouse) {
    (void)mouse;
    // The button is raised and its row repainted before activation, because the action may replace
    // the node's elements.
    pressed_ = false;
    if (node.IsSet()) {
        node->PaintRow(control);
        node->StoreRowRect();
    }
    if (inside && !doubleClicked_ && !otherButton_ && control.IsSet())
        control->ActivateElement(node, XiHandle<XiNodeElementImp>(this));
}

void XiNodeButtonElementImp::Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
    (void)node;
    if (action_.IsEmpty() || otherButton_ || control.IsEmpty())
        return;
    XiHandle<XiInterfaceImp> itf;
    control->GetInterface(itf);
    if (itf.IsEmpty())
        return;
    // Only a run-time interface answers a context; any other runs nothing.
    XiHandle<XiResVariableContextImp> context;
    itf->GetRunContext(context);
    if (context.IsEmpty())
        return;
    XiHandle<XiResActionImp> action = action_; // the action may replace the node's elements
    action->Execute(context, XiValue());
}

// ---- expand box

XiNodeExpandBoxElementImp::XiNodeExpandBoxElementImp(const XiHierNodeHandle& node) : node_(node.Get()) {
    SetSize(12, 12);
}

void XiNodeExpandBoxElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                      bool selected) {
    (void)update, (void)selected;
    // Two enabled flags matter: a disabled element draws nothing, while a disabled node still gets
    // its box, in the disabled colour. The current node's focus colour wins over both other
    // colours.
    if (!shown_ || !IsEnabled() || !node_)
        return;
    const XiHierControlImp* control = node_->GetControlPointer();
    XiColor color;
    if (control) {
        if (control->GetCurrentNode().Get() == node_)
            color = control->Settings().GetFocusColor();
        else if (!node_->IsEnabled())
            color = control->Settings().GetDisabledColor();
        else
            color = control->Settings().GetExpandBoxColor();
    }
    XiDrawContext dc(window);
    dc.SetPen(Pen(color, 1));
    dc.SetBrush(XiDrawBrush().Set(XiColor(0u), kXiBrushHollow));
    // The 9-pixel box sits 2 pixels inside the element. At (100, 50) it covers 102 to 111 down and
    // 52 to 61 across, with the strokes crossing at row 106, column 56. Note that XiPoint::Set
    // takes the horizontal value first, XiRect the vertical one.
    const int32_t v = at.vertical + 2, h = at.horizontal + 2;
    dc.Draw3DRect(XiRect{v, h, v + 9, h + 9}, XiDrawContext::kXiFramePlain, XiColor());
    XiPoint a, b;
    dc.DrawLine(a.Set(h + 2, v + 4), b.Set(h + 7, v + 4), kXiDrawModeCopy);
    if (!node_->IsExpanded())
        dc.DrawLine(a.Set(h + 4, v + 2), b.Set(h + 4, v + 7), kXiDrawModeCopy);
}

void XiNodeExpandBoxElementImp::OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                            XiMouseEvent& mouse) {
    XiNodeElementImp::OnMouseDown(control, node, mouse);
    // Acts on the press, unlike the buttons. A hidden box does not toggle, yet the press has still
    // ended any editing through the base call.
    if (mouse.button == 0 && shown_ && control.IsSet())
        control->ActivateElement(node, XiHandle<XiNodeElementImp>(this));
}

void XiNodeExpandBoxElementImp::Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
    XiToggleNodeExpansion(control, node);
}

// ---- expand element

XiNodeExpandElementImp::XiNodeExpandElementImp(const XiHierNodeHandle& node)
    : XiNodeButtonElementImp(16, 16, XiHandle<XiBitmapImp>()), node_(node.Get()) {}

void XiNodeExpandElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                   bool selected) {
    (void)selected;
    PaintButton(window, at, update);
    XiDrawContext dc(window);
    dc.SetPen(Pen(XiColor(), 1));
    dc.SetBrush(XiDrawBrush().Set(XiColor(), kXiBrushSolid));
    const int32_t v = at.vertical, h = at.horizontal;
    // Both bars are 2 pixels thick and 6 long, centred on 8 in the 16-pixel button. The upright
    // one is added only while the node is collapsed, turning the minus into a plus.
    dc.Draw3DRect(XiRect{v + 7, h + 5, v + 9, h + 11}, XiDrawContext::kXiFramePlain, XiColor());
    if (node_ && !node_->IsExpanded())
        dc.Draw3DRect(XiRect{v + 5, h + 7, v + 11, h + 9}, XiDrawContext::kXiFramePlain, XiColor());
}

// Reached through the button's release handling, so a press dragged off the element does not
// toggle. An action set on this kind is not run.
void XiNodeExpandElementImp::Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
    XiToggleNodeExpansion(control, node);
}

// ---- text button

XiNodeTextButtonElementImp::XiNodeTextButtonElementImp(const XiString& text, const XiFontHandle& font)
    : XiNodeButtonElementImp(10, 10, XiHandle<XiBitmapImp>()), text_(text), font_(font) {}

void XiNodeTextButtonElementImp::CalcSize(const XiWindowHandle& window, const XiRect& pane) {
    (void)window, (void)pane;
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    // The text starts 3 pixels below the top and 5 from the left, as in Paint. Leading 1, ascent
    // 11 and descent 3 give baseline 15 and height 22; a text 40 wide gives width 51. The 10 by 10
    // size from the constructor only holds until this runs.
    baseline_ = leading + ascent + 3;
    SetSize(leading + ascent + descent + 7, font->TextWidth(text_.c_str(), text_.GetLength()) + 11);
}

void XiNodeTextButtonElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                       bool selected) {
    (void)selected;
    PaintButton(window, at, update);
    XiDrawContext dc(window);
    // Transparent text leaves the button face drawn by PaintButton visible between the letters.
    dc.SetOpaqueText(false);
    dc.SetForeColor(textColor_);
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    XiPoint p = at;
    // The text moves one pixel down and right with the pressed frame.
    p.vertical += baseline_ + (IsPressed() ? 1 : 0);
    p.horizontal += 5 + (IsPressed() ? 1 : 0);
    dc.DrawText(font, p, text_.c_str(), text_.GetLength());
}

// ---- diamond

void XiNodeDiamondElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                    bool selected) {
    (void)update, (void)selected;
    // The square is kept at the top-left corner: an element 12 high and 20 wide draws a diamond of
    // side 12 and leaves the 8 pixels on the right untouched.
    const int32_t side = std::min(GetWidth(), GetHeight());
    XiDrawContext dc(window);
    dc.SetPen(Pen(XiColor(0xFFFFFFu), 2));
    dc.Draw3DDiamond(XiRect{at.vertical, at.horizontal, at.vertical + side, at.horizontal + side}, false);
}
