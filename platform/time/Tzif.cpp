#include "platform/time/Tzif.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/device/ReadFile.h"
#include "platform/time/Civil.h"

namespace tripora::platform {

namespace {

constexpr int64_t kDay = 86400;
constexpr size_t kMaxFileSize = 1 << 20;
// Offsets from UTC in seconds that a zone may have, in its table and in its rule alike.
constexpr int32_t kMinOffset = -89999;
constexpr int32_t kMaxOffset = 93599;

bool isValidOffset(int64_t seconds) { return seconds >= kMinOffset && seconds <= kMaxOffset; }

int64_t yearOf(int64_t utc) {
    int64_t y;
    unsigned m, d;
    civilFromDays(floorDiv(utc, kDay), &y, &m, &d);
    return y;
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// ---- POSIX TZ text ----

class Cursor {
public:
    explicit Cursor(std::string_view s) : m_s(s) {}
    bool atEnd() const { return m_i >= m_s.size(); }
    char peek() const { return atEnd() ? '\0' : m_s[m_i]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++m_i;
        return true;
    }
    // A zone abbreviation: three or more letters, or <...> with letters, digits and signs.
    bool name() {
        if (take('<')) {
            size_t n = 0;
            while (!atEnd() && peek() != '>') {
                const char c = peek();
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return false;
                ++m_i;
                ++n;
            }
            return take('>') && n >= 3;
        }
        size_t n = 0;
        while (std::isalpha(static_cast<unsigned char>(peek()))) {
            ++m_i;
            ++n;
        }
        return n >= 3;
    }
    bool number(int maxDigits, int* value) {
        int n = 0, v = 0;
        while (n < maxDigits && std::isdigit(static_cast<unsigned char>(peek()))) {
            v = v * 10 + (peek() - '0');
            ++m_i;
            ++n;
        }
        *value = v;
        return n > 0;
    }
    // [+-]hh[:mm[:ss]] in seconds; hours up to 167 (the extended form of TZif footers).
    bool duration(int32_t* seconds) {
        int sign = 1;
        if (take('-')) sign = -1;
        else take('+');
        int h = 0, m = 0, s = 0;
        if (!number(3, &h) || h > 167) return false;
        if (take(':')) {
            if (!number(2, &m) || m > 59) return false;
            if (take(':') && (!number(2, &s) || s > 59)) return false;
        }
        *seconds = sign * (h * 3600 + m * 60 + s);
        return true;
    }

private:
    std::string_view m_s;
    size_t m_i = 0;
};

}  // namespace

std::optional<PosixTzRule> PosixTzRule::parse(std::string_view text) {
    Cursor c(text);
    PosixTzRule rule;
    int32_t offset;
    // POSIX offsets count west of UTC; ours count east.
    if (!c.name() || !c.duration(&offset) || !isValidOffset(-int64_t{offset})) return std::nullopt;
    rule.m_stdOffset = -offset;
    if (c.atEnd()) return rule;
    if (!c.name()) return std::nullopt;
    rule.m_hasDaylight = true;
    rule.m_dstOffset = rule.m_stdOffset + 3600;
    if (c.peek() != ',' && !c.atEnd()) {
        if (!c.duration(&offset) || !isValidOffset(-int64_t{offset})) return std::nullopt;
        rule.m_dstOffset = -offset;
    }
    if (!isValidOffset(rule.m_dstOffset)) return std::nullopt;
    if (c.atEnd()) {
        // No dates given: the traditional US rules.
        rule.m_start = {'M', 3, 2, 0, 0, 7200};
        rule.m_end = {'M', 11, 1, 0, 0, 7200};
        return rule;
    }
    for (DateRule* d : {&rule.m_start, &rule.m_end}) {
        if (!c.take(',')) return std::nullopt;
        if (c.take('M')) {
            d->kind = 'M';
            if (!c.number(2, &d->month) || !c.take('.') || !c.number(1, &d->week) || !c.take('.') ||
                !c.number(1, &d->weekday)) {
                return std::nullopt;
            }
            if (d->month < 1 || d->month > 12 || d->week < 1 || d->week > 5 || d->weekday > 6) return std::nullopt;
        } else if (c.take('J')) {
            d->kind = 'J';
            if (!c.number(3, &d->day) || d->day < 1 || d->day > 365) return std::nullopt;
        } else {
            d->kind = 'N';
            if (!c.number(3, &d->day) || d->day > 365) return std::nullopt;
        }
        d->time = 7200;
        if (c.take('/') && !c.duration(&d->time)) return std::nullopt;
    }
    if (!c.atEnd()) return std::nullopt;
    return rule;
}

int64_t PosixTzRule::instant(const DateRule& rule, int64_t year, int32_t offsetBefore) {
    int64_t day;  // days since 1970 of the change's local date
    switch (rule.kind) {
        case 'J': {
            int64_t n = rule.day - 1;  // Feb 29 is never counted
            if (isLeap(year) && rule.day >= 60) ++n;
            day = daysFromCivil(year, 1, 1) + n;
            break;
        }
        case 'N': day = daysFromCivil(year, 1, 1) + rule.day; break;
        default: {
            const int64_t first = daysFromCivil(year, static_cast<unsigned>(rule.month), 1);
            const int firstWeekday = static_cast<int>(weekdayOfDays(first));
            int dom = 1 + (rule.weekday - firstWeekday + 7) % 7 + 7 * (rule.week - 1);
            while (dom > static_cast<int>(daysInMonth(year, static_cast<unsigned>(rule.month)))) dom -= 7;
            day = first + dom - 1;
        }
    }
    return day * kDay + rule.time - offsetBefore;
}

std::vector<ZoneTransition> PosixTzRule::transitionsInYear(int64_t year) const {
    if (!m_hasDaylight) return {};
    ZoneTransition toDaylight{instant(m_start, year, m_stdOffset), standard(), daylight()};
    ZoneTransition toStandard{instant(m_end, year, m_dstOffset), daylight(), standard()};
    if (toStandard.utc < toDaylight.utc) return {toStandard, toDaylight};
    return {toDaylight, toStandard};
}

LocalTimeType PosixTzRule::typeAt(int64_t utc) const {
    if (!m_hasDaylight) return standard();
    LocalTimeType type = standard();
    // The last change before `utc`, looking back into the previous year if need be.
    int64_t latest = INT64_MIN;
    for (int64_t y = yearOf(utc) - 1; y <= yearOf(utc); ++y) {
        for (const auto& t : transitionsInYear(y)) {
            if (t.utc <= utc && t.utc >= latest) {
                latest = t.utc;
                type = t.after;
            }
        }
    }
    return type;
}

// ---- TZif ----

namespace {

class ByteReader {
public:
    explicit ByteReader(std::string_view b) : m_b(b) {}
    bool skip(size_t n) {
        if (m_b.size() - m_i < n) return false;
        m_i += n;
        return true;
    }
    bool be(int bytes, int64_t* v) {
        if (m_b.size() - m_i < static_cast<size_t>(bytes)) return false;
        uint64_t u = 0;
        for (int k = 0; k < bytes; ++k) u = (u << 8) | static_cast<unsigned char>(m_b[m_i + k]);
        m_i += bytes;
        // Sign-extend.
        if (bytes < 8 && (u >> (8 * bytes - 1))) u |= ~uint64_t{0} << (8 * bytes);
        *v = static_cast<int64_t>(u);
        return true;
    }
    bool byte(uint8_t* v) {
        if (m_i >= m_b.size()) return false;
        *v = static_cast<uint8_t>(m_b[m_i++]);
        return true;
    }
    std::string_view rest() const { return m_b.substr(m_i); }

private:
    std::string_view m_b;
    size_t m_i = 0;
};

struct Header {
    char version = 0;
    int64_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;
};

bool readHeader(ByteReader& r, Header* h) {
    std::string_view magic = r.rest().substr(0, 4);
    if (magic != "TZif") return false;
    r.skip(4);
    uint8_t v;
    if (!r.byte(&v) || !r.skip(15)) return false;
    h->version = static_cast<char>(v);
    for (int64_t* c : {&h->isutcnt, &h->isstdcnt, &h->leapcnt, &h->timecnt, &h->typecnt, &h->charcnt}) {
        if (!r.be(4, c) || *c < 0 || *c > 100000) return false;
    }
    return h->typecnt > 0 && (h->isutcnt == 0 || h->isutcnt == h->typecnt) &&
           (h->isstdcnt == 0 || h->isstdcnt == h->typecnt);
}

size_t dataSize(const Header& h, int timeSize) {
    return static_cast<size_t>(h.timecnt * timeSize + h.timecnt + h.typecnt * 6 + h.charcnt +
                               h.leapcnt * (timeSize + 4) + h.isstdcnt + h.isutcnt);
}

}  // namespace

std::optional<TzifZone> TzifZone::parse(std::string_view bytes) {
    if (bytes.size() > kMaxFileSize) return std::nullopt;
    ByteReader r(bytes);
    Header h;
    if (!readHeader(r, &h)) return std::nullopt;
    int timeSize = 4;
    if (h.version >= '2') {
        // Skip the 32-bit block; the 64-bit block after the second header is complete.
        if (!r.skip(dataSize(h, 4)) || !readHeader(r, &h)) return std::nullopt;
        timeSize = 8;
    }
    TzifZone zone;
    for (int64_t i = 0; i < h.timecnt; ++i) {
        int64_t t;
        if (!r.be(timeSize, &t)) return std::nullopt;
        if (!zone.m_times.empty() && t <= zone.m_times.back()) return std::nullopt;
        zone.m_times.push_back(t);
    }
    for (int64_t i = 0; i < h.timecnt; ++i) {
        uint8_t idx;
        if (!r.byte(&idx) || idx >= h.typecnt) return std::nullopt;
        zone.m_typeIndex.push_back(idx);
    }
    for (int64_t i = 0; i < h.typecnt; ++i) {
        int64_t offset;
        uint8_t dst, abbr;
        if (!r.be(4, &offset) || !r.byte(&dst) || !r.byte(&abbr) || dst > 1 || abbr >= h.charcnt) return std::nullopt;
        if (!isValidOffset(offset)) return std::nullopt;
        zone.m_types.push_back({static_cast<int32_t>(offset), dst == 1});
    }
    if (!r.skip(static_cast<size_t>(h.charcnt + h.leapcnt * (timeSize + 4) + h.isstdcnt + h.isutcnt))) {
        return std::nullopt;
    }
    // Times before the first transition use the first standard-time type, else type 0.
    zone.m_initial = zone.m_types[0];
    if (zone.m_initial.isDaylight) {
        for (const auto& t : zone.m_types) {
            if (!t.isDaylight) {
                zone.m_initial = t;
                break;
            }
        }
    }
    if (timeSize == 8) {
        std::string_view rest = r.rest();
        if (rest.size() >= 2 && rest[0] == '\n') {
            const size_t end = rest.find('\n', 1);
            if (end == std::string_view::npos) return std::nullopt;
            const std::string_view footer = rest.substr(1, end - 1);
            if (!footer.empty()) {
                zone.m_footer = PosixTzRule::parse(footer);
                if (!zone.m_footer) return std::nullopt;
            }
        }
    }
    return zone;
}

std::optional<TzifZone> TzifZone::load(const std::string& file) {
    std::string bytes;
    if (readRegularFileUpTo(file, kMaxFileSize, &bytes) != ReadFileStatus::Ok) return std::nullopt;
    return parse(bytes);
}

LocalTimeType TzifZone::typeAt(int64_t utc) const {
    if (m_times.empty() || utc < m_times.front()) {
        if (m_times.empty() && m_footer) return m_footer->typeAt(utc);
        return m_initial;
    }
    if (utc >= m_times.back() && m_footer) return m_footer->typeAt(utc);
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), utc);
    return m_types[m_typeIndex[static_cast<size_t>(std::distance(m_times.begin(), it)) - 1]];
}

std::vector<ZoneTransition> TzifZone::transitionsBetween(int64_t from, int64_t to) const {
    std::vector<ZoneTransition> out;
    LocalTimeType previous = m_initial;
    for (size_t i = 0; i < m_times.size(); ++i) {
        const LocalTimeType type = m_types[m_typeIndex[i]];
        if (m_times[i] >= from && m_times[i] < to && !(type == previous)) out.push_back({m_times[i], previous, type});
        previous = type;
    }
    if (m_footer) {
        const int64_t tableEnd = m_times.empty() ? INT64_MIN : m_times.back();
        for (int64_t y = yearOf(std::max(from, tableEnd == INT64_MIN ? from : tableEnd)); y <= yearOf(to); ++y) {
            for (const auto& t : m_footer->transitionsInYear(y)) {
                if (t.utc > tableEnd && t.utc >= from && t.utc < to) out.push_back(t);
            }
        }
    }
    return out;
}

}  // namespace tripora::platform
