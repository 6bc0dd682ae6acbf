#include "shared/SystemTime.h"

namespace tripora {

namespace {
constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// Civil-date arithmetic over 400-year eras of 146097 days (the Gregorian cycle),
// with years counted from March so that the leap day falls at the end of the year.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void civilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2);
}

unsigned daysInMonth(int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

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

SystemTime SystemTime::fromSeconds(int64_t seconds) {
    const int64_t days = floorDiv(seconds, kSecondsPerDay);
    const int64_t rest = seconds - days * kSecondsPerDay;
    int64_t y;
    unsigned m, d;
    civilFromDays(days, &y, &m, &d);
    SystemTime t;
    t.year = static_cast<uint16_t>(y);
    t.month = static_cast<uint16_t>(m);
    t.day = static_cast<uint16_t>(d);
    // 1970-01-01 was a Thursday (4).
    t.dayOfWeek = static_cast<uint16_t>((days % 7 + 11) % 7);
    t.hour = static_cast<uint16_t>(rest / 3600);
    t.minute = static_cast<uint16_t>(rest / 60 % 60);
    t.second = static_cast<uint16_t>(rest % 60);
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
