#pragma once

#include <dlfcn.h>

namespace plat {

// Sets entry to the export of that name in a library opened with dlopen
// (the calls of a library loaded at first use); false, and entry null, when
// the library has none.
template <typename Entry> [[nodiscard]] bool FindEntryPoint(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(::dlsym(library, name));
    return entry != nullptr;
}

} // namespace plat
