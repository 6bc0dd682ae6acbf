// The fetches from the public sources against real local HTTP servers that answer with
// documents in the sources' formats: the rates and forecasts written, what is sent, and
// that no failure ever replaces good content.
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "app/core/CTriporaDoc.h"
#include "platform/net/HttpFetch.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/time/TimeZoneService.h"
#include "shared/CurrencyStore.h"
#include "tools/content/CompactForecast.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ContentRefresher.h"
#include "tools/content/ForecastFetch.h"
#include "tools/content/RatesFetch.h"

namespace tripora::content {
namespace {

using tripora::testing::LocalHttpServer;
using tripora::testing::TempDir;

const char kUserAgent[] = "tripora-content-test/1.0 test@example.org";

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file's contents and its change time, to show it was not touched.
struct FileState {
    std::string data;
    int64_t ino = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};
FileState stateOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {readAll(path), static_cast<int64_t>(st.st_ino),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// ---- The central bank's daily reference rates -------------------------------------------

const std::map<std::string, std::string> kReference = {
    {"USD", "1.1712"},  {"JPY", "182.45"},   {"BGN", "1.9558"},  {"CZK", "24.218"},  {"DKK", "7.4695"},
    {"GBP", "0.87615"}, {"HUF", "383.05"},   {"PLN", "4.2163"},  {"RON", "5.0891"},  {"SEK", "10.9635"},
    {"CHF", "0.9356"},  {"ISK", "147.6"},    {"NOK", "11.7945"}, {"TRY", "49.8713"}, {"AUD", "1.7652"},
    {"BRL", "6.3381"},  {"CAD", "1.6183"},   {"CNY", "8.2689"},  {"HKD", "9.1124"},  {"IDR", "19525.77"},
    {"ILS", "3.7641"},  {"INR", "105.9435"}, {"KRW", "1721.45"}, {"MXN", "21.2708"}, {"MYR", "4.8105"},
    {"NZD", "2.0191"},  {"PHP", "68.912"},   {"SGD", "1.5134"},  {"THB", "37.204"},  {"ZAR", "19.8426"},
};

std::string ecbDocument(const std::string& day, const std::map<std::string, std::string>& rates) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
        "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n"
        "\t<gesmes:subject>Reference rates</gesmes:subject>\n"
        "\t<gesmes:Sender>\n\t\t<gesmes:name>European Central Bank</gesmes:name>\n\t</gesmes:Sender>\n"
        "\t<Cube>\n\t\t<Cube time='" +
        day + "'>\n";
    for (const auto& [code, rate] : rates)
        xml += "\t\t\t<Cube currency='" + code + "' rate='" + rate + "'/>\n";
    return xml + "\t\t</Cube>\n\t</Cube>\n</gesmes:Envelope>\n";
}

std::map<std::string, std::string> rateLines(const std::string& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "CR LF lines: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t comma = line.find(',');
        EXPECT_NE(comma, std::string::npos) << line;
        EXPECT_TRUE(out.emplace(line.substr(0, comma), line.substr(comma + 1)).second) << "twice: " << line;
    }
    return out;
}

TEST(ReferenceRates, TheRatesFileCarriesTheSourceDigitsOnTheSeedReference) {
    std::string error;
    const auto rates = parseReferenceRates(ecbDocument("2026-12-11", kReference), &error);
    ASSERT_TRUE(rates) << error;
    EXPECT_EQ(rates->date, "2026-12-11");
    EXPECT_EQ(rates->rates, kReference);

    std::map<std::string, std::pair<bool, std::string>> seed;  // code -> euro-fixed, rate
    for (const auto& row : tableRows(162, '\t')) seed[row[0]] = {row[1] == "1", row[2]};
    ASSERT_EQ(seed.at("EUR"), std::make_pair(true, std::string("1"))) << "the seed counts units per euro";

    const auto lines = rateLines(ratesFileFor(*rates));
    std::map<std::string, std::string> expected;
    for (const auto& [code, fixed] : seed) {
        if (fixed.first)
            expected[code] = fixed.second;
        else if (kReference.count(code))
            expected[code] = kReference.at(code);
    }
    expected["BGL"] = "1.9558";    // the seed's lev is the 1999 lev
    expected["ROL"] = "50891";     // 10 000 old lei a leu
    expected["TRL"] = "49871300";  // 1 000 000 old lira a lira
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(lines.count("ATS") + lines.count("ITL") + lines.count("EUR"), 3u) << "the euro group";
    EXPECT_FALSE(lines.count("AFA")) << "a currency the source lacks has no line";

    // The device takes them: each rate the 32-bit value of the source's digits.
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    CTriporaDoc doc(store);
    doc.onNewDocument();
    CurrencyStore currencies(store, false);
    const RatesResult r = applyRatesFile(currencies, ratesFileFor(*rates));
    EXPECT_EQ(static_cast<size_t>(r.updated), expected.size());
    EXPECT_EQ(r.unknown + r.rejected, 0);
    currencies.forEach([&](platform::RecordId, const CurrencyRecord& c) {
        const std::string code = text::toUtf8(c.symbol);
        if (expected.count(code))
            EXPECT_EQ(c.rate, static_cast<double>(std::strtof(expected[code].c_str(), nullptr))) << code;
    });
}

TEST(ReferenceRates, DecimalShifts) {
    const struct {
        const char* in;
        int places;
        const char* out;
    } cases[] = {{"1.9558", 0, "1.9558"}, {"5.0891", 4, "50891"},       {"49.8713", 6, "49871300"},
                 {"0.0712", 2, "7.12"},   {"0.00005", 3, "0.05"},       {"12", 3, "12000"},
                 {"1.50", 0, "1.5"},      {"1.2345678", 4, "12345.678"}};
    for (const auto& c : cases) EXPECT_EQ(shiftDecimal(c.in, c.places), c.out) << c.in << " " << c.places;
}

TEST(ReferenceRates, DocumentsThatAreNotWholeAreRefused) {
    const std::string good = ecbDocument("2026-12-11", kReference);
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"empty", ""},
        {"cut off in the middle", good.substr(0, good.size() / 2)},
        {"cut off before the envelope ends", good.substr(0, good.rfind("</gesmes:Envelope>"))},
        {"an HTML error page", "<html><body>Service unavailable</body></html>"},
        {"a rate that is not a number", ecbDocument("2026-12-11", {{"USD", "1.17x"}})},
        {"a zero rate", ecbDocument("2026-12-11", {{"USD", "0.0000"}})},
        {"a negative rate", ecbDocument("2026-12-11", {{"USD", "-1.1"}})},
        {"a bad day", ecbDocument("2026-13-11", kReference)},
        {"no rates", ecbDocument("2026-12-11", {})},
        {"a bad code", ecbDocument("2026-12-11", {{"usd", "1.1712"}})},
        {"an unclosed quote",
         "<gesmes:Envelope><Cube><Cube time='2026-12-11'><Cube currency='USD' rate='1.1"
         "/></Cube></Cube></gesmes:Envelope>"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseReferenceRates(c.xml, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string twice = good;
    twice.insert(twice.find("\t\t</Cube>"), "\t\t\t<Cube currency='USD' rate='1.2'/>\n");
    std::string error;
    EXPECT_FALSE(parseReferenceRates(twice, &error));
    EXPECT_NE(error.find("USD"), std::string::npos) << error;
}

// A local stand-in for the bank's server: answers with `body` and a fixed Last-Modified,
// 304 to a request not older than it, or what `mode` says.
struct RatesSource {
    enum Mode { Good, ServerError, Truncated, Malformed, TooMany } mode = Good;
    std::string body = ecbDocument("2026-12-11", kReference);
    LocalHttpServer http;
    RatesSource() {
        http.server().Get("/stats/eurofxref/eurofxref-daily.xml", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            switch (mode) {
                case ServerError:
                    res.status = 500;
                    res.set_content("<html>Internal error</html>", "text/html");
                    return;
                case TooMany:
                    res.status = 429;
                    res.set_header("Retry-After", "120");
                    return;
                case Malformed:
                    res.set_content("<html><body>Maintenance</body></html>", "text/xml");
                    return;
                case Truncated: {
                    // Announces the whole document and ends the connection halfway.
                    const std::string half = body.substr(0, body.size() / 2);
                    res.set_content_provider(body.size(), "text/xml",
                                             [half](size_t offset, size_t, httplib::DataSink& sink) {
                                                 if (offset == 0) sink.write(half.data(), half.size());
                                                 return offset == 0;
                                             });
                    return;
                }
                case Good:
                    break;
            }
            res.set_header("Last-Modified", "Fri, 11 Dec 2026 15:00:00 GMT");
            if (req.get_header_value("If-Modified-Since") == "Fri, 11 Dec 2026 15:00:00 GMT") {
                res.status = 304;
                return;
            }
            res.set_content(body, "text/xml");
        });
        http.server().set_tcp_nodelay(true);  // no stall between the header and body writes
        http.start();
    }
    std::string url() const { return http.base() + "/stats/eurofxref/eurofxref-daily.xml"; }
};

class RatesFetchTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }
    RatesFetchOptions options(const std::string& url) const {
        RatesFetchOptions o;
        o.url = url;
        o.outDir = dir.path() / "content";
        o.cacheDir = dir.path() / "cache";
        o.userAgent = kUserAgent;
        return o;
    }
    TempDir dir;
};

