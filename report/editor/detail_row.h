#pragma once

#include "core/array.h"
#include "report/editor/editor_row.h"

class XiFormImp;
class XiRwButtonDetailImp;
class XiRwFieldImp;
class XiRwReportDetailImp;
class XiRwRulerImp;
class XiTextImp;

// The row of a Detail line (page header, page footer or detail): the kind's
// name, "<< New", "New >>" and "Delete", a position text and a ruler above
// one report field per column, side by side in proportion to the widths or,
// with the report's stacked layout, one under another. The fields are made
// anew whenever the columns, the font, the width or the indent change.
//
// Fixed geometry (R the row area's right): kind 8,23,28,100; the buttons
// 5,100,35,170 / 5,170,35,240 / 5,240,35,310; position text 8,350,23,400;
// ruler 35,23,60,R - 8. The fields start 60 pixels below the row's top.
class XiRwEditorLineDetailImp : public XiRwEditorLineImp {
    XI_TYPE_OWN(XiRwEditorLineDetailImp)

public:
    static constexpr int32_t kInitialHeight = 80;
    static constexpr int32_t kFieldsTop = 60;
    static constexpr int32_t kFieldLength = 32000;

    XiRwEditorLineDetailImp(XiRwReportEditorWindowImp* window, const XiHandle<XiRwReportLineImp>& line);
    ~XiRwEditorLineDetailImp() override;

    // The kind label's text.
    XiString GetName() const override;
    bool IsExpressionControl(const XiControlImp* control) const override {
        (void)control;
        return true;
    }
    // The base, then the first column field takes the focus when asked.
    void SetCurrent(bool current, XiRwRowFocus focus) override;
    // "<< New", "New >>" and "Delete" on the focused column.
    void OnControlEvent(XiControlImp* control) override;
    // With a column field focused: the whole line takes the font.
    void SetFont(const XiFontHandle& font) override;
    void Refresh() override { RebuildColumns(false); }
    void SetWidth(int32_t width) override;
    // A change of level lays the column fields out anew at the new indent.
    bool Place(int32_t newTop, bool redraw, int32_t level) override;
    void Rebuild() override { RebuildColumns(true); }
    XiHandle<XiRwEditorLineImp> Clone() const override;
    // The base, then the form of the fields goes too, so that nothing of the
    // row stays on the window.
    void Detach() override;

    // The field of the column takes the focus; nothing outside the fields.
    void FocusColumn(int32_t index);
    // Makes the column fields anew. Unless keepShown, a field outside the
    // row area (or of a row never placed) stays hidden.
    void RebuildColumns(bool keepShown);

    XiRwReportDetailImp& GetDetailLine() const;
    int32_t GetColumnFieldCount() const noexcept { return columnFields_.GetCount(); }
    XiRwFieldImp* ColumnFieldAt(int32_t index) const;
    XiRwButtonDetailImp* GetInsertBeforeButton() const;
    XiRwButtonDetailImp* GetInsertAfterButton() const;
    XiRwButtonDetailImp* GetDeleteButton() const;
    XiRwRulerImp* GetRuler() const;
    XiTextImp* GetPositionText() const;
    // The height of a column field plus 10, fixed by the last rebuild.
    int32_t GetPitch() const noexcept { return pitch_; }

private:
    // The index of the focused column field of this row, -1 when none.
    int32_t FocusedColumn() const;
    // Places field i side by side; false when it is the last one laid out.
    bool SideBySide(int32_t i, int32_t& x, double scale, int32_t& sum, XiRect& rect) const;
    // The fixed controls of Place at a new level.
    bool PlaceFixed(int32_t newTop, bool redraw, int32_t level);
    void InsertColumn(bool after);
    void DeleteColumn();

    XiHandle<XiTextImp> kindLabel_;
    XiHandle<XiRwButtonDetailImp> insertBeforeButton_;
    XiHandle<XiRwButtonDetailImp> insertAfterButton_;
    XiHandle<XiRwButtonDetailImp> deleteButton_;
    XiHandle<XiTextImp> positionText_;
    XiHandle<XiRwRulerImp> ruler_;
    XiHandle<XiFormImp> form_;       // holds the column fields; a new one at every rebuild
    XiHandleArray columnFields_{10}; // XiRwFieldImp, in column order
    int32_t pitch_ = 0;
    int32_t fixedCount_ = 0; // controls before the column fields
};
