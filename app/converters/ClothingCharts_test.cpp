#include "app/converters/ClothingCharts.h"

#include <gtest/gtest.h>

#include "app/converters/ClothingSelection.h"
#include "app/converters/SizeGrid.h"
#include "platform/text/Utf.h"

namespace tripora {
namespace {

std::string u8(const std::u16string& s) { return text::toUtf8(s); }

TEST(ClothingCharts, IndexHeadingsAndBodies) {
    const ClothingCharts charts = ClothingCharts::load();
    ASSERT_EQ(charts.index().size(), 9u);
    EXPECT_EQ(u8(charts.index()[2].type), "Shirts & Sweaters");
    EXPECT_EQ(u8(charts.index()[2].wearer), " Men");
    EXPECT_EQ(charts.index()[2].chart, 3);
    EXPECT_EQ(charts.types(),
              (std::vector<std::u16string>{u"Bras", u"Dresses", u"Shirts & Sweaters", u"Shoes", u"Suits"}));
    const char* headings[] = {"Bra Sizes",           "Women: Dresses Coats && Skirts",
                              "Men's Shirts",        "Women's Blouses && Sweaters",
                              "Children's Clothing", "Men's Shoes",
                              "Women's Shoes",       "Children's Shoes",
                              "Men's Suits"};
    for (int chart = 1; chart <= 9; ++chart) {
        EXPECT_EQ(u8(charts.heading(chart)), headings[chart - 1]);
        EXPECT_EQ(charts.rows(chart).size(), 4u) << chart;
    }
    EXPECT_TRUE(charts.heading(0).empty());
    EXPECT_TRUE(charts.rows(10).empty());
    const auto bras = charts.rows(1);
    EXPECT_EQ(u8(bras[2].region), "France");
    EXPECT_EQ(u8(bras[3].region), "INTL");
    const auto shirts = charts.rows(3);
    EXPECT_EQ(u8(shirts[0].sizes), "14 14.5  15 15.5 16 16.5  17 17.5");
    EXPECT_EQ(u8(shirts[1].sizes), "36   37   38    39  41   42   43    44");
    EXPECT_EQ(u8(charts.rows(6)[1].sizes), "37  38  39\u00bd 41   42    43   44\u00bd    46  ");
    EXPECT_EQ(u8(charts.rows(9)[3].sizes), "(US/Japan) = 34/S 38/M 40/L 44/LL");
    // A body line with fewer pairs has fewer rows; an odd last field is a region alone.
    const ClothingCharts small(u"A, Men, 1\n", u"Heading\n", u"USA,1 2,Europe\r\n");
    ASSERT_EQ(small.rows(1).size(), 2u);
    EXPECT_TRUE(small.rows(1)[1].sizes.empty());
    // Lists whose last line has no LF keep it.
    EXPECT_EQ(ClothingCharts(u"A, Men, 1\nB, Women, 2", u"H1\nH2", u"").index().size(), 2u);
}

TEST(ClothingSelection, TypesWearersAndCharts) {
    const ClothingCharts charts = ClothingCharts::load();
    ClothingSelection s(charts);
    struct Step {
        const char* action;  // "start N", "type T", "press M|W|C"
        int chart;
        const char* wearers;  // the buttons shown
        bool cupNote;
    };
    const Step steps[] = {
        {"start 1", 1, "W", true},                    // the first start: Bras, women only
        {"type Shirts & Sweaters", 3, "MWC", false},  // men's shirts first
        {"press C", 5, "MWC", false},                 // children's clothing
        {"press W", 4, "MWC", false},
        {"type Shoes", 6, "MWC", false},
        {"press W", 7, "MWC", false},
        {"type Suits", 9, "M", false},  // the wearer taken afresh: men
        {"type Dresses", 2, "W", false},
        {"start 5", 5, "MWC", false},  // a next start at chart 5
        {"start 8", 8, "MWC", false},
        {"start 0", 1, "W", true},  // a stored number no line has
        {"start 42", 1, "W", true},
    };
    for (const Step& step : steps) {
        const std::string a = step.action;
        if (a.rfind("start ", 0) == 0)
            s.start(std::stoi(a.substr(6)));
        else if (a.rfind("type ", 0) == 0)
            s.selectType(text::fromUtf8(a.substr(5)));
        else
            s.pressWearer(a.back() == 'M' ? kWearerMen : a.back() == 'W' ? kWearerWomen : kWearerChildren);
        EXPECT_EQ(s.chart(), step.chart) << a;
        std::string shown;
        if (s.available(kWearerMen)) shown += 'M';
        if (s.available(kWearerWomen)) shown += 'W';
        if (s.available(kWearerChildren)) shown += 'C';
        EXPECT_EQ(shown, step.wearers) << a;
        EXPECT_EQ(s.cupNoteShown(), step.cupNote) << a;
        EXPECT_EQ(u8(s.heading()), u8(charts.heading(step.chart))) << a;
    }
    s.start(5);
    EXPECT_EQ(u8(s.type()), "Shirts & Sweaters");
    EXPECT_EQ(s.wearer(), kWearerChildren);
    EXPECT_EQ(wearerOf(u" Women"), kWearerWomen);
    EXPECT_EQ(wearerOf(u" Men"), kWearerMen);
    EXPECT_EQ(wearerOf(u" Children"), kWearerChildren);
    EXPECT_EQ(wearerOf(u" men"), kWearerChildren);  // the tests are case-sensitive
}

// Where the sizes of each row of each chart stand, column by column.
TEST(SizeGrid, SizesOfTheRegionsStandInTheSameColumns) {
    const ClothingCharts charts = ClothingCharts::load();
    const int columns[] = {8, 11, 8, 10, 6, 8, 7, 8, 10};
    for (int chart = 1; chart <= 9; ++chart) {
        std::vector<std::u16string> scales;
        for (const auto& row : charts.rows(chart)) scales.push_back(row.sizes);
        const SizeGrid grid = layOutSizes(scales);
        EXPECT_EQ(grid.columns, columns[chart - 1]) << chart;
        ASSERT_EQ(grid.rows.size(), 4u);
        for (const auto& row : grid.rows) {
            for (size_t i = 0; i < row.cells.size(); ++i) {
                EXPECT_LT(row.cells[i].column, grid.columns) << chart;
                if (i) {
                    EXPECT_EQ(row.cells[i].column, row.cells[i - 1].column + 1) << chart;
                }
            }
        }
    }
    auto cellsOf = [&](int chart, int row) {
        std::vector<std::u16string> scales;
        for (const auto& r : charts.rows(chart)) scales.push_back(r.sizes);
        return layOutSizes(scales).rows[row];
    };
    // Men's shirts: 15.5 (USA) stands over 39 (Europe).
    EXPECT_EQ(cellsOf(3, 0).cells[3].text, u"15.5");
    EXPECT_EQ(cellsOf(3, 1).cells[3].text, u"39");
    // Men's shoes: the Japanese sizes begin under the third column (US 7, 24½).
    const auto japan = cellsOf(6, 3);
    ASSERT_EQ(japan.cells.size(), 6u);
    EXPECT_EQ(japan.cells[0].column, 2);
    EXPECT_EQ(japan.cells[0].text, u"24\u00bd");
    EXPECT_EQ(japan.cells[5].column, 7);
    // Men's suits: the Japanese line is a remark that spans its row.
    const auto remark = cellsOf(9, 3);
    EXPECT_TRUE(remark.remark);
    EXPECT_TRUE(remark.cells.empty());
    EXPECT_EQ(u8(remark.remarkText), "(US/Japan) = 34/S 38/M 40/L 44/LL");
    // Nothing to lay out.
    EXPECT_EQ(layOutSizes({}).columns, 0);
    EXPECT_TRUE(layOutSizes({u"   "}).rows[0].cells.empty());
}

}  // namespace
}  // namespace tripora
