#pragma once

#include <cstdint>

struct XinWindow;

// Sounds: a sound file is looked up on the image search path and handed to
// the platform, which has no sound output, so nothing is heard. The help
// calls are in xin/services/files_help.h.

// Plays a sound file asynchronously, once or looping; a name the file
// search does not find plays nothing.
void XinSoundPlay(const char* sound, int16_t loop);
// Stops the sound that plays; answers the platform's result.
int32_t XinSoundStop();
