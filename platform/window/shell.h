#pragma once

#include <string>

#include "platform/window/win_types.h"

// Opening documents and addresses with the desktop's own program, and the
// system beep.
namespace plat {

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;

// Opens file (a path, '\' or '/' separated, or an address with a scheme
// such as "http:" or "mailto:") with the program the desktop associates
// with it. Only the verb "open" (or null) is served; parameters are not
// passed (the desktop's opener takes none). Answers a value above 32 on
// success, SE_ERR_FNF for a path that does not exist, SE_ERR_NOASSOC for
// another verb or when the desktop has no program for it. Nothing is run
// through a shell. In test mode nothing is opened; the request is recorded.
intptr_t ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show);
// The system beep; answers TRUE.
BOOL MessageBeep(UINT type);

namespace test {
// The last target ShellExecute would have opened in test mode ("" for none).
std::string LastShellOpen();
// The number of beeps since the start of the run.
int BeepCount();
} // namespace test

} // namespace plat
