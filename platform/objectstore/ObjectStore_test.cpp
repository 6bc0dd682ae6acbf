#include "platform/objectstore/ObjectStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"

namespace tripora::platform {
namespace {

const SortSpec kByName{PropKind::String, 201, 0};
const SortSpec kByCountry{PropKind::String, 202, 0};

Record city(std::u16string name, std::u16string country) {
    Record r;
    r.set(201, std::move(name));
    r.set(202, std::move(country));
    return r;
}

class ObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        store = ObjectStore::open(dir.path() / "objectstore.db", &error);
        ASSERT_TRUE(store) << error;
    }
    // Names in the order the open database's seeks visit them.
    std::vector<std::u16string> walk(Database& db, uint16_t prop = 201) {
        std::vector<std::u16string> names;
        Record r;
        for (auto id = db.seekToIndex(0); id; id = db.seekNext()) {
            EXPECT_TRUE(db.readCurrent(r));
            EXPECT_EQ(r.id(), id);
            names.push_back(r.string(prop).value_or(u"?"));
        }
        return names;
    }
    tripora::testing::TempDir dir;
    std::shared_ptr<ObjectStore> store;
};

TEST_F(ObjectStoreTest, CreateOpenAndDelete) {
    EXPECT_FALSE(store->exists(u"TpCity"));
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName, kByCountry}));
    EXPECT_TRUE(store->exists(u"TpCity"));
    EXPECT_FALSE(store->create(u"TpCity", 101, {kByName}));  // taken
    EXPECT_FALSE(store->create(u"", 1, {}));
    EXPECT_FALSE(store->create(u"Three", 1, {kByName, kByCountry, kByName}));
    EXPECT_FALSE(store->create(u"Descending", 1, {{PropKind::String, 1, 0x1}}));

    Database db;
    const SortSpec notASortProperty{PropKind::String, 208, 0};
    EXPECT_FALSE(db.open(store, u"TpCity", &notASortProperty));
    EXPECT_FALSE(db.open(store, u"TpMissing"));
    ASSERT_TRUE(db.open(store, u"TpCity", &kByName));
    EXPECT_EQ(db.type(), 101u);
    EXPECT_EQ(db.recordCount(), 0u);
    EXPECT_EQ(db.seekToIndex(0), kNoRecord);
    db.write(city(u"Tokyo", u"Japan"), WriteMode::Add);
    EXPECT_EQ(db.recordCount(), 1u);

    auto infos = store->databases();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].records, 1u);
    EXPECT_EQ(infos[0].sorts.size(), 2u);

    ASSERT_TRUE(db.deleteDatabase());
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(store->exists(u"TpCity"));
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName}));
    ASSERT_TRUE(db.open(store, u"TpCity"));
    EXPECT_EQ(db.recordCount(), 0u);  // the old records went with the old database
}

TEST_F(ObjectStoreTest, SortOrdersAreAscendingAndStable) {
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName, kByCountry}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCity"));
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"Zurich", u"Switzerland"}, {u"Berlin", u"Germany"}, {u"Adelaide", u"Australia"},
        {u"Hamburg", u"Germany"},    {u"Bern", u"Switzerland"}, {u"Munich", u"Germany"}};
    for (const auto& [name, country] : rows) ASSERT_NE(db.write(city(name, country), WriteMode::Add), kNoRecord);

    // No sort property: the order records were added in.
    EXPECT_EQ(walk(db), (std::vector<std::u16string>{u"Zurich", u"Berlin", u"Adelaide", u"Hamburg", u"Bern",
                                                     u"Munich"}));
    ASSERT_TRUE(db.open(store, u"TpCity", &kByName));
    EXPECT_EQ(walk(db), (std::vector<std::u16string>{u"Adelaide", u"Berlin", u"Bern", u"Hamburg", u"Munich",
                                                     u"Zurich"}));
    // Equal countries keep insertion order.
    ASSERT_TRUE(db.open(store, u"TpCity", &kByCountry));
    EXPECT_EQ(walk(db), (std::vector<std::u16string>{u"Adelaide", u"Berlin", u"Hamburg", u"Munich", u"Zurich",
                                                     u"Bern"}));
}

