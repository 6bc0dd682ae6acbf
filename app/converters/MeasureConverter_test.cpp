#include "app/converters/MeasureConverter.h"

#include <gtest/gtest.h>

#include <string>

#include "app/converters/ResultText.h"
#include "platform/text/Utf.h"

namespace tripora {
namespace {

TEST(UnitTable, HoldsTheThirtySevenUnitsInSevenCategoriesInTableOrder) {
    const UnitTable table = UnitTable::load();
    ASSERT_EQ(table.units().size(), 37u);
    const std::vector<std::u16string> categories = {u"Weights", u"Areas",   u"Distances",   u"Length",
                                                    u"Speed",   u"Volumes", u"Temperatures"};
    EXPECT_EQ(table.categories(), categories);
    const std::vector<size_t> counts = {5, 8, 3, 5, 4, 9, 3};
    for (size_t c = 0; c < categories.size(); ++c) EXPECT_EQ(table.unitsOf(categories[c]).size(), counts[c]);
    for (int i = 0; i < 37; ++i) EXPECT_EQ(table.units()[i].index, i);
    // Names keep the table's leading blank and its single-byte ² and °.
    EXPECT_EQ(table.units()[0].name, u" Kg - Kilogram");
    EXPECT_EQ(table.units()[6].name, u" km\u00b2 - Kilometer\u00b2");
    EXPECT_EQ(table.units()[35].name, u" \u00b0F - Fahrenheit");
    EXPECT_EQ(table.units()[25].name, u" Ml - Mililiter");
    // Factors are "%f" into a 32-bit float, widened.
    EXPECT_EQ(table.units()[2].factor, static_cast<double>(35.27336f));
    EXPECT_NE(table.units()[2].factor, 35.27336);
    EXPECT_EQ(table.units()[6].factor, static_cast<double>(1e-6f));
    EXPECT_EQ(table.byName(u"oz - Ounce"), &table.units()[2]);
    EXPECT_EQ(table.byName(u" oz - Ounce"), &table.units()[2]);
    EXPECT_EQ(table.byName(u"ounce"), nullptr);
}

TEST(UnitTable, ReadsTextTheWayTheTableReaderDoes) {
    // A factor that is no number reads 0; a missing field keeps the line before's value.
    const UnitTable t = UnitTable::fromText(u"A, a, 1\r\nA, b, x\r\nA, c\r\nB, d, 2.5\r\n");
    ASSERT_EQ(t.units().size(), 4u);
    EXPECT_EQ(t.units()[1].factor, 0);
    EXPECT_EQ(t.units()[2].factor, 0);
    EXPECT_EQ(t.units()[3].factor, 2.5);
    EXPECT_TRUE(UnitTable::fromText(u"").units().empty());
}

// What the screen shows for each example: the conversion and the display rule with a
// field wide enough for every text here.
TEST(MeasureConverter, ExamplesShowAsExpected) {
    const MeasureConverter converter(UnitTable::load());
    struct Case {
        int category, from, to;
        double amount;
        const char* shown;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, 2, 1, "35.2734", "1 Kg in oz: 35.27336 as a 32-bit float, to 4 decimals"},
        {0, 1, 0, 1000, "1", "1000 gr in Kg: trailing zeros and the point dropped"},
        {0, 0, 0, 0, "0", "zero shows as 0"},
        {0, 0, 4, -2, "-4.4092", "a negative amount"},
        {0, 4, 1, 1, "453.6", "1 lb in gr through the table's factors"},
        {6, 0, 1, 100, "212", "100 C in F"},
        {6, 1, 0, -40, "-40", "-40 F in C"},
        {6, 2, 0, 0, "-273.15", "0 K in C"},
        {6, 0, 2, 0, "273.15", "0 C in K"},
        {6, 1, 2, 32, "273.15", "32 F in K"},
        {6, 2, 1, 0, "-459.67", "0 K in F"},
        {6, 1, 1, 98.6, "98.6", "the same unit"},
        {6, 0, 1, -17.7778, "0", "-0.00004 shows as 0, not -0"},
        {1, 12, 0, 1, "0", "an unknown position converts nothing"},
    };
    for (const Case& c : cases) {
        const auto r = converter.convert(c.category, c.from, c.to, c.amount);
        if (std::string(c.why).find("unknown") != std::string::npos) {
            EXPECT_FALSE(r) << c.why;
            continue;
        }
        ASSERT_TRUE(r) << c.why;
        EXPECT_EQ(resultText(r->value, r->decimals, [](std::string_view) { return true; }), c.shown) << c.why;
    }
}

TEST(MeasureConverter, TemperaturesFollowTheirFormulasInTheOrderWritten) {
    const double x = 37.5;
    const double expected[3][3] = {
        {x, x * 1.8 + 32, x + 273.15},
        {(x - 32) * 0.5555555555555556, x, (x - 32) * 0.5555555555555556 + 273.15},
        {x - 273.15, (x - 273.15) * 1.8 + 32, x},
    };
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to) {
            EXPECT_EQ(MeasureConverter::temperature(from, to, x), expected[from][to]) << from << " " << to;
        }
    }
    EXPECT_EQ(MeasureConverter(UnitTable::load()).convert(6, 0, 1, 1)->decimals, 2);
}

