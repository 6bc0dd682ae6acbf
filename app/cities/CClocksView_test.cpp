#include "app/cities/CClocksView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "app/cities/AlarmSettingsDialog.h"
#include "app/cities/CityDetailsDialog.h"
#include "app/cities/CityListDialog.h"
#include "shared/ClocksSettings.h"
#include "app/cities/HomeCityDialog.h"
#include "app/core/CommandIds.h"
#include "shared/OptionsSettings.h"
#include "shared/SettingsKey.h"
#include "app/online/ForecastDialog.h"
#include "app/online/ForecastState.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/KeyedList.h"
#include "app/widgets/NumberEdit.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/TimeZoneService.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

using platform::FixedUtcSource;

constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z, 07:00 in New York

// The offset east of UTC, in seconds, that the system's tz database gives the zone an
// index names at `utc`, read through the C library rather than the program's own rules.
int64_t trueOffset(uint16_t zoneIndex, int64_t utc) {
    const auto zone = platform::TimeZoneService::system().zoneName(zoneIndex);
    if (!zone) {
        ADD_FAILURE() << "no zone for index " << zoneIndex;
        return 0;
    }
    return -int64_t{tripora::testing::SystemTzOffsets(*zone).biasAt(utc)} * 60;
}

int32_t stored(int clock) {
    int32_t v = -12345;
    SettingsKey(kClockCitiesKey).readNumber(kClockCityValues[clock], &v, -12345);
    return v;
}

class ClocksViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.onNewDocument();
        // The device is in New York and shows New York's time.
        platform::DeviceClock clock(device.path(), source);
        ASSERT_TRUE(clock.setZoneIndex(35));
        ASSERT_TRUE(clock.setLocalTime(kJan15Noon - 5 * 3600));
    }
    // Opens the view as its tab's first showing does, answering the home-city question
    // with OK (or Escape when not `answerHome`).
    void open(bool expectHomeQuestion = true, bool answerHome = true) {
        view = std::make_unique<CClocksView>(doc, nullptr, source);
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(240, 274);
        asked = false;
        QTimer::singleShot(0, [this, answerHome] {
            if (auto* dialog = qobject_cast<HomeCityDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                preselected = dialog->list()->currentItem()->text();
                if (answerHome) {
                    dialog->accept();
                } else {
                    QTest::keyClick(dialog, Qt::Key_Escape);
                }
            }
        });
        view->onInitialUpdate();
        EXPECT_EQ(asked, expectHomeQuestion);
        QSignalSpy filled(view.get(), &CClocksView::listsFilledChanged);
        if (!view->listsFilled()) {
            ASSERT_TRUE(filled.wait(10000));
        }
    }
    QString cityShown(int clock) const { return view->cityList(clock)->currentText(); }
    int64_t utcNow() const { return source->nowMs() / 1000; }
    // The device's own UTC: its local time plus its zone's true bias.
    int64_t deviceUtc() const {
        const platform::DeviceClock clock(device.path(), source);
        return clock.localSeconds() - trueOffset(clock.zoneIndex(), utcNow());
    }
    // What every clock must show at any moment: the device's UTC plus its city's true
    // offset (clock 1 without a city: the device's own time, with its hands); a clock
    // without a city has no selection in its list. And the device's UTC has not moved.
    void expectClocksTrue(const std::string& after) {
        const int64_t utc = utcNow();
        EXPECT_EQ(deviceUtc(), utc) << after;
        CityStore cities(doc.store());
        for (int i = 0; i < CClocksView::kClocks; ++i) {
            const platform::RecordId id = view->cityOf(i);
            const QComboBox* list = view->cityList(i);
            if (id == platform::kNoRecord) {
                EXPECT_EQ(list->currentIndex(), -1) << after << ", clock " << i + 1;
                if (i == 0) {
                    EXPECT_EQ(*view->shownTime(0).toSeconds(),
                              platform::DeviceClock(device.path(), source).localSeconds())
                        << after;
                    EXPECT_TRUE(view->handsShown(0)) << after;
                } else {
                    EXPECT_TRUE(view->labels(i).time.isEmpty()) << after << ", clock " << i + 1;
                    EXPECT_FALSE(view->handsShown(i)) << after << ", clock " << i + 1;
                }
                continue;
            }
            EXPECT_EQ(list->itemData(list->currentIndex()).toUInt(), id) << after << ", clock " << i + 1;
            const auto city = cities.read(id);
            ASSERT_TRUE(city.has_value()) << after << ", clock " << i + 1;
            // Clock 1 shows its seconds; the others show hours and minutes, redrawn as their
            // minute turns.
            const int64_t shown = *view->shownTime(i).toSeconds();
            const int64_t truth = utc + trueOffset(city->timeZoneIndex, utc);
            EXPECT_EQ(i == 0 ? shown : shown / 60, i == 0 ? truth : truth / 60)
                << after << ", clock " << i + 1 << " (" << list->currentText().toStdString() << ")";
            EXPECT_TRUE(view->handsShown(i)) << after << ", clock " << i + 1;
        }
    }
    // Chooses a city in a clock's list, as a tap in the list does.
    void choose(int clock, const QString& name) {
        QComboBox* list = view->cityList(clock);
        const int at = list->findText(name);
        ASSERT_GE(at, 0) << name.toStdString();
        list->setCurrentIndex(at);
        emit list->activated(at);
    }
    // Runs `inDialog` on City Details once it is up, after a tap at (x, y).
    void tapIntoDetails(int x, int y, const std::function<void(CityDetailsDialog&)>& inDialog) {
        QTimer::singleShot(0, [&] {
            auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(details, nullptr);
            inDialog(*details);
        });
        view->tapAt(x, y);
    }
    // "Edit Cities..." from the menu: a tap on the city's row, `inDetails` in its City
    // Details, then "Done".
    void editInCityList(platform::RecordId id, const std::function<void(CityDetailsDialog&)>& inDetails) {
        QTimer::singleShot(0, [&] {
            auto* list = qobject_cast<CityListDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(list, nullptr);
            QTimer::singleShot(0, [&] {
                auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
                if (details) inDetails(*details);
                EXPECT_NE(details, nullptr);
            });
            KeyedList* rows = list->list();
            QTreeWidgetItem* item = rows->topLevelItem(rows->rowOfValue(id));
            if (item) {
                rows->scrollToItem(item);
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(item).center());
            }
            EXPECT_NE(item, nullptr);
            list->doneButton()->click();
        });
        EXPECT_TRUE(view->onCommand(kCmdEditCitiesClocks));
    }
    // "Delete..." and "Yes" in City Details.
    static void deleteInDetails(CityDetailsDialog& details) {
        QTimer::singleShot(0, [] {
            auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(ask, nullptr);
            ask->button(QMessageBox::Yes)->click();
        });
        details.deleteButton()->click();
    }
    platform::RecordId idOf(const char16_t* name) { return CityStore(doc.store()).findByName(name); }
    int64_t trueLocal(uint16_t zone) const {
        const int64_t utc = source->nowMs() / 1000;
        return utc - int64_t{*platform::TimeZoneService::system().biasAt(zone, utc)} * 60;
    }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::shared_ptr<FixedUtcSource> source = std::make_shared<FixedUtcSource>(kJan15Noon * 1000);
    std::unique_ptr<CClocksView> view;
    bool asked = false;
    QString preselected;
};

