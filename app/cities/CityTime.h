// The local time of any city, from the device clock and the cities' zone biases.
//
// The device's local clock is taken to show the home city's time (clock 1), whatever
// zone the device itself is set to: a city's local time is the device's local time
// plus the home city's bias minus the city's bias.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/time/DeviceClock.h"
#include "platform/time/TimeZoneService.h"
#include "shared/SystemTime.h"
#include "shared/ZoneBias.h"

namespace tripora {

// The registry value that keeps the home city's total bias (the value name repeats
// the key path).
inline constexpr char16_t kHomeBiasKey[] = u"Software\\Norvane\\Tripora\\City\\BiasCity1";

// The local date-time of a city from a fresh reading of the device clock.
SystemTime cityLocalTime(const platform::DeviceClock& clock, int32_t homeBias, int32_t cityBias);

// The home time the alarm goes by: device UTC - the stored home offset (0 when missing),
// not corrected for the device's own zone.
SystemTime homeLocalTimeForAlarm(const platform::DeviceClock& clock);

// The biases of the five clock cities (slot 0 is the home city) and of one more city
// (the map's selection, slot 5), cached between recomputations.
class ClockBiases final {
public:
    static constexpr int kSlots = 6;
    static constexpr int kMapSlot = 5;

    ClockBiases(const platform::DeviceClock& clock, const platform::TimeZoneService& zones)
        : m_clock(clock), m_zones(zones) {}

    // Sets a slot's city by its zone index (none for an empty slot) and marks the
    // biases for recomputation.
    void setZone(int slot, std::optional<uint16_t> zoneIndex);
    bool stale() const { return m_refresh; }

    // One timer tick: recomputes when a city changed or when the device's UTC second
    // is 0, or at the first tick of a minute whose second 0 no tick saw (a late timer).
    // True when it recomputed.
    bool tick();
    // Recomputes every slot with ZoneBiasAt now. A slot whose zone cannot be read keeps
    // its bias. Then stores the home bias as the home offset and clears the flag.
    void recompute();

    int32_t bias(int slot) const { return m_bias[slot]; }
    bool hasZone(int slot) const { return m_zone[slot].has_value(); }
    SystemTime localTime(int slot) const { return cityLocalTime(m_clock, m_bias[0], m_bias[slot]); }
    // The same from a reading of the device clock that serves several clocks at once.
    SystemTime localTime(int slot, const platform::DeviceClock::Reading& now) const {
        return cityLocalTime(now, m_bias[0], m_bias[slot]);
    }

private:
    const platform::DeviceClock& m_clock;
    const platform::TimeZoneService& m_zones;
    std::array<std::optional<uint16_t>, kSlots> m_zone{};
    std::array<int32_t, kSlots> m_bias{};
    bool m_refresh = true;
    int64_t m_minute = 0;  // the device's UTC minute of the last recomputation
};

// The total bias of a zone at the device's UTC instant, as the clocks compute it
// (ZoneBiasAt with the zone's rule for the year of its own local date); nullopt when
// the zone cannot be read.
std::optional<int32_t> zoneBiasNow(const platform::DeviceClock::Reading& now,
                                   const platform::TimeZoneService& zones, uint16_t zoneIndex);

// Moves the device to a new home city: its local time becomes the new home city's
// local time and its zone the city's zone, and slot 0 of `biases` takes the city.
// Every clock keeps showing its city's true time. False when the device clock cannot
// be written or the zone is unknown.
bool setDeviceToHomeCity(platform::DeviceClock& clock, ClockBiases& biases, uint16_t homeZoneIndex);

}  // namespace tripora
