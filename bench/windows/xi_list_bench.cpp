// The self-drawn list over 100,000 rows of a record source: 1,000 Page Downs,
// each painted, and 1,000 thumb jumps to random positions, each painted,
// offscreen; against a QTableView over a QAbstractTableModel of the same
// data, scrolled and painted the same way, in the same run. Both sides answer
// the record shown first after every thumb jump.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/paired_benchmark.h"
#include "bench/bench_main_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xi/classes/interface.h"
#include "xi/controls/lists/list_v2.h"
#include "xi/controls/lists/list_v2_rows.h"
#include "xi/controls/lists/list_v2_viewport.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

namespace {

// Scrolls a self-drawn list and a QTableView through the same 100,000 generated records, by pages
// and by jumps, and times both with their painting. The records are computed from their number
// when asked for: NumberSource hands out rows to the list, NumberModel answers the table cell by
// cell, and both produce the same texts. ListSide and TableSide keep their window across rounds,
// and Round() returns to the first record before it times the pages. The jumps then follow one
// shared list of positions, and the first record shown after a jump goes into the checksum.
constexpr int32_t kRecords = 100000;
constexpr int32_t kColumns = 4;
constexpr int32_t kPages = 1000;
constexpr int32_t kJumps = 1000;
// Four columns of 98 pixels take 392, leaving 28 for the frame and the vertical scroll bar.
constexpr int32_t kWidth = 420;
constexpr int32_t kHeight = 400;

// Evaluated before main, so the environment is pinned before a window or a font is made.
const bool kEnvironment = bench::PinWindowEnvironment();

void MainFrameStart() {
    bench::StartMainFrame("xi-list-bench", plat::RECT{0, 0, 800, 600});
}

// The thumb positions both sides jump to.
const std::vector<int32_t>& Jumps() {
    // Made on the first call and then kept, so both sides and all rounds see the same positions.
    static const std::vector<int32_t> jumps = [] {
        // The fixed seed repeats the sequence from run to run with the same standard library.
        std::mt19937 random(7);
        // Stops 1,000 records short of the end, so that a full pane of rows remains below any
        // position. Nearer the end a view can't scroll far enough to bring the wanted record to
        // its top.
        std::uniform_int_distribution<int32_t> position(0, kRecords - 1000);
        std::vector<int32_t> out(kJumps);
        for (int32_t& p : out)
            p = position(random);
        return out;
    }();
    return jumps;
}

// A row of record number: its cells read "r<number> c<column>".
class NumberRow : public XiRowV2Imp {
public:
    explicit NumberRow(int32_t number) : number(number) {}
    void LoadCell(int32_t index, XiCellSourceImp& column) override {
        (void)column;
        // A cell the row doesn't have is skipped. The text comes from the row's number and the
        // index alone, such as "r42 c3".
        if (XiCellV2Imp* cell = GetCell(index)) {
            char text[32];
            std::snprintf(text, sizeof text, "r%d c%d", number, index);
            cell->text = XiString(text);
            cell->loaded = true;
        }
    }
    int32_t number;
};

class NumberSource : public XiRecordSourceImp {
public:
    void GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation, XiHandle<XiRowV2Imp> reference,
                int32_t position) override {
        // Without a reference the number is -1, so "after" gives record 0, while "before" gives -2
        // and thus no row.
        const int32_t ref = reference.IsSet() ? Number(*reference) : -1;
        // Stands for any relation not named below: the position is then the record number.
        int32_t n = position;
        if (relation == kFirst)
            n = 0;
        else if (relation == kLast)
            n = kRecords - 1;
        else if (relation == kAfter)
            n = ref + 1;
        else if (relation == kBefore)
            n = ref - 1;
        // Cleared first, so a request past either end leaves it unset; after record 99,999 comes
        // 100,000, which isn't made.
        out.Reset();
        if (n >= 0 && n < kRecords)
            out = XiMake<NumberRow>(n);
    }
    int32_t Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) override {
        const int32_t x = Number(a), y = Number(b);
        return x == y ? kSame : x < y ? kComesFirst : kComesAfter;
    }
    int32_t GetCount() override { return kRecords; }
    // The record number is also the position, counted from 0, which is why thumb positions and
    // checks can be compared directly.
    int32_t GetPosition(const XiRowV2Imp& row) override { return Number(row); }
    // The cast is unchecked, so rows passed in must have been made by GetRow.
    static int32_t Number(const XiRowV2Imp& row) { return static_cast<const NumberRow&>(row).number; }
};

