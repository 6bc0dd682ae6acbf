// The update's document operations against a real HTTP server on the loopback, on a
// seeded device whose clock is pinned (zone 90, Greenwich time all year, so the device's
// local time is the pinned UTC).
#include "app/online/UpdateFlow.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "app/core/CTriporaDoc.h"
#include "shared/SettingsKey.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/time/DeviceClock.h"
#include "shared/CurrencyStore.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

using tripora::testing::LocalHttpServer;

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1804766400;        // 2027-03-11 12:00:00, a Thursday
constexpr int64_t kMessageTime = 1803000000;  // when the server's message file last changed
constexpr char16_t kAppKey[] = u"Software\\Norvane\\Tripora\\Application";
constexpr char16_t kCurrencyKey[] = u"Software\\Norvane\\Tripora\\Currency";

// The content server's files, as a test sets them.
struct Content {
    std::mutex mutex;
    int feedStatus = 200;
    std::string feed;
    int ratesStatus = 200;
    std::string rates;
    std::optional<std::string> welcome;  // nothing: 404
    std::string message;
    int64_t messageTime = kMessageTime;
};

std::optional<int64_t> recordSeconds(std::u16string_view key, std::u16string_view name) {
    uint8_t bytes[16] = {};
    uint32_t size = sizeof bytes;
    if (!SettingsKey(std::u16string(key)).readBytes(name, bytes, &size, nullptr) || size != 16)
        return std::nullopt;
    return SystemTime::fromBytes(bytes).toSeconds();
}

// Every record of a database, as text, for comparing a whole store before and after.
std::string dumpDatabase(const std::shared_ptr<platform::ObjectStore>& store, std::u16string_view name) {
    platform::Database db;
    if (!db.open(store, name)) return "(none)";
    std::string out;
    platform::Record record;
    for (auto id = db.seekToIndex(0); id != platform::kNoRecord; id = db.seekNext()) {
        db.readCurrent(record);
        out += std::to_string(id) + ":";
        for (const auto& p : record.properties()) {
            out += std::to_string(p.id) + "=";
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::u16string>) {
                        out += text::toUtf8(v);
                    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                        for (uint8_t b : v) out += std::to_string(b) + ".";
                    } else {
                        out += std::to_string(v);
                    }
                },
                p.value);
            out += ";";
        }
        out += "\n";
    }
    return out;
}

// Everything an update may touch: both stores and the three time stamps.
std::string snapshot(const std::shared_ptr<platform::ObjectStore>& store) {
    std::string s = dumpDatabase(store, kWeatherDatabase) + dumpDatabase(store, kCurrencyDatabase);
    for (auto [key, name] :
         {std::pair{kCurrencyKey, u"Last_Update"}, {kAppKey, u"Smsnc"}, {kAppKey, u"Smsflm"}}) {
        const auto v = recordSeconds(key, name);
        s += v ? std::to_string(*v) : "-";
        s += "\n";
    }
    return s;
}

class UpdateFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        store = platform::ObjectStore::device();
        ASSERT_TRUE(store);
        doc = std::make_unique<CTriporaDoc>(store);
        doc->onNewDocument();
        ASSERT_TRUE(platform::DeviceClock(platform::deviceDirectory(), clock).setZoneIndex(90));

        auto& s = server.server();
        s.Get("/content/tripora/weather/norvane.fcs",
              [this](const httplib::Request&, httplib::Response& res) {
                  std::lock_guard lock(content.mutex);
                  res.status = content.feedStatus;
                  res.set_content(content.feed, "text/plain");
              });
        s.Get("/content/tripora/currencies/currency.dat",
              [this](const httplib::Request&, httplib::Response& res) {
                  std::lock_guard lock(content.mutex);
                  res.status = content.ratesStatus;
                  res.set_content(content.rates, "text/plain");
              });
        s.Get("/content/tripora/service/ppc/400/welcome.txt",
              [this](const httplib::Request&, httplib::Response& res) {
                  std::lock_guard lock(content.mutex);
                  if (!content.welcome) {
                      res.status = 404;
                      return;
                  }
                  res.set_content(*content.welcome, "text/plain");
              });
        s.Get("/content/tripora/service/ppc/400/message.txt",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(content.mutex);
                  const auto since = platform::parseHttpDate(req.get_header_value("If-Modified-Since"));
                  res.set_header("Last-Modified", platform::httpDate(content.messageTime));
                  if (since && *since >= content.messageTime) {
                      res.status = 304;
                      return;
                  }
                  res.set_content(content.message, "text/plain");
              });
        server.start();
        settings.content = ContentLocation::make(server.base(), kDefaultMirrorHost, kDefaultWebHost, nullptr);
        settings.clock = clock;
    }

    // Requests for the service texts so far.
    size_t serviceRequests() const {
        size_t n = 0;
        for (const auto& r : server.requests()) n += r.path.find("/service/") != std::string::npos;
        return n;
    }

    // A feed line for a code: day 1 named `day1`, temperatures from `base`.
    static std::string feedLine(const std::string& code, const char* day1, int base) {
        std::string line = code + "|" + day1;
        for (int d = 0; d < 5; ++d) {
            if (d > 0) line += "|MON";
            line += "|" + std::to_string(base + d) + "|" + std::to_string(base - 10 + d) + "|" +
                    std::to_string(d + 1);
        }
        return line + "|\n";
    }

    std::vector<std::string> weatherCodes(size_t count) {
        std::vector<std::string> codes;
        platform::Database db;
        EXPECT_TRUE(db.open(store, kWeatherDatabase));
        platform::Record record;
        for (auto id = db.seekToIndex(0); id != platform::kNoRecord && codes.size() < count;
             id = db.seekNext()) {
            WeatherRecord w;
            db.readCurrent(record);
            w.fromRecord(record);
            codes.push_back(text::narrowLatin1(w.cityCode()));
        }
        return codes;
    }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store;
    std::unique_ptr<CTriporaDoc> doc;
    std::shared_ptr<platform::FixedUtcSource> clock =
        std::make_shared<platform::FixedUtcSource>(kStart * 1000);
    LocalHttpServer server;
    Content content;
    UpdateSettings settings;
};

TEST_F(UpdateFlowTest, AForecastUpdateRefreshesTheRecordsOfTheFeedsCities) {
    const auto codes = weatherCodes(3);
    ASSERT_EQ(codes.size(), 3u);
    content.feed = "header line\n" + feedLine(codes[0], "THU", 70) + feedLine("NOSUCH01", "THU", 50) +
                   feedLine(codes[2], "WED", 40);
    UpdateOutcome outcome;
    EXPECT_TRUE(downloadForecast(*doc, settings, &outcome));
    EXPECT_TRUE(outcome.fetched);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.changed, 2);
    EXPECT_EQ(outcome.unknown, 1);

    WeatherStore weather(store, false);
    const auto first = weather.find(text::widenLatin1(codes[0]));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->forecastDate(), SystemTime::fromSeconds(kStart - 12 * 3600));  // today, 00:00
    EXPECT_EQ(first->high(0), 70);
    EXPECT_EQ(first->low(4), 64);
    EXPECT_EQ(first->condition(2), 3);
    const auto third = weather.find(text::widenLatin1(codes[2]));
    EXPECT_EQ(third->forecastDate(),
              SystemTime::fromSeconds(kStart - 12 * 3600 - kDay));  // day 1 was yesterday
    EXPECT_EQ(third->high(0), 40);
    const auto untouched = weather.find(text::widenLatin1(codes[1]));
    EXPECT_FALSE(untouched->forecastDate().isValid());

    const auto seen = server.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].path, "/content/tripora/weather/norvane.fcs");
}

