#include "app/packing/PackingItemDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/CTriporaDoc.h"
#include "app/packing/PackingSeed.h"
#include "app/packing/PackingTexts.h"
#include "app/packing/PackingViewTestSupport.h"
#include "app/widgets/CategoryComboBox.h"
#include "app/widgets/EditCategoriesDialog.h"
#include "app/widgets/PackingCategoryStore.h"
#include "app/widgets/QtTestPrinters.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

using tripora::testing::MessageAnswers;
using tripora::testing::whenModal;

// Types text as a keyboard would, one key event per character (also beyond ASCII).
void type(QWidget* widget, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(widget, &release);
        i += n - 1;
    }
}

class PackingItemDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTriporaDoc(store).onNewDocument();
        ASSERT_TRUE(categories.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, 265));
        hygiene = categories.findByName(u"Hygiene");
        clothing = categories.findByName(u"Clothing");
    }
    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    PackingCategoryStore categories;
    platform::RecordId hygiene = 0;
    platform::RecordId clothing = 0;
};

TEST_F(PackingItemDialogTest, StatusEntriesAndWhatOkDoesWithThemPerList) {
    struct Case {
        const char* what;
        PackingMode mode;
        bool inMyList, packed;
        QStringList entries;
        int shown;   // the entry shown at opening
        int chosen;  // the entry chosen before OK
        bool changed;
        bool inMyListAfter, packedAfter;
    };
    const QStringList mine = {"Already Packed", "Not Packed"};
    const QStringList full = {"Show in \"My List\"", "Don't show in \"My List\""};
    const Case cases[] = {
        {"my list, packed, unchanged", PackingMode::MyList, true, true, mine, 0, 0, false, true, true},
        {"my list: not packed", PackingMode::MyList, true, true, mine, 0, 1, true, true, false},
        {"my list: packing puts the item in My List", PackingMode::MyList, false, false, mine, 1, 0, true,
         true, true},
        {"full list: show", PackingMode::FullList, false, true, full, 1, 0, true, true, true},
        {"full list: don't show keeps the packed mark", PackingMode::FullList, true, true, full, 0, 1, true,
         false, true},
    };
    for (const Case& c : cases) {
        PackingItem item{5, hygiene, c.inMyList, c.packed, u"Soap"};
        PackingItemDialog dialog(item, c.mode, true, categories);
        QStringList entries;
        for (int i = 0; i < dialog.statusList()->count(); ++i) entries << dialog.statusList()->itemText(i);
        EXPECT_EQ(entries, c.entries) << c.what;
        EXPECT_EQ(dialog.statusList()->currentIndex(), c.shown) << c.what;
        dialog.statusList()->setCurrentIndex(c.chosen);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(dialog.changed(), c.changed) << c.what;
        EXPECT_EQ(item.inMyList, c.inMyListAfter) << c.what;
        EXPECT_EQ(item.packed, c.packedAfter) << c.what;
        EXPECT_EQ(item.description, u"Soap") << c.what;
        EXPECT_EQ(item.category, hygiene) << c.what;
    }
}

TEST_F(PackingItemDialogTest, AnEmptyDescriptionIsRefusedWithAClearMessage) {
    for (const QString& blank : {QString(), QStringLiteral("  \n\t ")}) {
        PackingItem item{5, hygiene, true, false, u"Soap"};
        PackingItemDialog dialog(item, PackingMode::MyList, true, categories);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.descriptionField()->setPlainText(blank);
        {
            MessageAnswers answers;
            dialog.accept();
            EXPECT_EQ(answers.texts, QStringList{"Please write a description of the item."});
            EXPECT_EQ(answers.captions, QStringList{"Missing Data"});
        }
        EXPECT_TRUE(dialog.isVisible());  // still open, to be corrected
        EXPECT_FALSE(dialog.changed());
        EXPECT_EQ(item.description, u"Soap");
        dialog.descriptionField()->setPlainText("Soap bar");
        dialog.accept();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.changed());
        EXPECT_EQ(item.description, u"Soap bar");
    }
}

