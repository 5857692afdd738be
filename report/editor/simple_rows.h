#pragma once

#include "report/editor/editor_row.h"

class XiTextImp;

// The row of a line without properties (Report Start, Report End, Page
// Break, Clear Headers): one label showing the row's title.
class XiRwEditorLineSimpleImp : public XiRwEditorLineImp {
    XI_TYPE_OWN(XiRwEditorLineSimpleImp)

public:
    XiRwEditorLineSimpleImp(XiRwReportEditorWindowImp* window, const XiString& title,
                            const XiHandle<XiRwReportLineImp>& line);
    ~XiRwEditorLineSimpleImp() override;

    XiString GetTitle() const override { return title_; }
    // The label's current text.
    XiString GetName() const override;
    void SetTitle(const XiString& text) override;
    XiHandle<XiRwEditorLineImp> Clone() const override;

    XiTextImp* GetLabel() const;

private:
    XiHandle<XiTextImp> label_;
    XiString title_; // kept apart from the label so that a clone starts with it
};

// The row of a Query Close line: its title names the block it closes, or
// flags a close that closes nothing.
class XiRwEditorLineCloseImp : public XiRwEditorLineSimpleImp {
    XI_TYPE_OWN(XiRwEditorLineCloseImp)

public:
    XiRwEditorLineCloseImp(XiRwReportEditorWindowImp* window, const XiString& title,
                           const XiHandle<XiRwReportLineImp>& line);

    XiString GetName() const override { return XiString("Close Query/Section"); }
    // "Close Query (name)", "Close Section" or "Extra Close Query/Section"
    // by the line this close line closes.
    void UpdateTitle() override;
    XiHandle<XiRwEditorLineImp> Clone() const override;
};
