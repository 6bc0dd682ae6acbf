// The module that plays the alarm's sounds (libtripora-sound.so), loaded the first time
// a sound plays rather than when the program starts: Qt Multimedia and the audio and
// codec libraries it brings would otherwise be loaded and relocated before the first
// frame, though most runs never sound an alarm.
//
// The module sits in ../lib/tripora from the program's folder, as built and as installed. It exports a C
// interface (version kSoundModuleVersion):
//   int   tripora_sound_version(void)
//   void* tripora_sound_play(const char* utf8Path, int loopForever)
//             a playing sound, or null when the machine has no audio output
//   int   tripora_sound_busy(void* sound)   1 while it loads or plays, 0 once it ended
//             or failed
//   void  tripora_sound_stop(void* sound)   stops it and frees it
// A module of another version is not used.
#pragma once

namespace tripora {

inline constexpr int kSoundModuleVersion = 1;

class SoundModule final {
public:
    // The loaded module; null when it is missing or of another version (sounds are then
    // silent, as on a machine without audio output).
    static const SoundModule* get();

    void* (*play)(const char* utf8Path, int loopForever) = nullptr;
    int (*busy)(void* sound) = nullptr;
    void (*stop)(void* sound) = nullptr;

private:
    SoundModule() = default;
    bool load();
};

}  // namespace tripora
