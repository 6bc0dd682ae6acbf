#include "shared/WeatherStore.h"

#include <gtest/gtest.h>
#include <random>

#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

const char* const kLine = "USNY0996|MON|*|31|12|TUE|39|28|7|WED|40|30|1|THU|38|29|6|FRI|41|33|18|\n";

class WeatherStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* code : {u"USNY0996", u"UKXX0085", u"JAXX0085"}) {
            WeatherRecord r;
            r.setCityCode(code);
            ASSERT_NE(weather.add(r), platform::kNoRecord);
        }
    }
    WeatherRecord get(std::u16string_view code) { return *weather.find(code); }
    tripora::testing::TempDir dir;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::open(dir.path() / "o.db", nullptr);
    WeatherStore weather{store};
    const SystemTime tuesday = SystemTime::civil(2027, 1, 12);  // a Tuesday
};

TEST_F(WeatherStoreTest, AFeedRefreshesItsCities) {
    const std::string feed = std::string("header line, never read|x|\n") + kLine +
                             "ZZZZ0000|MON|1|1|1|TUE|1|1|1|WED|1|1|1|THU|1|1|1|FRI|1|1|1|\n";
    const FeedResult r = applyForecastFeed(weather, feed, tuesday);
    EXPECT_EQ(r.refreshed, 1);
    EXPECT_EQ(r.unknown, 1);
    EXPECT_EQ(weather.recordCount(), 3u);  // never creates records
    const WeatherRecord ny = get(u"USNY0996");
    EXPECT_EQ(ny.forecastDate(), SystemTime::civil(2027, 1, 11));  // MON is yesterday's weekday
    const int16_t highs[] = {kHighNotGiven, 39, 40, 38, 41};
    const int16_t lows[] = {31, 28, 30, 29, 33};
    const uint16_t conditions[] = {12, 7, 1, 6, 18};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ny.high(i), highs[i]);
        EXPECT_EQ(ny.low(i), lows[i]);
        EXPECT_EQ(ny.condition(i), conditions[i]);
    }
    EXPECT_FALSE(get(u"UKXX0085").forecastDate().isValid());  // not in the feed: untouched
}

TEST_F(WeatherStoreTest, TheFirstDayNameFixesTheDate) {
    struct Case {
        const char* name;
        SystemTime date;
    } cases[] = {
        {"MON", SystemTime::civil(2027, 1, 11)}, {"TUE", SystemTime::civil(2027, 1, 12)}, {"WED", SystemTime::civil(2027, 1, 13)}, {"FRI", SystemTime::civil(2027, 1, 12)},
        // Not day names: today, whatever weekday a substring search would find in them.
        {"XYZ", SystemTime::civil(2027, 1, 12)}, {"ONT", SystemTime::civil(2027, 1, 12)}, {"MONT", SystemTime::civil(2027, 1, 12)}, {"mon", SystemTime::civil(2027, 1, 12)},
        {"", SystemTime::civil(2027, 1, 12)},
    };
    for (const auto& c : cases) {
        const std::string feed = std::string("h\nUKXX0085|") + c.name + "|5|1|2|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\n";
        applyForecastFeed(weather, feed, tuesday);
        EXPECT_EQ(get(u"UKXX0085").forecastDate(), c.date) << c.name;
    }
    // A Saturday: Friday is yesterday, Sunday tomorrow, across the week's end.
    const SystemTime saturday = SystemTime::civil(2027, 1, 16);
    applyForecastFeed(weather, "h\nUKXX0085|SUN|5|1|2|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\n", saturday);
    EXPECT_EQ(get(u"UKXX0085").forecastDate(), SystemTime::civil(2027, 1, 17));
    // A name that is no day name is not Sunday: on a Saturday it must not mean tomorrow,
    // nor on a Monday yesterday.
    applyForecastFeed(weather, "h\nUKXX0085|???|5|1|2|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\n", saturday);
    EXPECT_EQ(get(u"UKXX0085").forecastDate(), saturday);
    const SystemTime monday = SystemTime::civil(2027, 1, 11);
    applyForecastFeed(weather, "h\nUKXX0085|XYZ|5|1|2|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\n", monday);
    EXPECT_EQ(get(u"UKXX0085").forecastDate(), monday);
}

TEST_F(WeatherStoreTest, MalformedFeedsChangeOnlyWhatTheyShould) {
    applyForecastFeed(weather, std::string("h\n") + kLine, tuesday);
    const WeatherRecord before = get(u"USNY0996");
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (auto& c : noise) c = static_cast<char>(random());
    const std::string longCode = std::string(60, 'A') + "|MON|1|1|1|TUE|1|1|1|WED|1|1|1|THU|1|1|1|FRI|1|1|1|\n";
    const std::string cases[] = {
        "",
        "header only\n",
        "no line end at all",
        "h\nUSNY0996|MON|1|2|3|TUE|4\n",  // short: ends before its fields do
        "h\nUSNY0996\n",
        "h\n" + longCode,
        noise,
        "h\n" + std::string(1 << 20, '|'),
    };
    for (const auto& feed : cases) {
        applyForecastFeed(weather, feed, SystemTime::civil(2027, 1, 14));
        const WeatherRecord now = get(u"USNY0996");
        EXPECT_EQ(now.forecastDateBytes(), before.forecastDateBytes()) << feed.substr(0, 20);
        EXPECT_EQ(now.high(1), before.high(1));
    }
    EXPECT_EQ(weather.recordCount(), 3u);
}

