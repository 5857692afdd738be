#include "xi/classes/line_edit.h"

#include <algorithm>
#include <string>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/window.h"

XiLineEditImp::XiLineEditImp(const XiHandle<XiWindowImp>& window, const XiRect& rect,
                             const XiFontHandle& font)
    : window_(window), rect_(rect), font_(font) {}

void XiLineEditImp::SetText(const XiString& text) {
    text_ = text;
    caret_ = anchor_ = text_.GetLength();
    Invalidate();
}

void XiLineEditImp::Paint(XiDrawContext& context) {
    XiFontHandle font = font_;
    if (!font.IsSet())
        XiFontGetDefault(font);
    const XiRect clip = context.GetClipRect();
    context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenHollow, 0));
    context.SetBrush(XiDrawBrush{}.Set(backColor_, kXiBrushSolid));
    context.Draw3DRect(rect_, XiDrawContext::kXiFramePlain, XiColor(0));
    context.SetForeColor(textColor_);
    context.SetBackColor(backColor_);
    context.DrawTextInRect(font, rect_, XiDrawContext::kXiAlignLeft, 1, text_.c_str(), text_.GetLength());
    context.SetClipRect(clip);
}

void XiLineEditImp::Activate() {
    if (active_)
        return;
    active_ = true;
    Invalidate();
}

void XiLineEditImp::Deactivate() {
    if (!active_)
        return;
    active_ = false;
    anchor_ = caret_;
    Invalidate();
}

void XiLineEditImp::SelectAll() {
    anchor_ = 0;
    caret_ = text_.GetLength();
    Invalidate();
}

bool XiLineEditImp::OnKey(XiKeyEvent& key) {
    if (!active_)
        return false;
    const int32_t length = text_.GetLength();
    if (key.key == kKeyRight || key.key == kKeyLeft) {
        caret_ = key.key == kKeyRight ? std::min(caret_ + 1, length) : std::max(caret_ - 1, 0);
        anchor_ = caret_;
        return true;
    }
    if (key.key < ' ' || key.key >= 128)
        return false;
    const int32_t start = GetSelectionStart(), end = GetSelectionEnd();
    std::string s(text_.c_str(), static_cast<size_t>(length));
    s.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), 1, static_cast<char>(key.key));
    text_ = XiString(s.c_str(), static_cast<int32_t>(s.size()));
    caret_ = anchor_ = start + 1;
    Invalidate();
    return true;
}

bool XiLineEditImp::OnMouseUp(XiMouseEvent& event) {
    (void)event;
    return true;
}
bool XiLineEditImp::OnMouseDown(XiMouseEvent& event) {
    (void)event;
    return true;
}
bool XiLineEditImp::OnMouseDoubleClick(XiMouseEvent& event) {
    (void)event;
    return true;
}
bool XiLineEditImp::OnMouseMove(XiMouseEvent& event) {
    (void)event;
    return true;
}

void XiLineEditImp::Invalidate() {
    if (window_.IsSet())
        window_->InvalidateRect(&rect_);
}
