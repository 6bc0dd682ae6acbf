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

}  // namespace tripora::platform
