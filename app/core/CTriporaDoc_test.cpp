#include "app/core/CTriporaDoc.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/cities/CityStore.h"
#include "app/core/CategoryStore.h"
#include "shared/SettingsKey.h"
#include "app/packing/PackingSeed.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

uint32_t count(const std::shared_ptr<platform::ObjectStore>& store, std::u16string_view name) {
    platform::Database db;
    return db.open(store, name) ? db.recordCount() : 0;
}

int32_t number(std::u16string_view key, std::u16string_view name) {
    int32_t v = -12345;
    SettingsKey(std::u16string(key)).readNumber(name, &v, -12345);
    return v;
}

TEST(CTriporaDoc, FirstStartCreatesEveryStoreOnce) {
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    CTriporaDoc doc(store);
    ASSERT_TRUE(doc.onNewDocument());
    EXPECT_FALSE(doc.seeded().upgraded);
    EXPECT_EQ(count(store, kCityDatabase), 257u);
    EXPECT_EQ(count(store, kWeatherDatabase), 257u);
    EXPECT_EQ(count(store, kCurrencyDatabase), 162u);
    EXPECT_EQ(count(store, kPackingCategoryDatabase), 8u);
    EXPECT_EQ(count(store, kPackingListDatabase), 166u);

    int euroFixed = 0, tagged = 0;
    CurrencyStore currencies(store, false);
    currencies.forEach([&](platform::RecordId, const CurrencyRecord& c) {
        euroFixed += c.euroFixed;
        tagged += !c.tag.empty();
    });
    EXPECT_EQ(euroFixed, 13);
    EXPECT_EQ(tagged, 0);
    const auto usd = currencies.read(currencies.findBySymbol(u"USD"));
    EXPECT_EQ(usd->rate, 0.9213);
    EXPECT_EQ(usd->name, u"United States, Dollar");
    for (const char16_t* curr : {u"Curr_1", u"Curr_2", u"Curr_3"}) {
        EXPECT_EQ(number(u"Software\\Norvane\\Tripora\\Currency", curr), 0);
    }

    // Every item is tied to the record id of its category, taken in name order.
    CategoryStore categories;
    ASSERT_TRUE(categories.openOrCreate(store, kPackingCategoryDatabase, 101, 265));
    const auto ids = categories.idsInOrder();
    platform::Database items;
    ASSERT_TRUE(items.open(store, kPackingListDatabase));
    platform::Record r;
    std::map<std::u16string, platform::RecordId> categoryOf;
    for (auto id = items.seekToIndex(0); id; id = items.seekNext()) {
        ASSERT_TRUE(items.readCurrent(r));
        EXPECT_EQ(r.properties().size(), 7u);
        categoryOf[*r.string(kPropItemDescription)] = *r.uint32(kPropItemCategory);
        EXPECT_EQ(r.uint16(kPropItemInMyList), 0);
    }
    EXPECT_EQ(categoryOf[u"Address list (with phone numbers and email addresses)"], ids[4]);
    EXPECT_EQ(categoryOf[u"Women - Tampons"], ids[3]);

    const std::u16string app = kApplicationKey;
    EXPECT_EQ(number(app, u"Version\\Major"), 4);
    EXPECT_EQ(number(app, u"Version\\Minor"), 0);
    EXPECT_EQ(number(app, u"Version\\Bug"), 1);
    EXPECT_EQ(number(app, u"Version\\Build"), 0);
    std::u16string letter;
    EXPECT_TRUE(SettingsKey(app).readText(u"Version\\Letter", &letter, 64, u"x"));
    EXPECT_EQ(letter, u" \t");

    // A second start changes nothing.
    CurrencyRecord changed = *usd;
    changed.rate = 2;
    currencies.write(currencies.findBySymbol(u"USD"), changed);
    CTriporaDoc second(store);
    second.onNewDocument();
    EXPECT_EQ(second.seeded().cities + second.seeded().currencies + second.seeded().packingItems, 0);
    EXPECT_FALSE(second.seeded().upgraded);
    EXPECT_EQ(currencies.read(currencies.findBySymbol(u"USD"))->rate, 2);
    EXPECT_EQ(count(store, kCityDatabase), 257u);
}

