#include "xi/controls/tree/node_field.h"

#include <algorithm>
#include <cstring>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/controls/tree/hier_control.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/interface.h"
#include "xi/text/text_editor.h"
#include "xin/app.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"

namespace {

constexpr uint32_t kEditorScrollBarId = 31000;
constexpr int32_t kClipboardText = 0;

XinWindow* NativeOf(const XiWindowHandle& window) {
    return window.IsSet() ? window->GetNativeWindow() : nullptr;
}

// The modifier keys a character event carries.
struct Modifiers {
    bool shift = false;
    bool control = false;
};

XinEvent CharEvent(int32_t key, Modifiers held = {}) {
    XinEvent e{};
    e.type = XinEventCharacter;
    e.v.key.key = static_cast<uint16_t>(key);
    e.v.key.shift = held.shift ? 1 : 0;
    e.v.key.control = held.control ? 1 : 0;
    return e;
}

} // namespace

XiTypeId XiNodeFieldElementTypeId() noexcept {
    return XiNodeFieldElementImp::StaticTypeId();
}

XiNodeFieldElementImp::XiNodeFieldElementImp(int32_t width, const XiFontHandle& font, bool multiLine)
    : font_(font), textWidth_(width - 4), multiLine_(multiLine) {
    if (font_.IsEmpty())
        XiFontGetDefault(font_);
    SetSize(0, width);
}

XiNodeFieldElementImp::~XiNodeFieldElementImp() {
    Destroy();
}

void XiNodeFieldElementImp::Destroy() {
    if (!editor_)
        return;
    if (editor_->editing)
        txt_deactivate(editor_, false);
    txt_destroy(editor_);
    editor_ = nullptr;
}

void XiNodeFieldElementImp::Create(XinWindow* window, bool multiLine, const XiRect& clip) {
    if (!window)
        return;
    editorWindow_ = window;
    editor_ = txt_create(window, textWidth_, font_, nullptr, multiLine, kEditorScrollBarId, false);
    if (!editor_)
        return;
    editor_->growable = 1;
    editor_->clip = clip;
}

bool XiNodeFieldElementImp::IsEditing() const {
    return editor_ && editor_->editing;
}

int32_t XiNodeFieldElementImp::LineHeight() const {
    int32_t leading = 0, ascent = 0, descent = 0;
    font_->GetMetrics(&leading, &ascent, &descent);
    return leading + ascent + descent;
}

void XiNodeFieldElementImp::SetText(const XiString& text) {
    displayText_ = text;
    committedText_ = text;
    if (!editor_)
        return;
    if (editor_->editing) {
        int32_t start = 0, end = 0;
        txt_get_selection(editor_, &start, &end);
        txt_deactivate(editor_, false);
        txt_set_text(editor_, displayText_.c_str(), textWidth_, false);
        txt_activate(editor_);
        txt_set_selection(editor_, start, end);
    } else {
        txt_set_text(editor_, displayText_.c_str(), textWidth_, false);
    }
}

bool XiNodeFieldElementImp::HasSelection() const {
    if (!IsEditing())
        return false;
    int32_t start = 0, end = 0;
    txt_get_selection(editor_, &start, &end);
    return start != end;
}

void XiNodeFieldElementImp::CalcSize(const XiWindowHandle& window, const XiRect& pane) {
    const int32_t line = LineHeight();
    XinWindow* native = NativeOf(window);
    if (!multiLine_) {
        lines_ = 1;
        SetSize(line + 4, GetWidth());
        if (!editor_) {
            Create(native, false, pane);
            if (editor_)
                txt_set_text(editor_, displayText_.c_str(), textWidth_, false);
        }
        return;
    }
    const bool wide = font_->TextWidth(displayText_.c_str(), displayText_.GetLength()) > textWidth_;
    const bool tall = GetHeight() > line + 4;
    if (wide) {
        if (!(tall && editor_)) {
            Destroy();
            Create(native, true, pane);
            if (editor_) {
                editor_->has_scroll_bar = 1;
                txt_set_text(editor_, displayText_.c_str(), textWidth_, false);
            }
        }
        lines_ = editor_ ? std::clamp(editor_->line_count, 1, kMaxLines) : 1;
    } else {
        if (!(editor_ && !tall)) {
            Destroy();
            Create(native, false, pane);
            if (editor_) {
                editor_->has_scroll_bar = 0;
                txt_set_text(editor_, displayText_.c_str(), textWidth_, false);
            }
        }
        lines_ = 1;
    }
    SetSize(line * lines_ + 4, GetWidth());
    if (editor_)
        editor_->clip = pane;
}