TEST_F(ClocksViewTest, FirstStartAsksForHomeAndShowsTheDefaultCities) {
    open();
    EXPECT_EQ(preselected, QStringLiteral("New York NY"));
    EXPECT_EQ(stored(0), static_cast<int32_t>(idOf(u"New York NY")));
    const QString expected[] = {"New York NY", "New York NY", "San Francisco CA", "London", "Tokyo"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cityShown(i), expected[i]) << i;
        EXPECT_EQ(view->cityList(i)->count(), 257) << i;  // every city, each once
        EXPECT_EQ(view->cityList(i)->itemData(view->cityList(i)->currentIndex()).toUInt(), view->cityOf(i));
    }
    // The lists hold the same entries in the same order.
    for (int row : {0, 100, 256})
        EXPECT_EQ(view->cityList(1)->itemText(row), view->cityList(4)->itemText(row));
    // Clock 1 is the device's time; the others their cities' true times.
    EXPECT_EQ(*view->shownTime(0).toSeconds(), kJan15Noon - 5 * 3600);
    EXPECT_EQ(*view->shownTime(2).toSeconds(), trueLocal(4));
    EXPECT_EQ(*view->shownTime(3).toSeconds(), trueLocal(85));
    EXPECT_EQ(*view->shownTime(4).toSeconds(), trueLocal(235));
    EXPECT_TRUE(view->labels(0).time.contains(QStringLiteral("7:00:00")));
    EXPECT_EQ(view->labels(4).weekday, QStringLiteral("Fri"));  // 21:00 in Tokyo
    // The one-second timer runs only while the tab shows.
    view->onActivate(true);
    EXPECT_TRUE(view->timerRunning());
    view->onActivate(false);
    EXPECT_FALSE(view->timerRunning());
    // A second showing on another start does not ask again.
    open(false);
}

