// The packing list's stores and settings on a real device directory: the item store,
// the category filter against the category store's own answer, and the registry values.
#include <gtest/gtest.h>

#include "app/core/CTriporaDoc.h"
#include "app/core/CategoryStore.h"
#include "shared/SettingsKey.h"
#include "app/packing/PackingCategoryFilter.h"
#include "app/packing/PackingItemList.h"
#include "app/packing/PackingItemStore.h"
#include "app/packing/PackingListRules.h"
#include "app/packing/PackingSeed.h"
#include "app/packing/PackingSettings.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

class PackingStoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTriporaDoc doc(store);
        doc.onNewDocument();
        ASSERT_TRUE(items.open(store));
        ASSERT_TRUE(categories.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, 265));
    }
    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    PackingItemStore items;
    CategoryStore categories;
};

TEST_F(PackingStoresTest, AFreshStoreListsEveryItemUnticked) {
    std::vector<PackingRow> rows;
    ASSERT_TRUE(
        listAsShown(items, PackingMode::FullList, kShowAll, PackingCategoryFilter(categories), &rows));
    EXPECT_EQ(rows.size(), 166u);
    for (const auto& r : rows) EXPECT_FALSE(r.ticked);
    // In the store's order, which is the order the list is sorted by.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(sortedPosition({rows.begin(), rows.begin() + static_cast<long>(i)}, rows[i].description),
                  static_cast<int>(i))
            << "row " << i;
    }
    ASSERT_TRUE(listAsShown(items, PackingMode::MyList, kShowAll, PackingCategoryFilter(categories), &rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(PackingStoresTest, ItemsRoundTripExactly) {
    const std::u16string texts[] = {
        u"Two lines\nof text",
        u"Windows breaks\r\nstay as they are\r\n",
        u"Gr\u00fc\u00dfe \u00e0 Z\u00fcrich \u2013 \u65c5\u884c \U0001F9F3",
        u" leading and trailing blanks ",
    };
    for (const auto& text : texts) {
        const PackingItem written{0, kNoCategoryId, true, false, text};
        const auto id = items.add(written);
        ASSERT_NE(id, platform::kNoRecord);
        const auto read = items.read(id);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->description, text);
        EXPECT_EQ(read->category, kNoCategoryId);
        EXPECT_TRUE(read->inMyList);
        EXPECT_FALSE(read->packed);
    }
}

TEST_F(PackingStoresTest, ReplaceKeepsTheReservedPropertiesAndRemoveDeletes) {
    std::optional<PackingItem> passport;
    items.forEach([&](const PackingItem& i) {
        if (i.description == u"Passport") passport = i;
    });
    ASSERT_TRUE(passport);
    passport->packed = true;
    passport->inMyList = true;
    ASSERT_TRUE(items.replace(*passport));
    platform::Database raw;
    ASSERT_TRUE(raw.open(store, kPackingListDatabase));
    ASSERT_TRUE(raw.seekToRecord(passport->id));
    platform::Record record;
    ASSERT_TRUE(raw.readCurrent(record));
    EXPECT_EQ(record.uint32(kPropItemReserved1), 0u);
    EXPECT_EQ(record.uint16(kPropItemReserved2), 0u);
    EXPECT_EQ(record.string(kPropItemReserved3), u"");
    EXPECT_EQ(record.uint16(kPropItemPacked), 1u);
    EXPECT_EQ(record.properties().size(), 7u);

    EXPECT_TRUE(items.remove(passport->id));
    EXPECT_FALSE(items.read(passport->id));
    EXPECT_FALSE(items.replace(*passport));  // gone: nothing is written
    EXPECT_EQ(items.count(), 165u);
}

TEST_F(PackingStoresTest, TheHeldItemsFollowEveryChangeInTheStoresOrder) {
    PackingItemList held;
    ASSERT_TRUE(held.load(items));
    ASSERT_EQ(held.size(), 166u);
    auto check = [&](const char* after) {
        PackingItemList fresh;
        ASSERT_TRUE(fresh.load(items));
        EXPECT_EQ(held.items(), fresh.items()) << after;
    };
    auto change = [&](PackingItem item) {
        if (item.id == platform::kNoRecord) {
            item.id = items.add(item);
        } else {
            ASSERT_TRUE(items.replace(item));
        }
        held.put(item);
    };
    PackingItem passport = *held.find(held.items()[100].id);
    passport.packed = true;
    change(passport);
    check("a tick");
    passport.description = u"AAA first";
    change(passport);
    check("a new description that sorts first");
    passport.description = u"zzz last";
    change(passport);
    check("one that sorts last");
    // Equal descriptions without regard to case go by record id, new ones after.
    const std::u16string same = held.items()[50].description;
    change({0, kNoCategoryId, true, false, same});
    std::u16string upper = same;
    for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    change({0, kNoCategoryId, true, false, upper});
    check("items with equal descriptions");
    PackingItem renamed = held.items()[3];
    renamed.description = same;
    change(renamed);
    check("an older item renamed to an equal description");
    ASSERT_TRUE(items.remove(held.items()[7].id));
    held.remove(held.items()[7].id);
    check("a deletion");
}

TEST_F(PackingStoresTest, CategoryFilterAnswersAsTheStoreDoes) {
    const auto clothing = categories.findByName(u"Clothing");
    const auto hygiene = categories.findByName(u"Hygiene");
    ASSERT_TRUE(categories.remove(hygiene));
    const platform::RecordId gone = 999999;  // a category record that does not exist
    const platform::RecordId filters[] = {kAllCategoriesId, kNoCategoryId, clothing, hygiene};
    const platform::RecordId itemCategories[] = {kNoCategoryId, clothing, hygiene, gone};
    for (auto f : filters) {
        categories.setFilter(f);
        const PackingCategoryFilter filter(categories);
        for (auto c : itemCategories) {
            EXPECT_EQ(filter.passes(c), categories.matchesFilter(c)) << "filter " << f << " category " << c;
        }
    }
}

TEST_F(PackingStoresTest, SettingsDefaultsAndRoundTrip) {
    EXPECT_EQ(PackingSettings::read(), PackingSettings{});
    PackingSettings s{kNoCategoryId, PackingMode::MyList, true, kShowUnchecked};
    s.write();
    EXPECT_EQ(PackingSettings::read(), s);
    // Values the screen never writes fall back to what it can show.
    SettingsKey key(kPackingListKey);
    key.writeNumber(u"View", 7);
    key.writeNumber(u"ShowStatus", 32874);
    const auto odd = PackingSettings::read();
    EXPECT_EQ(odd.mode, PackingMode::FullList);
    EXPECT_EQ(odd.tickFilter, kShowAll);
}

}  // namespace
}  // namespace tripora
