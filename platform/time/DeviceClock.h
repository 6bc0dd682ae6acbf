// The device's clock: its UTC time is the host's (or a pinned) UTC; its local time is
// UTC - bias of the device's zone + a stored offset, so the device can show any time
// and any zone without touching the host. The offset and the zone index live in the
// device directory ("clock.conf") and every process reads them afresh.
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

    int64_t utcSeconds() const;
    // The device's local wall-clock time as a second count (a civil date-time read
    // as if it were UTC).
    int64_t localSeconds() const;

    // The device's zone index: the stored one, else the one matching the host's zone,
    // else 85 (GMT).
    uint16_t zoneIndex() const;
    // Bias of the device's zone now, in minutes (0 when the zone cannot be read).
    int32_t zoneBias() const;

    // Makes the device's local time `localSeconds` from now on (stores the offset).
    bool setLocalTime(int64_t localSeconds, std::string* error = nullptr);
    // Changes the device's zone. The local time stays what it was, as on the handheld,
    // whose clock keeps showing the same time when its zone is changed.
    bool setZoneIndex(uint16_t index, std::string* error = nullptr);


private:
    struct Settings {
        int64_t offsetSeconds = 0;
        std::optional<uint16_t> zone;
    };
    Settings read() const;
    bool write(const Settings& s, std::string* error) const;
    int32_t biasOf(uint16_t zone, int64_t utc) const;
    uint16_t zoneOf(const Settings& s) const;

    std::filesystem::path m_file;
    std::shared_ptr<const UtcSource> m_source;
    const TimeZoneService* m_zones;
};

}  // namespace tripora::platform
