#pragma once

#include <cstdint>

#include "actions/util/statement_class.h"
#include "core/string.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The statements that print files, ask for the printer settings and move
// bitmaps between image files and Binary variables (packed device-
// independent bitmaps: header, colour table, pixel rows).

// PrintFile: prints the text file of the node's value on the current
// printer; whether every page printed (Boolean).
class XiCvActionPrintFileImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionPrintFileImp)
    UTIL_STATEMENT(XiCvActionPrintFileImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_; // the node's own value
};

// FilePrintRaw: sends the file of the node's value unchanged to a printer
// queue, chosen by the user in the print dialog (a cancelled dialog counts
// as success); whether it was sent (Boolean). A queue that takes no raw
// data is reported (106, message 753).
class XiCvActionFilePrintRawImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFilePrintRawImp)

public:
    explicit XiCvActionFilePrintRawImp(XiResourceImp& reader);
    XiCvActionFilePrintRawImp(const XiCvActionFilePrintRawImp& other) = default;
    ~XiCvActionFilePrintRawImp() override = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFilePrintRawImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The queue to print to; empty: the user chooses.
    virtual void GetPrinterName(const XiHandle<XiResVariableContextImp>& context, XiString& out);

protected:
    struct WithArguments {}; // the derived form reads its own properties
    explicit XiCvActionFilePrintRawImp(WithArguments) {}

    ActionExpression path_; // the node's own value, or 3058
};

// FilePrintRawEx: as FilePrintRaw, to the queue named by 3936 (without a
// dialog) when it is given.
class XiCvActionFilePrintRawExImp : public XiCvActionFilePrintRawImp {
    XI_TYPE_KIND(XiCvActionFilePrintRawExImp, XiCvActionFilePrintRawImp)

public:
    explicit XiCvActionFilePrintRawExImp(XiResourceImp& reader);
    XiCvActionFilePrintRawExImp(const XiCvActionFilePrintRawExImp& other) = default;
    ~XiCvActionFilePrintRawExImp() override = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFilePrintRawExImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
    void GetPrinterName(const XiHandle<XiResVariableContextImp>& context, XiString& out) override;

private:
    ActionExpression printer_; // 3936
};

// PrinterGet: opens the print dialog with the printer (3086), orientation
// (3482: 2 landscape, 1 portrait) and copies (3579) of the variables; once
// confirmed the chosen settings go back into them and the result is true.
// A cancelled dialog leaves them and answers false.
class XiCvActionPrinterGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionPrinterGetImp)
    UTIL_STATEMENT(XiCvActionPrinterGetImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression printer_;     // 3086: in and out
    ActionExpression orientation_; // 3482: in and out
    ActionExpression copies_;      // 3579: in and out
};

// BitmapSave: writes the bitmap of 3452 into the image file 3058 (a .BMP
// file with the resolution 3989 in its header, another extension in its
// own format), scaled down in proportion to fit the largest width 3984 and
// height 3985 (a limit of 0 or below counts as none). A bitmap variable
// that is not Binary is refused when bound (101, message 3264); a value
// that holds no complete bitmap saves nothing.
class XiCvActionBitmapSaveImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionBitmapSaveImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionBitmapSaveImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_;       // 3058
    ActionExpression bitmap_;     // 3452
    ActionExpression maxWidth_;   // 3984
    ActionExpression maxHeight_;  // 3985
    ActionExpression resolution_; // 3989: dots per inch
};

// BitmapLoad: reads the image file 3058 into the Binary variable 3452 as a
// packed bitmap; a file that does not load makes the variable null.
class XiCvActionBitmapLoadImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionBitmapLoadImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionBitmapLoadImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_;   // 3058
    ActionExpression bitmap_; // 3452
};

// The size a bitmap of width by height is scaled down to, keeping its
// proportions, to fit the largest width and height (each 0 or below: no
// limit); the bitmap's own size when it fits.
struct XiBitmapSize {
    int16_t width;
    int16_t height;
};
XiBitmapSize XiBitmapFitSize(int16_t width, int16_t height, int16_t maxWidth, int16_t maxHeight);
