#include "app/cities/AlarmSound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "app/cities/AlarmRules.h"

namespace tripora {

AlarmSound::AlarmSound() = default;
AlarmSound::~AlarmSound() = default;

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

bool AlarmSound::load(int index) {
    stop();
    const QString file = fileOf(index);
    m_current = file;
    if (file.isEmpty()) return false;
    // Without an audio device the sound is silent: an effect made anyway would never
    // end.
    if (QMediaDevices::defaultAudioOutput().isNull()) return true;
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(file));
    return true;
}

void AlarmSound::playOnce(int index) {
    if (!load(index) || !m_effect) return;
    m_effect->setLoopCount(1);
    m_effect->play();
    // Synchronous, as on the handheld, but never longer than a sound of ours lasts:
    // without an audio device the effect never starts and the wait ends at once.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 && m_effect->status() != QSoundEffect::Error &&
           (m_effect->status() == QSoundEffect::Loading || m_effect->isPlaying())) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    }
}

void AlarmSound::playLooped(int index) {
    if (!load(index)) return;
    m_looping = true;
    if (!m_effect) return;
    m_effect->setLoopCount(QSoundEffect::Infinite);
    m_effect->play();
}

void AlarmSound::stop() {
    m_looping = false;
    if (m_effect) {
        m_effect->stop();
        m_effect.reset();
    }
}

}  // namespace tripora
