#include "shared/ZoneBias.h"

#include <gtest/gtest.h>

#include "platform/time/Civil.h"

namespace tripora {
namespace {

using platform::TimeZoneService;
using platform::TransitionRule;
using platform::ZoneRule;

std::optional<int32_t> biasAt(uint16_t index, int64_t utc) {
    const SystemTime now = SystemTime::fromSeconds(utc);
    const auto rule = TimeZoneService::system().rule(index, now.year);
    int32_t bias = 0;
    if (!rule || !zoneBiasAt(&*rule, now, now.year, &bias)) return std::nullopt;
    return bias;
}

int64_t at(int y, unsigned m, unsigned d, int h = 12) { return platform::daysFromCivil(y, m, d) * 86400 + h * 3600; }

// Every index, on days through several coming years, against the database itself,
// away from the days of change (where the wall-clock comparison may differ by design).
TEST(ZoneBiasAt, AgreesWithTheTimeZoneDatabaseForEveryIndex) {
    const auto& service = TimeZoneService::system();
    ASSERT_EQ(service.indices().size(), 74u);
    int compared = 0;
    for (uint16_t index : service.indices()) {
        const auto zone = platform::TzifZone::load("/usr/share/zoneinfo/" + *service.zoneName(index));
        ASSERT_TRUE(zone.has_value()) << index;
        for (int year = 2027; year <= 2030; ++year) {
            for (unsigned month = 1; month <= 12; ++month) {
                for (unsigned day : {3u, 17u}) {
                    const int64_t t = at(year, month, day);
                    if (!zone->transitionsBetween(t - 2 * 86400, t + 2 * 86400).empty()) continue;
                    const auto bias = biasAt(index, t);
                    ASSERT_TRUE(bias.has_value()) << index;
                    EXPECT_EQ(*bias, -zone->typeAt(t).utcOffset / 60)
                        << "index " << index << " (" << *service.zoneName(index) << ") on " << year << "-" << month
                        << "-" << day;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 74 * 90);
}

TEST(ZoneBiasAt, Examples) {
    struct Case {
        const char* what;
        uint16_t index;
        int64_t utc;
        int32_t bias;
    } cases[] = {
        {"New York in January", 35, at(2027, 1, 15), 300},
        {"New York in July", 35, at(2027, 7, 15), 240},
        {"Tokyo", 235, at(2027, 1, 15), -540},
        {"Sydney in January, daylight across the new year", 255, at(2027, 1, 15), -660},
        {"Sydney in July", 255, at(2027, 7, 15), -600},
        {"India", 190, at(2027, 7, 15), -330},
        {"Kathmandu", 193, at(2027, 7, 15), -345},
        {"Newfoundland in summer", 60, at(2027, 7, 15), 150},
    };
    for (const auto& c : cases) EXPECT_EQ(biasAt(c.index, c.utc), c.bias) << c.what;
    // India's standard offset in whole hours, as lists of zones show it.
    EXPECT_EQ(-TimeZoneService::system().rule(190, 2027)->baseBias / 60, 5);
    EXPECT_FALSE(TimeZoneService::system().rule(12345, 2027).has_value());
}

TEST(ZoneBiasAt, LastWeekdayOfAMonthWithOnlyFour) {
    // October 2026 has four Sundays (4, 11, 18, 25): "the fifth" is the 25th, not 1 November.
    const TransitionRule lastSunday{false, 0, 10, 0, 5, 1, 3, 0, 0};
    const SystemTime t = transitionIn(lastSunday, 2026);
    EXPECT_EQ(t.month, 10);
    EXPECT_EQ(t.day, 25);
    EXPECT_EQ(t.hour, 3);
    EXPECT_EQ(transitionIn(lastSunday, 2027).day, 31);  // five Sundays in October 2027
    const TransitionRule secondSunday{false, 0, 3, 0, 2, 1, 2, 0, 0};
    EXPECT_EQ(transitionIn(secondSunday, 2027).day, 14);
    const TransitionRule absolute{true, 1999, 4, 6, 0, 0, 1, 30, 0};
    const SystemTime a = transitionIn(absolute, 2027);
    EXPECT_EQ(a.year, 2027);
    EXPECT_EQ(a.day, 6);
    EXPECT_EQ(a.minute, 30);
    EXPECT_EQ(transitionIn(TransitionRule{false, 0, 10, 0, 5, 0, 0, 0, 0}, 2027).year, 0);  // no weekday: zero
}

TEST(ZoneBiasAt, ComparesUtcWithWallClockTransitions) {
    ZoneRule rule;
    rule.baseBias = 300;
    rule.observesDaylight = true;
    rule.daylightBias = -60;
    rule.daylightDate = {false, 0, 3, 0, 2, 1, 2, 0, 0};   // 14 March 2027 02:00
    rule.standardDate = {false, 0, 11, 0, 1, 1, 2, 0, 0};  // 7 November 2027 02:00
    struct Case {
        SystemTime utc;
        int32_t bias;
    } cases[] = {
        {SystemTime::fromSeconds(at(2027, 3, 14, 1)), 300},
        // 02:00 UTC is still 21:00 on the 13th in New York, yet counts as daylight time.
        {SystemTime::fromSeconds(at(2027, 3, 14, 2)), 240},
        {SystemTime::fromSeconds(at(2027, 11, 7, 1)), 240},
        {SystemTime::fromSeconds(at(2027, 11, 7, 2)), 300},
    };
    for (const auto& c : cases) {
        int32_t bias = 0;
        ASSERT_TRUE(zoneBiasAt(&rule, c.utc, 2027, &bias));
        EXPECT_EQ(bias, c.bias) << c.utc.day << " " << c.utc.hour;
    }
    int32_t untouched = 7;
    EXPECT_FALSE(zoneBiasAt(nullptr, cases[0].utc, 2027, &untouched));
    EXPECT_EQ(untouched, 7);
}

}  // namespace
}  // namespace tripora
