/*
 * Lays a report's lines out on the pages of a print record and draws them. The constructor runs
 * the whole job: XinCall enters RunJob, Job makes the print window, and Generate hands the lines
 * back through OutputLine. Detail lines wait in pending_ until a group end or page break puts them
 * on page_, which PrintPage draws and empties. Both arrays hold the same line objects, whose
 * placed mark tells whether a line still has to go on the current page and whose printed mark
 * tells whether it was ever drawn.
 */
#include "report/output/xi_report_print.h"

#include <cassert>

#include "report/doc/report.h"
#include "report/doc/report_makers.h"
#include "report/output/report_preview.h"
#include "report/output/xi_output_maker.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/fonts.h"
#include "xin/printing/print.h"

namespace {

// The consumer whose job the native call runs; jobs do not nest.
XiRwReportPrintImp* g_job = nullptr;

// Stands in until the report sends a page header or footer, so DrawPage can draw both without a
// null test.
XiHandle<XiRwOutputLineImp> EmptyLine(uint32_t kind) {
    return XiMake<XiRwOutputLineImp>(kind, uint16_t{0}, QFont(), QBrush());
}

XiRwOutputLineImp* LineAt(const XiHandleArray& lines, int32_t index) {
    return lines.AtAs<XiRwOutputLineImp>(index);
}

} // namespace

XiRwReportPrintImp::XiRwReportPrintImp(const XiHandle<XiRwReportImp>& report, XinPrinterRecord* record,
                                       uint32_t bandColor)
    : XiRwReportConsumerImp(report), record_(record), header_(EmptyLine(kRwOutPageHeader)),
      footer_(EmptyLine(kRwOutPageFooter)), bandColor_(bandColor) {
    int32_t height = 0, width = 0, dpiV = 0, dpiH = 0;
    if (record_)
        XinPrintRecordMetricsGet(record_, &height, &width, &dpiV, &dpiH);
    pageHeight_ = static_cast<uint16_t>(height);
    pageWidth_ = static_cast<uint16_t>(width);
    dpiY_ = static_cast<uint16_t>(dpiV);
    dpiX_ = static_cast<uint16_t>(dpiH);
    if (!IsPrepared() || !record_)
        return;
    IncRef(); // the run hands out handles of this consumer while it is made
    // RunJob is static and takes no object, so it finds this consumer through g_job.
    XiRwReportPrintImp* const outer = g_job;
    g_job = this;
    result_ = XinCall(RunJob, 0) != 0;
    g_job = outer;
    GetReport()->Reset();
    DecRef();
}

XiRwReportPrintImp::~XiRwReportPrintImp() = default;

int32_t XiRwReportPrintImp::RunJob(int32_t) {
    return g_job && g_job->Job() ? 1 : 0;
}

bool XiRwReportPrintImp::Job() {
    printWindow_ = XinPrintWindowCreate(record_, kJobName);
    if (!printWindow_)
        return false;
    GetReport()->Generate(XiHandle<XiRwReportConsumerImp>(this));
    // Destroying the window ends the job, also after a page that could not
    // be ended or a cancelled run.
    XinPrintWindowDestroy(printWindow_);
    printWindow_ = nullptr;
    pageStarted_ = false;
    return true;
}

bool XiRwReportPrintImp::StartPage() {
    if (pageStarted_)
        return true;
    // The window is passed by address because a page start may replace it; code that needs it
    // reads printWindow_ again.
    if (!XinPrintPageStart(record_, &printWindow_))
        return false;
    pageStarted_ = true;
    return true;
}

void XiRwReportPrintImp::Measure(XiRwOutputLineImp& line) {
    CXinFont* font = line.GetXiFont().IsSet() ? line.GetXiFont()->GetXinFont() : nullptr;
    int32_t leading = 0, ascent = 0, descent = 0;
    if (font) {
        XinWindowFontMap(printWindow_, font);
        XinFontMetricsGet(font, &leading, &ascent, &descent);
    }
    line.SetMetrics(static_cast<uint16_t>(leading), static_cast<uint16_t>(ascent),
                    static_cast<uint16_t>(descent));
}

