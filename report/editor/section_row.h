#pragma once

#include "report/editor/editor_row.h"

class XiFormImp;
class XiRwCheckBoxImp;
class XiRwFieldImp;
class XiTextImp;

// The row of an Open Section line: "Nested", the required children and the
// filter on two text lines, 60 pixels high.
//
// Geometry (R the row area's right): title 8,23,28,130; Nested 8,130,28,230;
// required-children label 8,230,28,350 and field from 350 to R - 8; filter
// label 35,23,55,70 and field from 70 to R - 8; focus box 0,0,65,20; frame
// 3,17,62,R - 2. The fields keep their right edge at the margin.
class XiRwEditorLineSectionOpenImp : public XiRwEditorLineImp {
    XI_TYPE_OWN(XiRwEditorLineSectionOpenImp)

public:
    static constexpr int32_t kHeight = 60;

    XiRwEditorLineSectionOpenImp(XiRwReportEditorWindowImp* window, const XiHandle<XiRwReportLineImp>& line);
    ~XiRwEditorLineSectionOpenImp() override;

    XiString GetName() const override { return XiString("Open Section"); }
    // The base, then the required-children field takes the focus when asked.
    void SetCurrent(bool current, XiRwRowFocus focus) override;
    // The row becomes current; a click on Nested flips the line's flag and
    // the box, and marks the report modified.
    void OnControlEvent(XiControlImp* control) override;
    // The base, then both fields end at width - 8.
    void SetWidth(int32_t width) override;
    XiHandle<XiRwEditorLineImp> Clone() const override;
    // The base, then the form of the fields goes too, so that nothing of the
    // row stays on the window.
    void Detach() override;

    XiRwCheckBoxImp* GetNestedBox() const;
    XiRwFieldImp* GetRequiredChildrenField() const;
    XiRwFieldImp* GetFilterField() const;
    XiTextImp* GetFilterLabel() const;

private:
    XiHandle<XiFormImp> form_; // holds the two fields; not in the row's controls
    XiHandle<XiRwFieldImp> requiredChildrenField_;
    XiHandle<XiTextImp> requiredChildrenLabel_;
    XiHandle<XiTextImp> titleLabel_;
    XiHandle<XiRwFieldImp> filterField_;
    XiHandle<XiTextImp> filterLabel_;
    XiHandle<XiRwCheckBoxImp> nestedBox_;
};
