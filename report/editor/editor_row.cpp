/*
 * Holds the shared machinery of an editor row: a list of controls, a parallel list of the
 * rectangles the row wants them at, and the arithmetic that moves both together. The constructor
 * makes the focus box and the frame hidden, and the kinds append their controls behind them
 * through AddControl. Place then turns a new top and nesting level into two distances, and
 * PlaceControl applies these to one control at a time, showing or hiding it by where it lands. Two
 * free functions serve the editor as well: one walks the table names of a report, the other writes
 * a rectangle into a control whether or not it has been created.
 */
#include "report/editor/editor_row.h"

#include <cassert>

#include "db/core/database.h"
#include "db/core/table.h"
#include "report/doc/line_group.h"
#include "report/doc/report.h"
#include "report/doc/report_line.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "xi/classes/interface.h"
#include "xi/controls/rect_frame.h"
#include "xi/lib/xi_obj.h"

namespace {

// The frame's style: a sunken line around the row.
constexpr int32_t kFrameStyle = 2;

// Compares the edges for equality only: no height or no width makes the rectangle empty, whatever
// its position.
bool IsEmptyRect(const XiRect& r) {
    return r.top == r.bottom || r.left == r.right;
}

} // namespace

// The current database is recognised by object, not by name. With Sales current, its table Orders
// is visited as "Orders" and the table Orders of Stock as "Stock.Orders". Without a current
// database each name carries its database.
void XiRwVisitTableNames(const XiRwReportImp& report, const std::function<void(const XiString&)>& visit) {
    XiHandle<XiDbDatabaseImp> current;
    report.GetCurrentDatabase(current);
    for (int32_t d = 0; d < report.GetDatabaseCount(); ++d) {
        XiHandle<XiDbDatabaseImp> database;
        report.GetDatabaseAt(database, d);
        if (database.IsEmpty() || database->IsHidden())
            continue;
        for (int32_t t = 0; t < database->Tables().GetCount(); ++t) {
            const XiDbTableImp* table = database->Tables().At(t);
            if (!table || table->IsHidden())
                continue;
            XiString name;
            if (database.Get() != current.Get()) {
                name = database->GetName();
                name.Append(XiString("."));
            }
            name.Append(table->GetName());
            visit(name);
        }
    }
}

// Before creation the redraw flag has no effect, and a control without a definition is left as it
// is.
void XiRwApplyRect(XiControlImp& control, const XiRect& rect, bool redraw) {
    if (control.IsCreated()) {
        control.SetRect(rect, redraw);
        return;
    }
    XiObjDef* def = control.GetDefinition();
    if (!def || !def->type_def)
        return;
    // The type tag decides which structure type_def points to, so the cast must match its case. A
    // control type added to the rows needs a case here, or its rectangle is dropped until the
    // control is created.
    switch (def->type) {
    case XIT_BTN:
        static_cast<XiBtnDef*>(def->type_def)->pixel_rect = rect;
        break;
    case XIT_FIELD:
        static_cast<XiFieldDef*>(def->type_def)->pixel_rect = rect;
        break;
    case XIT_RECT:
        static_cast<XiRectDef*>(def->type_def)->pixel_rect = rect;
        break;
    case XIT_TEXT:
        static_cast<XiTextDef*>(def->type_def)->pixel_rect = rect;
        break;
    case XIT_SELF_DRAWN:
        static_cast<XiSelfDrawnDef*>(def->type_def)->pixel_rect = rect;
        break;
    default: // forms and containers take their place from their children
        break;
    }
}

// Metrics of 2, 11 and 3 give a height of 22. If even the default font is missing, the metrics
// stay 0 and the answer is 6.
int32_t XiRwFieldLineHeight(const XiFontHandle& font) {
    XiFontHandle used = font;
    if (used.IsEmpty())
        XiFontGetDefault(used);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (used.IsSet())
        used->GetMetrics(&leading, &ascent, &descent);
    // A framed field keeps 3 pixels above and below its line.
    return leading + ascent + descent + 6;
}

