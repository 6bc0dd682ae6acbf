#include "app/cities/CClocksView.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/cities/CityDetailsDialog.h"
#include "app/cities/CityListDialog.h"
#include "app/cities/ClocksSettings.h"
#include "app/cities/HomeCityDialog.h"
#include "app/core/CommandIds.h"
#include "app/core/SettingsKey.h"
#include "app/widgets/NumberEdit.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/TimeZoneService.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

using platform::FixedUtcSource;

constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z, 07:00 in New York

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
    // Opens the view as its tab's first showing does, answering the home-city question.
    void open(bool expectHomeQuestion = true) {
        view = std::make_unique<CClocksView>(doc, nullptr, source);
        view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        view->resize(240, 274);
        asked = false;
        QTimer::singleShot(0, [this] {
            if (auto* dialog = qobject_cast<HomeCityDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                preselected = dialog->list()->currentItem()->text();
                dialog->accept();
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
    for (int row : {0, 100, 256}) EXPECT_EQ(view->cityList(1)->itemText(row), view->cityList(4)->itemText(row));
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
    const platform::RecordId first = view->cityList(2)->itemData(0).toUInt();
    ASSERT_TRUE(cities.remove(sf));
    CityHint deleted;
    deleted.recordId = sf;
    view->onUpdate(nullptr, kHintCityDeleted, &deleted);
    // Clock 3 showed it: it moves to the first city of its list and stores it.
    EXPECT_EQ(view->cityOf(2), first);
    EXPECT_EQ(stored(2), static_cast<int32_t>(first));
    EXPECT_EQ(cityShown(2), view->cityList(2)->itemText(0));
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
    // Delete it: clock 3 moves to the first city of its list.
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
    EXPECT_EQ(view->cityOf(2), view->cityList(2)->itemData(0).toUInt());
    EXPECT_EQ(stored(2), static_cast<int32_t>(view->cityOf(2)));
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
    EXPECT_EQ(messages[0],
              QStringLiteral("An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line)."));
    EXPECT_EQ(messages[1], QStringLiteral("There is no weather information for this city."));
    // A fresh forecast: no message.
    WeatherStore weather(doc.store(), false);
    applyForecastFeed(weather, "h\nUSNY0996|FRI|40|30|1|SAT|41|31|2|SUN|42|32|3|MON|43|33|4|TUE|44|34|5|\n",
                      SystemTime::fromSeconds(kJan15Noon - 5 * 3600));
    view->tapAt(222, 30);
    EXPECT_EQ(messages.size(), 2);
}

}  // namespace
}  // namespace tripora
