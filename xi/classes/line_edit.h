#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiDrawContext;
class XiWindowImp;
struct XiKeyEvent;
struct XiMouseEvent;

// The one-line editor that a self-drawn control places over the cell or
// field being edited. It keeps its text, a caret and a selection that
// starts and ends at the caret, and paints itself into its rectangle on its
// window. While active it takes typed characters below 128 (replacing the
// selection) and moves the caret with the left and right keys; inactive it
// only shows its text. The owner reads the text back when editing ends.
// GUI thread only.
class XiLineEditImp : public XiImp {
    XI_TYPE_OWN(XiLineEditImp)

public:
    // Keys the editor handles itself.
    static constexpr int32_t kKeyRight = 303;
    static constexpr int32_t kKeyLeft = 304;

    // An inactive editor with no text over the rectangle of the window
    // (interface coordinates); an empty font draws in the default font.
    XiLineEditImp(const XiHandle<XiWindowImp>& window, const XiRect& rect, const XiFontHandle& font);
    ~XiLineEditImp() override = default;
    XiLineEditImp(const XiLineEditImp&) = delete;
    XiLineEditImp& operator=(const XiLineEditImp&) = delete;

    // Replaces the text; the caret goes to its end, nothing is selected.
    void SetText(const XiString& text);
    const XiString& GetText() const noexcept { return text_; }
    void SetTextColor(XiColor color) noexcept { textColor_ = color; }
    void SetBackColor(XiColor color) noexcept { backColor_ = color; }
    XiColor GetTextColor() const noexcept { return textColor_; }
    XiColor GetBackColor() const noexcept { return backColor_; }
    const XiRect& GetRect() const noexcept { return rect_; }
    bool IsActive() const noexcept { return active_; }
    int32_t GetCaret() const noexcept { return caret_; }
    // The selection [start, end); empty when start equals end.
    int32_t GetSelectionStart() const noexcept { return anchor_ < caret_ ? anchor_ : caret_; }
    int32_t GetSelectionEnd() const noexcept { return anchor_ < caret_ ? caret_ : anchor_; }

    // Fills the rectangle in the background colour and draws the text on it.
    virtual void Paint(XiDrawContext& context);
    // Begins and ends editing; each redraws the editor's rectangle.
    virtual void Activate();
    virtual void Deactivate();
    // Selects the whole text, the caret at its end.
    virtual void SelectAll();
    // True when the editor used the key: left and right move the caret,
    // characters below 128 (from the space on) replace the selection. Nothing
    // while inactive.
    virtual bool OnKey(XiKeyEvent& key);
    // A notification of the owner's window; the editor has nothing to do.
    virtual void OnNotify(int32_t first, int32_t second) {
        (void)first;
        (void)second;
    }
    // The pointer inside the editor belongs to it: each answers true.
    virtual bool OnMouseUp(XiMouseEvent& event);
    virtual bool OnMouseDown(XiMouseEvent& event);
    virtual bool OnMouseDoubleClick(XiMouseEvent& event);
    virtual bool OnMouseMove(XiMouseEvent& event);

private:
    void Invalidate();

    XiHandle<XiWindowImp> window_; // the window painted in
    XiRect rect_;                  // interface coordinates
    XiFontHandle font_;            // empty: the default font
    XiString text_;
    XiColor textColor_;
    XiColor backColor_ = 0xFFFFFFu;
    int32_t caret_ = 0;  // 0 .. text length
    int32_t anchor_ = 0; // the other end of the selection
    bool active_ = false;
};
