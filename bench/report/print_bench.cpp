// A print run of a list onto 1,000 PDF pages against a QPdfWriter that
// draws the same texts at the same places.
//
// The list has four columns; its rows come from a window's row source that
// hands out texts made once. Why both sides do the same work:
//   pages     the writer starts as many pages as the run (the run's own
//             page geometry, measured once before the rounds: the rows a
//             page holds, the row pitch, the column places); A4 at 300 dpi
//             on both sides, the same pinned font and size
//   drawing   each side draws every cell text of every row at its place,
//             the run also its grid (frame, heading rules, column and row
//             lines) and headings, which the writer draws as well
//   clipping  each side measures every cell text and clips it to its cell
//             only where it would not fit (the run measures its ink, the
//             writer its advance); the others are drawn unclipped
//   results   each round answers the number of pages in its file (counted
//             in the PDF's page objects) and the number of rows drawn
// The writer is the physical limit: the run draws through the same kind of
// PDF engine. The ratio shows what the run's layout, row requests, clipping
// and drawing calls cost on top.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_main_frame.h"
#include "bench/paired_benchmark.h"
#include "bench/report/pdf_pages.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/print_layout.h"
#include "xi/classes/print_run.h"
#include "xi/classes/window.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/printing/print.h"
#include "xin/window_classes.h"

namespace {

constexpr int kPages = 1000;
constexpr int kCols = 4;
constexpr uint16_t kColWidth = 120; // form units: 15 characters

const bool kFontsPinned = bench::PinWindowEnvironment();

int g_rows = 0; // rows of the list: the rows a page holds times kPages

const std::string& Text(uintptr_t row, int32_t column) {
    static std::vector<std::string> texts;
    const size_t index = static_cast<size_t>(row) * kCols + static_cast<size_t>(column);
    while (texts.size() <= index) {
        const size_t i = texts.size();
        texts.push_back("Row " + std::to_string(i / kCols) + " col " + std::to_string(i % kCols));
    }
    return texts[index];
}

class RowWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    bool OnRecordRequest19(const XiHandle<XiControlImp>&, XiRecordRequest& r) override {
        return Answer(1, r);
    }
    bool OnRecordRequest21(const XiHandle<XiControlImp>&, XiRecordRequest& r) override {
        return Answer(r.first + 1, r);
    }
    void OnCellRequest(const XiHandle<XiControlImp>&, XiCellRequest& r) override {
        const std::string& text = Text(r.first, r.value);
        r.text = XiString(text.c_str(), static_cast<int32_t>(text.size()));
    }
    int64_t highest = 0;

private:
    bool Answer(uintptr_t id, XiRecordRequest& r) {
        if (id > static_cast<uintptr_t>(g_rows))
            return false;
        r.second = id;
        highest = std::max<int64_t>(highest, static_cast<int64_t>(id));
        return true;
    }
};

// The geometry of the run's pages, as the writer repeats it.
struct Geometry {
    int rows_per_page = 0;
    int body_top = 0, pitch = 0, baseline = 0, height = 0;
    XiRect frame;
    std::vector<int> text_x, right_x;
    int heading_top = 0;
};

