// Civil-calendar arithmetic on day counts (proleptic Gregorian, days since 1970-01-01).
#pragma once

#include <cstdint>

namespace tripora::platform {

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day);
unsigned daysInMonth(int64_t year, unsigned month);
// Day of week of a day count, 0 = Sunday.
unsigned weekdayOfDays(int64_t days);
// Floor division, for splitting second counts into days.
int64_t floorDiv(int64_t a, int64_t b);

// A second count since 1970 as a civil date and time of day.
struct CivilTime {
    int64_t year = 0;
    unsigned month = 0, day = 0;
    unsigned hour = 0, minute = 0, second = 0;
    unsigned weekday = 0;  // 0 = Sunday
};
CivilTime civilFromSeconds(int64_t seconds);

}  // namespace tripora::platform
