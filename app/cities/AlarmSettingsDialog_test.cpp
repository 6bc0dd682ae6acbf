#include "app/cities/AlarmSettingsDialog.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <vector>

#include "app/cities/CityTime.h"
#include "app/core/CMainFrame.h"
#include "app/widgets/HandheldStyle.h"
#include "shared/ClocksSettings.h"
#include "shared/SettingsKey.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/Civil.h"

namespace tripora {
namespace {

constexpr int64_t kDay = 86400;
const int64_t kJan15 = platform::daysFromCivil(2027, 1, 15) * kDay;
const QString kProgram = QStringLiteral("/opt/tripora/bin/tripora");

std::optional<int32_t> alarmNumber(const char16_t* name) {
    int32_t v = -1;
    if (!SettingsKey(kAlarmKey).readNumber(name, &v, -1)) return std::nullopt;
    return v;
}

class AlarmSettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is in New York (zone 35) and its home offset is New York's.
        ASSERT_TRUE(clock.setZoneIndex(35));
        standAt(kJan15 + 7 * 3600);
        SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 300);
    }
    // Puts the device's local clock at `local`.
    void standAt(int64_t local) { ASSERT_TRUE(clock.setLocalTime(local)); }
    std::unique_ptr<AlarmSettingsDialog> open() {
        return std::make_unique<AlarmSettingsDialog>(
            clock, kProgram, [this](int i) { played.push_back(i); }, nullptr);
    }
    std::optional<platform::LaunchRequest> request() const {
        return platform::LaunchRequests::forDevice().find(kProgram.toStdU16String());
    }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::FixedUtcSource> source =
        std::make_shared<platform::FixedUtcSource>(1800014400000);
    platform::DeviceClock clock{device.path(), source};
    std::vector<int> played;
};

TEST_F(AlarmSettingsDialogTest, AFirstOpeningShowsTheAlarmAndSoundOnWakeUpAndTheHomeTime) {
    // 12:00 UTC is 07:00 in New York.
    source->set(1800014400000 + 42 * 60000);  // 12:42 UTC: 07:42 home time
    auto d = open();
    EXPECT_TRUE(d->alarmBox()->isChecked());
    EXPECT_TRUE(d->soundBox()->isChecked());
    EXPECT_EQ(d->messageEdit()->text(), QStringLiteral("Wake Up"));
    EXPECT_EQ(d->timePicker()->time(), QTime(7, 42));
    EXPECT_EQ(d->timePicker()->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(d->soundList()->count(), 4);
    EXPECT_EQ(d->soundList()->itemText(3), QStringLiteral("Alarm 4"));
    EXPECT_EQ(d->soundList()->currentIndex(), 0);
    EXPECT_EQ(d->snoozeEdit()->text(), QString());
    EXPECT_EQ(d->repeatEdit()->text(), QString());
    EXPECT_EQ(d->messageEdit()->maxLength(), 50);
    // Nothing is on until OK; looking alone writes nothing.
    d->reject();
    EXPECT_FALSE(alarmNumber(u"Alarm_State"));
    EXPECT_FALSE(alarmNumber(u"Alarm_Time"));
    EXPECT_FALSE(request());
}

TEST_F(AlarmSettingsDialogTest, TheDialogFitsTheHandheldScreenWithEveryTextWhole) {
    // In the program's look, at zoom 1, on the 240-pixel-wide screen.
    HandheldStyle style;
    auto d = open();
    d->setStyle(&style);
    for (QWidget* child : d->findChildren<QWidget*>()) child->setStyle(&style);
    ASSERT_LE(d->sizeHint().width(), kScreenWidth);
    ASSERT_LE(d->sizeHint().height(), kScreenHeight);
    d->resize(kScreenWidth, d->sizeHint().height());
    d->show();
    QCoreApplication::processEvents();

    // Every label, box, button and list gets at least the room its whole text asks for,
    // inside the dialog.
    int checked = 0;
    for (QWidget* w : d->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() != d.get()) continue;
        const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                          qobject_cast<QComboBox*>(w) || qobject_cast<QTimeEdit*>(w);
        const QString name = w->metaObject()->className();
        EXPECT_TRUE(d->rect().contains(w->geometry())) << name.toStdString();
        if (!text) continue;
        ++checked;
        EXPECT_LE(w->sizeHint().width(), w->width()) << name.toStdString();
        EXPECT_LE(w->sizeHint().height(), w->height()) << name.toStdString();
    }
    EXPECT_GE(checked, 10);  // 4 labels, 2 boxes, time, list, Test (and OK inside its box)
    // The list is as wide as its longest entry needs, so no entry is cut.
    for (int i = 0; i < d->soundList()->count(); ++i) {
        d->soundList()->setCurrentIndex(i);
        EXPECT_LE(d->soundList()->fontMetrics().horizontalAdvance(d->soundList()->itemText(i)),
                  d->soundList()->width() - 20)
            << i;
    }
    // The number fields show their largest values whole.
    for (QLineEdit* edit : {d->snoozeEdit(), d->repeatEdit()}) {
        edit->setText(QStringLiteral("1000"));
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width() - 8);
    }
    d->reject();
}

