#include "app/online/ForecastState.h"

#include <gtest/gtest.h>

#include "shared/OptionsSettings.h"
#include "shared/SettingsKey.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

// A forecast of New York for Monday 11 January 2027, as a feed stores it.
WeatherRecord mondayForecast() {
    WeatherRecord r;
    r.setCityCode(u"USNY0996");
    r.setForecastDate(SystemTime::civil(2027, 1, 11));
    r.setHighs({kHighNotGiven, 39, 40, 33, 41});
    r.setLows({28, 31, 32, -40, 30});
    r.setConditions({300, 4200, 40, 3200, 4400});
    return r;
}

TEST(ForecastState, FahrenheitToCelsiusRoundsHalvesAwayFromZero) {
    const int cases[][2] = {
        {32, 0}, {33, 1}, {31, -1}, {-40, -40},   {212, 100},           {0, -18}, {41, 5}, {30, -1},
        {34, 1}, {35, 2}, {23, -5}, {-459, -273}, {kHighNotGiven, 6841}};
    for (const auto& c : cases) EXPECT_EQ(fahrenheitToCelsius(c[0]), c[1]) << c[0];
    // Against exact arithmetic over the whole 16-bit range: (f - 32) * 5 / 9 is never
    // a half, so the nearest integer is plain integer rounding of the fraction.
    for (int f = -32768; f <= 32767; ++f) {
        const int n = (f - 32) * 5;
        const int exact = n >= 0 ? (2 * n + 9) / 18 : -((-2 * n + 9) / 18);
        ASSERT_EQ(fahrenheitToCelsius(f), exact) << f;
    }
}

TEST(ForecastState, ShowsTheDaysStillAhead) {
    struct Case {
        const char* what;
        SystemTime cityTime;
        int days, firstStored, firstWeekday;
        bool synchronize;
    } cases[] = {
        {"the day it was made", SystemTime::civil(2027, 1, 11, 9), 5, 0, 1, false},
        {"just before midnight", SystemTime::civil(2027, 1, 11, 23, 59), 5, 0, 1, false},
        {"the next day", SystemTime::civil(2027, 1, 12, 0, 1), 4, 1, 2, false},
        {"two days on", SystemTime::civil(2027, 1, 13, 18), 3, 2, 3, false},
        {"three days on", SystemTime::civil(2027, 1, 14, 7), 2, 3, 4, true},
        {"four days on", SystemTime::civil(2027, 1, 15, 23, 59), 1, 4, 5, true},
        // Dated after the city's own date (a city west of the home city, still on the
        // day before): the stored days from day 1, named by their own weekdays, not by
        // the city's, so that each column's weekday is its forecast's day.
        {"half a day ahead", SystemTime::civil(2027, 1, 10, 13), 5, 0, 1, false},
        {"two days ahead", SystemTime::civil(2027, 1, 9, 12), 5, 0, 1, false},
    };
    for (const Case& c : cases) {
        const auto state = makeForecastState(mondayForecast(), c.cityTime, false, builtInConditions());
        ASSERT_TRUE(state) << c.what;
        EXPECT_EQ(static_cast<int>(state->days.size()), c.days) << c.what;
        EXPECT_EQ(state->firstStoredDay, c.firstStored) << c.what;
        EXPECT_EQ(state->firstWeekday, c.firstWeekday) << c.what;
        EXPECT_EQ(showSynchronizeLine(*state), c.synchronize) << c.what;
        const WeatherRecord r = mondayForecast();
        for (int i = 0; i < c.days; ++i) {
            const ForecastDay& day = state->days[i];
            EXPECT_EQ(day.weekday, (c.firstWeekday + i) % 7) << c.what;
            EXPECT_EQ(day.high, r.high(c.firstStored + i)) << c.what;
            EXPECT_EQ(day.low, r.low(c.firstStored + i)) << c.what;
            // Each tab's date is the stored day's own date, and its weekday the column's.
            const SystemTime date = dayDate(*state, i);
            EXPECT_EQ(date, SystemTime::civil(2027, 1, 11 + c.firstStored + i)) << c.what;
            EXPECT_EQ(date.dayOfWeek, day.weekday) << c.what;
        }
    }
}

TEST(ForecastState, NoUsableForecast) {
    const WeatherRecord monday = mondayForecast();
    EXPECT_FALSE(
        makeForecastState(monday, SystemTime::civil(2027, 1, 16), false, builtInConditions()));  // five days on
    EXPECT_FALSE(makeForecastState(monday, SystemTime::civil(2027, 3, 1), false, builtInConditions()));
    WeatherRecord empty;
    empty.setCityCode(u"USNY0996");
    EXPECT_FALSE(makeForecastState(empty, SystemTime::civil(2027, 1, 11), false, builtInConditions()));
}

