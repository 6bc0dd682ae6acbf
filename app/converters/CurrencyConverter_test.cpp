#include "app/converters/CurrencyConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/converters/CurrencyChoices.h"
#include "app/converters/CurrencySeed.h"
#include "shared/SettingsKey.h"
#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"

namespace tripora {
namespace {

// The seeded rates of the default columns.
constexpr double kUsd = 0.9213, kEur = 1, kJpy = 115.28;

CurrencyConverter usdEurJpy() {
    CurrencyConverter c;
    c.setRate(0, kUsd);
    c.setRate(1, kEur);
    c.setRate(2, kJpy);
    return c;
}

TEST(CurrencyConverter, ConvertsALineIntoTheOtherColumnsAsTheFieldsShowIt) {
    struct Case {
        int column, line;
        double typed;
        const char16_t* shown[3];  // the line's three fields afterwards
        const char* why;
    };
    const Case cases[] = {
        {0, 0, 10, {u"10", u"10.85", u"1251.28"}, "10 USD: 10 / 0.9213 EUR, × 115.28 JPY"},
        {1, 0, 1, {u"0.92", u"1", u"115.28"}, "one euro"},
        {2, 1, 1000, {u"7.99", u"8.67", u"1000"}, "a line of its own"},
        {0, 2, -5.5, {u"-5.5", u"-5.97", u"-688.2"}, "a leading minus"},
        {0, 0, 0.004, {u"", u"", u""}, "a typed value shows as its field rounds it: 0"},
        {1,
         0,
         0.125,
         {u"0.11", u"0.12", u"13.83"},
         "0.125 shows as \"%.2f\" rounds it (0.12) and converts as that"},
    };
    for (const Case& c : cases) {
        CurrencyConverter conv = usdEurJpy();
        conv.setAmount(c.column, c.line, c.typed);
        conv.convertFrom(c.column, c.line);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(conv.amountText(m, c.line), c.shown[m]) << c.why << " column " << m;
        // Only that line changed.
        for (int l = 0; l < 3; ++l) {
            if (l == c.line) continue;
            for (int m = 0; m < 3; ++m) EXPECT_EQ(conv.amount(m, l), 0) << c.why;
        }
    }
}

TEST(CurrencyConverter, TheConversionTakesItsOperationsInTheirOrder) {
    // (r_m × (1 ÷ r_i)) × x, in double precision: independent of the shown rounding for a
    // value whose third decimal decides it.
    CurrencyConverter conv = usdEurJpy();
    conv.setAmount(0, 0, 123.45);
    conv.convertFrom(0, 0);
    const double eur = (kEur * (1.0 / kUsd)) * 123.45;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", eur);
    EXPECT_DOUBLE_EQ(conv.amount(1, 0), std::stod(text));
}

TEST(CurrencyConverter, TotalsAddTheShownAmountsOfEachColumn) {
    CurrencyConverter conv = usdEurJpy();
    conv.setAmount(0, 0, 10);
    conv.convertFrom(0, 0);
    EXPECT_EQ(conv.totalText(0), u"10");
    EXPECT_EQ(conv.totalText(1), u"10.85");
    EXPECT_EQ(conv.totalText(2), u"1251.28");
    conv.setAmount(1, 1, 1);
    conv.convertFrom(1, 1);
    EXPECT_EQ(conv.totalText(0), u"10.92");
    EXPECT_EQ(conv.totalText(1), u"11.85");
    EXPECT_EQ(conv.totalText(2), u"1366.56");
    conv.clearLine(1);
    EXPECT_EQ(conv.totalText(1), u"10.85");
    conv.clearAll();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(conv.totalText(c), u"");
}

TEST(CurrencyConverter, TheRateLineShowsOneUnitOfTheBase) {
    const CurrencyConverter conv = usdEurJpy();
    struct Case {
        int base, other;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, 0, u"0.92"}, {1, 2, u"115.28"}, {0, 1, u"1.09"}, {0, 2, u"125.13"}, {2, 0, u"0.01"}};
    for (const Case& c : cases) EXPECT_EQ(conv.rateText(c.base, c.other), c.text) << c.base << "→" << c.other;
}

TEST(CurrencyConverter, AColumnWithoutAUsableRateConvertsToNothing) {
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        CurrencyConverter conv = usdEurJpy();
        conv.setRate(1, bad);
        conv.setAmount(0, 0, 10);
        conv.convertFrom(0, 0);
        EXPECT_EQ(conv.amount(1, 0), 0) << bad;
        EXPECT_EQ(conv.amountText(2, 0), u"1251.28") << bad;
        conv.setAmount(1, 0, 10);
        conv.convertFrom(1, 0);
        EXPECT_EQ(conv.amount(0, 0), 0) << bad;
        EXPECT_EQ(conv.amount(2, 0), 0) << bad;
        EXPECT_EQ(conv.rateText(1, 0), u"") << bad;
    }
}