void XiNodeFieldElementImp::PrepareIdle(const XiPoint& at, const XiRect& clip) {
    editor_->growable = 1;
    editor_->clip = clip;
    editor_->fore_color = textColor_.word;
    editor_->back_color = backColor_.word;
    txt_set_text(editor_, displayText_.c_str(), textWidth_, false);
    committedText_ = displayText_;
    const XiRect r{at.vertical + 2, at.horizontal + 2, at.vertical + GetHeight() - 2,
                   at.horizontal + GetWidth() - 2};
    txt_set_rect(editor_, &r);
    editor_->has_scroll_bar = lines_ > 1 ? 1 : 0;
    xi_text_scroll_bar_show(editor_, lines_ > 1 ? 1 : 0);
}

void XiNodeFieldElementImp::Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                  bool selected) {
    (void)selected;
    if (!editor_)
        Create(NativeOf(window), lines_ > 1, update);
    XiDrawContext dc(window);
    XiRect clip = dc.GetClipRect();
    if (!update.IsNull())
        clip = clip.Intersect(update);
    dc.SetClipRect(clip);
    const int32_t v = at.vertical, h = at.horizontal, b = GetHeight(), w = GetWidth();
    auto polyline = [&](uint32_t color, XiPoint a, XiPoint m, XiPoint z) {
        dc.SetPen(XiDrawPen().Set(XiColor(color), kXiPenSolid, 1));
        dc.DrawLine(a, m, kXiDrawModeCopy);
        dc.DrawLine(m, z, kXiDrawModeCopy);
    };
    polyline(XinColorSystemGet(4), XiPoint{v + b - 2, h}, XiPoint{v, h}, XiPoint{v, h + w - 1});
    polyline(XinColorSystemGet(5), XiPoint{v + b - 3, h + 1}, XiPoint{v + 1, h + 1},
             XiPoint{v + 1, h + w - 2});
    polyline(XinColorSystemGet(2), XiPoint{v + 1, h + w - 2}, XiPoint{v + b - 2, h + w - 2},
             XiPoint{v + b - 2, h});
    polyline(XinColorSystemGet(3), XiPoint{v + b - 1, h}, XiPoint{v + b - 1, h + w - 1},
             XiPoint{v - 1, h + w - 1});
    if (editor_) {
        if (editor_->editing) {
            XinEvent e{};
            e.type = XinEventUpdate;
            e.v.paint.top = clip.top;
            e.v.paint.left = clip.left;
            e.v.paint.bottom = clip.bottom;
            e.v.paint.right = clip.right;
            Send(e, false);
        } else {
            PrepareIdle(at, update);
            txt_draw(editor_, textColor_.word, backColor_.word, false);
        }
    }
    dc.SetClipRect(clip);
}

void XiNodeFieldElementImp::PlaceEdit(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                                      bool selected) {
    (void)selected;
    if (!editor_)
        Create(NativeOf(window), lines_ > 1, update);
    if (editor_ && !editor_->editing)
        PrepareIdle(at, update);
}

bool XiNodeFieldElementImp::Send(XinEvent& event, bool click) {
    return txt_event(editor_, &event, click, nullptr) != 0;
}

void XiNodeFieldElementImp::SendMouse(uint32_t type, const XiMouseEvent& mouse) {
    XinEvent e{};
    e.type = type;
    e.v.mouse.v = mouse.point.vertical;
    e.v.mouse.h = mouse.point.horizontal;
    e.v.mouse.shift = mouse.shift ? 1 : 0;
    e.v.mouse.control = mouse.control ? 1 : 0;
    e.v.mouse.button = static_cast<uint16_t>(mouse.button);
    Send(e, clickStarted_);
}

void XiNodeFieldElementImp::OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                        XiMouseEvent& mouse) {
    if (control.IsSet() && control->EditFocus().GetElement().Get() != this) {
        control->SetFocusElement(node, XiHandle<XiNodeElementImp>(this));
        clickStarted_ = true;
    }
    SendMouse(XinEventMouseDown, mouse);
    buttonDown_ = true;
}

void XiNodeFieldElementImp::OnDoubleClick(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                          XiMouseEvent& mouse) {
    (void)control, (void)node;
    SendMouse(XinEventMouseDouble, mouse);
    buttonDown_ = true;
}

bool XiNodeFieldElementImp::OnMouseMove(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                        bool inside, XiMouseEvent& mouse) {
    (void)control, (void)node, (void)inside;
    if (!buttonDown_)
        return false;
    SendMouse(XinEventMouseMove, mouse);
    return true;
}

void XiNodeFieldElementImp::OnMouseUp(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                      bool inside, XiMouseEvent& mouse) {
    (void)control, (void)node, (void)inside;
    SendMouse(XinEventMouseUp, mouse);
    buttonDown_ = false;
    clickStarted_ = false;
}

