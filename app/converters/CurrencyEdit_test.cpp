#include "app/converters/CurrencyEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "app/converters/CurrencySeed.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/CNumbers.h"

namespace tripora {
namespace {

class CurrencyEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(seedCurrenciesIfMissing(objects), 162);
        owned = std::make_unique<CurrencyStore>(objects, false);
    }
    platform::RecordId id(const char16_t* symbol) { return store().findBySymbol(symbol); }
    CurrencyRecord get(const char16_t* symbol) { return *store().read(id(symbol)); }
    std::string shown(const char16_t* a, const char16_t* b) {
        return text::formatC("%.3f", *CurrencyEdit::shownRate(get(a), get(b)));
    }
    std::map<std::u16string, double> rates() {
        std::map<std::u16string, double> all;
        store().forEach([&](platform::RecordId, const CurrencyRecord& c) { all[c.symbol] = c.rate; });
        return all;
    }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> objects = platform::ObjectStore::device();
    std::unique_ptr<CurrencyStore> owned;
    CurrencyStore& store() { return *owned; }
};

TEST_F(CurrencyEditTest, TheShownRateIsOneUnitOfTheReference) {
    EXPECT_EQ(shown(u"USD", u"EUR"), "0.921");
    EXPECT_EQ(shown(u"JPY", u"EUR"), "115.280");
    EXPECT_EQ(shown(u"DEM", u"USD"), "2.123");
    EXPECT_TRUE(CurrencyEdit::rateLocked(get(u"FRF"), get(u"DEM")));
    EXPECT_FALSE(CurrencyEdit::rateLocked(get(u"DEM"), get(u"USD")));
    EXPECT_FALSE(CurrencyEdit::rateLocked(get(u"USD"), get(u"EUR")));
}

TEST_F(CurrencyEditTest, AnEuroFixedRateMovesTheWholeGroup) {
    const auto before = rates();
    ASSERT_TRUE(CurrencyEdit::storeExisting(store(), id(u"DEM"), id(u"USD"), u"DEM", u"Germany, Mark", 2.2));
    EXPECT_DOUBLE_EQ(get(u"DEM").rate, 0.9213 * 2.2);
    const double factor = (0.9213 * 2.2) / 1.95583;
    for (const auto& [symbol, rate] : rates()) {
        const bool fixed = get(symbol.c_str()).euroFixed;
        EXPECT_DOUBLE_EQ(rate, fixed ? before.at(symbol) * factor : before.at(symbol));
    }
    // Against the euro the mark is still its fixed 1.95583.
    EXPECT_EQ(shown(u"DEM", u"EUR"), "1.956");
    EXPECT_EQ(shown(u"FRF", u"DEM"), text::formatC("%.3f", 6.55957 / 1.95583));
}

TEST_F(CurrencyEditTest, TwoEuroFixedCurrenciesKeepTheirRates) {
    const auto before = rates();
    ASSERT_TRUE(CurrencyEdit::storeExisting(store(), id(u"FRF"), id(u"DEM"), u"FRF", u"France, Franc", 9));
    EXPECT_EQ(rates(), before);
}

TEST_F(CurrencyEditTest, APlainCurrencyTakesTheReferenceTimesTheRate) {
    ASSERT_TRUE(
        CurrencyEdit::storeExisting(store(), id(u"USD"), id(u"EUR"), u"USD", u"America, Dollar", 0.95));
    EXPECT_DOUBLE_EQ(get(u"USD").rate, 0.95);
    EXPECT_EQ(get(u"USD").name, u"America, Dollar");
    EXPECT_EQ(get(u"EUR").rate, 1);
}

TEST_F(CurrencyEditTest, ANewCurrencyIsTaggedAndRatedAgainstItsReference) {
    const platform::RecordId xyz = CurrencyEdit::addNew(store(), id(u"USD"), u"XYZ", u"Nowhere, Zed", 2);
    ASSERT_NE(xyz, platform::kNoRecord);
    const CurrencyRecord c = *store().read(xyz);
    EXPECT_EQ(c.symbol, u"XYZ");
    EXPECT_EQ(c.name, u"Nowhere, Zed");
    EXPECT_DOUBLE_EQ(c.rate, 2 * 0.9213);
    EXPECT_FALSE(c.euroFixed);
    EXPECT_EQ(c.tag, u"A");
    EXPECT_EQ(store().recordCount(), 163u);
}

TEST_F(CurrencyEditTest, IncompleteInputStoresNothing) {
    struct Case {
        const char16_t* symbol;
        const char16_t* name;
        double rate;
        const char* why;
    };
    const Case cases[] = {
        {u"USD", u"Dollar", 0, "a zero rate"},
        {u"USD", u"Dollar", -1, "a negative rate"},
        {u"USD", u"Dollar", std::nan(""), "a rate that is no number"},
        {u"USD", u"Dollar", std::numeric_limits<double>::infinity(), "an endless rate"},
        {u"", u"Dollar", 1, "no symbol"},
        {u"USD", u"", 1, "no name"},
    };
    const auto before = rates();
    for (const Case& c : cases) {
        EXPECT_FALSE(CurrencyEdit::complete(c.symbol, c.name, c.rate)) << c.why;
        EXPECT_FALSE(CurrencyEdit::storeExisting(store(), id(u"USD"), id(u"EUR"), c.symbol, c.name, c.rate))
            << c.why;
        EXPECT_EQ(CurrencyEdit::addNew(store(), id(u"EUR"), c.symbol, c.name, c.rate), platform::kNoRecord)
            << c.why;
    }
    EXPECT_EQ(rates(), before);
    EXPECT_EQ(get(u"USD").name, u"United States, Dollar");
}

}  // namespace
}  // namespace tripora