TEST_F(RatesFetchTest, WritesTheRatesAndAsksAgainOnlyForNewerOnes) {
    RatesSource source;
    std::ostringstream log;
    FetchOutcome o = fetchRates(options(source.url()), log);
    ASSERT_TRUE(o.ok) << log.str();
    EXPECT_TRUE(o.written);
    const auto path = dir.path() / "content" / kRatesFile;
    std::string error;
    EXPECT_EQ(readAll(path), ratesFileFor(*parseReferenceRates(source.body, &error)));
    EXPECT_NE(log.str().find("2026-12-11"), std::string::npos) << log.str();
    ASSERT_EQ(source.http.requestCount(), 1u);
    EXPECT_EQ(source.http.requests()[0].values("User-Agent"), std::vector<std::string>{kUserAgent});
    EXPECT_TRUE(source.http.requests()[0].values("If-Modified-Since").empty())
        << "nothing to compare with yet";

    const FileState before = stateOf(path);
    o = fetchRates(options(source.url()), log);
    EXPECT_TRUE(o.ok);
    EXPECT_FALSE(o.written);
    ASSERT_EQ(source.http.requestCount(), 2u);
    EXPECT_EQ(source.http.requests()[1].values("If-Modified-Since"),
              std::vector<std::string>{"Fri, 11 Dec 2026 15:00:00 GMT"});
    EXPECT_EQ(stateOf(path), before) << "a 304 leaves the file alone";
    EXPECT_NE(log.str().find("304"), std::string::npos) << log.str();

    // Without the rates file there is nothing to keep: the request is a plain one.
    std::filesystem::remove(path);
    o = fetchRates(options(source.url()), log);
    EXPECT_TRUE(o.written);
    EXPECT_TRUE(source.http.requests()[2].values("If-Modified-Since").empty());
}

