#include "platform/os/curl_calls.h"

#include <dlfcn.h>

#include <atomic>
#include <cassert>

#include "platform/os/entry_point.h"

namespace plat {

namespace {

[[nodiscard]] bool LoadAll(CurlCalls& calls) {
    // The soname of the library's ABI, unchanged since libcurl 7.16.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    bool found = true;
#define QN_CURL_FIND(name) found = found && FindEntryPoint(library, #name, calls.name);
    QN_CURL_ENTRY_POINTS(QN_CURL_FIND)
#undef QN_CURL_FIND
    return found && calls.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

std::atomic<const CurlCalls*> g_loaded{nullptr}; // set once the load succeeded

} // namespace

const CurlCalls* LoadCurl() {
    static const CurlCalls* const loaded = [] {
        static CurlCalls calls;
        return LoadAll(calls) ? &calls : nullptr;
    }();
    if (loaded)
        g_loaded.store(loaded, std::memory_order_release);
    return loaded;
}

const CurlCalls& Curl() {
    const CurlCalls* calls = g_loaded.load(std::memory_order_acquire);
    assert(calls);
    return *calls;
}

} // namespace plat
