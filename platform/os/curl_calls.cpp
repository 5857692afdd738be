#include "platform/os/curl_calls.h"

#include <dlfcn.h>

#include <atomic>
#include <cassert>

namespace plat {

namespace {

template <typename Entry> [[nodiscard]] bool Find(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(::dlsym(library, name));
    return entry != nullptr;
}

#define QN_CURL_FIND(name) Find(library, #name, calls.name)

[[nodiscard]] bool LoadAll(CurlCalls& calls) {
    // The soname of the library's ABI, unchanged since libcurl 7.16.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const bool found =
        QN_CURL_FIND(curl_easy_cleanup) && QN_CURL_FIND(curl_easy_escape) &&
        QN_CURL_FIND(curl_easy_getinfo) && QN_CURL_FIND(curl_easy_init) && QN_CURL_FIND(curl_easy_perform) &&
        QN_CURL_FIND(curl_easy_reset) && QN_CURL_FIND(curl_easy_setopt) && QN_CURL_FIND(curl_easy_strerror) &&
        QN_CURL_FIND(curl_easy_unescape) && QN_CURL_FIND(curl_free) && QN_CURL_FIND(curl_global_init) &&
        QN_CURL_FIND(curl_mime_addpart) && QN_CURL_FIND(curl_mime_data) && QN_CURL_FIND(curl_mime_encoder) &&
        QN_CURL_FIND(curl_mime_filedata) && QN_CURL_FIND(curl_mime_init) &&
        QN_CURL_FIND(curl_mime_subparts) && QN_CURL_FIND(curl_mime_type) && QN_CURL_FIND(curl_slist_append) &&
        QN_CURL_FIND(curl_slist_free_all);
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
