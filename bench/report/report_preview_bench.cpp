// The XI report outputs against plain Qt doing the same work.
//
// The report: a page header, one query of N rows around a Detail line of
// five columns (fixed texts, 1.2 inches each). N is 7,500 for the preview:
// its journal holds at most 16,000 entries and takes two for each row of a
// grouped report, so 8,000 rows is the most a preview shows; the print
// side runs 10,000 rows.
//
//   (a) preview: the report spooled into the preview window (offscreen),
//       which lets the pending events run after every line, keeps the
//       journal and repaints what changed; against a QListWidget that
//       appends the same rows (the five texts joined) one at a time and
//       lets the pending events run after each, as a live preview in plain
//       Qt does (rows of uniform size, so that the view does not measure
//       every row on each append). Both windows are shown at about the same
//       size; both answer the rows they hold.
//   (b) print: the report through the XI print consumer into the XIN PDF
//       record (A4 at 300 dpi); against a QPdfWriter at A4 300 dpi drawing
//       the same header and five texts per row, as many rows on a page as
//       the consumer put on its first page (measured once before the
//       rounds); each text measured and clipped to its column only where it
//       does not fit, as the consumer does. Both answer the pages of their
//       file and the rows drawn.
//       The writer is the floor: the consumer draws through the same kind
//       of PDF engine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QListWidget>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_main_frame.h"
#include "bench/paired_benchmark.h"
#include "bench/report/pdf_pages.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/output/preview_spooler.h"
#include "report/output/report_preview.h"
#include "report/output/xi_report_print.h"
#include "runtime/app/application.h"
#include "tests/report/doc/report_fixture.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/printing/print.h"
#include "xin/window_classes.h"

namespace {

constexpr int32_t kPreviewRows = 7500;
constexpr int32_t kPrintRows = 10000;
constexpr int kColumns = 5;
constexpr uint16_t kColumnWidth = 120; // hundredths of an inch
constexpr uint16_t kHeaderWidth = 600; // the page header's one column

const bool kFontsPinned = bench::PinWindowEnvironment();

const char* ColumnText(int c) {
    static const char* const texts[kColumns] = {"Order 10423", "Customer A", "1234.50", "bulk", "Cu"};
    return texts[c];
}

XiHandle<XiRwReportImp> MakeReport(int32_t rows) {
    auto report = reporttest::NewReport();
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    const auto detail = [&](int32_t kind) -> XiRwReportDetailImp& {
        XiHandle<XiRwReportLineImp> made;
        group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kind);
        return static_cast<XiRwReportDetailImp&>(*made);
    };
    XiRwReportDetailImp& header = detail(kRwDetailPageHeader);
    header.SetColumnWidth(0, kHeaderWidth);
    header.ColumnAt(0)->SetTemplate(XiString("Orders"));
    group.InsertAt(XiMake<reporttest::OpenLine>(self, kRwLineQueryOpen, "O", rows), group.GetLineCount() - 1);
    XiRwReportDetailImp& line = detail(kRwDetailDetail);
    for (int c = 1; c < kColumns; ++c)
        line.InsertColumn(true, c - 1);
    for (int c = 0; c < kColumns; ++c) {
        line.SetColumnWidth(c, kColumnWidth);
        line.ColumnAt(c)->SetTemplate(XiString(ColumnText(c)));
    }
    reporttest::AddLines(*report, "C");
    return report;
}