// The list in an interface window of its own, painted into the window's
// backing store.
class ListSide {
public:
    ListSide() {
        itf_ = XiMake<XiInterfaceImp>(1);
        list_ = XiMake<XiListV2Imp>(5, XiRect{});
        // Bottom comes before right in this rectangle, so the height is given first.
        list_->SetPixelRect(XiRect{0, 0, kHeight, kWidth});
        list_->verticalScrollBar = true;
        for (int32_t i = 0; i < kColumns; ++i) {
            auto column = XiMake<XiCellSourceImp>(i + 1);
            column->width = 98;
            list_->AddColumn(column);
        }
        // Columns and records are in place before the window is created, so its first layout has
        // them.
        list_->SetRecordSource(XiMake<NumberSource>());
        itf_->AddChild(list_);
        itf_->Create(XiHandle<XiControlImp>());
        // Works off what the creation left pending, outside the timers.
        XiFlushDeferredEvents();
        plat::PumpUntilIdle();
        window_ = itf_->GetWindowHandle();
        if (window_)
            XinWindowDrawOpen(window_);
    }
    // Closes the drawing that the constructor opened, under the same test for a window.
    ~ListSide() {
        if (window_)
            XinWindowDrawClose(window_);
    }
    std::vector<bench::Round> Round() {
        const int32_t bar = list_->GetVerticalScrollBarId();
        // Code 5 with a position jumps there, here to the first record; the jumps below use it
        // too, and code 4 moves by a page.
        list_->OnScroll(bar, 5, 0);
        bench::Round pages = bench::TimeRound([&] {
            for (int32_t i = 0; i < kPages; ++i) {
                list_->OnScroll(bar, 4, 0);
                // Painted directly after a scroll, so no two steps share a paint.
                list_->Paint();
            }
            // A constant, since a page may hold a different number of rows on the two sides and
            // the records reached may differ.
            return static_cast<uint64_t>(kPages);
        });
        bench::Round jumps = bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (int32_t p : Jumps()) {
                list_->OnScroll(bar, 5, p);
                list_->Paint();
                XiHandle<XiRowV2Imp> first;
                list_->GetRowViewport()->GetFirstRow(first, *list_);
                // No first row counts as -1, the same value QTableView::rowAt gives when no row is
                // there.
                sum = bench::MixValue(sum, first.IsSet() ? NumberSource::Number(*first) : -1);
            }
            return sum;
        });
        // Without a window both results are marked as not ok, though the phases have run.
        pages.ok = jumps.ok = window_ != nullptr;
        return {pages, jumps};
    }

private:
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<XiListV2Imp> list_;
    XinWindow* window_ = nullptr;
};

class NumberModel : public QAbstractTableModel {
public:
    // The records have no children, so a valid parent has zero rows, as Qt expects of a table
    // model.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRecords; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles, such as font and alignment, get an empty value, so the view uses its
        // defaults.
        if (role != Qt::DisplayRole)
            return {};
        char text[32];
        std::snprintf(text, sizeof text, "r%d c%d", index.row(), index.column());
        return QString::fromLatin1(text);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return QString::number(section);
    }
};

class TableSide {
public:
    TableSide() {
        view_.setModel(&model_);
        view_.verticalHeader()->hide();
        // Fixed heights keep the view from measuring the contents of rows while it scrolls.
        view_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (int32_t i = 0; i < kColumns; ++i)
            view_.setColumnWidth(i, 98);
        view_.resize(kWidth, kHeight);
        view_.show();
        // Lets showing and the first layout finish before a round is timed.
        QApplication::processEvents();
    }
    std::vector<bench::Round> Round() {
        QScrollBar* bar = view_.verticalScrollBar();
        bar->setValue(0);
        bench::Round pages = bench::TimeRound([&] {
            for (int32_t i = 0; i < kPages; ++i) {
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                view_.viewport()->repaint();
            }
            return static_cast<uint64_t>(kPages);
        });
        bench::Round jumps = bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (int32_t p : Jumps()) {
                // Scrolling by item, the value is a row number, so p itself becomes the first row
                // shown.
                bar->setValue(p);
                view_.viewport()->repaint();
                sum = bench::MixValue(sum, static_cast<int32_t>(view_.rowAt(0)));
            }
            return sum;
        });
        return {pages, jumps};
    }

private:
    NumberModel model_;
    // Declared after the model, so the view is destroyed before the model it shows.
    QTableView view_;
};

void BM_SelfDrawnListAgainstQTableView(benchmark::State& state) {
    // Comes first, because both sides create their windows in their constructors.
    MainFrameStart();
    ListSide list;
    TableSide table;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return list.Round(); }, [&] { return table.Round(); });
    bench::Report(state, "QTableView",
                  {{"list: " + std::to_string(kPages) + " page downs, painted", "1.0"},
                   {"list: " + std::to_string(kJumps) + " thumb jumps, painted", "1.0"}},
                  paired);
    // Index 0 is the pages phase, so the counters are set just when both phases came back. A time
    // of 0.5 seconds for 1,000 pages gives 0.5 milliseconds a page.
    if (paired.size() == 2) {
        state.counters["ms_per_page"] = paired[0].ours * 1e3 / kPages;
        state.counters["peer_ms_per_page"] = paired[0].peer * 1e3 / kPages;
    }
}
BENCHMARK(BM_SelfDrawnListAgainstQTableView)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