TEST_F(RatesFetchTest, NoFailureTouchesTheRatesThere) {
    RatesSource source;
    std::ostringstream log;
    ASSERT_TRUE(fetchRates(options(source.url()), log).written) << log.str();
    const auto path = dir.path() / "content" / kRatesFile;
    std::filesystem::remove_all(dir.path() / "cache");  // every later request is a plain one
    const FileState good = stateOf(path);

    // A port that was just free: nobody answers there.
    std::string closedUrl;
    {
        LocalHttpServer gone;
        gone.start();
        closedUrl = gone.base() + "/eurofxref-daily.xml";
    }
    const struct {
        const char* what;
        RatesSource::Mode mode;
        const char* logged;
    } cases[] = {{"HTTP 500", RatesSource::ServerError, "HTTP 500"},
                 {"cut off", RatesSource::Truncated, "no answer"},
                 {"malformed", RatesSource::Malformed, "bad document"},
                 {"429", RatesSource::TooMany, "HTTP 429"},
                 {"unreachable", RatesSource::Good, "no answer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        source.mode = c.mode;
        std::ostringstream caseLog;
        const FetchOutcome o =
            fetchRates(options(std::string(c.what) == "unreachable" ? closedUrl : source.url()), caseLog);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.written);
        EXPECT_NE(caseLog.str().find(c.logged), std::string::npos) << caseLog.str();
        EXPECT_NE(caseLog.str().find("kept"), std::string::npos) << caseLog.str();
        EXPECT_EQ(stateOf(path), good);
        if (c.mode == RatesSource::TooMany) {
            ASSERT_TRUE(o.retryAfter);
            EXPECT_EQ(*o.retryAfter, 120);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
}

// ---- The point-forecast service -------------------------------------------------------

// The service's symbols as its documentation lists them (sleet is mixed rain and snow).
const char* const kBaseSymbols[] = {"clearsky",
                                    "fair",
                                    "partlycloudy",
                                    "cloudy",
                                    "fog",
                                    "lightrainshowers",
                                    "rainshowers",
                                    "heavyrainshowers",
                                    "lightrainshowersandthunder",
                                    "rainshowersandthunder",
                                    "heavyrainshowersandthunder",
                                    "lightsleetshowers",
                                    "sleetshowers",
                                    "heavysleetshowers",
                                    "lightssleetshowersandthunder",
                                    "sleetshowersandthunder",
                                    "heavysleetshowersandthunder",
                                    "lightsnowshowers",
                                    "snowshowers",
                                    "heavysnowshowers",
                                    "lightssnowshowersandthunder",
                                    "snowshowersandthunder",
                                    "heavysnowshowersandthunder",
                                    "lightrain",
                                    "rain",
                                    "heavyrain",
                                    "lightrainandthunder",
                                    "rainandthunder",
                                    "heavyrainandthunder",
                                    "lightsleet",
                                    "sleet",
                                    "heavysleet",
                                    "lightsleetandthunder",
                                    "sleetandthunder",
                                    "heavysleetandthunder",
                                    "lightsnow",
                                    "snow",
                                    "heavysnow",
                                    "lightsnowandthunder",
                                    "snowandthunder",
                                    "heavysnowandthunder"};
// The ones that come with _day, _night and _polartwilight.
bool hasVariants(const std::string& base) {
    return base == "clearsky" || base == "fair" || base == "partlycloudy" ||
           base.find("showers") != std::string::npos;
}

std::map<int, std::pair<int, std::string>> conditionTable() {  // code -> icon, text
    std::map<int, std::pair<int, std::string>> out;
    for (const auto& row : tableRows(181, ','))
        if (row.size() >= 3) out[std::atoi(row[0].c_str())] = {std::atoi(row[1].c_str()), row[2]};
    return out;
}

TEST(ForecastSymbols, EverySymbolOfTheServiceMapsToAFittingCondition) {
    const auto table = conditionTable();
    std::set<std::string> listed(forecastSymbols().begin(), forecastSymbols().end());
    size_t count = 0;
    for (const std::string base : kBaseSymbols) {
        const std::vector<std::string> variants =
            hasVariants(base)
                ? std::vector<std::string>{base + "_day", base + "_night", base + "_polartwilight"}
                : std::vector<std::string>{base};
        for (const std::string& symbol : variants) {
            SCOPED_TRACE(symbol);
            ++count;
            EXPECT_TRUE(listed.count(symbol));
            const auto code = conditionForSymbol(symbol);
            ASSERT_TRUE(code);
            ASSERT_TRUE(table.count(*code)) << *code;
            const std::string& text = table.at(*code).second;
            const auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
            const bool night =
                symbol.find("_night") != std::string::npos || symbol.find("_polar") != std::string::npos;
            if (base.find("thunder") != std::string::npos)
                EXPECT_TRUE(has("Thunder") || has("Storm") || has("storm") || has("Squall")) << text;
            else if (base.find("snow") != std::string::npos)
                EXPECT_TRUE(has("Snow")) << text;
            else if (base.find("sleet") != std::string::npos)
                EXPECT_TRUE(has("Rain") && has("Snow")) << text;
            else if (base.find("showers") != std::string::npos)
                EXPECT_TRUE(has("Showers")) << text;
            else if (base.find("rain") != std::string::npos)
                EXPECT_TRUE(has("Rain")) << text;
            if (base.find("thunder") == std::string::npos && base.find("light") == 0 &&
                base.find("snowshowers") == std::string::npos)
                EXPECT_TRUE(has("Light") || has("Scattered")) << text;
            if (base == "clearsky") EXPECT_EQ(text, night ? "Clear" : "Sunny");
            if (base == "fair") EXPECT_EQ(text, night ? "Mostly Clear" : "Mostly Sunny");
            if (base == "partlycloudy") EXPECT_EQ(text, "Partly Cloudy");
            if (base == "cloudy") EXPECT_EQ(text, "Cloudy");
            if (base == "fog") EXPECT_EQ(text, "Foggy");
        }
    }
    EXPECT_EQ(count, 83u);
    EXPECT_FALSE(conditionForSymbol("clearsky"));
    EXPECT_FALSE(conditionForSymbol("cloudy_day"));
    EXPECT_FALSE(conditionForSymbol(""));
}

int64_t utc(int y, int mo, int d, int h) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    return static_cast<int64_t>(timegm(&tm));
}

std::string isoTime(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A compact document as the service gives it: hourly for `hourly` hours from `start`
// (the hour of the request), then six-hourly at 00, 06, 12 and 18 UTC up to `end`; the
// last entry has no periods.
std::string compactDocument(int latitude, int longitude, int64_t start, int64_t end, int hourly,
                            const std::function<double(int64_t)>& temperature,
                            const std::function<std::string(int64_t)>& symbol) {
    std::vector<int64_t> times;
    for (int64_t t = start; t < start + int64_t{hourly} * 3600; t += 3600) times.push_back(t);
    for (int64_t t = (start + int64_t{hourly} * 3600 + 21599) / 21600 * 21600; t <= end; t += 21600)
        times.push_back(t);
    char head[512];
    std::snprintf(
        head, sizeof head,
        "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[%.4f,%.4f,12]},"
        "\"properties\":{\"meta\":{\"updated_at\":\"%s\",\"units\":{\"air_pressure_at_sea_level\":\"hPa\","
        "\"air_temperature\":\"celsius\",\"cloud_area_fraction\":\"%%\",\"precipitation_amount\":\"mm\","
        "\"relative_humidity\":\"%%\",\"wind_from_direction\":\"degrees\",\"wind_speed\":\"m/s\"}},"
        "\"timeseries\":[",
        longitude / 100.0, latitude / 100.0, isoTime(start - 1800).c_str());
    std::string json = head;
    for (size_t i = 0; i < times.size(); ++i) {
        const int64_t t = times[i];
        char instant[256];
        std::snprintf(
            instant, sizeof instant,
            "{\"time\":\"%s\",\"data\":{\"instant\":{\"details\":{\"air_pressure_at_sea_level\":1013.2,"
            "\"air_temperature\":%.1f,\"cloud_area_fraction\":55.3,\"relative_humidity\":81.0,"
            "\"wind_from_direction\":212.4,\"wind_speed\":3.9}}",
            isoTime(t).c_str(), temperature(t));
        json += i ? "," : "";
        json += instant;
        const auto period = [&](const char* name, bool precipitation) {
            json += std::string(",\"") + name + "\":{\"summary\":{\"symbol_code\":\"" + symbol(t) +
                    "\"},\"details\":{" + (precipitation ? "\"precipitation_amount\":0.4" : "") + "}}";
        };
        if (i + 1 < times.size()) {
            period("next_12_hours", false);
            if (t < start + int64_t{hourly} * 3600) period("next_1_hours", true);
            period("next_6_hours", true);
        }
        json += "}}";
    }
    return json + "]}}";
}

double fixtureTemperature(int64_t t, int city) {
    // A daily swing around a level of the city, rounded to tenths as the service gives them.
    const double c =
        4.0 * city - 8 + 7.5 * std::sin(2 * M_PI * ((t % 86400) / 86400.0) + city) + (t / 86400 % 5);
    return std::round(c * 10) / 10;
}

// The local day number and hour of an instant, by the C library's reading of the zone.
std::pair<int64_t, int> localDayAndHour(const tripora::testing::SystemTzOffsets& tz, int64_t t) {
    const int64_t local = t - int64_t{tz.biasAt(t)} * 60;
    const int64_t day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    return {day, static_cast<int>((local - day * 86400) / 3600)};
}

const int64_t kNow = utc(2026, 12, 13, 20);  // Sunday 20:00 UTC: Monday morning in Auckland
const int64_t kEnd = kNow + 10 * 86400;

// The cities of the fixture, with their zones' names in the system database.
std::vector<ForecastCity> fixtureCities() {
    std::vector<ForecastCity> out;
    const std::set<std::string> names = {"Auckland", "Honolulu HI", "Oslo",      "Tokyo",
                                         "Adelaide", "Addis Ababa", "Alexandria"};
    for (const ForecastCity& c : seedForecastCities())
        if (names.count(c.name) || out.size() < 9 && c.name < "B" && !names.count(c.name)) out.push_back(c);
    return out;
}

// What the fixture says for each city: the expected five days, worked out from the
// instants by the C library's zone offsets, and the document.
struct CityFixture {
    ForecastCity city;
    std::string document;
    std::string expectedLine;
};

std::vector<CityFixture> buildFixtures(const std::vector<ForecastCity>& cities) {
    static const char* const kNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    std::vector<CityFixture> out;
    size_t nextSymbol = 0;
    for (size_t c = 0; c < cities.size(); ++c) {
        const ForecastCity& city = cities[c];
        const auto zoneName = platform::TimeZoneService::system().zoneName(city.zone);
        EXPECT_TRUE(zoneName) << city.name;
        tripora::testing::SystemTzOffsets tz(*zoneName);
        const int64_t today = localDayAndHour(tz, kNow).first;
        // Each local day has one of the service's symbols, every symbol in turn: the day
        // variant by day, the night one in the evening, polar twilight before dawn.
        std::map<int64_t, std::string> baseOfDay;
        for (int64_t d = today - 1; d <= today + 11; ++d)
            baseOfDay[d] = kBaseSymbols[nextSymbol++ % std::size(kBaseSymbols)];
        const auto symbol = [&](int64_t t) {
            const auto [day, hour] = localDayAndHour(tz, t);
            const std::string base = baseOfDay[day];
            if (!hasVariants(base)) return base;
            return base + (hour >= 6 && hour < 18 ? "_day" : hour >= 18 ? "_night" : "_polartwilight");
        };
        const auto temperature = [&](int64_t t) { return fixtureTemperature(t, static_cast<int>(c)); };
        CityFixture f{city,
                      compactDocument(city.latitude, city.longitude, kNow, kEnd, 60, temperature, symbol),
                      city.code};
        // The expected days, from the instants the document holds.
        std::map<int64_t, std::pair<double, double>> range;
        for (int64_t t = kNow; t <= kEnd; t += 3600) {
            if (t >= kNow + 60 * 3600 && t % 21600 != 0) continue;
            const int64_t day = localDayAndHour(tz, t).first;
            auto [it, fresh] = range.emplace(day, std::make_pair(temperature(t), temperature(t)));
            it->second.first = std::max(it->second.first, temperature(t));
            it->second.second = std::min(it->second.second, temperature(t));
        }
        for (int64_t d = today; d < today + 5; ++d) {
            const std::string base = baseOfDay[d];
            // Today may have only its evening left, which shows the night variant.
            const int hourNow = localDayAndHour(tz, kNow).second;
            const char* variant = d > today || hourNow < 18 ? "_day" : "_night";
            const int condition = *conditionForSymbol(hasVariants(base) ? base + variant : base);
            const auto f2 = [](double celsius) { return std::to_string(std::lround(celsius * 1.8 + 32)); };
            const time_t noon = static_cast<time_t>(d * 86400 + 43200);
            std::tm tm{};
            gmtime_r(&noon, &tm);
            f.expectedLine += std::string("|") + kNames[tm.tm_wday] + "|" + f2(range[d].first) + "|" +
                              f2(range[d].second) + "|" + std::to_string(condition);
        }
        f.expectedLine += "|";
        out.push_back(std::move(f));
    }
    return out;
}

// A local stand-in for the forecast service: answers each city's document by its
// coordinates, with Last-Modified and Expires, 304 to a request that has it already, or
// what `mode` says for the city `faulty`.
struct ForecastSource {
    enum Mode { Good, ServerError, Truncated, Malformed, Short, TooMany } mode = Good;
    std::string faulty;
    bool fresh = false;  // Expires an hour ahead, else already past
    std::vector<CityFixture> fixtures;
    std::mutex mutex;
    std::vector<std::string> queries;  // "lat=..&lon=.." as asked
    LocalHttpServer http;
    explicit ForecastSource(std::vector<CityFixture> f) : fixtures(std::move(f)) {
        http.server().Get("/weatherapi/locationforecast/2.0/compact", [this](const httplib::Request& req,
                                                                             httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                queries.push_back("lat=" + req.get_param_value("lat") + "&lon=" + req.get_param_value("lon"));
            }
            const CityFixture* city = nullptr;
            for (const auto& f : fixtures) {
                const auto coordinate = [](int v) {
                    char t[16];
                    std::snprintf(t, sizeof t, "%.2f", v / 100.0);
                    return std::string(t);
                };
                if (req.get_param_value("lat") == coordinate(f.city.latitude) &&
                    req.get_param_value("lon") == coordinate(f.city.longitude))
                    city = &f;
            }
            if (!city) {
                res.status = 400;
                return;
            }
            const bool fault = city->city.code == faulty;
            if (fault && mode == ServerError) {
                res.status = 500;
                res.set_content("{\"error\":\"internal\"}", "application/json");
                return;
            }
            if (fault && mode == TooMany) {
                res.status = 429;
                res.set_header("Retry-After", "300");
                return;
            }
            res.set_header("Last-Modified", "Sun, 13 Dec 2026 19:30:00 GMT");
            res.set_header("Expires", platform::httpDate(std::time(nullptr) + (fresh ? 3600 : -3600)));
            if (!fault && req.get_header_value("If-Modified-Since") == "Sun, 13 Dec 2026 19:30:00 GMT") {
                res.status = 304;
                return;
            }
            std::string body = city->document;
            if (fault && mode == Malformed) body = body.substr(0, body.size() - 40);  // ends mid-document
            if (fault && mode == Short)
                body = compactDocument(
                    city->city.latitude, city->city.longitude, kNow, kNow + 2 * 86400, 48,
                    [](int64_t) { return 10.0; }, [](int64_t) { return std::string("cloudy"); });
            if (fault && mode == Truncated) {
                const std::string half = body.substr(0, body.size() / 2);
                res.set_content_provider(body.size(), "application/json",
                                         [half](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset == 0) sink.write(half.data(), half.size());
                                             return offset == 0;
                                         });
                return;
            }
            res.set_content(body, "application/json");
        });
        http.server().set_tcp_nodelay(true);  // no stall between the header and body writes
        http.start();
    }
    std::string url() const { return http.base() + "/weatherapi/locationforecast/2.0/compact"; }
};

class ForecastFetchTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }
    ForecastFetchOptions options(const std::string& url, const std::vector<CityFixture>& fixtures) const {
        ForecastFetchOptions o;
        o.url = url;
        o.outDir = dir.path() / "content";
        o.cacheDir = dir.path() / "cache";
        o.userAgent = kUserAgent;
        o.requestsPerSecond = 0;
        o.nowUtc = kNow;
        for (const auto& f : fixtures) o.cities.push_back(f.city);
        return o;
    }
    TempDir dir;
};

std::vector<std::string> feedLines(const std::string& feed) {
    std::vector<std::string> out;
    std::istringstream in(feed);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::string gunzip(const std::string& packed) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out(packed.size() * 20 + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : std::string();
}

TEST_F(ForecastFetchTest, EachCityGetsItsOwnFiveLocalDays) {
    const auto fixtures = buildFixtures(fixtureCities());
    ASSERT_GE(fixtures.size() * 5, std::size(kBaseSymbols)) << "every symbol comes up";
    ForecastSource source(fixtures);
    std::ostringstream log;
    const FetchOutcome o = fetchForecasts(options(source.url(), fixtures), log);
    ASSERT_TRUE(o.ok) << log.str();
    EXPECT_TRUE(o.written);
    const std::string feed = readAll(dir.path() / "content" / kFeedFile);
    std::vector<std::string> expected;
    for (const auto& f : fixtures) expected.push_back(f.expectedLine);
    EXPECT_EQ(feedLines(feed), expected);
    EXPECT_EQ(gunzip(readAll(dir.path() / "content" / kGzipFeedFile)), feed);

    // Auckland's first day is Monday there while it is still Sunday in UTC; Honolulu's
    // is Sunday.
    for (const auto& line : feedLines(feed)) {
        if (line.rfind("NZXX0001|", 0) == 0) EXPECT_EQ(line.substr(9, 4), "MON|") << line;
        if (line.rfind("USHI0001|", 0) == 0) EXPECT_EQ(line.substr(9, 4), "SUN|") << line;
    }
    // What was sent: our User-Agent, two decimals of the seed's coordinates.
    ASSERT_EQ(source.http.requestCount(), fixtures.size());
    for (const auto& r : source.http.requests()) {
        EXPECT_EQ(r.values("User-Agent"), std::vector<std::string>{kUserAgent});
        EXPECT_TRUE(r.values("If-Modified-Since").empty());
    }
    std::lock_guard lock(source.mutex);
    EXPECT_EQ(std::count(source.queries.begin(), source.queries.end(), "lat=-36.85&lon=174.76"), 1);
}

TEST_F(ForecastFetchTest, TheCacheIsUsedUntilItExpiresAndRenewedByA304) {
    const auto fixtures = buildFixtures(fixtureCities());
    ForecastSource source(fixtures);
    source.fresh = true;
    std::ostringstream log;
    ASSERT_TRUE(fetchForecasts(options(source.url(), fixtures), log).written) << log.str();
    const auto feedPath = dir.path() / "content" / kFeedFile;
    const FileState first = stateOf(feedPath);
    const size_t asked = source.http.requestCount();

    // Unexpired: nothing is asked; the feed is the same and stays as it is.
    FetchOutcome o = fetchForecasts(options(source.url(), fixtures), log);
    EXPECT_TRUE(o.ok);
    EXPECT_FALSE(o.written);
    EXPECT_EQ(source.http.requestCount(), asked);
    EXPECT_EQ(stateOf(feedPath), first);

    // A damaged cache costs requests, never a wrong forecast.
    {
        const auto cacheFile = dir.path() / "cache" / "forecasts.cache";
        std::string data = readAll(cacheFile);
        ASSERT_GT(data.size(), 100u);
        data.resize(data.size() / 2);
        std::ofstream(cacheFile, std::ios::binary | std::ios::trunc) << data;
        o = fetchForecasts(options(source.url(), fixtures), log);
        EXPECT_TRUE(o.ok) << log.str();
        EXPECT_FALSE(o.written) << "the same forecasts";
        EXPECT_GT(source.http.requestCount(), asked);
        EXPECT_LT(source.http.requestCount(), asked + fixtures.size())
            << "the answers before the damage are kept";
        EXPECT_EQ(stateOf(feedPath), first);
    }

    // Expired: each city is asked with If-Modified-Since; 304s keep the feed.
    std::filesystem::remove_all(dir.path() / "cache");
    source.fresh = false;
    ASSERT_TRUE(fetchForecasts(options(source.url(), fixtures), log).ok);  // a cache of expired answers
    const size_t before = source.http.requestCount();
    const FileState second = stateOf(feedPath);
    o = fetchForecasts(options(source.url(), fixtures), log);
    EXPECT_TRUE(o.ok) << log.str();
    EXPECT_FALSE(o.written);
    EXPECT_EQ(stateOf(feedPath), second);
    const auto requests = source.http.requests();
    ASSERT_EQ(requests.size(), before + fixtures.size());
    for (size_t i = before; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].values("If-Modified-Since"),
                  std::vector<std::string>{"Sun, 13 Dec 2026 19:30:00 GMT"});
}

