#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class CXinFont;
class XiBitmapImp;
class XiHierControlImp;
class XiHierNodeImp;
class XiResActionImp;
class XiWindowImp;
struct XiKeyEvent;
struct XiMouseEvent;
struct XiNotifyEvent;

using XiHierControlHandle = XiHandle<XiHierControlImp>;
using XiHierNodeHandle = XiHandle<XiHierNodeImp>;
using XiWindowHandle = XiHandle<XiWindowImp>;

// One item of a tree row: a box, bitmap, text, button and the like, laid
// side by side by its node. Points are (v, h) and the top-left point of
// Paint is in window coordinates. Mouse handlers get the tree control and
// the row's node; the key, timer, edit and command operations reach the
// element that has the tree's editing focus.
class XiNodeElementImp : public XiImp {
    XI_TYPE_OWN(XiNodeElementImp)

public:
    XiNodeElementImp() = default;
    ~XiNodeElementImp() override = default;

    virtual void SetText(const XiString& text) { (void)text; }
    virtual void SetBitmap(const XiHandle<XiBitmapImp>& bitmap) { (void)bitmap; }
    // Sets height and width for the window's fonts.
    virtual void CalcSize(const XiWindowHandle& window, const XiRect& pane) = 0;
    // Draws the element with its top-left corner at the point.
    virtual void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                       bool selected) = 0;
    // Moves the element's edit to the point; the control calls it for field
    // elements only (no other kind has an edit).
    virtual void PlaceEdit(const XiWindowHandle& window, const XiPoint& at, const XiRect& update,
                           bool selected) {
        (void)window, (void)at, (void)update, (void)selected;
    }
    virtual void ResumeEdit() {}
    virtual void SuspendEdit() {}
    // Inside: gives the node's first field element the editing focus.
    virtual void OnMouseUp(const XiHierControlHandle& control, const XiHierNodeHandle& node, bool inside,
                           XiMouseEvent& mouse);
    // Ends any editing.
    virtual void OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                             XiMouseEvent& mouse);
    // Tells the control's double-click hook.
    virtual void OnDoubleClick(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                               XiMouseEvent& mouse);
    virtual bool OnMouseMove(const XiHierControlHandle& control, const XiHierNodeHandle& node, bool inside,
                             XiMouseEvent& mouse) {
        (void)control, (void)node, (void)inside, (void)mouse;
        return false;
    }
    // True: the key is not consumed and the control handles it.
    virtual bool OnChar(XiKeyEvent& key) {
        (void)key;
        return true;
    }
    // False: this element cannot be edited.
    virtual bool StartEdit(const XiHierNodeHandle& node) {
        (void)node;
        return false;
    }
    virtual bool EndEdit(const XiHierNodeHandle& node) {
        (void)node;
        return false;
    }
    virtual bool OnEditorScroll(XiNotifyEvent& record) {
        (void)record;
        return true;
    }
    // False: the timer is not taken.
    virtual bool OnTimer(int32_t id) {
        (void)id;
        return false;
    }
    virtual void OnCommand(const XiHierControlHandle& control, int32_t command) {
        (void)control, (void)command;
    }
    virtual void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
        (void)control, (void)node;
    }

    int32_t GetHeight() const noexcept { return height_; }
    // A width left to be measured (see SetSizeLater) is measured now.
    int32_t GetWidth() const {
        if (widthPending_)
            const_cast<XiNodeElementImp*>(this)->SettleWidth();
        return width_;
    }
    // The width, or while it waits to be measured a width it never exceeds:
    // enough to know that a row stays inside a pane without measuring it.
    int32_t GetWidthBound() const noexcept { return width_; }
    bool IsWidthPending() const noexcept { return widthPending_; }
    bool IsEnabled() const noexcept { return enabled_; }
    void SetEnabled(bool on) noexcept { enabled_ = on; }

protected:
    void SetSize(int32_t height, int32_t width) noexcept {
        height_ = height;
        width_ = width;
        widthPending_ = false;
    }
    // The height now; the width when it is first asked for, through
    // MeasureWidth, which must answer at most widthBound.
    void SetSizeLater(int32_t height, int32_t widthBound) noexcept {
        height_ = height;
        width_ = widthBound;
        widthPending_ = true;
    }
    // Answers the width that SetSizeLater left to be measured.
    virtual int32_t MeasureWidth() { return width_; }

