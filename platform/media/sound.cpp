/*
 * Plays or stops one sound file through the audio module, or just records the request in test
 * mode.
 */
#include "platform/media/sound.h"

#include <QFileInfo>

#include "platform/media/audio_calls.h"
#include "platform/os/file_share.h"
#include "platform/os/text_1252.h"
#include "platform/window/message_queue.h"

namespace plat {

namespace {

std::string last_sound;
DWORD last_flags = 0;

} // namespace

BOOL PlaySound(const char* sound, void*, DWORD flags) {
    if (!sound) {
        last_sound.clear();
        last_flags = flags;
        // Nothing plays before the module has been loaded.
        if (const QnAudioCalls* audio = LoadedAudio())
            audio->sound_stop();
        return TRUE;
    }
    const std::string path = ResolvePath(sound);
    // This comes before the test mode branch, so a missing file answers FALSE there too and leaves
    // the last record as it was.
    if (!QFileInfo::exists(QString::fromStdString(Utf8From1252(path))))
        return FALSE;
    if (IsTestMode()) {
        // The recorded path is the resolved one, still in code page 1252; only Qt and the audio
        // module get UTF-8.
        last_sound = path;
        last_flags = flags;
        return TRUE;
    }
    const QnAudioCalls* audio = LoadAudio();
    if (!audio || !audio->has_output())
        return FALSE;
    // Of the flags, only SND_LOOP has an effect on playing.
    return audio->sound_play(Utf8From1252(path).c_str(), (flags & SND_LOOP) ? 1 : 0) ? TRUE : FALSE;
}

namespace test {
std::string LastSound() {
    return last_sound;
}
DWORD LastSoundFlags() {
    return last_flags;
}
} // namespace test

} // namespace plat