TEST_F(WeatherStoreTest, FieldsEndWithTheirLine) {
    // A short line does not borrow the fields of the lines after it: it fails alone, and
    // the next line is applied on its own.
    const std::string feed = std::string("h\nUSNY0996|MON|1|2|3\n") +
                             "UKXX0085|TUE|70|60|3|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\n" +
                             "JAXX0085\n|TUE|70|60|3|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\n";
    const FeedResult r = applyForecastFeed(weather, feed, tuesday);
    EXPECT_EQ(r.refreshed, 1);
    EXPECT_EQ(r.failed, 2);
    EXPECT_FALSE(get(u"USNY0996").forecastDate().isValid());
    EXPECT_FALSE(get(u"JAXX0085").forecastDate().isValid());
    EXPECT_EQ(get(u"UKXX0085").high(0), 70);
    EXPECT_EQ(get(u"UKXX0085").forecastDate(), tuesday);
    WeatherRecord parsed;
    EXPECT_FALSE(
        parseFeedLine("USNY0996|MON|1|2|3\n|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|\n", tuesday, parsed));
}

TEST_F(WeatherStoreTest, LineEndsAndOddFields) {
    // CR LF lines, a last line without its line feed, stray text after numbers, "*" in lows.
    const std::string feed =
        "h\r\nUKXX0085|WED|70x|*|3\r|a|1|1|1|b|1|1|1|c|1|1|1|d|1|1|1|\r\n"
        "JAXX0085|TUE|* |-5|4200|x|*|2|3|x|4|5|6|x|7|8|9|x|10|11|12";
    const FeedResult r = applyForecastFeed(weather, feed, tuesday);
    EXPECT_EQ(r.refreshed, 2);
    const WeatherRecord uk = get(u"UKXX0085");
    EXPECT_EQ(uk.high(0), 70);
    EXPECT_EQ(uk.low(0), 0);  // "*" is only special for highs
    EXPECT_EQ(uk.condition(0), 3);
    EXPECT_EQ(uk.forecastDate(), SystemTime::civil(2027, 1, 13));
    const WeatherRecord jp = get(u"JAXX0085");
    EXPECT_EQ(jp.high(0), kHighNotGiven);
    EXPECT_EQ(jp.high(1), kHighNotGiven);
    EXPECT_EQ(jp.low(0), -5);
    EXPECT_EQ(jp.condition(4), 12);
}

TEST(WeatherStore, AnEmptyStoreTakesNoFeed) {
    tripora::testing::TempDir dir;
    auto store = platform::ObjectStore::open(dir.path() / "o.db", nullptr);
    WeatherStore weather(store);
    ASSERT_TRUE(weather.isOpen());
    EXPECT_EQ(applyForecastFeed(weather, std::string("h\n") + kLine, SystemTime::civil(2027, 1, 12)).refreshed, 0);
    EXPECT_EQ(weather.recordCount(), 0u);
    WeatherStore absent(platform::ObjectStore::open(dir.path() / "p.db", nullptr), false);
    EXPECT_FALSE(absent.isOpen());
    EXPECT_EQ(applyForecastFeed(absent, std::string("h\n") + kLine, SystemTime::civil(2027, 1, 12)).refreshed, 0);
}

TEST(WeatherStore, AgeOfAForecast) {
    WeatherRecord r;
    EXPECT_FALSE(forecastAge(r, SystemTime::civil(2027, 1, 11)).has_value());  // the empty record's zero date
    r.setForecastDate(SystemTime::civil(2027, 1, 11));                            // refreshed on a Monday
    SystemTime fridayEvening = SystemTime::civil(2027, 1, 15);
    fridayEvening.hour = 23;
    struct Case {
        SystemTime at;
        int age;
    } cases[] = {
        {SystemTime::civil(2027, 1, 11), 0}, {fridayEvening, 4}, {SystemTime::civil(2027, 1, 16), 5}, {SystemTime::civil(2027, 1, 10), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(forecastAge(r, c.at), c.age) << c.at.day;
    SystemTime sundayNoon = SystemTime::civil(2027, 1, 10);
    sundayNoon.hour = 12;
    EXPECT_EQ(forecastAge(r, sundayNoon), 0);  // -0.5 days truncates toward zero
}

}  // namespace
}  // namespace tripora
