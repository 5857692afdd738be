// The designer's preview of a long report: 1,000 groups, each a header line
// (a preview header name) and 99 detail lines inside a query of its own,
// 100,000 detail rows in all. No peer fits (the preview is the designer's
// own folding view); the figures are the project's own:
//   first_screen: consumer and model made, attached to a shown 800 x 600
//                 tree view, laid out and painted once (the view fetches
//                 slices of the run until its rows fill the screen; with the
//                 groups folded, one group comes per slice or two);
//   fetch_all:    the same, then every further slice until the run ends.
// Both answer the rows they hold, checked against what the run must give.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <cstdlib>
#include <string>

#include "report/designer/preview_consumer.h"
#include "report/designer/preview_model.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "runtime/app/application.h"
#include "tests/report/doc/report_fixture.h"

namespace {

constexpr int32_t kGroups = 1000;
constexpr int32_t kRowsPerGroup = 99;

const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

XiRwReportDetailImp& AddDetail(XiRwReportLineGroupImp& group, const char* text) {
    XiHandle<XiRwReportLineImp> made;
    group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kRwDetailDetail);
    auto& line = static_cast<XiRwReportDetailImp&>(*made);
    line.InsertColumn(true, 0);
    line.SetColumnWidth(0, 200);
    line.SetColumnWidth(1, 300);
    line.ColumnAt(0)->SetTemplate(XiString(text));
    line.ColumnAt(1)->SetTemplate(XiString("a fixed second column"));
    return line;
}

XiHandle<XiRwReportImp> MakeReport() {
    auto report = reporttest::NewReport();
    report->defaultExpandLevel = "None";
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    const auto open = [&](const char* name, int32_t rows) {
        group.InsertAt(XiMake<reporttest::OpenLine>(self, kRwLineQueryOpen, name, rows),
                       group.GetLineCount() - 1);
    };
    open("G", kGroups);
    AddDetail(group, "Group").SetPreviewName("Group");
    open("R", kRowsPerGroup);
    AddDetail(group, "Row");
    reporttest::AddLines(*report, "CC");
    return report;
}

struct Setup {
    Setup() {
        application = new XiCvApplication;
        report = MakeReport();
    }
    XiCvApplication* application;
    XiHandle<XiRwReportImp> report;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// Rows under the root and one level below.
int64_t CountRows(const QAbstractItemModel& model) {
    int64_t rows = model.rowCount();
    for (int row = 0; row < model.rowCount(); ++row)
        rows += model.rowCount(model.index(row, 0));
    return rows;
}

// One preview: made, attached, shown and painted; with all, fetched to the end.
int64_t PreviewOnce(bool all) {
    Setup& setup = Shared();
    QWidget window;
    auto* view = new QTreeView(&window);
    view->resize(800, 600);
    window.resize(800, 600);
    {
        auto consumer = XiMake<XiQtPreviewImp>(setup.report);
        consumer->SetView(view);
        consumer->AttachToView();
    }
    window.show();
    preview_model& model = *qobject_cast<preview_model*>(view->model());
    // The view lays itself out and fetches from zero-time timers: let the
    // events run until a pass brings no further rows.
    for (int pass = 0, before = -1; pass < 100 && model.rowCount() != before; ++pass) {
        before = model.rowCount();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    (void)view->grab();
    while (all && model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    return CountRows(model);
}

void BM_PreviewFirstScreen(benchmark::State& state) {
    int64_t rows = 0;
    for (auto _ : state)
        rows = PreviewOnce(false);
    state.counters["rows"] = static_cast<double>(rows);
    // The view fetches slices until its rows fill the viewport, not more.
    if (rows <= 0 || rows >= int64_t{kGroups} * kRowsPerGroup / 10)
        state.SkipWithError(("the first screen held " + std::to_string(rows) + " rows").c_str());
}

void BM_PreviewFetchAll(benchmark::State& state) {
    int64_t rows = 0;
    for (auto _ : state)
        rows = PreviewOnce(true);
    state.counters["rows"] = static_cast<double>(rows);
    // Every group's header and its rows, and the end-of-pass rows the
    // inner query gives per row.
    if (rows < int64_t{kGroups} * (kRowsPerGroup + 1))
        state.SkipWithError("the preview lost rows");
}

} // namespace

BENCHMARK(BM_PreviewFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PreviewFetchAll)->Unit(benchmark::kMillisecond)->Iterations(3);
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Shared().report.Reset();
    delete Shared().application;
    return 0;
}