XiRwEditorLineImp::XiRwEditorLineImp(XiRwReportEditorWindowImp* window,
                                     const XiHandle<XiRwReportLineImp>& line)
    : line_(line), window_(window) {
    assert(window_);
    rowId_ = NextControlId();
    IncRef(); // the controls take handles of the row while it is made
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    focusBox_ = XiMake<XiRwFocusButtonImp>(rowId_, this);
    // The focus box must come first and the frame second, as the kinds append after them. Both
    // rectangles equal what FitBoxAndFrame computes for top 0, indent 0 and the base height of 30:
    // a bottom of 35 for the box and of 32 for the frame.
    AddControl(focusBox_, XiRwRect(0, 0, 35, 20));
    frame_ = XiMake<XiRectangleImp>(NextControlId(), XiRwRect(0, 20, 30, 400));
    frame_->SetStyle(kFrameStyle);
    AddControl(frame_, XiRwRect(3, 17, 32, AreaRight() - 2));
    if (itf.IsSet()) {
        itf->AddChild(focusBox_);
        itf->AddChild(frame_);
    }
    DecRef();
}

XiRwEditorLineImp::~XiRwEditorLineImp() = default;

XiRwReportImp* XiRwEditorLineImp::GetReport() const {
    return line_.IsSet() ? line_->GetReport() : nullptr;
}

XiRwFocusButtonImp* XiRwEditorLineImp::GetFocusBox() const {
    return focusBox_.Get();
}

XiRectangleImp* XiRwEditorLineImp::GetFrame() const {
    return frame_.Get();
}

XiHandle<XiInterfaceImp> XiRwEditorLineImp::GetInterface() const {
    return window_ ? window_->GetInterface() : XiHandle<XiInterfaceImp>();
}

XiRect XiRwEditorLineImp::GetRowArea() const {
    return window_ ? window_->GetRowArea() : XiRect{};
}

int32_t XiRwEditorLineImp::AreaRight() const {
    return GetRowArea().right;
}

int32_t XiRwEditorLineImp::NextControlId() const {
    return window_->NextControlId();
}

// The control starts hidden, so it appears only once Place has found it inside the row area.
// Control and rectangle are appended together because the other methods use one index for both
// lists.
void XiRwEditorLineImp::AddControl(const XiHandle<XiControlImp>& control, const XiRect& rect) {
    assert(control.IsSet());
    control->SetShown(false);
    XiRwApplyRect(*control, rect, false);
    controls_.Append(control);
    rects_.push_back(rect);
    assert(rects_.size() == static_cast<size_t>(controls_.GetCount()));
}

// Erases the same index from both lists to keep them parallel; a control that is not in the row
// changes nothing. The row's handle goes with the entry, so a caller that still needs the control
// must hold its own.
void XiRwEditorLineImp::ForgetControl(const XiControlImp* control) {
    for (int32_t i = 0; i < controls_.GetCount(); ++i) {
        if (controls_.At(i).Get() == control) {
            controls_.RemoveAt(i);
            rects_.erase(rects_.begin() + i);
            assert(rects_.size() == static_cast<size_t>(controls_.GetCount()));
            return;
        }
    }
}

bool XiRwEditorLineImp::HasControl(const XiControlImp* control) const {
    for (int32_t i = 0; i < controls_.GetCount(); ++i)
        if (controls_.At(i).Get() == control)
            return true;
    return false;
}

XiRect XiRwEditorLineImp::GetControlRect(const XiControlImp* control) const {
    for (int32_t i = 0; i < controls_.GetCount(); ++i)
        if (controls_.At(i).Get() == control)
            return rects_[static_cast<size_t>(i)];
    return XiRect{};
}

void XiRwEditorLineImp::SetControlRect(XiControlImp* control, const XiRect& rect, bool redraw) {
    for (int32_t i = 0; i < controls_.GetCount(); ++i) {
        if (controls_.At(i).Get() == control) {
            rects_[static_cast<size_t>(i)] = rect;
            XiRwApplyRect(*control, rect, redraw);
            return;
        }
    }
}

// Stricter than Place, which shows a control as soon as its top is inside the area: here a frame
// cut off at the bottom is not in view either.
bool XiRwEditorLineImp::IsFrameInView() const {
    const XiRect frame = GetControlRect(frame_.Get());
    const XiRect cut = frame.Intersect(GetRowArea());
    return !IsEmptyRect(cut) && cut.top == frame.top && cut.bottom == frame.bottom;
}

void XiRwEditorLineImp::SetCurrent(bool current, XiRwRowFocus focus) {
    (void)focus;
    focusBox_->SetChecked(current);
}