TEST_F(ClocksViewTest, TheFirstHomeCityTakesTheDeviceAlong) {
    // A device still on London's zone and time when New York is chosen as home.
    platform::DeviceClock clock(device.path(), source);
    ASSERT_TRUE(clock.setZoneIndex(85));
    ASSERT_TRUE(clock.setLocalTime(kJan15Noon));
    open();
    EXPECT_EQ(clock.zoneIndex(), 35);
    EXPECT_EQ(clock.localSeconds(), trueLocal(35));
    EXPECT_EQ(*view->shownTime(0).toSeconds(), trueLocal(35));
    EXPECT_EQ(*view->shownTime(3).toSeconds(), trueLocal(85));
}

TEST_F(ClocksViewTest, ANewHomeCityMovesTheDeviceAndKeepsTrueTimes) {
    open();
    QComboBox* home = view->cityList(0);
    const int tokyo = home->findText(QStringLiteral("Tokyo"));
    ASSERT_GE(tokyo, 0);
    home->setCurrentIndex(tokyo);
    emit home->activated(tokyo);
    EXPECT_EQ(stored(0), static_cast<int32_t>(idOf(u"Tokyo")));
    EXPECT_EQ(view->deviceClock().zoneIndex(), 235);
    EXPECT_EQ(view->deviceClock().localSeconds(), trueLocal(235));
    EXPECT_EQ(*view->shownTime(0).toSeconds(), trueLocal(235));
    EXPECT_EQ(*view->shownTime(1).toSeconds(), trueLocal(35));  // New York keeps New York's time
    EXPECT_EQ(*view->shownTime(3).toSeconds(), trueLocal(85));
}

TEST_F(ClocksViewTest, TheAlarmKeepsItsHomeTimeWhenTheHomeCityChanges) {
    open();
    view->alarmProgram = QStringLiteral("/opt/tripora/bin/tripora");
    const auto requests = platform::LaunchRequests::forDevice();
    // 06:30 set at 07:00 in New York: tomorrow 06:30 New York time.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<AlarmSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->alarmBox()->setChecked(true);
        dialog->timePicker()->setTime(QTime(6, 30));
        dialog->accept();
    });
    view->showAlarmSettings();
    const int64_t jan15 = kJan15Noon - kJan15Noon % 86400;
    ASSERT_EQ(requests.find(u"/opt/tripora/bin/tripora")->localInstant, jan15 + 86400 + 6 * 3600 + 30 * 60);

    // Home moves to Tokyo, where it is 21:00 now: the alarm rings at the next 06:30 in
    // Tokyo, the 16th, which is 21:30 UTC on the 15th (the tz database's offset).
    QComboBox* home = view->cityList(0);
    const int tokyo = home->findText(QStringLiteral("Tokyo"));
    home->setCurrentIndex(tokyo);
    emit home->activated(tokyo);
    const int64_t tokyoAlarmUtc = jan15 + 21 * 3600 + 30 * 60;
    EXPECT_EQ(requests.find(u"/opt/tripora/bin/tripora")->localInstant,
              tokyoAlarmUtc + trueOffset(235, tokyoAlarmUtc));

    // A snooze keeps its distance from now: five minutes stay five minutes.
    const int64_t snoozed = view->deviceClock().localSeconds() + 300;
    ASSERT_TRUE(requests.runAppAtTime(u"/opt/tripora/bin/tripora", snoozed));
    const int london = home->findText(QStringLiteral("London"));
    home->setCurrentIndex(london);
    emit home->activated(london);
    EXPECT_EQ(requests.find(u"/opt/tripora/bin/tripora")->localInstant, snoozed - 9 * 3600);
}

TEST_F(ClocksViewTest, CityClocksTurnOverOnTheirOwnSecondZero) {
    // 15:59:58 UTC: 10:59:58 in New York, where the device is.
    const int64_t utc = kJan15Noon + 3 * 3600 + 59 * 60 + 58;
    source->set(utc * 1000);
    platform::DeviceClock(device.path(), source).setLocalTime(utc - 5 * 3600);
    open();
    EXPECT_EQ(view->shownTime(1).minute, 59);
    source->advance(1000);
    view->tick();  // 10:59:59
    EXPECT_EQ(view->shownTime(0).second, 59);
    EXPECT_EQ(view->shownTime(1).hour, 10);
    EXPECT_EQ(view->shownTime(1).minute, 59);
    source->advance(1000);
    view->tick();  // 11:00:00
    EXPECT_EQ(view->shownTime(1).hour, 11);
    EXPECT_EQ(view->shownTime(1).minute, 0);
    // A late timer that skips a minute's second 0 still turns the clocks over.
    source->advance(59000);
    view->tick();  // 11:00:59
    EXPECT_EQ(view->shownTime(1).minute, 0);
    source->advance(2000);
    view->tick();  // 11:01:01
    EXPECT_EQ(view->shownTime(0).second, 1);
    EXPECT_EQ(view->shownTime(1).minute, 1);
    EXPECT_EQ(*view->shownTime(4).toSeconds(), trueLocal(235));  // Tokyo
}

