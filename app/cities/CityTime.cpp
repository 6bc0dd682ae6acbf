#include "app/cities/CityTime.h"

#include "platform/time/Civil.h"
#include "shared/SettingsKey.h"

namespace tripora {

SystemTime cityLocalTime(const platform::DeviceClock& clock, int32_t homeBias, int32_t cityBias) {
    return cityLocalTime(clock.now(), homeBias, cityBias);
}

SystemTime homeLocalTimeForAlarm(const platform::DeviceClock& clock) {
    int32_t homeBias = 0;
    SettingsKey(kHomeBiasKey).readNumber(kHomeBiasKey, &homeBias, 0);
    return SystemTime::fromSeconds(clock.utcSeconds() - int64_t{homeBias} * 60);
}

std::optional<int32_t> zoneBiasNow(const platform::DeviceClock::Reading& now,
                                   const platform::TimeZoneService& zones, uint16_t zoneIndex) {
    return zoneBiasAtInstant(zones, zoneIndex, now.utc);
}

void ClockBiases::setZone(int slot, std::optional<uint16_t> zoneIndex) {
    m_zone[slot] = zoneIndex;
    m_refresh = true;
}

bool ClockBiases::tick() {
    const int64_t utc = m_clock.utcSeconds();
    if (!m_refresh && SystemTime::fromSeconds(utc).second != 0 && platform::floorDiv(utc, 60) == m_minute) {
        return false;
    }
    recompute();
    return true;
}

void ClockBiases::recompute() {
    const auto now = m_clock.now();
    m_minute = platform::floorDiv(now.utc, 60);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!m_zone[slot]) continue;
        if (const auto bias = zoneBiasNow(now, m_zones, *m_zone[slot])) m_bias[slot] = *bias;
    }
    SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, m_bias[0]);
    m_refresh = false;
}

bool setDeviceToHomeCity(platform::DeviceClock& clock, ClockBiases& biases, uint16_t homeZoneIndex) {
    // The new home city's time, seen from the old home: the device clock still shows the
    // old home city's time until it is set. Without a home city yet, the device's clock
    // stands for itself.
    const int32_t oldHomeBias = biases.hasZone(0) ? biases.bias(0) : deviceBias(clock.now());
    biases.setZone(0, homeZoneIndex);
    biases.recompute();
    const SystemTime homeTime = cityLocalTime(clock, oldHomeBias, biases.bias(0));
    const auto seconds = homeTime.toSeconds();
    if (!seconds || !clock.setLocalTime(*seconds)) return false;
    return clock.setZoneIndex(homeZoneIndex);
}

}  // namespace tripora