TEST(CTriporaDoc, AnOldVersionStampClearsWhatThatVersionKept) {
    struct Case {
        int32_t major, bug;
        bool citiesCleared, currenciesCleared;
    } cases[] = {
        {1, 0, true, true},
        {3, 0, false, true},
        {3, 1, false, true},
        {4, 0, false, false},  // bug 0 runs the step, but a version-4 store is kept
        {4, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "major " << c.major << " bug " << c.bug);
        tripora::testing::ScopedDevice device;
        auto store = platform::ObjectStore::device();
        CTriporaDoc(store).onNewDocument();
        // Marks that tell a fresh seeding from the old stores.
        CityStore cities(store);
        cities.remove(cities.findByName(u"Tokyo"));
        CurrencyStore currencies(store, false);
        currencies.remove(currencies.findBySymbol(u"USD"));
        const SettingsKey clockCities(u"Software\\Norvane\\Tripora\\Clocks\\City");
        clockCities.writeNumber(u"City1", 7);
        const SettingsKey app(kApplicationKey);
        app.writeNumber(u"Version\\Major", c.major);
        app.writeNumber(u"Version\\Bug", c.bug);

        CTriporaDoc doc(store);
        doc.onNewDocument();
        EXPECT_EQ(doc.seeded().upgraded, c.major < 4 || c.bug == 0);
        EXPECT_EQ(count(store, kCityDatabase), c.citiesCleared ? 257u : 256u);
        EXPECT_EQ(count(store, kCurrencyDatabase), c.currenciesCleared ? 162u : 161u);
        EXPECT_EQ(number(u"Software\\Norvane\\Tripora\\Clocks\\City", u"City1"), c.citiesCleared ? -12345 : 7);
        EXPECT_EQ(number(kApplicationKey, u"Version\\Major"), 4);
        EXPECT_EQ(number(kApplicationKey, u"Version\\Bug"), 1);
        EXPECT_EQ(count(store, kPackingListDatabase), 166u);
    }
}

// A store that cannot be created (here SQLite itself refuses the currency store's
// creation) stops alone: the others are seeded at once and stay, and the next start that
// can create it seeds it then.
TEST(CTriporaDoc, AStoreThatCannotBeSeededStopsAlone) {
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    ASSERT_TRUE(store);
    store->exists(kCityDatabase);  // the schema is in place
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(store->file().c_str(), &raw), SQLITE_OK);
    const auto exec = [&](const char* sql) {
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    };
    exec("CREATE TRIGGER refuse_currencies BEFORE INSERT ON os_databases WHEN NEW.name = 'TpCurrency' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    ::testing::internal::CaptureStderr();
    CTriporaDoc first(store);
    first.onNewDocument();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TpCurrency"), std::string::npos) << err;
    EXPECT_EQ(first.seeded().failed, std::vector<std::u16string>{u"TpCurrency"});
    EXPECT_EQ(count(store, kCityDatabase), 257u);
    EXPECT_EQ(count(store, kWeatherDatabase), 257u);
    EXPECT_FALSE(store->exists(kCurrencyDatabase));
    EXPECT_EQ(count(store, kPackingListDatabase), 166u);

    // Still refused: what was seeded stays, and nothing is seeded twice.
    CTriporaDoc again(store);
    again.onNewDocument();
    EXPECT_EQ(again.seeded().cities + again.seeded().packingItems, 0);
    EXPECT_EQ(count(store, kCityDatabase), 257u);

    exec("DROP TRIGGER refuse_currencies");
    sqlite3_close(raw);
    CTriporaDoc mended(store);
    mended.onNewDocument();
    EXPECT_TRUE(mended.seeded().failed.empty());
    EXPECT_EQ(mended.seeded().currencies, 162);
    EXPECT_EQ(count(store, kCurrencyDatabase), 162u);
    EXPECT_EQ(count(store, kCityDatabase), 257u);
}

}  // namespace
}  // namespace tripora
