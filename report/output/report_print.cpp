/*
 * Prints a report page by page, either from a fresh run or by replaying the rows of a preview
 * tree; the constructors do the whole job. Lines enter through OutputLine, wait in pending_ until
 * the end of a pass or page, move to page_ and are painted by PrintPage. pending_ keeps the lines
 * of groups still open after they were placed, so that they can head the next page too.
 * usedHeight_ belongs to page_ and is reset with it. SetUp must have started the painter before a
 * line arrives, and the painter is ended before the written output is judged.
 */
#include "report/output/report_print.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTreeView>

#include <cassert>

#include "report/doc/output_line.h"
#include "report/doc/report.h"
#include "report/doc/report_makers.h"
#include "xin/printing/written_pdf.h"

namespace {

// Gives header_ and footer_ something to point to until the report sends its own. PrintPage paints
// them only when their height is above zero.
XiHandle<XiRwOutputLineImp> EmptyLine(uint32_t kind) {
    return XiMake<XiRwOutputLineImp>(kind, uint16_t{0}, QFont(), QBrush());
}

XiRwOutputLineImp* LineAt(const XiHandleArray& lines, int32_t index) {
    return lines.AtAs<XiRwOutputLineImp>(index);
}

// The print is complete when the constructor returns, so the temporary consumer can be dropped at
// once.
void MakePrint(const XiHandle<XiRwReportImp>& report, QPrinter& printer) {
    (void)XiMake<RWReportPrintImp>(report, &printer);
}

} // namespace

RWReportPrintImp::RWReportPrintImp(const XiHandle<XiRwReportImp>& report, QPrinter* printer)
    : XiRwReportConsumerImp(report), printer_(printer) {
    IncRef(); // the run hands out handles of this consumer while it is made
    if (SetUp(false)) {
        GetReport()->Generate(XiHandle<XiRwReportConsumerImp>(this));
        GetReport()->Reset();
        // Ending the painter finishes the output; a PDF file looked at earlier would still be
        // incomplete.
        painter_.end();
        written_ = XiRwPrinterOutputWritten(*printer_);
    }
    DecRef();
}

RWReportPrintImp::RWReportPrintImp(const XiHandle<XiRwReportImp>& report, QPrinter* printer,
                                   QTreeView* previewView)
    : XiRwReportConsumerImp(report), fromPreview_(true), printer_(printer) {
    IncRef();
    if (SetUp(true)) {
        // A missing view or model just means that no rows are replayed. The end line after the
        // walk places what is still pending and prints the last page, which would otherwise stay
        // unpainted.
        if (previewView && previewView->model())
            WalkPreview(*previewView, QModelIndex());
        (void)OutputLine(EmptyLine(kRwOutEndOfReport));
        painter_.end();
        written_ = XiRwPrinterOutputWritten(*printer_);
    }
    DecRef();
}

RWReportPrintImp::~RWReportPrintImp() = default;

bool XiRwPrinterOutputWritten(QPrinter& printer) {
    if (printer.printerState() == QPrinter::Error)
        return false;
    // Only a PDF with a file name leaves a file that can be examined. For other output the
    // printer's state, tested above, is the whole answer.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return true;
    return XinKeepPdfIfWhole(QFile::encodeName(printer.outputFileName()).toStdString());
}

bool RWReportPrintImp::SetUp(bool fullPage) {
    header_ = EmptyLine(kRwOutPageHeader);
    footer_ = EmptyLine(kRwOutPageFooter);
    if (!IsPrepared() || !printer_)
        return false;
    const XiRwReportImp& report = *GetReport();
    // A width of 801 turns the page by itself, while at 800 it takes orientation 1. Orientation
    // and margins are set before the painter begins, so that they already hold for the first page.
    if (report.GetWidth() > 800 || report.orientation == 1)
        printer_->setPageOrientation(QPageLayout::Landscape);
    if (fullPage)
        printer_->setFullPage(true);
    printer_->setPageMargins(QMarginsF(report.GetLeftMargin(), report.GetTopMargin(), report.GetRightMargin(),
                                       report.GetBottomMargin()),
                             QPageLayout::Inch);
    // The painter's origin is the top left of the printable area, so the
    // lines start there and not one margin further in.
    const QRectF rect = printer_->pageRect(QPrinter::DevicePixel);
    pageRect_ = QRectF(0, 0, rect.width(), rect.height());
    drawRect_ = pageRect_;
    if (!painter_.begin(printer_))
        return false;
    pageBlank_ = true;
    usedHeight_ = 0;
    fromPage_ = printer_->fromPage();
    toPage_ = printer_->toPage();
    return true;
}

