// A report preview on the screen. The report: a page header "HEADTEXT",
// 20 outer rows, each an outer line and 9 inner lines (200 lines). It is
// previewed through the report's Preview command; the run pauses before
// outer row <pause> and lets the window's events run until the file named
// by <go> exists (mode "run") or the status shows the run cancelled (mode
// "cancel"), then goes on.
//
// Prints "places <lock x> <lock y> <cancel x> <cancel y> <body x> <body y>"
// (screen points of Scroll Lock, Cancel and the page area), "bar <x> <top>
// <bottom>" (the vertical scroll bar on the screen), "paused" once
// the run waits, then every 100 ms "state <position> <following end>", and
// at the end "header <text pixels in the header strip> <strip pixels>",
// "stored <lines>" and "status <text>"; "timeout" when nothing came for 20
// seconds.
//
// Usage: report_preview_probe run|cancel <go file>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/line_group.h"
#include "report/doc/report.h"
#include "report/doc/report_query.h"
#include "report/doc/simple_lines.h"
#include "report/output/preview_spooler.h"
#include "report/output/report_preview.h"
#include "report/output/xi_output_maker.h"
#include "runtime/app/application.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/controls/button.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/toggle.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr int32_t kOuterRows = 20;
constexpr int32_t kInnerRows = 9;
constexpr auto kPatience = std::chrono::seconds(20);

int32_t g_pause = 0;
bool g_cancelMode = false;
const char* g_goFile = "";
bool g_timedOut = false;

XiRwReportPreviewWindowImp* PreviewWindow() {
    XiHandle<XiWindowImp> last;
    if (!XiWindowImp::LastWindow(last))
        return nullptr;
    return dynamic_cast<XiRwReportPreviewWindowImp*>(last.Get());
}

XinRect OnScreen(XiRwReportPreviewWindowImp& window, const XiRect& r) {
    XinRect rect = r;
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &rect);
    return rect;
}

XinRect ControlOnScreen(XiRwReportPreviewWindowImp& window, const XiControlImp* control) {
    XiRect r{};
    control->GetRect(r);
    return OnScreen(window, r);
}

void PrintState(XiRwReportPreviewWindowImp& window) {
    const XiRwPreviewDataManagerImp& spooler = window.GetDataManager();
    std::printf("state %d %d\n", spooler.GetLinePos(), spooler.IsFollowingEnd() ? 1 : 0);
    std::fflush(stdout);
}

bool GoGiven(XiRwReportPreviewWindowImp& window) {
    if (g_cancelMode)
        return std::strcmp(window.GetStatusText().c_str(), "Report Cancelled.") == 0;
    return ::access(g_goFile, F_OK) == 0;
}

// Lets the window's events run until the script says go on.
void Pause() {
    XiRwReportPreviewWindowImp* window = PreviewWindow();
    if (!window)
        return;
    const XinRect lock = ControlOnScreen(*window, window->GetScrollLockBox());
    const XinRect cancel = ControlOnScreen(*window, window->GetCancelButton());
    const XinRect body = OnScreen(*window, window->GetDataManager().GetArea());
    // The vertical bar stands right of the page area, as high as it.
    const XiRect area = window->GetDataManager().GetArea();
    XiRect barRect{};
    barRect.Set(area.top, area.right, area.bottom, area.right + 16);
    const XinRect bar = OnScreen(*window, barRect);
    std::printf("places %d %d %d %d %d %d\nbar %d %d %d\npaused\n", (lock.left + lock.right) / 2,
                (lock.top + lock.bottom) / 2, (cancel.left + cancel.right) / 2,
                (cancel.top + cancel.bottom) / 2, (body.left + body.right) / 2, (body.top + body.bottom) / 2,
                (bar.left + bar.right) / 2, bar.top, bar.bottom);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    auto printed = start;
    while (!GoGiven(*window)) {
        if (std::chrono::steady_clock::now() - start > kPatience) {
            g_timedOut = true;
            return;
        }
        (void)XinPendingEventsProcess();
        if (std::chrono::steady_clock::now() - printed > std::chrono::milliseconds(100)) {
            printed = std::chrono::steady_clock::now();
            PrintState(*window);
        }
        usleep(10000);
    }
    PrintState(*window);
}

// The outer query: a row at a time, pausing before the chosen row.
class OuterQuery : public XiRwQueryImp {
    XI_TYPE_KIND(OuterQuery, XiRwQueryImp)

public:
    bool Fetch(const XiHandle<XiRwReportConsumerImp>&) override {
        if (row_ == g_pause)
            Pause();
        return row_++ < kOuterRows;
    }

private:
    int32_t row_ = 0;
};

