#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiInterfaceImp;
class XiPrintImp;
struct XinPrintSetup;

// Print: prints one of the calling window's print layouts on a printer.
// The layout is the window's first one, the one of a name (3024) or of a
// name computed at run time (3877), or the window's own (3005). Printer
// name (cut to 255 characters), copies, orientation (2: landscape) and the
// print dialog switch go into a printer set-up made for one execution.
// The two option arguments set the layout's visible-columns-only (3318)
// and loaded-rows-only (3317) flags, which keep the last values set.
// Always goes on (status 0); failures are reported and nothing is printed.
//
// The three other print statements share all of it and differ only in
// Output, the step that hands the layout to its output.
class XiCvActionPrintImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionPrintImp)

public:
    explicit XiCvActionPrintImp(XiResourceImp& reader);
    XiCvActionPrintImp(const XiCvActionPrintImp& other) = default;
    ~XiCvActionPrintImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrintImp>(*this); }
    // Hands the layout to the printer with the set-up of this execution.
    virtual void Output(const XiHandle<XiInterfaceImp>& window,
                        const XiHandle<XiResVariableContextImp>& context);
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    XiHandle<XiPrintImp> layout; // set when bound, replaced at run time
    XiString layoutName;
    ActionExpression layoutNameExpression;
    ActionExpression printerName;
    ActionExpression copies;
    ActionExpression orientation;
    ActionExpression showDialog;
    XiError namePosition; // where the layout name was written
    ActionExpression option4;
    ActionExpression option5;
    uint8_t windowLayout = 0;
    XiResErrorReference windowLayoutPosition;
    // The printer set-up of the running execution; null between executions.
    XinPrintSetup* printRecord = nullptr;

protected:
    // The derived readers hand every property they do not take here.
    XiCvActionPrintImp() = default;
    // Takes one property of the print statements; false when it is none.
    bool ReadPrintProperty(XiResourceImp& reader);
};

// PrintPreview: the layout in the print preview window (the set-up is
// made but the preview does not use it).
class XiCvActionPrintPreviewImp : public XiCvActionPrintImp {
    XI_TYPE_OWN(XiCvActionPrintPreviewImp)

public:
    explicit XiCvActionPrintPreviewImp(XiResourceImp& reader) : XiCvActionPrintImp(reader) {}
    XiCvActionPrintPreviewImp(const XiCvActionPrintPreviewImp& other) = default;
    ~XiCvActionPrintPreviewImp() override = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrintPreviewImp>(*this); }
    void Output(const XiHandle<XiInterfaceImp>& window,
                const XiHandle<XiResVariableContextImp>& context) override;
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// The two statements that write the layout into a file (3058): an empty
// file name is reported (3068) at the argument and nothing is written. The
// errors of the output are collected and passed on together.
class XiCvActionPrintToFileBase : public XiCvActionPrintImp {
public:
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    void Output(const XiHandle<XiInterfaceImp>& window,
                const XiHandle<XiResVariableContextImp>& context) override;

    ActionExpression fileName;

protected:
    explicit XiCvActionPrintToFileBase(XiResourceImp& reader);
    XiCvActionPrintToFileBase(const XiCvActionPrintToFileBase& other) = default;
    // Writes the layout into the file.
    virtual void Write(XiPrintImp& layout, const XiHandle<XiInterfaceImp>& window, const XiString& file) = 0;
};

// PrintToDisk: the layout's list as comma-separated text.
class XiCvActionPrintToDiskImp : public XiCvActionPrintToFileBase {
    XI_TYPE_OWN(XiCvActionPrintToDiskImp)

public:
    explicit XiCvActionPrintToDiskImp(XiResourceImp& reader) : XiCvActionPrintToFileBase(reader) {}
    XiCvActionPrintToDiskImp(const XiCvActionPrintToDiskImp& other) = default;
    ~XiCvActionPrintToDiskImp() override = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrintToDiskImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

protected:
    void Write(XiPrintImp& layout, const XiHandle<XiInterfaceImp>& window, const XiString& file) override;
};

// PrintToPDF: the printed pages as a PDF file.
class XiCvActionPrintToPDFImp : public XiCvActionPrintToFileBase {
    XI_TYPE_OWN(XiCvActionPrintToPDFImp)

public:
    explicit XiCvActionPrintToPDFImp(XiResourceImp& reader) : XiCvActionPrintToFileBase(reader) {}
    XiCvActionPrintToPDFImp(const XiCvActionPrintToPDFImp& other) = default;
    ~XiCvActionPrintToPDFImp() override = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrintToPDFImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

protected:
    void Write(XiPrintImp& layout, const XiHandle<XiInterfaceImp>& window, const XiString& file) override;
};

// PDFPrinterSetup: tells the PDF printer's driver the file (3058) and the
// orientation (3482, 2: landscape) of the next printout, or, with 3083,
// takes its file setting away again. Nothing is printed or written; a
// driver that cannot be used is noted (106, 3280). Always goes on.
class XiCvActionPDFPrinterSetupImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionPDFPrinterSetupImp)

public:
    explicit XiCvActionPDFPrinterSetupImp(XiResourceImp& reader);
    XiCvActionPDFPrinterSetupImp(const XiCvActionPDFPrinterSetupImp& other) = default;
    ~XiCvActionPDFPrinterSetupImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPDFPrinterSetupImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression outputFile;
    ActionExpression orientation;
    uint8_t reset = 0; // set by the mere presence of 3083
};
