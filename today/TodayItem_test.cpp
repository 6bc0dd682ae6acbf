/*
 * Tests the Today item on a seeded New York device whose second and third clocks are London and
 * Sydney, with a UTC source that the tests hold still or advance by hand. Each test stores what it
 * needs, builds an item through makeItem, refreshes it at least once so that a snapshot exists,
 * and then checks the snapshot, the refresh results or what a paint drew. drawnTexts paints into a
 * throwaway image and keeps only the text lines of lastDrawing, so checks on drawn text never
 * depend on fonts or pixels. A few tests call the free helpers directly: the Celsius conversion,
 * the temperature text, the time format and the name cutting.
 */
#include "today/TodayItem.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QLocale>
#include <QTime>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "platform/launch/ProgramStart.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/Civil.h"
#include "platform/windows/WindowBus.h"
#include "shared/CityRecord.h"
#include "shared/ClocksSettings.h"
#include "shared/NotifyTodayItem.h"
#include "shared/OptionsSettings.h"
#include "shared/SettingsKey.h"
#include "shared/WeatherStore.h"
#include "shared/testing/NewYorkDevice.h"
#include "today/TodayConditionTable.h"

namespace tripora::today {
namespace {

using testing::builtProgram;
using testing::runProcess;

// The fonts need a GUI application; the tests run without a display.
class GuiEnvironment : public ::testing::Environment {
public:
    // One application for the whole run, because gtest calls SetUp once before any test and
    // TearDown once after all of them.
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "today_test";
        // Static, because QGuiApplication keeps argc and argv for as long as it lives.
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
// Registering at static initialisation puts the environment in place before any test runs. gtest
// takes ownership of the object; kGui only gives the call somewhere to run.
[[maybe_unused]] const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// In seconds; the UTC source below multiplies it by 1000 because it counts milliseconds.
constexpr int64_t kFridayNoonUtc = testing::kNewYorkFridayNoonUtc;  // 07:00 in New York

// A seeded New York device with London and Sydney as the second and third clocks, and the
// item hosted on it with its library "in" a folder of the test's choosing.
class TodayItemTest : public ::testing::Test {
protected:
    // The slot numbers index kClockCityValues. Slot 1 is the second clock and slot 4 the third, as
    // the cases named "City2" and "City5" below confirm.
    void SetUp() override {
        ASSERT_EQ(testing::seedNewYorkDevice(device.path(), clock), "");
        setCity(1, u"London");
        setCity(4, u"Sydney");
    }

    // Uses EXPECT rather than ASSERT, because gtest's ASSERT may only be used in functions that
    // return void.
    CityRecord city(std::u16string_view name) {
        platform::Database cities;
        EXPECT_TRUE(cities.open(platform::ObjectStore::device(), kCityDatabase));
        platform::Record r;
        EXPECT_NE(cities.seekValueFirst({kPropCityName, std::u16string(name)}), platform::kNoRecord)
            << "no city";
        EXPECT_TRUE(cities.readCurrent(r));
        return CityRecord::fromRecord(r);
    }
    // A failed ASSERT here leaves only this helper, not the test that called it.
    void setCity(int slot, std::u16string_view name) {
        ASSERT_TRUE(testing::setClockCity(slot, name)) << slot;
    }
    // Deleting the value, as opposed to writing a bad number, is what makes the item fall back to
    // its default city for that clock.
    void removeCityValue(int slot) {
        platform::RegKey key;
        ASSERT_EQ(
            platform::RegistryHive::device()->openKey(platform::RegRoot::LocalMachine, kClockCitiesKey, &key),
            platform::RegStatus::Ok);
        key.deleteValue(kClockCityValues[slot]);
    }

