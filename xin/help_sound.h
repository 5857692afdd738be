#pragma once

#include <cstdint>

struct XinWindow;

// Help and sounds. This system ships no help viewer: the help calls keep
// their place for the callers and do nothing. A sound file is looked up on
// the image search path and handed to the platform, which has no sound
// output, so nothing is heard.

// Help on a topic (0: the general help).
void XinHelpShow(XinWindow* window, const char* topic);
// Keyword help on the topic from the help file.
void XinHelpFileShow(XinWindow* window, const char* topic, const char* help_file);
// Plays a sound file asynchronously, once or looping; a name the file
// search does not find plays nothing.
void XinSoundPlay(const char* sound, int16_t loop);
// Stops the sound that plays; answers the platform's result.
int32_t XinSoundStop();
