// The alarm when it rings: its bubble with Dismiss and Snooze, its looping sound, and
// what the two answers do.
//
// Firing shows "Tripora Alarm" with the stored message (string 65038 with the
// commands 202 and 203, 60 seconds, the emphasised border) and, when "Alarm_Sound_State"
// is on, loops the chosen sound. Dismiss stops the sound, stores "Alarm_State" 0 and
// tells every view (hint 4100). Snooze stops the sound and asks the device to start the
// program again exactly 300 seconds after the tap on the device clock. Either answer
// closes the bubble.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/core/AlarmHandler.h"
#include "platform/launch/DesktopNotification.h"
#include "platform/launch/NotificationBubble.h"
#include "platform/time/DeviceClock.h"

namespace tripora {

class AlarmSound;
class CTriporaDoc;

class AlarmController final : public QObject, public AlarmHandler {
    Q_OBJECT
public:
    // `program` is the path the device starts again for Snooze.
    AlarmController(CTriporaDoc& doc, const platform::DeviceClock& clock, QString program, AlarmSound& sound);
    ~AlarmController() override;

    // Mirrors the alarm on the desktop too, when its notification service is there;
    // either place's answer ends both.
    void setDesktopNotification(platform::DesktopNotification* desktop);

    // The bubble of the alarm with `message` (not yet shown).
    static platform::NotificationBubble* makeBubble(const QString& message);

    QWidget* fireAlarm() override;
    void dismissAlarm() override;
    void snoozeAlarm() override;

    // The bubble while it shows.
    platform::NotificationBubble* bubble() const { return m_bubble; }
    // Whether the bubble was shown since the last firing (the notification's first
    // message marks it; a second one dismisses).
    bool bubbleShownMark() const { return m_shownMark; }
    // A message about the alarm's notification (12345): the first after firing marks
    // that it was shown, the second (it went unanswered) dismisses.
    void notificationMessage();

private:
    void closeBubble();

    CTriporaDoc& m_doc;
    const platform::DeviceClock& m_clock;
    QString m_program;
    AlarmSound& m_sound;
    QPointer<platform::NotificationBubble> m_bubble;
    platform::DesktopNotification* m_desktop = nullptr;
    bool m_shownMark = false;
};

}  // namespace tripora
