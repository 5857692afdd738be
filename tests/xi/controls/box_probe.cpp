// Opens the window "XI-Box-Probe" holding a vertical layout box: the
// label-first rows "Name" and "ID2" with a field each, a check box, two
// radio buttons, the push button "~Open" and a horizontal line. Prints
// "check <x> <y>" (the check box's centre on the screen) and "ready", then
// every 300 ms "state <checked> <selects of the button> <right edge of each
// field> <client width> <pixels of the line's two rows unlike the
// background> <pixels of the rows just above and below it like the
// background> <the line's width> <dark pixels in the check box's square>".
// Ends after 15 seconds.
#include <cstdio>
#include <string>

#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/window.h"
#include "xi/controls/button.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/line.h"
#include "xi/controls/text.h"
#include "xi/controls/toggle.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr int32_t kButtonId = 40;
constexpr uint32_t kBackground = 0xE0E0E0; // unlike both colours of the line

constexpr int32_t kCheckId = 20;

// A window that counts the selections of the push button and, as an
// application does, turns the check box over when it is selected.
class ProbeWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    void OnSelect(const XiHandle<XiControlImp>& control) override {
        if (control.IsSet() && control->GetId() == kButtonId)
            ++selects;
        if (control.IsSet() && control->GetId() == kCheckId) {
            auto* check = static_cast<XiCheckBoxImp*>(control.Get());
            check->SetChecked(!check->IsChecked());
        }
        XiWindowImp::OnSelect(control);
    }
    int selects = 0;
};

XiHandle<ProbeWindow> g_window;
XiHandle<XiCheckBoxImp> g_check;
XiHandle<XiFieldImp> g_fields[2];
XiHandle<XiLineImp> g_line;
XiHandle<XiBoxImp> g_box;

plat::POINT ScreenOf(int32_t x, int32_t y) {
    XinRect r{y, x, y, x};
    XinWindowRectTranslate(g_window->GetNativeWindow(), XinWindowTaskGet(), &r);
    return plat::POINT{r.left, r.top};
}

// Along the row, the pixels unlike (or like) the colour.
int32_t Count(int32_t y, int32_t x0, int32_t x1, plat::COLORREF colour, bool like) {
    int32_t n = 0;
    for (int32_t x = x0; x < x1; ++x) {
        const plat::POINT p = ScreenOf(x, y);
        if ((plat::ScreenPixelGet(p.x, p.y) == colour) == like)
            ++n;
    }
    return n;
}

// The dark pixels the screen shows inside the square of the check box.
int32_t CheckMarkPixels() {
    XiRect check{};
    g_check->GetRect(check);
    const int32_t top = (check.top + check.bottom) / 2 - 4;
    int32_t n = 0;
    for (int32_t y = top; y < top + 9; ++y)
        for (int32_t x = check.left + 2; x < check.left + 11; ++x) {
            const plat::POINT p = ScreenOf(x, y);
            const plat::COLORREF c = plat::ScreenPixelGet(p.x, p.y);
            if ((c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && ((c >> 16) & 0xFF) < 0x40)
                ++n;
        }
    return n;
}

void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    XiRect f0{}, f1{}, line{};
    g_fields[0]->GetRect(f0);
    g_fields[1]->GetRect(f1);
    g_line->GetRect(line);
    const XiRect client = g_window->GetPixelRect();
    const plat::COLORREF background = kBackground;
    const int32_t unlike = Count(line.top, line.left, line.right, background, false) +
                           Count(line.top + 1, line.left, line.right, background, false);
    const int32_t like = Count(line.top - 1, line.left, line.right, background, true) +
                         Count(line.top + 2, line.left, line.right, background, true);
    std::printf("state %d %d %d %d %d %d %d %d %d\n", g_check->IsChecked() ? 1 : 0, g_window->selects, f0.right,
                f1.right, client.right - client.left, unlike, like, line.right - line.left, CheckMarkPixels());
    std::fflush(stdout);
}

// A label-first row of the text and a field.
XiHandle<XiBoxImp> Row(const XiHandle<XiInterfaceImp>& itf, const XiHandle<XiFormImp>& form,
                       const char* label, int32_t id, XiHandle<XiFieldImp>& field) {
    auto row = XiMake<XiBoxImp>(0, true);
    row->SetLabelFirst(true);
    auto text = XiMake<XiTextImp>(0, XiRect{}, XiString(label));
    field = XiMake<XiFieldImp>(id, XiPoint{}, 10, 20);
    field->DefaultWidthLimits(10);
    field->Limits().maximum_width = 200; // grows with the window
    form->AddChild(field);
    itf->AddChild(text);
    itf->AddChild(row);
    row->AddChild(text);
    row->AddChild(field);
    return row;
}

} // namespace

int main() {
    XinAppBase app("XI-Box-Probe");
    if (!ProbeFrameStart("XI-Box-Main"))
        return 1;
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    XiObjDef* def =
        xi_create_itf_def(1, XiInterfaceEventHandler, nullptr, const_cast<char*>("XI-Box-Probe"), 0);
    auto itf = XiMake<XiInterfaceImp>(def);
    itf->SetFrameKind(1);
    itf->SetColor(1, XiColor(kBackground));
    itf->SetDefaultBackground(false);
    itf->SetDefinitionRect(XiRect{80, 80, 400, 480});
    auto form = XiMake<XiFormImp>(0);
    itf->AddChild(form);
    g_box = XiMake<XiBoxImp>(0, false);
    itf->AddChild(g_box);
    g_box->AddChild(Row(itf, form, "Name", 10, g_fields[0]));
    g_box->AddChild(Row(itf, form, "ID2", 11, g_fields[1]));
    g_check = XiMake<XiCheckBoxImp>(kCheckId, XiString("Checked"), XiRect{});
    auto radio1 = XiMake<XiRadioButtonImp>(30, XiString("First"), XiRect{});
    auto radio2 = XiMake<XiRadioButtonImp>(31, XiString("Second"), XiRect{});
    XiString open("~Open");
    auto button = XiMake<XiButtonImp>(kButtonId, open, XiRect{});
    XiTakeMnemonic(open, button.Get());
    button->SetText(open);
    g_line = XiMake<XiLineImp>(0, XiPoint{}, XiPoint{});
    for (const XiHandle<XiControlImp>& c :
         {XiHandle<XiControlImp>(g_check), XiHandle<XiControlImp>(radio1), XiHandle<XiControlImp>(radio2),
          XiHandle<XiControlImp>(button), XiHandle<XiControlImp>(g_line)}) {
        itf->AddChild(c);
        g_box->AddChild(c);
    }
    g_window = XiMake<ProbeWindow>(itf);
    g_window->SetName(XiString("XI-Box-Probe"));
    if (!g_window->CreateFrame())
        return 1;
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    plat::SetTestAnswerer({});
    itf->Relayout();
    plat::PumpUntilIdle();
    XiRect check{};
    g_check->GetRect(check);
    const plat::POINT c = ScreenOf(check.left + 6, (check.top + check.bottom) / 2);
    std::printf("check %d %d\nready\n", c.x, c.y);
    Report(nullptr, 0, 0, 0);
    plat::SetTimer(nullptr, 0, 300, Report);
    xiprobe::StartDeadline();
    const int code = app.Run();
    g_box.Reset();
    g_line.Reset();
    g_check.Reset();
    g_fields[0].Reset();
    g_fields[1].Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    g_window.Reset();
    XiShutdown();
    XiFontReleaseEmpty();
    return code == 2 ? 0 : code;
}
