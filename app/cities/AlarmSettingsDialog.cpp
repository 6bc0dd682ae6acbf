#include "app/cities/AlarmSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/cities/AlarmRules.h"
#include "app/cities/CityTime.h"
#include "shared/ClocksSettings.h"
#include "shared/SettingsKey.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/registry/Registry.h"

namespace tripora {

AlarmSettingsDialog::AlarmSettingsDialog(const platform::DeviceClock& clock, QString program,
                                         std::function<void(int)> playOnce, QWidget* parent)
    : QDialog(parent), m_clock(clock), m_program(std::move(program)), m_playOnce(std::move(playOnce)) {
    setWindowTitle(QStringLiteral("Alarm Settings"));
    const SettingsKey key(kAlarmKey);

    m_on = new QCheckBox(QStringLiteral("Set alarm for"), this);
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_message = new QLineEdit(this);
    m_message->setMaxLength(kMaxAlarmMessage);
    m_message->setTextMargins(2, 0, 2, 0);
    m_sound = new QCheckBox(QStringLiteral("Play Sound"), this);
    m_sounds = new QComboBox(this);
    for (int i = 0; i < kAlarmSounds; ++i) m_sounds->addItem(QStringLiteral("Alarm %1").arg(i + 1));
    m_test = new QPushButton(QStringLiteral("Test"), this);
    m_snooze = new QLineEdit(this);
    m_repeat = new QLineEdit(this);
    // The number fields take digits only, as the handheld's number edits do.
    for (QLineEdit* edit : {m_snooze, m_repeat}) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }

    // The key is made before anything is read: the first read from a new key would
    // write its default, and an "Alarm_State" of 1 written merely by looking would show
    // the indicator for an alarm nobody set.
    if (auto hive = platform::RegistryHive::device()) {
        platform::RegKey made;
        hive->createKey(platform::RegRoot::LocalMachine, kAlarmKey, &made);
    }
    int32_t state = 1, soundState = 1, sound = 0, minutes = -1, repeat = -1, snooze = -1;
    key.readNumber(u"Alarm_State", &state, 1);
    key.readNumber(u"Alarm_Sound_State", &soundState, 1);
    key.readNumber(u"Alarm_Sound", &sound, 0);
    key.readNumber(u"Alarm_Time", &minutes, -1);
    key.readNumber(u"Repeat_Times", &repeat, -1);
    key.readNumber(u"Snooze_Delay", &snooze, -1);
    std::u16string message;
    key.readText(u"Alarm_Message", &message, (kMaxAlarmMessage + 1) * 2, kDefaultAlarmMessage);

    m_on->setChecked(state != 0);
    m_sound->setChecked(soundState != 0);
    m_sounds->setCurrentIndex(sound >= 0 && sound < kAlarmSounds ? sound : 0);
    if (minutes >= 0 && minutes < 24 * 60) {
        m_time->setTime(QTime(minutes / 60, minutes % 60));
    } else {
        const SystemTime home = homeLocalTimeForAlarm(m_clock);
        m_time->setTime(QTime(home.hour, home.minute));
    }
    m_message->setText(QString::fromStdU16String(message));
    if (repeat >= 0) m_repeat->setText(QString::number(std::min<int32_t>(repeat, kMaxRepeatTimes)));
    if (snooze >= 0) m_snooze->setText(QString::number(std::min<int32_t>(snooze, kMaxSnoozeMinutes)));

    // The dialog fits the handheld's 240-pixel-wide screen with every text whole: the
    // sound list and "Test" take a row of their own below "Play Sound", and the number
    // fields are as wide as their largest value.
    const int numberWidth = m_snooze->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
    for (QLineEdit* edit : {m_snooze, m_repeat}) edit->setMaximumWidth(numberWidth);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(4);
    auto* alarmRow = new QHBoxLayout;
    alarmRow->addWidget(m_on);
    alarmRow->addWidget(m_time);
    alarmRow->addStretch(1);
    rows->addLayout(alarmRow);
    auto* messageRow = new QHBoxLayout;
    messageRow->addWidget(new QLabel(QStringLiteral("Message:"), this));
    messageRow->addWidget(m_message, 1);
    rows->addLayout(messageRow);
    rows->addWidget(m_sound);
    auto* soundRow = new QHBoxLayout;
    // Below the box's text, under its check mark's width.
    soundRow->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                         style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    soundRow->addWidget(m_sounds);
    soundRow->addWidget(m_test);
    soundRow->addStretch(1);
    rows->addLayout(soundRow);
    auto* numbers = new QGridLayout;
    numbers->setHorizontalSpacing(4);
    numbers->addWidget(new QLabel(QStringLiteral("Snooze For:"), this), 0, 0);
    numbers->addWidget(m_snooze, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Minutes"), this), 0, 2);
    numbers->addWidget(new QLabel(QStringLiteral("Repeat:"), this), 1, 0);
    numbers->addWidget(m_repeat, 1, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Times"), this), 1, 2);
    numbers->setColumnStretch(3, 1);
    rows->addLayout(numbers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    rows->addWidget(buttons);
    rows->addStretch(1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    connect(m_sounds, &QComboBox::currentIndexChanged, this,
            [](int index) { SettingsKey(kAlarmKey).writeNumber(u"Alarm_Sound", index); });
    connect(m_test, &QPushButton::clicked, this, [this] {
        if (m_playOnce) m_playOnce(m_sounds->currentIndex());
    });
    connect(m_time, &QTimeEdit::timeChanged, this,
            [](QTime t) { SettingsKey(kAlarmKey).writeNumber(u"Alarm_Time", t.hour() * 60 + t.minute()); });
    connect(m_message, &QLineEdit::textEdited, this, [](const QString& text) {
        SettingsKey(kAlarmKey).writeText(u"Alarm_Message", text.toStdU16String());
    });
    connect(m_snooze, &QLineEdit::textEdited, this,
            [this] { numberEdited(m_snooze, kMaxSnoozeMinutes, u"Snooze_Delay"); });
    connect(m_repeat, &QLineEdit::textEdited, this,
            [this] { numberEdited(m_repeat, kMaxRepeatTimes, u"Repeat_Times"); });
}

void AlarmSettingsDialog::numberEdited(QLineEdit* edit, int limit, const char16_t* valueName) {
    const NumberFieldValue v = readAlarmNumberField(edit->text().toStdU16String(), limit);
    if (v.clamped) edit->setText(QString::number(limit));
    if (v.value) SettingsKey(kAlarmKey).writeNumber(valueName, *v.value);
}

void AlarmSettingsDialog::accept() {
    const QTime t = m_time->time();
    const auto requests = platform::LaunchRequests::forDevice();
    std::optional<int64_t> instant;
    if (m_on->isChecked()) instant = nextAlarmInstant(m_clock.localSeconds(), t.hour() * 60 + t.minute());
    // A request the device refuses is not reported.
    requests.runAppAtTime(m_program.toStdU16String(), instant);
    const SettingsKey key(kAlarmKey);
    key.writeNumber(u"Alarm_State", m_on->isChecked() ? 1 : 0);
    key.writeNumber(u"Alarm_Sound_State", m_sound->isChecked() ? 1 : 0);
    key.writeText(u"Alarm_Message", m_message->text().toStdU16String());
    QDialog::accept();
}

}  // namespace tripora
