// The total bias of a zone at an instant, as the clocks compute it from the zone's rule.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/time/DeviceClock.h"
#include "platform/time/TimeZoneService.h"
#include "shared/SystemTime.h"

namespace tripora {

// The transition instant of `rule` in `year`, as a wall-clock date-time: the absolute
// date with the year replaced, or the occurrence-th weekday of the month (5 = the last,
// the fourth when the month has only four) at the rule's time of day (hour 24 is the
// end of that day). A rule that names no day gives the zero date-time.
SystemTime transitionIn(const platform::TransitionRule& rule, uint16_t year);

// ZoneBiasAt: false without a zone or when `nowUtc` is no date. Daylight time holds
// when D <= now < S (northern pattern) or, with S < D, when now >= D or now < S
// (southern pattern). D and S are the daylight and standard starts in `currentYear`,
// each compared as the UTC instant its wall-clock time names, read as the rule means
// it: D's in standard time (base + standard bias), S's in daylight time (base +
// daylight bias). A zero date-time counts as earlier than any instant.
bool zoneBiasAt(const platform::ZoneRule* zone, const SystemTime& nowUtc, uint16_t currentYear,
                int32_t* bias);

// The total bias of zone `index` at the UTC instant `utc`, as every clock, list and
// tool computes it: ZoneBiasAt with the zone's rule for the year of the zone's own
// local date at that instant (which near the new year may differ from UTC's year and
// from the device's). `ruleYear`, when given, receives that year. nullopt when the
// zone cannot be read.
std::optional<int32_t> zoneBiasAtInstant(const platform::TimeZoneService& zones, uint16_t index, int64_t utc,
                                         uint16_t* ruleYear = nullptr);

// (device UTC - device local) in whole minutes, truncated toward zero.
int32_t deviceBias(const platform::DeviceClock::Reading& now);

// The local date-time of a city with total bias cityBias when the home city's is
// homeBias: device UTC - deviceBias + homeBias - cityBias, to the second. The device's
// local clock is taken to show the home city's time.
SystemTime cityLocalTime(const platform::DeviceClock::Reading& now, int32_t homeBias, int32_t cityBias);

}  // namespace tripora
