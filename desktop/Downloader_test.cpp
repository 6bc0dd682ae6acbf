// The downloader against a real registry hive and a real HTTP server on the loopback,
// which plays the content server, a proxy and a hostile server in turn.
#include "desktop/Downloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "desktop/GzipTestData.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"

namespace tripora::desktop {
namespace {

using namespace std::chrono_literals;
using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;
using testdata::gzipped;
using tripora::testing::LocalHttpServer;

// The lines end in CRLF and are compared byte for byte with what the fetch returns.
const std::string kRates = "EUR,Euro,1.0000\r\nUSD,US Dollar,1.0870\r\n";
const std::string kFeed =
    "1001,03,04,05,06,07,55,60,58,61,57,72,75,70,74,73\r\n"
    "1002,11,12,13,14,15,40,41,42,43,44,50,51,52,53,54\r\n";
// Routes are the paths without the trailing "?" of kRatesPath and kForecastPath, since the query
// is not part of the matched path.
constexpr char kRatesFile[] = "/content/tripora/currencies/currency.dat";
constexpr char kFeedFile[] = "/content/tripora/weather/norvane.fcs.gz";

// Short limits, so that a server that stalls ends the fetch within a few seconds.
platform::FetchLimits shortLimits() {
    // The /slow routes send one byte a second, below 100 bytes a second, so such a fetch ends
    // after about one second of low speed.
    platform::FetchLimits limits;
    limits.connectTimeoutMs = 5000;
    limits.lowSpeedBytesPerSecond = 100;
    limits.lowSpeedSeconds = 1;
    limits.totalTimeoutSeconds = 30;
    return limits;
}

class DownloaderTest : public ::testing::Test {
protected:
    // Both spellings of each proxy variable are cleared, and the loopback goes in no_proxy, so a
    // proxy from the machine's environment cannot take the requests meant for the local server.
    void SetUp() override {
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("https_proxy");
        unsetenv("HTTPS_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        std::string error;
        // Each test opens a new hive file in its own temporary folder, so no registry value
        // carries over between tests.
        hive = platform::RegistryHive::open(dir.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Partners\\P1", &device), RegStatus::Ok);
        // A fixed clock; tests move it with addSeconds.
        now = SystemTime::civil(2026, 12, 13, 9, 30);
    }

    // The lambdas capture this and read deviceKnown, now and online at each call, so a test can
    // change them after construction; the fixture must outlive the downloader.
    Downloader makeDownloader() {
        Downloader d(
            [this](RegKey* key) {
                if (!deviceKnown) return false;
                *key = device;
                return true;
            },
            [this] { return now; }, [this] { return online; });
        d.setFetchLimits(shortLimits());
        return d;
    }
    Downloader downloaderOn(const std::string& base) {
        Downloader d = makeDownloader();
        std::string error;
        // With an empty base the mirror hosts end in .invalid, a reserved name that never
        // resolves, so such a URL is reachable only through a proxy.
        auto location = ContentLocation::make(base, "mirror%d.invalid", kDefaultWebHost, &error);
        EXPECT_TRUE(location) << error;
        if (location) d.setContentLocation(*location);
        return d;
    }
    // createSubkey opens the key when it already exists; on failure the test fails and an unopened
    // key is returned.
    RegKey settingsKey() {
        RegKey key;
        EXPECT_EQ(device.createSubkey(kSettingsSubkey, &key), RegStatus::Ok);
        return key;
    }
    // LastUpdate is stored as the binary form of SystemTime.
    void setLastUpdate(const SystemTime& t) {
        const auto bytes = t.toBytes();
        ASSERT_EQ(settingsKey().setBinary(u"LastUpdate", {bytes.begin(), bytes.end()}), RegStatus::Ok);
    }

    tripora::testing::TempDir dir;
    std::shared_ptr<platform::RegistryHive> hive;
    RegKey device;
    bool deviceKnown = true;
    bool online = true;
    SystemTime now;
};

// --- When an update is due ---------------------------------------------------------

TEST_F(DownloaderTest, ThePeriodRuleDecidesAndMovesTheLastUpdateTime) {
    constexpr int64_t kMinute = 60, kHour = 3600;
    enum Last { Absent, Short, Zero, Ago };
    // due is the result of isUpdateDue; moved says whether the in-memory last-update time became
    // now, which happens whenever the period rule says due, even offline.
    const struct {
        const char* what;
        uint32_t period;
        Last last;
        int64_t ago;  // seconds before now (negative: after now)
        bool isOnline;
        bool due;
        bool moved;
    } cases[] = {
        {"12 h period, 11 h 59 min ago", 1, Ago, 11 * kHour + 59 * kMinute, true, false, false},
        {"12 h period, 12 h ago", 1, Ago, 12 * kHour, true, true, true},
        {"24 h period, 23 h 59 min ago", 0, Ago, 23 * kHour + 59 * kMinute, true, false, false},
        {"24 h period, 24 h ago", 0, Ago, 24 * kHour, true, true, true},
        {"6 h period, 5 h 59 min ago", 2, Ago, 5 * kHour + 59 * kMinute, true, false, false},
        {"6 h period, 6 h ago", 2, Ago, 6 * kHour, true, true, true},
        {"every synchronisation, a minute ago", 3, Ago, kMinute, true, true, true},
        {"every synchronisation, offline", 3, Ago, kMinute, false, false, true},
        {"an unknown period counts as 24 h", 7, Ago, 23 * kHour, true, false, false},
        {"LastUpdate absent", 1, Absent, 0, true, true, true},
        {"LastUpdate of 15 bytes", 1, Short, 0, true, true, true},
        {"LastUpdate all zero", 1, Zero, 0, true, true, true},
        {"absent and offline: not due, but the time moves", 1, Absent, 0, false, false, true},
        {"clock set back: last update an hour ahead", 2, Ago, -kHour, true, false, false},
        {"clock set back by a day, 6 h period", 2, Ago, -24 * kHour, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hive->deleteKey(RegRoot::LocalMachine, u"Software\\Partners\\P1\\Services");
        RegKey key = settingsKey();
        ASSERT_EQ(key.setDword(u"UpdatePeriod", c.period), RegStatus::Ok);
        // A negative ago puts the last update after now, as when the clock was set back.
        const SystemTime last = now.addSeconds(-c.ago);
        switch (c.last) {
            case Absent:
                break;
            case Short: {
                const auto bytes = last.toBytes();
                // One byte short of a full record, so the value is not a valid time and counts as
                // absent.
                ASSERT_EQ(key.setBinary(u"LastUpdate", {bytes.begin(), bytes.end() - 1}), RegStatus::Ok);
                break;
            }
            case Zero:
                setLastUpdate(SystemTime{});
                break;
            case Ago:
                setLastUpdate(last);
                break;
        }
        online = c.isOnline;
        Downloader d = makeDownloader();
        EXPECT_EQ(d.isUpdateDue(), c.due);
        if (c.moved) {
            EXPECT_EQ(d.settings().lastUpdate, now);
        } else {
            EXPECT_EQ(d.settings().lastUpdate, last);
        }
        // The registry keeps its "LastUpdate": only the store saves it.
        ProviderSettings stored;
        ASSERT_TRUE(loadProviderSettings(device, &stored));
        // Only the Ago cases wrote a readable time; absent, short and zero values all read back as
        // the zero time.
        EXPECT_EQ(stored.lastUpdate, c.last == Ago ? last : SystemTime{});
    }
}

TEST_F(DownloaderTest, WithoutSettingsAFirstConnectionIsDue) {
    // No settings key yet: it is created, nothing is read, the defaults say due.
    Downloader d = makeDownloader();
    EXPECT_TRUE(d.isUpdateDue());
    EXPECT_EQ(d.settings().lastUpdate, now);
    RegKey key;
    EXPECT_EQ(device.openSubkey(kSettingsSubkey, &key), RegStatus::Ok);
    // No device key: the in-memory settings decide; just updated, so not due again.
    deviceKnown = false;
    d.settings().updatePeriod = kUpdateEvery6Hours;
    // One hour later with a 6-hour period: 1 h is below 6 h, so not due; switching to every
    // synchronisation makes it due at once.
    now = now.addSeconds(3600);
    EXPECT_FALSE(d.isUpdateDue());
    d.settings().updatePeriod = kUpdateAtEverySync;
    EXPECT_TRUE(d.isUpdateDue());
}

TEST(InternetConnection, AnyOfTheThreeTestsMakesThePcOnline) {
    const struct {
        const char* what;
        std::string address;
        bool interfaceUp;
        std::optional<std::string> base;
        bool online;
    } cases[] = {
        {"only 127.0.0.1, no interface, no content base", "127.0.0.1", false, std::nullopt, false},
        {"no address at all", "", false, std::nullopt, false},
        {"a host name on 127.0.1.1", "127.0.1.1", false, std::nullopt, true},
        {"a host name on the network", "192.168.1.20", false, std::nullopt, true},
        {"an interface up with a network address", "127.0.0.1", true, std::nullopt, true},
        {"content served on 127.0.0.1", "127.0.0.1", false, "http://127.0.0.1:8080", true},
        {"content served on 127.3.4.5", "", false, "http://127.3.4.5", true},
        {"content served on localhost", "", false, "http://LocalHost:1/base", true},
        {"content served on ::1", "", false, "http://[::1]:8080", true},
        {"content on another host", "127.0.0.1", false, "http://content.example.com", false},
        {"an unusable content base", "127.0.0.1", false, "ftp://127.0.0.1", false},
        {"a user part naming the loopback", "", false, "http://127.0.0.1@content.example.com", false},
    };
    for (const auto& c : cases) {
        // Each case replaces the three probes, so no real interface or environment variable is
        // read.
        OnlineProbes probes{[&] { return c.address; }, [&] { return c.interfaceUp; }, [&] { return c.base; }};
        EXPECT_EQ(hasInternetConnection(probes), c.online) << c.what;
    }
}

TEST(InternetConnection, HostLookUpsGiveTheLastIpv4Address) {
    // A literal IPv4 address comes back as it is, and an empty name gives an empty text.
    EXPECT_EQ(lastAddressOfHost("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(lastAddressOfHost("10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(lastAddressOfHost(""), "");
}

TEST_F(DownloaderTest, OfflineNothingIsDueAndNothingIsFetched) {
    online = false;
    LocalHttpServer server;
    server.start();
    Downloader d = downloaderOn(server.base());
    // isUpdateDue never fetches, and offline it is not due, so the server sees no request.
    EXPECT_FALSE(d.isUpdateDue());
    EXPECT_EQ(server.requestCount(), 0u);
}

// --- Fetching ----------------------------------------------------------------------

class FetchTest : public DownloaderTest {
protected:
    void SetUp() override {
        DownloaderTest::SetUp();
        auto& s = server.server();
        // The handlers answer only these exact paths; any other path goes unanswered.
        s.Get(kRatesFile,
              [](const httplib::Request&, httplib::Response& res) { res.set_content(kRates, "text/plain"); });
        s.Get(kFeedFile, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(gzipped(kFeed), "application/gzip");
        });
        server.start();
    }
    LocalHttpServer server;
};

TEST_F(FetchTest, RatesAndForecastArriveWithTheirExactBytes) {
    Downloader d = downloaderOn(server.base());
    const auto rates = d.fetchRates();
    ASSERT_TRUE(rates);
    EXPECT_EQ(*rates, kRates);
    const auto feed = d.fetchForecast();
    ASSERT_TRUE(feed);
    EXPECT_EQ(*feed, kFeed);
    // The feed is checked to hold exactly the sent bytes; strlen equal to the size shows that no
    // NUL comes earlier.
    EXPECT_EQ(feed->c_str()[feed->size()], '\0');
    EXPECT_EQ(std::strlen(feed->c_str()), kFeed.size()) << "exactly the bytes, then one NUL";
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, kRatesFile);
    EXPECT_EQ(seen[1].path, kFeedFile);
    for (const auto& r : seen) {
        // values lists every User-Agent header, so this also checks that exactly one was sent.
        EXPECT_EQ(r.values("User-Agent"), std::vector<std::string>{"ZAVER 4.0"});
        EXPECT_EQ(r.method, "GET");
    }
}

TEST_F(FetchTest, TheContentBaseOfTheEnvironmentIsHonoured) {
    // No content location is set, so urlOnMirror reads the variable on each fetch.
    setenv(kContentBaseVariable, server.base().c_str(), 1);
    Downloader d = makeDownloader();
    EXPECT_EQ(d.fetchRates(), kRates);
    setenv(kContentBaseVariable, "ftp://127.0.0.1", 1);
    EXPECT_EQ(d.fetchRates(), std::nullopt) << "an unusable base is never passed over";
    unsetenv(kContentBaseVariable);
    // The ftp base made no request, so the count stays at the first fetch's one.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(FetchTest, FetchToBufferKeepsTheBodyWithANulAndRefusesWhatIsNotHttp) {
    // The buffer is filled with 'z' so that a missing NUL would show as trailing letters in the
    // string built from it.
    std::vector<char> buffer(100, 'z');
    int status = 0;
    // Preset to a non-zero time to show that an answer without Last-Modified resets it.
    SystemTime modified = SystemTime::civil(2020, 1, 1);
    EXPECT_EQ(fetchToBuffer(buffer.data(), buffer.size(), server.base() + kRatesFile + "?", {}, &modified,
                            kDesktopUserAgent, shortLimits(), &status),
              kRates.size());
    EXPECT_EQ(std::string(buffer.data()), kRates);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(modified, SystemTime{}) << "no Last-Modified in the answer";
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    // An ftp URL, a file URL, a host:port without scheme, a gopher URL and an empty text, each
    // refused before any request is sent.
    for (const auto& url : {"ftp://" + hostPort + kRatesFile, std::string("file:///etc/hostname"),
                            hostPort + kRatesFile, std::string("gopher://") + hostPort, std::string()}) {
        EXPECT_EQ(fetchToBuffer(buffer.data(), buffer.size(), url, {}, nullptr, kDesktopUserAgent), 0u)
            << url;
    }
    EXPECT_EQ(server.requestCount(), 1u) << "no request for a URL that is not http or https";
}

// The local server as an HTTP proxy: it asks for credentials first (407) and then
// answers every request with the rates, whatever host it names.
class ProxyTest : public DownloaderTest {
protected:
    void SetUp() override {
        DownloaderTest::SetUp();
        // The ".*" route matches any target, including the absolute URLs that a client sends to a
        // proxy.
        server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // The first demands407 requests without credentials get 407, and each one lowers the
            // count.
            if (demands407 > 0 && !req.has_header("Proxy-Authorization")) {
                --demands407;
                res.status = 407;
                res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
                return;
            }
            // Refuses even requests that carry credentials, so no number of sends succeeds.
            if (alwaysDeny) {
                res.status = 407;
                res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
                return;
            }
            res.set_content(kRates, "text/plain");
        });
        server.start();
        // The settings point the proxy at this server, with authentication on and a domain.
        RegKey key = settingsKey();
        key.setDword(u"UseProxy", 1);
        key.setString(u"ProxyHost", u"127.0.0.1");
        key.setString(u"ProxyPort", text::fromUtf8(std::to_string(server.port())));
        key.setDword(u"ProxyAuthentication", 1);
        key.setString(u"ProxyUserName", u"alice");
        key.setString(u"ProxyPassword", u"s3cret");
        key.setString(u"ProxyDomain", u"CORP");
    }
    // Loads the settings as a connection does, then fetches the rates.
    std::optional<std::string> fetchRatesOnce() {
        // An empty base gives .invalid mirror hosts, so the request can arrive only through the
        // proxy.
        Downloader d = downloaderOn("");
        // Called only to load the settings from the registry; its answer is not used.
        d.isUpdateDue();
        auto rates = d.fetchRates();
        mirror = d.lastMirror();
        return rates;
    }
    // RFC 7617's Basic credentials: "Basic " and the base64 form (RFC 4648) of the text.
    static std::string basic(const std::string& credentials) {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out = "Basic ";
        // Each group of up to three bytes becomes 24 bits, with missing bytes as zero. The group
        // is read as four 6-bit indices, highest first, at shifts 18, 12, 6 and 0.
        for (size_t i = 0; i < credentials.size(); i += 3) {
            uint32_t group = 0;
            const size_t n = std::min<size_t>(3, credentials.size() - i);
            for (size_t k = 0; k < 3; ++k) {
                group = (group << 8) | (k < n ? static_cast<unsigned char>(credentials[i + k]) : 0);
            }
            // With n bytes present, n + 1 characters are real and the rest are '='. One byte gives
            // two characters and "==", and two bytes give three characters and "=".
            for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
        return out;
    }

    LocalHttpServer server;
    // Atomic because the handler runs on the server's thread while the test sets it.
    std::atomic<int> demands407{1};
    std::atomic<bool> alwaysDeny{false};
    int mirror = -1;
};

TEST_F(ProxyTest, A407ThenA200DeliversTheBodyWithDomainBackslashUser) {
    EXPECT_EQ(fetchRatesOnce(), kRates);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_GE(mirror, 0);
    ASSERT_LE(mirror, 9);
    const std::string host = "mirror" + std::to_string(mirror) + ".invalid";
    // A proxy request names the full mirror URL, with the mirror host in Host.
    EXPECT_EQ(seen[0].path, "http://" + host + kRatesFile) << "the proxy is asked for the mirror's URL";
    EXPECT_EQ(seen[0].values("Host"), std::vector<std::string>{host});
    EXPECT_TRUE(seen[0].values("Proxy-Authorization").empty()) << "no credentials before they are asked for";
    // The second send carries the domain, a backslash, the user name, a colon and the password in
    // Basic form.
    EXPECT_EQ(seen[1].values("Proxy-Authorization"), std::vector<std::string>{basic("CORP\\alice:s3cret")});
}

TEST_F(ProxyTest, CredentialsFollowTheDomainAndTheAuthenticationBox) {
    const struct {
        const char* what;
        std::u16string domain;
        uint32_t authentication;
        std::vector<std::string> sent;
        bool delivered;
    } cases[] = {
        {"a domain", u"CORP", 1, {basic("CORP\\alice:s3cret")}, true},
        {"no domain: the user name alone", u"", 1, {basic("alice:s3cret")}, true},
        {"authentication unticked: no credentials, three sends", u"CORP", 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegKey key = settingsKey();
        key.setString(u"ProxyDomain", c.domain);
        key.setDword(u"ProxyAuthentication", c.authentication);
        const size_t before = server.requestCount();
        // Three demands: with credentials the second send passes, giving two requests; without
        // them all three sends get 407.
        demands407 = 3;
        EXPECT_EQ(fetchRatesOnce().has_value(), c.delivered);
        const auto seen = server.requests();
        EXPECT_EQ(seen.size() - before, c.delivered ? 2u : 3u);
        // Only the last request is checked, which is the one that carried credentials, if any were
        // sent.
        EXPECT_EQ(seen.back().values("Proxy-Authorization"), c.sent);
    }
}

TEST_F(ProxyTest, Three407AnswersDeliverNothing) {
    alwaysDeny = true;
    EXPECT_EQ(fetchRatesOnce(), std::nullopt);
    // Each of the three sends is refused, and no fourth is made.
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(ProxyTest, UseProxyOffLeavesTheProxyToTheEnvironment) {
    RegKey key = settingsKey();
    key.setDword(u"UseProxy", 0);
    // No proxy in the environment: the mirror host does not exist, nothing arrives.
    unsetenv("no_proxy");
    EXPECT_EQ(fetchRatesOnce(), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0u);
    // The environment's proxy is this server.
    setenv("http_proxy", server.base().c_str(), 1);
    // With UseProxy 0, requestOptions adds no credentials, so a 407 could not be answered; the
    // server is told to demand none.
    demands407 = 0;
    EXPECT_EQ(fetchRatesOnce(), kRates);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "http://mirror" + std::to_string(mirror) + ".invalid" + kRatesFile);
    // Switched on, the settings' proxy wins over the environment's (here a closed port).
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    key.setDword(u"UseProxy", 1);
    EXPECT_EQ(fetchRatesOnce(), kRates);
    EXPECT_EQ(server.requestCount(), 2u);
    unsetenv("http_proxy");
}

TEST_F(ProxyTest, AProxySwitchedOnButUnusableFailsWithoutGoingRoundIt) {
    const struct {
        const char* what;
        std::u16string host, port;
    } cases[] = {
        {"no host", u"", u"8080"},
        {"a port beyond 65535", u"127.0.0.1", u"99999"},
        {"port 0", u"127.0.0.1", u"0"},
        {"letters in the port", u"127.0.0.1", u"80a"},
        {"a space in the host", u"127.0.0 .1", u"8080"},
    };
    // The content itself would be reachable directly.
    LocalHttpServer content;
    content.server().Get(kRatesFile, [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kRates, "text/plain");
    });
    content.start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegKey key = settingsKey();
        key.setString(u"ProxyHost", c.host);
        key.setString(u"ProxyPort", c.port);
        Downloader d = downloaderOn(content.base());
        d.isUpdateDue();
        EXPECT_EQ(d.fetchRates(), std::nullopt);
    }
    // The content server was reachable directly, yet it got no request, so an unusable proxy is
    // never bypassed.
    EXPECT_EQ(content.requestCount(), 0u);
    EXPECT_EQ(server.requestCount(), 0u);
}

// --- A hostile server ----------------------------------------------------------------

class HostileServerTest : public DownloaderTest {
protected:
    void SetUp() override {
        DownloaderTest::SetUp();
        auto& s = server.server();
        // Announces a whole file, sends half of it and closes the connection.
        s.Get("/reset" + std::string(kRatesFile), [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes but sends only the rates text, then returns false, which ends
            // the connection mid-body.
            res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                return sink.write(kRates.data(), kRates.size());
            });
        });
        s.Get("/reset" + std::string(kFeedFile), [](const httplib::Request&, httplib::Response& res) {
            const std::string packed = gzipped(kFeed);
            res.set_content_provider(packed.size() + 100, "application/gzip",
                                     [packed](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The same for the feed: the gzip data is complete, but
                                         // 100 announced bytes never come.
                                         if (offset > 0) return false;
                                         return sink.write(packed.data(), packed.size());
                                     });
        });
        // One byte a second, for ever.
        const auto dribble = [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                // Chunked with no length; the loop goes on until pause or write fails, and the
                // low-speed limit ends the fetch on the client side.
                return sink.write("1", 1) && server.pause(1s);
            });
        };
        s.Get("/slow" + std::string(kRatesFile), dribble);
        s.Get("/slow" + std::string(kFeedFile), dribble);
        // A body that does not fit the buffer with its NUL, with and without its length.
        const auto big = [](const httplib::Request&, httplib::Response& res) {
            // Exactly kDownloadBufferBytes, one byte more than the buffer holds with its NUL, sent
            // with a Content-Length.
            res.set_content(std::string(kDownloadBufferBytes, '7'), "text/plain");
        };
        s.Get("/big" + std::string(kRatesFile), big);
        s.Get("/big" + std::string(kFeedFile), big);
        const auto bigChunked = [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                // 16 KiB pieces up to 64 MiB with no length, so the body cap must stop the
                // transfer while it streams rather than after it.
                if (offset >= (64u << 20)) {
                    sink.done();
                    return true;
                }
                static const std::string piece(16 << 10, '7');
                return sink.write(piece.data(), piece.size());
            });
        };
        s.Get("/bigchunked" + std::string(kRatesFile), bigChunked);
        s.Get("/bigchunked" + std::string(kFeedFile), bigChunked);
        // The largest body that fits: one byte less than the buffer.
        s.Get("/fits" + std::string(kRatesFile), [](const httplib::Request&, httplib::Response& res) {
            // 64999 bytes: the largest body that fits with its NUL.
            res.set_content(std::string(kDownloadBufferBytes - 1, '7'), "text/plain");
        });
        const auto unauthorized = [this](const httplib::Request&, httplib::Response& res) {
            // Counts every send, to check the three-send limit for a 401.
            ++asked401;
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"content\"");
        };
        s.Get("/401" + std::string(kRatesFile), unauthorized);
        s.Get("/401" + std::string(kFeedFile), unauthorized);
        s.Get("/badgzip" + std::string(kFeedFile), [](const httplib::Request&, httplib::Response& res) {
            std::string damaged = gzipped(kFeed);
            // Flipping one bit inside the trailer's CRC32 leaves the stream readable but failing
            // its check.
            damaged[damaged.size() - 6] ^= 0x40;  // the CRC
            res.set_content(damaged, "application/gzip");
        });
        s.Get("/notgzip" + std::string(kFeedFile),
              [](const httplib::Request&, httplib::Response& res) { res.set_content(kFeed, "text/plain"); });
        s.Get("/bomb" + std::string(kFeedFile), [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(bomb, "application/gzip");
        });
        // 60 MiB of one letter compresses to less than the buffer (asserted below), so the
        // download succeeds and only gunzip's decompression cap can refuse it.
        bomb = gzipped(std::string(60u << 20, 'A'));
        server.start();
    }

    LocalHttpServer server;
    std::atomic<int> asked401{0};
    std::string bomb;
};