TEST_F(ObjectStoreTest, SeeksByIndexRecordAndValue) {
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName, kByCountry}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCity", &kByCountry));
    const RecordId paris = db.write(city(u"Paris", u"France"), WriteMode::Add);
    const RecordId lyon = db.write(city(u"Lyon", u"France"), WriteMode::Add);
    const RecordId rome = db.write(city(u"Rome", u"Italy"), WriteMode::Add);
    const RecordId nice = db.write(city(u"Nice", u"France"), WriteMode::Add);

    EXPECT_EQ(db.seekToIndex(2), nice);
    EXPECT_EQ(db.seekToIndex(4), kNoRecord);
    EXPECT_TRUE(db.seekToRecord(lyon));
    EXPECT_EQ(db.currentRecordId(), lyon);
    EXPECT_EQ(db.seekNext(), nice);
    EXPECT_EQ(db.seekNext(), rome);
    EXPECT_EQ(db.seekNext(), kNoRecord);
    EXPECT_EQ(db.seekNext(), kNoRecord);  // stays at the end
    EXPECT_FALSE(db.seekToRecord(12345));
    EXPECT_FALSE(db.seekToRecord(kNoRecord));

    const Property france{202, std::u16string(u"France")};
    EXPECT_EQ(db.seekValueFirst(france), paris);
    EXPECT_EQ(db.seekValueNext(france), lyon);
    EXPECT_EQ(db.seekValueNext(france), nice);
    EXPECT_EQ(db.seekValueNext(france), kNoRecord);
    EXPECT_EQ(db.seekValueFirst(Property{202, std::u16string(u"france")}), kNoRecord);  // exact, case-sensitive
    // A value seek on a property that is not the open sort still finds it, in the open order.
    EXPECT_EQ(db.seekValueFirst(Property{201, std::u16string(u"Rome")}), rome);
    EXPECT_EQ(db.seekValueNext(Property{201, std::u16string(u"Rome")}), kNoRecord);
}

