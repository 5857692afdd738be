#include "platform/os/library.h"

#include <cassert>
#include <map>
#include <string>

#include <dlfcn.h>

namespace plat {

namespace {

std::map<std::string, std::string>& Mappings() {
    static std::map<std::string, std::string> mappings;
    return mappings;
}

std::string& LastError() {
    static std::string text;
    return text;
}

void KeepError() {
    const char* reason = ::dlerror();
    LastError() = reason ? reason : "unknown loader error";
}

} // namespace

void* LoadLibraryA(const char* name) {
    assert(name);
    const char* mapped = MappedLibraryPath(name);
    // An empty name would give the main program's own symbols.
    const char* file = mapped ? mapped : name;
    if (*file == '\0') {
        LastError() = "empty library name";
        return nullptr;
    }
    // Resolve every symbol now so that a library with missing dependencies
    // fails here rather than at some later call; keep its symbols to itself.
    void* module = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        KeepError();
    return module;
}

void* GetProcAddress(void* module, const char* name) {
    assert(module && name);
    ::dlerror();
    void* address = ::dlsym(module, name);
    if (!address)
        KeepError();
    return address;
}

const char* LastLibraryError() {
    return LastError().c_str();
}

void SetLibraryPath(const char* name, const char* path) {
    assert(name);
    if (!path || *path == '\0')
        Mappings().erase(name);
    else
        Mappings()[name] = path;
}

const char* MappedLibraryPath(const char* name) {
    const auto found = Mappings().find(name);
    return found == Mappings().end() ? nullptr : found->second.c_str();
}

} // namespace plat
