// The total bias of a zone at an instant, as the clocks compute it from the zone's rule.
#pragma once

#include <cstdint>

#include "platform/time/TimeZoneService.h"
#include "shared/SystemTime.h"

namespace tripora {

// The transition instant of `rule` in `year`: the absolute date with the year
// replaced, or the occurrence-th weekday of the month (5 = the last, the fourth when
// the month has only four) at the rule's time of day. A rule that names no day gives
// the zero date-time.
SystemTime transitionIn(const platform::TransitionRule& rule, uint16_t year);

// ZoneBiasAt: false without a zone. Daylight time holds when D <= now < S (northern
// pattern) or, with S < D, when now >= D or now < S (southern pattern), where D and S
// are the daylight and standard starts in `currentYear` (the year of the device's
// local date). `nowUtc` is compared with D and S, which are wall-clock instants,
// without conversion: within the zone's offset of a change the result is the other
// period's bias, as on the clocks of the handheld.
bool zoneBiasAt(const platform::ZoneRule* zone, const SystemTime& nowUtc, uint16_t currentYear, int32_t* bias);

}  // namespace tripora
