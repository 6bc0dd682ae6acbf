// The platform's 16-byte date-time record: year, month, day of week, day, hour,
// minute, second and millisecond as eight unsigned 16-bit little-endian fields.
// Forecast dates, the update flow's time stamps and the clocks all use it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tripora {

struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;        // 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;

    static constexpr size_t kSize = 16;

    std::array<uint8_t, kSize> toBytes() const;
    static SystemTime fromBytes(const uint8_t* bytes);

    // True when every field is in range and the day exists in its month (years 1601
    // to 30827, as the platform accepts). The day of week is not checked.
    bool isValid() const;

    // Seconds since 1970-01-01 00:00:00 of this wall-clock time (milliseconds dropped);
    // nullopt when the record is not valid.
    std::optional<int64_t> toSeconds() const;
    // The record of a second count, with its day of week; milliseconds are 0.
    static SystemTime fromSeconds(int64_t seconds);
    // The record of a calendar date and time of day, with its day of week; a date that does
    // not exist gives the zero record.
    static SystemTime civil(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                            uint16_t second = 0);

    // The same time of day `days` days later (earlier when negative), day of week set.
    SystemTime addDays(int64_t days) const;
    // `seconds` later (earlier when negative), milliseconds kept, day of week set.
    SystemTime addSeconds(int64_t seconds) const;

    bool operator==(const SystemTime&) const = default;
};

}  // namespace tripora