    // Stores New York's forecast dated `daysAgo` days before today: day d (0..4) has the
    // high 60 + d, the low 40 + d and the condition of `conditions`.
    void storeForecast(int daysAgo, std::array<uint16_t, 5> conditions = {3201, 300, 1900, 3000, 400},
                       std::optional<std::array<int16_t, 5>> highs = std::nullopt) {
        // Rewrites the forecast fields of the existing USNY0996 record and replaces it in place,
        // so every other field the seeding stored is kept.
        WeatherStore weather(platform::ObjectStore::device());
        auto& db = weather.database();
        const auto id = db.seekValueFirst({kPropCityCode, std::u16string(u"USNY0996")});
        ASSERT_NE(id, platform::kNoRecord);
        platform::Record record;
        ASSERT_TRUE(db.readCurrent(record));
        WeatherRecord w;
        w.fromRecord(record);
        // Counted back from the device's today. A negative daysAgo dates the forecast in the
        // future, which the case "dated tomorrow" uses.
        w.setForecastDate(SystemTime::civil(2027, 1, 15).addDays(-daysAgo));
        w.setHighs(highs.value_or(std::array<int16_t, 5>{60, 61, 62, 63, 64}));
        w.setLows({40, 41, 42, 43, 44});
        w.setConditions(conditions);
        w.storeInto(record);
        ASSERT_NE(db.write(record, platform::WriteMode::Replace), platform::kNoRecord);
    }

    // Writes an executable shell script that records the TRIPORA_DEVICE it was started with. The
    // tap test reads that file to see that the program really ran on the same device.
    std::filesystem::path folderWithProgram() {
        const auto dir = folders.path() / "with-program";
        std::filesystem::create_directories(dir);
        const auto program = dir / "tripora";
        // Writing a temporary file and then renaming it means the poll in the tap test never finds
        // a half-written "started" file.
        std::ofstream(program) << "#!/bin/sh\necho \"$TRIPORA_DEVICE\" > \"$(dirname \"$0\")/started.tmp\"\n"
                                  "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n";
        ::chmod(program.c_str(), 0700);
        return dir;
    }
    std::filesystem::path folderWithoutProgram() {
        const auto dir = folders.path() / "without-program";
        std::filesystem::create_directories(dir);
        return dir;
    }

    // By default the library folder holds the program, so the item is shown even without a home
    // city. startProgram is given this device's path, and the tap test expects the started script
    // to see that path.
    std::unique_ptr<TodayItem> makeItem(std::filesystem::path libraryDir = {},
                                        platform::WindowId parent = platform::kNoWindow) {
        TodayItem::Setup setup;
        setup.deviceDir = device.path();
        setup.libraryDir = libraryDir.empty() ? folderWithProgram() : libraryDir;
        setup.utc = utc;
        setup.conditions = &todayConditionTable();
        setup.parentWindow = parent;
        setup.startProgram = [this](const std::filesystem::path& program) {
            return platform::startProgram(program, {}, device.path());
        };
        return std::make_unique<TodayItem>(std::move(setup));
    }

