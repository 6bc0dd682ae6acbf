#include "tools/content/ForecastFetch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "platform/time/TimeZoneService.h"
#include "tools/content/CompactForecast.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/SourceClient.h"

namespace tripora::content {

namespace {

// The service's symbols (without their _day, _night and _polartwilight suffixes), from
// fair to foul, with the condition each variant stands for. Sleet is the service's
// mixed rain and snow; thunder with snow showers is given as snow squalls, heavy
// thundery showers as strong storms.
struct SymbolRow {
    const char* base;
    bool variants;  // comes as _day, _night and _polartwilight
    int day;
    int night;  // night and polar twilight
};

const SymbolRow kSymbols[] = {
    {"clearsky", true, 3200, 3100},                      // Sunny / Clear
    {"fair", true, 3400, 3300},                          // Mostly Sunny / Mostly Clear
    {"partlycloudy", true, 3000, 3000},                  // Partly Cloudy
    {"cloudy", false, 2600, 2600},                       // Cloudy
    {"fog", false, 2000, 2000},                          // Foggy
    {"lightrainshowers", true, 1180, 1180},              // Light Showers
    {"lightrain", false, 1280, 1280},                    // Light Rain
    {"rainshowers", true, 1100, 1100},                   // Showers
    {"rain", false, 1200, 1200},                         // Rain
    {"heavyrainshowers", true, 1190, 1190},              // Heavy Showers
    {"heavyrain", false, 1290, 1290},                    // Heavy Rain
    {"lightsleetshowers", true, 560, 560},               // Scattered Rain and Snow Showers
    {"lightsleet", false, 580, 580},                     // Light Rain and Snow
    {"sleetshowers", true, 560, 560},                    // Scattered Rain and Snow Showers
    {"sleet", false, 500, 500},                          // Mixed Rain and Snow
    {"heavysleetshowers", true, 590, 590},               // Heavy Rain and Snow
    {"heavysleet", false, 590, 590},                     // Heavy Rain and Snow
    {"lightsnowshowers", true, 1480, 1480},              // Light Snow Showers
    {"lightsnow", false, 1680, 1680},                    // Light Snow
    {"snowshowers", true, 1400, 1400},                   // Snow Showers
    {"snow", false, 1600, 1600},                         // Snow
    {"heavysnowshowers", true, 1401, 1401},              // Snow Squalls
    {"heavysnow", false, 4200, 4200},                    // Heavy Snow
    {"lightrainshowersandthunder", true, 9501, 9501},    // Isolated Thundershowers
    {"lightrainandthunder", false, 4502, 4502},          // Light Rain with Thunder
    {"lightsleetshowersandthunder", true, 9501, 9501},   // Isolated Thundershowers
    {"lightssleetshowersandthunder", true, 9501, 9501},  // (the service's own spelling)
    {"lightsleetandthunder", false, 4502, 4502},         // Light Rain with Thunder
    {"lightsnowshowersandthunder", true, 1401, 1401},    // Snow Squalls
    {"lightssnowshowersandthunder", true, 1401, 1401},   // (the service's own spelling)
    {"lightsnowandthunder", false, 1401, 1401},          // Snow Squalls
    {"rainshowersandthunder", true, 9500, 9500},         // Thundershowers
    {"rainandthunder", false, 400, 400},                 // Thunderstorms
    {"sleetshowersandthunder", true, 9500, 9500},        // Thundershowers
    {"sleetandthunder", false, 400, 400},                // Thunderstorms
    {"snowshowersandthunder", true, 1401, 1401},         // Snow Squalls
    {"snowandthunder", false, 4202, 4202},               // Snowstorm
    {"heavyrainshowersandthunder", true, 300, 300},      // Strong Storms
    {"heavyrainandthunder", false, 4503, 4503},          // Heavy Rain with Thunder
    {"heavysleetshowersandthunder", true, 300, 300},     // Strong Storms
    {"heavysleetandthunder", false, 4503, 4503},         // Heavy Rain with Thunder
    {"heavysnowshowersandthunder", true, 4202, 4202},    // Snowstorm
    {"heavysnowandthunder", false, 4202, 4202},          // Snowstorm
};
constexpr size_t kFirstPrecipitation = 5;  // rows before this one are dry

struct SymbolInfo {
    int condition;
    int rank;  // the row: higher is fouler
    bool thunder;
    bool wet;
    int index = 0;  // the symbol's place in the sorted table
};

const std::map<std::string, SymbolInfo, std::less<>>& symbolTable() {
    static const auto table = [] {
        std::map<std::string, SymbolInfo, std::less<>> t;
        for (size_t i = 0; i < std::size(kSymbols); ++i) {
            const SymbolRow& r = kSymbols[i];
            const std::string base = r.base;
            const bool thunder = base.find("thunder") != std::string::npos;
            const bool wet = i >= kFirstPrecipitation;
            if (!r.variants) {
                t[base] = {r.day, static_cast<int>(i), thunder, wet};
                continue;
            }
            t[base + "_day"] = {r.day, static_cast<int>(i), thunder, wet};
            t[base + "_night"] = {r.night, static_cast<int>(i), thunder, wet};
            t[base + "_polartwilight"] = {r.night, static_cast<int>(i), thunder, wet};
        }
        int index = 0;
        for (auto& [name, info] : t) info.index = index++;
        return t;
    }();
    return table;
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ".
std::optional<int64_t> parseUtc(std::string_view text) {
    const auto digits = [&](size_t at, size_t n, int* out) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h, mi, s;
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z' || !digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d) ||
        !digits(11, 2, &h) || !digits(14, 2, &mi) || !digits(17, 2, &s))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    // Days from 1970-01-01 of a civil date (proleptic Gregorian).
    const int yy = y - (mo <= 2);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return days * 86400 + h * 3600 + mi * 60 + s;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int toFahrenheit(double celsius) { return static_cast<int>(std::lround(celsius * 9.0 / 5.0 + 32.0)); }

const char* const kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

std::string readFile(const std::filesystem::path& path, bool* found = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (found) *found = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A document's entries as the conversion needs them: when, the temperature then (Celsius)
// and the symbol of the hours from then (no hours after the last period).
struct ForecastPoint {
    int64_t time = 0;
    double temperature = 0;
    int hours = 0;
    const std::string* symbol = nullptr;  // a key of the symbol table
    const SymbolInfo* info = nullptr;
};

struct CachedAnswer {
    std::optional<int64_t> lastModified;
    std::optional<int64_t> expires;
    std::vector<ForecastPoint> points;
};

// The cache file: a first line naming it, then per answer, in native byte order: the
// URL's length (32 bits) and bytes, Last-Modified and Expires (64 bits, seconds; the
// lowest number for none), the number of entries (32 bits) and per entry its time (64
// bits), temperature (a double), hours (8 bits) and symbol (8 bits: the index in the
// sorted symbol table, 255 for none). Reading stops at the first answer that does not
// fit, so a damaged file costs requests, never a wrong forecast. The version in the
// first line changes with the symbol table.
constexpr char kCacheHeader[] = "tripora-content forecast answers 3\n";
constexpr int64_t kNoTime = INT64_MIN;

// The symbol table's entries by index, in the table's (sorted) order.
const std::vector<std::map<std::string, SymbolInfo, std::less<>>::const_iterator>& symbolsByIndex() {
    static const auto list = [] {
        std::vector<std::map<std::string, SymbolInfo, std::less<>>::const_iterator> out;
        for (auto it = symbolTable().begin(); it != symbolTable().end(); ++it) out.push_back(it);
        return out;
    }();
    return list;
}

template <typename T>
bool take(std::string_view* rest, T* out) {
    if (rest->size() < sizeof(T)) return false;
    std::memcpy(out, rest->data(), sizeof(T));
    rest->remove_prefix(sizeof(T));
    return true;
}

template <typename T>
void put(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::map<std::string, CachedAnswer> readCache(const std::filesystem::path& path) {
    std::map<std::string, CachedAnswer> out;
    const std::string text = readFile(path);
    if (text.rfind(kCacheHeader, 0) != 0) return out;
    std::string_view rest(text);
    rest.remove_prefix(std::strlen(kCacheHeader));
    const auto& symbols = symbolsByIndex();
    while (!rest.empty()) {
        uint32_t urlLength = 0, count = 0;
        int64_t modified = 0, expires = 0;
        if (!take(&rest, &urlLength) || urlLength > 4096 || rest.size() < urlLength) break;
        std::string url(rest.substr(0, urlLength));
        rest.remove_prefix(urlLength);
        if (!take(&rest, &modified) || !take(&rest, &expires) || !take(&rest, &count) || count == 0 ||
            count > 100000)
            break;
        CachedAnswer a;
        if (modified != kNoTime) a.lastModified = modified;
        if (expires != kNoTime) a.expires = expires;
        a.points.reserve(count);
        bool whole = true;
        for (uint32_t k = 0; k < count && whole; ++k) {
            ForecastPoint p;
            uint8_t hours = 0, symbol = 0;
            whole = take(&rest, &p.time) && take(&rest, &p.temperature) && take(&rest, &hours) &&
                    take(&rest, &symbol) && (hours == 0 || hours == 1 || hours == 6 || hours == 12) &&
                    (hours == 0) == (symbol == 255) && (symbol == 255 || symbol < symbols.size()) &&
                    std::isfinite(p.temperature);
            if (!whole) break;
            p.hours = hours;
            if (hours > 0) {
                p.symbol = &symbols[symbol]->first;
                p.info = &symbols[symbol]->second;
            }
            a.points.push_back(p);
        }
        if (!whole) break;
        out.emplace(std::move(url), std::move(a));
    }
    return out;
}

std::string cacheText(const std::map<std::string, CachedAnswer>& cache) {
    std::string out = kCacheHeader;
    size_t size = out.size();
    for (const auto& [url, a] : cache) size += 4 + url.size() + 8 + 8 + 4 + a.points.size() * (8 + 8 + 1 + 1);
    out.reserve(size);
    for (const auto& [url, a] : cache) {
        put(&out, static_cast<uint32_t>(url.size()));
        out += url;
        put(&out, a.lastModified.value_or(kNoTime));
        put(&out, a.expires.value_or(kNoTime));
        put(&out, static_cast<uint32_t>(a.points.size()));
        for (const ForecastPoint& p : a.points) {
            put(&out, p.time);
            put(&out, p.temperature);
            put(&out, static_cast<uint8_t>(p.hours));
            put(&out, static_cast<uint8_t>(p.info ? p.info->index : 255));
        }
    }
    return out;
}

// The points of a compact document; nothing, with the reason in *error, when it is not
// one.
std::optional<std::vector<ForecastPoint>> forecastPoints(std::string_view json, std::string* error) {
    const auto entries = readCompactForecast(json, error);
    if (!entries) return std::nullopt;
    if (entries->empty()) {
        *error = "no forecast time series in the document";
        return std::nullopt;
    }
    // Symbols by their text for the lookups below, which run once per entry.
    static const auto bySymbol = [] {
        std::unordered_map<std::string_view, std::map<std::string, SymbolInfo, std::less<>>::const_iterator>
            index;
        for (auto it = symbolTable().begin(); it != symbolTable().end(); ++it) index.emplace(it->first, it);
        return index;
    }();
    std::vector<ForecastPoint> points;
    points.reserve(entries->size());
    for (const CompactEntry& entry : *entries) {
        ForecastPoint p;
        const auto time = parseUtc(entry.time);
        if (!time) {
            *error = "an entry without a valid time";
            return std::nullopt;
        }
        if (!entry.airTemperature) {
            *error = "an entry without its air temperature";
            return std::nullopt;
        }
        p.time = *time;
        p.temperature = *entry.airTemperature;
        // The symbol of the shortest period given covers that many hours from here.
        std::string_view symbol = entry.symbol12;
        p.hours = symbol.empty() ? 0 : 12;
        if (!entry.symbol6.empty()) symbol = entry.symbol6, p.hours = 6;
        if (!entry.symbol1.empty()) symbol = entry.symbol1, p.hours = 1;
        if (p.hours > 0) {
            // Neighbouring entries mostly repeat the symbol before them.
            if (!points.empty() && points.back().symbol && *points.back().symbol == symbol) {
                p.symbol = points.back().symbol;
                p.info = points.back().info;
            } else {
                const auto found = bySymbol.find(symbol);
                if (found == bySymbol.end()) {
                    *error = "an unknown weather symbol '" + std::string(symbol) + "'";
                    return std::nullopt;
                }
                p.symbol = &found->second->first;
                p.info = &found->second->second;
            }
        }
        points.push_back(p);
    }
    return points;
}

std::string coordinate(int hundredths) {
    char text[24];
    const int a = std::abs(hundredths);
    std::snprintf(text, sizeof text, "%s%d.%02d", hundredths < 0 ? "-" : "", a / 100, a % 100);
    return text;
}

}  // namespace

std::vector<ForecastCity> seedForecastCities() {
    std::vector<ForecastCity> cities;
    std::set<std::string> seen;
    // Table 170: name, country, zone index, longitude, latitude (hundredths), weather code.
    for (const auto& row : tableRows(170, '\t')) {
        if (row.size() < 6 || row[5].empty() || !seen.insert(row[5]).second) continue;
        ForecastCity city;
        city.name = row[0];
        city.code = row[5];
        city.zone = static_cast<uint16_t>(std::atoi(row[2].c_str()));
        city.longitude = std::atoi(row[3].c_str());
        city.latitude = std::atoi(row[4].c_str());
        cities.push_back(std::move(city));
    }
    return cities;
}

const std::vector<std::string>& forecastSymbols() {
    static const auto symbols = [] {
        std::vector<std::string> out;
        for (const auto& [name, info] : symbolTable()) out.push_back(name);
        return out;
    }();
    return symbols;
}

std::optional<int> conditionForSymbol(std::string_view symbol) {
    const auto& table = symbolTable();
    const auto it = table.find(symbol);
    if (it == table.end()) return std::nullopt;
    return it->second.condition;
}

namespace {

std::optional<std::vector<ForecastDay>> daysOf(const std::vector<ForecastPoint>& points,
                                               const ForecastCity& city, int64_t nowUtc, const BiasAt& biasAt,
                                               std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<std::vector<ForecastDay>> {
        *error = why;
        return std::nullopt;
    };

    // The zone's offset is asked for at each entry and at the end of its period; the hours
    // between take it from their start unless the offset changes within the period.
    const auto localOf = [&](int64_t utc, int32_t bias, int64_t* day, int* hour) {
        const int64_t local = utc - int64_t{bias} * 60;
        *day = floorDiv(local, 86400);
        *hour = static_cast<int>(floorDiv(local - *day * 86400, 3600));
    };
    const auto nowBias = biasAt(city.zone, nowUtc);
    if (!nowBias) return fail("no time-zone offsets for zone " + std::to_string(city.zone));
    int64_t today = 0;
    int ignoredHour = 0;
    localOf(nowUtc, *nowBias, &today, &ignoredHour);

    struct DayData {
        double high = -1e9, low = 1e9;
        bool hasTemperature = false;
        // Hours per symbol, in order of first appearance; daylight hours and all hours.
        std::vector<std::pair<const SymbolInfo*, int>> daylight, all;
    };
    std::array<DayData, 5> days;
    const auto add = [](std::vector<std::pair<const SymbolInfo*, int>>& hours, const SymbolInfo* s) {
        for (auto& [symbol, n] : hours) {
            if (symbol == s) {
                ++n;
                return;
            }
        }
        hours.emplace_back(s, 1);
    };
    for (const ForecastPoint& point : points) {
        const std::optional<int64_t> time = point.time;
        const std::optional<double> temperature = point.temperature;
        const auto bias = biasAt(city.zone, *time);
        if (!bias) return fail("no time-zone offsets for zone " + std::to_string(city.zone));
        int64_t day = 0;
        int hour = 0;
        localOf(*time, *bias, &day, &hour);
        if (day >= today && day < today + 5) {
            DayData& d = days[static_cast<size_t>(day - today)];
            d.high = std::max(d.high, *temperature);
            d.low = std::min(d.low, *temperature);
            d.hasTemperature = true;
        }
        const int hours = point.hours;
        if (hours == 0) continue;  // the last entries of a series carry no period
        const auto endBias = hours > 1 ? biasAt(city.zone, *time + int64_t{hours} * 3600) : bias;
        for (int h = 0; h < hours; ++h) {
            const int64_t t = *time + int64_t{h} * 3600;
            int32_t b = *bias;
            if (endBias != bias) {
                const auto exact = biasAt(city.zone, t);
                b = exact.value_or(*bias);
            }
            localOf(t, b, &day, &hour);
            if (day < today || day >= today + 5) continue;
            DayData& d = days[static_cast<size_t>(day - today)];
            add(d.all, point.info);
            if (hour >= 6 && hour < 18) add(d.daylight, point.info);
        }
    }
    std::vector<ForecastDay> out;
    for (size_t i = 0; i < days.size(); ++i) {
        const DayData& d = days[i];
        if (!d.hasTemperature || d.all.empty())
            return fail("the forecast does not cover local day " + std::to_string(i + 1) + " of five");
        const auto& hours = d.daylight.empty() ? d.all : d.daylight;
        // The prevailing symbol: thunder at all, else precipitation of three hours or more,
        // else the longest; equal hours go to the fouler symbol, then to the earlier one.
        int wetHours = 0;
        bool thunder = false;
        for (const auto& [info, n] : hours) {
            wetHours += info->wet ? n : 0;
            thunder = thunder || info->thunder;
        }
        const auto eligible = [&](const SymbolInfo& info) {
            if (thunder) return info.thunder;
            if (wetHours >= 3) return info.wet;
            return true;
        };
        const SymbolInfo* best = nullptr;
        int bestHours = 0;
        for (const auto& [info, n] : hours) {
            if (!eligible(*info)) continue;
            if (!best || n > bestHours || (n == bestHours && info->rank > best->rank)) {
                best = info;
                bestHours = n;
            }
        }
        ForecastDay day;
        day.weekday =
            static_cast<int>(((today + static_cast<int64_t>(i)) % 7 + 11) % 7);  // 1970-01-01: Thursday
        day.high = toFahrenheit(d.high);
        day.low = toFahrenheit(d.low);
        day.condition = best->condition;
        out.push_back(day);
    }
    return out;
}

}  // namespace

std::optional<std::vector<ForecastDay>> forecastDays(std::string_view json, const ForecastCity& city,
                                                     int64_t nowUtc, const BiasAt& biasAt,
                                                     std::string* error) {
    const auto points = forecastPoints(json, error);
    if (!points) return std::nullopt;
    return daysOf(*points, city, nowUtc, biasAt, error);
}

std::string feedLine(const std::string& code, const std::vector<ForecastDay>& days) {
    std::string line = code;
    for (const ForecastDay& d : days) {
        line += "|" + std::string(kDayNames[d.weekday % 7]) + "|" + std::to_string(d.high) + "|" +
                std::to_string(d.low) + "|" + std::to_string(d.condition);
    }
    return line + "|\n";
}

FetchOutcome fetchForecasts(const ForecastFetchOptions& options, std::ostream& log) {
    FetchOutcome outcome;
    const std::vector<ForecastCity> cities = options.cities.empty() ? seedForecastCities() : options.cities;
    const int64_t now = options.nowUtc.value_or(static_cast<int64_t>(std::time(nullptr)));
    const BiasAt biasAt = options.biasAt ? options.biasAt : BiasAt([](uint16_t zone, int64_t utc) {
        return platform::TimeZoneService::system().biasAt(zone, utc);
    });
    // The answers kept from earlier runs, by URL, in one file: read at the start, written
    // (when anything changed) at the end, whatever the outcome.
    const std::filesystem::path cachePath = options.cacheDir / "forecasts.cache";
    std::map<std::string, CachedAnswer> cache = readCache(cachePath);
    bool cacheChanged = false;
    const auto finish = [&](FetchOutcome o) {
        if (cacheChanged) {
            std::error_code ec;
            std::filesystem::create_directories(options.cacheDir, ec);
            std::string ignored;
            writeWhole(cachePath, cacheText(cache), &ignored, false);
        }
        log << "forecasts: " << o.message << std::endl;
        return o;
    };

    SourceClient client(options.userAgent);
    const auto pause = options.requestsPerSecond > 0
                           ? std::chrono::microseconds(static_cast<int64_t>(1e6 / options.requestsPerSecond))
                           : std::chrono::microseconds(0);
    std::chrono::steady_clock::time_point nextRequest{};
    size_t asked = 0, fromCache = 0, renewed = 0;

    // Each city's outcome. New documents are read on a second thread while the next
    // request is under way, so reading them costs no time of the run.
    struct Slot {
        std::string url;
        std::optional<std::vector<ForecastDay>> days;
        std::string error;
        std::optional<CachedAnswer> fresh;  // a new answer to keep
    };
    std::vector<Slot> slots(cities.size());
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<size_t, SourceAnswer>> queue;
    bool noMore = false;
    std::atomic<bool> conversionFailed{false};
    std::thread reader([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return noMore || !queue.empty(); });
            if (queue.empty()) return;
            auto [i, answer] = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            Slot& slot = slots[i];
            auto points = forecastPoints(answer.body, &slot.error);
            if (points) slot.days = daysOf(*points, cities[i], now, biasAt, &slot.error);
            if (slot.days)
                slot.fresh = CachedAnswer{answer.lastModified, answer.expires, std::move(*points)};
            else
                conversionFailed = true;
            lock.lock();
        }
    });
    const auto endReader = [&] {
        {
            std::lock_guard lock(mutex);
            noMore = true;
        }
        wake.notify_all();
        reader.join();
    };

