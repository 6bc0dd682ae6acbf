// Alarm Settings: whether the alarm is on, its home time, its message and its sound,
// and the snooze and repeat fields.
//
// The sound entry, the time, the message and the two number fields are stored as soon
// as they change; OK stores the on/off state, the sound switch and the message and asks
// the device to start the program at the alarm's next instant (or clears that request
// when the alarm is off).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "platform/time/DeviceClock.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace tripora {

class AlarmSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // `program` is the path the device is asked to start when the alarm is due.
    // `playOnce` plays a sound entry once for "Test".
    AlarmSettingsDialog(const platform::DeviceClock& clock, QString program,
                        std::function<void(int)> playOnce, QWidget* parent);

    QCheckBox* alarmBox() const { return m_on; }
    QTimeEdit* timePicker() const { return m_time; }
    QLineEdit* messageEdit() const { return m_message; }
    QCheckBox* soundBox() const { return m_sound; }
    QComboBox* soundList() const { return m_sounds; }
    QPushButton* testButton() const { return m_test; }
    QLineEdit* snoozeEdit() const { return m_snooze; }
    QLineEdit* repeatEdit() const { return m_repeat; }

    void accept() override;

private:
    void numberEdited(QLineEdit* edit, int limit, const char16_t* valueName);

    const platform::DeviceClock& m_clock;
    QString m_program;
    std::function<void(int)> m_playOnce;
    QCheckBox* m_on;
    QTimeEdit* m_time;
    QLineEdit* m_message;
    QCheckBox* m_sound;
    QComboBox* m_sounds;
    QPushButton* m_test;
    QLineEdit* m_snooze;
    QLineEdit* m_repeat;
};

}  // namespace tripora
