#include "app/cities/AlarmController.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <vector>

#include "app/cities/AlarmRules.h"
#include "app/cities/AlarmSound.h"
#include "shared/ClocksSettings.h"
#include "app/core/CMainFrame.h"
#include "app/core/CPlaceholderView.h"
#include "app/core/CommandIds.h"
#include "shared/SettingsKey.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/testing/TestSupport.h"
#include "shared/Messages.h"

namespace tripora {
namespace {

const QString kProgram = QStringLiteral("/opt/tripora/bin/tripora");

// Writes a short silent 16-bit PCM WAV file.
void writeWav(const std::filesystem::path& file) {
    const uint32_t rate = 8000, samples = 800, dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(dataBytes);
    out << std::string(dataBytes, '\0');
}

class HintRecorder final : public DocumentView {
public:
    void onUpdate(DocumentView*, int hint, const CityHint*) override { hints.push_back(hint); }
    std::vector<int> hints;
};

class AlarmControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kAlarmSounds; ++i)
            writeWav(sounds.path() / QString::fromStdU16String(alarmSoundFile(i)).toStdString());
        qputenv("TRIPORA_SOUNDS", QByteArray::fromStdString(sounds.path().string()));
        doc.onNewDocument();
        doc.addView(&recorder);
        frame =
            std::make_unique<CMainFrame>(doc, [](int tab, CTriporaDoc& d, QWidget* parent) -> CTriporaView* {
                return new CPlaceholderView(d, QString::number(tab), parent);
            });
        frame->setAlarmHandler(&alarm);
        frame->restoreTab();
        frame->show();
        const SettingsKey key(kAlarmKey);
        key.writeNumber(u"Alarm_State", 1);
        key.writeNumber(u"Alarm_Sound_State", 1);
        key.writeNumber(u"Alarm_Sound", 2);
        key.writeNumber(u"Snooze_Delay", 45);
        key.writeText(u"Alarm_Message", u"Check out <b>& go</b>");
    }
    void TearDown() override {
        doc.removeView(&recorder);
        qunsetenv("TRIPORA_SOUNDS");
    }
    int bubblesShowing() const {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<platform::NotificationBubble*>(w) && w->isVisible();
        return n;
    }
    int32_t alarmState() const {
        int32_t v = -1;
        SettingsKey(kAlarmKey).readNumber(u"Alarm_State", &v, -1);
        return v;
    }

    tripora::testing::ScopedDevice device;
    tripora::testing::TempDir sounds;
    std::shared_ptr<platform::FixedUtcSource> source =
        std::make_shared<platform::FixedUtcSource>(1800014400000);
    platform::DeviceClock clock{device.path(), source};
    CTriporaDoc doc{platform::ObjectStore::device()};
    HintRecorder recorder;
    AlarmSound sound;
    AlarmController alarm{doc, clock, kProgram, sound};
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(AlarmControllerTest, FiringShowsOneCriticalBubbleWithTheMessageAndLoopsTheChosenSound) {
    std::vector<QWidget*> shown;
    QObject::connect(frame.get(), &CMainFrame::alarmShown, [&](QWidget* w) { shown.push_back(w); });
    for (int i = 0; i < 20; ++i) frame->handleWindowMessage(kMsgAlarmLaunch, 0, 0);
    EXPECT_EQ(frame->alarmFireCount(), 20);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(bubblesShowing(), 1);
    platform::NotificationBubble* bubble = alarm.bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble, shown[0]);
    EXPECT_EQ(bubble->windowTitle(), QStringLiteral("Tripora Alarm"));
    EXPECT_TRUE(bubble->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(bubble->critical());
    // The message is shown as the user typed it, markup and all.
    EXPECT_EQ(bubble->page().text, QStringLiteral("Check out <b>& go</b>"));
    ASSERT_EQ(bubble->page().buttons.size(), 2u);
    EXPECT_EQ(bubble->page().buttons[0].command, 202);
    EXPECT_EQ(bubble->page().buttons[1].command, 203);
    EXPECT_EQ(bubble->page().buttons[1].label, QStringLiteral("Snooze"));
    EXPECT_GT(bubble->remainingMs(), 55000);
    EXPECT_LE(bubble->remainingMs(), 60000);
    EXPECT_TRUE(sound.looping());
    EXPECT_TRUE(sound.current().endsWith(QStringLiteral("/Alarm3.wav"))) << sound.current().toStdString();

    // Without the sound switch the alarm is silent.
    alarm.dismissAlarm();
    SettingsKey(kAlarmKey).writeNumber(u"Alarm_Sound_State", 0);
    frame->fireAlarm(0, 0);
    EXPECT_FALSE(sound.looping());
    EXPECT_EQ(bubblesShowing(), 1);
}

