// Opens a main frame and asks the save question of a database twice with
// the buttons Save, Cancel and Discard in a message box titled "XIN-Box".
// Prints "asking <n>" when question n is about to show and "answer <n>
// <result>" when it has ended (1 Save, 2 Cancel, 3 Discard); ends after the
// second answer or after 20 seconds.
#include <cstdio>

#include "host/app.h"
#include "host/gen_dialog.h"
#include "host/main_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/main_frame.h"
#include "xin/system_setup.h"

namespace {

void Quiet(XinWindow*, XinEvent*) {}

void Ask(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    plat::KillTimer(nullptr, id);
    for (int n = 1; n <= 2; ++n) {
        std::printf("asking %d\n", n);
        std::fflush(stdout);
        const int32_t result = XinGenDialogRun(1, XinMainFrameGet(), "Save Changes to \"Shop\" database ?", "Save",
                                               "Cancel", "Discard");
        std::printf("answer %d %d\n", n, result);
        std::fflush(stdout);
    }
    plat::PostQuitMessage(0);
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

} // namespace

int main() {
    CVUROZAApp app("XIN-Main");
    if (!XinHostStart("XIN-Main", Quiet))
        return 1;
    XinSystemSetupGet().app_name = "XIN-Box"; // the message box's caption
    plat::SetTimer(nullptr, 0, 500, Ask);
    plat::SetTimer(nullptr, 0, 20000, GiveUp);
    const int code = app.Run();
    XinHostStop();
    return code;
}