bool XiRwReportPrintImp::OutputLine(const XiHandle<XiRwOutputLineImp>& handle) {
    // Lines come only while the job runs, which made the print window.
    assert(handle.IsSet() && printWindow_);
    XiRwOutputLineImp& line = *handle;
    const uint32_t kind = line.GetKind();
    const uint16_t level = line.GetLevel();
    if (kind <= kRwOutDetail) {
        // The page is opened before measuring, since Measure maps the font to the page's window.
        if (!StartPage())
            return false;
        Measure(line);
    } else if (kind == kRwOutClearHeaders) {
        line.SetMetrics(0, 0, 0);
        line.SetPlaced(false);
    }
    switch (kind) {
    case kRwOutPageHeader:
        header_ = handle;
        return true;
    case kRwOutPageFooter:
        footer_ = handle;
        return true;
    case kRwOutDetail:
        line.SetPlaced(false);
        pending_.Append(handle);
        return true;
    case kRwOutClearHeaders:
        DropPendingFrom(level);
        return true;
    case kRwOutPageBreak:
    case kRwOutEndOfReport:
        // The order matters: lines dropped before they are placed would never be printed. page_
        // keeps its own handles, so dropping them from pending_ afterwards loses nothing.
        PlaceUnplaced();
        if (!FinishPage())
            return false;
        DropPendingFrom(level);
        return true;
    case kRwOutEndOfPass:
        // The fit is decided while the group is still unplaced. If the page ends here, the
        // enclosing lines lose their placed mark too, and PlaceUnplaced puts them ahead of the
        // group on the new page.
        if (!FitOrBreak())
            return false;
        splitLevel_ = level;
        PlaceUnplaced();
        splitLevel_ = -1;
        if (splitFailed_)
            return false;
        DropPendingFrom(level);
        return true;
    default:
        return true;
    }
}

// Removes from the end only and stops at the first lower level: with levels 0, 1, 2, 2, dropping
// from 2 leaves 0, 1.
void XiRwReportPrintImp::DropPendingFrom(uint16_t level) {
    while (pending_.GetCount() > 0 && LineAt(pending_, pending_.GetCount() - 1)->GetLevel() >= level)
        pending_.RemoveAt(pending_.GetCount() - 1);
}

void XiRwReportPrintImp::Place(XiRwOutputLineImp& line) {
    assert(!line.IsPlaced());
    page_.Append(XiHandle<XiRwOutputLineImp>(&line));
    used_ += line.XiHeight(dpiX_);
    line.SetPlaced(true);
}

void XiRwReportPrintImp::PlaceUnplaced() {
    for (int32_t i = 0; i < pending_.GetCount(); ++i) {
        XiRwOutputLineImp* line = LineAt(pending_, i);
        if (line->IsPlaced())
            continue;
        if (splitLevel_ >= 0 && NeedsSplit(*line) && !SplitPage())
            return;
        Place(*line);
    }
}

// The count test demands a line beyond the repeated ones, so a single line taller than the page is
// placed anyway instead of causing one split after another.
bool XiRwReportPrintImp::NeedsSplit(const XiRwOutputLineImp& line) const {
    // Only a group taller than the page gets here without room (the fit
    // test moved every other group to a fresh page); a trailing empty line
    // is placed where it falls, as the fit test did not count it.
    return page_.GetCount() > repeated_ && !line.AllColumnsEmpty() && RoomLeft() < line.XiHeight(dpiX_);
}

bool XiRwReportPrintImp::SplitPage() {
    assert(splitLevel_ >= 0); // only while a group ends
    if (!PrintPage()) {
        splitFailed_ = true;
        return false;
    }
    // The continuation page starts with the lines of the enclosing groups,
    // as every new page does; they stay placed, so that they are not
    // printed once more when the group ends.
    repeated_ = 0;
    for (int32_t i = 0; i < pending_.GetCount(); ++i) {
        XiRwOutputLineImp* line = LineAt(pending_, i);
        if (line->GetLevel() >= splitLevel_ || !line->IsPlaced())
            break;
        page_.Append(XiHandle<XiRwOutputLineImp>(line));
        used_ += line->XiHeight(dpiX_);
        ++repeated_;
    }
    return true;
}

