// What the Today item shows, read from the program's stores: the three clock cities and
// the home city's forecast columns. Built whole by a reload and kept until the next one.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/objectstore/ObjectStore.h"
#include "platform/time/DeviceClock.h"
#include "platform/time/TimeZoneService.h"
#include "shared/ConditionTable.h"
#include "shared/SystemTime.h"

namespace tripora::today {

// One clock row: the home city (row 1) or a further city (rows 2 and 3).
struct TodayClockEntry {
    bool valid = false;
    std::u16string name;
    std::u16string weatherCode;
    uint16_t zoneIndex = 0;
    // The last computed total bias and the device's local and UTC minute counts at which
    // it was computed (none yet after a reload).
    int32_t bias = 0;
    int64_t localMinute = std::numeric_limits<int64_t>::min();
    int64_t utcMinute = std::numeric_limits<int64_t>::min();
    // The time the row shows: the device's local time for the home city, the city's
    // local time for the others; set when the bias is computed.
    SystemTime shownTime;
    // Home entry only: the device's local date-time at the reload.
    SystemTime reloadTime;
};

// The bitmap resource of the item for a condition picture number (149 for 1, 150 for 3,
// 152 for 4, 153 for 6, 154 to 158 for 8 to 12); 0 for every other number.
int todayPictureResource(int pictureNumber);

struct TodayForecastColumn {
    int16_t high = 0;  // in the display unit; kHighNotGiven when not given
    int16_t low = 0;
    std::u16string conditionText;
    int pictureNumber = 0;    // of the condition table, 0 for none
    int pictureResource = 0;  // todayPictureResource of it
};

struct TodayForecast {
    int days = 0;          // columns to show, 0 to 3
    int firstWeekday = 0;  // of column 0, 0 = Sunday
    bool hasCode = false;  // a record of the home city's code was found with its code
    SystemTime forecastDate;
    bool celsius = false;
    std::array<TodayForecastColumn, 3> columns{};
};

struct TodaySnapshot {
    std::array<TodayClockEntry, 3> clocks{};  // home, second, third
    TodayForecast forecast;
    bool valid = false;  // the home city could be loaded
};

// A Fahrenheit temperature in Celsius as the item shows it: (5 F - 160) / 9, truncated
// toward zero; kHighNotGiven stays as it is.
int16_t todayCelsius(int16_t fahrenheit);
// A column's temperature text: high, "..", low, each "%.2d"; a value not given
// (kHighNotGiven) shows as two blanks.
std::string todayTemperatureText(int16_t high, int16_t low);

// Builds the snapshot from the device's registry and `store` at the device clock's
// local time:
//  1. Without TpCity, or without a home city ("City1" missing, or -1, the value a
//     device gets before a home city is chosen), nothing is valid.
//  2. Each clock city is the record that "City1", "City2", "City5" name; a missing
//     "City2" or "City5" selects the first city named "New York NY" or "Tokyo". A
//     city that is not found leaves its row invalid.
//  3. The home city's forecast: its TpWeather record (the store is created empty when
//     missing); columns from today's weekday for the days of the record that are not
//     yet past, at most 3, none when the forecast is 5 or more days old or dated in the
//     future; temperatures in Celsius when "Temperature" is 0.
// Registry reads follow the settings rule (a missing key is created with the default).
TodaySnapshot loadTodaySnapshot(const std::shared_ptr<platform::ObjectStore>& store,
                                const platform::DeviceClock& clock, const ConditionTable& conditions);

}  // namespace tripora::today
