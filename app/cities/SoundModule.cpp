#include "app/cities/SoundModule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/dynamic/ResolveSymbol.h"

namespace tripora {

bool SoundModule::load() {
    const QString file =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tripora/libtripora-sound.so");
    if (!QFile::exists(file)) return false;
    // Kept loaded for the rest of the process, as the sounds it made may be.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    int (*version)() = nullptr;
    if (platform::resolveSymbol(handle, "tripora_sound_version", version) &&
        version() == kSoundModuleVersion && platform::resolveSymbol(handle, "tripora_sound_play", play) &&
        platform::resolveSymbol(handle, "tripora_sound_busy", busy) &&
        platform::resolveSymbol(handle, "tripora_sound_stop", stop)) {
        return true;
    }
    dlclose(handle);
    return false;
}

const SoundModule* SoundModule::get() {
    // Looked for once; the main thread is the only one that plays sounds.
    static const SoundModule* const module = [] {
        static SoundModule loaded;
        return loaded.load() ? &loaded : nullptr;
    }();
    return module;
}

}  // namespace tripora
