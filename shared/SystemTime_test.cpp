#include "shared/SystemTime.h"

#include <gtest/gtest.h>

namespace tripora {
namespace {

SystemTime at(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0) {
    SystemTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

TEST(SystemTime, BytesAreEightLittleEndianFieldsInPlatformOrder) {
    SystemTime t = at(2027, 1, 15, 12, 34, 56);
    t.dayOfWeek = 5;
    t.milliseconds = 789;
    const auto b = t.toBytes();
    const uint8_t expected[16] = {0xEB, 0x07, 1, 0, 5, 0, 15, 0, 12, 0, 34, 0, 56, 0, 0x15, 0x03};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), std::vector<uint8_t>(expected, expected + 16));
    EXPECT_EQ(SystemTime::fromBytes(b.data()), t);
}

TEST(SystemTime, SecondsAndWeekdays) {
    struct Case {
        SystemTime time;
        int64_t seconds;
        uint16_t weekday;
    } cases[] = {
        {at(1970, 1, 1), 0, 4},
        {at(2000, 2, 29, 23, 59, 59), 951868799, 2},
        {at(2027, 1, 15, 12), 1800014400, 5},
        {at(1969, 12, 31, 23, 59, 59), -1, 3},
        {at(1601, 1, 1), -11644473600, 1},
        {at(2100, 3, 1), 4107542400, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.toSeconds(), c.seconds) << c.time.year;
        const SystemTime back = SystemTime::fromSeconds(c.seconds);
        EXPECT_EQ(back.dayOfWeek, c.weekday) << c.time.year;
        SystemTime expected = c.time;
        expected.dayOfWeek = c.weekday;
        EXPECT_EQ(back, expected);
    }
}

TEST(SystemTime, Validity) {
    SystemTime ms = at(2027, 1, 1);
    ms.milliseconds = 1000;
    const std::pair<SystemTime, bool> cases[] = {
        {at(2027, 1, 15), true},     {at(2028, 2, 29), true},   {at(2027, 2, 29), false},
        {at(2100, 2, 29), false},    {at(2000, 2, 29), true},   {at(2027, 4, 31), false},
        {at(2027, 0, 1), false},     {at(2027, 13, 1), false},  {at(2027, 1, 0), false},
        {at(2027, 1, 1, 24), false}, {at(2027, 1, 1, 23, 60), false}, {at(2027, 1, 1, 0, 0, 60), false},
        {ms, false},                 {SystemTime{}, false},     {at(1600, 12, 31), false},
    };
    for (const auto& [t, valid] : cases) {
        EXPECT_EQ(t.isValid(), valid) << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
        EXPECT_EQ(t.toSeconds().has_value(), valid);
    }
}

TEST(SystemTime, AddingDaysAndSecondsCrossesMonthsYearsAndLeapDays) {
    SystemTime t = at(2028, 2, 28, 22, 30);
    t.milliseconds = 250;
    struct Case {
        SystemTime result;
        SystemTime expected;
    } cases[] = {
        {t.addDays(1), at(2028, 2, 29, 22, 30)},
        {t.addDays(2), at(2028, 3, 1, 22, 30)},
        {t.addDays(-59), at(2027, 12, 31, 22, 30)},
        {t.addSeconds(5400), at(2028, 2, 29, 0, 0)},
        {t.addSeconds(-81000), at(2028, 2, 28, 0, 0)},
        {at(2027, 12, 31, 23, 59, 59).addSeconds(1), at(2028, 1, 1)},
    };
    for (auto& c : cases) {
        c.expected.dayOfWeek = SystemTime::fromSeconds(*c.expected.toSeconds()).dayOfWeek;
        c.result.milliseconds = 0;
        EXPECT_EQ(c.result, c.expected) << c.expected.year << "-" << c.expected.month << "-" << c.expected.day;
    }
    EXPECT_EQ(t.addDays(1).milliseconds, 250);
    EXPECT_EQ(t.addDays(1).dayOfWeek, 2);  // 2028-02-29 is a Tuesday
}

TEST(SystemTime, ACivilDateGetsItsWeekdayAndAnImpossibleOneIsTheZeroRecord) {
    const SystemTime friday = SystemTime::civil(2027, 1, 15, 12, 30, 5);
    EXPECT_EQ(friday.dayOfWeek, 5);
    EXPECT_EQ(friday.toSeconds(), 1800016205);
    EXPECT_FALSE(SystemTime::civil(2027, 2, 29).isValid());
    EXPECT_FALSE(SystemTime::civil(2027, 1, 15, 24).isValid());
}

}  // namespace
}  // namespace tripora
