#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/array.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiControlImp;
class XiInterfaceImp;
class XiRectangleImp;
class XiRwFocusButtonImp;
class XiRwReportEditorWindowImp;
class XiRwReportImp;
class XiRwReportLineImp;

// Whether a row made current also takes the keyboard focus (into its first
// field, for the kinds that have one).
enum class XiRwRowFocus : uint8_t { kLeave, kTake };

// Rectangles are (top, left, bottom, right), as XiRect::Set takes them.
inline XiRect XiRwRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    XiRect r{};
    r.Set(top, left, bottom, right);
    return r;
}

// Moves a control: once created with the redraw flag, before creation into
// its definition's pixel rectangle, so that it is made where it belongs.
void XiRwApplyRect(XiControlImp& control, const XiRect& rect, bool redraw);
// Calls visit with the name of each shown table of the report's shown
// databases, in their order: "database.table" outside the report's current
// database, the table's own name in it.
void XiRwVisitTableNames(const XiRwReportImp& report, const std::function<void(const XiString&)>& visit);
// The pixel height of a one-line edit field in the font (the default font
// when empty): the font's line plus the field's frame and inset.
int32_t XiRwFieldLineHeight(const XiFontHandle& font);

// One design-time row of the report editor window: the group of ordinary
// controls that edits one report line, placed directly on the window's
// interface. The row made them all hidden; Place moves, indents, shows and
// hides them together, and the kinds add their own controls after the focus
// check box and the frame.
//
// The row keeps every control's rectangle itself (rects_, parallel to
// controls_), since a control made in code has no rectangle of its own to
// answer before its window exists; every move goes through SetControlRect.
//
// Ownership: the window owns its rows (handles), a row owns its controls
// and its line (handles); the row points back to the window with a plain
// pointer, and every control to the row. Detach must run before the last
// handle of a row goes, because the destructor leaves the controls on the
// interface. GUI thread only.
class XiRwEditorLineImp : public XiImp {
    XI_TYPE_OWN(XiRwEditorLineImp)

public:
    static constexpr int32_t kBaseHeight = 30;
    static constexpr int32_t kIndentStep = 10;
    // Controls whose right edge reaches the row area's right less this keep it.
    static constexpr int32_t kRightMargin = 8;

    XiRwEditorLineImp(XiRwReportEditorWindowImp* window, const XiHandle<XiRwReportLineImp>& line);
    ~XiRwEditorLineImp() override;
    XiRwEditorLineImp(const XiRwEditorLineImp&) = delete;
    XiRwEditorLineImp& operator=(const XiRwEditorLineImp&) = delete;

    // ---- The row's virtual operations ----
    virtual int32_t GetTop() const { return top_; }
    virtual int32_t GetHeight() const { return height_; }
    virtual XiString GetTitle() const { return XiString(); }
    // The help topic of the row; empty for none.
    virtual XiString GetName() const { return XiString(); }
    // True when the control takes report expressions.
    virtual bool IsExpressionControl(const XiControlImp* control) const {
        (void)control;
        return false;
    }
    // Checks or clears the focus check box; the kinds then move the focus
    // into their first field when asked to.
    virtual void SetCurrent(bool current, XiRwRowFocus focus);
    // A control of the row was changed or pressed.
    virtual void OnControlEvent(XiControlImp* control) { (void)control; }
    virtual void SetFont(const XiFontHandle& font) { (void)font; }
    // Every report field of the row shows its property again.
    virtual void Refresh();
    // The frame's right edge becomes width - 2.
    virtual void SetWidth(int32_t width);
    // Moves the row to newTop at the nesting level: controls move with the
    // row, those with a left edge indent, right edges short of the margin
    // indent too; each control cut to the row area is shown when it is whole
    // at the top, else hidden. True when a control is shown.
    virtual bool Place(int32_t newTop, bool redraw, int32_t level);
    virtual void Rebuild() {}
    // Takes every control off the window.
    virtual void Detach();
    virtual void SetTitle(const XiString& text) { (void)text; }
    virtual void UpdateTitle() {}
    // A new row of the same kind in the same window over a clone of the line;
    // not placed.
    virtual XiHandle<XiRwEditorLineImp> Clone() const = 0;

    // ---- Plain operations ----
    XiRwReportEditorWindowImp* GetWindow() const noexcept { return window_; }
    const XiHandle<XiRwReportLineImp>& GetLine() const noexcept { return line_; }
    XiRwReportImp* GetReport() const;
    // True when the control is one of the row's (same object).
    bool HasControl(const XiControlImp* control) const;
    // True when the frame, cut to the row area, keeps its top and bottom.
    bool IsFrameInView() const;
    int32_t GetRowIndex() const noexcept { return rowIndex_; }
    void SetRowIndex(int32_t index) noexcept { rowIndex_ = index; }
    int32_t GetIndent() const noexcept { return indent_; }
    int32_t GetLevel() const noexcept { return indent_ / kIndentStep; }
    XiRwFocusButtonImp* GetFocusBox() const;
    XiRectangleImp* GetFrame() const;
    int32_t GetControlCount() const noexcept { return controls_.GetCount(); }
    XiControlImp* ControlAt(int32_t index) const { return controls_.AtAs<XiControlImp>(index); }
    // The rectangle the row keeps for the control; empty for a stranger.
    XiRect GetControlRect(const XiControlImp* control) const;
    // Keeps the rectangle and moves the control there.
    void SetControlRect(XiControlImp* control, const XiRect& rect, bool redraw = true);
    // The window's interface.
    XiHandle<XiInterfaceImp> GetInterface() const;
    // The window's row area.
    XiRect GetRowArea() const;

protected:
    // Appends the control with its first rectangle (hidden, placed there);
    // the caller adds it to the interface or a form.
    void AddControl(const XiHandle<XiControlImp>& control, const XiRect& rect);
    // Takes the control out of the row's list (not off the window).
    void ForgetControl(const XiControlImp* control);
    // Moves one control as Place does; true when it ends up shown. focus is
    // the control that held the keyboard focus, or null.
    bool PlaceControl(int32_t index, int32_t dy, int32_t dx, bool redraw, XiControlImp* focus);
    // The focused control of the interface unless the interface's flag is
    // set; null when none.
    XiControlImp* NoteFocus(XiHandle<XiControlImp>& hold) const;
    // The focus check box's tool tip for the level.
    void SetLevelTip(int32_t level);
    void SetHeight(int32_t height) noexcept { height_ = height; }
    void SetTopValue(int32_t top) noexcept { top_ = top; }
    void SetIndentValue(int32_t indent) noexcept { indent_ = indent; }
    // The focus check box and frame for the row's height: (top, 0, top +
    // height + 5, indent + 20) and (top + 3, indent + 17, top + height + 2,
    // R - 2).
    void FitBoxAndFrame();
    int32_t NextControlId() const;
    // The row area's right edge.
    int32_t AreaRight() const;

private:
    int32_t rowIndex_ = 0;       // the row's place in the window's list; the window writes it
    int32_t indent_ = 0;         // pixels, 10 per nesting level
    XiHandleArray controls_{10}; // XiControlImp, in creation order: focus box, frame, the kind's
    std::vector<XiRect> rects_;  // the rectangle of each control of controls_
    int32_t top_ = 0;            // in window coordinates
    int32_t height_ = kBaseHeight;
    XiHandle<XiRwFocusButtonImp> focusBox_;
    XiHandle<XiRectangleImp> frame_;
    int32_t rowId_;                     // control id of the focus check box
    XiHandle<XiRwReportLineImp> line_;  // the line the row edits
    XiRwReportEditorWindowImp* window_; // not counted; owns the row
};
