// The forecast feed filled from the public point-forecast service (locationforecast 2.0,
// "compact" form: a JSON document whose properties.timeseries lists, by UTC time, the
// instant's air temperature in Celsius and the weather symbol of the next 1, 6 or 12
// hours, hourly at first and six-hourly further out).
//
// Each city gets five days in the feed: its own local days (by its zone's offsets at
// every instant) starting with the local date at the time of the fetch. A day's high and
// low are the highest and lowest temperatures of its local hours, in whole degrees
// Fahrenheit (rounded to nearest); its condition is the day's prevailing symbol mapped
// onto the condition table: any thunder first, else precipitation that lasts at least
// three hours, else the sky cover that lasts longest, all counted over the daylight hours
// 06:00-18:00 (the whole day where none are covered).
//
// Requests follow the service's terms: the configured identifying User-Agent, latitude
// and longitude with two decimals (the seed's hundredths), a pause between requests,
// each answer kept in a cache with its Last-Modified and Expires: an unexpired answer is
// used without asking, an expired one is asked for with If-Modified-Since (a 304 renews
// it). A 429 or 503 stops the run (the answer's Retry-After is passed on).
//
// The feed is replaced only when every city got five good days; otherwise (no answer, an
// error status, a malformed or cut-off document, a forecast short of five days) the
// folder keeps its files and the run reports why. A feed equal to the one there is not
// rewritten.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/content/FetchOutcome.h"

namespace tripora::content {

struct ForecastCity {
    std::string name;
    std::string code;   // weather code, the feed's first field
    int latitude = 0;   // hundredths of a degree, north positive
    int longitude = 0;  // hundredths of a degree, east positive
    uint16_t zone = 0;  // the platform's zone index
};

// One city per weather code of the seed table (the first row carrying it).
std::vector<ForecastCity> seedForecastCities();

// Every symbol code the service can return, with its day, night and polar-twilight
// variants.
const std::vector<std::string>& forecastSymbols();
// The condition code for a symbol; nothing for a symbol the table lacks.
std::optional<int> conditionForSymbol(std::string_view symbol);

struct ForecastDay {
    int weekday = 0;  // 0 = Sunday
    int high = 0;     // Fahrenheit
    int low = 0;
    int condition = 0;
};

// Zone bias in minutes (UTC = local + bias) of a zone index at a UTC instant.
using BiasAt = std::function<std::optional<int32_t>(uint16_t zone, int64_t utcSeconds)>;

// The five local days from the local date of `nowUtc` out of one compact document;
// nothing, with the reason in *error, when the document is malformed or does not cover
// the five days.
std::optional<std::vector<ForecastDay>> forecastDays(std::string_view json, const ForecastCity& city,
                                                     int64_t nowUtc, const BiasAt& biasAt,
                                                     std::string* error);

// The feed line ("CODE|MON|41|30|3200|...|") of five days.
std::string feedLine(const std::string& code, const std::vector<ForecastDay>& days);

struct ForecastFetchOptions {
    std::string url = "https://api.met.no/weatherapi/locationforecast/2.0/compact";
    std::filesystem::path outDir;
    std::filesystem::path cacheDir;  // answers and their times, one pair of files per city
    std::string userAgent;
    double requestsPerSecond = 4;      // 0: no pause between requests
    std::vector<ForecastCity> cities;  // empty: the seed cities
    std::optional<int64_t> nowUtc;     // the time the local days count from (default: now)
    // (Expires is always compared with the clock.)
    BiasAt biasAt;  // default: the system's time-zone service
    // When set and true, the run ends before its next request (nothing is written).
    const std::atomic<bool>* cancel = nullptr;
};

FetchOutcome fetchForecasts(const ForecastFetchOptions& options, std::ostream& log);

}  // namespace tripora::content
