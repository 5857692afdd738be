#include "platform/media/audio_calls.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace plat {

namespace {

constexpr char kModuleName[] = "libqn_audio.so";

// The folder of the object that holds this code: the program itself, or the
// system's library when that is shared.
std::string OwnFolder() {
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&LoadAudio), &info) || !info.dli_fname)
        return {};
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The module is looked for beside the program (or the system's library),
// then in the build folder it was built into.
void* OpenModule(std::string& tried) {
    std::string places[] = {OwnFolder(), QN_AUDIO_MODULE_DIR "/"};
    for (std::string& place : places)
        place += kModuleName;
    for (const std::string& place : places) {
        if (void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        tried += tried.empty() ? "" : "; ";
        const char* why = ::dlerror();
        tried += why ? why : place;
    }
    return nullptr;
}

const QnAudioCalls* LoadModule() {
    std::string tried;
    void* module = OpenModule(tried);
    if (!module) {
        std::fprintf(stderr, "qncorvel: no sound output: the audio module cannot be loaded (%s)\n",
                     tried.c_str());
        return nullptr;
    }
    using Entry = const QnAudioCalls* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "qn_audio_calls"));
    const QnAudioCalls* calls = entry ? entry() : nullptr;
    if (!calls || calls->version != kQnAudioVersion) {
        std::fprintf(stderr, "qncorvel: no sound output: the audio module is of another build\n");
        return nullptr;
    }
    return calls;
}

std::atomic<const QnAudioCalls*> g_loaded{nullptr}; // set once the load succeeded

} // namespace

const QnAudioCalls* LoadAudio() {
    static const QnAudioCalls* const loaded = LoadModule();
    if (loaded)
        g_loaded.store(loaded, std::memory_order_release);
    return loaded;
}

const QnAudioCalls* LoadedAudio() {
    return g_loaded.load(std::memory_order_acquire);
}

} // namespace plat