TEST_F(PackingItemDialogTest, TypedTextWithLineBreaksAndAccentsIsKeptExactly) {
    PackingItem item{0, kNoCategoryId, true, false, u""};
    PackingItemDialog dialog(item, PackingMode::FullList, false, categories);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.descriptionField()->setFocus();
    type(dialog.descriptionField(), QString::fromUtf16(u"Cr\u00e8me solaire"));
    QTest::keyClick(dialog.descriptionField(), Qt::Key_Return);
    type(dialog.descriptionField(), QString::fromUtf16(u"\u65e5\u713c\u3051\u6b62\u3081 SPF 50 \U0001F31E"));
    dialog.accept();
    EXPECT_TRUE(dialog.changed());
    EXPECT_EQ(item.description, u"Cr\u00e8me solaire\n\u65e5\u713c\u3051\u6b62\u3081 SPF 50 \U0001F31E");
}

TEST_F(PackingItemDialogTest, ADescriptionThatIsNotEditedIsKeptAsStoredEvenWithOtherLineBreaks) {
    // Line breaks of another kind (as another device may have stored them) are not
    // rewritten by a change of status alone.
    PackingItem item{5, hygiene, false, false, u"Soap\r\nand sponge"};
    PackingItemDialog dialog(item, PackingMode::FullList, true, categories);
    dialog.statusList()->setCurrentIndex(0);
    dialog.accept();
    EXPECT_TRUE(dialog.changed());
    EXPECT_TRUE(item.inMyList);
    EXPECT_EQ(item.description, u"Soap\r\nand sponge");
}

TEST_F(PackingItemDialogTest, TheCategoryFilterIsTheItemsWhileOpenAndComesBack) {
    categories.setFilter(kAllCategoriesId);
    PackingItem item{5, hygiene, false, false, u"Soap"};
    {
        PackingItemDialog dialog(item, PackingMode::FullList, true, categories);
        EXPECT_EQ(categories.filter(), hygiene);
        EXPECT_EQ(dialog.categoryList()->currentText(), "Hygiene");
        // No "All Categories" in the dialog.
        EXPECT_EQ(dialog.categoryList()->itemText(0), "No Categories");
        dialog.categoryList()->setCurrentIndex(dialog.categoryList()->findText("Clothing"));
        emit dialog.categoryList()->valueChosen(clothing);
        dialog.accept();
        EXPECT_EQ(categories.filter(), kAllCategoriesId);
        EXPECT_TRUE(dialog.changed());
        EXPECT_EQ(item.category, clothing);
    }
    // Cancel gives it back too, and changes nothing.
    PackingItemDialog dialog(item, PackingMode::FullList, true, categories);
    dialog.statusList()->setCurrentIndex(0);
    dialog.reject();
    EXPECT_EQ(categories.filter(), kAllCategoriesId);
    EXPECT_FALSE(item.inMyList);
}

TEST_F(PackingItemDialogTest, EditCategoriesInTheListIsNoCategory) {
    PackingItem item{5, hygiene, false, false, u"Soap"};
    PackingItemDialog dialog(item, PackingMode::FullList, true, categories);
    whenModal<EditCategoriesDialog>([](EditCategoriesDialog* d) {
        d->nameField()->setText("Snorkelling");
        d->addButton()->click();
        d->accept();
    });
    CategoryComboBox* list = dialog.categoryList();
    list->setCurrentIndex(list->count() - 1);
    emit list->valueChosen(kEditCategoriesId);
    EXPECT_EQ(list->currentText(), "Hygiene");  // the choice before
    EXPECT_GE(list->findText("Snorkelling"), 0);
    dialog.accept();
    EXPECT_FALSE(dialog.changed());
    EXPECT_EQ(item.category, hygiene);
}

TEST_F(PackingItemDialogTest, EditMenuWorksOnTheDescriptionWhileItHasTheFocus) {
    PackingItem item{5, hygiene, false, false, u"Soap"};
    PackingItemDialog dialog(item, PackingMode::FullList, true, categories);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    dialog.descriptionField()->setFocus();
    QTRY_VERIFY(dialog.editAction("Select All")->isEnabled());
    for (const char* label : {"Undo", "Redo", "Cut", "Copy", "Paste", "Clear", "Select All"}) {
        EXPECT_NE(dialog.editAction(label), nullptr) << label;
    }
    dialog.editAction("Select All")->trigger();
    dialog.editAction("Clear")->trigger();
    EXPECT_EQ(dialog.descriptionField()->toPlainText(), "");
    dialog.editAction("Undo")->trigger();
    EXPECT_EQ(dialog.descriptionField()->toPlainText(), "Soap");
    dialog.statusList()->setFocus();
    QTRY_VERIFY(!dialog.editAction("Select All")->isEnabled());
    EXPECT_FALSE(dialog.editAction("Paste")->isEnabled());
}

}  // namespace
}  // namespace tripora