class Sides {
public:
    Sides() {
        plat::EnableTestMode();
        static bench::BenchApp app("print-bench");
        frame_ = bench::MakeMainFrame(plat::RECT{0, 0, 800, 600});
        // The interface's own events go nowhere: only the run's row and cell
        // requests reach the window (through the job's event handler).
        itf_ = XiMake<XiInterfaceImp>(xi_create_itf_def(
            1, [](XiObj*, XiEvent*) {}, nullptr, nullptr, 0));
        XiObjDef* list = xi_add_list_def(itf_->GetDefinition(), 10, 8, 8, 100, 65, XiColor(0), XiColor(0),
                                         XiColor(0), XiColor(0), XiColor(0), 10);
        for (int c = 0; c < kCols; ++c)
            xi_add_column_def(list, 11 + c, 65, static_cast<uint16_t>(10 * (c + 1)), kColWidth, 40,
                              ("Column " + std::to_string(c)).c_str());
        window_ = XiMake<RowWindow>(itf_);
        itf_->SetWindow(window_.Get());
        (void)itf_->Create(XiHandle<XiControlImp>());
        plat::PumpUntilIdle();
        auto page = XiMake<XiPrintPageImp>();
        page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, -8}, 10));
        job_ = XiMake<XiPrintImp>();
        job_->SetPage(page);
        job_->SetSelectedColumnsOnly(false);
        Measure();
        g_rows = geometry_.rows_per_page * kPages;
        ours_path_ =
            std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qn_print_bench_ours.pdf";
        peer_path_ =
            std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qn_print_bench_peer.pdf";
    }
    ~Sides() {
        std::remove(ours_path_.c_str());
        std::remove(peer_path_.c_str());
    }

    bench::Round Ours() {
        return bench::TimeRound([&] {
            window_->highest = 0;
            job_->PrintToPdf(itf_, XiString(ours_path_.c_str()));
            return Answer(bench::CountPdfPages(ours_path_), window_->highest);
        });
    }

    bench::Round Peer() {
        return bench::TimeRound([&] {
            const Geometry& g = geometry_;
            QPdfWriter writer(QString::fromStdString(peer_path_));
            writer.setResolution(300);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font("Arial");
            font.setPointSize(8);
            painter.setFont(font);
            const QFontMetrics metrics = painter.fontMetrics();
            int64_t row = 1;
            for (int p = 0; p < kPages; ++p) {
                if (p)
                    writer.newPage();
                const int bottom = g.body_top + g.rows_per_page * g.pitch;
                painter.setClipping(false);
                painter.drawRect(
                    QRect(g.frame.left, g.frame.top, g.frame.right - g.frame.left, bottom - g.frame.top));
                painter.drawRect(QRect(g.frame.left + 1, g.frame.top + 1, g.frame.right - g.frame.left - 2,
                                       bottom - g.frame.top - 2));
                painter.drawLine(g.frame.left, g.body_top - 2, g.frame.right, g.body_top - 2);
                painter.drawLine(g.frame.left, g.body_top - 1, g.frame.right, g.body_top - 1);
                for (int c = 0; c + 1 < kCols; ++c)
                    painter.drawLine(g.right_x[c], g.frame.top, g.right_x[c], bottom);
                for (int c = 0; c < kCols; ++c) {
                    painter.setClipRect(
                        QRect(g.text_x[c], g.frame.top + 2, 1000, g.body_top - 4 - g.frame.top));
                    painter.drawText(g.text_x[c], g.heading_top, QString("Column %1").arg(c));
                }
                for (int r = 0; r < g.rows_per_page; ++r, ++row) {
                    const int y = g.body_top + r * g.pitch;
                    if (r) {
                        painter.setClipping(false);
                        painter.drawLine(g.frame.left, y - 1, g.frame.right, y - 1);
                    }
                    for (int c = 0; c < kCols; ++c) {
                        const QString text = QString::fromLatin1(Text(static_cast<uintptr_t>(row), c).c_str());
                        const int width = g.right_x[c] - g.text_x[c];
                        if (metrics.horizontalAdvance(text) > width)
                            painter.setClipRect(QRect(g.text_x[c], y, width, g.height));
                        else
                            painter.setClipping(false);
                        painter.drawText(g.text_x[c], y + g.baseline, text);
                    }
                }
            }
            painter.end();
            return Answer(bench::CountPdfPages(peer_path_), row - 1);
        });
    }

private:
    static uint64_t Answer(int pages, int64_t rows) {
        return bench::MixValue(bench::MixValue(bench::kCheckStart, pages), rows);
    }

    // The run's page geometry on a PDF device of the same kind.
    void Measure() {
        XiPrintJobRecord* record = job_->BuildRecord(itf_);
        XiPrintRunState* s = PrintRunCreate(record);
        const std::string probe = "/tmp/qn_print_bench_probe.pdf";
        XinPrinterRecord* printer = XinPrintPdfRecordCreate(probe.c_str(), nullptr);
        s->pdf = 1;
        s->printer = printer;
        s->window = XinPrintWindowCreate(printer, "probe");
        (void)PrintRunMeasure(s);
        PrintRunUseLayout(s, s->first_layout);
        // The band sets the frame's right edge: one past the last column's line.
        PrintRunSelectBand(s);
        const XiPrintPageLayout& l = *s->current;
        Geometry& g = geometry_;
        g.body_top = l.body_top;
        g.height = s->line_height + 2 * PrintSettingGet(kXiPrintSettingRowSpacing);
        g.pitch = g.height + 1;
        g.baseline = s->leading + s->ascent;
        g.frame = l.frame;
        g.heading_top = l.frame.top + 2 + s->leading + s->ascent;
        for (const XiPrintColumn& c : l.columns) {
            g.text_x.push_back(c.text_x);
            g.right_x.push_back(c.right_line_x);
        }
        // Rows that fit: the first always, then while a row ends inside the list.
        int y = l.body_top + g.pitch;
        g.rows_per_page = 1;
        while (y + g.pitch <= l.list_rect.bottom) {
            ++g.rows_per_page;
            y += g.pitch;
        }
        XinPrintWindowAbortSet(s->window);
        XinPrintWindowDestroy(s->window);
        s->window = nullptr;
        s->printer = nullptr;
        XinPrintRecordDestroy(printer);
        std::remove(probe.c_str());
        PrintRunFree(s);
        XiPrintJobRecordFree(record);
    }

    XinFrameBase* frame_ = nullptr;
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<RowWindow> window_;
    XiHandle<XiPrintImp> job_;
    Geometry geometry_;
    std::string ours_path_, peer_path_;
};

void BM_PrintRunPdf(benchmark::State& state) {
    static Sides sides;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return std::vector<bench::Round>{sides.Ours()}; },
                               [&] { return std::vector<bench::Round>{sides.Peer()}; });
    bench::Report(state, "QPdfWriter", {{"print run, 1000 PDF pages of a list", "writer is the limit"}},
                  paired);
}
BENCHMARK(BM_PrintRunPdf)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
