#include "shared/CurrencyStore.h"

#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

class CurrencyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CurrencyRecord rows[] = {
            {u"USD", u"United States, Dollar", 0.9213, false, u""},
            {u"JPY", u"Japan, Yen", 115.28, false, u""},
            {u"EUR", u"Euroland, Euro", 1, true, u""},
            {u"DEM", u"Germany, Mark", 1.95583, true, u""},
            {u"ABC", u"Mine, Coin", 3, false, u"A"},
        };
        for (const auto& c : rows) ASSERT_NE(currencies.add(c), platform::kNoRecord);
    }
    double rate(std::u16string_view symbol) { return currencies.read(currencies.findBySymbol(symbol))->rate; }
    std::map<std::u16string, double> rates() {
        std::map<std::u16string, double> out;
        currencies.forEach([&](platform::RecordId, const CurrencyRecord& c) { out[c.symbol] = c.rate; });
        return out;
    }
    tripora::testing::TempDir dir;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::open(dir.path() / "o.db", nullptr);
    CurrencyStore currencies{store};
};

TEST_F(CurrencyStoreTest, MergeSetsOnlyTheListedRates) {
    auto before = rates();
    RatesResult r = applyRatesFile(currencies, "USD,1.25\n");
    EXPECT_EQ(r.updated, 1);
    before[u"USD"] = 1.25;
    EXPECT_EQ(rates(), before);

    const std::string nothing[] = {"usd,1.25\n", "XXX,2.0\n", "", std::string("\0USD,3\n", 7), ",5\n", "USD", "USD,"};
    for (const auto& file : nothing) {
        applyRatesFile(currencies, file);
        EXPECT_EQ(rates(), before) << file;
    }
    // The other fields and the record stay as they were.
    const auto usd = currencies.read(currencies.findBySymbol(u"USD"));
    EXPECT_EQ(usd->name, u"United States, Dollar");
    EXPECT_EQ(currencies.read(currencies.findBySymbol(u"ABC"))->tag, u"A");
}

TEST_F(CurrencyStoreTest, RatesAreThirtyTwoBitValuesWidened) {
    applyRatesFile(currencies, "EUR,1.1\r\nJPY,0.921191\r\n");
    EXPECT_EQ(rate(u"EUR"), 1.10000002384185791015625);
    EXPECT_EQ(rate(u"JPY"), static_cast<double>(0.921191f));
    EXPECT_NE(rate(u"JPY"), 0.921191);
    EXPECT_EQ(rate(u"DEM"), 1.95583);  // the flag does not matter to the file
}

TEST_F(CurrencyStoreTest, LineEndsDoNotMatter) {
    const char* const files[] = {"USD,1.5\nJPY,120\nABC,7", "USD,1.5\r\nJPY,120\r\nABC,7\r\n",
                                 "USD,1.5,extra,fields\nJPY,120x\nABC,7\n"};
    std::map<std::u16string, double> first;
    for (const char* f : files) {
        applyRatesFile(currencies, "USD,1\nJPY,1\nABC,1\n");
        const RatesResult r = applyRatesFile(currencies, f);
        EXPECT_EQ(r.updated, 3) << f;
        if (first.empty()) first = rates();
        EXPECT_EQ(rates(), first) << f;
    }
    EXPECT_EQ(first[u"ABC"], 7);
}

TEST_F(CurrencyStoreTest, ARateThatIsNotANumberKeepsTheRecord) {
    const auto before = rates();
    const RatesResult r = applyRatesFile(currencies, "USD,\nJPY,abc\nEUR,nan\nDEM,inf\nABC,\r\nUSD,0\nJPY,-2\nEUR,1e-50\n");
    EXPECT_EQ(r.updated, 0);
    EXPECT_EQ(r.rejected, 8);
    EXPECT_EQ(rates(), before);
}

TEST_F(CurrencyStoreTest, EuroGroupRescale) {
    currencies.rescaleEuroGroup(2);
    EXPECT_EQ(rate(u"EUR"), 2);
    EXPECT_EQ(rate(u"DEM"), 1.95583 * 2);
    EXPECT_EQ(rate(u"USD"), 0.9213);
}

TEST(CurrencyStore, AnEmptyStoreTakesNoRates) {
    tripora::testing::TempDir dir;
    CurrencyStore currencies(platform::ObjectStore::open(dir.path() / "o.db", nullptr));
    EXPECT_EQ(applyRatesFile(currencies, "USD,1.25\n").updated, 0);
    EXPECT_EQ(currencies.recordCount(), 0u);
}

}  // namespace
}  // namespace tripora