TEST_F(ClocksViewTest, ClocksGoByTheDevicesOwnClock) {
    // The host's clock stands in December at 12:00:15 UTC; the device's is set to
    // 10:59:58 on 1 July 2027 in New York, its minutes apart from the host's by part
    // of a minute.
    source->set((int64_t{1797163200} + 15) * 1000);
    const int64_t julyLocal = 1814400000 + 10 * 3600 + 59 * 60 + 58;
    platform::DeviceClock clock(device.path(), source);
    ASSERT_TRUE(clock.setLocalTime(julyLocal));
    open();
    const uint16_t zones[] = {35, 35, 4, 85, 235};
    auto trueLocalOnTheDevice = [&](int i) {
        const int64_t utc = clock.utcSeconds();
        const tripora::testing::SystemTzOffsets truth(
            *platform::TimeZoneService::system().zoneName(zones[i]));
        return utc - int64_t{truth.biasAt(utc)} * 60;
    };
    source->advance(1000);
    view->tick();  // 10:59:59 on the device
    EXPECT_EQ(*view->shownTime(0).toSeconds(), julyLocal + 1);
    EXPECT_EQ(view->shownTime(1).minute, 59);
    source->advance(1000);
    view->tick();  // 11:00:00: every clock turns over with the home clock
    EXPECT_EQ(*view->shownTime(0).toSeconds(), julyLocal + 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->shownTime(i).second, 0) << "clock " << i + 1;
        EXPECT_EQ(*view->shownTime(i).toSeconds(), trueLocalOnTheDevice(i)) << "clock " << i + 1;
    }
    EXPECT_EQ(view->shownTime(1).hour, 11);  // New York in daylight time
    EXPECT_EQ(view->shownTime(3).hour, 16);  // London in summer time
}

TEST_F(ClocksViewTest, HintsKeepTheListsInStep) {
    open();
    CityStore cities(doc.store());
    const platform::RecordId sf = idOf(u"San Francisco CA");
    ASSERT_TRUE(cities.remove(sf));
    CityHint deleted;
    deleted.recordId = sf;
    view->onUpdate(nullptr, kHintCityDeleted, &deleted);
    // Clock 3 showed it: it shows no city until one is chosen, and keeps none stored.
    EXPECT_EQ(view->cityOf(2), platform::kNoRecord);
    EXPECT_EQ(view->cityList(2)->currentIndex(), -1);
    EXPECT_EQ(stored(2), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view->cityList(i)->findData(static_cast<quint32>(sf)), -1);

    // A renamed city keeps its place in every list by its new name; a new one joins all.
    const platform::RecordId tokyo = idOf(u"Tokyo");
    CityHint renamed;
    renamed.recordId = tokyo;
    renamed.name = u"Edo";
    renamed.timeZoneIndex = 235;
    renamed.nameChanged = true;
    view->onUpdate(nullptr, kHintCityEdited, &renamed);
    EXPECT_EQ(cityShown(4), QStringLiteral("Edo"));
    EXPECT_EQ(view->cityOf(4), tokyo);
    EXPECT_EQ(view->cityList(0)->findText(QStringLiteral("Tokyo")), -1);
    CityHint added;
    added.recordId = 99999;
    added.name = u"Atlantis";
    view->onUpdate(nullptr, kHintCityAdded, &added);
    for (int i = 0; i < 5; ++i) EXPECT_GE(view->cityList(i)->findText(QStringLiteral("Atlantis")), 0);
    EXPECT_EQ(view->cityList(0)->count(), 257);
    CityHint again;  // a city the lists hold already is not listed twice
    again.recordId = tokyo;
    again.name = u"Edo";
    view->onUpdate(nullptr, kHintCityAdded, &again);
    EXPECT_EQ(view->cityList(3)->count(), 257);

    SettingsKey(kAlarmKey).writeNumber(u"Alarm_State", 1);
    view->onUpdate(nullptr, kHintAlarmChanged, nullptr);
    EXPECT_TRUE(view->alarmShown());
}

