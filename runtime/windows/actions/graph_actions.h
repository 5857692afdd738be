#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiCvGraphImp;
class XiResourceImp;
struct XinPrinterRecord;

// Type codes of the statements on a graph control of the running window.
constexpr XiResKeywordId kXiKwGraphPrintToPdf = 2998;
constexpr XiResKeywordId kXiKwGraphPrintToFile = 3095;
constexpr XiResKeywordId kXiKwGraphPrint = 3568;
constexpr XiResKeywordId kXiKwGraphZoom = 3571;
// The title of every graph print job.
inline constexpr const char* kXiGraphPrintTitle = "Graph";

// The graph statements find their graph once, when bound: the control of
// their graph id (3004) in the interface of the binding context, when it is
// a graph. The graph is not counted: it belongs to the same window as the
// statement. A clone keeps the arguments and must be bound again. Every
// Execute goes on (status 0); failures are reported as notes.

// Prints the graph on a printer: the printer name (3936), copies (3579),
// orientation (3482, 2 is landscape) and whether the print dialog shows
// (3178) are expressions; the graph goes into the page's rectangle whose
// edges 1513-1516 give (a bottom or right below 1 counts from the page's
// edge).
class XiCvActionPrintGraphImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionPrintGraphImp)

public:
    explicit XiCvActionPrintGraphImp(XiResourceImp& reader);
    XiCvActionPrintGraphImp(const XiCvActionPrintGraphImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

    XiCvGraphImp* GetGraph() const noexcept { return graph_; }

protected:
    // Only the members: the PDF statement reads its node itself.
    struct NoRead {};
    explicit XiCvActionPrintGraphImp(NoRead) {}
    // One property of the print statement; false for an id it does not take.
    bool ReadProperty(XiResourceImp& reader);
    // The print job titled "Graph" on the record, page by page; a page that
    // does not start ends the job with a report.
    void PrintOn(XinPrinterRecord* record);

private:
    ActionExpression printer_;      // 3936
    ActionExpression copies_;       // 3579
    ActionExpression orientation_;  // 3482
    ActionExpression dialog_;       // 3178
    int32_t graphId_ = -1;          // 3004
    int32_t top_ = 0;               // 1513
    int32_t left_ = 0;              // 1514
    int32_t bottom_ = 0;            // 1515; below 1: from the page's bottom
    int32_t right_ = 0;             // 1516; below 1: from the page's right
    XiCvGraphImp* graph_ = nullptr; // found by Bind; not counted
};

// Sets the graph's zoom step for 25, 50, 100, 200 or 400 percent (3570); any
// other percent is reported when read and does nothing.
class XiCvActionZoomGraphImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionZoomGraphImp)

public:
    explicit XiCvActionZoomGraphImp(XiResourceImp& reader);
    XiCvActionZoomGraphImp(const XiCvActionZoomGraphImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

    int32_t GetPercent() const noexcept { return percent_; }

private:
    int32_t graphId_ = -1;
    int32_t percent_ = 100;
    XiCvGraphImp* graph_ = nullptr;
};

// Saves the graph's area without its scroll bar as a picture file (3058):
// a BMP file when the name contains ".bmp" in any case, else in the format
// of its extension. The edges 1513-1516 are kept but not used. A failed
// save is reported.
class XiCvActionGraphPrintToFileImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionGraphPrintToFileImp)

public:
    explicit XiCvActionGraphPrintToFileImp(XiResourceImp& reader);
    XiCvActionGraphPrintToFileImp(const XiCvActionGraphPrintToFileImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

private:
    int32_t graphId_ = -1;
    int32_t edges_[4] = {0, 0, 0, 0}; // 1513-1516
    ActionExpression file_;           // 3058
    XiCvGraphImp* graph_ = nullptr;
};

// Prints the graph into a PDF file (3058) as the print statement prints it;
// its printer name, copies, orientation and dialog are not used. Without a
// PDF record: message 782 with the error code, or 781, code 106.
class XiCvActionGraphPrintToPDFImp : public XiCvActionPrintGraphImp {
    XI_TYPE_KIND(XiCvActionGraphPrintToPDFImp, XiCvActionPrintGraphImp)

public:
    explicit XiCvActionGraphPrintToPDFImp(XiResourceImp& reader);
    XiCvActionGraphPrintToPDFImp(const XiCvActionGraphPrintToPDFImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

private:
    ActionExpression file_; // 3058
};

// Registers the four statements under their type codes.
[[nodiscard]] bool RegisterGraphStatements();
