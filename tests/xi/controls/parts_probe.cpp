// Opens the window "XI-Parts-Probe" holding a vertical scroll bar 0-200
// with its range text, a slider 0-100 (a value field over a horizontal
// bar), a framed rectangle round a box, a container of three radio buttons
// and a 204-pixel-wide progress bar at 50 of 100. Prints "down <x> <y>" (the
// bar's down arrow on the screen), "field <x> <y>" (the slider's field),
// "radio <x> <y>" (the third radio button), "ready", then every 300 ms
// "state <bar position> <range text> <slider field> <slider bar> <radios
// checked, as 0/1 digits> <yellow pixels from left + 3 to left + 101>
// <yellow pixels from left + 103 to the inner right edge> <focus control
// id>". Ends when its
// script is done, after 45 seconds at the latest.
#include <cstdio>
#include <string>

#include "platform/gdi/screen_grab.h"
#include "tests/xi/controls/probe_support.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/controls/button_container.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/progress_bar.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/slider.h"
#include "xi/controls/text.h"
#include "xi/controls/toggle.h"
#include "xi/lib/interface.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr plat::COLORREF kYellow = 0x00FFFF; // 0x00BBGGRR
const XiRect kBarRect{10, 10, 210, 27};
const XiRect kProgressRect{240, 10, 262, 214}; // 204 wide: an inner width of 200

// A window that checks a radio button when it is selected, as an
// application does (the container keeps the others unchecked).
class ProbeWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    void OnSelect(const XiHandle<XiControlImp>& control) override {
        if (control.IsSet() && control->IsKindOf(XiRadioButtonImp::StaticTypeId()))
            static_cast<XiRadioButtonImp&>(*control).SetChecked(true);
        XiWindowImp::OnSelect(control);
    }
};

XiHandle<ProbeWindow> g_window;
XiHandle<XiScrollBarImp> g_bar;
XiHandle<XiTextImp> g_range;
XiHandle<XiSliderImp> g_slider;
XiHandle<XiFieldImp> g_field;
XiHandle<XiScrollBarImp> g_sliderBar;
XiHandle<XiRadioButtonImp> g_radios[3];
XiHandle<XiProgressBarImp> g_progress;

plat::POINT ScreenOf(int32_t x, int32_t y) {
    return ProbeScreenOf(*g_window, x, y);
}

int32_t Yellow(int32_t y, int32_t x0, int32_t x1) {
    int32_t n = 0;
    for (int32_t x = x0; x < x1; ++x) {
        const plat::POINT p = ScreenOf(x, y);
        n += plat::ScreenPixelGet(p.x, p.y) == kYellow ? 1 : 0;
    }
    return n;
}

void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    XiString range, value;
    g_range->GetText(range);
    g_field->GetText(value);
    std::string radios;
    for (const auto& radio : g_radios)
        radios += radio->IsChecked() ? '1' : '0';
    const XiRect& r = kProgressRect;
    const int32_t y = (r.top + r.bottom) / 2;
    XiHandle<XiControlImp> focus;
    g_window->GetInterface()->GetFocusControl(focus);
    std::printf("state %d %s %s %d %s %d %d %d\n", g_bar->GetPosition(),
                range.IsEmpty() ? "-" : range.c_str(), value.IsEmpty() ? "-" : value.c_str(),
                g_sliderBar->GetPosition(), radios.c_str(), Yellow(y, r.left + 3, r.left + 101),
                Yellow(y, r.left + 103, r.right - 2), focus.IsSet() ? focus->GetId() : -1);
    std::fflush(stdout);
}

} // namespace

int main() {
    XinAppBase app("XI-Parts-Probe");
    XiHandle<XiInterfaceImp> itf =
        ProbeInterface("XI-Parts-Main", "XI-Parts-Probe", XiRect{60, 60, 400, 560});
    if (itf.IsEmpty())
        return 1;
    auto form = XiMake<XiFormImp>(0);
    itf->AddChild(form);

    g_bar = XiMake<XiScrollBarImp>(50, XiRect{}, false);
    g_bar->SetPixelRect(kBarRect);
    g_range = XiMake<XiTextImp>(51, XiRect{}, XiString(""));
    g_range->SetPixelRect(XiRect{215, 10, 235, 110});
    g_bar->SetRangeText(XiHandle<XiControlImp>(g_range.Get()));
    itf->AddChild(g_bar);
    itf->AddChild(g_range);

    g_slider = XiMake<XiSliderImp>(60);
    g_field = XiMake<XiFieldImp>(61, XiPoint{}, 10, 20);
    g_field->SetPixelRect(XiRect{10, 60, 34, 160});
    g_sliderBar = XiMake<XiScrollBarImp>(62, XiRect{}, true);
    g_sliderBar->SetPixelRect(XiRect{40, 60, 57, 260});
    form->AddChild(g_field);
    itf->AddChild(g_sliderBar);
    g_slider->SetField(XiHandle<XiControlImp>(g_field.Get()));
    g_slider->SetScrollBar(g_sliderBar);

    auto frame = XiMake<XiRectangleImp>(70, XiRect{});
    frame->SetPixelRect(XiRect{70, 60, 110, 260});
    frame->SetStyle(1);
    auto inside = XiMake<XiBoxImp>(0, false);
    itf->AddChild(inside);
    frame->SetContent(XiHandle<XiControlImp>(inside.Get()));
    itf->AddChild(frame);

    auto container = XiMake<XiButtonContainerImp>(80, XiRect{10, 300, 60, 420}, 0);
    itf->AddChild(container);
    for (int i = 0; i < 3; ++i) {
        const std::string text = "Choice " + std::to_string(i + 1);
        g_radios[i] = XiMake<XiRadioButtonImp>(81 + i, XiString(text.c_str()), XiRect{});
        container->AddChild(XiHandle<XiControlImp>(g_radios[i].Get()));
    }

    g_progress = XiMake<XiProgressBarImp>(90, 100, XiRect{});
    g_progress->SetPixelRect(kProgressRect);
    itf->AddChild(g_progress);

    g_window = XiMake<ProbeWindow>(itf);
    g_window->SetName(XiString("XI-Parts-Probe"));
    if (!g_window->CreateFrame())
        return 1;
    ProbeStopAnswering();
    g_bar->SetRange(0, 200);
    g_slider->SetRange(0, 100);
    g_progress->SetPosition(50);
    XinWindowRectInvalidate(g_window->GetNativeWindow(), nullptr);
    plat::PumpUntilIdle();

    XiRect field{}, radio{};
    g_field->GetRect(field);
    g_radios[2]->GetRect(radio);
    const plat::POINT down = ScreenOf((kBarRect.left + kBarRect.right) / 2, kBarRect.bottom - 5);
    const plat::POINT f = ScreenOf(field.left + 10, (field.top + field.bottom) / 2);
    const plat::POINT c = ScreenOf(radio.left + 6, (radio.top + radio.bottom) / 2);
    std::printf("down %d %d\nfield %d %d\nradio %d %d\nready\n", down.x, down.y, f.x, f.y, c.x, c.y);
    const bool ended = ProbeRun(app, Report, 45000);
    g_bar.Reset();
    g_range.Reset();
    g_slider.Reset();
    g_field.Reset();
    g_sliderBar.Reset();
    for (auto& radio : g_radios)
        radio.Reset();
    g_progress.Reset();
    ProbeShutDown();
    g_window.Reset();
    ProbeLibraryEnd();
    return ended ? 0 : 1;
}
