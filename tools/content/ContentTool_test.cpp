// The content generator's output checked against the program's own rules and tables,
// and the real tripora-content program serving it.
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/core/CTriporaDoc.h"
#include "app/online/UpdateFlow.h"
#include "app/resources/Resources.h"
#include "platform/device/ReadFile.h"
#include "platform/net/HttpFetch.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ContentServer.h"

namespace tripora::content {
namespace {

using tripora::testing::ChildProcess;
using tripora::testing::TempDir;

const CivilDate kJanuary{2027, 1, 15};  // a Friday
const CivilDate kJuly{2027, 7, 15};     // a Thursday

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) out.push_back(field);
    return out;
}

// Weather code -> latitude (degrees) of the seed cities, and the condition table's icons.
std::map<std::string, double> seedLatitudes() {
    std::map<std::string, double> out;
    const auto table = resources::longStringData(170);
    for (auto line : lines(std::string(table->substr(0, table->find('\0'))))) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = split(line, '\t');
        if (f.size() >= 6) out.emplace(f[5], std::atoi(f[4].c_str()) / 100.0);
    }
    return out;
}

struct ConditionRow {
    int icon;
    std::string text;
};
std::map<int, ConditionRow> conditionIcons() {
    std::map<int, ConditionRow> out;
    const auto table = resources::longStringData(181);
    for (const auto& line : lines(std::string(*table))) {
        const auto f = split(line, ',');
        if (f.size() >= 3) out[std::atoi(f[0].c_str())] = {std::atoi(f[1].c_str()), f[2]};
    }
    return out;
}

struct Day {
    std::string name;
    int high, low, condition;
};

std::map<std::string, std::vector<Day>> parsedFeed(const std::string& feed) {
    std::map<std::string, std::vector<Day>> out;
    auto all = lines(feed);
    for (size_t i = 1; i < all.size(); ++i) {
        const auto f = split(all[i], '|');
        std::vector<Day> days;
        for (int d = 0; d < 5; ++d) {
            days.push_back({f[1 + 4 * d], std::atoi(f[2 + 4 * d].c_str()), std::atoi(f[3 + 4 * d].c_str()),
                            std::atoi(f[4 + 4 * d].c_str())});
        }
        out[f[0]] = days;
    }
    return out;
}

TEST(ContentGenerator, TheFeedHasEverySeedCityWithPlausibleWeather) {
    const auto latitudes = seedLatitudes();
    const auto icons = conditionIcons();
    ASSERT_GT(latitudes.size(), 200u);
    const std::string january = generateFeed(kJanuary);
    EXPECT_EQ(january, generateFeed(kJanuary)) << "the same date gives the same feed";
    EXPECT_EQ(january.back(), '\n');
    const auto jan = parsedFeed(january);
    const auto jul = parsedFeed(generateFeed(kJuly));
    EXPECT_EQ(jan.size(), latitudes.size());
    const std::vector<std::string> fridayOn = {"FRI", "SAT", "SUN", "MON", "TUE"};
    for (const auto& [code, days] : jan) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(latitudes.count(code));
        for (int d = 0; d < 5; ++d) {
            EXPECT_EQ(days[d].name, fridayOn[d]);
            EXPECT_LE(days[d].low, days[d].high);
            EXPECT_GE(days[d].low, -60);
            EXPECT_LE(days[d].high, 125);
            ASSERT_TRUE(icons.count(days[d].condition)) << days[d].condition;
            const auto& c = icons.at(days[d].condition);
            EXPECT_TRUE(conditionFits(c.text, days[d].high, days[d].low))
                << c.text << " " << days[d].high << "/" << days[d].low;
            EXPECT_GE(c.icon, 1) << "a condition with a picture";
        }
        EXPECT_EQ(jul.at(code)[0].name, "THU");
        // The seasons: January is the northern winter and the southern summer.
        const double lat = latitudes.at(code);
        if (std::fabs(lat) > 90) continue;  // a seed row whose latitude is out of range
        const auto mean = [](const std::vector<Day>& ds) {
            double sum = 0;
            for (const auto& d : ds) sum += d.high + d.low;
            return sum / 10;
        };
        if (lat > 35) {
            EXPECT_LT(mean(days), mean(jul.at(code)));
        } else if (lat < -35) {
            EXPECT_GT(mean(days), mean(jul.at(code)));
        } else if (std::fabs(lat) < 15) {
            EXPECT_GT(mean(days), 60);
        }
    }
}

