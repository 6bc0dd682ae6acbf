/*
 * Builds a TodaySnapshot from the city database, the clock-city and option settings and the
 * weather store. loadTodaySnapshot opens the cities sorted by name and requires a home city id. It
 * then resolves each of the three rows through readCity and fills it with fillEntry. Only the home
 * row also gets the reload time and, through loadForecast, the forecast columns.
 * todayPictureResource, todayCelsius and todayTemperatureText turn stored values into what the
 * painter shows.
 */
#include "today/TodaySnapshot.h"

#include <cstdio>

#include "shared/CityRecord.h"
#include "shared/ClocksSettings.h"
#include "shared/OptionsSettings.h"
#include "shared/SettingsKey.h"
#include "shared/WeatherStore.h"

namespace tripora::today {

namespace {

// This is the number of days one weather record covers; kMaxColumns caps how many of them the item
// shows.
constexpr int kForecastDays = 5;
constexpr int kMaxColumns = 3;

// The value names of the item's three rows and the city a missing value selects.
struct ClockSource {
    const char16_t* value;
    const char16_t* defaultCity;
};
// The rows use value slots 0, 1 and 4. The home row has no default city because the caller gives
// up when the home value is missing.
constexpr std::array<ClockSource, 3> kClockSources = {{
    {kClockCityValues[0], nullptr},
    {kClockCityValues[1], kDefaultClockCities[1]},
    {kClockCityValues[4], kDefaultClockCities[4]},
}};

SystemTime midnight(SystemTime t) {
    t.hour = t.minute = t.second = t.milliseconds = 0;
    return t;
}

// The entry is reset first, so the bias, minute stamps and times of an earlier entry never
// survive.
void fillEntry(TodayClockEntry& entry, const CityRecord& city) {
    entry = {};
    entry.valid = true;
    entry.name = city.name;
    entry.weatherCode = city.weatherCode;
    entry.zoneIndex = city.timeZoneIndex;
}

// Seeks the city of row `row`; false when it is not in the store.
bool readCity(platform::Database& cities, int row, int32_t id, bool valueMissing, CityRecord* city) {
    platform::RecordId found = platform::kNoRecord;
    // A missing value with a default seeks the first city of that name in the name-sorted
    // database. Otherwise the stored id is used directly as a record id.
    if (valueMissing && kClockSources[row].defaultCity) {
        found = cities.seekValueFirst({kPropCityName, std::u16string(kClockSources[row].defaultCity)});
    } else if (cities.seekToRecord(static_cast<platform::RecordId>(id))) {
        found = static_cast<platform::RecordId>(id);
    }
    platform::Record record;
    // A failed seek or a failed read leaves the row invalid.
    if (found == platform::kNoRecord || !cities.readCurrent(record)) return false;
    *city = CityRecord::fromRecord(record);
    return true;
}

TodayForecast loadForecast(const std::shared_ptr<platform::ObjectStore>& store, const std::u16string& code,
                           const SystemTime& today, const ConditionTable& conditions) {
    TodayForecast f;
    WeatherStore weather(store);
    if (!weather.isOpen()) return f;
    const auto record = weather.find(code);
    // hasCode stays false when there is no record or its city code is empty, and the painter then
    // picks the other text pair.
    if (!record || record->cityCode().empty()) return f;
    f.hasCode = true;
    f.forecastDate = record->forecastDate();
    const auto from = midnight(f.forecastDate).toSeconds();
    const auto to = midnight(today).toSeconds();
    if (!from || !to) return f;
    // Age is the number of whole days between the forecast date and today, both taken at midnight.
    // A forecast dated Monday read on Wednesday gives age 2.
    const int64_t age = (*to - *from) / 86400;
    if (age < 0 || age >= kForecastDays) return f;
    // With age 2, three of the five days remain, giving 3 columns. Age 3 leaves 2 columns and age
    // 4 leaves 1.
    f.days = std::min<int>(kForecastDays - static_cast<int>(age), kMaxColumns);
    f.firstWeekday = today.dayOfWeek;
    int32_t unit = 0;
    // Read only: the program's options are the program's to create (its own default is
    // Fahrenheit), so the item never seeds them.
    SettingsKey(kOptionsKey).peekNumber(kTemperatureValue, &unit, 0);
    // unit starts at 0 and the default passed is 0, so Celsius is shown unless a non-zero value is
    // read.
    f.celsius = unit == 0;
    for (int k = 0; k < f.days; ++k) {
        // Column k is record day age + k, so column 0 is always today.
        const int day = static_cast<int>(age) + k;
        TodayForecastColumn& c = f.columns[k];
        c.high = f.celsius ? todayCelsius(record->high(day)) : record->high(day);
        c.low = f.celsius ? todayCelsius(record->low(day)) : record->low(day);
        const Condition condition = conditions.lookup(record->condition(day));
        c.conditionText = condition.text;
        c.pictureNumber = condition.iconNumber;
        c.pictureResource = todayPictureResource(condition.iconNumber);
    }
    return f;
}

}  // namespace

int todayPictureResource(int pictureNumber) {
    switch (pictureNumber) {
        case 1:
            return 149;
        case 3:
            return 150;
        case 4:
            return 152;
        case 6:
            return 153;
        case 8:
            return 154;
        case 9:
            return 155;
        case 10:
            return 156;
        case 11:
            return 157;
        case 12:
            return 158;
        default:
            return 0;
    }
}

int16_t todayCelsius(int16_t fahrenheit) {
    if (fahrenheit == kHighNotGiven) return fahrenheit;
    // The arithmetic is widened to 32 bits, and division truncates toward zero. 50 F gives 90/9 =
    // 10, 33 F gives 5/9 = 0, and 0 F gives -160/9 = -17.
    return static_cast<int16_t>((5 * int32_t{fahrenheit} - 160) / 9);
}

std::string todayTemperatureText(int16_t high, int16_t low) {
    const auto part = [](int16_t t) {
        if (t == kHighNotGiven) return std::string("  ");
        char buffer[16];
        // "%.2d" pads to at least two digits: 5 becomes "05", -3 becomes "-03", and 105 stays
        // "105".
        std::snprintf(buffer, sizeof buffer, "%.2d", t);
        return std::string(buffer);
    };
    return part(high) + ".." + part(low);
}

TodaySnapshot loadTodaySnapshot(const std::shared_ptr<platform::ObjectStore>& store,
                                const platform::DeviceClock& clock, const ConditionTable& conditions) {
    TodaySnapshot s;
    platform::Database cities;
    const platform::SortSpec byName{platform::PropKind::String, kPropCityName, 0};
    if (!store || !cities.open(store, kCityDatabase, &byName)) return s;

    const SettingsKey clockCities(kClockCitiesKey);
    int32_t homeId = -1;
    // -1 is what a device holds before a home city was chosen: as good as missing.
    if (!clockCities.readNumber(kClockSources[0].value, &homeId, -1) || homeId == -1) return s;

    // One local time is read and shared by the home row's reload time and the forecast's age.
    const SystemTime now = SystemTime::fromSeconds(clock.localSeconds());
    for (int row = 0; row < 3; ++row) {
        int32_t id = homeId;
        bool missing = false;
        // The home row reuses homeId and is never missing. Rows 1 and 2 read their own value, and
        // a failed read switches them to their default city.
        if (row > 0) missing = !clockCities.readNumber(kClockSources[row].value, &id, 0);
        CityRecord city;
        if (!readCity(cities, row, id, missing, &city)) continue;
        fillEntry(s.clocks[row], city);
        if (row == 0) {
            s.clocks[0].reloadTime = now;
            s.forecast = loadForecast(store, city.weatherCode, now, conditions);
        }
    }
    // The snapshot is valid once a home id exists, even when rows, the home row included, were not
    // found.
    s.valid = true;
    return s;
}

}  // namespace tripora::today