    size_t done = 0;
    for (; done < cities.size() && !conversionFailed; ++done) {
        const ForecastCity& city = cities[done];
        Slot& slot = slots[done];
        slot.url = options.url + "?lat=" + coordinate(city.latitude) + "&lon=" + coordinate(city.longitude);
        const auto cached = cache.find(slot.url);
        const bool haveBody = cached != cache.end();
        if (haveBody && cached->second.expires &&
            *cached->second.expires > static_cast<int64_t>(std::time(nullptr))) {
            slot.days = daysOf(cached->second.points, city, now, biasAt, &slot.error);
            if (slot.days) {
                ++fromCache;
                continue;
            }
        }
        const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
        while (!cancelled() && std::chrono::steady_clock::now() < nextRequest)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                nextRequest - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
        if (cancelled()) {
            endReader();
            outcome.message = "stopped before the end; the feed is kept";
            return finish(outcome);
        }
        SourceAnswer answer = client.get(slot.url, haveBody ? cached->second.lastModified : std::nullopt);
        nextRequest = std::chrono::steady_clock::now() + pause;
        ++asked;
        if (answer.status == 304 && haveBody) {
            slot.days = daysOf(cached->second.points, city, now, biasAt, &slot.error);
            if (slot.days) {
                cached->second.expires = answer.expires;
                cacheChanged = true;
            }
            ++renewed;
        } else if (answer.status == 200) {
            {
                std::lock_guard lock(mutex);
                queue.emplace_back(done, std::move(answer));
            }
            wake.notify_all();
            continue;
        } else {
            if ((answer.status == 429 || answer.status == 503) && answer.retryAfter)
                outcome.retryAfter = answer.retryAfter;
            slot.error = answer.status == 0 ? "no answer (" + answer.error + ")"
                                            : "HTTP " + std::to_string(answer.status);
        }
        if (!slot.days) {
            ++done;
            break;
        }
    }
    endReader();