TEST(ContentGenerator, ConditionsFitTheTemperatures) {
    struct Case {
        const char* text;
        int high, low;
        bool fits;
    } cases[] = {
        {"Heavy Snow", 30, 20, true},        {"Heavy Snow", 50, 40, false},
        {"Freezing Rain", 40, 31, true},     {"Freezing Rain", 84, 70, false},
        {"Freezing Drizzle", 45, 35, false}, {"Light Sleet", 38, 30, true},
        {"Sunny and Hot", 95, 75, true},     {"Sunny and Hot", 60, 45, false},
        {"Flurries", 33, 25, true},          {"Hurricane", 85, 78, false},
        {"Partly Cloudy", 85, 78, true},     {"Clear and Cold", 20, 5, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conditionFits(c.text, c.high, c.low), c.fits) << c.text << " " << c.high;
}

TEST(ContentGenerator, TheFilesApplyWholeToASeededDevice) {
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    CTriporaDoc doc(store);
    doc.onNewDocument();
    WeatherStore weather(store, false);
    const uint32_t records = weather.recordCount();
    SystemTime today{2027, 1, 5, 15};
    const FeedResult f = applyForecastFeed(weather, generateFeed(kJanuary), today);
    EXPECT_TRUE(f.error.empty());
    EXPECT_EQ(static_cast<uint32_t>(f.refreshed), records) << "every forecast record";
    EXPECT_EQ(f.unknown + f.failed, 0);

    std::map<std::u16string, double> seed;
    CurrencyStore currencies(store, false);
    currencies.forEach([&](platform::RecordId, const CurrencyRecord& c) { seed[c.symbol] = c.rate; });
    const RatesResult r = applyRatesFile(currencies, generateRates(kJanuary));
    EXPECT_EQ(static_cast<size_t>(r.updated), seed.size()) << "every seeded currency";
    EXPECT_EQ(r.unknown + r.rejected, 0);
    currencies.forEach([&](platform::RecordId, const CurrencyRecord& c) {
        EXPECT_NEAR(c.rate / seed[c.symbol], 1.0, c.euroFixed ? 1e-6 : 0.021) << text::toUtf8(c.symbol);
    });
}

TEST(ContentGenerator, TheGzipFeedUnpacksToTheFeed) {
    const std::string feed = generateFeed(kJuly);
    const std::string packed = gzip(feed);
    ASSERT_GT(packed.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    std::string out(feed.size() + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(out, feed);
}

class ContentProgramTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("no_proxy", "127.0.0.1,localhost", 1); }
    std::string program() const {
        return tripora::testing::builtProgram("tools/content/tripora-content").string();
    }
    TempDir dir;
};

TEST_F(ContentProgramTest, ServesTheFolderWithTimesAndLogsUntilStopped) {
    const auto folder = dir.path() / "content";
    auto g = tripora::testing::runProcess({program(), "generate", folder.string(), "--date", "2027-01-15"});
    ASSERT_EQ(g.exitCode, 0) << g.err;
    // Put the files at known times, so the answers can be checked against them.
    const int64_t times[] = {1800000000, 1800000100, 1800000200, 1800000300, 1800000400};
    const char* files[] = {kFeedFile, kGzipFeedFile, kRatesFile, kWelcomeFile, kMessageFile};
    const char* paths[] = {"/content/tripora/weather/norvane.fcs", "/content/tripora/weather/norvane.fcs.gz",
                           "/content/tripora/currencies/currency.dat",
                           "/content/tripora/service/ppc/400/welcome.txt",
                           "/content/tripora/service/ppc/400/message.txt"};
    for (int i = 0; i < 5; ++i) {
        struct timespec ts[2] = {{times[i], 0}, {times[i], 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (folder / files[i]).c_str(), ts, 0), 0);
    }

    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ChildProcess server({program(), "serve", folder.string(), "--port", "0"});
        std::string line;
        ASSERT_TRUE(server.readLine(&line));
        const std::string prefix = "serving " + folder.string() + " at ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::string base = line.substr(prefix.size());
        ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;

        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(paths[i]);
            std::string file;
            ASSERT_EQ(platform::readFileUpTo(folder / files[i], 1 << 20, &file),
                      platform::ReadFileStatus::Ok);
            int status = 0;
            EXPECT_EQ(platform::fetchUrl(base + paths[i] + "?7", &status), file) << "the query is ignored";
            EXPECT_EQ(status, 200);
            EXPECT_EQ(platform::queryLastModified(base + paths[i] + "?"), times[i]);
            std::optional<int64_t> known = times[i];
            bool failed = true;
            EXPECT_EQ(platform::fetchIfModified(base + paths[i] + "?1", &known, &failed, &status),
                      std::nullopt);
            EXPECT_EQ(status, 304);
            EXPECT_FALSE(failed);
            known = times[i] - 1;
            EXPECT_EQ(platform::fetchIfModified(base + paths[i], &known, &failed, &status), file);
            EXPECT_EQ(known, times[i]);
            // One log line per request, in order.
            for (const char* expected : {" 200 ", " 200 ", " 304 ", " 200 "}) {
                ASSERT_TRUE(server.readLine(&line));
                EXPECT_NE(line.find(std::string("\"GET ") + paths[i]), std::string::npos) << line;
                EXPECT_NE(line.find(expected), std::string::npos) << line;
            }
        }
        int status = 0;
        EXPECT_EQ(platform::fetchUrl(base + "/content/tripora/weather/other.fcs", &status), std::nullopt);
        EXPECT_EQ(status, 404);
        ASSERT_TRUE(server.readLine(&line));
        EXPECT_NE(line.find(" 404 "), std::string::npos) << line;

        server.kill(signal);
        ASSERT_TRUE(server.readLine(&line));
        EXPECT_EQ(line.rfind("stopped", 0), 0u) << line;
        EXPECT_EQ(server.wait(), 0);
    }
}

