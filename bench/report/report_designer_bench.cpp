// Opening a report in the designer's tree against a plain QTreeView: a
// report of 2,000 lines (Query Open and Section Open blocks with detail
// lines, page breaks and closes) is turned into the designer's model, the
// tree is expanded and an 800 x 600 view paints its first screen through
// the line delegate, which draws every line as a form. The peer is a
// QTreeView over a QStandardItemModel holding the same 2,000 rows, nested
// the same way, as plain text items with the default delegate. Both sides
// start from a fresh view each round, after one untimed round each; their
// checksums are the model's item count, the expanded items and the item at
// the top of the first screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdlib>
#include <functional>
#include <memory>

#include "bench/paired_benchmark.h"
#include "report/designer/designer_types.h"
#include "report/designer/line_delegate.h"
#include "report/designer/line_model.h"
#include "report/doc/detail_line.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/simple_lines.h"

namespace {

constexpr int kLines = 2000;
// A phase takes half a millisecond: a single context switch to another
// program that sweeps the caches makes a round half as slow again. Ten
// rounds a side leave each side some rounds that no switch touched; with
// three, the best of them was left to chance (first paint read 0.8 to 1.35
// from run to run on a loaded machine).
constexpr int kRounds = 10;

const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// Blocks of ten lines: Query Open, three details, Section Open, two
// details, its Close, a page break and the query's Close; details up to
// 2,000 lines with Report Start and End.
XiHandle<XiRwReportImp> MakeReport() {
    auto report = XiMake<XiRwReportImp>(uint8_t{0});
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> owner(&group);
    auto append = [&](const XiHandle<XiRwReportLineImp>& line) {
        group.InsertAt(line, group.GetLineCount() - 1);
    };
    auto detail = [&](int n) {
        auto line = XiMake<XiRwReportDetailImp>(owner, int32_t{kRwDetailDetail});
        line->InsertColumn(true, 0);
        line->InsertColumn(true, 1);
        const uint16_t widths[] = {150, 300, 150};
        for (int i = 0; i < 3; ++i) {
            line->SetColumnWidth(i, widths[i]);
            line->SetProperty(
                i, XiValue(("{Q" + std::to_string(n) + ".Field" + std::to_string(i) + "}").c_str()));
        }
        line->SetColumnAlignment(2, 1);
        append(line);
    };
    for (int block = 0; group.GetLineCount() + 10 <= kLines; ++block) {
        auto query = XiMake<XiRwReportQueryOpenImp>(owner);
        query->SetText(kRwQueryTableName, XiString("Orders"));
        query->SetText(kRwQueryQueryName, XiString(("Q" + std::to_string(block)).c_str()));
        query->SetText(kRwQueryFilterString, XiString("Amount > 10"));
        append(query);
        for (int i = 0; i < 3; ++i)
            detail(block);
        append(XiMake<XiRwReportSectionOpenImp>(owner));
        detail(block);
        detail(block);
        append(XiMake<XiRwReportQueryCloseImp>(owner));
        append(XiMake<XiRwReportPageBreakImp>(owner));
        append(XiMake<XiRwReportQueryCloseImp>(owner));
    }
    while (group.GetLineCount() < kLines)
        detail(0);
    return report;
}

uint64_t CountItems(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex()) {
    uint64_t count = 0;
    for (int row = 0; row < model.rowCount(parent); ++row)
        count += 1 + CountItems(model, model.index(row, 0, parent));
    return count;
}

uint64_t CountExpanded(const QTreeView& view, const QModelIndex& parent = QModelIndex()) {
    uint64_t count = 0;
    const QAbstractItemModel& model = *view.model();
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        count += (view.isExpanded(index) ? 1 : 0) + CountExpanded(view, index);
    }
    return count;
}

// The three phases on a fresh view: the model made and set, expanded, the
// first screen painted.
std::vector<bench::Round> OpenInView(const std::function<QAbstractItemModel*(QObject*)>& makeModel,
                                     QAbstractItemDelegate* delegate) {
    QTreeView view;
    view.resize(800, 600);
    if (delegate)
        view.setItemDelegate(delegate);
    view.show();
    QApplication::processEvents();
    bench::Round build = bench::TimeRound([&] {
        view.setModel(makeModel(&view));
        return bench::MixValue(bench::kCheckStart, CountItems(*view.model()));
    });
    bench::Round expand = bench::TimeRound([&] {
        view.expandAll();
        return uint64_t{0};
    });
    expand.check = bench::MixValue(bench::kCheckStart, CountExpanded(view));
    bench::Round paint = bench::TimeRound([&] {
        view.viewport()->repaint();
        const QModelIndex top = view.indexAt(QPoint(5, 2));
        return bench::MixValue(bench::MixValue(bench::kCheckStart, top.row()), top.parent().isValid());
    });
    view.setItemDelegate(nullptr);
    return {build, expand, paint};
}

// The peer's model: the same nesting (children up to the Close), one plain
// text item per line.
QStandardItemModel* PlainModel(const TreeModel& shape, QObject* parent) {
    auto* model = new QStandardItemModel(parent);
    std::function<void(const QModelIndex&, QStandardItem*)> copy = [&](const QModelIndex& from,
                                                                       QStandardItem* to) {
        for (int row = 0; row < shape.rowCount(from); ++row) {
            const QModelIndex index = shape.index(row, 0, from);
            auto* item = new QStandardItem(QString("Line %1").arg(row));
            to->appendRow(item);
            copy(index, item);
        }
    };
    copy(QModelIndex(), model->invisibleRootItem());
    return model;
}

void BM_DesignerOpenAgainstPlainTreeView(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "report_designer_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the application must outlive every static of Qt's.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    (void)kFontsPinned;
    const XiHandle<XiRwReportImp> report = MakeReport();
    // The peer copies a shape made once outside its timing: both sides time
    // only their own model's making.
    const TreeModel shape(QString(), report, 0, nullptr);
    // Each round makes its own delegate, as the peer's view makes its own:
    // what the delegate keeps between paints starts empty, so the first
    // paint is timed cold on both sides.
    auto ours = [&] {
        RWDelegate delegate;
        return OpenInView([&](QObject* parent) { return new TreeModel(QString(), report, 0, parent); },
                          &delegate);
    };
    auto peer = [&] {
        return OpenInView([&](QObject* parent) { return PlainModel(shape, parent); }, nullptr);
    };
    // One untimed round of each first. The process's first paint (Qt's
    // thread pool for large fills started, glyphs rasterised, the style's
    // first drawing: some 3 ms) would otherwise fall on whichever side
    // comes first, always ours, leaving it one warm round fewer.
    (void)ours();
    (void)peer();
    const std::vector<bench::Paired> paired = bench::RunPairedPhases(ours, peer, kRounds);
    bench::Report(state, "QTreeView+QStandardItemModel",
                  {{"designer: build the model of 2,000 lines", "-"},
                   {"designer: expand all", "-"},
                   {"designer: first paint 800x600", "-"}},
                  paired);
    double oursTotal = 0, theirs = 0;
    for (const bench::Paired& p : paired) {
        oursTotal += p.ours;
        theirs += p.peer;
    }
    state.counters["plain_over_ours"] = oursTotal > 0 ? theirs / oursTotal : 0;
}
BENCHMARK(BM_DesignerOpenAgainstPlainTreeView)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
