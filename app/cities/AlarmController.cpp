#include "app/cities/AlarmController.h"

#include "app/cities/AlarmRules.h"
#include "app/cities/AlarmSound.h"
#include "shared/ClocksSettings.h"
#include "app/core/CTriporaDoc.h"
#include "app/core/CommandIds.h"
#include "shared/SettingsKey.h"
#include "app/resources/Text.h"
#include "platform/launch/LaunchRequests.h"

namespace tripora {

namespace {
constexpr int kBubbleSeconds = 60;
}

AlarmController::AlarmController(CTriporaDoc& doc, const platform::DeviceClock& clock, QString program,
                                 AlarmSound& sound)
    : m_doc(doc), m_clock(clock), m_program(std::move(program)), m_sound(sound) {}

AlarmController::~AlarmController() { closeBubble(); }

void AlarmController::setDesktopNotification(platform::DesktopNotification* desktop) {
    m_desktop = desktop;
    if (m_desktop) {
        connect(m_desktop, &platform::DesktopNotification::command, this, [this](int command) {
            if (sendCommand) sendCommand(command);
        });
    }
}

platform::NotificationBubble* AlarmController::makeBubble(const QString& message) {
    // The message is the user's text: it goes into the page as text, never as markup.
    const QString page = QString::fromStdU16String(text::kAlarmPage)
                             .arg(message.toHtmlEscaped())
                             .arg(kCmdAlarmDismiss)
                             .arg(kCmdAlarmSnooze);
    return new platform::NotificationBubble(QString::fromStdU16String(text::kAlarmTitle), page,
                                            kBubbleSeconds, true);
}

QWidget* AlarmController::fireAlarm() {
    m_shownMark = false;
    const SettingsKey key(kAlarmKey);
    std::u16string message;
    key.readText(u"Alarm_Message", &message, (kMaxAlarmMessage + 1) * 2, kDefaultAlarmMessage);
    int32_t soundOn = 0, sound = 0;
    key.readNumber(u"Alarm_Sound_State", &soundOn, 0);
    key.readNumber(u"Alarm_Sound", &sound, 0);
    if (m_bubble && m_bubble->isVisible()) {
        // One bubble at a time: the one that shows comes to the front.
        m_shownMark = true;  // shown again
        m_bubble->raise();
        m_bubble->activateWindow();
    } else {
        m_bubble = makeBubble(QString::fromStdU16String(message));
        connect(m_bubble, &platform::NotificationBubble::command, this, [this](int command) {
            if (sendCommand) sendCommand(command);
        });
        // The bubble's two notification messages: shown, then gone unanswered, which
        // dismisses the alarm.
        connect(m_bubble, &platform::NotificationBubble::shown, this, &AlarmController::notificationMessage);
        connect(m_bubble, &platform::NotificationBubble::expired, this,
                &AlarmController::notificationMessage);
        m_bubble->show();
        m_bubble->raise();
    }
    if (m_desktop) {
        std::vector<platform::DesktopNotification::Action> actions;
        for (const auto& b : m_bubble->page().buttons) actions.push_back({b.command, b.label});
        m_desktop->show(m_bubble->windowTitle(), m_bubble->page().text, actions, kBubbleSeconds * 1000, true);
    }
    if (soundOn != 0) m_sound.playLooped(sound);
    return m_bubble;
}

void AlarmController::closeBubble() {
    if (m_bubble) m_bubble->close();
    if (m_desktop) m_desktop->close();
}

void AlarmController::dismissAlarm() {
    m_shownMark = false;
    m_sound.stop();
    closeBubble();
    SettingsKey(kAlarmKey).writeNumber(u"Alarm_State", 0);
    m_doc.updateAllViews(nullptr, kHintAlarmChanged);
}

void AlarmController::snoozeAlarm() {
    m_shownMark = false;
    m_sound.stop();
    closeBubble();
    // A request the device refuses is not reported.
    platform::LaunchRequests::forDevice().runAppAtTime(m_program.toStdU16String(),
                                                       m_clock.localSeconds() + kSnoozeSeconds);
}

void AlarmController::notificationMessage() {
    if (!m_shownMark) {
        m_shownMark = true;
        return;
    }
    dismissAlarm();
}

}  // namespace tripora
