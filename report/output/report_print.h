#pragma once

#include <QMetaType>
#include <QPainter>
#include <QRectF>

#include "core/array.h"
#include "platform/gdi/kept_glyphs.h"
#include "report/doc/output_line.h"
#include "report/doc/report_consumer.h"
#include "report/output/qt_print_maker.h"

class QPrinter;
class QTreeView;

// The consumer that lays a report's output lines out on the pages of a Qt
// printer and paints them: printing or a PDF file, as the caller set the
// printer up. Lines are collected per nesting level; a group that does not
// fit on what is left of the page moves to a new page, where the lines of
// the enclosing open groups are repeated first; a group taller than a whole
// page is split at the page end. The page header tops every page and the
// footer follows its last line. Pages outside the printer's page range are
// left out; a report run drops the detail lines its expand level hides.
//
// All work happens in the constructor; the printer belongs to the caller
// and outlives it.
class RWReportPrintImp : public XiRwReportConsumerImp {
    XI_TYPE_KIND(RWReportPrintImp, XiRwReportConsumerImp)

public:
    // Runs the report into the printer and leaves it reset.
    RWReportPrintImp(const XiHandle<XiRwReportImp>& report, QPrinter* printer);
    // Prints the rows the preview view shows (its model's items hold the
    // output lines in the edit role); the report is not run again.
    RWReportPrintImp(const XiHandle<XiRwReportImp>& report, QPrinter* printer, QTreeView* previewView);
    ~RWReportPrintImp() override;

    [[nodiscard]] bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override;

    // The pages painted so far.
    int32_t GetPaintedPages() const noexcept { return paintedPages_; }
    // Whether the output was made: false when nothing was painted (not
    // prepared, the painter did not begin) or when the printer did not take
    // it whole (XiRwPrinterOutputWritten).
    bool IsWritten() const noexcept { return written_; }

private:
    // Orientation, margins, page rectangle, the painter; false when not
    // prepared or the painter cannot begin.
    bool SetUp(bool fullPage);
    bool KeepByExpandLevel(const XiRwOutputLineImp& line);
    void Place(XiRwOutputLineImp& line);
    // Places the unplaced pending lines; a line that does not fit on a page
    // that already holds lines of its own group ends the page first.
    [[nodiscard]] bool PlacePending();
    [[nodiscard]] bool FitOrBreak();
    [[nodiscard]] bool FinishPage();
    [[nodiscard]] bool PrintPage();
    void DropPendingFrom(uint16_t level);
    double RoomLeft() const;
    void WalkPreview(QTreeView& view, const class QModelIndex& parent);

    bool fromPreview_ = false;
    XiHandle<XiRwOutputLineImp> header_;
    XiHandle<XiRwOutputLineImp> footer_;
    int32_t usedHeight_ = 0;
    QRectF pageRect_;
    QRectF drawRect_;
    int32_t fromPage_ = 0;
    int32_t toPage_ = 0;
    int32_t headerHeight_ = 0;
    int32_t footerHeight_ = 0;
    QPainter painter_;
    QPrinter* printer_;
    plat::gdi::KeptGlyphs keptGlyphs_; // the texts drawn again on the job's pages
    bool pageBlank_ = true;
    int32_t collapseLevel_ = -1;
    int32_t paintedPages_ = 0;
    bool written_ = false;       // the painter ended on output the printer took whole
    XiHandleArray pending_{100}; // XiRwOutputLineImp of the open groups, in order received
    XiHandleArray page_{100};    // XiRwOutputLineImp placed on the current page
};

// After a painter on the printer has ended: false when the printer failed,
// or when the PDF file it writes came out cut short (a full disk, a refused
// write), which is then removed so that nothing under the name looks
// written.
[[nodiscard]] bool XiRwPrinterOutputWritten(QPrinter& printer);

// The preview model's items carry their output lines as this type.
Q_DECLARE_METATYPE(XiHandle<XiRwOutputLineImp>)
