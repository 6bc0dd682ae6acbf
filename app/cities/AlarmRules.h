// The alarm's rules without a display: where its settings live, the next instant it
// rings, how the dialog's number fields are read, and the sound file of a list entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tripora {

// Snooze always waits this long, whatever "Snooze For:" holds.
inline constexpr int64_t kSnoozeSeconds = 300;
inline constexpr int kMaxSnoozeMinutes = 360;
inline constexpr int kMaxRepeatTimes = 1000;
inline constexpr int kMaxAlarmMessage = 50;
inline constexpr int kAlarmSounds = 4;
inline constexpr char16_t kDefaultAlarmMessage[] = u"Wake Up";

// The next instant the alarm rings, as a device-local second count: today at the
// alarm's hour and minute (second 0), or tomorrow when now's hour and minute are at or
// past it. `alarmMinutes` is hour * 60 + minute (0..1439).
int64_t nextAlarmInstant(int64_t localNow, int alarmMinutes);

// Where a pending timed start of the alarm goes when the device's local time moved by
// `shift` seconds because the home city changed (`localNow` is the new local time).
// The alarm goes by home time: a start at the alarm's minute ("Alarm_Time", when the
// alarm is on) moves to that minute's next instant in the new home time; any other
// start (a snooze) keeps its distance from now and moves with the clock.
int64_t replannedLaunchInstant(int64_t instant, int64_t shift, int64_t localNow,
                               std::optional<int> alarmMinutes);

// A number field of the dialog ("Snooze For:", the repeat field) after an edit.
struct NumberFieldValue {
    // The number to store; nullopt when the field holds no number (empty, or not all
    // digits), and then nothing is stored.
    std::optional<int> value;
    // Set when the number was above the field's limit: the field shows the limit.
    bool clamped = false;
};
// Reads the field's text: only the digits 0-9 make a number; above `limit` it is the limit.
NumberFieldValue readAlarmNumberField(std::u16string_view text, int limit);

// The file a sound list entry plays: "Alarm%d.wav" with index + 1.
std::u16string alarmSoundFile(int index);

}  // namespace tripora
