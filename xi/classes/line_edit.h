#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiDrawContext;
class XiWindowImp;
struct XinWindow;
struct XiKeyEvent;
struct XiMouseEvent;

// The one-line editor that a self-drawn control places over the cell or
// field being edited, without a native edit control. It keeps its text, a
// caret (an index and its pixel offset from the rectangle's left edge) and
// a selection [start, end) grown from an anchor (all -1 without one), and
// paints itself into its rectangle on its window. The window's caret shows
// only while the editor has the focus. Keys: 303 right and 304 left (with
// shift they grow the selection), printable characters below 128 replace
// the selection; other keys are ignored. The owner reads the text back when
// editing ends. GUI thread only.
class XiLineEditImp : public XiImp {
    XI_TYPE_OWN(XiLineEditImp)

public:
    // Keys the editor handles itself.
    static constexpr int32_t kKeyRight = 303;
    static constexpr int32_t kKeyLeft = 304;

    // An editor over the rectangle of the window (interface coordinates)
    // with no text, colours 0, no selection, the caret at 0; an empty font
    // draws in the default font.
    XiLineEditImp(const XiHandle<XiWindowImp>& window, const XiRect& rect, const XiFontHandle& font);
    ~XiLineEditImp() override = default;
    XiLineEditImp(const XiLineEditImp&) = delete;
    XiLineEditImp& operator=(const XiLineEditImp&) = delete;

    // Replaces the text (no repaint); the caret goes to the start, nothing
    // is selected.
    void SetText(const XiString& text);
    const XiString& GetText() const noexcept { return text_; }
    void SetTextColor(XiColor color) noexcept { textColor_ = color; }
    void SetBackColor(XiColor color) noexcept { backColor_ = color; }
    XiColor GetTextColor() const noexcept { return textColor_; }
    XiColor GetBackColor() const noexcept { return backColor_; }
    const XiRect& GetRect() const noexcept { return rect_; }
    bool HasFocus() const noexcept { return hasFocus_; }
    bool IsActive() const noexcept { return hasFocus_; }
    bool IsCaretShown() const noexcept { return caretShown_; }
    int32_t GetCaret() const noexcept { return caret_; }
    int32_t GetCaretOffset() const noexcept { return caretOffset_; }
    // The selection [start, end); -1 and -1 without one.
    int32_t GetSelectionStart() const noexcept { return selStart_; }
    int32_t GetSelectionEnd() const noexcept { return selEnd_; }

    // Paints on a context of its own: nothing when the rectangle lies
    // outside the window's clip box.
    virtual void Draw();
    // Show and hide the caret with the focus; both answer true.
    virtual bool FocusGained();
    virtual bool FocusLost();
    virtual void SelectAll();
    // Answers false for every key (the owner goes on with it).
    virtual bool OnKey(XiKeyEvent& key);
    // Events the editor leaves to its owner: each answers true or does
    // nothing.
    virtual bool OnMouseUp(XiMouseEvent& event);
    virtual void OnNotify(int32_t first, int32_t second) {
        (void)first;
        (void)second;
    }
    virtual bool OnMouseDown(XiMouseEvent& event);
    virtual void OnTimer(int32_t id) { (void)id; }
    virtual bool OnMouseDoubleClick(XiMouseEvent& event);
    virtual bool OnMouseMove(XiMouseEvent& event);
    virtual bool OnCommand(int32_t command) {
        (void)command;
        return true;
    }
    virtual bool OnHelp(int32_t topic) {
        (void)topic;
        return true;
    }
    virtual bool OnDrop(int32_t word) {
        (void)word;
        return true;
    }

    // The names the list controls use: Paint draws on their context,
    // Activate and Deactivate are the focus changes.
    void Paint(XiDrawContext& context);
    void Activate() { (void)FocusGained(); }
    void Deactivate() { (void)FocusLost(); }

private:
    // The caret inside the text; the selection either absent (anchor, start
    // and end all -1) or a non-empty range of the text that starts or ends
    // at its anchor. Checked in debug builds after every change.
    bool IsConsistent() const;
    void DrawOn(XiDrawContext& context);
    void ShowCaret();
    void HideCaret();
    void MoveCaret(int32_t index);
    void ClearSelection();
    void SetSelection(int32_t anchor, int32_t active, int32_t end);
    int32_t Width(int32_t from, int32_t to) const; // of the characters [from, to)
    XinWindow* NativeWindow() const;
    void Invalidate();

    XiString text_;
    XiRect rect_; // interface coordinates
    XiColor textColor_ = 0;
    XiColor backColor_ = 0;
    XiFontHandle font_;            // empty: the default font
    XiHandle<XiWindowImp> window_; // the window painted in
    bool hasFocus_ = false;
    bool caretShown_ = false;
    int32_t anchor_ = -1; // the fixed end of the selection; -1 without one
    int32_t selStart_ = -1;
    int32_t selEnd_ = -1;
    int32_t caret_ = 0;       // characters from the start
    int32_t caretOffset_ = 0; // pixels from the rectangle's left edge
    int32_t firstVisible_ = 0;
    int32_t caretHeight_ = 0; // 0 until first measured
};