TEST_F(UpdateFlowTest, ARatesUpdateMergesTheFileAndStampsOnlyWhenAsked) {
    content.rates = "USD,1.25\r\nusd,9\r\nXXX,2.0\r\nJPY,\r\n";
    UpdateOutcome outcome;
    EXPECT_TRUE(downloadRates(*doc, settings, &outcome));
    EXPECT_EQ(outcome.changed, 1);
    CurrencyStore currencies(store, false);
    EXPECT_EQ(currencies.read(currencies.findBySymbol(u"USD"))->rate, 1.25);
    EXPECT_EQ(currencies.read(currencies.findBySymbol(u"JPY"))->rate, 115.28);
    EXPECT_EQ(recordSeconds(kCurrencyKey, u"Last_Update"), std::nullopt);
    writeRatesUpdateTime(settings);
    EXPECT_EQ(recordSeconds(kCurrencyKey, u"Last_Update"), kStart);
}

TEST(UpdateFlowOnAFreshDevice, ARatesUpdateNeverCreatesTheCurrencyStore) {
    // An empty TpCurrency made by an update would keep the first start from seeding it.
    tripora::testing::ScopedDevice device;
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    LocalHttpServer server;
    server.server().Get(
        "/content/tripora/currencies/currency.dat",
        [](const httplib::Request&, httplib::Response& res) { res.set_content("USD,1.25\n", "text/plain"); });
    server.start();
    auto store = platform::ObjectStore::device();
    CTriporaDoc doc(store);
    UpdateSettings settings;
    settings.content = ContentLocation::make(server.base(), kDefaultMirrorHost, kDefaultWebHost, nullptr);
    UpdateOutcome outcome;
    downloadRates(doc, settings, &outcome);
    EXPECT_TRUE(outcome.fetched);
    EXPECT_FALSE(store->exists(kCurrencyDatabase));
    doc.onNewDocument();
    EXPECT_EQ(doc.seeded().currencies, 162);
}

TEST_F(UpdateFlowTest, AMalformedFeedIsAppliedAsFarAsItGoes) {
    const auto codes = weatherCodes(2);
    content.feed =
        "header\n" + feedLine(codes[0], "WED", 60) + codes[1] + "|WED|1|2|3|THU|4|\n\x01\x02junk|||\n";
    UpdateOutcome outcome;
    EXPECT_TRUE(downloadForecast(*doc, settings, &outcome));
    EXPECT_EQ(outcome.changed, 1);
    WeatherStore weather(store, false);
    EXPECT_EQ(weather.find(text::widenLatin1(codes[0]))->high(0), 60);
    EXPECT_FALSE(weather.find(text::widenLatin1(codes[1]))->forecastDate().isValid());
}

TEST_F(UpdateFlowTest, AFailedUpdateLeavesEveryStoreAndTimeStampAsTheyWere) {
    const auto codes = weatherCodes(1);
    content.feed = "header\n" + feedLine(codes[0], "WED", 60);
    content.rates = "USD,1.25\n";
    // A first rates update, so that there is a "Last_Update" to keep.
    ASSERT_TRUE(downloadRates(*doc, settings));
    writeRatesUpdateTime(settings);
    clock->advance(kDay * 1000);
    const std::string before = snapshot(store);

    struct Case {
        const char* what;
        std::function<void(UpdateSettings&)> breakIt;
    } cases[] = {
        {"files missing on the server",
         [this](UpdateSettings&) {
             std::lock_guard lock(content.mutex);
             content.feedStatus = content.ratesStatus = 404;
         }},
        {"no server",
         [](UpdateSettings& s) {
             s.content = ContentLocation::make("http://127.0.0.1:1", "h", "h", nullptr);
         }},
        {"an unusable content location",
         [](UpdateSettings& s) {
             s.content.reset();
             s.contentError = "the content base is unusable";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateSettings broken = settings;
        c.breakIt(broken);
        // The service check is not due (the first update set it ten days ahead), so
        // nothing but the file is asked for.
        UpdateOutcome outcome;
        EXPECT_FALSE(downloadForecast(*doc, broken, &outcome));
        EXPECT_FALSE(outcome.fetched);
        EXPECT_FALSE(downloadRates(*doc, broken, &outcome));
        EXPECT_TRUE(snapshot(store) == before);
    }
    EXPECT_EQ(settings.content->mirrorUrl(3, kFeedPath), server.base() + kFeedPath);
}

TEST_F(UpdateFlowTest, AFileThatBreaksOffIsNotApplied) {
    // A server that breaks off the rates file inside a rate.
    LocalHttpServer breaking;
    breaking.server().Get(
        "/content/tripora/currencies/currency.dat", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                const std::string part = "USD,1.25\nGBP,0.9";  // cut inside a rate
                return sink.write(part.data(), part.size());
            });
        });
    breaking.start();
    UpdateSettings s = settings;
    s.content = ContentLocation::make(breaking.base(), "h", "h", nullptr);
    // No service check due, so only the file is asked for.
    const auto later = SystemTime::fromSeconds(kStart + 5 * kDay).toBytes();
    SettingsKey(kAppKey).writeBytes(u"Smsnc", later.data(), 16);
    const std::string before = snapshot(store);
    UpdateOutcome outcome;
    EXPECT_FALSE(downloadRates(*doc, s, &outcome));
    EXPECT_EQ(outcome.status, 200);
    EXPECT_FALSE(outcome.fetched);
    EXPECT_TRUE(snapshot(store) == before);
}

