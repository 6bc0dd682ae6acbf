// "Edit Currencies" and "Currency Details" with real widgets on the offscreen platform.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "app/converters/CurrencyChoices.h"
#include "app/converters/CurrencyDetailsDialog.h"
#include "app/converters/CurrencySeed.h"
#include "app/converters/EditCurrenciesDialog.h"
#include "app/widgets/NumberEdit.h"
#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"

namespace tripora {
namespace {

class CurrencyEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(seedCurrenciesIfMissing(objects), 162);
        owned = std::make_unique<CurrencyStore>(objects, false);
    }
    platform::RecordId id(const char16_t* symbol) { return store().findBySymbol(symbol); }
    QTreeWidgetItem* row(EditCurrenciesDialog& d, const QString& symbol) {
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i)
            if (d.list()->topLevelItem(i)->text(0) == symbol) return d.list()->topLevelItem(i);
        return nullptr;
    }
    // Answers every message box that shows, keeping its caption and text.
    void answerBoxes(QMessageBox::StandardButton button) {
        delete boxes;
        boxes = new QTimer;
        boxes->setInterval(5);
        QObject::connect(boxes, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen.push_back({box->windowTitle(), box->text()});
            box->button(button) ? box->button(button)->click() : box->accept();
        });
        boxes->start();
    }
    void TearDown() override { delete boxes; }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> objects = platform::ObjectStore::device();
    std::unique_ptr<CurrencyStore> owned;
    CurrencyStore& store() { return *owned; }
    QPointer<QTimer> boxes;
    std::vector<std::pair<QString, QString>> seen;
};

TEST_F(CurrencyEditorTest, EditCurrenciesListsRatesAgainstTheBase) {
    EditCurrenciesDialog d(objects, "EUR", 1, nullptr);
    EXPECT_EQ(d.windowTitle(), "Edit Currencies");
    EXPECT_EQ(d.list()->topLevelItemCount(), 162);
    EXPECT_EQ(d.baseList()->currentText(), "EUR - Euroland, Euro");
    EXPECT_EQ(row(d, "USD")->text(2), "0.921");
    EXPECT_EQ(row(d, "JPY")->text(2), "115.280");
    EXPECT_EQ(row(d, "USD")->text(1), "United States, Dollar");
    // Another base rewrites the rates.
    const int usd = d.baseList()->findText("USD - ", Qt::MatchStartsWith);
    d.baseList()->setCurrentIndex(usd);
    emit d.baseList()->activated(usd);
    EXPECT_EQ(row(d, "USD")->text(2), "1.000");
    EXPECT_EQ(row(d, "EUR")->text(2), "1.085");
}

TEST_F(CurrencyEditorTest, FindJumpsToTheSymbolOrTakesTheCharacterBackWithABeep) {
    EditCurrenciesDialog d(objects, "EUR", 1, nullptr);
    d.show();
    QSignalSpy beeps(&d, &EditCurrenciesDialog::beeped);
    d.findField()->setFocus();
    QTest::keyClicks(d.findField(), "jp");
    ASSERT_TRUE(d.list()->currentItem());
    EXPECT_EQ(d.list()->currentItem()->text(0), "JPY");
    EXPECT_EQ(beeps.count(), 0);
    QTest::keyClicks(d.findField(), "q");
    EXPECT_EQ(d.findField()->text(), "jp");
    EXPECT_EQ(d.findField()->cursorPosition(), 2);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(d.list()->currentItem()->text(0), "JPY");
    // The base itself cannot be opened.
    d.openRow(row(d, "EUR"));
    EXPECT_EQ(beeps.count(), 2);
}

TEST_F(CurrencyEditorTest, DetailsOfAnEuroFixedCurrency) {
    CurrencyDetailsDialog dem(objects, id(u"DEM"), id(u"USD"), CurrencyDetailsDialog::Mode::ExistingFromList,
                              nullptr);
    EXPECT_EQ(dem.windowTitle(), "Currency Details");
    EXPECT_EQ(dem.symbolField()->text(), "DEM");
    EXPECT_EQ(dem.rateSymbol()->text(), "DEM");
    EXPECT_EQ(dem.nameField()->text(), "Germany, Mark");
    EXPECT_TRUE(dem.nameField()->isReadOnly());
    EXPECT_FALSE(dem.euroNote()->isHidden());
    EXPECT_EQ(dem.euroNote()->text(), "Note: This currency is Euro Fixed!");
    EXPECT_FALSE(dem.deleteButton()->isHidden());
    EXPECT_EQ(dem.rateField()->text(), "2.123");
    EXPECT_FALSE(dem.rateField()->isReadOnly());
    dem.rateField()->setFocus();
    dem.rateField()->selectAll();
    QTest::keyClicks(dem.rateField(), "2.2");
    dem.okButton()->click();
    EXPECT_EQ(dem.result(), QDialog::Accepted);

    // Against the euro the mark still shows its fixed rate; against the franc it is fixed.
    CurrencyDetailsDialog again(objects, id(u"DEM"), id(u"EUR"), CurrencyDetailsDialog::Mode::Existing,
                                nullptr);
    EXPECT_EQ(again.rateField()->text(), "1.956");
    EXPECT_TRUE(again.deleteButton()->isHidden());
    CurrencyDetailsDialog frf(objects, id(u"FRF"), id(u"DEM"), CurrencyDetailsDialog::Mode::Existing,
                              nullptr);
    EXPECT_TRUE(frf.rateField()->isReadOnly());
    const double before = store().read(id(u"FRF"))->rate;
    frf.okButton()->click();
    EXPECT_EQ(store().read(id(u"FRF"))->rate, before);
    // Choosing a plain reference frees the field; choosing the currency itself beeps back.
    QSignalSpy beeps(&frf, &CurrencyDetailsDialog::beeped);
    const int usd = frf.referenceList()->findText("USD - ", Qt::MatchStartsWith);
    frf.referenceList()->setCurrentIndex(usd);
    emit frf.referenceList()->activated(usd);
    EXPECT_FALSE(frf.rateField()->isReadOnly());
    const int self = frf.referenceList()->findText("FRF - ", Qt::MatchStartsWith);
    frf.referenceList()->setCurrentIndex(self);
    emit frf.referenceList()->activated(self);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(frf.referenceList()->currentIndex(), usd);
}

