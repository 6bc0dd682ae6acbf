// Applying a 10 000-line feed and a 10 000-line rates file, against raw SQLite batch
// updates of the same records in one transaction; and applying 1 000 000 lines of junk,
// against the same count of good lines as the floor: junk must cost no more per line.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"

namespace {

using namespace tripora;
constexpr int kRecords = 10000;

std::string code(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "ABCD%04d", i);
    return buf;
}
std::string symbol(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%c%c%c", 'A' + i / 676 % 26, 'A' + i / 26 % 26, 'A' + i % 26, 'A' + i / 17576);
    return buf;
}

struct Fixture {
    tripora::testing::TempDir dir;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::open(dir.path() / "o.db", nullptr);
    std::string feed = "header\n";
    std::string rates;
    sqlite3* raw = nullptr;
    Fixture() {
        WeatherStore weather(store);
        CurrencyStore currencies(store);
        platform::ObjectStore::Transaction tx(*store);
        for (int i = 0; i < kRecords; ++i) {
            WeatherRecord w;
            const std::string c = code(i);
            w.setCityCode(std::u16string(c.begin(), c.end()));
            weather.add(w);
            const std::string s = symbol(i);
            currencies.add({std::u16string(s.begin(), s.end()), u"Somewhere, Money", 1.5, false, u""});
            feed += code(i) + "|MON|40|30|1|TUE|41|31|2|WED|42|32|3|THU|43|33|4|FRI|44|34|5|\n";
            rates += s + "," + std::to_string(1 + i % 100) + ".25\r\n";
        }
        tx.commit();
        sqlite3_open((dir.path() / "raw.db").c_str(), &raw);
        sqlite3_exec(raw,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE weather(id INTEGER PRIMARY KEY, code TEXT, date BLOB, c BLOB, l BLOB, h BLOB);"
                     "CREATE INDEX weather_code ON weather(code);"
                     "CREATE TABLE currency(id INTEGER PRIMARY KEY, symbol TEXT, name TEXT, rate REAL, fixed INT, tag TEXT);"
                     "CREATE INDEX currency_symbol ON currency(symbol);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            const std::string sql = "INSERT INTO weather VALUES(NULL, '" + code(i) +
                                    "', zeroblob(16), zeroblob(10), zeroblob(10), zeroblob(10));"
                                    "INSERT INTO currency VALUES(NULL, '" + symbol(i) + "', 'Somewhere, Money', 1.5, 0, '');";
            sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
};

constexpr int kManyLines = 1000000;

// Lines that name nothing: empty, without a separator, an overlong code, an unknown code,
// a short line. Each kind once in every five lines.
std::string junkRates() {
    const std::string kinds[] = {"", "no comma in this line", std::string(200, 'Q') + ",1.5", "ZZZZ,2.5",
                                 "\r"};
    std::string out;
    for (int i = 0; i < kManyLines; ++i) out += kinds[i % 5] + "\n";
    return out;
}
std::string goodRates() {
    std::string out;
    for (int i = 0; i < kManyLines; ++i)
        out += symbol(i % kRecords) + "," + std::to_string(1 + i % 100) + ".25\r\n";
    return out;
}
std::string junkFeed() {
    const std::string kinds[] = {
        "", "no separator in this line", std::string(200, 'Q') + "|MON|1|1|1|TUE|1|1|1|",
        "ZZZZ9999|MON|40|30|1|TUE|41|31|2|WED|42|32|3|THU|43|33|4|FRI|44|34|5|", "ABCD0001|MON|40|30"};
    std::string out = "header\n";
    for (int i = 0; i < kManyLines; ++i) out += kinds[i % 5] + "\n";
    return out;
}
std::string goodFeed() {
    std::string out = "header\n";
    for (int i = 0; i < kManyLines; ++i) {
        out += code(i % kRecords) + "|MON|40|30|1|TUE|41|31|2|WED|42|32|3|THU|43|33|4|FRI|44|34|5|\n";
    }
    return out;
}

Fixture& fixture() {
    static Fixture f;
    return f;
}

SystemTime aTuesday() { return SystemTime::fromSeconds(1799755200); }  // 2027-01-12

void BM_ApplyFeed10000(benchmark::State& state) {
    auto& f = fixture();
    WeatherStore weather(f.store, false);
    for (auto _ : state) {
        const FeedResult r = applyForecastFeed(weather, f.feed, aTuesday());
        if (r.refreshed != kRecords) {
            state.SkipWithError("feed not applied");
        }
    }
}
BENCHMARK(BM_ApplyFeed10000)->Unit(benchmark::kMillisecond);

void BM_RawWeatherUpdate10000(benchmark::State& state) {
    auto& f = fixture();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(f.raw, "UPDATE weather SET date = ?2, c = ?3, l = ?4, h = ?5 WHERE code = ?1", -1, &s, nullptr);
    const std::vector<uint8_t> date(16, 1), arr(10, 2);
    for (auto _ : state) {
        sqlite3_exec(f.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            const std::string c = code(i);
            sqlite3_bind_text(s, 1, c.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 2, date.data(), 16, SQLITE_STATIC);
            for (int k = 3; k <= 5; ++k) sqlite3_bind_blob(s, k, arr.data(), 10, SQLITE_STATIC);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_RawWeatherUpdate10000)->Unit(benchmark::kMillisecond);

void BM_ApplyRates10000(benchmark::State& state) {
    auto& f = fixture();
    CurrencyStore currencies(f.store, false);
    for (auto _ : state) {
        const RatesResult r = applyRatesFile(currencies, f.rates);
        if (r.updated != kRecords) state.SkipWithError("rates not applied");
    }
}
BENCHMARK(BM_ApplyRates10000)->Unit(benchmark::kMillisecond);

void BM_RawRateUpdate10000(benchmark::State& state) {
    auto& f = fixture();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(f.raw, "UPDATE currency SET rate = ?2 WHERE symbol = ?1", -1, &s, nullptr);
    for (auto _ : state) {
        sqlite3_exec(f.raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            const std::string sym = symbol(i);
            sqlite3_bind_text(s, 1, sym.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 2, 1 + i % 100 + 0.25);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_RawRateUpdate10000)->Unit(benchmark::kMillisecond);

void BM_ApplyRatesJunk1M(benchmark::State& state) {
    auto& f = fixture();
    CurrencyStore currencies(f.store, false);
    const std::string file = junkRates();
    for (auto _ : state) {
        const RatesResult r = applyRatesFile(currencies, file);
        if (r.updated != 0) state.SkipWithError("junk applied");
    }
    state.SetItemsProcessed(state.iterations() * kManyLines);
}
BENCHMARK(BM_ApplyRatesJunk1M)->Unit(benchmark::kMillisecond);

void BM_ApplyRatesGood1M(benchmark::State& state) {
    auto& f = fixture();
    CurrencyStore currencies(f.store, false);
    const std::string file = goodRates();
    for (auto _ : state) {
        const RatesResult r = applyRatesFile(currencies, file);
        if (r.updated != kManyLines) state.SkipWithError("rates not applied");
    }
    state.SetItemsProcessed(state.iterations() * kManyLines);
}
BENCHMARK(BM_ApplyRatesGood1M)->Unit(benchmark::kMillisecond);

void BM_ApplyFeedJunk1M(benchmark::State& state) {
    auto& f = fixture();
    WeatherStore weather(f.store, false);
    const std::string feed = junkFeed();
    for (auto _ : state) {
        const FeedResult r = applyForecastFeed(weather, feed, aTuesday());
        if (r.refreshed != 0) state.SkipWithError("junk applied");
    }
    state.SetItemsProcessed(state.iterations() * kManyLines);
}
BENCHMARK(BM_ApplyFeedJunk1M)->Unit(benchmark::kMillisecond);

void BM_ApplyFeedGood1M(benchmark::State& state) {
    auto& f = fixture();
    WeatherStore weather(f.store, false);
    const std::string feed = goodFeed();
    for (auto _ : state) {
        const FeedResult r = applyForecastFeed(weather, feed, aTuesday());
        if (r.refreshed != kManyLines) state.SkipWithError("feed not applied");
    }
    state.SetItemsProcessed(state.iterations() * kManyLines);
}
BENCHMARK(BM_ApplyFeedGood1M)->Unit(benchmark::kMillisecond);

}  // namespace
