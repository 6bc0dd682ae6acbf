#include "tools/content/ForecastFetch.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/time/TimeZoneService.h"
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
        return t;
    }();
    return table;
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ".
std::optional<int64_t> parseUtc(const QString& text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    const QByteArray bytes = text.toLatin1();
    if (std::sscanf(bytes.constData(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z')
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<int64_t>(timegm(&tm));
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

std::optional<std::vector<ForecastDay>> forecastDays(std::string_view json, const ForecastCity& city,
                                                     int64_t nowUtc, const BiasAt& biasAt,
                                                     std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<std::vector<ForecastDay>> {
        *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail("not JSON (" + parseError.errorString().toStdString() + " at byte " +
                    std::to_string(parseError.offset) + ")");
    const QJsonArray series = doc.object().value("properties").toObject().value("timeseries").toArray();
    if (series.isEmpty()) return fail("no forecast time series in the document");

    const auto localDay = [&](int64_t utc, int* hour) -> std::optional<int64_t> {
        const auto bias = biasAt(city.zone, utc);
        if (!bias) return std::nullopt;
        const int64_t local = utc - int64_t{*bias} * 60;
        if (hour) *hour = static_cast<int>(floorDiv(local, 3600) - floorDiv(local, 86400) * 24);
        return floorDiv(local, 86400);
    };
    const auto today = localDay(nowUtc, nullptr);
    if (!today) return fail("no time-zone offsets for zone " + std::to_string(city.zone));

    struct DayData {
        double high = -1e9, low = 1e9;
        bool hasTemperature = false;
        std::map<std::string, int> daylightHours, allHours;  // symbol -> hours
    };
    std::vector<DayData> days(5);
    const auto dayAt = [&](int64_t utc, int* hour) -> DayData* {
        const auto day = localDay(utc, hour);
        if (!day || *day < *today || *day >= *today + 5) return nullptr;
        return &days[static_cast<size_t>(*day - *today)];
    };
    const auto& table = symbolTable();
    for (const QJsonValue& entryValue : series) {
        const QJsonObject entry = entryValue.toObject();
        const auto time = parseUtc(entry.value("time").toString());
        if (!time) return fail("an entry without a valid time");
        const QJsonObject data = entry.value("data").toObject();
        const QJsonValue temperature =
            data.value("instant").toObject().value("details").toObject().value("air_temperature");
        if (!temperature.isDouble()) return fail("an entry without its air temperature");
        int hour = 0;
        if (DayData* d = dayAt(*time, &hour)) {
            d->high = std::max(d->high, temperature.toDouble());
            d->low = std::min(d->low, temperature.toDouble());
            d->hasTemperature = true;
        }
        // The symbol of the shortest period given covers that many hours from here.
        int hours = 0;
        QJsonObject period;
        for (const auto& [key, span] :
             {std::pair{"next_1_hours", 1}, {"next_6_hours", 6}, {"next_12_hours", 12}}) {
            if (data.contains(key)) {
                period = data.value(key).toObject();
                hours = span;
                break;
            }
        }
        if (hours == 0) continue;  // the last entries of a series carry no period
        const std::string symbol =
            period.value("summary").toObject().value("symbol_code").toString().toStdString();
        if (!table.count(symbol)) return fail("an unknown weather symbol '" + symbol + "'");
        for (int h = 0; h < hours; ++h) {
            int localHour = 0;
            if (DayData* d = dayAt(*time + int64_t{h} * 3600, &localHour)) {
                ++d->allHours[symbol];
                if (localHour >= 6 && localHour < 18) ++d->daylightHours[symbol];
            }
        }
    }
    std::vector<ForecastDay> out;
    for (size_t i = 0; i < days.size(); ++i) {
        const DayData& d = days[i];
        if (!d.hasTemperature || d.allHours.empty())
            return fail("the forecast does not cover local day " + std::to_string(i + 1) + " of five");
        const auto& hours = d.daylightHours.empty() ? d.allHours : d.daylightHours;
        // The prevailing symbol: thunder at all, else precipitation of three hours or more,
        // else the longest; equal hours go to the fouler symbol.
        int wetHours = 0;
        bool thunder = false;
        for (const auto& [symbol, n] : hours) {
            const SymbolInfo& info = table.find(symbol)->second;
            wetHours += info.wet ? n : 0;
            thunder = thunder || info.thunder;
        }
        const auto eligible = [&](const SymbolInfo& info) {
            if (thunder) return info.thunder;
            if (wetHours >= 3) return info.wet;
            return true;
        };
        const SymbolInfo* best = nullptr;
        int bestHours = 0;
        for (const auto& [symbol, n] : hours) {
            const SymbolInfo& info = table.find(symbol)->second;
            if (!eligible(info)) continue;
            if (!best || n > bestHours || (n == bestHours && info.rank > best->rank)) {
                best = &info;
                bestHours = n;
            }
        }
        ForecastDay day;
        day.weekday =
            static_cast<int>(((*today + static_cast<int64_t>(i)) % 7 + 11) % 7);  // 1970-01-01: Thursday
        day.high = toFahrenheit(d.high);
        day.low = toFahrenheit(d.low);
        day.condition = best->condition;
        out.push_back(day);
    }
    return out;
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
    const auto finish = [&](FetchOutcome o) {
        log << "forecasts: " << o.message << std::endl;
        return o;
    };
    const std::vector<ForecastCity> cities = options.cities.empty() ? seedForecastCities() : options.cities;
    const int64_t now = options.nowUtc.value_or(static_cast<int64_t>(std::time(nullptr)));
    const BiasAt biasAt = options.biasAt ? options.biasAt : BiasAt([](uint16_t zone, int64_t utc) {
        return platform::TimeZoneService::system().biasAt(zone, utc);
    });
    const std::filesystem::path cache = options.cacheDir / "forecasts";
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);

    SourceClient client(options.userAgent);
    const auto pause = options.requestsPerSecond > 0
                           ? std::chrono::microseconds(static_cast<int64_t>(1e6 / options.requestsPerSecond))
                           : std::chrono::microseconds(0);
    std::chrono::steady_clock::time_point nextRequest{};
    size_t asked = 0, fromCache = 0, renewed = 0;

    std::string feed = "Tripora forecast from the point-forecast service\n";
    for (const ForecastCity& city : cities) {
        const std::string url =
            options.url + "?lat=" + coordinate(city.latitude) + "&lon=" + coordinate(city.longitude);
        const std::filesystem::path bodyPath = cache / (city.code + ".json");
        const std::filesystem::path metaPath = cache / (city.code + ".times");
        // The cached answer: its URL, Last-Modified and Expires, one per line.
        bool haveBody = false;
        std::string body = readFile(bodyPath, &haveBody);
        std::optional<int64_t> lastModified, expires;
        {
            std::istringstream meta(readFile(metaPath));
            std::string cachedUrl, modified, expiry;
            std::getline(meta, cachedUrl);
            std::getline(meta, modified);
            std::getline(meta, expiry);
            if (cachedUrl != url || !haveBody) {
                haveBody = false;
            } else {
                if (!modified.empty() && modified != "-") lastModified = std::atoll(modified.c_str());
                if (!expiry.empty() && expiry != "-") expires = std::atoll(expiry.c_str());
            }
        }
        std::string error;
        std::optional<std::vector<ForecastDay>> days;
        if (haveBody && expires && *expires > static_cast<int64_t>(std::time(nullptr))) {
            days = forecastDays(body, city, now, biasAt, &error);
            if (days) ++fromCache;
        }
        if (!days) {
            const auto cancelled = [&] { return options.cancel && options.cancel->load(); };
            while (!cancelled() && std::chrono::steady_clock::now() < nextRequest)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    nextRequest - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
            if (cancelled()) {
                outcome.message = "stopped before the end; the feed is kept";
                return finish(outcome);
            }
            const SourceAnswer answer = client.get(url, haveBody ? lastModified : std::nullopt);
            nextRequest = std::chrono::steady_clock::now() + pause;
            ++asked;
            if (answer.status == 304 && haveBody) {
                days = forecastDays(body, city, now, biasAt, &error);
                expires = answer.expires;
                ++renewed;
            } else if (answer.status == 200) {
                body = answer.body;
                days = forecastDays(body, city, now, biasAt, &error);
                lastModified = answer.lastModified;
                expires = answer.expires;
                if (days) {
                    std::string ignored;
                    writeWhole(bodyPath, body, &ignored, false);
                }
            } else {
                if ((answer.status == 429 || answer.status == 503) && answer.retryAfter)
                    outcome.retryAfter = answer.retryAfter;
                error = answer.status == 0 ? "no answer (" + answer.error + ")"
                                           : "HTTP " + std::to_string(answer.status);
            }
            if (days) {
                std::string ignored;
                writeWhole(metaPath,
                           url + "\n" + (lastModified ? std::to_string(*lastModified) : "-") + "\n" +
                               (expires ? std::to_string(*expires) : "-") + "\n",
                           &ignored, false);
            }
        }
        if (!days) {
            outcome.message =
                city.name + " (" + city.code + ", " + url + "): " + error +
                (outcome.retryAfter ? "; asked to wait " + std::to_string(*outcome.retryAfter) + " s" : "") +
                "; the feed is kept";
            return finish(outcome);
        }
        feed += feedLine(city.code, *days);
    }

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