TEST(MeasureConverter, UnitsByNameAndTheirErrors) {
    const MeasureConverter converter(UnitTable::load());
    std::string error;
    const auto r = converter.convertByName(u"Kg - Kilogram", u"oz - Ounce", 1, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->value, static_cast<double>(35.27336f));
    EXPECT_FALSE(converter.convertByName(u"Kg - Kilogram", u"Furlong", 1, &error));
    EXPECT_NE(error.find("unknown unit 'Furlong'"), std::string::npos) << error;
    EXPECT_FALSE(converter.convertByName(u"Kg - Kilogram", u"Liter", 1, &error));
    EXPECT_NE(error.find("not of one category"), std::string::npos) << error;
    // A to-unit whose factor is 0, or a from-unit with 0: nothing is converted.
    const MeasureConverter zero(UnitTable::fromText(u"A, a, 1\r\nA, z, 0\r\n"));
    EXPECT_FALSE(zero.convert(0, 0, 1, 5));
    EXPECT_FALSE(zero.convert(0, 1, 0, 5));
    // Without a table there is nothing at all.
    const MeasureConverter empty(UnitTable{});
    EXPECT_TRUE(empty.categories().empty());
    EXPECT_FALSE(empty.convert(0, 0, 0, 1));
}

TEST(ResultText, CutsDigitsToFitThenFallsBackToExponentForm) {
    // A field that holds `width` characters.
    const auto fitsIn = [](size_t width) {
        return [width](std::string_view t) { return t.size() <= width; };
    };
    struct Case {
        double value;
        int decimals;
        size_t width;
        const char* shown;
        const char* why;
    };
    const Case cases[] = {
        {12345.6789, 4, 20, "12345.6789", "fits whole"},
        {12345.6789, 4, 8, "12345.67", "digits cut, not rounded"},
        {12345.6789, 4, 6, "12345", "cut down to \"12345.\": a point left at the end goes too"},
        {12345.6789, 4, 5, "12345", "the point dropped, the whole number fits"},
        {12345.6789, 4, 4, "1.235e+04", "no point left and still too wide"},
        {1e13, 4, 10, "1.000e+13", "10000000000 Kg in gr"},
        {2.5, 2, 10, "2.5", "2 decimals, trailing zero dropped"},
        {-0.00001, 4, 10, "0", "-0 becomes 0"},
        {100, 4, 10, "100", "zeros before the point stay"},
    };
    for (const Case& c : cases) EXPECT_EQ(resultText(c.value, c.decimals, fitsIn(c.width)), c.shown) << c.why;
}

TEST(ResultText, WithoutAFieldTakesExponentFormFromTenMillion) {
    EXPECT_EQ(resultText(9999999.5, 4), "9999999.5");
    EXPECT_EQ(resultText(10000000, 4), "1.000e+07");
    EXPECT_EQ(resultText(1e13, 4), "1.000e+13");
    EXPECT_EQ(resultText(-1e13, 4), "-10000000000000");
    EXPECT_EQ(resultText(35.27336120605469, 4), "35.2734");
    EXPECT_EQ(trimmedResultText(212.0, 2), "212");
}

}  // namespace
}  // namespace tripora