bool XiNodeFieldElementImp::OnChar(XiKeyEvent& key) {
    if (key.key == 13 || key.control ||
        ((key.key == XinKeyPageUp || key.key == XinKeyPageDown) && lines_ == 1))
        return true;
    XinEvent e = CharEvent(key.key, {.shift = key.shift, .control = key.control});
    return !Send(e, false);
}

bool XiNodeFieldElementImp::StartEdit(const XiHierNodeHandle& node) {
    (void)node;
    if (!editor_)
        return false;
    txt_activate(editor_);
    txt_set_selection(editor_, 0, displayText_.GetLength());
    return true;
}

bool XiNodeFieldElementImp::EndEdit(const XiHierNodeHandle& node) {
    if (!editor_)
        return true;
    if (!editor_->editing) {
        displayText_ = editedText_;
    } else {
        txt_deactivate(editor_, false);
        displayText_ = XiString(editor_->text ? editor_->text : "");
    }
    if (std::strcmp(displayText_.c_str(), committedText_.c_str()) != 0) {
        const int32_t before = lines_;
        if (node.IsSet())
            node->OnElementTextChanged(displayText_, XiHandle<XiNodeElementImp>(this));
        XiHierControlImp* control = node.IsSet() ? node->GetControlPointer() : nullptr;
        if (control) {
            CalcSize(control->GetTreeWindow(), control->GetVisibleArea());
            if (lines_ != before) {
                control->SetLayoutDirty(true);
                control->OnPaint(XiRect{});
            }
        }
    }
    committedText_ = displayText_;
    return true;
}

void XiNodeFieldElementImp::SuspendEdit() {
    if (!IsEditing())
        return;
    txt_get_selection(editor_, &selectionStart_, &selectionEnd_);
    txt_deactivate(editor_, false);
    editedText_ = XiString(editor_->text ? editor_->text : "");
}

void XiNodeFieldElementImp::ResumeEdit() {
    if (!editor_)
        return;
    txt_set_text(editor_, editedText_.c_str(), textWidth_, false);
    txt_activate(editor_);
    txt_set_selection(editor_, selectionStart_, selectionEnd_);
}

bool XiNodeFieldElementImp::OnEditorScroll(XiNotifyEvent& record) {
    if (!IsEditing())
        return false;
    XinEvent e{};
    e.type = XinEventControl;
    e.v.control.id = record.control_id;
    e.v.control.kind = record.code;
    e.v.control.action = record.action;
    e.v.control.position = record.thumb;
    Send(e, false);
    return true;
}

bool XiNodeFieldElementImp::OnTimer(int32_t id) {
    if (!IsEditing())
        return false;
    XinEvent e{};
    e.type = XinEventTimer;
    e.v.timer.id = static_cast<uint32_t>(id);
    Send(e, false);
    return true;
}

XiString XiNodeFieldElementImp::Selected() const {
    if (!HasSelection() || !editor_->text)
        return XiString();
    int32_t start = 0, end = 0;
    txt_get_selection(editor_, &start, &end);
    const int32_t length = static_cast<int32_t>(std::strlen(editor_->text));
    start = std::clamp(std::min(start, end), 0, length);
    end = std::clamp(std::max(start, end), 0, length);
    return XiString(editor_->text + start, end - start);
}

void XiNodeFieldElementImp::OnCommand(const XiHierControlHandle& control, int32_t command) {
    if (!IsEditing())
        return;
    if (command == kXiTagCut || command == kXiTagCopy) {
        const XiString text = Selected();
        if (text.IsEmpty())
            return;
        XinClipboardPut(kClipboardText, text.GetLength(), text.c_str());
        if (command == kXiTagCut) {
            XinEvent e = CharEvent(XinKeyDelete);
            Send(e, false);
        }
        return;
    }
    if (command != kXiTagPaste || control.IsEmpty())
        return;
    int32_t size = 0;
    void* block = XinClipboardGet(kClipboardText, &size, nullptr, 0);
    if (!block)
        return;
    XiHandle<XiInterfaceImp> itf;
    control->GetInterface(itf);
    XinWindow* window = itf.IsSet() ? itf->GetWindowHandle() : editorWindow_;
    if (itf.IsSet())
        itf->SetOptionF(true);
    // Bytes go out as unsigned codes: a byte above 127 is a character of
    // the code page, never a negative key.
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (int32_t i = 0; i < size && bytes[i] != 0; ++i) {
        XinEvent e = CharEvent(bytes[i]);
        if (window)
            xi_event(window, &e);
    }
    if (window)
        XinWindowUpdate(window);
    if (itf.IsSet())
        itf->SetOptionF(false);
    XinMemoryFree(block);
}
