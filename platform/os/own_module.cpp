/*
 * Finds, opens and checks a module of the program's own build. OpenOwnModule tries two places in
 * turn and gathers the reasons for failure; LoadOwnModule calls it, asks the module's entry
 * function for its table and compares the version at the table's start before handing the table
 * out. The caller needs no further check than for null.
 */
#include "platform/os/own_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace plat {

namespace {

// The folder of the object that holds this code, with its slash; empty when
// the loader cannot tell.
std::string OwnFolder() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&OpenOwnModule), &info) || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    // The slash is kept so that a file name can be appended: "/opt/app/run" gives "/opt/app/".
    // Without a slash the folder is empty, and dlopen then searches for the bare file name by its
    // own rules.
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

void* OpenOwnModule(const char* file_name, std::string& tried) {
    std::string places[] = {OwnFolder(), QN_OWN_MODULE_DIR "/"};
    for (std::string& place : places)
        place += file_name;
    for (const std::string& place : places) {
        if (void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        tried += tried.empty() ? "" : "; ";
        // dlerror clears the message it returns, so it is called once per failure and its result
        // kept.
        const char* why = ::dlerror();
        tried += why ? why : place;
    }
    return nullptr;
}

const void* LoadOwnModule(const char* file_name, const char* entry, int32_t version, const char* lost,
                          const char* module) {
    std::string tried;
    void* opened = OpenOwnModule(file_name, tried);
    if (!opened) {
        std::fprintf(stderr, "qncorvel: %s: the %s cannot be loaded (%s)\n", lost, module, tried.c_str());
        return nullptr;
    }
    auto answer = reinterpret_cast<QnOwnModuleEntry*>(::dlsym(opened, entry));
    const void* table = answer ? answer() : nullptr;
    int32_t built = 0;
    // The version is copied out as bytes because the table's type is not known here. A null table
    // leaves it 0 and is refused by the test below.
    if (table)
        std::memcpy(&built, table, sizeof built);
    if (!table || built != version) {
        std::fprintf(stderr, "qncorvel: %s: the %s is of another build\n", lost, module);
        return nullptr;
    }
    return table;
}

} // namespace plat
