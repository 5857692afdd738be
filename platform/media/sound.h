#pragma once

#include <string>

#include "platform/window/win_types.h"

// Sound files (WAV) played through Qt Multimedia's sound effects.
namespace plat {

constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOWAIT = 0x2000;
constexpr DWORD SND_FILENAME = 0x20000;

// Plays the sound file (SND_FILENAME) from its start, replacing the one
// that plays, and returns at once; with SND_LOOP it plays again and again
// until stopped. A null sound stops the one that plays and answers TRUE.
// FALSE when the file does not exist, or there is no sound device. In test
// mode nothing is played; the request is recorded.
BOOL PlaySound(const char* sound, void* module, DWORD flags);

namespace test {
// The last sound PlaySound was asked for in test mode ("" for a stop) and
// its flags.
std::string LastSound();
DWORD LastSoundFlags();
} // namespace test

} // namespace plat