private:
    void SettleWidth() {
        widthPending_ = false;
        width_ = MeasureWidth();
    }

    int32_t height_ = 0;
    int32_t width_ = 0; // the bound while widthPending_
    bool widthPending_ = false;
    bool enabled_ = true;
};

// A text in the row's font; its background follows the tree's until it is
// given its own. Selected rows draw it inverted.
class XiNodeTextElementImp : public XiNodeElementImp {
    XI_TYPE_KIND(XiNodeTextElementImp, XiNodeElementImp)

public:
    XiNodeTextElementImp(const XiHierNodeHandle& node, const XiString& text, const XiFontHandle& font);
    ~XiNodeTextElementImp() override = default;

    void SetText(const XiString& text) override;
    // Measures the text again only when it or its font changed since the
    // last measure: the tree lays out every row on each change. The width
    // of a plain text is measured only when first asked for: most rows of
    // a large tree are never shown.
    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override;
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
    // A left click activates it while the tree's click-expands option is on.
    void OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                     XiMouseEvent& mouse) override;
    // Expands or collapses the node.
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;
    virtual void SetBackColor(XiColor color);
    virtual void SetTextColor(XiColor color) { textColor_ = color; }

    const XiString& GetText() const noexcept { return text_; }
    XiColor GetBackColor() const noexcept { return backColor_; }
    XiColor GetTextColor() const noexcept { return textColor_; }
    bool HasOwnBackColor() const noexcept { return ownBackColor_; }
    int32_t GetBaseline() const noexcept { return baseline_; }
    const XiFontHandle& GetFont() const noexcept { return font_; }
    // The text is measured again in the new font.
    void SetFont(const XiFontHandle& font) {
        font_ = font;
        measured_ = false;
    }

private:
    XiHierNodeImp* node_; // not counted: the node holds its elements
    XiString text_;
    XiFontHandle font_;
    XiColor textColor_;
    XiColor backColor_;
    bool ownBackColor_ = false;
    int32_t baseline_ = 0;
    // What the text was last measured with; measured_ is false until then
    // and after each change of the text.
    struct MeasureKey {
        const void* font = nullptr;
        const void* window = nullptr;
        int32_t points = 0, height = 0, average = 0;
        int16_t bold = 0, italic = 0;
        int32_t sizeHeight = 0, sizeWidth = 0; // the size measured, in case it was set since
        bool operator==(const MeasureKey&) const = default;
    };
    MeasureKey measuredWith_;
    bool measured_ = false;

    int32_t MeasureWidth() override;
};

// A width that the text, measured in the mapped font, never exceeds: its
// length times the font's widest character advance and a pixel, as each
// character gives at most one glyph and no glyph of the font is wider.
// -1 when that cannot be said without measuring: an unmapped font, or a
// text that is empty or holds anything but printable ASCII.
int32_t XiTextWidthBound(const CXinFont* font, const char* text, int32_t length);

// A bitmap at its own size; none is 0 by 0 and draws nothing.
class XiNodeBitmapElementImp : public XiNodeElementImp {
    XI_TYPE_KIND(XiNodeBitmapElementImp, XiNodeElementImp)
    // A tree makes one of these and an expand box for most of its rows.
    XI_POOLED(XiNodeBitmapElementImp, 0)

public:
    explicit XiNodeBitmapElementImp(const XiHandle<XiBitmapImp>& bitmap);
    ~XiNodeBitmapElementImp() override;

    void SetBitmap(const XiHandle<XiBitmapImp>& bitmap) override;
    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override { (void)window, (void)pane; }
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
    const XiHandle<XiBitmapImp>& GetBitmap() const noexcept { return bitmap_; }

private:
    XiHandle<XiBitmapImp> bitmap_;
};