void XiRwEditorLineImp::Refresh() {
    for (int32_t i = 0; i < controls_.GetCount(); ++i) {
        XiControlImp* control = ControlAt(i);
        if (control->IsKindOf(XiRwFieldImp::StaticTypeId()))
            static_cast<XiRwFieldImp*>(control)->Reload();
    }
}

void XiRwEditorLineImp::SetWidth(int32_t width) {
    XiRect frame = GetControlRect(frame_.Get());
    frame.right = width - 2;
    SetControlRect(frame_.Get(), frame, true);
}

// The returned pointer is kept alive by hold alone, so the caller must keep hold for as long as it
// uses the pointer.
XiControlImp* XiRwEditorLineImp::NoteFocus(XiHandle<XiControlImp>& hold) const {
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    hold.Reset();
    if (itf.IsSet() && !itf->IsFlagSet())
        itf->GetFocusControl(hold);
    return hold.Get();
}

// Moves the kept rectangle by the two distances, then shows or hides the control by the result. A
// focused control gives up the focus before it moves and gets it back only if it ends up shown.
bool XiRwEditorLineImp::PlaceControl(int32_t index, int32_t dy, int32_t dx, bool redraw,
                                     XiControlImp* focus) {
    assert(index >= 0 && index < controls_.GetCount());
    XiControlImp* control = ControlAt(index);
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    if (control == focus && itf.IsSet())
        (void)itf->MoveFocus(0);
    // With the area's right edge at 600 the limit is 592. A field ending at 500 moves to 510 for
    // one more level, while the frame, which ends at 598, keeps its right edge.
    const int32_t limit = AreaRight() - kRightMargin;
    XiRect r = rects_[static_cast<size_t>(index)];
    r.top += dy;
    r.bottom += dy;
    // A left edge of 0 marks the focus box: it stays at the window's edge and only its right edge
    // moves, so the box widens with the indent.
    if (r.left != 0)
        r.left += dx;
    if (r.right < limit)
        r.right += dx;
    const XiRect cut = r.Intersect(GetRowArea());
    // Stored for hidden controls too, since the next move is again a distance from this rectangle;
    // skipping it would leave the control displaced when it scrolls back.
    rects_[static_cast<size_t>(index)] = r;
    XiRwApplyRect(*control, r, redraw);
    if (IsEmptyRect(cut) || cut.top != r.top) {
        if (control->IsShownItself())
            control->SetShown(false);
        return false;
    }
    if (!control->IsShownItself())
        control->SetShown(true);
    if (control == focus)
        (void)control->MoveFocus(0);
    return true;
}

void XiRwEditorLineImp::SetLevelTip(int32_t level) {
    XiString tip;
    tip.Format("Nesting level %d", level);
    focusBox_->SetToolTip(tip);
}

// Controls are moved by differences, so dx and dy must be taken from the old indent_ and top_
// before these are overwritten. A row at indent 10 placed at level 2 gets dx 10.
bool XiRwEditorLineImp::Place(int32_t newTop, bool redraw, int32_t level) {
    const int32_t dx = level * kIndentStep - indent_;
    indent_ = level * kIndentStep;
    XiHandle<XiControlImp> hold;
    XiControlImp* focus = NoteFocus(hold);
    const int32_t dy = newTop - top_;
    bool shown = false;
    // PlaceControl stands on the left of the "or" so that it runs for each control; the other way
    // round, the loop would stop moving controls after the first shown one.
    for (int32_t i = 0; i < controls_.GetCount(); ++i)
        shown = PlaceControl(i, dy, dx, redraw, focus) || shown;
    top_ = newTop;
    SetLevelTip(level);
    return shown;
}

// Reads top_, height_ and indent_, so a kind that changes its height has to set it before calling
// this.
void XiRwEditorLineImp::FitBoxAndFrame() {
    SetControlRect(focusBox_.Get(), XiRwRect(top_, 0, top_ + height_ + 5, indent_ + 20), true);
    SetControlRect(frame_.Get(), XiRwRect(top_ + 3, indent_ + 17, top_ + height_ + 2, AreaRight() - 2), true);
}

void XiRwEditorLineImp::Detach() {
    // Removing gives back the interface's reference; the row's own keeps
    // each control alive until the row goes.
    for (int32_t i = 0; i < controls_.GetCount(); ++i)
        ControlAt(i)->Remove();
}
