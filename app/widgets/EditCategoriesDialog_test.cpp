#include "app/widgets/EditCategoriesDialog.h"

#include "app/widgets/InputPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/widgets/KeyedList.h"
#include "app/widgets/PackingCategoryStore.h"
#include "app/widgets/QtTestPrinters.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

QStringList rows(const KeyedList& list) {
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row) names << list.cellText(row, 0);
    return names;
}

void clickRow(KeyedList& list, int row) {
    const QRect rect = list.visualItemRect(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
}

class EditCategoriesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(categories.openOrCreate(store, u"TpPackingListCategory", 101, 265));
        ASSERT_EQ(categories.idsInOrder().size(), 8u);
    }
    void open() {
        dialog = std::make_unique<EditCategoriesDialog>(categories);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void add(const char* name) {
        dialog->nameField()->clear();
        QTest::keyClicks(dialog->nameField(), name);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    }
    int recordCount() { return static_cast<int>(categories.idsInOrder().size()); }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    PackingCategoryStore categories;
    std::unique_ptr<EditCategoriesDialog> dialog;
};

TEST_F(EditCategoriesDialogTest, ListsTheActiveCategoriesInNameOrder) {
    categories.remove(categories.findByName(u"Hygiene"));
    open();
    EXPECT_EQ(rows(*dialog->list()),
              (QStringList{"Clothing", "Electronics", "Home checklist", "Money and docs", "Repair supplies",
                           "Travel Gear", "Travel Health"}));
    EXPECT_EQ(dialog->list()->valueOfRow(0), categories.findByName(u"Clothing"));
    EXPECT_EQ(dialog->list()->columnWidth(0), 234);
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());
}

TEST_F(EditCategoriesDialogTest, AddIsEnabledOnlyWithAName) {
    open();
    QTest::keyClicks(dialog->nameField(), "S");
    EXPECT_TRUE(dialog->addButton()->isEnabled());
    QTest::keyClick(dialog->nameField(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_EQ(recordCount(), 8);
    EXPECT_FALSE(dialog->modified());
}

TEST_F(EditCategoriesDialogTest, AddingAnActiveNameOnlySelectsIt) {
    open();
    add("Hygiene");
    KeyedList& list = *dialog->list();
    ASSERT_GE(list.selectedRow(), 0);
    EXPECT_EQ(list.cellText(list.selectedRow(), 0), "Hygiene");
    EXPECT_EQ(list.rowCount(), 8);
    EXPECT_EQ(recordCount(), 8);
    EXPECT_FALSE(dialog->modified());
}

TEST_F(EditCategoriesDialogTest, DeleteThenAddBringsTheSameRecordBack) {
    open();
    KeyedList& list = *dialog->list();
    const platform::RecordId clothing = categories.findByName(u"Clothing");
    dialog->nameField()->setText("typed");
    clickRow(list, list.rowOfValue(clothing));
    EXPECT_TRUE(dialog->deleteButton()->isEnabled());
    EXPECT_EQ(dialog->nameField()->text(), "");

    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(categories.isActive(clothing), 0u);
    EXPECT_EQ(recordCount(), 8);  // the record stays
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_EQ(list.rowOfValue(clothing), -1);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());
    EXPECT_TRUE(dialog->modified());

    add("Clothing");
    EXPECT_EQ(categories.isActive(clothing), 1u);
    EXPECT_EQ(recordCount(), 8);
    EXPECT_EQ(list.cellText(0, 0), "Clothing");
    EXPECT_EQ(list.valueOfRow(0), clothing);
    EXPECT_EQ(list.selectedRow(), 0);
}

TEST_F(EditCategoriesDialogTest, ANewNameBecomesTheFirstRow) {
    open();
    add("Snacks");
    KeyedList& list = *dialog->list();
    EXPECT_EQ(recordCount(), 9);
    EXPECT_EQ(list.cellText(0, 0), "Snacks");
    EXPECT_EQ(list.valueOfRow(0), categories.findByName(u"Snacks"));
    EXPECT_NE(list.valueOfRow(0), platform::kNoRecord);
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_TRUE(dialog->modified());
}

TEST_F(EditCategoriesDialogTest, ArrowKeysPickARowAndTheNameFieldDropsIt) {
    open();
    KeyedList& list = *dialog->list();
    clickRow(list, 0);
    dialog->nameField()->setText("typed");
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(dialog->nameField()->text(), "");
    EXPECT_TRUE(dialog->deleteButton()->isEnabled());

    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->nameField()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(dialog->nameField()->hasFocus());
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_TRUE(InputPanel::instance().isShown());  // up while a name is typed
    list.setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(InputPanel::instance().isShown());
}

TEST_F(EditCategoriesDialogTest, TheStoresEditOperationReportsChanges) {
    const auto runWith = [this](const char* name) {
        QTimer::singleShot(0, [name] {
            auto* shown = qobject_cast<EditCategoriesDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            if (name) {
                QTest::keyClicks(shown->nameField(), name);
                QTest::mouseClick(shown->addButton(), Qt::LeftButton);
            }
            shown->accept();
        });
        return categories.editCategories();
    };
    EXPECT_FALSE(runWith(nullptr));
    EXPECT_FALSE(runWith("Hygiene"));
    EXPECT_TRUE(runWith("Snacks"));
    EXPECT_NE(categories.findByName(u"Snacks"), platform::kNoRecord);
    CategoryStore plain;
    EXPECT_FALSE(plain.editCategories());
}

}  // namespace
}  // namespace tripora