// A pushable button with an optional bitmap; a left press and release
// inside runs its action in the run-time context of the tree's interface.
class XiNodeButtonElementImp : public XiNodeElementImp {
    XI_TYPE_KIND(XiNodeButtonElementImp, XiNodeElementImp)

public:
    XiNodeButtonElementImp(int32_t height, int32_t width, const XiHandle<XiBitmapImp>& bitmap);
    ~XiNodeButtonElementImp() override;

    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override { (void)window, (void)pane; }
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
    void OnMouseUp(const XiHierControlHandle& control, const XiHierNodeHandle& node, bool inside,
                   XiMouseEvent& mouse) override;
    void OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                     XiMouseEvent& mouse) override;
    void OnDoubleClick(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                       XiMouseEvent& mouse) override;
    bool OnMouseMove(const XiHierControlHandle& control, const XiHierNodeHandle& node, bool inside,
                     XiMouseEvent& mouse) override;
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;

    void SetAction(const XiHandle<XiResActionImp>& action);
    bool IsPressed() const noexcept { return pressed_; }

protected:
    // The frame and the bitmap.
    void PaintButton(const XiWindowHandle& window, const XiPoint& at, const XiRect& update);

private:
    bool pressed_ = false;
    XiHandle<XiBitmapImp> bitmap_;
    XiHandle<XiResActionImp> action_;
    bool doubleClicked_ = false;
    bool otherButton_ = false; // the last press was not with the left button
};

// The 12-pixel plus/minus box of a node with children; invisible and deaf
// until its owner shows it.
class XiNodeExpandBoxElementImp : public XiNodeElementImp {
    XI_TYPE_KIND(XiNodeExpandBoxElementImp, XiNodeElementImp)
    XI_POOLED(XiNodeExpandBoxElementImp, 0)

public:
    explicit XiNodeExpandBoxElementImp(const XiHierNodeHandle& node);
    ~XiNodeExpandBoxElementImp() override = default;

    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override { (void)window, (void)pane; }
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
    void OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                     XiMouseEvent& mouse) override;
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;

    void SetShown(bool on) noexcept { shown_ = on; }
    bool IsShown() const noexcept { return shown_; }

private:
    XiHierNodeImp* node_;
    bool shown_ = false;
};

// A 16-pixel button with a plus or minus sign; it expands or collapses its
// node instead of running an action.
class XiNodeExpandElementImp : public XiNodeButtonElementImp {
    XI_TYPE_KIND(XiNodeExpandElementImp, XiNodeButtonElementImp)

public:
    explicit XiNodeExpandElementImp(const XiHierNodeHandle& node);
    ~XiNodeExpandElementImp() override = default;

    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
    void Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) override;

private:
    XiHierNodeImp* node_;
};

// A button that shows a text.
class XiNodeTextButtonElementImp : public XiNodeButtonElementImp {
    XI_TYPE_KIND(XiNodeTextButtonElementImp, XiNodeButtonElementImp)

public:
    XiNodeTextButtonElementImp(const XiString& text, const XiFontHandle& font);
    ~XiNodeTextButtonElementImp() override = default;

    void SetText(const XiString& text) override { text_ = text; }
    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override;
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;

    void SetTextColor(XiColor color) noexcept { textColor_ = color; }
    const XiString& GetText() const noexcept { return text_; }
    const XiFontHandle& GetFont() const noexcept { return font_; }
    void SetFont(const XiFontHandle& font) { font_ = font; }

private:
    XiString text_;
    XiFontHandle font_;
    XiColor textColor_;
    int32_t baseline_ = 0;
};

// A raised diamond in the square of the smaller side.
class XiNodeDiamondElementImp : public XiNodeElementImp {
    XI_TYPE_KIND(XiNodeDiamondElementImp, XiNodeElementImp)

public:
    XiNodeDiamondElementImp(int32_t height, int32_t width) { SetSize(height, width); }
    ~XiNodeDiamondElementImp() override = default;

    void CalcSize(const XiWindowHandle& window, const XiRect& pane) override { (void)window, (void)pane; }
    void Paint(const XiWindowHandle& window, const XiPoint& at, const XiRect& update, bool selected) override;
};

// The kind id that the editable field element answers; rows centre a field
// in the whole row and other elements in the row height without fields.
XiTypeId XiNodeFieldElementTypeId() noexcept;

// The toggle that the text, the expand box and the expand element share:
// the node flips its expanded flag and the control lays out, scrolls the
// node's shown subtree into view and repaints.
void XiToggleNodeExpansion(const XiHierControlHandle& control, const XiHierNodeHandle& node);
