#include "platform/media/sound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

#include "platform/os/file_share.h"
#include "platform/os/text_1252.h"
#include "platform/window/message_queue.h"

namespace plat {

namespace {

std::string last_sound;
DWORD last_flags = 0;

// The sound that plays, kept until the next one replaces it or a stop.
std::unique_ptr<QSoundEffect>& Playing() {
    static std::unique_ptr<QSoundEffect> effect;
    return effect;
}

} // namespace

BOOL PlaySound(const char* sound, void*, DWORD flags) {
    if (!sound) {
        last_sound.clear();
        last_flags = flags;
        if (Playing())
            Playing()->stop();
        Playing().reset();
        return TRUE;
    }
    const std::string path = ResolvePath(sound);
    if (!QFileInfo::exists(QString::fromStdString(Utf8From1252(path))))
        return FALSE;
    if (IsTestMode()) {
        last_sound = path;
        last_flags = flags;
        return TRUE;
    }
    if (QMediaDevices::defaultAudioOutput().isNull())
        return FALSE;
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(QString::fromStdString(Utf8From1252(path))));
    effect->setLoopCount((flags & SND_LOOP) ? QSoundEffect::Infinite : 1);
    effect->play();
    Playing() = std::move(effect);
    return TRUE;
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
