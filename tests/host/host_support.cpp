/*
 * Keeps the state the host tests share: one application object, the list of seen events and the
 * start callback. NotingHandler fills the list during a run, and HostReset empties it and returns
 * the system to a fresh set-up for the next test.
 */
#include "tests/host/host_support.h"

#include "core/xin_services.h"
#include "platform/os/post_queue.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "xin/app.h"
#include "xin/xin.h"

std::function<void(XinEvent*)> on_start;

CVUROZAApp& TestApp() {
    // Built on the first call and kept until the program ends, so all tests use the same object.
    static CVUROZAApp app("host-test");
    return app;
}

std::vector<SeenEvent>& SeenEvents() {
    static std::vector<SeenEvent> events;
    return events;
}

std::vector<uint32_t> SeenCommands() {
    std::vector<uint32_t> tags;
    for (const SeenEvent& e : SeenEvents()) {
        if (e.type == XinEventMenuCommand)
            tags.push_back(e.tag);
    }
    return tags;
}

void NotingHandler(XinWindow*, XinEvent* event) {
    // The tag is read for menu commands alone; other events are noted with 0.
    SeenEvents().push_back(
        SeenEvent{event->type, event->type == XinEventMenuCommand ? event->v.command.tag : 0u});
    if (event->type == XinEventCreate && on_start)
        on_start(event);
}

XinSystemSetup& SetupFresh(const char* title) {
    XinSystemSetup& setup = XinSystemSetupGet();
    const int32_t argc = setup.argc;
    char** argv = setup.argv;
    // Clears the whole record, which is why the arguments are saved before and put back after.
    setup = XinSystemSetup{};
    setup.argc = argc;
    setup.argv = argv;
    setup.title = title;
    setup.app_name = title;
    setup.handler = NotingHandler;
    setup.system_menu = 1;
    setup.minimize_box = 1;
    return setup;
}

void HostReset() {
    // The frame goes first, so that events raised while it stops are cleared with the rest below.
    XinHostStop();
    on_start = nullptr;
    SeenEvents().clear();
    TestApp().register_types = nullptr;
    TestApp().CommandLineSet(0, nullptr);
    TestApp().automation_start = false;
    plat::test::ResetWindowSystem();
    XinServicesInstall();
    XinSetHooks(XinHooks{});
    plat::SetPostWakeup(nullptr);
    plat::DrainGuiPosts();
    SetupFresh(nullptr);
}