// Adds up the unplaced lines from the end, skipping empty ones until the first with content.
// Heights 20, 20 (empty), 20, 20 (empty) give 60. With a page height of 3300, 300 pixels per inch
// and 2900 used, 100 is left, so the group stays; a total of 120 would end the page.
bool XiRwReportPrintImp::FitOrBreak() {
    int32_t total = 0;
    bool counting = false;
    for (int32_t i = pending_.GetCount() - 1; i >= 0; --i) {
        const XiRwOutputLineImp* line = LineAt(pending_, i);
        if (line->IsPlaced())
            break;
        if (!counting && line->AllColumnsEmpty())
            continue;
        counting = true;
        total += line->XiHeight(dpiX_);
    }
    // The second test matters when only empty lines are waiting: their total of 0 would otherwise
    // fit a page with exactly 0 left.
    if (RoomLeft() >= total && RoomLeft() > 0)
        return true;
    return FinishPage();
}

bool XiRwReportPrintImp::FinishPage() {
    if (!PrintPage())
        return false;
    // The lines of the groups still open start the next page again.
    for (int32_t i = 0; i < pending_.GetCount(); ++i)
        LineAt(pending_, i)->SetPlaced(false);
    return true;
}

bool XiRwReportPrintImp::PrintPage() {
    repeated_ = 0;
    // New lines follow the repeated ones, so a printed last line means the page holds nothing but
    // repetitions. It is discarded without being printed or counted.
    if (page_.GetCount() == 0 || LineAt(page_, page_.GetCount() - 1)->IsPrinted()) {
        page_.RemoveAll();
        used_ = 0;
        return true;
    }
    // Lines measured before the previous page ended can fill a further page that no new line has
    // opened yet.
    if (!StartPage())
        return false;
    // Each band draws the whole page again, so page_ must stay intact until the loop ends.
    while (XinPrintBandNext())
        DrawPage();
    pageStarted_ = false;
    page_.RemoveAll();
    used_ = 0;
    if (!XinPrintPageEnd(record_))
        return false;
    ++printedPages_;
    NextPage();
    return true;
}

void XiRwReportPrintImp::DrawPage() {
    assert(pageStarted_ && printWindow_ && repeated_ <= page_.GetCount());
    const XiHandle<XiWindowImp> window = XiMake<XiWindowImp>(printWindow_);
    XiDrawContext target(window);
    GetReport()->DrawPageBitmap(printWindow_);
    header_->DrawXi(target, dpiX_, 0, 0, kRwNoBand);
    footer_->DrawXi(target, dpiX_, 0, int32_t{pageHeight_} - footer_->XiHeight(dpiX_), kRwNoBand);
    // Half an inch above the body and half below make up the inch RoomLeft takes off: at 300
    // pixels per inch the body starts at 150.
    int32_t y = dpiY_ * 50 / 100;
    for (int32_t i = 0; i < page_.GetCount(); ++i) {
        XiRwOutputLineImp* line = LineAt(page_, i);
        // Bands go by position on the page, repeated lines included, so each page begins with a
        // banded line.
        line->DrawXi(target, dpiX_, 0, y, i % 2 == 0 ? bandColor_ : kRwNoBand);
        line->MarkPrinted();
        y += line->XiHeight(dpiX_);
    }
}

// ---- Registration ----

namespace {

// Constructing the consumer prints the report, so the handle can be dropped at once.
void MakeXiPrint(const XiHandle<XiRwReportImp>& report, XinPrinterRecord* record) {
    (void)XiMake<XiRwReportPrintImp>(report, record, kRwNoBand);
}

} // namespace

void XiRwRegisterXiOutputs() {
    // Starts from the current makers, so that outputs registered earlier are kept.
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.xiPrint = MakeXiPrint;
    (void)XiRwSetReportMakers(makers);
    XiRwRegisterXiPreview();
}