class InnerQuery : public XiRwQueryImp {
    XI_TYPE_KIND(InnerQuery, XiRwQueryImp)

public:
    bool Fetch(const XiHandle<XiRwReportConsumerImp>&) override { return rows_-- > 0; }

private:
    int32_t rows_ = kInnerRows;
};

// A Query Open line with a name that opens one of the two queries.
class OpenLine : public XiRwReportLineImp {
    XI_TYPE_KIND(OpenLine, XiRwReportLineImp)

public:
    OpenLine(const XiHandle<XiRwReportLineGroupImp>& group, const char* name, bool outer)
        : XiRwReportLineImp(group, kRwLineQueryOpen, 1), name_(name), outer_(outer) {}
    bool Prepare(const XiHandle<XiRwReportConsumerImp>&, const XiHandle<XiCvContextImp>&) override {
        GetOwner()->QueryNames().Append(name_);
        return true;
    }
    bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override {
        if (outer_)
            GetReport()->OpenQuery(XiMake<OuterQuery>(), consumer);
        else
            GetReport()->OpenQuery(XiMake<InnerQuery>(), consumer);
        return true;
    }
    void GetQueryName(XiString& out) const override { out = name_; }
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream&) const override { return true; }
    bool WriteText(XiResNodeBuilder&) const override { return true; }

private:
    XiString name_;
    bool outer_;
};

void AddDetail(XiRwReportImp& report, int32_t kind, const char* text) {
    XiRwReportLineGroupImp& group = report.Lines();
    XiHandle<XiRwReportLineImp> made;
    group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kind);
    auto& line = static_cast<XiRwReportDetailImp&>(*made);
    line.SetColumnWidth(0, 300);
    line.ColumnAt(0)->SetTemplate(XiString(text));
}

void AddLine(XiRwReportImp& report, const XiHandle<XiRwReportLineImp>& line) {
    XiRwReportLineGroupImp& group = report.Lines();
    group.InsertAt(line, group.GetLineCount() - 1);
}

XiHandle<XiRwReportImp> MakeReport() {
    auto report = XiMake<XiRwReportImp>(uint8_t{0});
    const XiHandle<XiRwReportLineGroupImp> group(&report->Lines());
    AddDetail(*report, kRwDetailPageHeader, "HEADTEXT");
    AddLine(*report, XiMake<OpenLine>(group, "o", true));
    AddDetail(*report, kRwDetailDetail, "outer");
    AddLine(*report, XiMake<OpenLine>(group, "i", false));
    AddDetail(*report, kRwDetailDetail, "inner");
    AddLine(*report, XiMake<XiRwReportQueryCloseImp>(group));
    AddLine(*report, XiMake<XiRwReportQueryCloseImp>(group));
    return report;
}

// Text pixels (black, the header's text colour) in the header strip, and
// the strip's pixels.
void PrintHeader(XiRwReportPreviewWindowImp& window) {
    const XiHandle<XiRwOutputLineViewerImp>& viewer = window.GetDataManager().GetHeaderViewer();
    const XinRect strip = OnScreen(window, viewer->GetRect());
    int32_t text = 0, all = 0;
    for (int32_t y = strip.top + 1; y < strip.bottom - 1; ++y) {
        for (int32_t x = strip.left + 1; x < std::min(strip.right - 1, strip.left + 300); ++x) {
            ++all;
            if ((plat::ScreenPixelGet(x, y) & 0xFFFFFF) == 0)
                ++text;
        }
    }
    std::printf("header %d %d\n", text, all);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    g_cancelMode = std::strcmp(argv[1], "cancel") == 0;
    g_pause = g_cancelMode ? 4 : 10;
    g_goFile = argv[2];
    XinAppBase app("RW-Preview-Probe");
    if (!ProbeFrameStart("RW-Main"))
        return 1;
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    auto* application = new XiCvApplication;
    XiRwRegisterXiOutputs();
    int code = 0;
    {
        const auto report = MakeReport();
        report->HandleCommand(nullptr, kRwCommandPreview);
        plat::PumpUntilIdle();
        XiRwReportPreviewWindowImp* window = PreviewWindow();
        if (!window || g_timedOut) {
            std::printf("timeout\n");
            code = 1;
        } else {
            // Let the last paint reach the screen before it is read.
            for (int i = 0; i < 20; ++i) {
                (void)XinPendingEventsProcess();
                usleep(10000);
            }
            PrintState(*window);
            PrintHeader(*window);
            std::printf("stored %d\nstatus %s\n", window->GetDataManager().GetStoreCount(),
                        window->GetStatusText().c_str());
            std::printf("done\n");
            std::fflush(stdout);
            // The script grabs the screen; then the probe ends.
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
                (void)XinPendingEventsProcess();
                usleep(20000);
            }
        }
    }
    plat::PumpUntilIdle();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    delete application;
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
