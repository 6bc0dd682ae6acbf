// First start: seeding every store against raw SQLite inserts of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "app/core/CTriporaDoc.h"
#include "app/core/TextTableReader.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"

namespace {

using namespace tripora;

void BM_FirstStartSeeding(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<tripora::testing::ScopedDevice>();
        // Opening the device's files is not seeding: the raw side opens its file untimed too.
        auto store = platform::ObjectStore::device();
        auto hive = platform::RegistryHive::device();
        state.ResumeTiming();
        CTriporaDoc doc(store);
        doc.onNewDocument();
        state.PauseTiming();
        store.reset();
        hive.reset();
        device.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstStartSeeding)->Unit(benchmark::kMillisecond);

// The rows of a table as narrow text fields.
std::vector<std::vector<std::string>> tableRows(unsigned id, char16_t separator) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    auto reader = TextTableReader::forTable(id, separator);
    readTable(reader, [&](int, const std::u16string& f) { row.push_back(tripora::text::toUtf8(f)); }, [&] {
        rows.push_back(row);
        row.clear();
    });
    return rows;
}

void BM_RawInsertOfTheSameRows(benchmark::State& state) {
    const auto cities = tableRows(170, u'\t');
    const auto currencies = tableRows(162, u'\t');
    const auto categories = tableRows(265, u',');
    const auto items = tableRows(264, u'\t');
    for (auto _ : state) {
        state.PauseTiming();
        tripora::testing::TempDir dir;
        sqlite3* db = nullptr;
        sqlite3_open((dir.path() / "raw.db").c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE city(id INTEGER PRIMARY KEY, name TEXT, country TEXT, tz INT, lon INT, lat INT, "
                     "x INT, y INT, code TEXT); CREATE INDEX city_name ON city(name); CREATE INDEX city_c ON city(country);"
                     "CREATE TABLE weather(id INTEGER PRIMARY KEY, code TEXT, date BLOB, c BLOB, l BLOB, h BLOB);"
                     "CREATE INDEX weather_code ON weather(code);"
                     "CREATE TABLE currency(id INTEGER PRIMARY KEY, symbol TEXT, name TEXT, rate REAL, fixed INT, tag TEXT);"
                     "CREATE INDEX currency_symbol ON currency(symbol);"
                     "CREATE TABLE category(id INTEGER PRIMARY KEY, name TEXT, active INT);"
                     "CREATE INDEX category_name ON category(name);"
                     "CREATE TABLE item(id INTEGER PRIMARY KEY, cat INT, r1 INT, mine INT, packed INT, r2 INT, "
                     "text TEXT, r3 TEXT); CREATE INDEX item_text ON item(text COLLATE NOCASE);",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        auto run = [&](const char* sql, const std::vector<std::vector<std::string>>& rows) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            for (const auto& r : rows) {
                for (size_t i = 0; i < r.size(); ++i) sqlite3_bind_text(s, static_cast<int>(i + 1), r[i].c_str(), -1, SQLITE_STATIC);
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
        };
        run("INSERT INTO city VALUES(NULL, ?1, ?2, ?3, ?4, ?5, 0, 0, ?6)", cities);
        run("INSERT INTO weather VALUES(NULL, ?6, zeroblob(16), zeroblob(10), zeroblob(10), zeroblob(10))", cities);
        run("INSERT INTO currency VALUES(NULL, ?1, ?4, ?3, ?2, '')", currencies);
        run("INSERT INTO category VALUES(NULL, ?1, 1)", categories);
        run("INSERT INTO item VALUES(NULL, ?1, 0, 0, 0, 0, ?2, '')", items);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawInsertOfTheSameRows)->Unit(benchmark::kMillisecond);

}  // namespace
