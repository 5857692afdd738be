#include "xi/classes/application.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/xin_services.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

XiApplication* g_application = nullptr;

// The dialogs' text buffer: longer texts are cut at 3,203 characters.
constexpr int kDialogText = 3204;

bool Low8(uint16_t flag) {
    return (flag & 0xFF) != 0;
}

// The default font before fitting: Arial, 9 points, plain.
constexpr int32_t kDefaultFamily = 3;
constexpr int32_t kDefaultSize = 9;
// The smallest acceptable row height and point size of a fitted font.
constexpr int32_t kMinRowHeight = 18;
constexpr int32_t kMinPointSize = 4;

} // namespace

XiApplication::XiApplication() {
    g_application = this;
    // The 3-D colours and the scroll-bar sizes follow the system.
    struct Copy {
        int32_t pref, color;
    } const colors[] = {{25, 3}, {26, 2}, {27, 4}, {28, 5}, {45, 6}, {55, 2}};
    for (const Copy& c : colors)
        xi_set_pref(c.pref, static_cast<intptr_t>(XinColorSystemGet(c.color)));
    xi_set_pref(kXiPrefVBarWidth, XinMetricGet(3));
    xi_set_pref(kXiPrefHBarHeight, XinMetricGet(2));
    xi_set_pref(kXiPref3DLook, 1);
    xi_set_pref(kXiPrefNativeButtons, 0);
    XiFontHandle font;
    XiFontGet(font, kDefaultFamily, kDefaultSize, false, false, false);
    XiFontSetDefault(font);
}

XiApplication::~XiApplication() {
    XinMemoryFree(setupTitle_);
    if (g_application == this)
        g_application = nullptr;
}

XiApplication* XiApplication::Get() noexcept {
    return g_application;
}

XiString XiApplication::GetName(int32_t kind) {
    (void)kind;
    return XiString();
}

int32_t XiApplication::Ask(const char* button1, const char* button2, const char* button3, const char* format,
                           ...) {
    char text[kDialogText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return XinDialogAsk(button1, button2, button3, "%s", text);
}

void XiApplication::Warning(const char* format, ...) {
    char text[kDialogText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    XinDialogWarning("%s", text);
}

int32_t XiApplication::ChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    return XinDialogFile(title, file, save);
}

int32_t XiApplication::ChooseFolder(const char* title, XinFileSpec* file) {
    return XinDialogFolder(title, file);
}

void XiApplication::Note(const char* format, ...) {
    char text[kDialogText];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    XinDialogNote("%s", text);
}

char* XiApplication::PromptString(const char* message, char* buffer, int32_t size) {
    return XinDialogPrompt(message, buffer, size);
}

bool XiApplication::ChooseColor(XiColor initial, XiColor* chosen) {
    uint32_t word = 0;
    if (!XinDialogColor(initial, &word))
        return false;
    if (chosen)
        *chosen = XiColor(word);
    return true;
}

void XiApplication::OnEvent(XiCommandEvent& command) {
    if (command.tag == kXiCommandQuit && CloseAllWindows())
        XinAppQuit();
}

bool XiApplication::OnStartup() {
    if (!XiIsInitialised())
        XiInit();
    if (heightUnits_ != 0 || widthUnits_ != 0)
        FitDefaultFont();
    XinMemoryFree(setupTitle_);
    setupTitle_ = nullptr;
    return true;
}

void XiApplication::FitDefaultFont() {
    XinWindow* main = XinWindowMainFrameGet();
    XinWindow* task = XinWindowTaskGet();
    XinRect area{}, outer{}, client{};
    if (!main || !XinWindowClientRectGet(task, &area) || !XinWindowRectGet(main, &outer) ||
        !XinWindowClientRectGet(main, &client))
        return;
    // The main frame's decoration: its outer rectangle around its client
    // area, both on the screen.
    XinWindowRectTranslate(main, task, &client);
    const int32_t height =
        (area.bottom - area.top) - ((client.top - outer.top) + (outer.bottom - client.bottom));
    const int32_t width =
        (area.right - area.left) - ((client.left - outer.left) + (outer.right - client.right));

    XiFontHandle before;
    XiFontGetDefault(before);
    XiFontHandle best = before;
    XiFontHandle candidate = before;
    bool heightOk = heightUnits_ == 0;
    bool widthOk = widthUnits_ == 0;
    for (;;) {
        if (CXinFont* xin = candidate->GetXinFont())
            XinWindowFontMap(main, xin);
        const int32_t rowHeight = XiFontCharHeight(candidate.Get());
        if (rowHeight < kMinRowHeight || candidate->GetSize() < kMinPointSize) {
            XinError(kXiErrFontFitting, 0, 0);
            break;
        }
        if (heightUnits_ != 0)
            heightOk = rowHeight * heightUnits_ / 8 <= height;
        if (widthUnits_ != 0)
            widthOk = XiFontCharWidth(candidate.Get()) * widthUnits_ / 8 <= width;
        best = candidate;
        if (heightOk && widthOk)
            break;
        XiFontHandle smaller;
        XiFontGet(smaller, best->GetFamily(), best->GetSize() - 1, best->IsBold(), best->IsItalic(),
                  best->IsUnderline());
        candidate = smaller;
    }
    if (before->GetSize() != 0)
        fontScale_ = static_cast<double>(best->GetSize()) / static_cast<double>(before->GetSize());
    XiFontSetDefault(best);
}

void XiApplication::Shutdown() {
    XiShutdown();
}

void XiApplication::OnFocus(bool gained) {
    (void)gained;
}

void XiApplication::OnSize(XiSizeEvent& size) {
    (void)size;
}

void XiApplication::OnMove(XiMoveEvent& move) {
    (void)move;
}

bool XiApplication::OnChar(XiKeyEvent& key) {
    (void)key;
    return true;
}

void XiApplication::OnPaint(XiRectEvent& rect) {
    (void)rect;
}

void XiApplication::NotifyWindowsOfDataChange() {
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        window->NotifyDataChanged();
}

bool XiApplication::CloseAllWindows() {
    XinMainFrameBarStateSave();
    return XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
}

void XiApplication::OnTimer(XiTimerEvent& timer) {
    (void)timer;
}

void XiApplication::OnServerDisconnected() {}

void XiApplication::OnServerNotification() {}

void XiApplication::PreviewEvent(const XiHandle<XiWindowImp>& window, XiEvent& event) {
    (void)window;
    (void)event;
}

void XiApplication::PreviewTaskEvent(XinWindow* window, XinEvent& event) {
    (void)window;
    (void)event;
}

void XiApplication::AfterEvent() {}

void XiApplication::FillSetup(XinAppSetup& setup, const char* text, XiInterfaceImp& main, bool flag) {
    const char* title = "";
    const uint16_t minimized = main.GetWindowWords().minimized;
    const uint16_t maximized = main.GetWindowWords().maximized;
    if (XiObjDef* def = main.GetDefinition(); def && def->type == XIT_ITF) {
        const auto* words = static_cast<const XiItfDef*>(def->type_def);
        if (words->title)
            title = words->title;
    }
    XinMemoryFree(setupTitle_);
    const size_t length = std::strlen(title);
    setupTitle_ = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(length + 1)));
    if (setupTitle_)
        std::memcpy(setupTitle_, title, length + 1);
    setup.title = setupTitle_;
    setup.second_text = text;
    XiRect rect = main.GetDefinitionRect();
    if (rect == XiRect{})
        main.GetRect(rect);
    setup.rect = rect;
    setup.minimized = minimized;
    setup.maximized = maximized;
    setup.flag = flag;
    setup.setup_flag = setupFlag_;
    setup.handler = XiTaskEventHandler;
    if (setup.argc >= 1 && setup.argv && setup.argv[0]) {
        const char* path = setup.argv[0];
        programPath_ = XiString(path);
        const char* last = nullptr;
        for (const char* p = path; *p; ++p) {
            if (*p == '/' || *p == '\\' || *p == ':')
                last = p;
        }
        if (last)
            programDirectory_ = XiString(path, static_cast<int32_t>(last - path));
    }
}

