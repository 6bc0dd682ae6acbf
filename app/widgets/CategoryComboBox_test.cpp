#include "app/widgets/CategoryComboBox.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/core/CategoryStore.h"
#include "app/widgets/QtTestPrinters.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

QStringList entries(const CategoryComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) texts << box.itemText(i);
    return texts;
}

class CategoryComboBoxTest : public ::testing::Test {
protected:
    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    CategoryComboBox box;
};

TEST_F(CategoryComboBoxTest, TheStoreFillsIt) {
    CategoryStore categories;
    ASSERT_TRUE(categories.openOrCreate(store, u"TpPackingListCategory", 101, 265));
    categories.remove(categories.findByName(u"Electronics"));
    const platform::RecordId hygiene = categories.findByName(u"Hygiene");
    categories.setFilter(hygiene);
    categories.fillSelectionList(box, true);
    EXPECT_EQ(entries(box), (QStringList{"All Categories", "No Categories", "Clothing", "Home checklist",
                                         "Hygiene", "Money and docs", "Repair supplies", "Travel Gear",
                                         "Travel Health", "Edit Categories..."}));
    EXPECT_EQ(box.data(0), kAllCategoriesId);
    EXPECT_EQ(box.data(1), kNoCategoryId);
    EXPECT_EQ(box.data(box.count() - 1), kEditCategoriesId);
    EXPECT_EQ(box.currentText(), "Hygiene");
    EXPECT_EQ(box.selectedValue(), hygiene);

    // Filling again replaces the entries.
    categories.setFilter(kNoCategoryId);
    categories.fillSelectionList(box, false);
    EXPECT_EQ(box.count(), 9);
    EXPECT_EQ(box.currentText(), "No Categories");

    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy chosen(&box, &CategoryComboBox::valueChosen);
    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<uint32_t>(), categories.findByName(u"Clothing"));
}

TEST_F(CategoryComboBoxTest, AlwaysHoldsNoCategoriesAndEditCategories) {
    ASSERT_TRUE(store->create(u"Empty", 101, {{platform::PropKind::String, kPropCategoryName, 0}}));
    CategoryStore empty;
    ASSERT_TRUE(empty.openOrCreate(store, u"Empty", 101, 265));
    empty.fillSelectionList(box, false);
    EXPECT_EQ(entries(box), (QStringList{"No Categories", "Edit Categories..."}));
    EXPECT_EQ(box.data(0), kNoCategoryId);
    EXPECT_EQ(box.data(1), kEditCategoriesId);
    EXPECT_EQ(box.currentIndex(), 0);
}

}  // namespace
}  // namespace tripora
