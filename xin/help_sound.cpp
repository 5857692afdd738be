#include "xin/help_sound.h"

void XinHelpShow(XinWindow*, const char*) {}

void XinHelpFileShow(XinWindow*, const char*, const char*) {}

void XinSoundPlay(const char*, int16_t) {}
