#include "app/cities/AlarmSound.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <set>

#include "app/cities/AlarmRules.h"

namespace tripora {
namespace {

// What a WAV file's header says about its samples.
struct WavFormat {
    bool riff = false;
    int format = 0;  // 1 = PCM
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qint64 dataBytes = 0;
};

WavFormat readWav(const QByteArray& bytes) {
    WavFormat w;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return w;
    w.riff = true;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt " && size >= 16) {
            w.format = qFromLittleEndian<quint16>(body);
            w.channels = qFromLittleEndian<quint16>(body + 2);
            w.rate = static_cast<int>(qFromLittleEndian<quint32>(body + 4));
            w.bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            w.dataBytes = size;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

TEST(AlarmSoundTest, TheFourSoundsAreDistinctPcmWavesOfAFewSeconds) {
    std::set<QByteArray> contents;
    for (int i = 0; i < kAlarmSounds; ++i) {
        const QString name = QString::fromStdU16String(alarmSoundFile(i));
        QFile file(QDir(QStringLiteral(TRIPORA_SOUNDS_SOURCE)).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        const WavFormat w = readWav(bytes);
        EXPECT_TRUE(w.riff) << name.toStdString();
        EXPECT_EQ(w.format, 1) << name.toStdString();
        EXPECT_EQ(w.bits, 16) << name.toStdString();
        ASSERT_GT(w.rate, 0);
        ASSERT_GT(w.channels, 0);
        const double seconds = double(w.dataBytes) / (w.rate * w.channels * 2);
        EXPECT_GE(seconds, 1.5) << name.toStdString();
        EXPECT_LE(seconds, 6.0) << name.toStdString();
        contents.insert(bytes);
    }
    EXPECT_EQ(contents.size(), 4u);
}

TEST(AlarmSoundTest, SoundsAreFoundInTheirFolderAndAMissingOnePlaysNothing) {
    qputenv("TRIPORA_SOUNDS", TRIPORA_SOUNDS_SOURCE);
    EXPECT_EQ(QFileInfo(AlarmSound::fileOf(3)).fileName(), QStringLiteral("Alarm4.wav"));
    EXPECT_EQ(AlarmSound::fileOf(4), QString());
    EXPECT_EQ(AlarmSound::fileOf(-1), QString());
    AlarmSound sound;
    // Without an audio device (as here) the sound is silent and nothing waits on it long.
    QElapsedTimer took;
    took.start();
    sound.playOnce(0);
    EXPECT_LT(took.elapsed(), 10000);
    sound.playLooped(1);
    EXPECT_TRUE(sound.looping());
    sound.stop();
    EXPECT_FALSE(sound.looping());
    qputenv("TRIPORA_SOUNDS", "/nonexistent");
    // Beside this test there are no sounds either: nothing plays, no default sound.
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/sounds"))) {
        sound.playLooped(0);
        EXPECT_FALSE(sound.looping());
        EXPECT_EQ(sound.current(), QString());
    }
    qunsetenv("TRIPORA_SOUNDS");
}

}  // namespace
}  // namespace tripora
