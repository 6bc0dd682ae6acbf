// The Measurements Converter tab with real widgets on the offscreen platform.
#include "app/converters/CConversionView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/converters/ResultText.h"
#include "shared/SettingsKey.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/NumberEdit.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

int32_t stored(const char16_t* name) {
    int32_t v = -12345;
    SettingsKey(kMeasurementKey).readNumber(name, &v, -12345);
    return v;
}

class ConversionViewTest : public ::testing::Test {
protected:
    void open() {
        view = std::make_unique<CConversionView>(doc, nullptr);
        view->resize(240, 274);
        view->onInitialUpdate();
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    // Chooses entry `index` of a list as a tap on it would.
    static void choose(QComboBox* list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Types `text` into the amount field key by key, as the user would.
    void type(const QString& text) {
        view->amountField()->setFocus();
        QTest::keyClicks(view->amountField(), text);
    }
    void clearAmount() {
        view->amountField()->selectAll();
        QTest::keyClick(view->amountField(), Qt::Key_Backspace);
    }
    QString result() const { return view->resultField()->text(); }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::unique_ptr<CConversionView> view;
};

TEST_F(ConversionViewTest, FirstStartShowsWeightsFromKgToOunce) {
    open();
    ASSERT_EQ(view->categoryList()->count(), 7);
    EXPECT_EQ(view->categoryList()->itemText(0), "Weights");
    EXPECT_EQ(view->categoryList()->itemText(6), "Temperatures");
    EXPECT_EQ(view->categoryList()->currentIndex(), 0);
    ASSERT_EQ(view->fromList()->count(), 5);
    EXPECT_EQ(view->fromList()->itemText(0), " Kg - Kilogram");
    EXPECT_EQ(view->fromList()->currentIndex(), 0);
    EXPECT_EQ(view->toList()->currentIndex(), 2);
    EXPECT_EQ(view->toList()->currentText(), " oz - Ounce");
    // Each entry carries its unit's line in the table.
    EXPECT_EQ(view->toList()->itemData(2).toInt(), 2);
    EXPECT_TRUE(view->amountField()->text().isEmpty());
    EXPECT_TRUE(view->resultField()->isReadOnly());
    EXPECT_EQ(view->amountField()->rules().config().decimals, 4);
    EXPECT_EQ(view->amountField()->rules().config().maxLength, 14);
    type("1");
    EXPECT_EQ(result(), "35.2734");
}

// The examples, each typed into the field with its units chosen from the lists.
TEST_F(ConversionViewTest, ExamplesShowAsTheyShould) {
    open();
    struct Case {
        int category, from, to;
        const char* amount;
        const char* shown;
    };
    const Case cases[] = {
        {0, 0, 2, "1", "35.2734"},                          // Kg in oz
        {6, 0, 1, "100", "212"},                            // C in F
        {6, 1, 0, "-40", "-40"},                            // F in C
        {6, 2, 0, "0", "-273.15"},                          // K in C; an empty field counts as 0
        {6, 2, 0, "", "-273.15"},  {0, 1, 0, "1000", "1"},  // gr in Kg
        {1, 7, 0, "1", "3.3058"},                           // Tsubo in m², to its legal 400/121
        {5, 6, 3, "1", "8"},                                // gal US in Pint US
        {3, 4, 2, "12", "1"},                               // in in ft
    };
    for (const Case& c : cases) {
        if (view->categoryList()->currentIndex() != c.category) choose(view->categoryList(), c.category);
        choose(view->fromList(), c.from);
        choose(view->toList(), c.to);
        clearAmount();
        type(c.amount);
        EXPECT_EQ(result(), c.shown) << c.category << " " << c.from << " " << c.to << " " << c.amount;
    }
}

TEST_F(ConversionViewTest, AResultTooWideIsCutThenShownInExponentForm) {
    open();
    choose(view->fromList(), 0);
    choose(view->toList(), 1);  // Kg in gr
    type("10000000000");
    EXPECT_FALSE(view->resultFits("10000000000000")) << "the field holds 14 digits";
    EXPECT_EQ(result(), "1.000e+13");
    // Digits after the point are cut, not rounded, until the text fits.
    choose(view->toList(), 2);  // oz
    clearAmount();
    type("12345678.9999");
    const QString shown = result();
    EXPECT_TRUE(view->resultFits(shown)) << shown.toStdString();
    EXPECT_FALSE(shown.contains('e')) << shown.toStdString();
    EXPECT_TRUE(QStringLiteral("435473594.6974").startsWith(shown)) << shown.toStdString();
    // Whatever shows fits the field.
    for (const char* amount : {"1", "0.0001", "9999999999", "-9999999999", "123.4567"}) {
        for (int to = 0; to < 5; ++to) {
            choose(view->toList(), to);
            clearAmount();
            type(amount);
            EXPECT_TRUE(view->resultFits(result())) << amount << " " << result().toStdString();
        }
    }
}

TEST_F(ConversionViewTest, ChoicesAreStoredAndComeBack) {
    open();
    choose(view->categoryList(), 6);
    EXPECT_EQ(stored(u"Type"), 6);
    // A new category selects its first and second units and empties both fields.
    EXPECT_EQ(view->fromList()->currentIndex(), 0);
    EXPECT_EQ(view->toList()->currentIndex(), 1);
    EXPECT_EQ(view->fromList()->itemText(0), " \u00b0C - Centigrade");
    type("37");
    EXPECT_EQ(result(), "98.6");
    choose(view->toList(), 2);
    EXPECT_EQ(stored(u"To"), 2);
    EXPECT_EQ(result(), "310.15");
    choose(view->fromList(), 1);
    EXPECT_EQ(stored(u"From"), 1);
    EXPECT_EQ(result(), "275.93");
    choose(view->categoryList(), 2);
    EXPECT_TRUE(view->amountField()->text().isEmpty());
    EXPECT_TRUE(result().isEmpty());
    choose(view->toList(), 2);
    // The next start shows the same category and units.
    open();
    EXPECT_EQ(view->categoryList()->currentText(), "Distances");
    EXPECT_EQ(view->fromList()->currentIndex(), 0);
    EXPECT_EQ(view->toList()->currentText(), " NM - Nautical Mile");
}

TEST_F(ConversionViewTest, MissingToSelectsTheThirdUnitOfTheStoredCategory) {
    SettingsKey(kMeasurementKey).writeNumber(u"Type", 5);
    open();
    EXPECT_EQ(view->categoryList()->currentText(), "Volumes");
    EXPECT_EQ(view->fromList()->currentText(), " Ml - Mililiter");
    EXPECT_EQ(view->toList()->currentText(), " Pint UK");
}

TEST_F(ConversionViewTest, AStoredCategoryTheTableLacksShowsTheFirst) {
    SettingsKey(kMeasurementKey).writeNumber(u"Type", 12);
    open();
    EXPECT_EQ(view->categoryList()->currentText(), "Weights");
    EXPECT_EQ(view->fromList()->count(), 5);
    type("1");
    EXPECT_EQ(result(), "35.2734");
}

TEST_F(ConversionViewTest, StoredPositionsOutOfRangeSelectNothingAndConvertNothing) {
    SettingsKey(kMeasurementKey).writeNumber(u"Type", 2);
    SettingsKey(kMeasurementKey).writeNumber(u"To", 7);
    open();
    EXPECT_EQ(view->toList()->currentIndex(), -1);
    type("5");
    EXPECT_TRUE(result().isEmpty());
    choose(view->toList(), 1);  // Mile in Km
    EXPECT_EQ(result(), "8.0465");
}

TEST_F(ConversionViewTest, BadInputIsRefusedByTheNumericField) {
    open();
    QSignalSpy refused(view->amountField(), &NumberEdit::refused);
    type("12a");
    EXPECT_EQ(view->amountField()->text(), "12");
    EXPECT_EQ(refused.count(), 1);
    type(".12345");  // a fifth decimal
    EXPECT_EQ(view->amountField()->text(), "12.1234");
    clearAmount();
    type("99999999999");  // above 1e10
    EXPECT_EQ(view->amountField()->text(), "9999999999");
    // Longer than the field takes: the characters beyond are refused with a beep.
    clearAmount();
    const int beforeLong = refused.count();
    type("-" + QString(20, '9'));
    EXPECT_LE(view->amountField()->text().size(), 15);
    EXPECT_GE(view->amountField()->text().size(), 14);
    EXPECT_GT(refused.count(), beforeLong);
    // What is converted is the number the field shows, every digit of it (Kg in oz).
    const double shown = view->amountField()->text().toDouble();
    EXPECT_EQ(result(), QString::fromStdString(resultText(shown * (static_cast<double>(35.27336f) / 1.0), 4,
                                                          [this](std::string_view t) {
                                                              return view->resultFits(QString::fromLatin1(t));
                                                          })));
    // A paste that is no number is refused and changes nothing.
    clearAmount();
    type("3");
    const int before = refused.count();
    QApplication::clipboard()->setText(QStringLiteral("4kg"));
    view->amountField()->pasteFromClipboard();
    EXPECT_EQ(view->amountField()->text(), "3");
    EXPECT_EQ(refused.count(), before + 1);
    EXPECT_EQ(result(), "105.8201");
}

TEST_F(ConversionViewTest, ClearEmptiesBothFieldsAndTheAmountRaisesTheInputPanel) {
    open();
    type("2");
    EXPECT_TRUE(InputPanel::instance().isShown());
    ASSERT_FALSE(result().isEmpty());
    QTest::mouseClick(view->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(view->amountField()->text().isEmpty());
    EXPECT_TRUE(result().isEmpty());
    EXPECT_FALSE(InputPanel::instance().isShown());
    view->resultField()->setFocus();
    EXPECT_FALSE(InputPanel::instance().isShown());
}

}  // namespace
}  // namespace tripora
