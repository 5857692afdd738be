#pragma once

#include <cstdint>
#include <string>

// The type of a module's one exported function, which the module defines
// with exactly this C signature: the loader calls it through a pointer of
// this type, and a call through a pointer of any other function type is
// undefined behaviour.
extern "C" {
typedef const void* QnOwnModuleEntry(void);
}

namespace plat {

// Opens a module of this program's own build (a shared object such as
// "libqn_audio.so" that holds the calls into libraries most projects never
// need, so that they are loaded at first use rather than at start). It is
// looked for beside the object that holds this code (the program itself, or
// the system's library when that is shared), then in the build folder it
// was built into. Null when neither opens; `tried` then holds the loader's
// reason for each place.
void* OpenOwnModule(const char* file_name, std::string& tried);

// What a module answers: the table of plain functions that its one exported
// function (`entry`) returns, whose first field is the int32_t version of
// the module's build. Null when the module does not open, lacks the entry or
// is of another version; the reason then goes to standard error, as
// "qncorvel: <lost>: the <module> cannot be loaded (...)".
const void* LoadOwnModule(const char* file_name, const char* entry, int32_t version, const char* lost,
                          const char* module);

} // namespace plat