TEST_F(ClocksViewTest, TheAlarmIconAndTheMenuOpenAlarmSettingsAndTheIndicatorFollowsItsOk) {
    open();
    view->alarmProgram = QStringLiteral("/opt/tripora/bin/tripora");
    EXPECT_FALSE(view->alarmShown());
    // Answers the dialog that opens: the alarm box set as `on`, then OK.
    auto answer = [](bool on) {
        QTimer::singleShot(0, [on] {
            auto* dialog = qobject_cast<AlarmSettingsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->alarmBox()->setChecked(on);
            dialog->accept();
        });
    };
    // Showing the clocks wrote no alarm state: the first opening shows the alarm on.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<AlarmSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->alarmBox()->isChecked());
        dialog->reject();
    });
    view->tapAt(10, 10);
    EXPECT_FALSE(view->alarmShown());
    answer(true);
    view->tapAt(10, 10);  // the alarm icon
    EXPECT_TRUE(view->alarmShown());
    EXPECT_TRUE(platform::LaunchRequests::forDevice().find(u"/opt/tripora/bin/tripora"));
    answer(false);
    EXPECT_TRUE(view->onCommand(kCmdAlarmSettings));
    EXPECT_FALSE(view->alarmShown());
    EXPECT_FALSE(platform::LaunchRequests::forDevice().find(u"/opt/tripora/bin/tripora"));
}

// A view that hears the hints the Clocks tab sends.
class HintRecorder final : public DocumentView {
public:
    void onUpdate(DocumentView*, int hint, const CityHint* city) override {
        hints.push_back(hint);
        if (city) names.push_back(city->name);
    }
    std::vector<int> hints;
    std::vector<std::u16string> names;
};

TEST_F(ClocksViewTest, TheEditIconEditsAndDeletesTheClocksCity) {
    open();
    HintRecorder other;
    doc.addView(&other);
    const platform::RecordId sf = idOf(u"San Francisco CA");
    // Rename clock 3's city in City Details.
    QTimer::singleShot(0, [] {
        auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(details, nullptr);
        details->nameField()->setText(QStringLiteral("San Francisco"));
        details->okButton()->click();
    });
    view->tapAt(97 + 3, 153 + 3);
    EXPECT_EQ(cityShown(2), QStringLiteral("San Francisco"));
    EXPECT_EQ(view->cityOf(2), sf);
    EXPECT_EQ(CityStore(doc.store()).read(sf)->name, u"San Francisco");
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(view->cityList(i)->findText(QStringLiteral("San Francisco")), 0);
        EXPECT_EQ(view->cityList(i)->findText(QStringLiteral("San Francisco CA")), -1);
    }
    EXPECT_EQ(other.hints, std::vector<int>{kHintCityEdited});
    // Delete it: clock 3 shows no city.
    QTimer::singleShot(0, [] {
        auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(details, nullptr);
        QTimer::singleShot(0, [] {
            auto* ask = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(ask, nullptr);
            ask->button(QMessageBox::Yes)->click();
        });
        details->deleteButton()->click();
    });
    view->tapAt(97 + 3, 153 + 3);
    EXPECT_FALSE(CityStore(doc.store()).read(sf).has_value());
    EXPECT_EQ(view->cityOf(2), platform::kNoRecord);
    EXPECT_EQ(view->cityList(2)->currentIndex(), -1);
    EXPECT_EQ(stored(2), 0);
    EXPECT_EQ(other.hints, (std::vector<int>{kHintCityEdited, kHintCityDeleted}));
    doc.removeView(&other);
}

TEST_F(ClocksViewTest, EditCitiesFromTheMenuAddsToTheLists) {
    open();
    QTimer::singleShot(0, [] {
        auto* list = qobject_cast<CityListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        QTimer::singleShot(0, [list] {
            auto* details = qobject_cast<CityDetailsDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(details, nullptr);
            details->nameField()->setText(QStringLiteral("Atlantis"));
            details->countryField()->setText(QStringLiteral("Sea"));
            details->longitudeDegrees()->setText(QStringLiteral("30"));
            details->latitudeDegrees()->setText(QStringLiteral("20"));
            details->okButton()->click();
            list->doneButton()->click();
        });
        list->newButton()->click();
    });
    EXPECT_TRUE(view->onCommand(kCmdEditCitiesClocks));
    for (int i = 0; i < 5; ++i) EXPECT_GE(view->cityList(i)->findText(QStringLiteral("Atlantis")), 0) << i;
}

TEST_F(ClocksViewTest, TheForecastIconSaysWhyThereIsNoForecast) {
    open();
    QStringList messages;
    QObject::connect(view.get(), &CClocksView::messageShown, [&](const QString& text) {
        messages << text;
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
    });
    view->tapAt(217 + 5, 25 + 5);  // home clock: an empty forecast record
    // A city whose code has no forecast record.
    CityStore cities(doc.store());
    CityRecord city = *cities.read(idOf(u"London"));
    city.weatherCode = u"-?";
    cities.update(idOf(u"London"), city);
    view->tapAt(217 + 5, 153 + 25);  // clock 4, London
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(
        messages[0],
        QStringLiteral(
            "An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line)."));
    EXPECT_EQ(messages[1], QStringLiteral("There is no weather information for this city."));
    // A fresh forecast: no message, the forecast itself.
    WeatherStore weather(doc.store(), false);
    applyForecastFeed(weather, "h\nUSNY0996|FRI|40|30|1|SAT|41|31|2|SUN|42|32|3|MON|43|33|4|TUE|44|34|5|\n",
                      SystemTime::fromSeconds(kJan15Noon - 5 * 3600));
    int shown = 0;
    QObject::connect(view.get(), &CClocksView::forecastShown, [&](QDialog* dialog) {
        ++shown;
        QTimer::singleShot(0, dialog, &QDialog::accept);
    });
    view->tapAt(222, 30);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(shown, 1);
}