TEST_F(ForecastFetchTest, NoFailureTouchesTheFeedThere) {
    const auto fixtures = buildFixtures(fixtureCities());
    ForecastSource source(fixtures);
    std::ostringstream log;
    ASSERT_TRUE(fetchForecasts(options(source.url(), fixtures), log).written) << log.str();
    const auto content = dir.path() / "content";
    const FileState feed = stateOf(content / kFeedFile), packed = stateOf(content / kGzipFeedFile);
    std::string closedUrl;
    {
        LocalHttpServer gone;
        gone.start();
        closedUrl = gone.base() + "/weatherapi/locationforecast/2.0/compact";
    }
    source.faulty = fixtures[1].city.code;
    const struct {
        const char* what;
        ForecastSource::Mode mode;
        const char* logged;
    } cases[] = {{"HTTP 500", ForecastSource::ServerError, "HTTP 500"},
                 {"cut off", ForecastSource::Truncated, "no answer"},
                 {"malformed", ForecastSource::Malformed, "not JSON"},
                 {"two days only", ForecastSource::Short, "does not cover local day"},
                 {"429", ForecastSource::TooMany, "HTTP 429"},
                 {"unreachable", ForecastSource::Good, "no answer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        source.mode = c.mode;
        std::filesystem::remove_all(dir.path() / "cache");  // every city is asked
        std::ostringstream caseLog;
        const FetchOutcome o = fetchForecasts(
            options(std::string(c.what) == "unreachable" ? closedUrl : source.url(), fixtures), caseLog);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.written);
        EXPECT_NE(caseLog.str().find(c.logged), std::string::npos) << caseLog.str();
        EXPECT_NE(caseLog.str().find("kept"), std::string::npos) << caseLog.str();
        EXPECT_EQ(stateOf(content / kFeedFile), feed);
        EXPECT_EQ(stateOf(content / kGzipFeedFile), packed);
        if (c.mode == ForecastSource::TooMany) {
            ASSERT_TRUE(o.retryAfter);
            EXPECT_EQ(*o.retryAfter, 300);
        }
    }
}