TEST_F(UpdateFlowTest, AFileTheStoreRefusesIsAFailedUpdate) {
    const auto codes = weatherCodes(1);
    content.feed = "header\n" + feedLine(codes[0], "THU", 60);
    content.rates = "USD,1.25\n";
    const auto later = SystemTime::fromSeconds(kStart + 5 * kDay).toBytes();
    SettingsKey(kAppKey).writeBytes(u"Smsnc", later.data(), 16);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(store->file().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(
            raw,
            "CREATE TRIGGER refuse BEFORE UPDATE ON os_records BEGIN SELECT RAISE(ABORT, 'refused'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    const std::string before = snapshot(store);
    UpdateOutcome outcome;
    EXPECT_FALSE(downloadRates(*doc, settings, &outcome));
    EXPECT_TRUE(outcome.fetched);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_FALSE(downloadForecast(*doc, settings, &outcome));
    EXPECT_TRUE(outcome.fetched);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(snapshot(store) == before);
    sqlite3_exec(raw, "DROP TRIGGER refuse", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_TRUE(downloadRates(*doc, settings));
}

TEST_F(UpdateFlowTest, ServiceMessagesComeAtMostEveryTenDays) {
    content.feed = "header\n";
    content.welcome = "Welcome|Thanks for using Tripora.\r\nEnjoy your trip.";
    content.message = "News|A new version is out.";

    // First update ever, welcome text on the server: it is shown; the next check is ten
    // days away; the message file's time is kept, so that message never counts as new.
    ASSERT_TRUE(downloadForecast(*doc, settings));
    auto shown = takePendingMessage(*doc);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, u"Welcome");
    EXPECT_EQ(shown->body, u"Thanks for using Tripora.\nEnjoy your trip.");
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), kStart + 10 * kDay);
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsflm"), kMessageTime);
    EXPECT_FALSE(takePendingMessage(*doc)) << "taken once";

    // 3 days later: no service request, nothing pending.
    clock->set((kStart + 3 * kDay) * 1000);
    size_t asked = serviceRequests();
    doc->setPendingMessage(std::string("left over|x"));
    ASSERT_TRUE(downloadForecast(*doc, settings));
    EXPECT_EQ(serviceRequests(), asked);
    EXPECT_FALSE(doc->hasPendingMessage());
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), kStart + 10 * kDay);

    // 11 days later, message unchanged (304): nothing shown, next check ten days on.
    clock->set((kStart + 11 * kDay) * 1000);
    asked = serviceRequests();
    ASSERT_TRUE(downloadRates(*doc, settings));
    EXPECT_EQ(serviceRequests(), asked + 1);
    EXPECT_EQ(server.requests().back().values("If-Modified-Since"),
              std::vector<std::string>{platform::httpDate(kMessageTime)});
    EXPECT_FALSE(takePendingMessage(*doc));
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), kStart + 21 * kDay);

    // The clock set back a month: "Smsnc" comes back to ten days from now, no request.
    const int64_t backThen = kStart - 30 * kDay;
    clock->set(backThen * 1000);
    asked = serviceRequests();
    ASSERT_TRUE(downloadForecast(*doc, settings));
    EXPECT_EQ(serviceRequests(), asked);
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), backThen + 10 * kDay);
    EXPECT_FALSE(takePendingMessage(*doc));

    // Ten days on from there, the message changed: it is shown, and its time kept.
    clock->set((backThen + 10 * kDay) * 1000);
    {
        std::lock_guard lock(content.mutex);
        content.messageTime = kMessageTime + 5 * kDay;
    }
    ASSERT_TRUE(downloadForecast(*doc, settings));
    shown = takePendingMessage(*doc);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, u"News");
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsflm"), kMessageTime + 5 * kDay);
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), backThen + 20 * kDay);
}