TEST_F(ClocksViewTest, TheForecastIconShowsTheCitysForecast) {
    open();
    // Friday 15 January in New York; London's forecast was made on Thursday there.
    WeatherStore weather(doc.store(), false);
    const SystemTime thursday = SystemTime::fromSeconds(kJan15Noon - 12 * 3600).addDays(-1);
    applyForecastFeed(
        weather, "h\nUKXX0085|THU|*|28|300|FRI|39|31|4200|SAT|40|32|40|SUN|33|-40|3200|MON|41|30|3100|\n",
        thursday);
    const QString before = view->window()->windowTitle();
    struct Seen {
        QString title, weekday, column, high, low, date, condition;
        int tabs = 0;
    };
    std::vector<Seen> seen;
    int answer = QDialog::Accepted;
    QObject::connect(view.get(), &CClocksView::forecastShown, [&](QDialog* shownDialog) {
        auto* dialog = qobject_cast<ForecastDialog*>(shownDialog);
        ASSERT_TRUE(dialog);
        seen.push_back({view->window()->windowTitle(), dialog->weekdayLabel(0)->text(),
                        dialog->temperatureLabel(0)->text(), dialog->highValue()->text(),
                        dialog->lowValue()->text(), dialog->dateLine()->text(),
                        dialog->conditionLine()->text(), dialog->tabBar()->count()});
        QTimer::singleShot(0, dialog, [dialog, answer] {
            (answer == kForecastUpdateResult ? dialog->updateButton() : dialog->okButton())->click();
        });
    });
    view->tapAt(217 + 5, 153 + 25);  // clock 4, London: Friday there, one day of the forecast gone
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, QStringLiteral("London Forecast"));
    EXPECT_EQ(view->window()->windowTitle(), before);
    EXPECT_EQ(seen[0].tabs, 4);
    EXPECT_EQ(seen[0].weekday, QStringLiteral("Fri"));
    EXPECT_EQ(seen[0].column, QString::fromUtf8("39..31°"));
    EXPECT_EQ(seen[0].high, QString::fromUtf8("39°F"));
    EXPECT_EQ(seen[0].condition, QStringLiteral("Heavy Snow"));
    EXPECT_EQ(seen[0].date, QStringLiteral("Friday, January 15, 2027"));
    // In Celsius.
    SettingsKey(kOptionsKey).writeNumber(kTemperatureValue, 0);
    view->tapAt(217 + 5, 153 + 25);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].column, QString::fromUtf8("4..-1°"));
    EXPECT_EQ(seen[1].low, QString::fromUtf8("-1°C"));
}

// Where the clocks' edit icons are tapped.
constexpr int kHomeEditX = 217 + 3, kHomeEditY = 5 + 3;
constexpr int kClock3EditX = 97 + 3, kClock3EditY = 153 + 3;

