#include "app/core/CategoryStore.h"

#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

// A list held in memory, shaped like the screens' list controls.
class VectorList final : public ListSink {
public:
    std::vector<std::pair<std::u16string, uint32_t>> rows;
    int selected = -1;
    void clear() override { rows.clear(); }
    int count() const override { return static_cast<int>(rows.size()); }
    bool insert(int position, const std::u16string& text, uint32_t data) override {
        if (position > count()) position = count();
        rows.insert(rows.begin() + position, {text, data});
        return true;
    }
    uint32_t data(int position) const override { return rows[position].second; }
    void select(int position) override { selected = position; }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const auto& r : rows) out.push_back(r.first);
        return out;
    }
};

class CategoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(categories.openOrCreate(store, u"TpPackingListCategory", 101, 265)); }
    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    CategoryStore categories;
};

TEST_F(CategoryStoreTest, SeedsOnceInNameOrder) {
    const auto ids = categories.idsInOrder();
    ASSERT_EQ(ids.size(), 8u);
    std::vector<std::u16string> names;
    for (auto id = categories.seekFirst(); id; id = categories.seekNext()) {
        names.push_back(categories.current().name);
        EXPECT_EQ(categories.current().active, 1u);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Clothing", u"Electronics", u"Home checklist", u"Hygiene",
                                                  u"Money and docs", u"Repair supplies", u"Travel Gear",
                                                  u"Travel Health"}));
    CategoryStore again;
    ASSERT_TRUE(again.openOrCreate(store, u"TpPackingListCategory", 101, 265));
    EXPECT_EQ(again.idsInOrder(), ids);
}

TEST_F(CategoryStoreTest, RemovedCategoriesKeepTheirRecordButLeaveTheLists) {
    const auto ids = categories.idsInOrder();
    const auto hygiene = ids[3];
    EXPECT_EQ(categories.findByName(u"Hygiene"), hygiene);
    ASSERT_TRUE(categories.remove(hygiene));
    EXPECT_EQ(categories.isActive(hygiene), 0u);
    EXPECT_EQ(categories.findByName(u"Hygiene"), platform::kNoRecord);
    EXPECT_EQ(categories.idsInOrder().size(), 8u);
    // The name can be used again.
    CategoryRecord fresh;
    fresh.name = u"Hygiene";
    const auto reborn = categories.add(fresh);
    EXPECT_EQ(categories.findByName(u"Hygiene"), reborn);
    EXPECT_TRUE(categories.setActive(hygiene, 1));
    EXPECT_EQ(categories.isActive(hygiene), 1u);
    EXPECT_FALSE(categories.remove(123456));

    for (auto reserved : {kAllCategoriesId, kNoCategoryId, kEditCategoriesId}) {
        EXPECT_FALSE(categories.readById(reserved));
        EXPECT_EQ(categories.isActive(reserved), 0u);
    }
    ASSERT_TRUE(categories.deleteRecord(reborn));
    EXPECT_FALSE(categories.readById(reborn));
}

TEST_F(CategoryStoreTest, FilterMatching) {
    const auto ids = categories.idsInOrder();
    categories.remove(ids[5]);
    struct Case {
        platform::RecordId filter, item;
        bool passes;
    } cases[] = {
        {kAllCategoriesId, ids[0], true}, {kAllCategoriesId, kNoCategoryId, true}, {ids[0], ids[0], true},
        {ids[0], ids[1], false},          {kNoCategoryId, kNoCategoryId, true},    {kNoCategoryId, ids[5], true},
        {kNoCategoryId, ids[0], false},   {kNoCategoryId, 987654, true},
    };
    for (const auto& c : cases) {
        categories.setFilter(c.filter);
        EXPECT_EQ(categories.matchesFilter(c.item), c.passes) << c.filter << " " << c.item;
    }
}

TEST_F(CategoryStoreTest, SelectionListAndRows) {
    const auto ids = categories.idsInOrder();
    categories.remove(ids[1]);
    VectorList list;
    categories.setFilter(ids[2]);
    categories.fillSelectionList(list, true);
    EXPECT_EQ(list.texts(), (std::vector<std::u16string>{u"All Categories", u"No Categories", u"Clothing",
                                                         u"Home checklist", u"Hygiene", u"Money and docs",
                                                         u"Repair supplies", u"Travel Gear", u"Travel Health",
                                                         u"Edit Categories..."}));
    EXPECT_EQ(list.data(0), kAllCategoriesId);
    EXPECT_EQ(list.data(1), kNoCategoryId);
    EXPECT_EQ(list.data(9), kEditCategoriesId);
    EXPECT_EQ(list.selected, 3);
    categories.setFilter(kNoCategoryId);
    categories.fillSelectionList(list, false);
    EXPECT_EQ(list.texts().front(), u"No Categories");
    EXPECT_EQ(list.selected, 0);

    categories.enumerateInto(list);
    EXPECT_EQ(list.count(), 7);
    EXPECT_EQ(list.data(1), ids[2]);

    // With no categories at all the two fixed entries remain.
    CategoryStore empty;
    ASSERT_TRUE(store->create(u"Empty", 101, {{platform::PropKind::String, kPropCategoryName, 0}}));
    ASSERT_TRUE(empty.openOrCreate(store, u"Empty", 101, 265));
    EXPECT_EQ(empty.idsInOrder().size(), 0u);  // an existing database is not seeded
    empty.fillSelectionList(list, false);
    EXPECT_EQ(list.texts(), (std::vector<std::u16string>{u"No Categories", u"Edit Categories..."}));
}

}  // namespace
}  // namespace tripora
