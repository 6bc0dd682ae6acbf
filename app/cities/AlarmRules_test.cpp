#include "app/cities/AlarmRules.h"

#include <gtest/gtest.h>

#include "platform/time/Civil.h"

namespace tripora {
namespace {

constexpr int64_t kDay = 86400;
const int64_t kJan15 = platform::daysFromCivil(2027, 1, 15) * kDay;
int64_t at(int64_t day, int h, int m, int s = 0) { return day + h * 3600 + m * 60 + s; }

TEST(AlarmRulesTest, TheNextInstantIsTodayBeforeTheAlarmMinuteAndTomorrowFromItOn) {
    const struct {
        int64_t now;
        int alarm;
        int64_t expected;
        const char* shows;
    } cases[] = {
        {at(kJan15, 6, 59, 59), 7 * 60, at(kJan15, 7, 0), "a minute before: today"},
        {at(kJan15, 7, 0), 7 * 60, at(kJan15 + kDay, 7, 0), "at the minute: tomorrow"},
        {at(kJan15, 7, 0, 59), 7 * 60, at(kJan15 + kDay, 7, 0), "late in the minute: tomorrow"},
        {at(kJan15, 23, 59, 30), 0, at(kJan15 + kDay, 0, 0), "midnight, a little before"},
        {at(kJan15, 0, 0), 23 * 60 + 59, at(kJan15, 23, 59), "the last minute of today"},
        {at(kJan15, 12, 0, 17), 12 * 60 + 1, at(kJan15, 12, 1), "one minute ahead, second 0"},
        // The last day of a year rolls into the next.
        {at(platform::daysFromCivil(2026, 12, 31) * kDay, 8, 0), 7 * 60, at(kJan15 - 14 * kDay, 7, 0),
         "across the new year"},
        {at(-kDay, 10, 0), 9 * 60, at(0, 9, 0), "before 1970"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextAlarmInstant(c.now, c.alarm), c.expected) << c.shows;
}

TEST(AlarmRulesTest, AHomeChangeMovesTheAlarmToItsMinuteInTheNewHomeTimeAndASnoozeWithTheClock) {
    const struct {
        int64_t instant, shift, now;
        std::optional<int> alarm;
        int64_t expected;
        const char* shows;
    } cases[] = {
        // New York 07:00 -> Tokyo (+14 h): it is 21:00 in Tokyo, the alarm is tomorrow 07:00.
        {at(kJan15 + kDay, 7, 0), 14 * 3600, at(kJan15, 21, 0), 7 * 60, at(kJan15 + kDay, 7, 0), "eastward"},
        // Tokyo 07:00 -> New York (-14 h), at 06:00 in Tokyo: 16:00 the day before in New York.
        {at(kJan15, 7, 0), -14 * 3600, at(kJan15 - kDay, 16, 0), 7 * 60, at(kJan15, 7, 0), "westward"},
        // A snooze at 07:05 moves with the clock.
        {at(kJan15, 7, 5), 3600, at(kJan15, 8, 1), 7 * 60, at(kJan15, 8, 5), "a snooze"},
        // With the alarm off a start at its minute is no alarm of the user's: it moves too.
        {at(kJan15, 7, 0), 3600, at(kJan15, 7, 50), std::nullopt, at(kJan15, 8, 0), "alarm off"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replannedLaunchInstant(c.instant, c.shift, c.now, c.alarm), c.expected) << c.shows;
    }
}

TEST(AlarmRulesTest, NumberFieldsAreClampedAtTheirLimitAndNonNumbersAreNotStored) {
    const struct {
        const char16_t* text;
        int limit;
        std::optional<int> value;
        bool clamped;
    } cases[] = {
        {u"2000", kMaxRepeatTimes, 1000, true},  // typed past the repeat limit
        {u"1000", kMaxRepeatTimes, 1000, false},
        {u"400", kMaxSnoozeMinutes, 360, true},  // typed past the snooze limit
        {u"360", kMaxSnoozeMinutes, 360, false},
        {u"15", kMaxSnoozeMinutes, 15, false},
        {u"0", kMaxSnoozeMinutes, 0, false},
        {u"007", kMaxSnoozeMinutes, 7, false},
        {u"99999999999999999999", kMaxRepeatTimes, 1000, true},  // would overflow a 32-bit number
        {u"", kMaxSnoozeMinutes, std::nullopt, false},
        {u"abc", kMaxSnoozeMinutes, std::nullopt, false},
        {u"12a", kMaxSnoozeMinutes, std::nullopt, false},
        {u"-5", kMaxSnoozeMinutes, std::nullopt, false},
        {u" 5", kMaxSnoozeMinutes, std::nullopt, false},
        {u"\u0665", kMaxSnoozeMinutes, std::nullopt, false},  // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        const NumberFieldValue v = readAlarmNumberField(c.text, c.limit);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.clamped, c.clamped);
    }
}

TEST(AlarmRulesTest, EachSoundEntryPlaysItsNumberedFile) {
    const char16_t* files[] = {u"Alarm1.wav", u"Alarm2.wav", u"Alarm3.wav", u"Alarm4.wav"};
    for (int i = 0; i < kAlarmSounds; ++i) EXPECT_EQ(alarmSoundFile(i), files[i]);
}

}  // namespace
}  // namespace tripora
