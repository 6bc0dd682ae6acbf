#include "app/cities/SoundModule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>

namespace tripora {

namespace {

template <typename F>
bool resolve(void* handle, const char* name, F*& entry) {
    entry = reinterpret_cast<F*>(dlsym(handle, name));
    return entry != nullptr;
}

}  // namespace

bool SoundModule::load() {
    const QString file =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/tripora/libtripora-sound.so");
    if (!QFile::exists(file)) return false;
    // Kept loaded for the rest of the process, as the sounds it made may be.
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    int (*version)() = nullptr;
    if (resolve(handle, "tripora_sound_version", version) && version() == kSoundModuleVersion &&
        resolve(handle, "tripora_sound_play", play) && resolve(handle, "tripora_sound_busy", busy) &&
        resolve(handle, "tripora_sound_stop", stop)) {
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
