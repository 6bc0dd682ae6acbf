// The device's clock: its UTC time is the host's (or a pinned) UTC + a stored offset,
// the skew of the device's clock; its local time is that UTC - the bias of the
// device's zone at that instant. So the device can show any date, time and zone
// without touching the host, and whatever depends on the date (daylight time) goes by
// the device's own date. The offset and the zone index live in the device directory
// ("clock.conf") and every process reads them afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/time/TimeZoneService.h"
#include "platform/time/UtcSource.h"

namespace tripora::platform {

class DeviceClock final {
public:
    explicit DeviceClock(std::filesystem::path deviceDir,
                         std::shared_ptr<const UtcSource> source = defaultUtcSource(),
                         const TimeZoneService* zones = &TimeZoneService::system());
    // The clock of this process's device directory.
    static DeviceClock forDevice(std::shared_ptr<const UtcSource> source = defaultUtcSource());

    // UTC and local time read together, as second counts.
    struct Reading {
        int64_t utc = 0;
        int64_t local = 0;
    };
    Reading now() const;

    // The device's UTC time: the host's + the stored offset.
    int64_t utcSeconds() const;
    // The device's local wall-clock time as a second count (a civil date-time read
    // as if it were UTC).
    int64_t localSeconds() const;

    // The device's zone index: the stored one, else the one matching the host's zone,
    // else 90 (GMT).
    uint16_t zoneIndex() const;
    // Bias of the device's zone now, in minutes (0 when the zone cannot be read).
    int32_t zoneBias() const;

    // Makes the device's local time `localSeconds` from now on: the device's UTC moves to
    // the instant that shows that time in the device's zone (stores the offset).
    bool setLocalTime(int64_t localSeconds, std::string* error = nullptr);
    // Changes the device's zone. The local time stays what it was, as on the handheld,
    // whose clock keeps showing the same time when its zone is changed: the device's
    // UTC moves by the difference of the two zones' biases.
    bool setZoneIndex(uint16_t index, std::string* error = nullptr);


private:
    struct Settings {
        int64_t offsetSeconds = 0;
        std::optional<uint16_t> zone;
    };
    Settings read() const;
    bool write(const Settings& s, std::string* error) const;
    int64_t hostUtcSeconds() const;
    int32_t biasOf(uint16_t zone, int64_t utc) const;
    // The UTC instant at which `zone` shows the wall-clock time `local`.
    int64_t utcForLocal(uint16_t zone, int64_t local) const;
    uint16_t zoneOf(const Settings& s) const;

    std::filesystem::path m_file;
    std::shared_ptr<const UtcSource> m_source;
    const TimeZoneService* m_zones;
};

}  // namespace tripora::platform
