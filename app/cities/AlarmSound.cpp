#include "app/cities/AlarmSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "app/cities/AlarmRules.h"
#include "app/cities/SoundModule.h"

namespace tripora {

AlarmSound::AlarmSound() = default;
AlarmSound::~AlarmSound() { stop(); }

QString AlarmSound::fileOf(int index) {
    if (index < 0 || index >= kAlarmSounds) return {};
    const QString name = QString::fromStdU16String(alarmSoundFile(index));
    QStringList folders;
    const QString own = qEnvironmentVariable("TRIPORA_SOUNDS");
    if (!own.isEmpty()) folders << own;
    const QString bin = QCoreApplication::applicationDirPath();
    folders << bin + QStringLiteral("/sounds") << bin + QStringLiteral("/../share/tripora/sounds");
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile() && file.isReadable()) return file.absoluteFilePath();
    }
    return {};
}

bool AlarmSound::start(int index, bool loopForever) {
    stop();
    const QString file = fileOf(index);
    m_current = file;
    if (file.isEmpty()) return false;
    if (const SoundModule* module = SoundModule::get())
        m_sound = module->play(file.toUtf8().constData(), loopForever);
    return true;
}

void AlarmSound::playOnce(int index) {
    if (!start(index, false) || !m_sound) return;
    // Synchronous, as on the handheld, but never longer than a sound of ours lasts:
    // without an audio device the sound never starts and the wait ends at once.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 && SoundModule::get()->busy(m_sound)) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    }
}

void AlarmSound::playLooped(int index) {
    if (!start(index, true)) return;
    m_looping = true;
}

void AlarmSound::stop() {
    m_looping = false;
    if (m_sound) {
        SoundModule::get()->stop(m_sound);
        m_sound = nullptr;
    }
}

}  // namespace tripora