// Goes depth first, a row before its children, and enters only expanded rows. The paper therefore
// follows the order on the screen and leaves out what is folded away there.
void RWReportPrintImp::WalkPreview(QTreeView& view, const QModelIndex& parent) {
    QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QVariant data = model->data(index, Qt::EditRole);
        if (data.canConvert<XiHandle<XiRwOutputLineImp>>()) {
            const auto line = data.value<XiHandle<XiRwOutputLineImp>>();
            if (line.IsSet())
                (void)OutputLine(line);
        }
        if (view.isExpanded(index) && model->rowCount(index) > 0)
            WalkPreview(view, index);
    }
}

// Decides whether a detail line of a fresh run is kept, using collapseLevel_ as memory between
// calls; -1 means nothing is collapsed. With the expand level "None", a named line of level 1 is
// kept and sets collapseLevel_ to 1, an unnamed line of level 2 is then dropped, and an unnamed
// line of level 0 is kept and resets it to -1.
bool RWReportPrintImp::KeepByExpandLevel(const XiRwOutputLineImp& line) {
    const QString& expand = GetReport()->defaultExpandLevel;
    const QString& name = line.GetPreviewName();
    if (expand == QLatin1String("All"))
        return true;
    if (expand == QLatin1String("None") && !name.isEmpty()) {
        collapseLevel_ = line.GetLevel();
        return true;
    }
    if (!name.isEmpty() && name != expand) {
        collapseLevel_ = line.GetLevel();
        return true;
    }
    // Preview footers get through even inside a collapsed group, and by falling to the reset below
    // they also end the collapse.
    if (collapseLevel_ != -1 && line.GetLevel() >= collapseLevel_ && !line.IsPreviewFooter())
        return false;
    collapseLevel_ = -1;
    return true;
}

bool RWReportPrintImp::OutputLine(const XiHandle<XiRwOutputLineImp>& handle) {
    // Lines come only while the run paints, between SetUp and the end.
    assert(handle.IsSet() && painter_.isActive());
    XiRwOutputLineImp& line = *handle;
    const uint16_t level = line.GetLevel();
    switch (line.GetKind()) {
    case kRwOutPageHeader:
        header_ = handle;
        // Headers and footers are not queued: the latest one is painted on each page, and its
        // height is taken off the room for lines.
        headerHeight_ = line.Height(nullptr);
        return true;
    case kRwOutPageFooter:
        footer_ = handle;
        footerHeight_ = line.Height(nullptr);
        return true;
    case kRwOutDetail:
        // A line replayed from a preview may still carry the flag from an earlier print, and
        // PlacePending would then skip it.
        line.SetPlaced(false);
        if (fromPreview_ || KeepByExpandLevel(line))
            pending_.Append(handle);
        return true;
    case kRwOutClearHeaders:
        line.SetPlaced(false);
        // Lines of this level and deeper leave the queue here without being placed, even if they
        // were never printed.
        DropPendingFrom(level);
        return true;
    case kRwOutPageBreak:
    case kRwOutEndOfReport:
        // The order matters: the waiting lines go on the page, the page is printed, and only then
        // are the ended groups dropped.
        if (!PlacePending() || !FinishPage())
            return false;
        DropPendingFrom(level);
        return true;
    case kRwOutEndOfPass:
        if (!FitOrBreak() || !PlacePending())
            return false;
        DropPendingFrom(level);
        return true;
    default:
        return true;
    }
}

// Works from the tail and stops at the first lower level. Pending levels 0, 1, 2, 2 become 0, 1
// for level 2 and just 0 for level 1.
void RWReportPrintImp::DropPendingFrom(uint16_t level) {
    while (pending_.GetCount() > 0 && LineAt(pending_, pending_.GetCount() - 1)->GetLevel() >= level)
        pending_.RemoveAt(pending_.GetCount() - 1);
}

void RWReportPrintImp::Place(XiRwOutputLineImp& line) {
    assert(!line.IsPlaced());
    // The line is now in page_ and pending_ alike; usedHeight_ must grow with page_, since
    // RoomLeft relies on it.
    page_.Append(XiHandle<XiRwOutputLineImp>(&line));
    usedHeight_ += line.Height(printer_);
}

// A page height of 1000 with a header of 50, a footer of 30 and 700 used leaves 220. A line taller
// than the page makes the result negative.
double RWReportPrintImp::RoomLeft() const {
    return pageRect_.height() - usedHeight_ - footerHeight_ - headerHeight_;
}

