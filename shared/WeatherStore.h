// Forecasts: the TpWeather database, the forecast feed ("norvane.fcs") and the age rule.
//
// One record per forecast city, keyed by the city's weather code, holding the date of
// day 1 and five days of condition codes and high and low temperatures (Fahrenheit).
// Records are made by the city store; a feed only refreshes records that exist.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/objectstore/ObjectStore.h"
#include "shared/SystemTime.h"

namespace tripora {

inline constexpr char16_t kWeatherDatabase[] = u"TpWeather";
inline constexpr uint32_t kWeatherDatabaseType = 12001;
inline constexpr uint16_t kPropCityCode = 601;
inline constexpr uint16_t kPropForecastDate = 602;
inline constexpr uint16_t kPropConditions = 603;
inline constexpr uint16_t kPropLowTemps = 604;
inline constexpr uint16_t kPropHighTemps = 605;
// A high temperature that the feed did not give.
inline constexpr int16_t kHighNotGiven = 12345;
// Longest city code the feed parser takes (its conversion buffer holds 50 characters).
inline constexpr size_t kMaxCityCodeLength = 49;

class WeatherRecord final {
public:
    WeatherRecord() { reset(); }

    // Empty code, all-zero date and arrays.
    void reset();

    const std::u16string& cityCode() const { return m_cityCode; }
    void setCityCode(std::u16string code) { m_cityCode = std::move(code); }
    const std::array<uint8_t, 16>& forecastDateBytes() const { return m_date; }
    SystemTime forecastDate() const { return SystemTime::fromBytes(m_date.data()); }
    void setForecastDate(const SystemTime& date) { m_date = date.toBytes(); }

    uint16_t condition(int day) const { return m_conditions[day]; }
    int16_t low(int day) const { return m_lows[day]; }
    int16_t high(int day) const { return m_highs[day]; }
    void setConditions(const std::array<uint16_t, 5>& v) { m_conditions = v; }
    void setLows(const std::array<int16_t, 5>& v) { m_lows = v; }
    void setHighs(const std::array<int16_t, 5>& v) { m_highs = v; }

    // The stored form: properties 601 to 605 in this order.
    platform::Record toRecord() const;
    // Sets the five properties of an existing record in place.
    void storeInto(platform::Record& record) const;
    // False when a property is missing or has the wrong size; missing parts read as zero.
    bool fromRecord(const platform::Record& record);

private:
    std::u16string m_cityCode;
    std::array<uint8_t, 16> m_date{};
    std::array<uint16_t, 5> m_conditions{};
    std::array<int16_t, 5> m_lows{};
    std::array<int16_t, 5> m_highs{};
};

// TpWeather on a store: setting it up creates the database when it does not exist.
class WeatherStore final {
public:
    explicit WeatherStore(std::shared_ptr<platform::ObjectStore> store, bool createIfMissing = true);

    bool isOpen() const { return m_db.isOpen(); }
    platform::Database& database() { return m_db; }
    uint32_t recordCount() { return m_db.recordCount(); }

    // Finds the record of a city code; nullopt when there is none.
    std::optional<WeatherRecord> find(std::u16string_view cityCode);
    // Adds a record; the record id, 0 on failure.
    platform::RecordId add(const WeatherRecord& record);

private:
    std::shared_ptr<platform::ObjectStore> m_store;
    platform::Database m_db;
};

struct FeedResult {
    int refreshed = 0;  // records written
    int unknown = 0;    // lines whose city code matches no record
    int failed = 0;     // short or malformed lines, left unapplied
    // Why the store took nothing (a damaged store, a lock held past the busy time-out, a
    // read-only file, a full disk), with the counts all 0; empty when the feed was stored.
    std::string error;
};

// Parses one city line (starting at its code) into `record`, with `today` the device's
// local date (time of day zero): the code, the five days, and the forecast date from
// the first day name (yesterday's or tomorrow's weekday move it by a day). Fields end
// within the line (at its line feed). False when a field is missing before the line's
// end; the record is then not to be written.
bool parseFeedLine(std::string_view line, const SystemTime& today, WeatherRecord& record);

// How a feed dates the records it refreshes.
enum class FeedDating {
    // The program's own download: day 1's name moves the date to yesterday or tomorrow
    // when it names that weekday, else the date is today.
    FirstDayName,
    // A feed delivered by synchronisation: every refreshed record is dated today, the
    // day names are not looked at.
    AlwaysToday,
};

// Applies a whole feed to TpWeather in one transaction: the header line is skipped,
// every city line whose code has a record refreshes it, dated as `dating` says; a line
// that fails to parse leaves its record as it was. A feed does nothing to an empty
// store. The text ends at its first NUL. Each line is read once, so applying
// takes time in proportion to the feed. When the store fails, nothing changes and the
// result says why.
FeedResult applyForecastFeed(WeatherStore& store, std::string_view feed, const SystemTime& today,
                             FeedDating dating = FeedDating::FirstDayName);

// Whole days from the forecast date to the city's local date-time (truncated toward
// zero); nullopt when the record holds no valid forecast date. A forecast is usable
// while the age is below 5.
std::optional<int> forecastAge(const WeatherRecord& record, const SystemTime& cityLocalTime);

}  // namespace tripora
