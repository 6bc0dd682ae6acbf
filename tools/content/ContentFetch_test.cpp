// The fetches from the public sources against real local HTTP servers that answer with
// documents in the sources' formats: the rates and forecasts written, what is sent, and
// that no failure ever replaces good content.
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/core/CTriporaDoc.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/time/TimeZoneService.h"
#include "shared/CurrencyStore.h"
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

}  // namespace
}  // namespace tripora::content
