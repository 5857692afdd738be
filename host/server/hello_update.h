#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/string.h"

class CXINSocketThread;

// What the hello and the self-update need of the application; the concrete
// application fills it. Unset operations take the defaults.
struct ServerUpdateHooks {
    XiString applicationName;           // named in the report of a session that lost its encryption
    std::string runningExecutable;      // copied for a patch, named to the new executable
    std::vector<std::string> arguments; // the program's kept arguments after the first
    // The PEM certificate of the one publisher whose executables are
    // accepted; empty: every executable fails its check.
    std::string publisherCertificate;
    // The patch library's name for the loader (mapped with plat::SetLibraryPath).
    std::string patchLibrary = "patchw32.dll";
    // 4020: the XI application's first flag.
    std::function<void(bool flag)> setServerFlag;
    // Starts the checked executable open on fd, shown under path, with the
    // arguments; ends the process when it started, else answers the
    // system's error code. Default: the descriptor itself is started
    // (/proc/self/fd), so the file that was checked is the one that runs.
    std::function<int32_t(int fd, const std::string& path, const std::vector<std::string>& arguments)> launch;
    // A warning to the user; default the native warning dialog.
    std::function<void(const std::string& text)> warn;
};

// The client hello (4546) and what its answer asks: options, the server's
// flag, a new executable (4554) or a patch (4713) that, once checked,
// replaces this program. Errors go to the receiver (105 with the server's
// text). Answers false when the session must end: a session whose key was
// agreed but whose hello answer does not accept "Encrypt" would send the
// client's bodies in the clear (106 with 3300 reported).
[[nodiscard]] bool ConnectAndUpdate(CXINSocketThread& session, bool update, const XiError& errors,
                                    const ServerUpdateHooks& hooks);

// Deletes every file of the current folder named "RTA" and five decimal
// digits (what the patch library leaves behind).
void RemovePatchLeftovers();

// The program's version text (string 2002).
XiString ClientVersionText();
