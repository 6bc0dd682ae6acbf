#include "shared/SystemTime.h"

#include "platform/time/Civil.h"

namespace tripora {

namespace {
using platform::daysFromCivil;
using platform::daysInMonth;

constexpr int64_t kSecondsPerDay = 86400;

void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

std::array<uint8_t, SystemTime::kSize> SystemTime::toBytes() const {
    std::array<uint8_t, kSize> b{};
    const uint16_t fields[8] = {year, month, dayOfWeek, day, hour, minute, second, milliseconds};
    for (int i = 0; i < 8; ++i) putU16(b.data() + 2 * i, fields[i]);
    return b;
}

SystemTime SystemTime::fromBytes(const uint8_t* bytes) {
    SystemTime t;
    t.year = getU16(bytes);
    t.month = getU16(bytes + 2);
    t.dayOfWeek = getU16(bytes + 4);
    t.day = getU16(bytes + 6);
    t.hour = getU16(bytes + 8);
    t.minute = getU16(bytes + 10);
    t.second = getU16(bytes + 12);
    t.milliseconds = getU16(bytes + 14);
    return t;
}

bool SystemTime::isValid() const {
    return year >= 1601 && year <= 30827 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour < 24 && minute < 60 && second < 60 && milliseconds < 1000;
}

std::optional<int64_t> SystemTime::toSeconds() const {
    if (!isValid()) return std::nullopt;
    return daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

SystemTime SystemTime::civil(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                             uint16_t second) {
    SystemTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    const auto seconds = t.toSeconds();
    return seconds ? fromSeconds(*seconds) : SystemTime{};
}

SystemTime SystemTime::fromSeconds(int64_t seconds) {
    const platform::CivilTime c = platform::civilFromSeconds(seconds);
    SystemTime t;
    t.year = static_cast<uint16_t>(c.year);
    t.month = static_cast<uint16_t>(c.month);
    t.day = static_cast<uint16_t>(c.day);
    t.dayOfWeek = static_cast<uint16_t>(c.weekday);
    t.hour = static_cast<uint16_t>(c.hour);
    t.minute = static_cast<uint16_t>(c.minute);
    t.second = static_cast<uint16_t>(c.second);
    return t;
}

SystemTime SystemTime::addDays(int64_t days) const { return addSeconds(days * kSecondsPerDay); }

SystemTime SystemTime::addSeconds(int64_t seconds) const {
    const auto base = toSeconds();
    if (!base) return *this;
    SystemTime t = fromSeconds(*base + seconds);
    t.milliseconds = milliseconds;
    return t;
}

}  // namespace tripora