TEST(ForecastDays, TheDaysConditionIsThePrevailingWeather) {
    // One UTC day, hour by hour: `hours` of each symbol from 06:00, the rest of the
    // day and the four days after cloudy.
    struct Case {
        std::vector<std::pair<const char*, int>> daylight;
        const char* expected;
    };
    const Case cases[] = {
        {{{"clearsky_day", 10}, {"rainshowersandthunder_day", 1}, {"fair_day", 1}},
         "rainshowersandthunder_day"},
        {{{"fair_day", 10}, {"rain", 2}}, "fair_day"},
        {{{"cloudy", 8}, {"lightrain", 4}}, "lightrain"},
        {{{"cloudy", 6}, {"lightrain", 3}, {"heavyrain", 3}}, "heavyrain"},
        {{{"partlycloudy_day", 6}, {"cloudy", 6}}, "cloudy"},
        {{{"clearsky_day", 7}, {"fog", 5}}, "clearsky_day"},
    };
    const int64_t day = utc(2026, 12, 14, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<std::string> bySlot(12);
        size_t slot = 0;
        for (const auto& [symbol, n] : c.daylight)
            for (int i = 0; i < n; ++i) bySlot.at(slot++) = symbol;
        const auto symbol = [&](int64_t t) {
            const int64_t h = (t - day) / 3600;
            return h >= 6 && h < 18 ? bySlot[static_cast<size_t>(h - 6)] : std::string("cloudy");
        };
        const std::string json = compactDocument(
            0, 0, day, day + 7 * 86400, 24 * 7, [](int64_t) { return 12.0; }, symbol);
        std::string error;
        const auto days = forecastDays(
            json, ForecastCity{"Null Island", "XX", 0, 0, 0}, day + 3600,
            [](uint16_t, int64_t) { return std::optional<int32_t>(0); }, &error);
        ASSERT_TRUE(days) << error;
        EXPECT_EQ((*days)[0].condition, *conditionForSymbol(c.expected));
        EXPECT_EQ((*days)[0].weekday, 1);  // Monday
        EXPECT_EQ((*days)[1].condition, *conditionForSymbol("cloudy"));
        EXPECT_EQ((*days)[0].high, 54);  // 12 °C
    }
}

