#include "app/run_corvel.h"

#include <cstdio>

#include "app/register_types.h"
#include "host/app.h"
#include "host/automation.h"
#include "host/server/server_session.h"
#include "platform/automation/bus_server.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"

int RunCorvel(int argc, char** argv, const char* program, CorvelApplicationMaker maker) {
    SetRuntimeApplicationMaker(maker);
    CVUROZAApp app;
    app.CommandLineSet(argc, argv);
    InstallServerClient();
    RegisterRuntimeTypes(nullptr);
    // Without the runtime windows there is nothing to show, and a frame
    // without a window would wait for a user who sees nothing to close.
    if (!CurrentApplicationHooks().openFirstWindow) {
        std::fprintf(stderr,
                     "%s: this build has no runtime windows, so no project window can be "
                     "opened; nothing was started.\n",
                     program);
        return 2;
    }
    app.register_types = RegisterRuntimeTypes;
    int code = 1;
    if (app.InitInstance()) {
        // Started for automation, the program waits for a client on the session bus.
        if (app.automation_start && !ServeCorvelOnBus())
            std::fprintf(stderr,
                         "%s: the automation object \"QN.Corvel\" cannot be served: there is no "
                         "session bus, or another copy of the program serves it.\n",
                         program);
        else
            code = app.Run();
        plat::BusServeEnd();
    }
    // The application object ends after the loop, never inside its own call;
    // then the runtime's registries, strings and pools.
    delete XiCvApplication::Get();
    ReleaseRuntimeGlobals();
    return code;
}
