#include "shared/ZoneBias.h"

#include <tuple>

#include "platform/time/Civil.h"

namespace tripora {

namespace {

auto key(const SystemTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds); }
bool before(const SystemTime& a, const SystemTime& b) { return key(a) < key(b); }

}  // namespace

SystemTime transitionIn(const platform::TransitionRule& rule, uint16_t year) {
    SystemTime t;
    if (rule.absolute) {
        t.year = year;
        t.month = rule.month;
        t.day = rule.day;
    } else {
        const unsigned days = platform::daysInMonth(year, rule.month);
        if (days == 0) return SystemTime{};
        const int64_t first = platform::daysFromCivil(year, rule.month, 1);
        unsigned count = 0;
        uint16_t found = 0;
        for (unsigned d = 1; d <= days && count < rule.occurrence; ++d) {
            if ((1u << platform::weekdayOfDays(first + d - 1)) == rule.dayMask) {
                ++count;
                found = static_cast<uint16_t>(d);
            }
        }
        if (found == 0) return SystemTime{};
        t.year = year;
        t.month = rule.month;
        t.day = found;
    }
    t.hour = rule.hour;
    t.minute = rule.minute;
    t.second = rule.second;
    return t;
}

bool zoneBiasAt(const platform::ZoneRule* zone, const SystemTime& nowUtc, uint16_t currentYear, int32_t* bias) {
    if (!zone) return false;
    if (!zone->observesDaylight) {
        *bias = zone->baseBias;
        return true;
    }
    const SystemTime d = transitionIn(zone->daylightDate, currentYear);
    const SystemTime s = transitionIn(zone->standardDate, currentYear);
    const bool northern = !before(nowUtc, d) && before(nowUtc, s);
    const bool southern = before(s, d) && (!before(nowUtc, d) || before(nowUtc, s));
    *bias = zone->baseBias + (northern || southern ? zone->daylightBias : zone->standardBias);
    return true;
}

}  // namespace tripora
