// Zone rules read from the system's time-zone database (TZif files, RFC 8536) and
// the POSIX TZ rule at their end, which continues the table into later years.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tripora::platform {

struct LocalTimeType {
    int32_t utcOffset = 0;  // seconds east of UTC
    bool isDaylight = false;
    bool operator==(const LocalTimeType&) const = default;
};

struct ZoneTransition {
    int64_t utc = 0;  // seconds since 1970
    LocalTimeType before;
    LocalTimeType after;
};

// A POSIX TZ rule such as "EST5EDT,M3.2.0,M11.1.0" or "<+0330>-3:30". Its offsets are
// bounded as a zone table's are (-89999 to 93599 seconds east of UTC).
class PosixTzRule final {
public:
    static std::optional<PosixTzRule> parse(std::string_view text);

    bool hasDaylight() const { return m_hasDaylight; }
    LocalTimeType standard() const { return {m_stdOffset, false}; }
    LocalTimeType daylight() const { return {m_dstOffset, true}; }
    // The two changes of `year` in time order (empty without daylight time).
    std::vector<ZoneTransition> transitionsInYear(int64_t year) const;
    LocalTimeType typeAt(int64_t utc) const;

private:
    struct DateRule {
        char kind = 'M';  // 'M' month.week.day, 'J' Julian day 1..365 without Feb 29, 'N' day 0..365
        int month = 0, week = 0, weekday = 0, day = 0;
        int32_t time = 7200;  // seconds after local midnight, may be negative or over a day
    };
    // UTC instant of the rule's change in `year`, given the offset in force before it.
    static int64_t instant(const DateRule& rule, int64_t year, int32_t offsetBefore);

    int32_t m_stdOffset = 0;
    int32_t m_dstOffset = 0;
    bool m_hasDaylight = false;
    DateRule m_start, m_end;  // to daylight, to standard
};

class TzifZone final {
public:
    // Parses a TZif file's bytes; nullopt when they are not a valid TZif file.
    static std::optional<TzifZone> parse(std::string_view bytes);
    // Reads and parses `file`; nullopt when it is missing, not a regular file (a FIFO
    // never blocks the caller), too large or invalid.
    static std::optional<TzifZone> load(const std::string& file);

    LocalTimeType typeAt(int64_t utc) const;
    // Every change of offset or daylight flag in [from, to), in time order.
    std::vector<ZoneTransition> transitionsBetween(int64_t from, int64_t to) const;

private:
    std::vector<int64_t> m_times;
    std::vector<uint8_t> m_typeIndex;
    std::vector<LocalTimeType> m_types;
    LocalTimeType m_initial;
    std::optional<PosixTzRule> m_footer;
};

}  // namespace tripora::platform