    std::string feed = "Tripora forecast from the point-forecast service\n";
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.fresh) {
            cache[slot.url] = std::move(*slot.fresh);
            cacheChanged = true;
        }
        if (slot.days) {
            feed += feedLine(cities[i].code, *slot.days);
            continue;
        }
        if (outcome.message.empty()) {
            const ForecastCity& city = cities[i];
            outcome.message =
                city.name + " (" + city.code + ", " + slot.url + "): " + slot.error +
                (outcome.retryAfter ? "; asked to wait " + std::to_string(*outcome.retryAfter) + " s" : "") +
                "; the feed is kept";
        }
    }
    if (!outcome.message.empty()) return finish(outcome);

    std::error_code ec;
    const std::filesystem::path feedPath = options.outDir / kFeedFile;
    const std::string counts = " (" + std::to_string(cities.size()) + " cities; " + std::to_string(asked) +
                               " requests, " + std::to_string(renewed) + " unchanged, " +
                               std::to_string(fromCache) + " from the cache)";
    bool exists = false;
    const std::string old = readFile(feedPath, &exists);
    // The header names no date, so equal text means equal forecasts for equal days.
    if (exists && old == feed && std::filesystem::exists(options.outDir / kGzipFeedFile, ec)) {
        outcome.ok = true;
        outcome.message = "unchanged; " + feedPath.string() + " kept" + counts;
        return finish(outcome);
    }
    const std::string packed = gzip(feed);
    std::string error;
    std::filesystem::create_directories(options.outDir, ec);
    if (packed.empty()) {
        outcome.message = "cannot compress the feed; the feed is kept";
        return finish(outcome);
    }
    // The plain feed last: both forms are new once it is.
    if (!writeWhole(options.outDir / kGzipFeedFile, packed, &error) || !writeWhole(feedPath, feed, &error)) {
        outcome.message = error;
        return finish(outcome);
    }
    outcome.ok = outcome.written = true;
    outcome.message = "written to " + feedPath.string() + counts;
    return finish(outcome);
}

}  // namespace tripora::content
