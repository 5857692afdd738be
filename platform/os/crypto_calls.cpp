#include "platform/os/crypto_calls.h"

#include <dlfcn.h>
#include <string.h>

#include <atomic>
#include <cassert>
#include <cstdio>

#include "platform/os/entry_point.h"

namespace plat {

namespace {

[[nodiscard]] bool LoadAll(CryptoCalls& calls) {
    // The soname of OpenSSL 3's ABI, whose headers the callers are built with.
    void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Said once: every caller then fails as when its own call fails.
        std::fprintf(stderr, "qncorvel: no encryption, digest or signature check: %s\n", ::dlerror());
        return false;
    }
    const char* missing = nullptr;
#define QN_CRYPTO_FIND(name)                                                                                 \
    if (!missing && !FindEntryPoint(library, #name, calls.name))                                             \
        missing = #name;
    QN_CRYPTO_ENTRY_POINTS(QN_CRYPTO_FIND)
#undef QN_CRYPTO_FIND
    if (missing)
        std::fprintf(stderr, "qncorvel: no encryption, digest or signature check: libcrypto.so.3 lacks %s\n",
                     missing);
    return missing == nullptr;
}

std::atomic<const CryptoCalls*> g_loaded{nullptr}; // set once the load succeeded

} // namespace

const CryptoCalls* LoadCrypto() {
    static const CryptoCalls* const loaded = [] {
        static CryptoCalls calls;
        return LoadAll(calls) ? &calls : nullptr;
    }();
    if (loaded)
        g_loaded.store(loaded, std::memory_order_release);
    return loaded;
}

const CryptoCalls& Crypto() {
    const CryptoCalls* calls = g_loaded.load(std::memory_order_acquire);
    assert(calls);
    return *calls;
}

void WipeSecret(void* data, size_t size) {
    if (size > 0)
        ::explicit_bzero(data, size);
}

} // namespace plat
