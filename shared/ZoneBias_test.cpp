#include "shared/ZoneBias.h"

#include <gtest/gtest.h>

#include "platform/testing/SystemTzOffsets.h"
#include "platform/time/Civil.h"

namespace tripora {
namespace {

using platform::TimeZoneService;
using platform::TransitionRule;
using platform::ZoneRule;

std::optional<int32_t> biasAt(uint16_t index, int64_t utc) {
    return zoneBiasAtInstant(TimeZoneService::system(), index, utc);
}

int64_t at(int y, unsigned m, unsigned d, int h = 12) { return platform::daysFromCivil(y, m, d) * 86400 + h * 3600; }

// Every index, on days through several coming years, against the database as our own
// reader gives it, away from the days of change.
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

TEST(ZoneBiasAt, ReadsEachTransitionInTheOffsetBeforeIt) {
    // New York's rule: daylight time from 02:00 standard time on 14 March 2027 (07:00
    // UTC) to 02:00 daylight time on 7 November (06:00 UTC).
    ZoneRule rule;
    rule.baseBias = 300;
    rule.observesDaylight = true;
    rule.daylightBias = -60;
    rule.daylightDate = {false, 0, 3, 0, 2, 1, 2, 0, 0};
    rule.standardDate = {false, 0, 11, 0, 1, 1, 2, 0, 0};
    // Sydney's: daylight time from 02:00 standard time on 3 October 2027 (2 October
    // 16:00 UTC) to 03:00 daylight time on 4 April (3 April 16:00 UTC).
    ZoneRule southern;
    southern.baseBias = -600;
    southern.observesDaylight = true;
    southern.daylightBias = -60;
    southern.daylightDate = {false, 0, 10, 0, 1, 1, 2, 0, 0};
    southern.standardDate = {false, 0, 4, 0, 1, 1, 3, 0, 0};
    struct Case {
        const ZoneRule& rule;
        int64_t utc;
        int32_t bias;
    } cases[] = {
        // 02:00 UTC is still 21:00 on the 13th in New York: standard time.
        {rule, at(2027, 3, 14, 2), 300},       {rule, at(2027, 3, 14, 7) - 1, 300},
        {rule, at(2027, 3, 14, 7), 240},       {rule, at(2027, 11, 7, 2), 240},
        {rule, at(2027, 11, 7, 6) - 1, 240},   {rule, at(2027, 11, 7, 6), 300},
        {southern, at(2027, 1, 15), -660},     {southern, at(2027, 4, 3, 16) - 1, -660},
        {southern, at(2027, 4, 3, 16), -600},  {southern, at(2027, 10, 2, 16) - 1, -600},
        {southern, at(2027, 10, 2, 16), -660}, {southern, at(2027, 12, 31, 23), -660},
    };
    for (const auto& c : cases) {
        int32_t bias = 0;
        ASSERT_TRUE(zoneBiasAt(&c.rule, SystemTime::fromSeconds(c.utc), 2027, &bias));
        EXPECT_EQ(bias, c.bias) << c.utc;
    }
    int32_t untouched = 7;
    EXPECT_FALSE(zoneBiasAt(nullptr, SystemTime::fromSeconds(at(2027, 1, 1)), 2027, &untouched));
    EXPECT_FALSE(zoneBiasAt(&rule, SystemTime{}, 2027, &untouched));
    EXPECT_EQ(untouched, 7);
}

// One second either side of real changes of 2027, and at them: the clocks', the lists'
// and the tool's bias against the numbers and against the C library's reading of the
// system's database.
TEST(ZoneBiasAt, ChangesOf2027HappenAtTheirInstants) {
    const auto& service = TimeZoneService::system();
    struct Change {
        uint16_t index;
        int64_t utc;
        int32_t before, after;
    } changes[] = {
        {35, at(2027, 3, 14, 7), 300, 240},    {35, at(2027, 11, 7, 6), 240, 300},
        {4, at(2027, 3, 14, 10), 480, 420},    {4, at(2027, 11, 7, 9), 420, 480},
        {255, at(2027, 4, 3, 16), -660, -600}, {255, at(2027, 10, 2, 16), -600, -660},
        {105, at(2027, 3, 28, 1), -60, -120},  {105, at(2027, 10, 31, 1), -120, -60},
    };
    for (const auto& c : changes) {
        const testing::SystemTzOffsets truth(*service.zoneName(c.index));
        for (const auto& [utc, bias] :
             {std::pair{c.utc - 1, c.before}, {c.utc, c.after}, {c.utc + 1, c.after}}) {
            EXPECT_EQ(truth.biasAt(utc), bias) << "the table itself, index " << c.index << " at " << utc;
            EXPECT_EQ(zoneBiasAtInstant(service, c.index, utc), bias) << "index " << c.index << " at " << utc;
        }
    }
}

// Years in which a zone changes its offset for good or drops daylight time.
TEST(ZoneBiasAt, YearsOfChange) {
    const auto& service = TimeZoneService::system();
    struct Case {
        const char* what;
        uint16_t index;
        int64_t utc;
        int32_t bias;
    } cases[] = {
        {"Almaty on its first hour of 2024", 201, at(2023, 12, 31, 18), -360},
        {"Almaty just before it moves to +05", 201, at(2024, 2, 29, 18) - 1, -360},
        {"Almaty at the move", 201, at(2024, 2, 29, 18), -300},
        {"Almaty in summer 2024", 201, at(2024, 6, 1), -300},
        {"Almaty in October 2024", 201, at(2024, 10, 15), -300},
        {"Almaty on its last second of 2024", 201, at(2024, 12, 31, 19) - 1, -300},
        {"Almaty in 2025", 201, at(2025, 1, 15), -300},
        {"Sao Paulo in daylight time, early 2019", 65, at(2019, 1, 15), 120},
        {"Sao Paulo as daylight time ends for good", 65, at(2019, 2, 17, 2), 180},
        {"Sao Paulo in June 2019", 65, at(2019, 6, 1), 180},
        {"Sao Paulo at the end of 2019", 65, at(2019, 12, 31, 23), 180},
        {"Moscow before its change of 2014", 145, at(2014, 10, 25, 22) - 1, -240},
        {"Moscow at the change", 145, at(2014, 10, 25, 22), -180},
        {"Moscow in December 2014", 145, at(2014, 12, 1), -180},
        {"Moscow in 2015", 145, at(2015, 3, 1), -180},
    };
    for (const auto& c : cases) {
        const testing::SystemTzOffsets truth(*service.zoneName(c.index));
        EXPECT_EQ(truth.biasAt(c.utc), c.bias) << "the table itself: " << c.what;
        EXPECT_EQ(zoneBiasAtInstant(service, c.index, c.utc), c.bias) << c.what;
    }
}

// The year's changes of offset as the rule counts them, and whether one rule per year
// can hold them: at most two, and with two the year ends in the offset it began with.
bool oneRuleHoldsTheYear(const platform::TzifZone& zone, int year) {
    const int64_t start = at(year, 1, 1, 0), end = at(year + 1, 1, 1, 0);
    std::vector<platform::ZoneTransition> changes;
    for (const auto& t : zone.transitionsBetween(start - 2 * 86400, end + 2 * 86400)) {
        const int64_t before = t.utc + t.before.utcOffset, after = t.utc + t.after.utcOffset;
        if (t.before.utcOffset != t.after.utcOffset && std::min(before, after) >= start &&
            std::max(before, after) < end) {
            changes.push_back(t);
        }
    }
    return changes.size() < 2 ||
           (changes.size() == 2 && changes[0].before.utcOffset == changes[1].after.utcOffset);
}

// Every index through a whole year, hour by hour, against the C library's reading of
// the system's database.
TEST(ZoneBiasAt, EveryIndexEveryHourOfAYear) {
    const auto& service = TimeZoneService::system();
    ASSERT_EQ(service.indices().size(), 74u);
    for (uint16_t index : service.indices()) {
        const testing::SystemTzOffsets truth(*service.zoneName(index));
        int wrong = 0;
        for (int64_t t = at(2027, 1, 1, 0); t < at(2028, 1, 1, 0); t += 3600) {
            const auto bias = zoneBiasAtInstant(service, index, t);
            if (bias != truth.biasAt(t) && ++wrong <= 3) {
                ADD_FAILURE() << "index " << index << " (" << *service.zoneName(index) << ") at "
                              << SystemTime::fromSeconds(t).month << "-" << SystemTime::fromSeconds(t).day
                              << " " << SystemTime::fromSeconds(t).hour << ":00Z: " << bias.value_or(99999)
                              << " for " << truth.biasAt(t);
            }
        }
    }
}

// Every index through every year from 1970 to past the database's table (where its
// closing rule takes over): daily, around every change, and around every new year.
// Only years that one rule cannot hold (more than two changes) are left out.
TEST(ZoneBiasAt, EveryIndexEveryYearOfTheDatabase) {
    const auto& service = TimeZoneService::system();
    int yearsCompared = 0, yearsLeftOut = 0;
    for (uint16_t index : service.indices()) {
        const auto zone = platform::TzifZone::load("/usr/share/zoneinfo/" + *service.zoneName(index));
        ASSERT_TRUE(zone.has_value()) << index;
        const testing::SystemTzOffsets truth(*service.zoneName(index));
        int wrong = 0;
        auto check = [&](int64_t t) {
            const auto bias = zoneBiasAtInstant(service, index, t);
            if (bias != truth.biasAt(t) && ++wrong <= 3) {
                const SystemTime s = SystemTime::fromSeconds(t);
                ADD_FAILURE() << "index " << index << " (" << *service.zoneName(index) << ") at " << s.year
                              << "-" << s.month << "-" << s.day << " " << s.hour << ":" << s.minute << ":"
                              << s.second << "Z: " << bias.value_or(99999) << " for " << truth.biasAt(t);
            }
        };
        for (int year = 1970; year <= 2045; ++year) {
            const bool here = oneRuleHoldsTheYear(*zone, year);
            if (!here) {
                ++yearsLeftOut;
                continue;
            }
            ++yearsCompared;
            // Daily, at an hour that moves through the day from year to year.
            for (int64_t t = at(year, 1, 2, 0) + (year % 24) * 3600; t < at(year, 12, 30, 0); t += 86400)
                check(t);
            // The new year's hours, in every zone's reckoning (when the year before
            // could be held too).
            if (oneRuleHoldsTheYear(*zone, year - 1)) {
                for (int64_t t = at(year, 1, 1, 0) - 15 * 3600; t <= at(year, 1, 1, 0) + 15 * 3600; t += 1800)
                    check(t);
            }
            for (const auto& c : zone->transitionsBetween(at(year, 1, 1, 0) + 86400, at(year, 12, 31, 0))) {
                for (int64_t t : {c.utc - 3600, c.utc - 1, c.utc, c.utc + 1, c.utc + 3600}) check(t);
            }
        }
    }
    EXPECT_GT(yearsCompared, 74 * 70);
    EXPECT_LT(yearsLeftOut, 74 * 2);
}

}  // namespace
}  // namespace tripora
