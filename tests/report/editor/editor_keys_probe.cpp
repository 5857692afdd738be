// The report editor's keys on the screen. The report: Report Start, 30 Page
// Breaks, a Detail line of one column and Report End, in a window too low
// for all of its rows.
//
// Prints "places <x> <y>" (Report Start's focus box on the screen) and
// "ready", then every 100 ms "state <top row> <thumb> <thumb size> <current
// row> <focused> <text>" (<focused> 1 while the Detail field has the focus; the
// field's text, "-" when empty) until the go file exists; then "done";
// "timeout" when no go came in 30 s.
//
// Usage: report_editor_keys_probe <go file>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "report/doc/detail_line.h"
#include "report/doc/report.h"
#include "report/editor/detail_row.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_window.h"
#include "runtime/app/application.h"
#include "tests/report/editor/editor_probe_support.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(30);
constexpr int32_t kPageBreaks = 30;

XiHandle<XiRwReportImp> MakeReport() {
    auto report = XiMake<XiRwReportImp>(uint8_t{0});
    XiRwReportLineGroupImp& group = report->Lines();
    XiHandle<XiRwReportLineImp> line;
    for (int32_t i = 0; i < kPageBreaks; ++i)
        group.InsertPageBreak(line, group.LineAt(group.GetLineCount() - 2));
    group.InsertDetail(line, group.LineAt(group.GetLineCount() - 2), kRwDetailDetail);
    report->ClearModified();
    return report;
}

void PrintState(XiRwReportEditorWindowImp& window, XiRwEditorLineDetailImp& detail) {
    XiHandle<XiControlImp> focus;
    window.GetInterface()->GetFocusControl(focus);
    XiRwFieldImp* field = detail.ColumnFieldAt(0);
    const XiString typed = field ? field->GetFieldText() : XiString();
    const XiRwEditorLineImp* current = window.GetCurrentRow();
    std::printf("state %d %d %d %d %d %s\n", window.GetTopRow(), window.GetThumbPos(), window.GetThumbSize(),
                current ? current->GetRowIndex() : -1, focus.Get() == field ? 1 : 0,
                typed.GetLength() > 0 ? typed.c_str() : "-");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const char* goFile = argv[1];
    XinAppBase app("RW-Editor-Keys-Probe");
    if (!rwprobe::StartFrame("RW-Keys"))
        return 1;
    // Messages (a missing menu definition) are closed; the palette is a
    // real popup menu, for the keys.
    plat::SetTestAnswerer([](const plat::TestQuestion& question) {
        std::fprintf(stderr, "question %d %s\n", static_cast<int>(question.kind), question.title.c_str());
        return std::string("2");
    });
    auto* application = new XiCvApplication;
    int code = 0;
    {
        const auto report = MakeReport();
        auto window = XiMake<XiRwReportEditorWindowImp>(report, nullptr);
        if (!window->Open())
            return 1;
        rwprobe::Settle();
        XiRwEditorLineImp& start = *window->RowAt(0);
        auto& detail = static_cast<XiRwEditorLineDetailImp&>(*window->RowAt(kPageBreaks + 1));
        XinRect box = start.GetControlRect(start.GetFocusBox());
        XinWindowRectTranslate(window->GetNativeWindow(), XinWindowTaskGet(), &box);
        std::printf("places %d %d\nready\n", (box.left + box.right) / 2, (box.top + box.bottom) / 2);
        std::fflush(stdout);
        if (!rwprobe::WaitForGo(goFile, kPatience, [&] { PrintState(*window, detail); }))
            code = 1;
        std::printf("done\n");
        std::fflush(stdout);
        report->ClearModified();
        (void)window->Close(false);
    }
    rwprobe::End(application);
    return code;
}
