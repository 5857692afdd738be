// The report editor on the screen. The report: Report Start, a Standard
// query "orders", an Open Section inside it, a Detail line of three columns
// (100, 200, 450) inside the section, two closes and Report End.
//
// Prints "frames <x> <x> <x>" (the leftmost ink of the first label of the
// Query Open, Section and Detail rows, from the window's client left, read
// from the screen), "places <focus x> <focus y> <new x>
// <new y>" (the Detail row's focus box and "New >>" on the screen), "ready",
// then every 100 ms "state <columns> <first width> <marker x> <marker y>
// <text of column 1>" (the first ruler marker on the screen, "-" for an
// empty text), until the go file exists; then "timing <microseconds>" (one
// full layout of the rows) and "done"; "timeout" when no go came in 20 s.
//
// Usage: report_editor_probe <go file>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/editor/detail_row.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "report/editor/ruler.h"
#include "runtime/app/application.h"
#include "tests/report/editor/editor_probe_support.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/controls/button.h"
#include "xi/controls/rect_frame.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

XiHandle<XiRwReportImp> MakeReport() {
    auto report = XiMake<XiRwReportImp>(uint8_t{0});
    XiRwReportLineGroupImp& group = report->Lines();
    XiHandle<XiRwReportLineImp> query, section, detail, close;
    group.InsertQueryOpen(query, group.LineAt(0));
    static_cast<XiRwReportQueryOpenImp&>(*query).SetText(kRwQueryQueryName, XiString("orders"));
    group.InsertSectionOpen(section, query.Get());
    group.InsertDetail(detail, section.Get(), kRwDetailDetail);
    auto& line = static_cast<XiRwReportDetailImp&>(*detail);
    line.InsertColumn(true, 0);
    line.InsertColumn(true, 1);
    const uint16_t widths[] = {100, 200, 450};
    for (int32_t i = 0; i < 3; ++i)
        line.SetColumnWidth(i, widths[i]);
    group.InsertQueryClose(close, detail.Get());
    group.InsertQueryClose(close, close.Get());
    report->ClearModified();
    return report;
}

XinRect OnScreen(XiRwReportEditorWindowImp& window, const XiRect& r) {
    XinRect rect = r;
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &rect);
    return rect;
}

// The leftmost ink of the row's first label (text is black on the row's
// grey), from the window's client left: it moves with the row's indent.
int32_t InkLeft(XiRwReportEditorWindowImp& window, XiRwEditorLineImp& row) {
    // The label is the row's third control, after the focus box and frame.
    const XiRect label = row.GetControlRect(row.ControlAt(2));
    int32_t left = -1;
    for (int32_t y = label.top; y < label.bottom; ++y) {
        for (int32_t x = label.left; x < label.left + 60 && (left < 0 || x < left); ++x) {
            const XinRect at = OnScreen(window, XiRect{y, x, y + 1, x + 1});
            const uint32_t pixel = plat::ScreenPixelGet(at.left, at.top) & 0xFFFFFF;
            if ((pixel & 0xFF) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50 && ((pixel >> 16) & 0xFF) < 0x50)
                left = x;
        }
    }
    return left;
}

void PrintState(XiRwReportEditorWindowImp& window, XiRwEditorLineDetailImp& row) {
    XiRwReportDetailImp& line = row.GetDetailLine();
    const XiRwRulerImp& ruler = *row.GetRuler();
    XiRect r{};
    ruler.GetRect(r);
    const int32_t px = ruler.PixelOf(line.GetColumnWidth(0)) + 1;
    const XinRect marker = OnScreen(window, XiRect{(r.top + r.bottom) / 2, px, (r.top + r.bottom) / 2, px});
    std::string text = "-";
    if (row.GetColumnFieldCount() > 1) {
        const XiString typed = row.ColumnFieldAt(1)->GetFieldText();
        if (typed.GetLength() > 0)
            text = typed.c_str();
    }
    std::printf("state %d %d %d %d %s\n", line.GetColumnCount(), line.GetColumnWidth(0), marker.left,
                marker.top, text.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const char* goFile = argv[1];
    XinAppBase app("RW-Editor-Probe");
    if (!rwprobe::StartFrame("RW-Main"))
        return 1;
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string("2"); });
    auto* application = new XiCvApplication;
    int code = 0;
    {
        const auto report = MakeReport();
        auto window = XiMake<XiRwReportEditorWindowImp>(report, nullptr);
        if (!window->Open())
            return 1;
        rwprobe::Settle();
        auto& detail = static_cast<XiRwEditorLineDetailImp&>(*window->RowAt(3));
        std::printf("frames %d %d %d\n", InkLeft(*window, *window->RowAt(1)),
                    InkLeft(*window, *window->RowAt(2)), InkLeft(*window, detail));
        const XinRect focus = OnScreen(*window, detail.GetControlRect(detail.GetFocusBox()));
        const XinRect insert = OnScreen(*window, detail.GetControlRect(detail.GetInsertAfterButton()));
        std::printf("places %d %d %d %d\nready\n", (focus.left + focus.right) / 2,
                    (focus.top + focus.bottom) / 2, (insert.left + insert.right) / 2,
                    (insert.top + insert.bottom) / 2);
        std::fflush(stdout);
        if (!rwprobe::WaitForGo(goFile, kPatience, [&] { PrintState(*window, detail); }))
            code = 1;
        // Leaving the field stores its text into the line.
        (void)window->GetInterface()->MoveFocus(0);
        rwprobe::Settle();
        PrintState(*window, detail);
        std::printf("line %s\n", detail.GetDetailLine().GetColumnCount() > 1
                                     ? detail.GetDetailLine().ColumnAt(1)->GetTemplate().c_str()
                                     : "");
        const auto before = std::chrono::steady_clock::now();
        window->LayoutRows(XiRwRowWidth::kFitArea, XiRwRowPaint::kNow);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
        std::printf("timing %lld\ndone\n", static_cast<long long>(took.count()));
        std::fflush(stdout);
        const auto hold = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - hold < std::chrono::seconds(2)) {
            (void)XinPendingEventsProcess();
            usleep(20000);
        }
        report->ClearModified();
        (void)window->Close(false);
    }
    rwprobe::End(application);
    return code;
}