TEST_F(CurrencyEditorTest, ANewCurrencyAndBadRates) {
    CurrencyDetailsDialog d(objects, platform::kNoRecord, id(u"USD"), CurrencyDetailsDialog::Mode::New,
                            nullptr);
    d.show();
    EXPECT_TRUE(d.euroNote()->isHidden());
    EXPECT_FALSE(d.nameField()->isReadOnly());
    EXPECT_EQ(d.symbolField()->text(), "");
    EXPECT_EQ(d.referenceList()->currentText(), "USD - United States, Dollar");
    d.symbolField()->setFocus();
    QTest::keyClicks(d.symbolField(), "xyz");
    EXPECT_EQ(d.symbolField()->text(), "XYZ");
    EXPECT_EQ(d.rateSymbol()->text(), "XYZ");
    QTest::keyClicks(d.nameField(), "Nowhere, Zed");

    // An empty or zero rate, and a minus or letters that the field never takes in.
    answerBoxes(QMessageBox::Ok);
    for (const char* typed : {"", "0", "0.000", "-", "abc"}) {
        d.rateField()->setFocus();
        d.rateField()->selectAll();
        QTest::keyClick(d.rateField(), Qt::Key_Backspace);
        QTest::keyClicks(d.rateField(), typed);
        seen.clear();
        d.okButton()->click();
        ASSERT_EQ(seen.size(), 1u) << typed;
        EXPECT_EQ(seen[0].first, "Missing Data");
        EXPECT_EQ(seen[0].second, "You must enter a currency symbol and rate!");
        EXPECT_TRUE(d.isVisible()) << typed;
        EXPECT_EQ(store().findBySymbol(u"XYZ"), platform::kNoRecord) << typed;
    }
    seen.clear();
    d.rateField()->selectAll();
    QTest::keyClick(d.rateField(), Qt::Key_Backspace);
    QTest::keyClicks(d.rateField(), "2");
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted)
        << d.rateField()->text().toStdString() << " " << (seen.empty() ? "" : seen[0].second.toStdString());
    const auto xyz = store().read(store().findBySymbol(u"XYZ"));
    ASSERT_TRUE(xyz);
    EXPECT_DOUBLE_EQ(xyz->rate, 2 * 0.9213);
    EXPECT_EQ(xyz->tag, u"A");
    EXPECT_FALSE(xyz->euroFixed);
}

TEST_F(CurrencyEditorTest, DeletingIsRefusedForAConverterColumnAndAskedOtherwise) {
    CurrencyChoices::writeColumn(0, id(u"USD"));
    CurrencyChoices::writeColumn(1, id(u"EUR"));
    CurrencyChoices::writeColumn(2, id(u"JPY"));
    EditCurrenciesDialog list(objects, "EUR", 1, nullptr);
    answerBoxes(QMessageBox::Yes);
    // The details of USD: Delete... is refused; then those of GBP: deleted on Yes.
    int opened = 0;
    QObject::connect(&list, &EditCurrenciesDialog::detailsOpened, [&](QDialog* details) {
        auto* d = static_cast<CurrencyDetailsDialog*>(details);
        ++opened;
        d->deleteButton()->click();
        if (d->isVisible()) d->reject();
    });
    list.openRow(row(list, "USD"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "Delete Currency");
    EXPECT_EQ(seen[0].second, "Currencies used in the currencies table cannot be deleted!");
    EXPECT_NE(id(u"USD"), platform::kNoRecord);
    EXPECT_TRUE(row(list, "USD"));

    seen.clear();
    list.openRow(row(list, "GBP"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, "Delete selected currency?");
    EXPECT_EQ(id(u"GBP"), platform::kNoRecord);
    EXPECT_FALSE(row(list, "GBP"));
    EXPECT_EQ(list.baseList()->findText("GBP - ", Qt::MatchStartsWith), -1);
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace tripora