bool RWReportPrintImp::PlacePending() {
    // A line goes on an empty page whatever its height, so an oversized one cannot cause endless
    // page breaks. The break in here uses PrintPage and not FinishPage: lines already placed keep
    // their flag and are not repeated in the middle of a group.
    for (int32_t i = 0; i < pending_.GetCount(); ++i) {
        XiRwOutputLineImp* line = LineAt(pending_, i);
        if (line->IsPlaced())
            continue;
        // Only a group taller than a whole page gets here without room: it
        // is continued on the next page instead of running off this one.
        if (page_.GetCount() > 0 && line->Height(printer_) > RoomLeft() && !PrintPage())
            return false;
        Place(*line);
        line->SetPlaced(true);
    }
    return true;
}

// Keeps a group together by measuring its unplaced lines before any is placed. The scan runs
// backwards so that empty lines at the end do not count, while empty ones between filled lines do:
// heights 20, 20 and an empty 20 need only 40.
bool RWReportPrintImp::FitOrBreak() {
    double total = 0;
    bool counting = false;
    for (int32_t i = pending_.GetCount() - 1; i >= 0; --i) {
        const XiRwOutputLineImp* line = LineAt(pending_, i);
        if (line->IsPlaced())
            continue;
        if (!counting && line->AllColumnsEmpty())
            continue;
        counting = true;
        total += line->Height(printer_);
    }
    if (RoomLeft() >= total)
        return true;
    // The new page also gets the headers of the open groups, because FinishPage clears the flag of
    // all pending lines.
    return FinishPage();
}

bool RWReportPrintImp::FinishPage() {
    if (!PrintPage())
        return false;
    // The lines of the groups still open start the next page again.
    for (int32_t i = 0; i < pending_.GetCount(); ++i)
        LineAt(pending_, i)->SetPlaced(false);
    return true;
}

bool RWReportPrintImp::PrintPage() {
    const uint16_t number = GetPageNumberCount();
    // Zero means no limit at that end. With a range of 2 to 3, page 1 is counted but not painted,
    // pages 2 and 3 are painted, and page 4 returns false, which stops the run.
    const bool outside = (fromPage_ != 0 && (fromPage_ < 1 || number < fromPage_)) ||
                         (toPage_ != 0 && (toPage_ < 1 || number > toPage_));
    if (outside && toPage_ > 0 && number > toPage_)
        return false;
    // A page with nothing of its own to show is neither painted nor
    // counted, so that page numbers and ranges stay those of painted pages.
    const bool paints =
        page_.GetCount() > 0 && !LineAt(page_, page_.GetCount() - 1)->IsPrinted();
    // A last line that was printed before means that the page holds only repeated headers.
    if (!paints) {
        page_.RemoveAll();
        usedHeight_ = 0;
        return true;
    }
    if (!outside) {
        assert(painter_.isActive());
        // The painter starts with a page already open, so a new one is asked for only after
        // something was painted. Pages skipped by the range thus leave no empty sheets.
        if (!pageBlank_ && !printer_->newPage())
            return false;
        drawRect_ = pageRect_;
        // A line sets the fonts of its columns that the painter lacks and
        // puts the painter's back after it: a page painted with the font
        // of its first line's first column leaves that font in place for
        // every line of that font.
        const XiRwOutputLineImp& first = *LineAt(page_, 0);
        if (first.GetColumnCount() > 0)
            painter_.setFont(first.ColumnAt(0)->GetFont());
        XiRwPageBackground background; // a fresh page is white paper
        if (headerHeight_ > 0)
            header_->Paint(painter_, drawRect_, &background, &keptGlyphs_);
        for (int32_t i = 0; i < page_.GetCount(); ++i) {
            // Lines from a preview stay unmarked because the tree still holds them; a mark would
            // make a second print take their pages for blank.
            XiRwOutputLineImp* line = LineAt(page_, i);
            line->Paint(painter_, drawRect_, &background, &keptGlyphs_);
            if (!fromPreview_)
                line->MarkPrinted();
        }
        if (footerHeight_ > 0)
            footer_->Paint(painter_, drawRect_, &background, &keptGlyphs_);
        pageBlank_ = false;
        ++paintedPages_;
    } else if (!fromPreview_) {
        // Lines of a skipped page are marked as well, so the test for blank pages, and with it the
        // numbering, comes out as in a full print.
        for (int32_t i = 0; i < page_.GetCount(); ++i)
            LineAt(page_, i)->MarkPrinted();
    }
    // Skipped pages advance the number too, which lets the range test reach its first page.
    NextPage();
    page_.RemoveAll();
    usedHeight_ = 0;
    return true;
}

void XiRwRegisterQtPrint() {
    // Changes one entry of the registered set and keeps the others, such as the preview's.
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.qtPrint = MakePrint;
    (void)XiRwSetReportMakers(makers);
}
