#include "app/run_corvel.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "app/command_line_checks.h"
#include "app/register_types.h"
#include "host/app.h"
#include "host/automation.h"
#include "host/demo_application.h"
#include "host/server/server_session.h"
#include "platform/automation/bus_server.h"
#include "platform/os/text_1252.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "xin/dialogs.h"
#include "xin/system_setup.h"

namespace {

// Started by an automation client ("/Embedding" or "-Automation"): no
// project is named, the client starts one later.
bool AutomationStart(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a && (a[0] == '/' || a[0] == '-') &&
            (strcasecmp(a + 1, "Embedding") == 0 || strcasecmp(a + 1, "Automation") == 0))
            return true;
    }
    return false;
}

void PrintUsage(const CorvelProgram& program) {
    std::printf("usage: %s [options] [PROJECT]\n%s", program.name,
                DemoCommandLineUsage(program.scriptProjects).c_str());
}

// A fault that ends the run before it starts: on standard error, and in a
// message box as well where there is a screen to show it on, since a program
// started from a desktop has nobody reading its standard error.
void ReportStartFault(const CorvelProgram& program, const std::string& text, bool display) {
    std::fprintf(stderr, "%s: %s\n", program.name, text.c_str());
    if (!display)
        return;
    XinDialogWarning("%s", plat::Cp1252FromUtf8(text).c_str());
}

// The project and the test suite the command line asks for, looked for as
// the start will look for them; false (after the message) when one is
// missing. A stale binary project is only warned about.
bool CheckNamedFiles(const CorvelProgram& program, int argc, char** argv, bool display) {
    DemoStartOptions options;
    PeekDemoCommandLine(argc, argv, options);
    // A server's application comes from the server, not from the name given.
    const bool fromServer = !options.host.IsEmpty() && !options.name.IsEmpty();
    const std::string name = options.firstArgument.c_str();
    if (!fromServer && !name.empty()) {
        const std::vector<std::string> candidates = ProjectCandidates(name, program.scriptProjects);
        std::string found = FirstExistingFile(candidates);
        // The newest numbered copy stands for the project when it is taken.
        for (int n = 1; found.empty() && options.multiProject && n < 100; ++n) {
            char digits[12];
            std::snprintf(digits, sizeof digits, "%02d", n);
            found = FirstExistingFile({name + digits + ".qnb"});
        }
        if (found.empty()) {
            ReportStartFault(program, MissingProjectMessage(name, candidates, program.scriptProjects), display);
            return false;
        }
        if (const std::string warning = StaleBinaryWarning(found); !warning.empty())
            std::fprintf(stderr, "%s: %s\n", program.name, warning.c_str());
    }
    char folder[4096];
    if (program.scriptProjects && options.testMode && XinDirectoryGetProgram(folder, sizeof folder)) {
        const std::vector<std::string> suite = TestSuiteCandidates(folder);
        if (FirstExistingFile(suite).empty()) {
            ReportStartFault(program,
                             "test mode needs the test-suite project " + suite.front() + " (or " + suite[1] +
                                 ") beside the program, and it is not there.",
                             display);
            return false;
        }
    }
    return true;
}

} // namespace

int RunCorvel(int argc, char** argv, const CorvelProgram& program) {
    if (DemoCommandLineAsksHelp(argc, argv)) {
        PrintUsage(program);
        return 0;
    }
    const bool display = HasDisplay();
    if (!AutomationStart(argc, argv) && !CheckNamedFiles(program, argc, argv, display))
        return 1;
    // Qt would abort the process when it finds no display to connect to.
    if (!display) {
        std::fprintf(stderr, "%s: no display to open windows on: DISPLAY and WAYLAND_DISPLAY are not set.\n",
                     program.name);
        return 2;
    }
    SetRuntimeApplicationMaker(program.maker);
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
                     program.name);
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
                         program.name);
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