void XiTaskEventHandler(XinWindow* window, XinEvent* event) {
    XiApplication* app = XiApplication::Get();
    if (!app || !event) {
        if (event)
            xi_event(window, event);
        return;
    }
    app->PreviewTaskEvent(window, *event);
    const bool pass = app->GetPassToXi();
    switch (event->type) {
    case XinEventCreate:
        app->OnStartup();
        break;
    case XinEventDestroy:
        if (pass)
            xi_event(window, event);
        app->Shutdown();
        break;
    case XinEventFocus:
        app->OnFocus(Low8(event->v.focus.active));
        break;
    case XinEventMove: {
        XiMoveEvent move{event->v.move.h, event->v.move.v};
        app->OnMove(move);
        if (pass)
            xi_event(window, event);
        break;
    }
    case XinEventResize: {
        XiSizeEvent size{event->v.size.width, event->v.size.height, Low8(event->v.size.minimized),
                         Low8(event->v.size.maximized)};
        app->OnSize(size);
        if (pass)
            xi_event(window, event);
        break;
    }
    case XinEventUpdate: {
        XiRectEvent rect{
            XiRect{event->v.paint.top, event->v.paint.left, event->v.paint.bottom, event->v.paint.right}};
        app->OnPaint(rect);
        if (pass)
            xi_event(window, event);
        break;
    }
    case XinEventCloseButton:
        if (XinModalDepth > 0)
            XinBeep();
        else if (app->CanQuit())
            XinWindowDestroy(window);
        break;
    case XinEventCharacter: {
        XiKeyEvent key{static_cast<int16_t>(event->v.key.key), Low8(event->v.key.shift),
                       Low8(event->v.key.control), Low8(event->v.key.alt), 0};
        if (app->OnChar(key) && pass)
            xi_event(window, event);
        break;
    }
    case XinEventMenuCommand:
        if (pass) {
            xi_event(window, event);
        } else {
            XiCommandEvent command{static_cast<int32_t>(event->v.command.tag), Low8(event->v.command.shift),
                                   Low8(event->v.command.control)};
            app->OnEvent(command);
        }
        break;
    case XinEventTimer: {
        XiTimerEvent timer{static_cast<int32_t>(event->v.timer.id)};
        app->OnTimer(timer);
        break;
    }
    case XinEventQuit:
        if (event->v.end_session.query == 0)
            XinAppQuit();
        else if (app->CloseAllWindows())
            XinAppEndSessionAllow();
        break;
    case XinEventHelp:
        XinHelpShow(XinWindowMainFrameGet(), nullptr);
        break;
    case XinEventMenuUpdate:
        app->AfterEvent();
        break;
    case XinEventPosted1:
        app->OnServerDisconnected();
        break;
    case XinEventPosted2:
        app->OnServerNotification();
        break;
    default:
        xi_event(window, event);
        break;
    }
}
