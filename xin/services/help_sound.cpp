#include "xin/services/help_sound.h"

#include "platform/media/sound.h"
#include "xin/app.h"
#include "xin/image_cache.h"

void XinSoundPlay(const char* sound, int16_t loop) {
    char* path = XinFileFind(sound, 1);
    if (!path)
        return;
    plat::DWORD flags = plat::SND_FILENAME | plat::SND_NOWAIT | plat::SND_ASYNC;
    if (loop)
        flags |= plat::SND_LOOP;
    plat::PlaySound(path, nullptr, flags);
    XinMemoryFree(path);
}

int32_t XinSoundStop() {
    return plat::PlaySound(nullptr, nullptr, 0);
}
