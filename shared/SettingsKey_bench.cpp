// A settings read against a raw prepared SQLite point query on the same hive file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>

#include "platform/testing/TestSupport.h"
#include "shared/SettingsKey.h"

namespace {

using tripora::SettingsKey;

struct Fixture {
    tripora::testing::ScopedDevice device;
    SettingsKey key{u"Software\\Norvane\\Tripora\\Options"};
    Fixture() { key.writeNumber(u"Temperature", 1); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SettingsKeyReadNumber(benchmark::State& state) {
    auto& f = fixture();
    int32_t value = 0;
    for (auto _ : state) {
        f.key.readNumber(u"Temperature", &value, 0);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_SettingsKeyReadNumber);

void BM_RawSqlitePointQuery(benchmark::State& state) {
    auto& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open((f.device.path() / "registry.db").c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM reg_values WHERE key = ?1 AND fold = ?2", -1, &stmt, nullptr);
    sqlite3_int64 keyId = 0;
    {
        sqlite3_stmt* k = nullptr;
        sqlite3_prepare_v2(
            db,
            "SELECT id FROM reg_keys WHERE path = 'hkey_local_machine\\software\\norvane\\tripora\\options'",
            -1, &k, nullptr);
        if (sqlite3_step(k) == SQLITE_ROW) keyId = sqlite3_column_int64(k, 0);
        sqlite3_finalize(k);
    }
    int32_t value = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, keyId);
        sqlite3_bind_text(stmt, 2, "temperature", -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) std::memcpy(&value, sqlite3_column_blob(stmt, 0), 4);
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(value);
    }
    if (value != 1) state.SkipWithError("raw query did not find the value");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqlitePointQuery);

}  // namespace