TEST_F(AlarmControllerTest, DismissSwitchesTheAlarmOffAndTellsTheViews) {
    frame->fireAlarm(0, 0);
    QPointer<QWidget> bubble = alarm.bubble();
    QTest::mouseClick(alarm.bubble()->button(kCmdAlarmDismiss), Qt::LeftButton);
    EXPECT_FALSE(sound.looping());
    EXPECT_EQ(alarmState(), 0);
    EXPECT_EQ(recorder.hints, std::vector<int>{kHintAlarmChanged});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(bubble);
    EXPECT_FALSE(platform::LaunchRequests::forDevice().find(kProgram.toStdU16String()));
}

TEST_F(AlarmControllerTest, SnoozeAsksForExactlyThreeHundredSecondsAfterTheTap) {
    for (int64_t tapAt : {int64_t{0}, int64_t{37}, int64_t{86400 - 100}}) {
        source->set(1800014400000 + tapAt * 1000);
        frame->fireAlarm(0, 0);
        QTest::mouseClick(alarm.bubble()->button(kCmdAlarmSnooze), Qt::LeftButton);
        EXPECT_FALSE(sound.looping());
        EXPECT_EQ(alarmState(), 1);  // still on
        const auto r = platform::LaunchRequests::forDevice().find(kProgram.toStdU16String());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->localInstant, clock.localSeconds() + 300) << tapAt;
        EXPECT_EQ(bubblesShowing(), 0);
    }
    EXPECT_TRUE(recorder.hints.empty());
}

TEST_F(AlarmControllerTest, TheNotificationsSecondMessageAfterFiringDismisses) {
    // The bubble's showing is the first message; its time running out is the second.
    frame->fireAlarm(0, 0);
    EXPECT_TRUE(alarm.bubbleShownMark());
    EXPECT_EQ(alarmState(), 1);
    alarm.bubble()->expire();
    EXPECT_EQ(alarmState(), 0);
    EXPECT_FALSE(sound.looping());
    EXPECT_EQ(bubblesShowing(), 0);
    EXPECT_EQ(recorder.hints, std::vector<int>{kHintAlarmChanged});

    // A new firing starts over: its new bubble's showing marks, the next message dismisses.
    SettingsKey(kAlarmKey).writeNumber(u"Alarm_State", 1);
    frame->fireAlarm(0, 0);
    EXPECT_TRUE(alarm.bubbleShownMark());
    alarm.notificationMessage();
    EXPECT_EQ(alarmState(), 0);

    // Fired again while its bubble shows, the bubble is shown again: its running out
    // still dismisses, so the sound never outlives the bubble.
    SettingsKey(kAlarmKey).writeNumber(u"Alarm_State", 1);
    frame->fireAlarm(0, 0);
    frame->fireAlarm(0, 0);
    EXPECT_TRUE(sound.looping());
    alarm.bubble()->expire();
    EXPECT_FALSE(sound.looping());
    EXPECT_EQ(alarmState(), 0);
}

