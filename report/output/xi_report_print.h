#pragma once

#include <cstdint>

#include "core/array.h"
#include "report/doc/output_line.h"
#include "report/doc/report_consumer.h"

struct XinPrinterRecord;
struct XinWindow;

// The consumer that prints a report through the XIN print layer, onto the
// pages of a print record the caller set up (a printer or a PDF file), as
// the job "Database Report". The lines of each group are collected until
// the group ends; a group that does not fit on what is left of the page
// (the page less one inch and less what is used) starts a new page, where
// the lines of the enclosing open groups are printed again first. Only a
// group taller than a whole page is split, at the page end. Every page gets
// the page header at its top and the footer flush with its bottom; the body
// starts half an inch down, every other body line on a band of the band
// colour (none for kRwNoBand).
//
// All work happens in the constructor; the record belongs to the caller and
// outlives it. GUI thread only: the print layer's abort dialog stays
// responsive while the run goes on.
class XiRwReportPrintImp : public XiRwReportConsumerImp {
    XI_TYPE_OWN(XiRwReportPrintImp)

public:
    // The job's name in the print queue and the abort dialog.
    static constexpr const char* kJobName = "Database Report";

    // Prints the whole report and leaves it reset; the outcome is GetResult.
    XiRwReportPrintImp(const XiHandle<XiRwReportImp>& report, XinPrinterRecord* record, uint32_t bandColor);
    ~XiRwReportPrintImp() override;

    // False only when a page cannot be started or ended.
    [[nodiscard]] bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override;

    // True once the job ran to its end (the print window could be made).
    bool GetResult() const noexcept { return result_; }
    // Pages ended so far.
    int32_t GetPrintedPages() const noexcept { return printedPages_; }

private:
    // The job run through the native layer's call: window, run, destroy.
    static int32_t RunJob(int32_t unused);
    [[nodiscard]] bool Job();
    [[nodiscard]] bool StartPage();
    void Measure(XiRwOutputLineImp& line);
    void Place(XiRwOutputLineImp& line);
    // Places the unplaced pending lines in order; while a group ends
    // (splitLevel_ set) a group taller than the page continues on a new one.
    void PlaceUnplaced();
    bool NeedsSplit(const XiRwOutputLineImp& line) const;
    [[nodiscard]] bool SplitPage();
    void DropPendingFrom(uint16_t level);
    // What is left for body lines: page height less one inch less what is
    // used; negative once a group ran past the page end.
    int32_t RoomLeft() const noexcept { return int32_t{pageHeight_} - used_ - int32_t{dpiY_}; }
    [[nodiscard]] bool FitOrBreak();
    [[nodiscard]] bool FinishPage();
    [[nodiscard]] bool PrintPage();
    void DrawPage();

    XinPrinterRecord* record_;           // the caller's; not owned
    int32_t used_ = 0;                   // body height taken on the current page
    XiHandle<XiRwOutputLineImp> header_; // drawn at the top of every page
    XiHandle<XiRwOutputLineImp> footer_; // drawn at the bottom of every page
    XiHandleArray pending_{100};         // detail lines of the open groups, in order received
    XiHandleArray page_{100};            // lines laid on the current page, top to bottom
    XinWindow* printWindow_ = nullptr;   // the job's window; replaced on each page start
    bool pageStarted_ = false;           // a page is open on the record
    bool result_ = false;                // the job ran
    uint16_t pageHeight_ = 0;            // printable height, device pixels
    uint16_t pageWidth_ = 0;             // printable width
    uint16_t dpiX_ = 0;                  // horizontal pixels per inch
    uint16_t dpiY_ = 0;                  // vertical pixels per inch
    uint32_t bandColor_;                 // behind body lines 1, 3, 5 ...; kRwNoBand: none
    int32_t printedPages_ = 0;
    int32_t splitLevel_ = -1;  // level of the group being placed; -1: none
    int32_t repeated_ = 0;     // enclosing lines repeated at the top of this page
    bool splitFailed_ = false; // a split page could not be printed
};
