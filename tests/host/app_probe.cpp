// The application object as a whole program, in two modes.
//
// "instance": starts the main frame "XIN-Instance" with the single-instance
// rule, minimized. The first copy prints "started" and, once a later copy
// asked it to come forward and its frame is no longer minimized, "restored",
// and ends two seconds later. A later copy prints "refused" when its start gave up, and ends
// at once without a window.
//
// "restart <file>": holds a restart process that writes the file, prints
// "held" when the file is not there yet, and ends: the application object's
// destruction, the last thing the program does, lets the process run.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/app.h"
#include "host/main_frame.h"
#include "platform/os/suspended_process.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/system_setup.h"

namespace {

void Quiet(XinWindow*, XinEvent*) {}

void End(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(0);
}

// Once restored, the first copy stays two seconds more, so its window can
// be counted beside the second copy's (none).
void WatchRestore(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && !plat::IsIconic(frame->GetSafeHwnd())) {
        plat::KillTimer(nullptr, id);
        std::printf("restored\n");
        std::fflush(stdout);
        plat::SetTimer(nullptr, 0, 2000, End);
    }
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

int Instance(CVUROZAApp& app, int argc, char** argv) {
    XinSystemSetup& setup = XinSystemSetupGet();
    setup.title = "XIN-Instance";
    setup.app_name = "XIN-Instance";
    setup.handler = Quiet;
    setup.system_menu = 1;
    setup.minimize_box = 1;
    setup.start_minimized = 1;
    setup.single_instance = 1;
    app.CommandLineSet(argc, argv);
    if (!app.InitInstance()) {
        std::printf("refused\n");
        return XinMainFrameGet() ? 1 : 0;
    }
    std::printf("started\n");
    std::fflush(stdout);
    plat::SetTimer(nullptr, 0, 50, WatchRestore);
    plat::SetTimer(nullptr, 0, 15000, GiveUp);
    return app.Run();
}

int Restart(const char* file) {
    plat::SuspendedProcess* process =
        plat::SuspendedProcess::Start({"/bin/sh", "-c", std::string("echo ran > '") + file + "'"});
    if (!process)
        return 1;
    XinAppRestartThreadSet(process);
    struct stat st;
    if (stat(file, &st) != 0)
        std::printf("held\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CVUROZAApp app("XIN-Instance");
    if (argc >= 2 && std::strcmp(argv[1], "instance") == 0)
        return Instance(app, argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "restart") == 0)
        return Restart(argv[2]);
    return 64;
}
