// Hostile object-store files: a sound store (currencies, forecasts, a database with two
// sort properties) is changed by the input, through SQL on its metadata rows and record
// rows and by raw bytes written over its pages, then opened and used as the programs use
// it. Opening either refuses the file or gives a store whose every walk ends, whose
// every failed read says why, and on which merging rates and feeds never crashes.
//
// Input: a list of changes, each a byte naming the change and then its operands:
//   0 row col kind value  set column `col` of os_databases row `row` (kind: integer,
//                         text, blob or null; the value length-prefixed)
//   1 row col kind value  the same for os_records (columns id, db, k1, k2, props)
//   2 kind value...       add an os_databases row (ten values)
//   3 kind value...       add an os_records row (five values)
//   4 offset len bytes    write bytes over the file, at offset * 16
//   5 n                   one of a few changes to the schema itself
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"

namespace {

using namespace tripora;
using namespace tripora::platform;

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::vector<uint8_t> bytes() {
        const size_t n = std::min<size_t>(byte(), m_size - std::min(m_pos, m_size));
        std::vector<uint8_t> out(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return out;
    }
    int64_t integer() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | byte();
        // Small numbers matter most (counts, kinds, ids): most inputs give them.
        return (v >> 63) ? static_cast<int64_t>(v) : static_cast<int64_t>(v % 300) - 20;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void bindValue(sqlite3_stmt* q, int index, Input& in) {
    switch (in.byte() % 4) {
        case 0:
            sqlite3_bind_int64(q, index, in.integer());
            break;
        case 1: {
            const auto b = in.bytes();
            sqlite3_bind_text(q, index, reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        case 2: {
            const auto b = in.bytes();
            sqlite3_bind_blob(q, index, b.empty() ? "" : static_cast<const void*>(b.data()),
                              static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(q, index);
            break;
    }
}

void run(sqlite3* db, const std::string& sql, Input& in, int values) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return;
    for (int i = 1; i <= values; ++i) bindValue(q, i, in);
    sqlite3_step(q);
    sqlite3_finalize(q);
}

const char* const kDatabaseColumns[] = {"id",   "name",    "type",   "nsort", "s1kind",
                                        "s1id", "s1flags", "s2kind", "s2id",  "s2flags"};
const char* const kRecordColumns[] = {"id", "db", "k1", "k2", "props"};
const char* const kSchemaChanges[] = {
    "CREATE TRIGGER t AFTER UPDATE ON os_records BEGIN DELETE FROM os_records; END",
    "CREATE VIEW v AS SELECT 1",
    "DROP INDEX os_records_k1",
    "CREATE TABLE extra(x)",
    "CREATE INDEX os_records_props ON os_records(props)",
};

// The sound store every input starts from, made once.
struct Base {
    tripora::testing::TempDir dir;
    std::filesystem::path file = dir.path() / "base.db";
    Base() {
        auto store = ObjectStore::open(file, nullptr);
        CurrencyStore currencies(store);
        currencies.add({u"USD", u"United States, Dollar", 0.9213, false, u""});
        currencies.add({u"EUR", u"Euroland, Euro", 1, true, u""});
        WeatherStore weather(store);
        WeatherRecord w;
        w.setCityCode(u"USNY0996");
        weather.add(w);
        store->create(u"TpCity", 101, {{PropKind::String, 201, 0}, {PropKind::String, 202, 0}});
        Database cities;
        cities.open(store, u"TpCity");
        for (const char16_t* name : {u"Zurich", u"Auckland", u"Lima"}) {
            Record r;
            r.set(201, std::u16string(name));
            r.set(202, std::u16string(u"Somewhere"));
            r.set(203, uint16_t{4});
            cities.write(r, WriteMode::Add);
        }
    }
};

// Walks a database in its order and checks what a walk must give.
void walk(const std::shared_ptr<ObjectStore>& store, const DatabaseInfo& info, const SortSpec* sort) {
    Database db;
    if (!db.open(store, info.name, sort)) return;
    const uint32_t count = db.recordCount();
    uint32_t steps = 0;
    Record r;
    for (RecordId id = db.seekToIndex(0); id != kNoRecord; id = db.seekNext()) {
        if (id > kLastRecordId) std::abort();                        // a reserved id handed out
        if (++steps > count + 1) std::abort();                       // a walk that does not end
        if (!db.readCurrent(r) && db.error().empty()) std::abort();  // a failed read that does not say why
        if (!db.error().empty()) break;
    }
    Record added;
    added.set(201, std::u16string(u"New"));
    db.write(added, WriteMode::Add);
    if (db.seekToIndex(0) != kNoRecord && db.readCurrent(r)) db.write(r, WriteMode::Replace);
    db.seekValueFirst({201, std::u16string(u"Lima")});
    db.seekValueNext({201, std::u16string(u"Lima")});
    db.deleteRecord();
}

}  // namespace

// Files on a memory file system where there is one: syncing them to a disk would make
// each input take tens of milliseconds.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Base base;
    static tripora::testing::TempDir work;
    const auto file = work.path() / "objectstore.db";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    std::filesystem::copy_file(base.file, file);

    Input in(data, size);
    std::vector<std::pair<size_t, std::vector<uint8_t>>> overwrites;
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
        for (int changes = 0; !in.empty() && changes < 16; ++changes) {
            switch (in.byte() % 6) {
                case 0: {
                    const int row = in.byte() % 4 + 1;
                    const char* col = kDatabaseColumns[in.byte() % 10];
                    run(db,
                        std::string("UPDATE os_databases SET ") + col +
                            " = ?1 WHERE rowid = " + std::to_string(row),
                        in, 1);
                    break;
                }
                case 1: {
                    const int row = in.byte() % 8 + 1;
                    const char* col = kRecordColumns[in.byte() % 5];
                    run(db,
                        std::string("UPDATE os_records SET ") + col +
                            " = ?1 WHERE rowid = (SELECT rowid FROM "
                            "os_records ORDER BY rowid LIMIT 1 OFFSET " +
                            std::to_string(row - 1) + ")",
                        in, 1);
                    break;
                }
                case 2:
                    run(db, "INSERT INTO os_databases VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", in,
                        10);
                    break;
                case 3:
                    run(db, "INSERT INTO os_records VALUES(?1, ?2, ?3, ?4, ?5)", in, 5);
                    break;
                case 4: {
                    const size_t high = in.byte();
                    const size_t low = in.byte() >> 4;
                    overwrites.emplace_back((high << 4 | low) * 16, in.bytes());
                    break;
                }
                default:
                    sqlite3_exec(db, kSchemaChanges[in.byte() % 5], nullptr, nullptr, nullptr);
                    break;
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    if (!overwrites.empty()) {
        const int fd = ::open(file.c_str(), O_WRONLY);
        for (const auto& [offset, bytes] : overwrites) {
            if (pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) < 0) break;
        }
        ::close(fd);
    }

    // A reader is told of damage and leaves the file; a writer gets a usable store.
    for (const auto onDamage : {ObjectStore::OnDamage::Report, ObjectStore::OnDamage::MoveAside}) {
        std::string error;
        bool damaged = false;
        auto store = ObjectStore::open(file, &error, onDamage, &damaged);
        if (!store) {
            if (error.empty()) std::abort();
            if (onDamage == ObjectStore::OnDamage::Report && !std::filesystem::exists(file)) std::abort();
            continue;
        }
        if (damaged) std::abort();
        bool listed = false;
        const auto infos = store->databases(&listed);
        for (const auto& info : infos) {
            if (info.sorts.size() > 2) std::abort();
            walk(store, info, nullptr);
            for (const auto& sort : info.sorts) walk(store, info, &sort);
        }
        CurrencyStore currencies(store, false);
        const RatesResult rates = applyRatesFile(currencies, "USD,1.25\nEUR,2\nXXX,3\n");
        if (!rates.error.empty() && rates.updated != 0) std::abort();
        WeatherStore weather(store, false);
        applyForecastFeed(weather, "h\nUSNY0996|MON|1|2|3|TUE|1|2|3|WED|1|2|3|THU|1|2|3|FRI|1|2|3|\n",
                          SystemTime::fromSeconds(1799755200));
    }
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            std::filesystem::remove(entry.path());
    }
    return 0;
}
