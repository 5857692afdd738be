/*
 * A function-local static runs the load once, even with several threads calling, and an atomic
 * copy lets LoadedAudio look without starting it.
 */
#include "platform/media/audio_calls.h"

#include <atomic>

#include "platform/os/own_module.h"

namespace plat {

namespace {

constexpr char kModuleName[] = "libqn_audio.so";

const QnAudioCalls* LoadModule() {
    return static_cast<const QnAudioCalls*>(
        LoadOwnModule(kModuleName, "qn_audio_calls", kQnAudioVersion, "no sound output", "audio module"));
}

std::atomic<const QnAudioCalls*> g_loaded{nullptr}; // set once the load succeeded

} // namespace

const QnAudioCalls* LoadAudio() {
    static const QnAudioCalls* const loaded = LoadModule();
    // The release store pairs with LoadedAudio's acquire: who sees the pointer sees the loaded
    // table.
    if (loaded)
        g_loaded.store(loaded, std::memory_order_release);
    return loaded;
}

const QnAudioCalls* LoadedAudio() {
    return g_loaded.load(std::memory_order_acquire);
}

} // namespace plat