TEST_F(HostileServerTest, EveryAttackEndsWithNothingReturned) {
    ASSERT_LT(bomb.size(), kDownloadBufferBytes);
    const struct {
        const char* base;
        bool rates, forecast;  // what is asked for
    } cases[] = {
        {"/reset", true, true},      {"/slow", true, true},  {"/big", true, true},
        {"/bigchunked", true, true}, {"/401", true, true},   {"/badgzip", false, true},
        {"/notgzip", false, true},   {"/bomb", false, true},
    };
    // Peak resident memory is read before the cases, so the 64 MiB stream and the 60 MiB expansion
    // must each be stopped without being held whole.
    const long before = tripora::testing::peakResidentKb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        Downloader d = downloaderOn(server.base() + c.base);
        if (c.rates) {
            EXPECT_EQ(d.fetchRates(), std::nullopt);
        }
        if (c.forecast) {
            EXPECT_EQ(d.fetchForecast(), std::nullopt);
        }
    }
    // Three sends for the rates and three for the forecast in the /401 case.
    EXPECT_EQ(asked401.load(), 6) << "three sends for each of the two files";
    EXPECT_LT(tripora::testing::peakResidentKb() - before, 32 * 1024)
        << "peak memory grew by more than 32 MB";
    // The same server's largest file that fits still arrives whole.
    Downloader d = downloaderOn(server.base() + "/fits");
    const auto rates = d.fetchRates();
    ASSERT_TRUE(rates);
    // 64999 bytes arrive whole, so the cap is exactly the buffer size minus one.
    EXPECT_EQ(rates->size(), kDownloadBufferBytes - 1);
}

}  // namespace
}  // namespace tripora::desktop
