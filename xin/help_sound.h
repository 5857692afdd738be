#pragma once

#include <cstdint>

struct XinWindow;

// Help and sounds. This system ships no help viewer and plays no sounds:
// the calls keep their place for the callers and do nothing.

// Help on a topic (0: the general help).
void XinHelpShow(XinWindow* window, const char* topic);
// Keyword help on the topic from the help file.
void XinHelpFileShow(XinWindow* window, const char* topic, const char* help_file);
// Plays a sound file asynchronously, once or looping: silent here.
void XinSoundPlay(const char* sound, int16_t loop);