TEST(ForecastState, TemperaturesTextsAndConditions) {
    const auto f = makeForecastState(mondayForecast(), SystemTime::civil(2027, 1, 11, 12), false, builtInConditions());
    const auto c = makeForecastState(mondayForecast(), SystemTime::civil(2027, 1, 11, 12), true, builtInConditions());
    ASSERT_TRUE(f && c);
    struct Row {
        const char16_t *columnF, *highF, *lowF, *columnC, *highC, *lowC;
        int bitmap;
        const char16_t* text;
    } rows[] = {
        {u"..28\u00B0", u"-", u"28\u00B0F", u"..-2\u00B0", u"-", u"-2\u00B0C", 224, u"Strong Storms"},
        {u"39..31\u00B0", u"39\u00B0F", u"31\u00B0F", u"4..-1\u00B0", u"4\u00B0C", u"-1\u00B0C", 211,
         u"Heavy Snow"},
        {u"40..32\u00B0", u"40\u00B0F", u"32\u00B0F", u"4..0\u00B0", u"4\u00B0C", u"0\u00B0C", 0, u""},
        {u"33..-40\u00B0", u"33\u00B0F", u"-40\u00B0F", u"1..-40\u00B0", u"1\u00B0C", u"-40\u00B0C", 193,
         u"Sunny"},
        {u"41..30\u00B0", u"41\u00B0F", u"30\u00B0F", u"5..-1\u00B0", u"5\u00B0C", u"-1\u00B0C", 0,
         u"Missing"},
    };
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(columnTemperatureText(f->days[i]), r.columnF) << i;
        EXPECT_EQ(highText(f->days[i], false), r.highF) << i;
        EXPECT_EQ(lowText(f->days[i], false), r.lowF) << i;
        EXPECT_EQ(columnTemperatureText(c->days[i]), r.columnC) << i;
        EXPECT_EQ(highText(c->days[i], true), r.highC) << i;
        EXPECT_EQ(lowText(c->days[i], true), r.lowC) << i;
        EXPECT_EQ(f->days[i].bitmap, r.bitmap) << i;
        EXPECT_EQ(f->days[i].condition.text, r.text) << i;
    }
    // The high that was not given stays so in Celsius.
    EXPECT_EQ(c->days[0].high, kHighNotGiven);
    const char16_t* names[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    for (int w = 0; w < 7; ++w) EXPECT_EQ(weekdayName(w), names[w]);
}

TEST(ForecastState, LooksUpTheCitysRecord) {
    tripora::testing::ScopedDevice device;
    tripora::testing::TempDir dir;
    auto store = platform::ObjectStore::open(dir.path() / "o.db", nullptr);
    WeatherStore weather(store);
    WeatherRecord empty;
    empty.setCityCode(u"UKXX0085");
    ASSERT_NE(weather.add(empty), platform::kNoRecord);
    ASSERT_NE(weather.add(mondayForecast()), platform::kNoRecord);
    const SystemTime tuesday = SystemTime::civil(2027, 1, 12, 8);
    struct Case {
        const char16_t* code;
        ForecastLookup::Kind kind;
        const char16_t* message;
    } cases[] = {
        {u"USNY0996", ForecastLookup::Ready, u""},
        {u"UKXX0085", ForecastLookup::NotAvailable,
         u"An updated forecast is not available.\nPlease ActiveSync your device (PC must be On-line)."},
        {u"-?", ForecastLookup::NoWeather, u"There is no weather information for this city."},
        {u"usny0996", ForecastLookup::NoWeather, u"There is no weather information for this city."},
    };
    for (const Case& c : cases) {
        const ForecastLookup found = lookUpForecast(weather, c.code, tuesday, false);
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.state.has_value(), c.kind == ForecastLookup::Ready);
        EXPECT_EQ(forecastMessage(found.kind), c.message);
    }
    EXPECT_EQ(lookUpForecast(weather, u"USNY0996", tuesday, false).state->days.size(), 4u);
    // Without a weather store there is no weather information.
    WeatherStore none(platform::ObjectStore::open(dir.path() / "none.db", nullptr), false);
    EXPECT_EQ(lookUpForecast(none, u"USNY0996", tuesday, false).kind, ForecastLookup::NoWeather);
}

TEST(ForecastState, TheTemperatureOptionPicksTheUnit) {
    tripora::testing::ScopedDevice device;
    EXPECT_FALSE(temperatureInCelsius());  // a new device shows Fahrenheit
    const SettingsKey options(kOptionsKey);
    options.writeNumber(kTemperatureValue, 0);
    EXPECT_TRUE(temperatureInCelsius());
    options.writeNumber(kTemperatureValue, 1);
    EXPECT_FALSE(temperatureInCelsius());
}

}  // namespace
}  // namespace tripora
