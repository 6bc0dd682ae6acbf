#include "shared/ZoneBias.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/time/Civil.h"

namespace tripora {

namespace {

constexpr int64_t kEarliest = INT64_MIN / 4;

// The UTC second count of a wall-clock date-time read in an offset of `bias` minutes
// (UTC = local + bias); the zero date-time is the earliest of all.
int64_t utcOf(const SystemTime& wall, int32_t bias) {
    if (wall.month < 1 || wall.month > 12 || wall.day < 1) return kEarliest;
    return platform::daysFromCivil(wall.year, wall.month, wall.day) * 86400 + int64_t{wall.hour} * 3600 +
           int64_t{wall.minute} * 60 + wall.second + int64_t{bias} * 60;
}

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

bool zoneBiasAt(const platform::ZoneRule* zone, const SystemTime& nowUtc, uint16_t currentYear,
                int32_t* bias) {
    if (!zone) return false;
    const auto now = nowUtc.toSeconds();
    if (!now) return false;
    if (!zone->observesDaylight) {
        *bias = zone->baseBias;
        return true;
    }
    const int32_t standard = zone->baseBias + zone->standardBias;
    const int32_t daylight = zone->baseBias + zone->daylightBias;
    const int64_t d = utcOf(transitionIn(zone->daylightDate, currentYear), standard);
    const int64_t s = utcOf(transitionIn(zone->standardDate, currentYear), daylight);
    const bool northern = d <= *now && *now < s;
    const bool southern = s < d && (*now >= d || *now < s);
    *bias = northern || southern ? daylight : standard;
    return true;
}

std::optional<int32_t> zoneBiasAtInstant(const platform::TimeZoneService& zones, uint16_t index, int64_t utc,
                                         uint16_t* ruleYear) {
    const SystemTime now = SystemTime::fromSeconds(utc);
    auto biasIn = [&](uint16_t year) -> std::optional<int32_t> {
        const auto rule = zones.rule(index, year);
        int32_t bias = 0;
        if (!rule || !zoneBiasAt(&*rule, now, year, &bias)) return std::nullopt;
        return bias;
    };
    uint16_t year = now.year;
    auto bias = biasIn(year);
    if (!bias) return std::nullopt;
    // Within a day or so of the new year the zone's own date can lie in the year before
    // or after UTC's: the rule is that of a year whose bias puts the instant into that
    // very year, the later one when two do (a year's rule holds up to its first change
    // even before the year begins, but not always past the year's end).
    const int64_t fromYearStart = utc - platform::daysFromCivil(now.year, 1, 1) * 86400;
    const int64_t toYearEnd = platform::daysFromCivil(now.year + 1, 1, 1) * 86400 - utc;
    if (std::min(fromYearStart, toYearEnd) < 2 * 86400) {
        const auto ownYear = [&](int32_t b) { return SystemTime::fromSeconds(utc - int64_t{b} * 60).year; };
        for (int step = 1; step >= -1; --step) {
            const auto candidate = static_cast<uint16_t>(now.year + step);
            const auto b = step == 0 ? bias : biasIn(candidate);
            if (b && ownYear(*b) == candidate) {
                bias = b;
                year = candidate;
                break;
            }
        }
    }
    if (ruleYear) *ruleYear = year;
    return bias;
}

int32_t deviceBias(const platform::DeviceClock::Reading& now) {
    const auto minutes = static_cast<int32_t>(std::llabs(now.utc - now.local) / 60);
    return now.local > now.utc ? -minutes : minutes;
}

SystemTime cityLocalTime(const platform::DeviceClock::Reading& now, int32_t homeBias, int32_t cityBias) {
    return SystemTime::fromSeconds(now.utc - int64_t{deviceBias(now)} * 60 +
                                   (int64_t{homeBias} - cityBias) * 60);
}

}  // namespace tripora