TEST_F(ClocksViewTest, AClockWhoseStoredCityIsGoneShowsNoCity) {
    // Clocks 1 and 3 keep cities deleted since they were chosen.
    CityStore cities(doc.store());
    const platform::RecordId paris = idOf(u"Paris");
    const platform::RecordId sf = idOf(u"San Francisco CA");
    const SettingsKey key(kClockCitiesKey);
    key.writeNumber(kClockCityValues[0], static_cast<int32_t>(paris));
    key.writeNumber(kClockCityValues[2], static_cast<int32_t>(sf));
    ASSERT_TRUE(cities.remove(paris));
    ASSERT_TRUE(cities.remove(sf));
    open(false);
    for (int clock : {0, 2}) {
        EXPECT_EQ(view->cityOf(clock), platform::kNoRecord) << clock;
        EXPECT_EQ(view->cityList(clock)->currentIndex(), -1) << clock;
        EXPECT_EQ(view->cityList(clock)->count(), 255) << clock;
        EXPECT_FALSE(view->iconsShown(clock)) << clock;  // nothing to edit, no forecast to show
    }
    EXPECT_TRUE(view->iconsShown(1));
    // A tap where clock 3's icons would be is a tap on the screen: no City Details, no
    // forecast message, the input panel goes.
    QStringList messages;
    QObject::connect(view.get(), &CClocksView::messageShown, [&](const QString& text) { messages << text; });
    for (const auto& [x, y] :
         {std::pair{kClock3EditX, kClock3EditY}, std::pair{kClock3EditX, kClock3EditY + 22}}) {
        InputPanel::instance().setShown(true);
        view->tapAt(x, y);
        EXPECT_FALSE(InputPanel::instance().isShown()) << y;
    }
    EXPECT_TRUE(messages.isEmpty());
    // Nothing is written back until a city is chosen.
    EXPECT_EQ(stored(0), static_cast<int32_t>(paris));
    EXPECT_EQ(stored(2), static_cast<int32_t>(sf));
    expectClocksTrue("opening");
    source->advance(60'000);
    view->tick();
    expectClocksTrue("a minute later");

    choose(2, QStringLiteral("Sydney"));
    EXPECT_EQ(stored(2), static_cast<int32_t>(idOf(u"Sydney")));
    expectClocksTrue("choosing Sydney for clock 3");
    choose(0, QStringLiteral("London"));
    EXPECT_EQ(view->deviceClock().zoneIndex(), 85);
    expectClocksTrue("choosing London as home");
}

TEST_F(ClocksViewTest, OpeningACityListHidesTheInputPanel) {
    open();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    for (int clock = 0; clock < CClocksView::kClocks; ++clock) {
        InputPanel::instance().setShown(true);
        view->cityList(clock)->showPopup();
        EXPECT_TRUE(view->cityList(clock)->view()->isVisible()) << clock;
        EXPECT_FALSE(InputPanel::instance().isShown()) << clock;
        view->cityList(clock)->hidePopup();
    }
    // Closing a list leaves the panel as it is.
    InputPanel::instance().setShown(true);
    view->cityList(3)->showPopup();
    InputPanel::instance().setShown(true);
    view->cityList(3)->hidePopup();
    EXPECT_TRUE(InputPanel::instance().isShown());
    InputPanel::instance().setShown(false);
}

TEST_F(ClocksViewTest, DeletingAClocksCityKeepsEveryClockTrue) {
    open();
    expectClocksTrue("opening");
    const platform::RecordId newYork = idOf(u"New York NY");
    // The home city, from clock 1's edit icon: clock 1 keeps the device's time, and clock 2,
    // which showed the same city, shows none.
    tapIntoDetails(kHomeEditX, kHomeEditY, deleteInDetails);
    EXPECT_FALSE(CityStore(doc.store()).read(newYork).has_value());
    for (int clock : {0, 1}) EXPECT_EQ(view->cityOf(clock), platform::kNoRecord) << clock;
    EXPECT_EQ(stored(0), 0);
    EXPECT_EQ(stored(1), 0);
    EXPECT_EQ(view->deviceClock().zoneIndex(), 35);
    expectClocksTrue("deleting the home city");
    source->advance(60'000);
    view->tick();
    expectClocksTrue("a minute later");
    open(false);
    expectClocksTrue("a start without a home city");

    // Choosing another home city moves the device to it; its UTC stays.
    choose(0, QStringLiteral("Tokyo"));
    EXPECT_EQ(view->deviceClock().zoneIndex(), 235);
    expectClocksTrue("choosing Tokyo as home");
    open(false);
    expectClocksTrue("the next start");

    // A city clock's city, from the city list; then the home city again from there.
    editInCityList(idOf(u"San Francisco CA"), deleteInDetails);
    EXPECT_EQ(view->cityOf(2), platform::kNoRecord);
    expectClocksTrue("deleting clock 3's city in the city list");
    editInCityList(idOf(u"Tokyo"), deleteInDetails);
    EXPECT_EQ(view->cityOf(0), platform::kNoRecord);
    EXPECT_EQ(view->cityOf(4), platform::kNoRecord);
    EXPECT_EQ(view->deviceClock().zoneIndex(), 235);
    expectClocksTrue("deleting the home city in the city list");
    choose(3, QStringLiteral("Sydney"));
    expectClocksTrue("choosing Sydney for clock 4");
}

TEST_F(ClocksViewTest, ANewZoneForTheHomeCityMovesTheDeviceAndKeepsItsUtc) {
    open();
    choose(0, QStringLiteral("London"));
    const platform::RecordId london = idOf(u"London");
    expectClocksTrue("choosing London as home");
    // Clock 1's City Details: London moves to "GMT+01 Berlin,Rome".
    tapIntoDetails(kHomeEditX, kHomeEditY, [](CityDetailsDialog& d) {
        d.timeZone()->setCurrentIndex(d.timeZone()->findData(110));
        d.okButton()->click();
    });
    EXPECT_EQ(CityStore(doc.store()).read(london)->timeZoneIndex, 110);
    EXPECT_EQ(view->deviceClock().zoneIndex(), 110);
    expectClocksTrue("moving the home city to Berlin's zone");
    // Its position was not edited, so it stays where it was.
    EXPECT_EQ(CityStore(doc.store()).read(london)->latitude, 5148);
    open(false);
    expectClocksTrue("the next start");

    // From the city list, with a new name as well: back to London's own zone.
    editInCityList(london, [](CityDetailsDialog& d) {
        d.nameField()->setText(QStringLiteral("London UK"));
        d.timeZone()->setCurrentIndex(d.timeZone()->findData(85));
        d.okButton()->click();
    });
    EXPECT_EQ(cityShown(0), QStringLiteral("London UK"));
    EXPECT_EQ(view->deviceClock().zoneIndex(), 85);
    expectClocksTrue("moving the home city back in the city list");

    // Another clock's city changing its zone leaves the device alone.
    tapIntoDetails(kClock3EditX, kClock3EditY, [](CityDetailsDialog& d) {
        d.timeZone()->setCurrentIndex(d.timeZone()->findData(235));
        d.okButton()->click();
    });
    EXPECT_EQ(view->deviceClock().zoneIndex(), 85);
    expectClocksTrue("moving clock 3's city to Tokyo's zone");
}

TEST_F(ClocksViewTest, EscapeOnTheHomeQuestionLeavesTheDevicesOwnTime) {
    open(true, false);
    EXPECT_EQ(stored(0), -1);  // still no home city: the default the first reading wrote
    EXPECT_EQ(view->cityOf(0), platform::kNoRecord);
    EXPECT_EQ(view->cityList(0)->count(), 257);
    EXPECT_FALSE(view->iconsShown(0));
    EXPECT_TRUE(view->labels(0).time.contains(QStringLiteral("7:00:00")));
    expectClocksTrue("escaping the home question");
    source->advance(1000);
    view->tick();
    expectClocksTrue("a second later");
    // The question comes again at the next start; then the chosen city takes the device.
    open(true, true);
    EXPECT_EQ(cityShown(0), QStringLiteral("New York NY"));
    expectClocksTrue("answering the question");
}

TEST_F(ClocksViewTest, TheClocksTickBehindEditCitiesAndAreCurrentWhenItCloses) {
    source->set((kJan15Noon + 30) * 1000);
    open();
    view->onActivate(true);
    bool ticked = false;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<CityListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        // The next minute arrives while the list is open: every clock turns over.
        source->set((kJan15Noon + 60) * 1000);
        ticked = QTest::qWaitFor(
            [&] { return view->shownTime(1).minute == 1 && view->shownTime(0).minute == 1; }, 10000);
        source->set((kJan15Noon + 60 + 25) * 1000);
        list->doneButton()->click();
    });
    EXPECT_TRUE(view->onCommand(kCmdEditCitiesClocks));
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(view->timerRunning());
    expectClocksTrue("closing Edit Cities");  // before the next tick
    view->onActivate(false);
}