TEST(CompactForecast, OnlyWholeJsonIsRead) {
    const std::string good =
        R"({"type":"Feature","properties":{"meta":{"units":{"air_temperature":"celsius"}},"timeseries":[)"
        R"({"time":"2026-12-13T20:00:00Z","data":{"instant":{"details":{"air_temperature":-3.5e0}},)"
        R"("next_1_hours":{"summary":{"symbol_code":"snow"},"details":{"precipitation_amount":0.3}}}},)"
        R"({"time":"2026-12-13T21:00:00Z","data":{"instant":{"details":{"air_temperature":12,"x":[1,true,null,"\u00e9\n"]}}}}]}})";
    std::string error;
    const auto entries = readCompactForecast(good, &error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].time, "2026-12-13T20:00:00Z");
    EXPECT_EQ((*entries)[0].airTemperature, -3.5);
    EXPECT_EQ((*entries)[0].symbol1, "snow");
    EXPECT_TRUE((*entries)[0].symbol6.empty());
    EXPECT_EQ((*entries)[1].airTemperature, 12.0);
    EXPECT_TRUE((*entries)[1].symbol1.empty());

    const struct {
        const char* what;
        std::string text;
    } bad[] = {{"empty", ""},
               {"cut off", good.substr(0, good.size() - 1)},
               {"cut off in a string", good.substr(0, good.find("snow") + 2)},
               {"text after the value", good + "x"},
               {"a bare word", R"({"a":nul})"},
               {"a bad number", R"({"a":1.})"},
               {"a leading zero", R"({"a":01})"},
               {"a missing colon", R"({"a" 1})"},
               {"a trailing comma", R"({"a":1,})"},
               {"a raw line feed in a string", "{\"a\":\"x\ny\"}"},
               {"a bad escape", R"({"a":"\q"})"},
               {"nested too deep", std::string(100, '[') + std::string(100, ']')}};
    for (const auto& c : bad) {
        std::string why;
        EXPECT_FALSE(readCompactForecast(c.text, &why)) << c.what;
        EXPECT_NE(why.find("not JSON"), std::string::npos) << c.what << ": " << why;
    }
}

TEST(CompactForecast, StringsEndWhereTheirQuoteIsWhateverTheirLengthAndPlace) {
    // Strings are scanned many bytes at a time: every length around the scan's steps,
    // with an escape or a control character at every place, near the text's end and
    // far from it, must read exactly as the byte-by-byte rules of JSON say.
    for (const size_t tail : {size_t{0}, size_t{40}}) {
        const std::string after = "\"}]" + std::string(tail, ' ') + "}}";
        for (size_t length = 0; length <= 70; ++length) {
            const std::string plain(length, 'a');
            const auto read = [&](const std::string& text) {
                std::string why;
                return readCompactForecast(R"({"properties":{"timeseries":[{"time":")" + text + after, &why);
            };
            const auto whole = read(plain);
            ASSERT_TRUE(whole) << length;
            ASSERT_EQ(whole->size(), 1u);
            EXPECT_EQ((*whole)[0].time, plain) << length;
            for (size_t at = 0; at < length; ++at) {
                SCOPED_TRACE(std::to_string(length) + " bytes, at " + std::to_string(at));
                std::string escaped = plain;
                escaped.replace(at, 1, "\\\"");  // an escaped quote does not end the string
                const auto withEscape = read(escaped);
                ASSERT_TRUE(withEscape);
                EXPECT_EQ((*withEscape)[0].time, escaped);
                for (const char control : {'\x01', '\x1f', '\n'}) {
                    std::string bad = plain;
                    bad[at] = control;
                    EXPECT_FALSE(read(bad)) << static_cast<int>(control);
                }
                std::string high = plain;
                high.replace(at, 1, "\xc3\xa9");  // bytes above 0x7f are text, not stops
                const auto withHigh = read(high);
                ASSERT_TRUE(withHigh);
                EXPECT_EQ((*withHigh)[0].time, high);
            }
        }
    }
}

// ---- serve --refresh: the real program ---------------------------------------------------

