// The device's time-zone service: zones addressed by the platform's zone indices
// (0 "GMT-12 Kwajalein" ... 300 "GMT+13 Tonga"), each mapped to a zone of the
// system's time-zone database. The rule of a zone for a year is derived from that
// database every time it is asked for, so rules follow database updates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/Tzif.h"

namespace tripora::platform {

// When daylight or standard time begins: an absolute date, or the occurrence-th
// (5 = last) weekday of a month, at a wall-clock time of day.
struct TransitionRule {
    bool absolute = false;
    uint16_t year = 0;        // absolute rules only
    uint16_t month = 0;       // 1..12
    uint16_t day = 0;         // absolute rules only
    uint16_t occurrence = 0;  // relative rules: 1..5
    uint16_t dayMask = 0;     // relative rules: one bit, bit 0 = Sunday
    uint16_t hour = 0, minute = 0, second = 0;  // hour 24: the end of the day
    bool operator==(const TransitionRule&) const = default;
};

// A zone's rule for one year, in minutes with the platform's sign (UTC = local + bias).
struct ZoneRule {
    int32_t baseBias = 0;
    bool observesDaylight = false;
    int32_t standardBias = 0;
    int32_t daylightBias = 0;
    TransitionRule standardDate;  // when standard time begins
    TransitionRule daylightDate;  // when daylight time begins
};

struct ZoneIndexEntry {
    uint16_t index;
    const char* zone;  // name in the time-zone database, e.g. "America/New_York"
};

class TimeZoneService final {
public:
    // The service over the system's database ($TZDIR, else /usr/share/zoneinfo) with
    // the program's own index map.
    static TimeZoneService& system();

    TimeZoneService(std::filesystem::path databaseDir, std::vector<ZoneIndexEntry> map);

    bool hasIndex(uint16_t index) const;
    std::vector<uint16_t> indices() const;
    std::optional<std::string> zoneName(uint16_t index) const;

    // The rule of the zone for `year` (the zone's own calendar year); nullopt for an
    // unknown index or when the database cannot give the zone. Read with ZoneBiasAt,
    // which takes each transition's wall-clock time in the offset in force before it,
    // the rule gives the database's offset at every instant of the year when the year
    // has at most two changes of offset and, with two, ends with the offset it began
    // with: a year of daylight time; a year in which the standard offset changes or
    // daylight time starts or ends for good (the period after the change then runs
    // to a transition at the year's end, 31 December 24:00). Of more changes, the
    // first and the last are kept.
    std::optional<ZoneRule> rule(uint16_t index, int64_t year) const;
    // The zone's exact bias at an instant, straight from the database.
    std::optional<int32_t> biasAt(uint16_t index, int64_t utcSeconds) const;

    // The index whose zone keeps the host's offsets all year round (preferring the one
    // mapped to the host's very zone), found once per host setting ($TZ, /etc/localtime);
    // nullopt when the host's zone cannot be read or no index matches it.
    std::optional<uint16_t> indexForHost(int64_t nowUtc) const;

private:
    const TzifZone* zone(uint16_t index) const;
    std::optional<std::pair<TzifZone, std::string>> hostZone() const;
    std::optional<uint16_t> indexMatching(const TzifZone& host, const std::string& hostName, int64_t nowUtc) const;

    std::filesystem::path m_dir;
    std::vector<ZoneIndexEntry> m_map;
    mutable std::mutex m_mutex;
    mutable std::map<uint16_t, TzifZone> m_zones;  // zones that loaded, by index
    mutable std::optional<std::pair<std::string, std::optional<uint16_t>>> m_hostIndex;  // by host setting
};

// The program's map of zone indices to database zones.
const std::vector<ZoneIndexEntry>& zoneIndexMap();

}  // namespace tripora::platform