TEST_F(ClocksViewTest, CityDetailsFromAClockTakesItsKeysAndKeepsThePosition) {
    open();
    const platform::RecordId london = idOf(u"London");
    constexpr int kClock4EditX = 217 + 3, kClock4EditY = 153 + 3;
    const auto retype = [](QLineEdit* field, const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    // A latitude minute field typed full, then Enter: saved.
    tapIntoDetails(kClock4EditX, kClock4EditY, [&](CityDetailsDialog& d) {
        retype(d.latitudeMinutes(), "45");
        QTest::keyClick(d.latitudeMinutes(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(CityStore(doc.store()).read(london)->latitude, 5175);
    EXPECT_EQ(CityStore(doc.store()).read(london)->longitude, 0);
    expectClocksTrue("saving London's latitude with Enter");
    // 180 59 East: Enter brings the longitude message; Escape then leaves London as it was.
    QString said;
    tapIntoDetails(kClock4EditX, kClock4EditY, [&](CityDetailsDialog& d) {
        retype(d.longitudeDegrees(), "180");
        retype(d.longitudeMinutes(), "59");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            said = box->text();
            box->close();
        });
        QTest::keyClick(d.longitudeMinutes(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(d.longitudeMinutes(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(said, QStringLiteral("Invalid longitude please insert a number between 0°-180°"));
    EXPECT_EQ(CityStore(doc.store()).read(london)->longitude, 0);
    EXPECT_EQ(CityStore(doc.store()).read(london)->latitude, 5175);
    expectClocksTrue("escaping City Details");
}

}  // namespace
}  // namespace tripora
