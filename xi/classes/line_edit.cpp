#include "xi/classes/line_edit.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/window.h"
#include "xin/focus.h"

XiLineEditImp::XiLineEditImp(const XiHandle<XiWindowImp>& window, const XiRect& rect,
                             const XiFontHandle& font)
    : rect_(rect), font_(font), window_(window) {
    if (!font_.IsSet())
        XiFontGetDefault(font_);
}

void XiLineEditImp::SetText(const XiString& text) {
    text_ = text;
    caret_ = caretOffset_ = 0;
    anchor_ = selStart_ = selEnd_ = -1;
    assert(IsConsistent());
}

bool XiLineEditImp::IsConsistent() const {
    const int32_t length = text_.GetLength();
    if (caret_ < 0 || caret_ > length)
        return false;
    if (anchor_ == -1)
        return selStart_ == -1 && selEnd_ == -1;
    return 0 <= selStart_ && selStart_ < selEnd_ && selEnd_ <= length &&
           (anchor_ == selStart_ || anchor_ == selEnd_);
}

XinWindow* XiLineEditImp::NativeWindow() const {
    return window_.IsSet() ? window_->GetNativeWindow() : nullptr;
}

int32_t XiLineEditImp::Width(int32_t from, int32_t to) const {
    assert(from >= 0 && to <= text_.GetLength() && "measured outside the text");
    if (to <= from || !font_.IsSet())
        return 0;
    return font_->TextWidth(text_.c_str() + from, to - from);
}

// Painting.

void XiLineEditImp::Draw() {
    if (window_.IsEmpty())
        return;
    XiDrawContext context(window_);
    DrawOn(context);
}

void XiLineEditImp::Paint(XiDrawContext& context) {
    DrawOn(context);
}

void XiLineEditImp::DrawOn(XiDrawContext& context) {
    const XiRect clip = context.GetClipRect();
    if (clip.Intersect(rect_).IsNull())
        return;
    context.SetFont(font_);
    HideCaret();
    const bool inverted = selStart_ != -1 && firstVisible_ >= selStart_ && firstVisible_ < selEnd_;
    context.SetForeColor(inverted ? backColor_ : textColor_);
    context.SetBackColor(inverted ? textColor_ : backColor_);
    context.SetOpaqueText(true);
    // A hollow pen: the rectangle is filled in the background colour with
    // no frame showing.
    context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenHollow, 1));
    context.SetBrush(XiDrawBrush{}.Set(backColor_, kXiBrushSolid));
    context.Draw3DRect(rect_, XiDrawContext::kXiFramePlain, XiColor(0));
    context.DrawTextInRect(font_, rect_, XiDrawContext::kXiAlignLeft, 1, text_.c_str() + firstVisible_,
                           text_.GetLength() - firstVisible_);
    context.SetClipRect(clip);
    ShowCaret();
}

// The caret.

void XiLineEditImp::ShowCaret() {
    if (caretHeight_ == 0 && font_.IsSet()) {
        int32_t leading = 0, ascent = 0, descent = 0;
        font_->GetMetrics(&leading, &ascent, &descent);
        caretHeight_ = ascent + descent;
    }
    HideCaret();
    caretShown_ = true;
    if (hasFocus_) {
        if (XinWindow* native = NativeWindow())
            XinWindowCaretOn(native, rect_.left + caretOffset_, rect_.top, caretHeight_,
                             static_cast<int32_t>(backColor_), &rect_);
    }
}

void XiLineEditImp::HideCaret() {
    if (!caretShown_ || !hasFocus_)
        return;
    if (XinWindow* native = NativeWindow())
        XinWindowCaretOff(native);
    caretShown_ = false;
}

bool XiLineEditImp::FocusGained() {
    hasFocus_ = true;
    ShowCaret();
    return true;
}

bool XiLineEditImp::FocusLost() {
    HideCaret();
    hasFocus_ = false;
    return true;
}

void XiLineEditImp::MoveCaret(int32_t index) {
    assert(index >= 0 && index <= text_.GetLength() && "caret outside the text");
    if (index > caret_)
        caretOffset_ += Width(caret_, index);
    else if (index < caret_)
        caretOffset_ -= Width(index, caret_);
    caret_ = index;
}

// Selections.

void XiLineEditImp::ClearSelection() {
    if (anchor_ == -1)
        return;
    anchor_ = selStart_ = selEnd_ = -1;
    Invalidate();
}

void XiLineEditImp::SetSelection(int32_t anchor, int32_t active, int32_t end) {
    if (anchor_ == -1) {
        if (anchor == active)
            return;
        anchor_ = anchor;
    }
    if (active == anchor_) {
        ClearSelection();
        return;
    }
    if (active < anchor_) {
        selStart_ = active;
        selEnd_ = end != -1 ? end : anchor_;
    } else {
        selStart_ = end != -1 ? end : anchor_;
        selEnd_ = active;
    }
    assert(IsConsistent());
    Invalidate();
}

void XiLineEditImp::SelectAll() {
    ClearSelection();
    SetSelection(0, text_.GetLength(), -1);
}

// Keys.

bool XiLineEditImp::OnKey(XiKeyEvent& key) {
    assert(IsConsistent());
    const int32_t length = text_.GetLength();
    const bool selected = anchor_ != -1;
    if (key.key == kKeyRight) {
        if (caret_ >= length && (key.shift || !selected))
            return false;
        MoveCaret(!key.shift && selected ? selEnd_ : std::min(caret_ + 1, length));
        if (key.shift)
            SetSelection(caret_ - 1, caret_, -1);
        else
            ClearSelection();
        ShowCaret();
        return false;
    }
    if (key.key == kKeyLeft) {
        if (caret_ <= 0 && (key.shift || !selected))
            return false;
        MoveCaret(!key.shift && selected ? selStart_ : std::max(caret_ - 1, 0));
        if (key.shift)
            SetSelection(caret_ + 1, caret_, -1);
        else
            ClearSelection();
        ShowCaret();
        return false;
    }
    if (key.key < 0 || key.key >= 128 || !std::isprint(key.key))
        return false;
    std::string s(text_.c_str(), static_cast<size_t>(length));
    if (selected && selStart_ >= 0 && selEnd_ <= length && selStart_ < selEnd_) {
        const int32_t start = selStart_, end = selEnd_;
        MoveCaret(start); // measured on the text before the cut
        s.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        anchor_ = selStart_ = selEnd_ = -1;
    }
    s.insert(static_cast<size_t>(caret_), 1, static_cast<char>(key.key));
    text_ = XiString(s.c_str(), static_cast<int32_t>(s.size()));
    MoveCaret(caret_ + 1);
    Invalidate();
    ShowCaret();
    return false;
}

// Events left to the owner.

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