TEST_F(ContentProgramTest, AnUpdateFromTheServedFolderRefreshesEveryForecast) {
    const auto folder = dir.path() / "content";
    ASSERT_EQ(tripora::testing::runProcess({program(), "generate", folder.string()}).exitCode, 0);
    ChildProcess server({program(), "serve", folder.string(), "--port", "0"});
    std::string line;
    ASSERT_TRUE(server.readLine(&line));
    const std::string base = line.substr(line.rfind(' ') + 1);

    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    CTriporaDoc doc(store);
    doc.onNewDocument();
    UpdateSettings settings;
    settings.content = ContentLocation::make(base, kDefaultMirrorHost, kDefaultWebHost, nullptr);
    settings.notifyToday = false;
    UpdateOutcome outcome;
    ASSERT_TRUE(downloadForecast(doc, settings, &outcome));
    EXPECT_EQ(static_cast<uint32_t>(outcome.changed), WeatherStore(store, false).recordCount());
    const auto welcome = takePendingMessage(doc);
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->title, u"Welcome to Tripora");
    ASSERT_TRUE(downloadRates(doc, settings, &outcome));
    EXPECT_EQ(outcome.changed, 162);
    server.kill(SIGTERM);
    EXPECT_EQ(server.wait(), 0);
}

// make run's script, as `make run` starts it without a display: the program runs with a
// content server of its own, which is gone when the program has ended.
TEST_F(ContentProgramTest, TheRunScriptServesContentWhileTheProgramRuns) {
    const std::string build = tripora::testing::builtProgram("").string();
    const auto r = tripora::testing::runProcess(
        {std::string(TRIPORA_SOURCE_DIR) + "/scripts/run-tripora", build},
        {"TRIPORA_DEVICE=" + (dir.path() / "device").string(),
         "TRIPORA_RUN_OUTPUT=" + (dir.path() / "run").string(), "DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string said = "Content server at ";
    const auto at = r.out.find(said);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string base =
        r.out.substr(at + said.size(), r.out.find(' ', at + said.size()) - at - said.size());
    ASSERT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "run/content" / kFeedFile));
    for (const char* picture : {"desktop-settings.png", "desktop-settings-proxy.png"}) {
        EXPECT_GT(std::filesystem::file_size(dir.path() / "run/screenshots" / picture), 0u) << picture;
    }
    std::string log;
    platform::readFileUpTo(dir.path() / "run/content-server.log", 1 << 20, &log);
    EXPECT_EQ(log.rfind("serving ", 0), 0u) << log;
    EXPECT_NE(log.find("\nstopped"), std::string::npos) << "stopped cleanly with the program:\n" << log;
    int status = -7;
    EXPECT_EQ(platform::fetchUrl(base + "/content/tripora/weather/norvane.fcs", &status), std::nullopt);
    EXPECT_EQ(status, 0) << "nothing answers there any more";
}

TEST_F(ContentProgramTest, BadInputIsAClearError) {
    const auto missing = (dir.path() / "nowhere").string();
    std::ofstream(dir.path() / "plain") << "x";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"serve", missing}, "no content folder '" + missing + "'"},
        {{"serve", (dir.path() / "plain").string()}, "it is not a folder"},
        {{"serve", dir.path().string(), "--port", "http"}, "not a port number"},
        {{"serve", dir.path().string(), "--port", "70000"}, "not a port number"},
        {{"generate", dir.path().string(), "--date", "2027-02-30"}, "not a date"},
        {{"publish", dir.path().string()}, "unknown command 'publish'"},
        {{"serve"}, "no folder given"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), program());
        const auto r = tripora::testing::runProcess(args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "nothing made";
}

}  // namespace
}  // namespace tripora::content
