#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiDbViewListImp;

// The statements that run a report file: Print, Preview, Export (as text),
// WritePDF, and Design, which opens the report designer. Each loads the
// file into a new report over the views it names and outputs it by mode;
// failures are shown by the report and the statement always goes on.

// Print: the report on a printer (3936, the default printer without it),
// with copies (3579) and, when 3178 is given and not 0, the print dialog
// first. Paper width and height (3224, 3225), when both are above 0, set a
// custom paper size in inches.
class XiRwActionPrintImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionPrintImp)

public:
    explicit XiRwActionPrintImp(XiResourceImp& reader);
    XiRwActionPrintImp(const XiRwActionPrintImp& other) = default;
    ~XiRwActionPrintImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionPrintImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression reportFile;
    ViewListReference views;
    ActionExpression unused3452;
    ActionExpression printerName;
    ActionExpression paperWidth;
    ActionExpression paperHeight;
    ActionExpression copies;
    ActionExpression orientation;
    ActionExpression showDialog;
    ActionExpression unused3100;

protected:
    XiRwActionPrintImp() = default;
    // Takes one property of the print family; false when it is none.
    bool ReadPrintProperty(XiResourceImp& reader);
    // The report on the resolved views, or empty when no file is given.
    XiHandle<class XiRwReportImp> MakeReport() const;
    XiString ReportFileName(const XiHandle<XiResVariableContextImp>& context);
    XiHandle<XiDbViewListImp> viewList_;
};

// Preview: the report in the preview dialog.
class XiRwActionPreviewImp : public XiRwActionPrintImp {
    XI_TYPE_OWN(XiRwActionPreviewImp)

public:
    explicit XiRwActionPreviewImp(XiResourceImp& reader) : XiRwActionPrintImp(reader) {}
    XiRwActionPreviewImp(const XiRwActionPreviewImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionPreviewImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Export: the report as fixed-width text into the file (3993); without it
// the export asks for one.
class XiRwActionExportImp : public XiRwActionPrintImp {
    XI_TYPE_OWN(XiRwActionExportImp)

public:
    explicit XiRwActionExportImp(XiResourceImp& reader);
    XiRwActionExportImp(const XiRwActionExportImp& other) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionExportImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression outputFile;
};

// WritePDF: the report as a PDF file (3993), asked for when 3080 is set;
// a constant orientation of "LANDSCAPE" (any case) or 2 turns the page.
// Answers true when the file was written whole; false when nothing was
// (no report, a cancelled dialog, a report that does not run, a file that
// cannot be opened or is cut short). Without a file it answers whether the
// report was printed.
class XiRwActionWritePDFImp : public XiRwActionPrintImp {
    XI_TYPE_OWN(XiRwActionWritePDFImp)

public:
    explicit XiRwActionWritePDFImp(XiResourceImp& reader);
    XiRwActionWritePDFImp(const XiRwActionWritePDFImp& other) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionWritePDFImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression outputFile;
    uint8_t promptForFile = 0;
};

// Design: opens the report designer's window, without waiting for it.
class XiRwActionDesignImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionDesignImp)

public:
    XiRwActionDesignImp() = default;
    XiRwActionDesignImp(const XiRwActionDesignImp& other) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionDesignImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// Registers the five statements under their type codes.
[[nodiscard]] bool XiRwRegisterReportActions();
