// The analysis window of a conversion on the screen, served modally. Shows
// a three-line analysis and prints "client <x> <y> <width> <height>" (the
// window's inside on the screen), "field <x> <y> <width> <height>" (the
// field's place), "continue <x> <y>" and "cancel <x> <y>" (the middles of the
// buttons) and "ready"; then "answer continue" or "answer
// cancel" once a button was clicked. Gives up after 15 seconds ("timeout").
#include <cstdio>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/analysis_window.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/geometry.h"

namespace {

XinRect OnScreen(AnalysisWindowImp& window, int32_t id) {
    XiHandle<XiControlImp> control;
    window.GetInterface()->FindById(control, id);
    XiRect r;
    if (control.IsSet())
        control->GetRect(r);
    XinRect rect{};
    rect.top = r.top;
    rect.left = r.left;
    rect.bottom = r.bottom;
    rect.right = r.right;
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &rect);
    return rect;
}

AnalysisWindowImp* shown = nullptr;
bool timedOut = false;

// Once the window is on the screen (its popup frame is served by a modal
// loop of the native layer while it is open).
void PrintPlaces(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    plat::KillTimer(nullptr, id);
    if (!shown || !shown->GetNativeWindow())
        return;
    XinRect client{};
    XinWindowClientRectGet(shown->GetNativeWindow(), &client);
    XinWindowRectTranslate(shown->GetNativeWindow(), XinWindowTaskGet(), &client);
    std::printf("client %d %d %d %d\n", client.left, client.top, client.right - client.left,
                client.bottom - client.top);
    const XinRect field = OnScreen(*shown, AnalysisWindowImp::kTextId);
    const XinRect proceed = OnScreen(*shown, AnalysisWindowImp::kContinueId);
    const XinRect cancel = OnScreen(*shown, AnalysisWindowImp::kCancelId);
    std::printf("field %d %d %d %d\ncontinue %d %d\ncancel %d %d\nready\n", field.left, field.top,
                field.right - field.left, field.bottom - field.top, (proceed.left + proceed.right) / 2,
                (proceed.top + proceed.bottom) / 2, (cancel.left + cancel.right) / 2,
                (cancel.top + cancel.bottom) / 2);
    std::fflush(stdout);
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    plat::KillTimer(nullptr, id);
    if (!shown)
        return;
    timedOut = true;
    (void)shown->Close(false);
}

void Show(AnalysisWindowImp& window) {
    shown = &window;
    (void)plat::SetTimer(nullptr, 0, 500, PrintPlaces);
    (void)plat::SetTimer(nullptr, 0, 15000, GiveUp);
    RunAnalysisWindowModally(window);
    shown = nullptr;
}

} // namespace

int main() {
    XinAppBase app("RT-Analysis-Probe");
    if (!ProbeTaskStart("RT-Main"))
        return 1;
    auto* application = new XiCvApplication;
    XiCvServiceHooks hooks;
    hooks.runAnalysisWindow = Show;
    (void)SetServiceHooks(hooks);
    const bool proceeds = ShowConversionAnalysis(
        XiString("Adding field 'Rank'.\nConverting data type for field 'Qty'.\nDropping field 'Old'."));
    std::printf("%s\n", timedOut ? "timeout" : proceeds ? "answer continue" : "answer cancel");
    std::fflush(stdout);
    plat::PumpUntilIdle();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    (void)SetServiceHooks(XiCvServiceHooks{});
    delete application;
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
    return timedOut ? 2 : 0;
}
