// A long run reporting its progress: 1,000,000 positions fed to the
// runtime's progress window at step 1 and at step 1000, against a modal
// QProgressDialog fed the same positions, in the same run (offscreen).
//
// Why the two sides do the same work:
//   positions  both get 0 .. 999,999 with the maximum 1,000,000
//   events     a modal QProgressDialog lets pending events run on every
//              setValue, as the progress window does on every position it
//              shows; the progress window skips the positions inside a step
//              (that is its point), the dialog has no step and shows each
//   results    each round answers the percentage both show at its end and
//              the number of positions the side showed is not compared (the
//              step changes it on one side only)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProgressDialog>

#include <cstdint>
#include <cstdlib>

#include "bench/paired_benchmark.h"
#include "platform/window/message_queue.h"
#include "runtime/app/application.h"
#include "runtime/windows/progress_window.h"
#include "tests/xin/probe_frame.h"
#include "xi/controls/progress_bar.h"
#include "xin/window_record.h"

namespace {

constexpr int32_t kPositions = 1000000;

const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// The runtime's side: a new progress window per round, as a run makes one.
uint64_t OursRound(int32_t step) {
    auto progress = XiMake<XiCvProgressBarImp>(XiString("Benchmark"), false, 0, 0);
    progress->SetRange(kPositions);
    progress->SetStep(step);
    for (int32_t position = 0; position < kPositions; ++position)
        progress->SetPosition(position);
    const auto* bar =
        static_cast<const XiProgressBarImp*>(progress->GetWindow().Control(XiCvBarWindowImp::kBarId));
    const uint64_t answer = bench::MixValue(bench::kCheckStart, bar->GetPercent());
    progress.Reset();
    plat::PumpUntilIdle();
    return answer;
}

// Qt's side: a modal progress dialog, shown at once.
uint64_t PeerRound() {
    QProgressDialog dialog(QStringLiteral("Benchmark"), QStringLiteral("Cancel"), 0, kPositions);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.show();
    for (int32_t position = 0; position < kPositions; ++position)
        dialog.setValue(position);
    const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(dialog.value()) * 100 / kPositions);
    return bench::MixValue(bench::kCheckStart, percent);
}

// The runtime over the offscreen main frame, made once.
struct Runtime {
    Runtime() {
        plat::EnableTestMode();
        static XinAppBase app("progress-bench");
        ProbeFrameStart("Bench-Main");
        task = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task);
        application = new XiCvApplication;
    }
    XinWindow* task = nullptr;
    XiCvApplication* application = nullptr;
};

Runtime& TheRuntime() {
    static Runtime runtime;
    return runtime;
}

void BM_ProgressWindowAgainstQProgressDialog(benchmark::State& state) {
    const int32_t step = static_cast<int32_t>(state.range(0));
    (void)TheRuntime();
    const bench::Paired paired =
        bench::RunPaired([&] { return bench::TimeRound([&] { return OursRound(step); }); },
                         [&] { return bench::TimeRound([&] { return PeerRound(); }); });
    bench::Report(state, "QProgressDialog",
                  {{"1,000,000 positions at step " + std::to_string(step), "ratio >= 1.0"}}, {paired});
}
BENCHMARK(BM_ProgressWindowAgainstQProgressDialog)->Arg(1)->Arg(1000)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