// A real session bus of the test's own (dbus-daemon) with the test's notification service
// (a second program) on it.
class DesktopBus {
public:
    DesktopBus()
        : daemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}) {
        if (!daemon.readLine(&address)) return;
        service = std::make_unique<tripora::testing::ChildProcess>(
            std::vector<std::string>{
                tripora::testing::builtProgram("platform/notification_test_service").string()},
            std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address});
        std::string line;
        if (!service->readLine(&line) || line != "ready") return;
        static int n = 0;
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(address), QStringLiteral("alarm-test-%1").arg(++n)));
    }
    bool ready() const { return connection && connection->isConnected(); }
    // The next line the service printed.
    std::string next() {
        std::string line;
        service->readLine(&line, 10000);
        return line;
    }
    // The user chooses an action of notification `id` on the desktop.
    void invoke(uint id, const QString& key) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Invoke"));
        call << id << key;
        connection->call(call);
    }

    tripora::testing::ChildProcess daemon;
    std::string address;
    std::unique_ptr<tripora::testing::ChildProcess> service;
    std::unique_ptr<QDBusConnection> connection;
};

TEST_F(AlarmControllerTest, WithANotificationServiceTheAlarmAlsoShowsOnTheDesktopAndEitherAnswerEndsBoth) {
    DesktopBus desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.address;
    platform::DesktopNotification notification(*desktop.connection);
    ASSERT_TRUE(notification.available());
    alarm.setDesktopNotification(&notification);

    frame->fireAlarm(0, 0);
    EXPECT_EQ(desktop.next(),
              "notify 1 Tripora Alarm|Check out &lt;b&gt;&amp; go&lt;/b&gt;|202,Dissmiss,203,Snooze|2");
    EXPECT_EQ(bubblesShowing(), 1);
    // Snooze chosen on the desktop: the bubble goes and the next start is asked for.
    desktop.invoke(1, QStringLiteral("203"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubblesShowing() == 0; }, 10000));
    EXPECT_TRUE(platform::LaunchRequests::forDevice().find(kProgram.toStdU16String()));
    EXPECT_FALSE(sound.looping());

    // Dismiss tapped in the bubble: the desktop's notification is withdrawn.
    frame->fireAlarm(0, 0);
    EXPECT_EQ(desktop.next().rfind("notify 2 ", 0), 0u);
    QTest::mouseClick(alarm.bubble()->button(kCmdAlarmDismiss), Qt::LeftButton);
    EXPECT_EQ(desktop.next(), "close 2");
    EXPECT_EQ(alarmState(), 0);
    alarm.setDesktopNotification(nullptr);
}

TEST_F(AlarmControllerTest, TheSessionBusIsReachedWhenTheAlarmFirstShowsNotWhenTheProgramStarts) {
    DesktopBus desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.address;
    // Made while the session has no bus yet, as the program makes it at start-up: it
    // reaches the bus that is there when the alarm shows.
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    platform::DesktopNotification notification;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(desktop.address));
    alarm.setDesktopNotification(&notification);
    frame->fireAlarm(0, 0);
    EXPECT_EQ(desktop.next(),
              "notify 1 Tripora Alarm|Check out &lt;b&gt;&amp; go&lt;/b&gt;|202,Dissmiss,203,Snooze|2");
    // Its answers come back over the same bus.
    desktop.invoke(1, QStringLiteral("202"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubblesShowing() == 0; }, 10000));
    EXPECT_EQ(alarmState(), 0);
    alarm.setDesktopNotification(nullptr);
    qputenv("DBUS_SESSION_BUS_ADDRESS", before);
}

TEST_F(AlarmControllerTest, WithoutASessionBusTheBubbleAloneShows) {
    platform::DesktopNotification notification(QDBusConnection(QStringLiteral("no-bus")));
    EXPECT_FALSE(notification.available());
    alarm.setDesktopNotification(&notification);
    frame->fireAlarm(0, 0);
    EXPECT_EQ(bubblesShowing(), 1);
    EXPECT_EQ(notification.id(), 0u);
    QTest::mouseClick(alarm.bubble()->button(kCmdAlarmDismiss), Qt::LeftButton);
    EXPECT_EQ(alarmState(), 0);
    alarm.setDesktopNotification(nullptr);
}

}  // namespace
}  // namespace tripora
