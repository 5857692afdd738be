// Opens the window "XI-Tabs-Probe" holding folder tabs ("One" with a field
// on its page, "Two" with a text on its page), a 200 x 200 image control
// showing a 100 x 50 red picture, and a console with a few lines. Prints
// "tab <x> <y>" (the centre of tab "Two" on the screen), "image <x> <y>"
// (a point inside the image) and "ready", then every 300 ms "state <shown
// page> <field visible> <text visible> <picture corner red> <right strip
// grey> <strip below grey> <image pixels not grey> <console lines>". Ends
// when its script is done, after 45 seconds at the latest.
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/gdi/screen_grab.h"
#include "tests/xi/controls/probe_support.h"
#include "xi/classes/interface.h"
#include "xi/classes/text_pane.h"
#include "xi/classes/window.h"
#include "xi/controls/console.h"
#include "xi/controls/field.h"
#include "xi/controls/folder_tabs.h"
#include "xi/controls/form.h"
#include "xi/controls/image.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/text.h"
#include "xi/lib/interface.h"
#include "xin/controls/tab_control.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr int32_t kTabsId = 5;
constexpr plat::COLORREF kGrey = 0x808080;
constexpr plat::COLORREF kRed = 0x0000FF; // 0x00BBGGRR
const XiRect kImageRect{10, 290, 210, 490};

// A window that, as the runtime's folder tabs do, shows the page of the
// tab the strip changed to.
class ProbeWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    bool OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify) override {
        if (control.IsSet() && control->IsKindOf(XiFolderTabsImp::StaticTypeId()) && !notify.changing) {
            auto& tabs = static_cast<XiFolderTabsImp&>(*control);
            for (int32_t i = 0; i < tabs.GetTabCount(); ++i) {
                if (tabs.GetTab(i)->GetId() == notify.tab_id) {
                    tabs.GetTab(i)->ShowPage();
                    shown = i + 1;
                }
            }
        }
        return XiWindowImp::OnTabChange(control, notify);
    }
    int shown = 1;
};

XiHandle<ProbeWindow> g_window;
XiHandle<XiFolderTabsImp> g_tabs;
XiHandle<XiFieldImp> g_field;
XiHandle<XiTextImp> g_text;
// An image that logs its redraws (each popup command that changes the
// picture ends in one).
class LoggingImage : public XiImageImp {
public:
    using XiImageImp::XiImageImp;
    void Redraw() override {
        std::fprintf(stderr, "redraw %d\n", HasImage() ? 1 : 0);
        XiImageImp::Redraw();
    }
};

XiHandle<XiImageImp> g_image;
XiHandle<XiConsoleImp> g_console;

plat::POINT ScreenOf(int32_t x, int32_t y) {
    return ProbeScreenOf(*g_window, x, y);
}

plat::COLORREF PixelAt(int32_t x, int32_t y) {
    const plat::POINT p = ScreenOf(x, y);
    return plat::ScreenPixelGet(p.x, p.y);
}

void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    const XiRect& r = kImageRect;
    int32_t notGrey = 0;
    for (int32_t y = r.top; y < r.bottom; y += 4)
        for (int32_t x = r.left; x < r.right; x += 4)
            notGrey += PixelAt(x, y) != kGrey ? 1 : 0;
    const XiTextPane* pane = TextPaneGet(g_console->GetPane());
    std::printf("state %d %d %d %d %d %d %d %d\n", g_window->shown, g_field->IsVisible() ? 1 : 0,
                g_text->IsVisible() ? 1 : 0, PixelAt(r.left + 5, r.top + 5) == kRed ? 1 : 0,
                PixelAt(r.left + 150, r.top + 20) == kGrey ? 1 : 0,
                PixelAt(r.left + 50, r.top + 120) == kGrey ? 1 : 0, notGrey,
                pane ? static_cast<int>(pane->lines.size()) : -1);
    std::fflush(stdout);
}

