// libtripora-sound.so: the alarm's sounds through Qt Multimedia, behind the C interface
// that SoundModule.h describes.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#include "app/cities/SoundModule.h"

extern "C" {

__attribute__((visibility("default"))) int tripora_sound_version() { return tripora::kSoundModuleVersion; }

__attribute__((visibility("default"))) void* tripora_sound_play(const char* utf8Path, int loopForever) {
    // Without an audio device the sound is silent: an effect made anyway would never end.
    if (QMediaDevices::defaultAudioOutput().isNull()) return nullptr;
    auto* effect = new QSoundEffect;
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(utf8Path)));
    effect->setLoopCount(loopForever ? QSoundEffect::Infinite : 1);
    effect->play();
    return effect;
}

__attribute__((visibility("default"))) int tripora_sound_busy(void* sound) {
    const auto* effect = static_cast<QSoundEffect*>(sound);
    if (effect->status() == QSoundEffect::Error) return 0;
    return effect->status() == QSoundEffect::Loading || effect->isPlaying() ? 1 : 0;
}

__attribute__((visibility("default"))) void tripora_sound_stop(void* sound) {
    auto* effect = static_cast<QSoundEffect*>(sound);
    effect->stop();
    delete effect;
}
}