TEST(CurrencyConverter, ConvertedTextIsWhatTheViewShows) {
    EXPECT_EQ(CurrencyConverter::convertedText(10, kUsd, kEur), u"10.85");
    EXPECT_EQ(CurrencyConverter::convertedText(10, kUsd, kJpy), u"1251.28");
    EXPECT_EQ(CurrencyConverter::convertedText(0.001, kUsd, kJpy), u"");
    EXPECT_EQ(CurrencyConverter::convertedText(1, kEur, 1306000), u"1306000");
}

TEST(CurrencyChoices, DefaultsAndTheDefaultColumns) {
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    ASSERT_EQ(seedCurrenciesIfMissing(store), 162);
    CurrencyStore currencies(store, false);
    const SettingsKey key(kCurrencyKey);

    // Seeding wrote the columns as 0; the lines and base have their defaults.
    CurrencyChoices choices = CurrencyChoices::read();
    EXPECT_EQ(choices.linesShown, 2);
    EXPECT_EQ(choices.base, 0);
    ASSERT_TRUE(choices.applyDefaultColumns(currencies));
    const platform::RecordId usd = currencies.findBySymbol(u"USD"), eur = currencies.findBySymbol(u"EUR"),
                             jpy = currencies.findBySymbol(u"JPY");
    EXPECT_EQ(choices.columns, (std::array<platform::RecordId, 3>{usd, eur, jpy}));
    EXPECT_EQ(CurrencyChoices::read().columns, choices.columns);

    // Chosen columns stay; one column of 0 brings all the defaults back.
    const platform::RecordId gbp = currencies.findBySymbol(u"GBP");
    CurrencyChoices::writeColumn(0, gbp);
    choices = CurrencyChoices::read();
    EXPECT_FALSE(choices.applyDefaultColumns(currencies));
    EXPECT_EQ(choices.columns[0], gbp);
    CurrencyChoices::writeColumn(2, 0);
    choices = CurrencyChoices::read();
    EXPECT_TRUE(choices.applyDefaultColumns(currencies));
    EXPECT_EQ(choices.columns, (std::array<platform::RecordId, 3>{usd, eur, jpy}));

    // A symbol missing from the store leaves its column as it was.
    ASSERT_TRUE(currencies.remove(jpy));
    CurrencyChoices::writeColumn(2, 0);
    choices = CurrencyChoices::read();
    EXPECT_TRUE(choices.applyDefaultColumns(currencies));
    EXPECT_EQ(choices.columns[2], 0u);

    // Values out of range read as the defaults.
    key.writeNumber(u"Lines_Shown", 7);
    key.writeNumber(u"Base_Curr", -1);
    EXPECT_EQ(CurrencyChoices::read().linesShown, 2);
    EXPECT_EQ(CurrencyChoices::read().base, 0);
    CurrencyChoices::writeLinesShown(1);
    CurrencyChoices::writeBase(2);
    EXPECT_EQ(CurrencyChoices::read().linesShown, 1);
    EXPECT_EQ(CurrencyChoices::read().base, 2);
}

}  // namespace
}  // namespace tripora