TEST_F(AlarmSettingsDialogTest, FieldsAreStoredAsTheyChangeAndNumbersAreClampedOrRefused) {
    auto d = open();
    d->soundList()->setCurrentIndex(2);
    EXPECT_EQ(alarmNumber(u"Alarm_Sound"), 2);
    QTest::mouseClick(d->testButton(), Qt::LeftButton);
    EXPECT_EQ(played, std::vector<int>{2});

    d->timePicker()->setTime(QTime(6, 15));
    EXPECT_EQ(alarmNumber(u"Alarm_Time"), 6 * 60 + 15);

    d->messageEdit()->selectAll();
    QTest::keyClicks(d->messageEdit(), QStringLiteral("Flight to Lisbon"));
    std::u16string message;
    SettingsKey(kAlarmKey).readText(u"Alarm_Message", &message, 102, u"");
    EXPECT_EQ(message, u"Flight to Lisbon");
    // At most 50 characters.
    QTest::keyClicks(d->messageEdit(), QString(60, QLatin1Char('x')));
    EXPECT_EQ(d->messageEdit()->text().size(), 50);

    const struct {
        QLineEdit* edit;
        const char16_t* value;
        QString typed;
        QString shown;
        std::optional<int32_t> stored;
    } cases[] = {
        {d->repeatEdit(), u"Repeat_Times", QStringLiteral("2000"), QStringLiteral("1000"), 1000},
        {d->snoozeEdit(), u"Snooze_Delay", QStringLiteral("400"), QStringLiteral("360"), 360},
        {d->snoozeEdit(), u"Snooze_Delay", QStringLiteral("15"), QStringLiteral("15"), 15},
        // Letters and signs never reach the field: nothing is stored.
        {d->repeatEdit(), u"Repeat_Times", QStringLiteral("abc"), QString(), std::nullopt},
        {d->snoozeEdit(), u"Snooze_Delay", QStringLiteral("-5"), QStringLiteral("5"), 5},
    };
    for (const auto& c : cases) {
        SettingsKey(kAlarmKey).writeNumber(c.value, -7);
        c.edit->clear();
        QTest::keyClicks(c.edit, c.typed);
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(alarmNumber(c.value).value_or(-1) == -7 ? std::nullopt : alarmNumber(c.value), c.stored)
            << c.typed.toStdString();
    }
    // The stored numbers show again at the next opening.
    auto again = open();
    EXPECT_EQ(again->snoozeEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(again->soundList()->currentIndex(), 2);
    EXPECT_EQ(again->timePicker()->time(), QTime(6, 15));
}

TEST_F(AlarmSettingsDialogTest, OkAsksForTheNextInstantOrClearsTheRequestWhenOff) {
    const struct {
        int64_t now;
        bool on;
        std::optional<int64_t> instant;
        const char* shows;
    } cases[] = {
        {kJan15 + 6 * 3600 + 59 * 60, true, kJan15 + 7 * 3600, "07:00 set at 06:59: today"},
        {kJan15 + 7 * 3600, true, kJan15 + kDay + 7 * 3600, "07:00 set at 07:00: tomorrow"},
        {kJan15 + 6 * 3600, false, std::nullopt, "off: no request"},
    };
    for (const auto& c : cases) {
        standAt(c.now);
        auto d = open();
        d->timePicker()->setTime(QTime(7, 0));
        d->alarmBox()->setChecked(c.on);
        d->soundBox()->setChecked(!c.on);
        d->messageEdit()->setText(QStringLiteral("Meeting"));
        d->accept();
        const auto r = request();
        EXPECT_EQ(r ? std::optional<int64_t>(r->localInstant) : std::nullopt, c.instant) << c.shows;
        EXPECT_EQ(alarmNumber(u"Alarm_State"), c.on ? 1 : 0) << c.shows;
        EXPECT_EQ(alarmNumber(u"Alarm_Sound_State"), c.on ? 0 : 1) << c.shows;
        std::u16string message;
        SettingsKey(kAlarmKey).readText(u"Alarm_Message", &message, 102, u"");
        EXPECT_EQ(message, u"Meeting");
    }
}

}  // namespace
}  // namespace tripora