TEST_F(ObjectStoreTest, CaseInsensitiveSortComparesWithoutCase) {
    const SortSpec byItem{PropKind::String, 306, kSortGeneric};
    ASSERT_TRUE(store->create(u"TpPackingList", 101, {byItem}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpPackingList", &byItem));
    for (const char16_t* item : {u"sunscreen", u"Passport", u"adapter plug", u"Batteries", u"PASSPORT"}) {
        Record r;
        r.set(306, std::u16string(item));
        ASSERT_NE(db.write(r, WriteMode::Add), kNoRecord);
    }
    EXPECT_EQ(walk(db, 306), (std::vector<std::u16string>{u"adapter plug", u"Batteries", u"Passport", u"PASSPORT",
                                                          u"sunscreen"}));
    const Property passport{306, std::u16string(u"passport")};
    ASSERT_NE(db.seekValueFirst(passport), kNoRecord);
    ASSERT_NE(db.seekValueNext(passport), kNoRecord);
    EXPECT_EQ(db.seekValueNext(passport), kNoRecord);
}

TEST_F(ObjectStoreTest, NumbersSortByValueAndMissingPropertiesFirst) {
    const SortSpec byNumber{PropKind::Int16, 204, 0};
    ASSERT_TRUE(store->create(u"Numbers", 1, {byNumber}));
    Database db;
    ASSERT_TRUE(db.open(store, u"Numbers", &byNumber));
    for (int v : {300, -7396, 0, -1, 18000}) {
        Record r;
        r.set(204, static_cast<int16_t>(v));
        db.write(r, WriteMode::Add);
    }
    Record none;
    none.set(1, std::u16string(u"none"));
    db.write(none, WriteMode::Add);
    std::vector<int> order;
    Record r;
    for (auto id = db.seekToIndex(0); id; id = db.seekNext()) {
        db.readCurrent(r);
        const auto v = r.int16(204);
        order.push_back(v ? *v : 99999);
    }
    EXPECT_EQ(order, (std::vector<int>{99999, -7396, -1, 0, 300, 18000}));
}

TEST_F(ObjectStoreTest, ReplaceAndDeleteWorkOnTheCurrentRecord) {
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCity", &kByName));
    const RecordId a = db.write(city(u"Amsterdam", u"NL"), WriteMode::Add);
    const RecordId b = db.write(city(u"Berlin", u"DE"), WriteMode::Add);
    const RecordId c = db.write(city(u"Cairo", u"EG"), WriteMode::Add);

    ASSERT_TRUE(db.seekToRecord(a));
    EXPECT_EQ(db.write(city(u"Zagreb", u"HR"), WriteMode::Replace), a);  // same id, new place in the order
    EXPECT_EQ(walk(db), (std::vector<std::u16string>{u"Berlin", u"Cairo", u"Zagreb"}));
    Record r;
    ASSERT_TRUE(db.seekToRecord(a));
    ASSERT_TRUE(db.readCurrent(r));
    EXPECT_EQ(r.string(202), u"HR");
    EXPECT_EQ(r.properties().size(), 2u);

    // Deleting the current record keeps the place: the walk goes on with its successor.
    ASSERT_TRUE(db.seekToRecord(b));
    EXPECT_TRUE(db.deleteRecord());
    EXPECT_FALSE(db.readCurrent(r));
    EXPECT_EQ(db.seekNext(), c);
    EXPECT_FALSE(db.deleteRecord(b));
    EXPECT_EQ(db.recordCount(), 2u);
    ASSERT_TRUE(db.seekToRecord(c));
    EXPECT_FALSE(db.seekToRecord(b));
    // A seek that found nothing leaves nothing to replace or delete by mistake.
    EXPECT_EQ(db.write(city(u"x", u"y"), WriteMode::Replace), kNoRecord);
    EXPECT_FALSE(db.deleteRecord());
    EXPECT_EQ(db.recordCount(), 2u);
}

TEST_F(ObjectStoreTest, RecordIdsAreUniqueAcrossDatabasesAndNeverReserved) {
    ASSERT_TRUE(store->create(u"A", 1, {}));
    ASSERT_TRUE(store->create(u"B", 2, {}));
    Database a, b;
    ASSERT_TRUE(a.open(store, u"A"));
    ASSERT_TRUE(b.open(store, u"B"));
    const RecordId first = a.write(city(u"1", u""), WriteMode::Add);
    const RecordId second = b.write(city(u"2", u""), WriteMode::Add);
    EXPECT_NE(first, kNoRecord);
    EXPECT_NE(first, second);
    EXPECT_FALSE(a.seekToRecord(second));  // a record of another database is not found

    // Push the id counter to the last usable id, as after billions of adds.
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "objectstore.db").c_str(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 5000);
        ASSERT_EQ(sqlite3_exec(raw, "UPDATE os_records SET id = 4294967293 WHERE id = 2", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    std::vector<RecordId> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(b.write(city(u"n", u""), WriteMode::Add));
    for (RecordId id : ids) {
        EXPECT_NE(id, kNoRecord);
        EXPECT_NE(id, 0xFFFFFFFEu);
        EXPECT_NE(id, 0xFFFFFFFFu);
        EXPECT_TRUE(b.seekToRecord(id));
    }
    EXPECT_EQ(b.recordCount(), 4u);
}

TEST_F(ObjectStoreTest, TransactionIsAllOrNothing) {
    ASSERT_TRUE(store->create(u"TpWeather", 12001, {{PropKind::String, 601, 0}}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpWeather"));
    {
        ObjectStore::Transaction tx(*store);
        ASSERT_TRUE(tx.active());
        for (int i = 0; i < 50; ++i) db.write(city(u"x", u"y"), WriteMode::Add);
        // no commit: rolled back
    }
    EXPECT_EQ(db.recordCount(), 0u);
    {
        ObjectStore::Transaction tx(*store);
        for (int i = 0; i < 50; ++i) db.write(city(u"x", u"y"), WriteMode::Add);
        {
            ObjectStore::Transaction inner(*store);
            db.write(city(u"inner", u"y"), WriteMode::Add);
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(db.recordCount(), 51u);
    {
        // An inner scope that gives up spoils the outer one, and nothing more joins it.
        ObjectStore::Transaction tx(*store);
        db.write(city(u"x", u"y"), WriteMode::Add);
        { ObjectStore::Transaction inner(*store); }
        EXPECT_EQ(db.write(city(u"late", u"y"), WriteMode::Add), kNoRecord);
        { ObjectStore::Transaction refused(*store); EXPECT_FALSE(refused.active()); }
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_EQ(db.recordCount(), 51u);
    {
        // ... and the next transaction starts afresh and commits.
        ObjectStore::Transaction tx(*store);
        db.write(city(u"after", u"y"), WriteMode::Add);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(db.recordCount(), 52u);
}

TEST_F(ObjectStoreTest, AReadInALaterTransactionSeesOtherWriters) {
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCity", &kByName));
    const RecordId id = db.write(city(u"Oslo", u"Norway"), WriteMode::Add);
    {
        ObjectStore::Transaction tx(*store);
        ASSERT_TRUE(db.seekToRecord(id));
        ASSERT_TRUE(tx.commit());
    }
    // Another connection to the file, as another process has, changes the record.
    std::string error;
    auto other = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(other) << error;
    Database theirs;
    ASSERT_TRUE(theirs.open(other, u"TpCity", &kByName));
    ASSERT_TRUE(theirs.seekToRecord(id));
    ASSERT_NE(theirs.write(city(u"Oslo", u"Kingdom of Norway"), WriteMode::Replace), kNoRecord);

    ObjectStore::Transaction tx(*store);
    Record r;
    ASSERT_TRUE(db.readCurrent(r));
    EXPECT_EQ(r.string(202), u"Kingdom of Norway");
}

// Changes the store file through a connection of its own, as a hostile or broken
// writer would, after every connection of the store is closed.
void tamper(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

int copiesMovedAside(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        n += e.path().filename().string().find(".corrupt-") != std::string::npos;
    }
    return n;
}

// A store of `count` cities (two sort properties) in dir/objectstore.db, closed again.
void makeCities(const std::filesystem::path& dir, int count) {
    auto store = ObjectStore::open(dir / "objectstore.db", nullptr);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->create(u"TpCity", 101, {kByName, kByCountry}));
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCity"));
    ObjectStore::Transaction tx(*store);
    for (int i = 0; i < count; ++i) {
        const std::u16string name = u"City " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    std::u16string(40, u'x') +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        ASSERT_NE(db.write(city(name, u"Country"), WriteMode::Add), kNoRecord);
    }
    ASSERT_TRUE(tx.commit());
}

TEST(ObjectStoreFile, ImpossibleContentsMakeTheFileDamaged) {
    const struct Case {
        const char* sql;
        const char* reason;
    } cases[] = {
        {"UPDATE os_databases SET nsort = 3", "sort property count"},
        {"UPDATE os_databases SET nsort = 200000000", "sort property count"},
        {"UPDATE os_databases SET nsort = -1", "sort property count"},
        {"UPDATE os_databases SET nsort = 1.5", "sort property count"},
        {"UPDATE os_databases SET s1kind = 99", "sort property of an unknown"},
        {"UPDATE os_databases SET s2kind = NULL", "sort property of an unknown"},
        {"UPDATE os_databases SET s1id = 65536", "sort property of an unknown"},
        {"UPDATE os_databases SET s2flags = 1", "sort property of an unknown"},
        {"UPDATE os_databases SET type = -1", "type number"},
        {"UPDATE os_databases SET type = 4294967296", "type number"},
        {"UPDATE os_databases SET name = x'4142'", "name"},
        {"UPDATE os_databases SET name = ''", "name"},
        {"UPDATE os_records SET id = 0 WHERE id = (SELECT max(id) FROM os_records)", "record id"},
        {"UPDATE os_records SET id = 4294967294 WHERE id = (SELECT max(id) FROM os_records)", "record id"},
        {"CREATE TRIGGER t AFTER UPDATE ON os_records BEGIN DELETE FROM os_records; END", "tables"},
        {"CREATE VIEW v AS SELECT 1", "tables"},
        {"DROP INDEX os_records_k2; CREATE INDEX os_records_k2 ON os_records(k2)", "tables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        tripora::testing::TempDir dir;
        const auto file = dir.path() / "objectstore.db";
        makeCities(dir.path(), 3);
        tamper(file, c.sql);

        // A reader is told, and the file stays where it is.
        std::string error;
        bool damaged = false;
        EXPECT_EQ(ObjectStore::open(file, &error, ObjectStore::OnDamage::Report, &damaged), nullptr);
        EXPECT_TRUE(damaged);
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(copiesMovedAside(dir.path()), 0);

        // A writer moves it aside and starts afresh.
        auto store = ObjectStore::open(file, &error, ObjectStore::OnDamage::MoveAside, &damaged);
        ASSERT_TRUE(store) << error;
        EXPECT_FALSE(damaged);
        EXPECT_TRUE(store->databases().empty());
        EXPECT_EQ(copiesMovedAside(dir.path()), 1);
    }
}

TEST(ObjectStoreFile, DamagedPagesMakeTheFileDamaged) {
    tripora::testing::TempDir dir;
    const auto file = dir.path() / "objectstore.db";
    makeCities(dir.path(), 257);
    // A leaf page of the records in the middle of the file, overwritten.
    const std::string damage = tripora::testing::damageAPageOfRecords(file, '\xff');
    ASSERT_TRUE(damage.empty()) << damage;

    std::string error;
    bool damaged = false;
    EXPECT_EQ(ObjectStore::open(file, &error, ObjectStore::OnDamage::Report, &damaged), nullptr);
    EXPECT_TRUE(damaged);
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    EXPECT_EQ(copiesMovedAside(dir.path()), 0);
    EXPECT_TRUE(ObjectStore::open(file, &error));
    EXPECT_EQ(copiesMovedAside(dir.path()), 1);
}

TEST(ObjectStoreFile, DamagedRecordsAreErrorsNotTheEnd) {
    tripora::testing::TempDir dir;
    const auto file = dir.path() / "objectstore.db";
    makeCities(dir.path(), 5);
    // Record 2's properties cannot be decoded; record 4's sort key is not stored as keys are.
    tamper(file,
           "UPDATE os_records SET props = x'c900010500' WHERE id = 2; UPDATE os_records SET k2 = 'x' WHERE "
           "id = 4");
    std::string error;
    auto store = ObjectStore::open(file, &error, ObjectStore::OnDamage::Report);
    ASSERT_TRUE(store) << error;
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCity"));  // in id order
    EXPECT_EQ(db.recordCount(), 5u);
    Record r;
    ASSERT_EQ(db.seekToIndex(0), 1u);
    EXPECT_TRUE(db.readCurrent(r));
    EXPECT_TRUE(db.error().empty());
    ASSERT_EQ(db.seekNext(), 2u);
    EXPECT_FALSE(db.readCurrent(r));
    EXPECT_NE(db.error().find("record 2"), std::string::npos) << db.error();
    EXPECT_NE(store->lastError().find("record 2"), std::string::npos) << store->lastError();
    ASSERT_EQ(db.seekNext(), 3u);
    EXPECT_TRUE(db.readCurrent(r));
    EXPECT_TRUE(db.error().empty());
    EXPECT_EQ(db.seekNext(), kNoRecord);  // not the end: record 4 is damaged
    EXPECT_NE(db.error().find("record 4"), std::string::npos) << db.error();
    // Seeking by value past a damaged record says so too.
    EXPECT_EQ(db.seekValueFirst({203, uint16_t{1}}), kNoRecord);
    EXPECT_FALSE(db.error().empty());
}

TEST(ObjectStoreFile, AKeyWhereNoSortPropertyIsIsDamageNotAnEndlessWalk) {
    tripora::testing::TempDir dir;
    const auto file = dir.path() / "objectstore.db";
    {
        auto store = ObjectStore::open(file, nullptr);
        ASSERT_TRUE(store->create(u"TpCurrency", 12002, {{PropKind::String, 101, 0}}));
        Database db;
        ASSERT_TRUE(db.open(store, u"TpCurrency"));
        for (const char16_t* symbol : {u"USD", u"EUR"}) {
            Record r;
            r.set(101, std::u16string(symbol));
            ASSERT_NE(db.write(r, WriteMode::Add), kNoRecord);
        }
    }
    // The first record gets a key for a second sort property the database does not have:
    // a walk in record order would go back to the second record after it, for ever.
    tamper(file, "UPDATE os_records SET k2 = x'650001ffffff' WHERE id = 1");
    auto store = ObjectStore::open(file, nullptr, ObjectStore::OnDamage::Report);
    ASSERT_TRUE(store);
    Database db;
    ASSERT_TRUE(db.open(store, u"TpCurrency"));
    int steps = 0;
    for (RecordId id = db.seekToIndex(0); id != kNoRecord && steps < 10; id = db.seekNext()) ++steps;
    EXPECT_LT(steps, 2);
    EXPECT_NE(db.error().find("record 1"), std::string::npos) << db.error();
}

}  // namespace
}  // namespace tripora::platform
