// The Clothing Sizes tab with real widgets on the offscreen platform.
#include "app/converters/CClothesView.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <map>
#include <memory>

#include "app/converters/SizeChartWidget.h"
#include "app/converters/WearerButton.h"
#include "shared/SettingsKey.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

int32_t storedChart() {
    int32_t v = -1;
    SettingsKey(kClothesKey).readNumber(u"Curr_Mode", &v, -1);
    return v;
}

class ClothesViewTest : public ::testing::Test {
protected:
    void open() {
        view = std::make_unique<CClothesView>(doc, nullptr);
        view->resize(240, 274);
        view->onInitialUpdate();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    void chooseType(const QString& type) {
        const int index = view->typeList()->findText(type);
        ASSERT_GE(index, 0) << type.toStdString();
        view->typeList()->setCurrentIndex(index);
        emit view->typeList()->activated(index);
    }
    void press(int wearer) { QTest::mouseClick(view->wearerButton(wearer), Qt::LeftButton); }
    std::string buttonsShown() const {
        std::string shown;
        for (int w = 0; w < 3; ++w) {
            if (view->wearerButton(w)->isVisible()) shown += "MWC"[w];
        }
        return shown;
    }
    int pressedButton() const {
        int pressed = -1;
        for (int w = 0; w < 3; ++w) {
            if (view->wearerButton(w)->inverted()) {
                EXPECT_EQ(pressed, -1) << "two buttons on";
                pressed = w;
            }
        }
        return pressed;
    }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::unique_ptr<CClothesView> view;
};

TEST_F(ClothesViewTest, FirstStartShowsTheBraChart) {
    open();
    ASSERT_EQ(view->typeList()->count(), 5);
    EXPECT_EQ(view->typeList()->itemText(2), "Shirts & Sweaters");
    EXPECT_EQ(view->typeList()->currentText(), "Bras");
    EXPECT_EQ(view->currentChart(), 1);
    EXPECT_EQ(view->heading()->text(), "Bra Sizes");
    const SizeChartWidget* chart = view->chart();
    ASSERT_EQ(chart->rowCount(), 4);
    EXPECT_EQ(chart->region(0), "USA");
    EXPECT_EQ(chart->region(1), "Europe");
    EXPECT_EQ(chart->region(2), "France");
    EXPECT_EQ(chart->region(3), "INTL");
    EXPECT_EQ(buttonsShown(), "W");
    EXPECT_EQ(pressedButton(), 1);
    EXPECT_TRUE(view->cupNote()->isVisible());
    EXPECT_EQ(view->cupNote()->text(), "Cup size stays the same");
    EXPECT_EQ(view->guidelineNote()->text(), "Note:  Use as a guideline only!");
    EXPECT_EQ(storedChart(), 1);
}

TEST_F(ClothesViewTest, TypeAndWearerChooseTheChartWhichComesBackAtTheNextStart) {
    open();
    struct Step {
        const char* type;  // a type chosen, or null
        int press;         // a wearer pressed, or -1
        int chart;
        const char* heading;
        const char* buttons;
        int on;  // the button shown pressed
    };
    const Step steps[] = {
        {"Shirts & Sweaters", -1, 3, "Men's Shirts", "MWC", 0},
        {nullptr, 2, 5, "Children's Clothing", "MWC", 2},
        {nullptr, 1, 4, "Women's Blouses & Sweaters", "MWC", 1},
        {"Dresses", -1, 2, "Women: Dresses Coats & Skirts", "W", 1},
        {"Shoes", -1, 6, "Men's Shoes", "MWC", 0},
        {nullptr, 1, 7, "Women's Shoes", "MWC", 1},
        {"Suits", -1, 9, "Men's Suits", "M", 0},  // the wearer is taken afresh from the type
        {"Shirts & Sweaters", -1, 3, "Men's Shirts", "MWC", 0},
        {nullptr, 2, 5, "Children's Clothing", "MWC", 2},
    };
    for (const Step& s : steps) {
        if (s.type) chooseType(s.type);
        if (s.press >= 0) press(s.press);
        EXPECT_EQ(view->currentChart(), s.chart) << s.heading;
        EXPECT_EQ(view->heading()->text(), s.heading);
        EXPECT_EQ(buttonsShown(), s.buttons) << s.heading;
        EXPECT_FALSE(view->cupNote()->isVisible()) << s.heading;
        EXPECT_EQ(storedChart(), s.chart) << s.heading;
        EXPECT_EQ(pressedButton(), s.on) << s.heading;
    }
    open();
    EXPECT_EQ(view->currentChart(), 5);
    EXPECT_EQ(view->typeList()->currentText(), "Shirts & Sweaters");
    EXPECT_EQ(pressedButton(), 2);
    EXPECT_EQ(view->heading()->text(), "Children's Clothing");
}

TEST_F(ClothesViewTest, AStoredChartNoLineHasShowsTheFirst) {
    SettingsKey(kClothesKey).writeNumber(u"Curr_Mode", 77);
    open();
    EXPECT_EQ(view->currentChart(), 1);
    EXPECT_EQ(view->heading()->text(), "Bra Sizes");
    EXPECT_EQ(storedChart(), 1);
}

// In every chart the sizes of one column stand one above the other: each column's cells
// share their centre, the columns do not overlap and every size fits its column.
TEST_F(ClothesViewTest, TheSizesOfEachColumnLineUpInEveryChart) {
    SettingsKey(kClothesKey).writeNumber(u"Curr_Mode", 1);
    open();
    const SizeChartWidget* chart = view->chart();
    const QFontMetrics metrics(chart->font());
    EXPECT_EQ(chart->font().pixelSize(), 10);
    for (int c = 1; c <= 9; ++c) {
        view.reset();
        SettingsKey(kClothesKey).writeNumber(u"Curr_Mode", c);
        open();
        chart = view->chart();
        ASSERT_EQ(view->currentChart(), c);
        const SizeGrid& grid = chart->grid();
        std::map<int, int> centres;
        for (int row = 0; row < chart->rowCount(); ++row) {
            const auto& cells = grid.rows[row].cells;
            for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
                const QRect r = chart->cellRect(row, i);
                ASSERT_FALSE(r.isEmpty());
                EXPECT_TRUE(chart->rect().contains(r)) << c;
                const auto [it, fresh] = centres.emplace(cells[i].column, r.center().x());
                EXPECT_EQ(it->second, r.center().x()) << "chart " << c << " row " << row << " cell " << i;
                // Each size is drawn whole within the chart, apart from its neighbours.
                const QRect text = chart->textRect(row, i);
                EXPECT_EQ(text.width(), metrics.horizontalAdvance(QString::fromStdU16String(cells[i].text)));
                EXPECT_TRUE(chart->rect().contains(text)) << "chart " << c << " row " << row << " cell " << i;
                if (i > 0) {
                    EXPECT_GE(text.left() - chart->textRect(row, i - 1).right(), 3)
                        << "chart " << c << " row " << row << " cell " << i;
                }
            }
        }
        EXPECT_EQ(static_cast<int>(centres.size()), grid.columns) << c;
        int previous = -1;
        for (const auto& [column, x] : centres) {
            EXPECT_GT(x, previous) << c;
            previous = x;
        }
    }
}

TEST_F(ClothesViewTest, WearerButtonsShowTheirPictureInvertedWhilePressed) {
    open();
    WearerButton* w = view->wearerButton(1);
    const QImage on = w->grab().toImage();
    EXPECT_TRUE(w->inverted());
    chooseType("Shoes");
    press(0);
    EXPECT_FALSE(w->inverted());
    const QImage off = w->grab().toImage();
    const QPoint middle(off.width() / 2, off.height() / 2);
    // The picture's corner is white on the normal button, black on the pressed one.
    const QPoint corner(middle.x() - w->bitmap().width() / 2 + 1, middle.y() - w->bitmap().height() / 2 + 1);
    EXPECT_EQ(QColor(off.pixel(corner)), QColor(Qt::white));
    EXPECT_EQ(QColor(on.pixel(corner)), QColor(Qt::black));
    EXPECT_EQ(w->bitmap().size(), QSize(18, 16));
}

}  // namespace
}  // namespace tripora