    // What the item draws at its current height, one line each.
    std::vector<std::string> drawnTexts(TodayItem& item, int height) {
        // A zero height, as a hidden item reports, would give a null QImage with no pixels to hand
        // over, so at least one row is kept.
        QImage image(240, std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
        TpTodayPaintTarget target{image.bits(), image.width(), image.height(),
                                  static_cast<int32_t>(image.bytesPerLine()), 1};
        item.paint(target);
        std::vector<std::string> texts;
        for (const auto& line : item.lastDrawing()) {
            // The text starts after the second field. For example, a line "text <field> London"
            // yields "London", because the search for a space begins at index 5, past "text ".
            if (line.rfind("text ", 0) == 0) texts.push_back(line.substr(line.find(' ', 5) + 1));
        }
        return texts;
    }
    static bool contains(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }

    // These members are fresh for each test. The item and the clock share utc, so advancing it
    // moves both.
    testing::ScopedDevice device;
    testing::TempDir folders;
    std::shared_ptr<platform::FixedUtcSource> utc =
        std::make_shared<platform::FixedUtcSource>(kFridayNoonUtc * 1000);
    platform::DeviceClock clock{device.path(), utc};
    TpTodayListItem record{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
};

// Weekdays, temperatures and pictures are listed left to right, for a forecast stored on different
// days before the device's today.
TEST_F(TodayItemTest, ForecastColumnsFollowTheAgeOfTheForecast) {
    const struct {
        int daysAgo;
        int columns;                            // shown
        std::vector<std::string> weekdays;      // of the columns, left to right
        std::vector<std::string> temperatures;  // of the columns, left to right
        std::vector<int> pictures;              // the item's bitmap resources
        const char* note;
    } cases[] = {
        {0,
         3,
         {"Fri", "Sat", "Sun"},
         {"60..40", "61..41", "62..42"},
         {149, 156, 152},
         "today's: days 1 to 3"},
        {2,
         3,
         {"Fri", "Sat", "Sun"},
         {"62..42", "63..43", "64..44"},
         {152, 150, 153},
         "two days old: days 3 to 5"},
        {3, 2, {"Fri", "Sat"}, {"63..43", "64..44"}, {150, 153}, "three days old: days 4 and 5"},
        {4, 1, {"Fri"}, {"64..44"}, {153}, "four days old: day 5 alone"},
        {5, 0, {}, {}, {}, "five days old: none"},
        {-1, 0, {}, {}, {}, "dated tomorrow: none"},
    };
    // Each case stores a forecast and builds a new item, so no snapshot carries over from the
    // previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        storeForecast(c.daysAgo);
        auto item = makeItem();
        TpTodayListItem record{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
        // The first refresh changes the height from 0, so it returns true.
        ASSERT_TRUE(item->refresh(record));
        const TodayForecast& f = item->snapshot()->forecast;
        ASSERT_EQ(f.days, c.columns);
        EXPECT_TRUE(f.hasCode);
        const auto texts = drawnTexts(*item, record.height);
        std::vector<std::string> weekdays, temperatures;
        std::vector<int> pictures;
        for (const auto& line : texts) {
            // A three-letter line counts as a weekday when it occurs in the run of names. Lines
            // are inserted at the front because the columns are drawn right to left.
            if (line.size() == 3 && std::string("SunMonTueWedThuFriSat").find(line) != std::string::npos)
                weekdays.insert(weekdays.begin(), line);  // drawn right to left
            if (line.find("..") != std::string::npos) temperatures.insert(temperatures.begin(), line);
        }
        for (const auto& line : item->lastDrawing()) {
            // Pictures numbered 159 are left out, so that only the columns' pictures are compared.
            if (line.rfind("picture ", 0) == 0 && line.rfind("picture 159 ", 0) != 0)
                pictures.insert(pictures.begin(), std::stoi(line.substr(8)));
        }
        EXPECT_EQ(weekdays, c.weekdays);
        EXPECT_EQ(temperatures, c.temperatures);
        EXPECT_EQ(pictures, c.pictures);
        // The forecast record exists (hasCode) but no day of it is current, which is a different
        // case from a missing record.
        if (c.columns == 0) {
            // A forecast of the home city that is too old asks for a synchronisation.
            EXPECT_TRUE(contains(texts, "ActiveSync to get"));
            EXPECT_TRUE(contains(texts, "updated forecast"));
        }
    }
}

// Codes 30 and 320 are checked against the table as whole numbers, never as parts of a longer
// code.
TEST_F(TodayItemTest, AConditionIsFoundOnlyByItsWholeCode) {
    // 30 and 320 are not codes of the table although "300" and "3201" hold them.
    storeForecast(0, {30, 320, 3100, 1, 1});
    auto item = makeItem();
    item->refresh(record);
    const auto& columns = item->snapshot()->forecast.columns;
    // An unknown code leaves the column with neither a picture nor a text.
    EXPECT_EQ(columns[0].pictureResource, 0);
    EXPECT_EQ(columns[0].conditionText, u"");
    EXPECT_EQ(columns[1].pictureResource, 156);  // "320,10,Strong Storms Early"
    EXPECT_EQ(columns[1].conditionText, u"Strong Storms Early");
    EXPECT_EQ(columns[2].pictureResource, 158);  // "3100,12,Clear"
}

// Deleting the home city's weather record makes hasCode false, which the item shows as a different
// message from an outdated forecast.
TEST_F(TodayItemTest, WithoutAForecastRecordTheItemSaysSo) {
    // A home city whose weather code has no record.
    platform::Database weather;
    ASSERT_TRUE(weather.open(platform::ObjectStore::device(), kWeatherDatabase));
    ASSERT_NE(weather.seekValueFirst({kPropCityCode, std::u16string(u"USNY0996")}), platform::kNoRecord);
    ASSERT_TRUE(weather.deleteRecord());
    auto item = makeItem();
    ASSERT_TRUE(item->refresh(record));
    EXPECT_FALSE(item->snapshot()->forecast.hasCode);
    const auto texts = drawnTexts(*item, record.height);
    EXPECT_TRUE(contains(texts, "Weather forecast"));
    EXPECT_TRUE(contains(texts, "is not availabe"));
}

TEST_F(TodayItemTest, TemperaturesInCelsiusAreTruncatedAndMissingHighsBlank) {
    const struct {
        int16_t fahrenheit;
        const char* shown;  // as the high of "%.2d..%.2d" with a low of 32 F
    } cases[] = {
        {41, "05"},     // 5 C exactly
        {100, "37"},    // 37.8: truncated, not rounded
        {-40, "-40"},   // the scales meet
        {33, "00"},     // 0.56 C
        {31, "00"},     // -0.56 C: truncated toward zero
        {20, "-06"},    // -6.7 C
        {12345, "  "},  // not given
    };
    // Writing 0 to the temperature option switches the item to Celsius, as the check on
    // forecast.celsius below confirms.
    SettingsKey(kOptionsKey).writeNumber(kTemperatureValue, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fahrenheit);
        // Only day 0's high varies. Its low stays 40 F, which is 4.44 C truncated to 4, hence the
        // "..04" expected after each high.
        storeForecast(0, {1, 1, 1, 1, 1}, std::array<int16_t, 5>{c.fahrenheit, 60, 60, 60, 60});
        auto item = makeItem();
        item->refresh(record);
        EXPECT_TRUE(item->snapshot()->forecast.celsius);
        EXPECT_TRUE(contains(drawnTexts(*item, record.height), std::string(c.shown) + "..04"));  // low 40 F
    }
    // Against the unit's definition, C = (F - 32) x 5 / 9, truncated toward zero.
    for (int f = -200; f <= 200; ++f) {
        EXPECT_EQ(todayCelsius(static_cast<int16_t>(f)), static_cast<int>(std::trunc((f - 32) * 5 / 9.0)))
            << f;
    }
    // 12345 means "not given" and is shown as two spaces. Values are zero-padded to two digits,
    // but wider values keep all their digits, so 104 stays "104" and -3 becomes "-03".
    EXPECT_EQ(todayTemperatureText(12345, -3), "  ..-03");
    EXPECT_EQ(todayTemperatureText(104, 7), "104..07");
}

// Each case removes at most one clock's value and checks which city that row falls back to.
TEST_F(TodayItemTest, ClockRowsShowEachCitysLocalTime) {
    const struct {
        bool city2Set, city5Set;
        std::u16string second, third;
    } cases[] = {
        {true, true, u"London", u"Sydney"},
        {false, true, u"New York NY", u"Sydney"},  // "City2" missing: the city named New York NY
        {true, false, u"London", u"Tokyo"},        // "City5" missing: Tokyo
    };
    for (const auto& c : cases) {
        // Calling SetUp again sets both cities, undoing the removal made by the previous case.
        SetUp();
        storeForecast(0);
        if (!c.city2Set) removeCityValue(1);
        if (!c.city5Set) removeCityValue(4);
        auto item = makeItem();
        TpTodayListItem record{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
        ASSERT_TRUE(item->refresh(record));
        const auto& rows = item->snapshot()->clocks;
        ASSERT_TRUE(rows[0].valid && rows[1].valid && rows[2].valid);
        EXPECT_EQ(rows[0].name, u"New York NY");
        EXPECT_EQ(rows[1].name, c.second);
        EXPECT_EQ(rows[2].name, c.third);
        const auto texts = drawnTexts(*item, record.height);
        // The rows are drawn last, name then time.
        ASSERT_GE(texts.size(), 6u);
        // The three rows are drawn last, each as a name then a time, so the last six texts are the
        // rows in order.
        const std::vector<std::string> drawnRows(texts.end() - 6, texts.end());
        for (int row = 0; row < 3; ++row) {
            // Each city's time by the system's own zone database (the C library).
            const auto zone =
                platform::TimeZoneService::system().zoneName(city(rows[row].name).timeZoneIndex);
            ASSERT_TRUE(zone);
            const testing::SystemTzOffsets tz(*zone);
            // A bias is minutes behind UTC. For example, New York's 300 takes noon UTC back five
            // hours, to 07:00.
            const int64_t local = kFridayNoonUtc - int64_t{tz.biasAt(kFridayNoonUtc)} * 60;
            // The modulo works because local is a large positive count of seconds since the epoch.
            const QTime time(static_cast<int>(local / 3600 % 24), static_cast<int>(local / 60 % 60));
            EXPECT_EQ(drawnRows[2 * row + 1], timeWithoutSeconds(time).toStdString()) << *zone;
            // The name, or as much of it as fits.
            const std::string name = QString::fromStdU16String(rows[row].name).toStdString();
            EXPECT_FALSE(drawnRows[2 * row].empty());
            // rfind(prefix, 0) == 0 checks that the drawn name is the start of the full name,
            // which allows for a cut name.
            EXPECT_EQ(name.rfind(drawnRows[2 * row], 0), 0u) << drawnRows[2 * row] << " of " << name;
        }
        EXPECT_EQ(drawnRows[0], "New York NY");  // with the forecast beside it, the home city fits
    }
}

// 999999 names no city record, so only the second row becomes invalid; the snapshot and the other
// rows stay valid.
TEST_F(TodayItemTest, AMissingClockCityLeavesOnlyItsRowEmpty) {
    SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[1], 999999);  // no such record
    auto item = makeItem();
    item->refresh(record);
    EXPECT_TRUE(item->snapshot()->valid);
    EXPECT_TRUE(item->snapshot()->clocks[0].valid);
    EXPECT_FALSE(item->snapshot()->clocks[1].valid);
    EXPECT_TRUE(item->snapshot()->clocks[2].valid);
    const auto texts = drawnTexts(*item, record.height);
    EXPECT_TRUE(contains(texts, "Sydney"));
    EXPECT_FALSE(contains(texts, "London"));
}

// Even without a home city, each remaining row is checked against the system zone database.
TEST_F(TodayItemTest, WithItsHomeCityGoneTheOtherClocksStillTellTheirCitysTime) {
    SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[0], 999999);  // no such record
    auto item = makeItem();
    item->refresh(record);
    const auto& rows = item->snapshot()->clocks;
    ASSERT_FALSE(rows[0].valid);
    ASSERT_TRUE(rows[1].valid && rows[2].valid);
    const auto texts = drawnTexts(*item, record.height);
    for (int row = 1; row < 3; ++row) {
        const auto zone = platform::TimeZoneService::system().zoneName(city(rows[row].name).timeZoneIndex);
        ASSERT_TRUE(zone);
        const testing::SystemTzOffsets tz(*zone);
        const int64_t local = kFridayNoonUtc - int64_t{tz.biasAt(kFridayNoonUtc)} * 60;
        const QTime time(static_cast<int>(local / 3600 % 24), static_cast<int>(local / 60 % 60));
        EXPECT_TRUE(contains(texts, timeWithoutSeconds(time).toStdString())) << *zone;
    }
}

// The clock is set a minute and a half before the device's local midnight, so that both a minute
// change and a day change can be reached by advancing the UTC source.
TEST_F(TodayItemTest, ClocksAreRecomputedOncePerMinuteAndEverythingReloadsAfterMidnight) {
    storeForecast(0);
    ASSERT_TRUE(clock.setLocalTime(platform::daysFromCivil(2027, 1, 15) * 86400 + 23 * 3600 + 58 * 60 + 30));
    auto item = makeItem();
    ASSERT_TRUE(item->refresh(record));
    // Once sized at the same height, with nothing new within the minute, refresh reports no
    // change.
    ASSERT_FALSE(item->refresh(record));  // sized: nothing new within the minute
    const TodaySnapshot* first = item->snapshot();
    // Painting clears the repaint request, so needsRepaint shows only what follows.
    drawnTexts(*item, record.height);
    EXPECT_FALSE(item->needsRepaint());

    utc->advance(20'000);  // 23:58:50, the same minute
    EXPECT_FALSE(item->clockUpdate());
    // 23:59:10 is a new minute: the clock rows are recomputed in the same snapshot, whose pointer
    // stays the same.
    utc->advance(20'000);  // 23:59:10: the clocks move on, the snapshot stays
    EXPECT_TRUE(item->clockUpdate());
    EXPECT_EQ(item->snapshot(), first);
    EXPECT_EQ(item->snapshot()->clocks[0].shownTime.minute, 59);
    // Still within 23:59, so nothing changes.
    EXPECT_FALSE(item->clockUpdate());

    // 00:00:10 is a new local date. The refresh reloads the snapshot and asks for a repaint, but
    // returns false because the height is the same.
    utc->advance(60'000);  // 00:00:10 on Saturday: a new day reloads everything
    EXPECT_FALSE(item->refresh(record));
    EXPECT_TRUE(item->needsRepaint());
    EXPECT_NE(item->snapshot(), first);
    EXPECT_EQ(item->snapshot()->forecast.firstWeekday, 6);
    // The stored forecast is now one day old, so its second day, with a high of 61, becomes the
    // first column.
    EXPECT_EQ(item->snapshot()->forecast.columns[0].high, 61);  // yesterday's forecast: day 2 first
    EXPECT_EQ(item->snapshot()->clocks[0].reloadTime.day, 16);
}

// Reloads only when the message arrives over the bus, never because the data changed.
TEST_F(TodayItemTest, TheReloadMessageMakesTheNextRefreshReload) {
    storeForecast(0);
    auto bus = platform::WindowBus::forDevice(device.path());
    const auto handler = [](uint32_t, uint64_t, int64_t) -> int64_t { return 0; };
    // Two nested windows under the desktop play the host. The item's window is published under the
    // inner one, which is what notifyTodayItem looks for on the bus.
    const auto outer = bus->publish("Worker", platform::kDesktopWindow, "tripora-shell", handler);
    const auto inner = bus->publish("Worker", outer, "tripora-shell", handler);
    auto item = makeItem({}, inner);
    ASSERT_NE(item->window(), platform::kNoWindow);
    ASSERT_TRUE(item->refresh(record));
    ASSERT_FALSE(item->refresh(record));
    const TodaySnapshot* before = item->snapshot();
    // Storing a day-older forecast without notifying proves that the item does not watch its
    // stores.
    storeForecast(1);
    EXPECT_FALSE(item->refresh(record));
    EXPECT_EQ(item->snapshot(), before);  // nothing reloads by itself
    drawnTexts(*item, record.height);
    EXPECT_FALSE(item->needsRepaint());

    // As the program and the sync provider do after storing new data.
    ASSERT_EQ(notifyTodayItem(*bus, 0), 1);
    EXPECT_FALSE(item->refresh(record));  // same height,
    EXPECT_TRUE(item->needsRepaint());    // but repainted
    EXPECT_NE(item->snapshot(), before);
    EXPECT_EQ(item->snapshot()->forecast.columns[0].high, 61);
    // The request is cleared by the reload, so a second update finds nothing to do.
    EXPECT_FALSE(item->clockUpdate());  // served once

    item.reset();
    // The destructor unpublished the window, so the same message now reaches nothing.
    EXPECT_EQ(notifyTodayItem(*bus, 0), 0);  // its window is gone with it
}

// A device where the program never ran: the item is shown, inviting the user to start the program,
// only when the program lies beside its library.
TEST_F(TodayItemTest, WithoutAHomeCityTheItemInvitesToStartOrHidesWithoutTheProgram) {
    const struct {
        bool programBeside;
        bool homeKeyExists;  // "City1" = -1, as a device holds it before a home city is chosen
        int expectedHeight;  // 0 or the item's own
    } cases[] = {
        {true, false, 1},
        {true, true, 1},
        {false, false, 0},
        {false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.programBeside) + std::to_string(c.homeKeyExists));
        testing::ScopedDevice fresh;  // the program never ran here
        if (c.homeKeyExists) SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[0], -1);
        TodayItem::Setup setup;
        setup.deviceDir = fresh.path();
        setup.libraryDir = c.programBeside ? folderWithProgram() : folderWithoutProgram();
        setup.utc = utc;
        TodayItem item(std::move(setup));
        TpTodayListItem r{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
        // Many refreshes: the height settles and stays.
        for (int i = 0; i < 6; ++i) item.refresh(r);
        ASSERT_TRUE(item.snapshot());
        EXPECT_FALSE(item.snapshot()->valid);
        EXPECT_EQ(r.height, c.expectedHeight ? item.height() : 0);
        for (int i = 0; i < 3; ++i) {
            item.refresh(r);
            EXPECT_EQ(r.height, c.expectedHeight ? item.height() : 0) << i;
        }
        if (c.programBeside) {
            const auto texts = drawnTexts(item, r.height);
            EXPECT_TRUE(contains(texts, "Tap here to launch"));
            EXPECT_TRUE(contains(texts, "Tripora for the first time"));
        }
        // Without the program's stores the item created nothing, and never the options.
        int32_t home = 0;
        EXPECT_EQ(SettingsKey(kClockCitiesKey).peekNumber(kClockCityValues[0], &home, 0), c.homeKeyExists);
        int32_t unit = 7;
        EXPECT_FALSE(SettingsKey(kOptionsKey).peekNumber(kTemperatureValue, &unit, 7));
    }
}

// Pixel sizes are dpi times tenths of a point over 720, truncated. For example, 96 x 85 / 720 =
// 11.33 gives 11, and 96 x 80 / 720 = 10.67 gives 10, not 11.
TEST_F(TodayItemTest, TheHeightFollowsTheFonts) {
    const struct {
        int dpi, tenths, pixels;
    } sizes[] = {{96, 85, 11}, {96, 75, 10},  {96, 70, 9},  {96, 100, 13},
                 {96, 80, 10}, {192, 85, 22}, {131, 75, 13}};
    for (const auto& s : sizes)
        EXPECT_EQ(TodayFonts::pixelSize(s.dpi, s.tenths), s.pixels) << s.dpi << "/" << s.tenths;

    for (const bool newer : {true, false}) {
        const TodayFonts fonts(96, newer);
        EXPECT_EQ(fonts.clock().pixelSize(), newer ? 11 : 13);
        EXPECT_EQ(fonts.clockBold().weight(), QFont::Bold);
        EXPECT_EQ(fonts.temperature().pixelSize(), newer ? 9 : 10);
        // The height is whichever is taller: the forecast side (temperature and day lines plus 29)
        // or three clock rows plus 5.
        EXPECT_EQ(fonts.itemHeight(),
                  std::max(fonts.temperatureHeight() + fonts.dayHeight() + 29, 3 * fonts.clockHeight() + 5));
    }
    // 54 until the fonts exist: the first refresh after a clear-cache query uses it.
    storeForecast(0);
    auto item = makeItem();
    item->refresh(record);
    item->refresh(record);
    EXPECT_EQ(record.height, item->height());
    // The clear-cache message drops the fonts and the snapshot, so the height falls back to the
    // value used without fonts.
    item->windowProc(TP_TODAY_CLEARCACHE, 0, 0);
    EXPECT_FALSE(item->hasFonts());
    EXPECT_FALSE(item->snapshot());
    EXPECT_EQ(item->height(), TodayFonts::kHeightWithoutFonts);
    // The next refresh builds the fonts again, so the item recovers without being recreated.
    item->refresh(record);
    EXPECT_TRUE(item->hasFonts());
}

TEST_F(TodayItemTest, ATapStartsTheProgramBesideTheLibrary) {
    const auto dir = folderWithProgram();
    auto item = makeItem(dir);
    // The tap arrives as a button-up message whose lparam packs two coordinates into its high and
    // low halves. The handler returns 0.
    EXPECT_EQ(item->windowProc(TP_TODAY_LBUTTONUP, 0, (10 << 16) | 20), 0);
    const auto started = dir / "started";
    // The program runs in another process, so the test polls for its file for up to 20 seconds.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !std::filesystem::exists(started) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(std::filesystem::exists(started));
    std::string deviceSeen;
    std::getline(std::ifstream(started), deviceSeen);
    EXPECT_EQ(deviceSeen, device.path().string());  // on the same device

    auto without = makeItem(folderWithoutProgram());
    // Without the program beside the library, tap reports failure instead of starting anything.
    EXPECT_FALSE(without->tap());
}

// Seconds are dropped, not rounded: 07:05:59 shows as 07:05. A narrow no-break space is turned
// into a plain space on both sides, so locale data using either space compares equal.
TEST(TodayTimes, TheUsersTimeFormatWithoutSeconds) {
    const struct {
        QLocale locale;
        QString shown;
    } cases[] = {
        {QLocale::c(), "07:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "7:05\u202fAM"},
        {QLocale(QLocale::German, QLocale::Germany), "07:05"},
    };
    for (const auto& c : cases) {
        QString shown = timeWithoutSeconds(QTime(7, 5, 59), c.locale);
        shown.replace(QChar(0x202f), QChar(' '));
        QString expected = c.shown;
        expected.replace(QChar(0x202f), QChar(' '));
        EXPECT_EQ(shown, expected) << c.locale.name().toStdString();
    }
}

// Each width is that of the longest start that must fit. The cut then drops trailing spaces and
// punctuation, so "Washington, " becomes "Washington", and a zero width leaves nothing.
TEST_F(TodayItemTest, LongNamesAreCutWithoutTrailingPunctuation) {
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics m(font);
    const struct {
        QString name;
        QString fitting;  // the longest start that must fit
        QString cut;
    } cases[] = {
        {"London", "London", "London"},
        {"Washington, D.C.", "Washington, ", "Washington"},
        {"Rio (RJ) de Janeiro", "Rio (RJ) ", "Rio (RJ)"},
        {"San Francisco CA", "San Fr", "San Fr"},
        {"Mexico City", "", ""},
    };
    for (const auto& c : cases) {
        const int width = c.fitting.isEmpty() ? 0 : m.horizontalAdvance(c.fitting);
        EXPECT_EQ(cutCityName(c.name, font, width), c.cut) << c.name.toStdString();
    }
}

// The host answers the item's colour and background queries through sendToParent, and the test
// counts how often the background is drawn.
TEST_F(TodayItemTest, PaintingCoversTheItemWithTheHostsBackgroundAndColour) {
    storeForecast(0);
    TodayItem::Setup setup;
    setup.deviceDir = device.path();
    setup.libraryDir = folderWithProgram();
    setup.utc = utc;
    setup.conditions = &todayConditionTable();
    int backgrounds = 0;
    setup.sendToParent = [&](uint32_t msg, uint64_t wparam, int64_t lparam) -> int64_t {
        // The text colour the host hands out; every other colour query gets 0.
        if (msg == TP_TODAY_GETCOLOR) return wparam == TP_TODAY_COLOR_TEXT ? 0xFF0000C0 : 0;
        // Fills the target the item passes with a known green-grey, so the pixel count below can
        // tell background from text.
        if (msg == TP_TODAY_DRAWWATERMARK) {
            const auto* w = reinterpret_cast<const TpTodayWatermark*>(lparam);
            QImage into(w->target->pixels, w->target->width, w->target->height, w->target->stride,
                        QImage::Format_ARGB32_Premultiplied);
            into.fill(QColor(200, 230, 200));
            ++backgrounds;
            return 1;
        }
        return 0;
    };
    TodayItem item(std::move(setup));
    item.refresh(record);
    item.refresh(record);
    QImage image(240, record.height, QImage::Format_ARGB32_Premultiplied);
    // Pre-filled with red, so any pixel the paint left untouched shows up in the count.
    image.fill(Qt::red);
    TpTodayPaintTarget target{image.bits(), image.width(), image.height(),
                              static_cast<int32_t>(image.bytesPerLine()), 1};
    // Returning 1 to the erase message tells the host the item covers its own background; the
    // paint that follows draws it.
    EXPECT_EQ(item.windowProc(TP_TODAY_ERASEBKGND, 0, 0), 1);
    item.windowProc(TP_TODAY_PAINT, reinterpret_cast<uint64_t>(&target), 0);
    EXPECT_EQ(backgrounds, 1);
    int red = 0, blue = 0, ground = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c == QColor(Qt::red);
            blue += c.blue() > 150 && c.red() < 60 && c.green() < 60;
            ground += c == QColor(200, 230, 200);
        }
    }
    EXPECT_EQ(red, 0);     // nothing of what was there before shows through
    EXPECT_GT(blue, 100);  // the texts in the screen's colour
    // More than half of the item is background; the texts and pictures cover the rest.
    EXPECT_GT(ground, image.width() * image.height() / 2);

    // A screen drawn at a zoom gets the same item, each pixel of it twice as large.
    const TodayDrawing atOne = item.lastDrawing();
    QImage zoomed(480, 2 * record.height, QImage::Format_ARGB32_Premultiplied);
    zoomed.fill(Qt::red);
    TpTodayPaintTarget twice{zoomed.bits(), zoomed.width(), zoomed.height(),
                             static_cast<int32_t>(zoomed.bytesPerLine()), 2};
    item.paint(twice);
    EXPECT_EQ(item.lastDrawing(), atOne);
    int redAtTwo = 0;
    for (int y = 0; y < zoomed.height(); ++y) {
        for (int x = 0; x < zoomed.width(); ++x) redAtTwo += zoomed.pixelColor(x, y) == QColor(Qt::red);
    }
    // Every pixel of the doubled target is covered as well, so the zoom leaves no strip undrawn.
    EXPECT_EQ(redAtTwo, 0);
}

}  // namespace
}  // namespace tripora::today