// A 100 x 50 red picture as a packed DIB.
XiHandle<XiBlobImp> RedPicture() {
    const int32_t w = 100, h = 50, stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dib(40 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, w);
    put32(8, h);
    dib[12] = 1;
    dib[14] = 24;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            dib[40 + static_cast<size_t>(y) * stride + x * 3 + 2] = 0xFF;
    return XiMake<XiBlobImp>(static_cast<uint32_t>(dib.size()), dib.data());
}

} // namespace

int main() {
    XinAppBase app("XI-Tabs-Probe");
    XiHandle<XiInterfaceImp> itf = ProbeInterface("XI-Tabs-Main", "XI-Tabs-Probe", XiRect{60, 60, 420, 580});
    if (itf.IsEmpty())
        return 1;
    XiHandle<XiControlImp> parent(itf.Get());
    auto form = XiMake<XiFormImp>(0);
    itf->AddChild(form);

    g_tabs = XiMake<XiFolderTabsImp>(kTabsId, XiRect{});
    g_tabs->SetPixelRect(XiRect{10, 10, 130, 270});
    itf->AddChild(g_tabs);
    XiHandle<XiFolderTabsTabImp> one = g_tabs->AddTab(), two = g_tabs->AddTab();
    one->SetText(XiString("One"));
    two->SetText(XiString("Two"));
    // The pages are filled before they join the stack, which hides every
    // page after the first together with what it holds.
    g_field = XiMake<XiFieldImp>(20, XiPoint{}, 10, 20);
    g_field->DefaultWidthLimits(10);
    form->AddChild(g_field);
    g_text = XiMake<XiTextImp>(21, XiRect{}, XiString("Second page"));
    itf->AddChild(g_text);
    for (auto [tab, control] : {std::pair{one.Get(), XiHandle<XiControlImp>(g_field)},
                                std::pair{two.Get(), XiHandle<XiControlImp>(g_text)}}) {
        XiHandle<XiControlImp> page(new XiBoxImp(-1, false));
        itf->AddChild(page);
        page->AddChild(control);
        tab->SetPage(page, parent);
    }

    g_image = XiHandle<XiImageImp>(new LoggingImage(30, XiRect{}));
    g_image->SetPixelRect(kImageRect);
    itf->AddChild(g_image);
    g_console = XiMake<XiConsoleImp>(40, XiRect{});
    g_console->SetPixelRect(XiRect{150, 10, 340, 270});
    itf->AddChild(g_console);

    g_window = XiMake<ProbeWindow>(itf);
    g_window->SetName(XiString("XI-Tabs-Probe"));
    if (!g_window->CreateFrame())
        return 1;
    ProbeStopAnswering();
    g_image->SetImageFromDib(RedPicture());
    for (const char* line : {"first line", "a {b}bold{n} word", "third line"})
        g_console->AppendLine(XiString(line), XiFontHandle());
    XinWindowRectInvalidate(g_window->GetNativeWindow(), nullptr);
    plat::PumpUntilIdle();

    CXinTabControl* strip = XinTabControlFind(g_window->GetNativeWindow(), kTabsId);
    plat::RECT item{};
    if (!strip || !strip->GetItemRect(1, &item))
        return 1;
    plat::POINT tab{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    plat::ClientToScreen(strip->GetSafeHwnd(), &tab);
    const plat::POINT image = ScreenOf(kImageRect.left + 150, kImageRect.top + 150);
    std::printf("tab %d %d\nimage %d %d\nready\n", tab.x, tab.y, image.x, image.y);
    const bool ended = ProbeRun(app, Report, 45000);
    g_tabs.Reset();
    g_field.Reset();
    g_text.Reset();
    g_image.Reset();
    g_console.Reset();
    ProbeShutDown();
    g_window.Reset();
    ProbeLibraryEnd();
    return ended ? 0 : 1;
}