class Sides {
public:
    Sides() {
        plat::EnableTestMode();
        static bench::BenchApp app("report-preview-bench");
        frame_ = bench::MakeMainFrame(plat::RECT{0, 0, 800, 600});
        plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string("1"); });
        application_ = new XiCvApplication;
        previewReport_ = MakeReport(kPreviewRows);
        printReport_ = MakeReport(kPrintRows);
        const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        oursPdf_ = std::string(tmp) + "/qn_report_preview_bench_ours.pdf";
        peerPdf_ = std::string(tmp) + "/qn_report_preview_bench_peer.pdf";
        MeasureFirstPage();
    }
    ~Sides() {
        std::remove(oursPdf_.c_str());
        std::remove(peerPdf_.c_str());
    }

    bench::Round PreviewOurs() {
        return bench::TimeRound([&] {
            auto consumer = XiMake<XiRwReportPreviewImp>(previewReport_);
            auto window =
                XiMake<XiRwReportPreviewWindowImp>(previewReport_, consumer, XiHandle<XiWindowImp>());
            consumer->SetWindow(window);
            int64_t rows = 0;
            if (window->Open()) {
                consumer->Run();
                rows = window->GetDataManager().GetStoreCount();
                (void)window->Close(false);
            }
            plat::PumpUntilIdle();
            return Answer(rows, 0);
        });
    }

    bench::Round PreviewPeer() {
        return bench::TimeRound([&] {
            QListWidget list;
            // Rows of one height, as a preview's are: the view does not
            // measure every row again on each append.
            list.setUniformItemSizes(true);
            list.resize(750, 550);
            list.show();
            QString row;
            for (int c = 0; c < kColumns; ++c)
                row += QString::fromLatin1(ColumnText(c)) + QLatin1Char(' ');
            for (int32_t i = 0; i < kPreviewRows; ++i) {
                list.addItem(row);
                list.scrollToBottom();
                QCoreApplication::processEvents();
            }
            return Answer(list.count(), 0);
        });
    }

    bench::Round PrintOurs() {
        return bench::TimeRound([&] { return Answer(PrintOnce(), kPrintRows); });
    }

    bench::Round PrintPeer() {
        return bench::TimeRound([&] {
            QPdfWriter writer(QString::fromStdString(peerPdf_));
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            // The font the report's lines print in: an XI font of family
            // 0 (Courier New) at 10 points.
            QFont font("Courier New", 10);
            painter.setFont(font);
            const QFontMetrics metrics(font, &writer);
            const int pitch = metrics.height();
            // A report cuts each text at its column's edges: a text is
            // measured and clipped to its column only where it does not fit,
            // as the consumer leaves out the clips that would cut nothing.
            // Both sides measure by a table per character made once per
            // font (the consumer keeps each character's ink box).
            int advances[256];
            for (int c = 0; c < 256; ++c)
                advances[c] = metrics.horizontalAdvance(QChar(c));
            const auto drawInColumn = [&](int x, int y, int width, const QString& text) {
                int advance = 0;
                for (const QChar ch : text)
                    advance += ch.unicode() < 256 ? advances[ch.unicode()] : metrics.horizontalAdvance(ch);
                if (advance > width)
                    painter.setClipRect(QRect(x, y, width, pitch));
                else
                    painter.setClipping(false);
                painter.drawText(x, y + metrics.ascent(), text);
            };
            int64_t drawn = 0;
            bool first = true;
            while (drawn < kPrintRows) {
                if (!first)
                    writer.newPage();
                first = false;
                drawInColumn(0, 0, kHeaderWidth * 3, QStringLiteral("Orders"));
                int y = 150; // half an inch
                for (int r = 0; r < rowsPerPage_ && drawn < kPrintRows; ++r, ++drawn, y += pitch)
                    for (int c = 0; c < kColumns; ++c)
                        drawInColumn(c * kColumnWidth * 3, y, kColumnWidth * 3,
                                     QString::fromLatin1(ColumnText(c)));
            }
            painter.end();
            return Answer(bench::CountPdfPages(peerPdf_), drawn);
        });
    }

private:
    static uint64_t Answer(int64_t first, int64_t second) {
        return bench::MixValue(bench::MixValue(bench::kCheckStart, first), second);
    }

    int PrintOnce() {
        XinPrinterRecord* record = XinPrintRecordCreateForFile(nullptr, oursPdf_.c_str(), nullptr);
        (void)XiMake<XiRwReportPrintImp>(printReport_, record, kRwNoBand);
        plat::PumpUntilIdle();
        XinPrintRecordDestroy(record);
        return bench::CountPdfPages(oursPdf_);
    }

    // The rows the consumer lays on a page: the rows over the pages of one
    // run, rounded up.
    void MeasureFirstPage() {
        const int pages = PrintOnce();
        rowsPerPage_ = pages > 0 ? (kPrintRows + pages - 1) / pages : kPrintRows;
    }

    XinFrameBase* frame_ = nullptr;
    XiCvApplication* application_ = nullptr;
    XiHandle<XiRwReportImp> previewReport_, printReport_;
    std::string oursPdf_, peerPdf_;
    int rowsPerPage_ = 0;
};

Sides& TheSides() {
    static Sides sides;
    return sides;
}

void BM_ReportPreview(benchmark::State& state) {
    Sides& sides = TheSides();
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return std::vector<bench::Round>{sides.PreviewOurs()}; },
                               [&] { return std::vector<bench::Round>{sides.PreviewPeer()}; });
    bench::Report(state, "QListWidget", {{"report preview, 7,500 rows spooled live", "list / ours >= 1.0"}},
                  paired);
}
BENCHMARK(BM_ReportPreview)->Apply(bench::Once);

void BM_ReportXiPrintPdf(benchmark::State& state) {
    Sides& sides = TheSides();
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return std::vector<bench::Round>{sides.PrintOurs()}; },
                               [&] { return std::vector<bench::Round>{sides.PrintPeer()}; });
    bench::Report(state, "QPdfWriter", {{"report XI print, 10,000 rows to PDF", "writer / ours >= 0.5"}},
                  paired);
}
BENCHMARK(BM_ReportXiPrintPdf)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