TEST_F(UpdateFlowTest, AFirstCheckWithoutWelcomeTextShowsNothingAndWaitsTenDays) {
    content.feed = "header\n";
    content.welcome.reset();
    ASSERT_TRUE(downloadForecast(*doc, settings));
    EXPECT_FALSE(takePendingMessage(*doc));
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), kStart + 10 * kDay);
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsflm"), kMessageTime);
}

TEST_F(UpdateFlowTest, AFailedServiceCheckLeavesThePendingMessageAndTheNextCheck) {
    // Due (set to now), but the server is gone: nothing changes, the message waits.
    const auto due = SystemTime::fromSeconds(kStart).toBytes();
    SettingsKey(kAppKey).writeBytes(u"Smsnc", due.data(), 16);
    SettingsKey(kAppKey).writeBytes(u"Smsflm", due.data(), 16);
    doc->setPendingMessage(std::string("Kept|still here"));
    UpdateSettings gone = settings;
    gone.content = ContentLocation::make("http://127.0.0.1:1", "h", "h", nullptr);
    serviceMessageStep(*doc, gone);
    EXPECT_EQ(recordSeconds(kAppKey, u"Smsnc"), kStart);
    EXPECT_EQ(takePendingMessage(*doc)->title, u"Kept");
}

TEST(ServiceMessageTest, SplitsTitleAndBody) {
    struct Case {
        std::string_view text;
        std::u16string title, body;
    } cases[] = {
        {"Title|Body", u"Title", u"Body"},
        {"Only a title", u"Only a title", u""},
        {"T|line 1\nline 2\r\nline 3", u"T", u"line 1\nline 2\nline 3"},  // line feeds are line breaks
        {"A|B|C", u"A", u"B|C"},                                          // only the first bar splits
        {"|", u"", u""},
        {"Caf\xe9 \xb0|x", u"Caf\u00e9 \u00b0", u"x"},      // single bytes widened
        {std::string_view("T|B\0hidden", 10), u"T", u"B"},  // the text ends at its NUL
    };
    for (const auto& c : cases) {
        const ServiceMessage m = splitServiceMessage(c.text);
        EXPECT_EQ(m.title, c.title) << c.text;
        EXPECT_EQ(m.body, c.body) << c.text;
    }
}

TEST(ServiceMessageTest, ThePendingMessageIsHandedOverOnceAcrossThreads) {
    tripora::testing::ScopedDevice device;
    CTriporaDoc doc(nullptr);
    for (const char* empty : {"", "|"}) {
        doc.setPendingMessage(std::string(empty));
        EXPECT_FALSE(takePendingMessage(doc)) << "nothing to show";
        EXPECT_FALSE(doc.hasPendingMessage()) << "yet taken";
    }
    std::atomic<int> taken{0};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) doc.setPendingMessage("T|" + std::to_string(i));
    });
    for (int i = 0; i < 1000; ++i) taken += takePendingMessage(doc).has_value();
    worker.join();
    taken += takePendingMessage(doc).has_value();
    EXPECT_GE(taken.load(), 1);
    EXPECT_FALSE(doc.hasPendingMessage());
}

}  // namespace
}  // namespace tripora
