#pragma once

#include <cstdint>

// The sound output that the sound files and the wave-out device play on. It
// lives in a module of its own (libqn_audio.so, over Qt Multimedia), loaded
// when the first sound plays rather than when the program starts: Qt
// Multimedia brings a dozen libraries (the sound server's client among them)
// that most projects never need. The module answers one table of plain
// functions, so that no C++ type crosses between it and the program.
extern "C" {

struct QnAudioSink; // an open output, owned by the module

// What the output asks of its feed: copy up to size bytes to data and answer
// how many were copied; how many bytes the feed holds.
using QnAudioPull = int64_t (*)(void* feed, char* data, int64_t size);
using QnAudioAvailable = int64_t (*)(void* feed);

enum QnAudioOpen : int32_t { kQnAudioOpened = 0, kQnAudioNoDevice = 1, kQnAudioBadFormat = 2 };
enum QnAudioState : int32_t {
    kQnAudioStopped = 0,
    kQnAudioActive = 1,
    kQnAudioSuspended = 2,
    kQnAudioIdle = 3
};

struct QnAudioCalls {
    int32_t version; // kQnAudioVersion of the module's build
    // Nonzero when there is a sound device to play on.
    int32_t (*has_output)();
    // Plays the sound file (UTF-8 path) from its start, replacing the one
    // that plays; again and again when loop is nonzero. Nonzero when it
    // started.
    int32_t (*sound_play)(const char* path, int32_t loop);
    // Stops and forgets the sound that plays, if any.
    void (*sound_stop)();
    // Opens an output for PCM (8 bits unsigned or 16 bits signed) that pulls
    // from feed; null with *error set when there is no device or it cannot
    // play the format.
    QnAudioSink* (*sink_open)(int32_t rate, int32_t channels, int32_t bits, QnAudioPull pull,
                              QnAudioAvailable available, void* feed, int32_t* error);
    int32_t (*sink_state)(QnAudioSink* sink); // a QnAudioState
    void (*sink_start)(QnAudioSink* sink);    // starts pulling from its feed
    void (*sink_suspend)(QnAudioSink* sink);
    void (*sink_resume)(QnAudioSink* sink);
    void (*sink_reset)(QnAudioSink* sink); // drops what it has not played yet
    void (*sink_stop)(QnAudioSink* sink);
    void (*sink_close)(QnAudioSink* sink); // frees it; the pointer is gone after
};

// The module's one exported function; it answers its QnAudioCalls table (of
// the type the loader calls, QnOwnModuleEntry).
const void* qn_audio_calls(void);
}

namespace plat {

// Bumped when the table above changes, so that a stale module is refused.
constexpr int32_t kQnAudioVersion = 1;

// The module's table, loaded on the first call and kept for the life of the
// process; null when the module is missing or of another build, and then on
// every later call too (the reason goes to standard error once).
const QnAudioCalls* LoadAudio();

// The table when an earlier call loaded it, null otherwise: for the calls
// (a stop) that have nothing to do before a sound has played.
const QnAudioCalls* LoadedAudio();

} // namespace plat
