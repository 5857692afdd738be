/*
 * Keeps the process's one start-up record and offers the small services around start and shutdown:
 * it sends the create event to a window's handler, hands on the suspended restart process and
 * works out the program's folder.
 */
#include "xin/system_setup.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "xin/app.h"
#include "xin/event_core.h"
#include "xin/window_record.h"

int32_t XinAppInStartup = 0;

namespace {

plat::SuspendedProcess* g_restart = nullptr;

} // namespace

XinSystemSetup& XinSystemSetupGet() {
    static XinSystemSetup setup;
    return setup;
}

int32_t XinWindowStart(XinWCore* core) {
    XinWindow* record = core ? core->record : nullptr;
    if (!record || !record->handler)
        return 0;
    if (!record->native)
        return 1;
    XinEvent event = XinEventMake(XinEventCreate);
    if (!core->XinWindowEventDispatch(&event))
        return 0;
    return event.refused ? 0 : 1;
}

void XinAppRestartThreadSet(plat::SuspendedProcess* process) {
    g_restart = process;
}

plat::SuspendedProcess* XinAppRestartThreadTake() {
    // The slot is emptied before the pointer is handed out, so a second take gets null.
    plat::SuspendedProcess* process = g_restart;
    g_restart = nullptr;
    return process;
}

bool XinDirectoryGetProgram(char* buffer, size_t size) {
    if (!buffer || size == 0)
        return false;
    buffer[0] = '\0';
    char path[4096];
    // readlink adds no terminator, so one byte of path is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash)
        return false;
    *slash = '\0';
    // /opt/app/run has become /opt/app here: 8 characters, so size must be at least 9.
    const size_t length = std::strlen(path);
    if (length + 1 > size)
        return false;
    std::memcpy(buffer, path, length + 1);
    return true;
}

void XinReleaseGlobals() {
    XinAppCleanup();
}
