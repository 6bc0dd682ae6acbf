#include "platform/time/TimeZoneService.h"

#include <algorithm>
#include <cstdlib>

#include "platform/time/Civil.h"

namespace tripora::platform {

namespace {

constexpr int64_t kDay = 86400;

std::filesystem::path databaseDir() {
    if (const char* dir = std::getenv("TZDIR"); dir && *dir) return dir;
    return "/usr/share/zoneinfo";
}

// The relative rule that names the wall-clock instant `local` (seconds) in its year:
// its weekday's occurrence in the month, 5 when it is the month's last such weekday.
TransitionRule relativeRuleFor(int64_t local) {
    const CivilTime t = civilFromSeconds(local);
    TransitionRule rule;
    rule.month = static_cast<uint16_t>(t.month);
    rule.dayMask = static_cast<uint16_t>(1u << t.weekday);
    rule.occurrence = static_cast<uint16_t>(t.day + 7 > daysInMonth(t.year, t.month) ? 5 : (t.day - 1) / 7 + 1);
    rule.hour = static_cast<uint16_t>(t.hour);
    rule.minute = static_cast<uint16_t>(t.minute);
    rule.second = static_cast<uint16_t>(t.second);
    return rule;
}

}  // namespace

TimeZoneService& TimeZoneService::system() {
    static TimeZoneService service(databaseDir(), zoneIndexMap());
    return service;
}

TimeZoneService::TimeZoneService(std::filesystem::path dir, std::vector<ZoneIndexEntry> map)
    : m_dir(std::move(dir)), m_map(std::move(map)) {}

bool TimeZoneService::hasIndex(uint16_t index) const { return zoneName(index).has_value(); }

std::vector<uint16_t> TimeZoneService::indices() const {
    std::vector<uint16_t> out;
    for (const auto& e : m_map) out.push_back(e.index);
    return out;
}

std::optional<std::string> TimeZoneService::zoneName(uint16_t index) const {
    for (const auto& e : m_map) {
        if (e.index == index) return std::string(e.zone);
    }
    return std::nullopt;
}

const TzifZone* TimeZoneService::zone(uint16_t index) const {
    // A zone asked for again (every instant of a forecast asks) is found without
    // looking its name up.
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_zones.find(index); it != m_zones.end()) return &it->second;
    }
    const auto name = zoneName(index);
    if (!name || name->find("..") != std::string::npos) return nullptr;
    std::lock_guard lock(m_mutex);
    auto it = m_zones.find(index);
    if (it != m_zones.end()) return &it->second;
    // Only a zone that loaded is kept: one that failed (missing, damaged, being
    // replaced by an update of the database) is read again at the next request.
    auto loaded = TzifZone::load((m_dir / *name).string());
    if (!loaded) return nullptr;
    return &m_zones.emplace(index, std::move(*loaded)).first->second;
}

std::optional<int32_t> TimeZoneService::biasAt(uint16_t index, int64_t utcSeconds) const {
    const TzifZone* z = zone(index);
    if (!z) return std::nullopt;
    return -z->typeAt(utcSeconds).utcOffset / 60;
}