// A forecast service for any coordinates, from the hour it is asked on, or 500s.
struct AnyPlaceForecasts {
    std::atomic<bool> failing{false};
    LocalHttpServer http;
    AnyPlaceForecasts() {
        http.server().Get("/compact", [this](const httplib::Request&, httplib::Response& res) {
            if (failing) {
                res.status = 500;
                return;
            }
            const int64_t hour = std::time(nullptr) / 3600 * 3600;
            res.set_content(
                compactDocument(
                    0, 0, hour, hour + 10 * 86400, 60, [](int64_t t) { return fixtureTemperature(t, 3); },
                    [](int64_t) { return std::string("fair_day"); }),
                "application/json");
        });
        http.server().set_tcp_nodelay(true);  // no stall between the header and body writes
        http.start();
    }
};

class RefreshProgramTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }
    std::string program() const {
        return tripora::testing::builtProgram("tools/content/tripora-content").string();
    }
    TempDir dir;
};

TEST_F(RefreshProgramTest, ServesWhileItRefreshesAndKeepsWhatAFailedFetchWouldSpoil) {
    const auto folder = dir.path() / "content";
    auto g = tripora::testing::runProcess({program(), "generate", folder.string()});
    ASSERT_EQ(g.exitCode, 0) << g.err;
    const FileState generatedFeed = stateOf(folder / kFeedFile);
    RatesSource rates;
    AnyPlaceForecasts forecasts;
    forecasts.failing = true;
    const size_t cities = seedForecastCities().size();

    for (const bool metFails : {true, false}) {
        SCOPED_TRACE(metFails ? "the forecast service fails" : "both sources answer");
        forecasts.failing = metFails;
        tripora::testing::ChildProcess server(
            {program(), "serve", folder.string(), "--port", "0", "--refresh", "1h", "--ecb-url", rates.url(),
             "--met-url", forecasts.http.base() + "/compact", "--cache", (dir.path() / "cache").string(),
             "--rate", "0", "--user-agent", kUserAgent});
        std::string line, ratesLine, forecastsLine, base;
        ASSERT_TRUE(server.readLine(&line));
        ASSERT_EQ(line.rfind("serving ", 0), 0u) << line;
        base = line.substr(line.find(" at ") + 4);
        while ((ratesLine.empty() || forecastsLine.empty()) && server.readLine(&line, 120000)) {
            if (line.rfind("rates: ", 0) == 0) ratesLine = line;
            if (line.rfind("forecasts: ", 0) == 0) forecastsLine = line;
        }
        ASSERT_FALSE(ratesLine.empty());
        ASSERT_FALSE(forecastsLine.empty());
        // Served while refreshing: the rates as the bank gave them.
        std::string error;
        const auto body = platform::fetchUrl(base + "/content/tripora/currencies/currency.dat?1");
        ASSERT_TRUE(body);
        EXPECT_EQ(*body, ratesFileFor(*parseReferenceRates(rates.body, &error)));
        if (metFails) {
            EXPECT_NE(forecastsLine.find("HTTP 500"), std::string::npos) << forecastsLine;
            EXPECT_EQ(stateOf(folder / kFeedFile), generatedFeed) << "the generated feed stays";
        } else {
            EXPECT_NE(forecastsLine.find("written"), std::string::npos) << forecastsLine;
            const auto feed = platform::fetchUrl(base + "/content/tripora/weather/norvane.fcs?2");
            ASSERT_TRUE(feed);
            const auto lines = feedLines(*feed);
            EXPECT_EQ(lines.size(), cities);
            for (const auto& l : lines) EXPECT_NE(l.find("|3400|"), std::string::npos) << l;  // Mostly Sunny
        }
        server.kill(SIGTERM);
        EXPECT_EQ(server.wait(), 0);
    }
    EXPECT_EQ(rates.http.requests().back().values("User-Agent"), std::vector<std::string>{kUserAgent});
}

TEST_F(RefreshProgramTest, FetchFromTheCommandLine) {
    RatesSource rates;
    const auto out = dir.path() / "out";
    const std::string cache = (dir.path() / "cache").string();
    auto r = tripora::testing::runProcess({program(), "fetch", "rates", "--out", out.string(), "--ecb-url",
                                           rates.url(), "--cache", cache, "--user-agent", kUserAgent});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("reference rates of 2026-12-11 written"), std::string::npos) << r.out;
    std::string error;
    EXPECT_EQ(readAll(out / kRatesFile), ratesFileFor(*parseReferenceRates(rates.body, &error)));
    // The user agent can come from the environment (the user service's way to set it).
    std::filesystem::remove_all(cache);
    r = tripora::testing::runProcess(
        {program(), "fetch", "rates", "--out", out.string(), "--ecb-url", rates.url(), "--cache", cache},
        {"TRIPORA_CONTENT_USER_AGENT=tripora-content/1.0 ops@example.org"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(rates.http.requests().back().values("User-Agent"),
              std::vector<std::string>{"tripora-content/1.0 ops@example.org"});

    rates.mode = RatesSource::ServerError;
    std::filesystem::remove_all(cache);
    r = tripora::testing::runProcess({program(), "fetch", "all", "--out", out.string(), "--ecb-url",
                                      rates.url(), "--met-url", rates.http.base() + "/nothing", "--cache",
                                      cache, "--rate", "0"});
    EXPECT_EQ(r.exitCode, 1) << "a failed fetch is no success";
    EXPECT_NE(r.out.find("HTTP 500"), std::string::npos) << r.out;

    const std::vector<std::vector<std::string>> bad = {
        {"fetch", "gold", "--out", out.string()},
        {"fetch", "rates"},
        {"fetch", "rates", "--out", out.string(), "--ecb-url", "ftp://example.org/x.xml"},
        {"fetch", "weather", "--out", out.string(), "--rate", "fast"},
        {"fetch", "weather", "--out", out.string(), "--user-agent"},
        {"serve", out.string(), "--refresh", "10"},
        {"serve", out.string(), "--refresh", "5x"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), program());
        const auto b = tripora::testing::runProcess(args);
        EXPECT_EQ(b.exitCode, 2) << args[1] << " " << args[2];
        EXPECT_NE(b.err.find("usage:"), std::string::npos) << b.err;
    }
}

}  // namespace
}  // namespace tripora::content
