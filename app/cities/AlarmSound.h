// The alarm's sounds: "Alarm1.wav" .. "Alarm4.wav" played once (Test) or looped while
// the alarm rings, through the sound module (SoundModule.h), which is loaded when the
// first sound plays.
//
// The files are looked up where the program keeps its sounds: the folder named by
// TRIPORA_SOUNDS when set, "sounds" beside the program (as built) and
// "../share/tripora/sounds" from the program's folder (as installed). A missing file
// plays nothing (no default sound); a machine without an audio device stays silent and
// shows no error.
#pragma once

#include <QString>

namespace tripora {

class AlarmSound final {
public:
    AlarmSound();
    ~AlarmSound();
    AlarmSound(const AlarmSound&) = delete;
    AlarmSound& operator=(const AlarmSound&) = delete;

    // The file of sound entry `index`, or an empty string when it is not found.
    static QString fileOf(int index);

    // Plays the entry once, to its end (the dialog's Test waits for it, as the
    // handheld's synchronous play does, for at most the sound's length).
    void playOnce(int index);
    // Plays the entry in a loop until stop().
    void playLooped(int index);
    void stop();
    // Whether a looped sound was started and not stopped (whether or not a device plays it).
    bool looping() const { return m_looping; }
    // The file of the sound that plays or last played.
    QString current() const { return m_current; }

private:
    // Stops what plays and starts the entry; false when its file is not found.
    bool start(int index, bool loopForever);

    void* m_sound = nullptr;  // the module's sound that plays; null when silent
    bool m_looping = false;
    QString m_current;
};

}  // namespace tripora