std::optional<ZoneRule> TimeZoneService::rule(uint16_t index, int64_t year) const {
    const TzifZone* z = zone(index);
    if (!z) return std::nullopt;
    const int64_t start = daysFromCivil(year, 1, 1) * kDay;
    const int64_t end = daysFromCivil(year + 1, 1, 1) * kDay;
    // The year's changes of offset: those whose wall-clock time, read before and after
    // the change, lies in the year. A change that moves the clock across the new year
    // belongs to neither year: each year keeps its own offset up to it (offsets stay
    // within a day of UTC, hence the margins).
    std::vector<ZoneTransition> changes;
    for (const auto& t : z->transitionsBetween(start - 2 * kDay, end + 2 * kDay)) {
        const int64_t before = t.utc + t.before.utcOffset;
        const int64_t after = t.utc + t.after.utcOffset;
        if (t.before.utcOffset != t.after.utcOffset && std::min(before, after) >= start &&
            std::max(before, after) < end) {
            changes.push_back(t);
        }
    }
    ZoneRule rule;
    if (changes.empty()) {
        rule.baseBias = -z->typeAt(start + 182 * kDay).utcOffset / 60;
        return rule;
    }
    const LocalTimeType first = changes.front().before;
    const LocalTimeType last = changes.back().after;
    rule.observesDaylight = true;
    auto setBiases = [&](const LocalTimeType& standard, const LocalTimeType& daylight) {
        rule.baseBias = -standard.utcOffset / 60;
        rule.daylightBias = -daylight.utcOffset / 60 - rule.baseBias;
    };
    // A transition's wall-clock time is read in the offset the rule gives just before
    // it: standard time for the daylight start, daylight time for the standard start.
    auto at = [](const ZoneTransition& t, const LocalTimeType& before) {
        return relativeRuleFor(t.utc + before.utcOffset);
    };
    if (changes.size() >= 2 && first.utcOffset == last.utcOffset) {
        // Out and back: the year's first change starts one period and its last change
        // ends it (a year with more changes loses those between).
        const LocalTimeType inner = changes.front().after;
        if (first.isDaylight && !inner.isDaylight) {
            setBiases(inner, first);  // daylight time spans the new year
            rule.standardDate = at(changes.front(), first);
            rule.daylightDate = at(changes.back(), inner);
        } else {
            setBiases(first, inner);
            rule.daylightDate = at(changes.front(), first);
            rule.standardDate = at(changes.back(), inner);
        }
        return rule;
    }
    // One lasting change (of the standard offset, or the end or start of daylight time
    // for good): the period after the change lasts until the year ends, at 24:00 on
    // 31 December, where the rule's other transition stands.
    const ZoneTransition& change = changes.back();
    TransitionRule yearEnd;
    yearEnd.absolute = true;
    yearEnd.year = static_cast<uint16_t>(year);
    yearEnd.month = 12;
    yearEnd.day = 31;
    yearEnd.hour = 24;
    if (last.isDaylight && !first.isDaylight) {
        setBiases(first, last);
        rule.daylightDate = at(change, first);
        rule.standardDate = yearEnd;
    } else {
        setBiases(last, first);  // the earlier offset counts as daylight time
        rule.standardDate = at(change, first);
        rule.daylightDate = yearEnd;
    }
    return rule;
}

std::optional<uint16_t> TimeZoneService::indexForHost(int64_t nowUtc) const {
    // The search reads the host's zone file and compares it with every index's zone
    // over a year: done once, and again only when the host's setting changes.
    std::error_code ec;
    const char* tz = std::getenv("TZ");
    const std::string setting =
        std::string(tz ? tz : "") + "|" + std::filesystem::read_symlink("/etc/localtime", ec).string();
    {
        std::lock_guard lock(m_mutex);
        if (m_hostIndex && m_hostIndex->first == setting) return m_hostIndex->second;
    }
    std::optional<uint16_t> index;
    if (const auto host = hostZone()) index = indexMatching(host->first, host->second, nowUtc);
    std::lock_guard lock(m_mutex);
    m_hostIndex = std::make_pair(setting, index);
    return index;
}

std::optional<std::pair<TzifZone, std::string>> TimeZoneService::hostZone() const {
    std::string name;
    std::string file = "/etc/localtime";
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        name = tz[0] == ':' ? tz + 1 : tz;
        file = name.empty() || name[0] == '/' ? name : (m_dir / name).string();
    } else {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(file, ec);
        if (!ec) {
            const std::string t = target.string();
            const auto at = t.find("zoneinfo/");
            if (at != std::string::npos) name = t.substr(at + 9);
        }
    }
    auto zone = TzifZone::load(file);
    if (!zone) return std::nullopt;
    return std::make_pair(std::move(*zone), name);
}

std::optional<uint16_t> TimeZoneService::indexMatching(const TzifZone& host, const std::string& hostName,
                                                       int64_t nowUtc) const {
    auto sameAllYear = [&](const TzifZone& z) {
        for (int week = -26; week <= 26; ++week) {
            const int64_t t = nowUtc + week * 7 * kDay;
            if (z.typeAt(t).utcOffset != host.typeAt(t).utcOffset) return false;
        }
        return true;
    };
    for (const auto& e : m_map) {
        if (hostName == e.zone) {
            if (const TzifZone* z = zone(e.index); z && sameAllYear(*z)) return e.index;
        }
    }
    for (const auto& e : m_map) {
        if (const TzifZone* z = zone(e.index); z && sameAllYear(*z)) return e.index;
    }
    return std::nullopt;
}

}  // namespace tripora::platform
