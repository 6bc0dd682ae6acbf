// The object store against raw SQLite on the same rows: a value seek plus record read
// in a 10 000-record database, and 10 000 adds in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"

namespace {

using namespace tripora::platform;

constexpr int kRecords = 10000;
const SortSpec kByName{PropKind::String, 201, 0};
const SortSpec kByCountry{PropKind::String, 202, 0};

std::string cityName(int i) { return "City number " + std::to_string(i * 7919 % kRecords); }

Record cityRecord(int i) {
    Record r;
    r.set(201, tripora::text::fromUtf8(cityName(i)));
    r.set(202, std::u16string(u"Country ") + static_cast<char16_t>(u'A' + i % 26));
    r.set(203, static_cast<uint16_t>(i % 300));
    r.set(204, static_cast<int16_t>(i % 36000 - 18000));
    r.set(205, static_cast<int16_t>(i % 18000 - 9000));
    r.set(206, static_cast<int16_t>(i % 240));
    r.set(207, static_cast<int16_t>(i % 137));
    r.set(208, std::u16string(u"ABCD0001"));
    return r;
}

const char* const kRawTable =
    "CREATE TABLE %s(id INTEGER PRIMARY KEY, name TEXT, country TEXT, tz INTEGER, lon INTEGER, lat INTEGER, "
    "mapx INTEGER, mapy INTEGER, code TEXT);"
    "CREATE INDEX %s_name ON %s(name); CREATE INDEX %s_country ON %s(country);";

void createRawTable(sqlite3* db, const std::string& name) {
    char sql[512];
    std::snprintf(sql, sizeof sql, kRawTable, name.c_str(), name.c_str(), name.c_str(), name.c_str(), name.c_str());
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void insertRaw(sqlite3* db, const std::string& table) {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES(NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)").c_str(), -1,
                       &ins, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRecords; ++i) {
        const std::string name = cityName(i);
        const std::string country = std::string("Country ") + static_cast<char>('A' + i % 26);
        sqlite3_bind_text(ins, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, country.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 3, i % 300);
        sqlite3_bind_int(ins, 4, i % 36000 - 18000);
        sqlite3_bind_int(ins, 5, i % 18000 - 9000);
        sqlite3_bind_int(ins, 6, i % 240);
        sqlite3_bind_int(ins, 7, i % 137);
        sqlite3_bind_text(ins, 8, "ABCD0001", -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
}

sqlite3* openRaw(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return db;
}

struct Fixture {
    tripora::testing::TempDir dir;
    std::shared_ptr<ObjectStore> store;
    sqlite3* raw = nullptr;
    int created = 0;
    Fixture() {
        std::string error;
        store = ObjectStore::open(dir.path() / "objectstore.db", &error);
        store->create(u"Seek", 101, {kByName, kByCountry});
        Database db;
        db.open(store, u"Seek");
        ObjectStore::Transaction tx(*store);
        for (int i = 0; i < kRecords; ++i) db.write(cityRecord(i), WriteMode::Add);
        tx.commit();
        raw = openRaw(dir.path() / "raw.db");
        createRawTable(raw, "seek");
        insertRaw(raw, "seek");
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StoreSeekValueAndRead(benchmark::State& state) {
    auto& f = fixture();
    Database db;
    db.open(f.store, u"Seek", &kByName);
    Record record;
    int i = 0;
    for (auto _ : state) {
        const Property name{201, tripora::text::fromUtf8(cityName(i++ % kRecords))};
        if (db.seekValueFirst(name) == kNoRecord || !db.readCurrent(record)) state.SkipWithError("not found");
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_StoreSeekValueAndRead);

void BM_RawIndexedLookup(benchmark::State& state) {
    auto& f = fixture();
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(f.raw, "SELECT * FROM seek WHERE name = ?1", -1, &q, nullptr);
    int i = 0;
    for (auto _ : state) {
        const std::string name = cityName(i++ % kRecords);
        sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("not found");
        int64_t sum = 0;
        for (int c = 0; c < 9; ++c) sum += sqlite3_column_bytes(q, c) + sqlite3_column_int(q, c);
        benchmark::DoNotOptimize(sum);
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
}
BENCHMARK(BM_RawIndexedLookup);

void BM_StoreAdd10000InOneTransaction(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const auto name = tripora::text::fromUtf8("Add" + std::to_string(f.created++));
        f.store->create(name, 101, {kByName, kByCountry});
        Database db;
        db.open(f.store, name);
        state.ResumeTiming();
        ObjectStore::Transaction tx(*f.store);
        for (int i = 0; i < kRecords; ++i) db.write(cityRecord(i), WriteMode::Add);
        tx.commit();
    }
}
BENCHMARK(BM_StoreAdd10000InOneTransaction)->Unit(benchmark::kMillisecond);

void BM_RawInsert10000InOneTransaction(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string table = "add" + std::to_string(f.created++);
        createRawTable(f.raw, table);
        state.ResumeTiming();
        insertRaw(f.raw, table);
    }
}
BENCHMARK(BM_RawInsert10000InOneTransaction)->Unit(benchmark::kMillisecond);

}  // namespace
