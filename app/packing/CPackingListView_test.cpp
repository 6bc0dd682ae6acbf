#include "app/packing/CPackingListView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "app/core/CMainFrame.h"
#include "app/core/CategoryStore.h"
#include "shared/SettingsKey.h"
#include "app/packing/PackingItemDialog.h"
#include "app/packing/PackingRowList.h"
#include "app/packing/PackingRowModel.h"
#include "app/packing/PackingSeed.h"
#include "app/packing/PackingTexts.h"
#include "app/packing/PackingViewTestSupport.h"
#include "app/resources/Text.h"
#include "app/widgets/CategoryComboBox.h"
#include "app/widgets/EditCategoriesDialog.h"
#include "app/widgets/KeyedList.h"
#include "app/widgets/QtTestPrinters.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

using tripora::testing::MessageAnswers;
using tripora::testing::whenModal;

const QString kHint = QString::fromUtf16(text::kTickHint);

class PackingListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.onNewDocument();
        ASSERT_TRUE(items.open(store));
        ASSERT_TRUE(categories.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, 265));
    }
    void open() {
        view = std::make_unique<CPackingListView>(doc, nullptr);
        view->resize(240, 250);
        view->onInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    const PackingRowModel& model() const { return view->rows(); }
    int rowOf(std::u16string_view description) const {
        for (int i = 0; i < model().rowCount(); ++i) {
            if (model().row(i).description == description) return i;
        }
        return -1;
    }
    std::vector<std::u16string> descriptions() const {
        std::vector<std::u16string> out;
        for (const auto& r : model().rows()) out.push_back(r.description);
        return out;
    }
    PackingItem item(std::u16string_view description) {
        std::optional<PackingItem> found;
        items.forEach([&](const PackingItem& i) {
            if (i.description == description) found = i;
        });
        EXPECT_TRUE(found) << "no item " << std::string(description.begin(), description.end());
        return found.value_or(PackingItem{});
    }
    // A tap on the row's check box or on its description, as the user makes it.
    void tap(int row, bool onCheckBox) {
        ASSERT_GE(row, 0);
        view->list()->scrollTo(model().index(row, 0));
        const QRect cell = view->list()->cellRect(row, onCheckBox ? 0 : 1);
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    int32_t stored(const char16_t* value, int32_t fallback = -12345) {
        int32_t v = fallback;
        SettingsKey(kPackingListKey).readNumber(value, &v, fallback);
        return v;
    }
    void setStored(const PackingItem& changed) { ASSERT_TRUE(items.replace(changed)); }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    CTriporaDoc doc{store};
    PackingItemStore items;
    CategoryStore categories;
    std::unique_ptr<CPackingListView> view;
};

TEST_F(PackingListViewTest, AFreshStore) {
    open();
    EXPECT_EQ(view->mode(), PackingMode::FullList);
    EXPECT_EQ(view->categoryList()->currentText(), "All Categories");
    ASSERT_EQ(model().rowCount(), 166);
    for (const auto& r : model().rows()) EXPECT_FALSE(r.ticked);
    // Odd rows are tinted, even rows have the list's own colour.
    EXPECT_FALSE(model().data(model().index(0, 1), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model().data(model().index(1, 1), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(213, 213, 255));
    EXPECT_EQ(model().data(model().index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    QTest::mouseClick(view->listTabs(), Qt::LeftButton, {}, view->listTabs()->tabRect(1).center());
    EXPECT_EQ(view->mode(), PackingMode::MyList);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(view->list()->emptyLines(),
              (QStringList{"No items to display.", "To add items to 'My List' switch",
                           "to 'Full List' and check the items", "you'd like to add to 'My list'."}));
    view->list()->viewport()->repaint();
    EXPECT_TRUE(view->list()->emptyTextDrawn());
}

TEST_F(PackingListViewTest, ThePassportHintShowsOnceAndNeverAgainAfterARestart) {
    open();
    {
        MessageAnswers answers;
        tap(rowOf(u"Passport"), true);
        EXPECT_EQ(answers.texts, QStringList{kHint});
        EXPECT_TRUE(model().row(rowOf(u"Passport")).ticked);
        EXPECT_TRUE(item(u"Passport").inMyList);
        EXPECT_FALSE(item(u"Passport").packed);
        // Kept at once, not only when the view goes.
        EXPECT_EQ(stored(u"Message"), 1);
        tap(rowOf(u"Alarm clock"), true);
        EXPECT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(item(u"Alarm clock").inMyList);
    }
    view.reset();
    open();
    MessageAnswers answers;
    tap(rowOf(u"Camera"), true);
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_TRUE(item(u"Camera").inMyList);
    // Unticking in the Full List leaves the packed mark as it was.
    auto passport = item(u"Passport");
    passport.packed = true;
    setStored(passport);
    tap(rowOf(u"Passport"), true);
    EXPECT_FALSE(item(u"Passport").inMyList);
    EXPECT_TRUE(item(u"Passport").packed);
}

TEST_F(PackingListViewTest, ShowUncheckedRemovesARowWhenItIsTicked) {
    for (auto d : {u"Passport", u"Alarm clock", u"Camera"}) {
        auto i = item(d);
        i.inMyList = true;
        setStored(i);
    }
    open();
    view->setMode(PackingMode::MyList);
    EXPECT_EQ(descriptions(), (std::vector<std::u16string>{u"Alarm clock", u"Camera", u"Passport"}));
    view->onCommand(kCmdShowUnchecked);
    EXPECT_EQ(stored(u"ShowStatus"), kCmdShowUnchecked);
    MessageAnswers answers;
    tap(rowOf(u"Camera"), true);
    EXPECT_EQ(descriptions(), (std::vector<std::u16string>{u"Alarm clock", u"Passport"}));
    EXPECT_TRUE(item(u"Camera").packed);
    EXPECT_TRUE(answers.texts.isEmpty());  // the hint belongs to the Full List

    view->onCommand(kCmdShowChecked);
    EXPECT_EQ(descriptions(), std::vector<std::u16string>{u"Camera"});
    // Enter released on the selected row toggles it, and under "Show Checked" the
    // unticked row leaves.
    view->list()->setCurrentIndex(model().index(0, 1));
    QTest::keyRelease(view->list(), Qt::Key_Return);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(item(u"Camera").packed);
    EXPECT_TRUE(item(u"Camera").inMyList);
}

TEST_F(PackingListViewTest, ANewItemUnderAllCategoriesHasNoCategoryAndIsInMyList) {
    open();
    MessageAnswers answers;
    whenModal<PackingItemDialog>([](PackingItemDialog* d) {
        EXPECT_EQ(d->categoryList()->currentText(), "No Categories");
        EXPECT_EQ(d->statusList()->currentText(), QString::fromUtf16(text::kShowInMyList));
        EXPECT_EQ(d->deleteAction(), nullptr);
        QTest::keyClicks(d->descriptionField(), "Beach towel");
        d->accept();
    });
    view->onNewEntry();
    EXPECT_TRUE(answers.texts.isEmpty());
    ASSERT_EQ(model().rowCount(), 167);
    const auto towel = item(u"Beach towel");
    EXPECT_EQ(towel.category, kNoCategoryId);
    EXPECT_TRUE(towel.inMyList);
    EXPECT_FALSE(towel.packed);
    const int row = rowOf(u"Beach towel");
    EXPECT_TRUE(model().row(row).ticked);
    EXPECT_EQ(row, rowOf(u"Battery charger") + 1);  // in its sorted place
    EXPECT_EQ(row + 1, rowOf(u"Belt"));
    view->setMode(PackingMode::MyList);
    EXPECT_EQ(descriptions(), std::vector<std::u16string>{u"Beach towel"});
    EXPECT_FALSE(model().row(0).ticked);

    // Under a category, a new item takes that category.
    view->chooseCategory(categories.findByName(u"Hygiene"));
    whenModal<PackingItemDialog>([](PackingItemDialog* d) {
        EXPECT_EQ(d->categoryList()->currentText(), "Hygiene");
        EXPECT_EQ(d->statusList()->currentText(), QString::fromUtf16(text::kNotPacked));
        QTest::keyClicks(d->descriptionField(), "Floss");
        d->accept();
    });
    view->onNewEntry();
    EXPECT_EQ(item(u"Floss").category, categories.findByName(u"Hygiene"));
    EXPECT_EQ(descriptions(), std::vector<std::u16string>{u"Floss"});
    // The dialog gave the category filter back.
    EXPECT_EQ(view->categoryFilter(), categories.findByName(u"Hygiene"));
}

TEST_F(PackingListViewTest, OkWithoutAChangeStoresNothing) {
    open();
    MessageAnswers answers;
    whenModal<PackingItemDialog>([](PackingItemDialog* d) { d->accept(); });
    view->onNewEntry();
    EXPECT_EQ(items.count(), 166u);
    EXPECT_EQ(model().rowCount(), 166);

    const auto before = item(u"Passport");
    whenModal<PackingItemDialog>([](PackingItemDialog* d) { d->accept(); });
    tap(rowOf(u"Passport"), false);
    EXPECT_EQ(item(u"Passport"), before);
    EXPECT_FALSE(model().row(rowOf(u"Passport")).ticked);  // the tap on the text ticked nothing
    EXPECT_TRUE(answers.texts.isEmpty());
}

TEST_F(PackingListViewTest, UncheckAllUnpacksOnlyTheCategoryShown) {
    const auto money = categories.findByName(u"Money and docs");
    for (auto d : {u"Passport", u"Alarm clock", u"Camera"}) {
        auto i = item(d);
        i.inMyList = true;
        i.packed = true;
        setStored(i);
    }
    open();
    view->setMode(PackingMode::MyList);
    view->chooseCategory(money);
    EXPECT_EQ(descriptions(), std::vector<std::u16string>{u"Passport"});
    {
        MessageAnswers no(QMessageBox::No);
        view->uncheckAll();
        EXPECT_EQ(no.texts, QStringList{QString::fromUtf16(text::kUncheckAllMine)});
        EXPECT_TRUE(item(u"Passport").packed);
    }
    {
        MessageAnswers yes(QMessageBox::Yes);
        view->uncheckAll();
        EXPECT_EQ(yes.texts.size(), 1);
    }
    EXPECT_FALSE(item(u"Passport").packed);
    EXPECT_TRUE(item(u"Passport").inMyList);
    EXPECT_TRUE(item(u"Alarm clock").packed);
    EXPECT_TRUE(item(u"Camera").packed);
    EXPECT_EQ(descriptions(), std::vector<std::u16string>{u"Passport"});  // the row stays
    EXPECT_FALSE(model().row(0).ticked);

    // In the Full List it takes the items out of My List, for all categories shown.
    view->chooseCategory(kAllCategoriesId);
    view->setMode(PackingMode::FullList);
    MessageAnswers yes(QMessageBox::Yes);
    view->uncheckAll();
    EXPECT_EQ(yes.texts, QStringList{QString::fromUtf16(text::kUncheckAllFull)});
    for (auto d : {u"Passport", u"Alarm clock", u"Camera"}) EXPECT_FALSE(item(d).inMyList);
    EXPECT_TRUE(item(u"Camera").packed);
    for (const auto& r : model().rows()) EXPECT_FALSE(r.ticked);

    // Under "Show Unchecked" nothing is ticked, and nothing is done.
    auto camera = item(u"Camera");
    camera.inMyList = true;
    setStored(camera);
    view->onCommand(kCmdShowUnchecked);
    view->uncheckAll();
    EXPECT_TRUE(item(u"Camera").inMyList);
}

TEST_F(PackingListViewTest, ChoicesAreStoredWhenTheyChangeAndWhenTheViewGoes) {
    open();
    const auto hygiene = categories.findByName(u"Hygiene");
    view->chooseCategory(hygiene);
    EXPECT_EQ(static_cast<uint32_t>(stored(u"Category")), hygiene);
    EXPECT_EQ(view->categoryList()->currentText(), "Hygiene");
    view->setMode(PackingMode::MyList);
    EXPECT_EQ(stored(u"View"), 1);
    EXPECT_EQ(view->listTabs()->currentIndex(), 1);
    view->onCommand(kCmdShowChecked);
    EXPECT_EQ(stored(u"ShowStatus"), kCmdShowChecked);
    view->chooseCategory(kNoCategoryId);
    EXPECT_EQ(static_cast<uint32_t>(stored(u"Category")), kNoCategoryId);

    // What the view holds is written again when it goes, also over values changed behind it.
    SettingsKey(kPackingListKey).writeNumber(u"View", 0);
    view.reset();
    EXPECT_EQ(stored(u"View"), 1);
    EXPECT_EQ(PackingSettings::read(),
              (PackingSettings{kNoCategoryId, PackingMode::MyList, false, kShowChecked}));

    open();
    EXPECT_EQ(view->mode(), PackingMode::MyList);
    EXPECT_EQ(view->listTabs()->currentIndex(), 1);
    EXPECT_EQ(view->tickFilter(), kShowChecked);
    EXPECT_EQ(view->categoryList()->currentText(), "No Categories");
}

TEST_F(PackingListViewTest, ARemovedCategoryIsNotKeptAsTheFilter) {
    const auto hygiene = categories.findByName(u"Hygiene");
    SettingsKey(kPackingListKey).writeNumber(u"Category", static_cast<int32_t>(hygiene));
    ASSERT_TRUE(categories.remove(hygiene));
    open();
    // The drop-down falls back to its first entry and the list shows what it says.
    EXPECT_EQ(view->categoryList()->currentText(), "All Categories");
    EXPECT_EQ(view->categoryFilter(), kAllCategoriesId);
    EXPECT_EQ(model().rowCount(), 166);
    EXPECT_EQ(stored(u"Category"), 0);
    // The removed category's items count as having none.
    view->chooseCategory(kNoCategoryId);
    EXPECT_EQ(rowOf(u"Toothbrush") >= 0, true);
}

TEST_F(PackingListViewTest, EditCategoriesKeepsTheFilterAndRefillsTheDropDown) {
    open();
    const auto hygiene = categories.findByName(u"Hygiene");
    view->chooseCategory(hygiene);
    const int hygieneRows = model().rowCount();
    // A category is added: the drop-down lists it, the filter stays on Hygiene.
    whenModal<EditCategoriesDialog>([](EditCategoriesDialog* d) {
        d->nameField()->setText("Snorkelling");
        d->addButton()->click();
        d->accept();
    });
    CategoryComboBox* box = view->categoryList();
    box->setCurrentIndex(box->count() - 1);
    emit box->valueChosen(kEditCategoriesId);
    EXPECT_GE(box->findText("Snorkelling"), 0);
    EXPECT_EQ(box->currentText(), "Hygiene");
    EXPECT_EQ(view->categoryFilter(), hygiene);
    EXPECT_EQ(model().rowCount(), hygieneRows);
    // The category shown is deleted: the drop-down falls back to All Categories and the
    // list shows every item, as the drop-down says.
    whenModal<EditCategoriesDialog>([](EditCategoriesDialog* d) {
        d->list()->selectRow(d->list()->findRow("Hygiene"));
        emit d->list()->rowChosen(d->list()->findRow("Hygiene"));
        d->deleteButton()->click();
        d->accept();
    });
    box->setCurrentIndex(box->count() - 1);
    emit box->valueChosen(kEditCategoriesId);
    EXPECT_EQ(box->findText("Hygiene"), -1);
    EXPECT_EQ(box->currentText(), "All Categories");
    EXPECT_EQ(view->categoryFilter(), kAllCategoriesId);
    EXPECT_EQ(stored(u"Category"), 0);
    EXPECT_EQ(model().rowCount(), 166);
}

TEST_F(PackingListViewTest, EditingAnItemMovesItsRowAndDeletingRemovesIt) {
    open();
    const std::u16string text = u"Zahnb\u00fcrste \u2013 \u6b6f\u30d6\u30e9\u30b7\nand\nspare heads ";
    whenModal<PackingItemDialog>([&](PackingItemDialog* d) {
        EXPECT_NE(d->deleteAction(), nullptr);
        d->descriptionField()->setPlainText(QString::fromStdU16String(text));
        d->accept();
    });
    tap(rowOf(u"Toothbrush"), false);
    const int row = rowOf(text);
    ASSERT_GE(row, 0);
    EXPECT_EQ(rowOf(u"Toothbrush"), -1);
    EXPECT_EQ(row, static_cast<int>(descriptions().size()) - 1);  // "Z..." sorts last
    EXPECT_EQ(view->list()->currentIndex().row(), row);
    const auto brush = item(text);
    EXPECT_EQ(brush.description, text);
    EXPECT_EQ(
        model().data(model().index(row, 1), Qt::DisplayRole).toString(),
        QString::fromStdU16String(u"Zahnb\u00fcrste \u2013 \u6b6f\u30d6\u30e9\u30b7 / and / spare heads "));

    whenModal<PackingItemDialog>([](PackingItemDialog* d) { d->deleteAction()->trigger(); });
    tap(row, false);
    EXPECT_EQ(rowOf(text), -1);
    EXPECT_FALSE(items.read(brush.id));
    EXPECT_EQ(model().rowCount(), 165);
}

TEST_F(PackingListViewTest, TheToolsMenuMarksTheTickFilter) {
    CMainFrame frame(doc, [](int tab, CTriporaDoc& d, QWidget* parent) -> CTriporaView* {
        return tab == 6 ? new CPackingListView(d, parent) : new CTriporaView(d, "tab", parent);
    });
    frame.selectTab(6);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto marks = [&frame] {
        std::vector<int> checked;
        for (QAction* a : frame.menuBar()->actions()) {
            if (a->text() != "Tools") continue;
            for (QAction* entry : a->menu()->actions()) {
                if (entry->isChecked()) checked.push_back(entry->data().toInt());
            }
        }
        return checked;
    };
    EXPECT_EQ(marks(), std::vector<int>{kCmdShowAll});
    QAction* unchecked = nullptr;
    for (QAction* a : frame.menuBar()->actions()) {
        if (a->text() != "Tools") continue;
        for (QAction* entry : a->menu()->actions()) {
            if (entry->data().toInt() == kCmdShowUnchecked) unchecked = entry;
        }
    }
    ASSERT_NE(unchecked, nullptr);
    unchecked->trigger();
    EXPECT_EQ(marks(), std::vector<int>{kCmdShowUnchecked});
    auto* view = static_cast<CPackingListView*>(frame.view(6));
    EXPECT_EQ(view->tickFilter(), kCmdShowUnchecked);
    unchecked->trigger();  // choosing it again keeps the mark
    EXPECT_EQ(marks(), std::vector<int>{kCmdShowUnchecked});

    // The frame's New command opens the item dialog on this tab.
    bool opened = false;
    whenModal<PackingItemDialog>([&opened](PackingItemDialog* d) {
        opened = true;
        d->reject();
    });
    frame.onCommand(kCmdNew);
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace tripora
