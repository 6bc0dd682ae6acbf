/*
 * Reads a JSON forecast text and collects, for each element of properties.timeseries, its time,
 * instant air temperature and three summary symbol codes. A recursive-descent Reader validates the
 * whole text while keeping a path of small Key codes for the value it is in. object() starts a
 * CompactEntry when it opens an element at depth 3, and onString and atTemperature fill it from
 * values at the matching paths. Any syntax error fails the whole read with the first reason found
 * and the byte offset where reading stopped.
 */
#include "tools/content/CompactForecast.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace tripora::content {

namespace {

// The keys the reader follows, each known by a small code so that the path of the value
// it is in compares as numbers; every other key is kOther.
enum Key : uint8_t {
    kOther,
    kElement,  // an array's element
    kProperties,
    kTimeseries,
    kTime,
    kData,
    kInstant,
    kDetails,
    kAirTemperature,
    kNext1Hours,
    kNext6Hours,
    kNext12Hours,
    kSummary,
    kSymbolCode,
};

// keyOf dispatches on length, then one letter, to a single comparison. "next_6_hours" has length
// 12 and '6' at index 5, so only that comparison runs. An unknown key of a listed length still
// ends as kOther.
Key keyOf(std::string_view key) {
    const auto is = [&](std::string_view name, Key code) { return key == name ? code : kOther; };
    switch (key.size()) {
        case 4:
            return key[0] == 't' ? is("time", kTime) : is("data", kData);
        case 7:
            return key[0] == 'i'   ? is("instant", kInstant)
                   : key[0] == 'd' ? is("details", kDetails)
                                   : is("summary", kSummary);
        case 10:
            return key[0] == 'p' ? is("properties", kProperties) : is("timeseries", kTimeseries);
        case 11:
            return is("symbol_code", kSymbolCode);
        case 12:
            return key[5] == '1' ? is("next_1_hours", kNext1Hours) : is("next_6_hours", kNext6Hours);
        case 13:
            return is("next_12_hours", kNext12Hours);
        case 15:
            return is("air_temperature", kAirTemperature);
        default:
            return kOther;
    }
}

// The bytes of `w` that are '"', '\\' or a control character (below 0x20), the bytes a
// string's scan must stop at, as the high bit of each: none when zero, and the lowest set
// bit always marks a real one (the classic zero-byte tests; a false mark can only follow
// a real one).
uint64_t stringStops(uint64_t w) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const auto zeroIn = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // The XOR turns each '"' byte into zero, and zeroIn marks zero bytes; the backslash test works
    // the same way.
    const uint64_t quote = zeroIn(w ^ (kOnes * '"'));
    const uint64_t backslash = zeroIn(w ^ (kOnes * '\\'));
    // Subtracting 0x20 borrows into the high bit for bytes below 0x20. Masking with ~w keeps bytes
    // of 0x80 and above from being marked.
    const uint64_t control = (w - kOnes * 0x20) & ~w & kHighs;
    return quote | backslash | control;
}

// The unsigned wrap turns characters below '0' into large values, so one comparison checks both
// bounds.
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A validating recursive-descent reader that keeps the key path of the value it is in.
class Reader final {
public:
    explicit Reader(std::string_view text)
        : m_p(text.data()), m_begin(text.data()), m_end(text.data() + text.size()) {}

    bool document(std::vector<CompactEntry>* out, std::string* error) {
        m_out = out;
        skipSpace();
        // Only whitespace may follow the single top-level value. When none of the calls gave a
        // reason, the message falls back to "text after the value".
        const bool ok = value() && (skipSpace(), m_p == m_end);
        if (!ok)
            *error = "not JSON (" + (m_why.empty() ? std::string("text after the value") : m_why) +
                     " at byte " + std::to_string(m_p - m_begin) + ")";
        return ok;
    }

private:
    static constexpr int kMaxDepth = 64;

    // The first failure's reason is kept, and later calls leave it as it is.
    bool fail(const char* why) {
        if (m_why.empty()) m_why = why;
        return false;
    }
    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
    }
    // Indices at or beyond the current depth compare false, so a path shorter than the one asked
    // for never matches.
    bool at(size_t i, Key key) const { return i < m_depth && m_path[i] == key; }
    // Inside properties.timeseries[i]: the path below the element starts at index 3.
    bool inEntry() const {
        return m_depth >= 3 && m_path[0] == kProperties && m_path[1] == kTimeseries && m_path[2] == kElement;
    }

    bool string(std::string_view* out) {
        if (m_p >= m_end || *m_p != '"') return fail("a string expected");
        const char* start = ++m_p;
        for (;;) {
            // Eight bytes at a time up to the first stop.
            while (m_end - m_p >= 8) {
                uint64_t w;
                std::memcpy(&w, m_p, sizeof w);
                // The lowest set bit is always a real stop, so ctz / 8 is the offset of the first
                // stop byte in little-endian order.
                if (const uint64_t stops = stringStops(w)) {
                    m_p += __builtin_ctzll(stops) / 8;
                    break;
                }
                m_p += 8;
            }
            // The stop, or the tail shorter than 8 bytes, is checked one byte at a time. A quote
            // ends the string, a control character fails it, and a backslash starts one escape
            // that is validated.
            if (m_p >= m_end) return fail("a string that does not end");
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') break;
            if (c < 0x20) return fail("a control character in a string");
            if (c == '\\') {
                if (++m_p >= m_end) return fail("a string that does not end");
                // Escapes are validated but not decoded, so the returned view holds the raw text
                // between the quotes.
                if (*m_p == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (++m_p >= m_end || !std::isxdigit(static_cast<unsigned char>(*m_p)))
                            return fail("a bad \\u escape");
                    }
                } else if (std::string_view("\"\\/bfnrt").find(*m_p) == std::string_view::npos) {
                    return fail("a bad escape");
                }
            }
            // This steps past an ordinary character or the last character of an escape.
            ++m_p;
        }
        *out = std::string_view(start, static_cast<size_t>(m_p - start));
        ++m_p;
        return true;
    }

    // Checks the number's form; converts it only when `out` is given.
    bool number(double* out) {
        // This follows the JSON number grammar: an optional minus, then 0 or a digit run, then an
        // optional fraction and exponent, each needing a digit. "01" reads as 0, and the caller
        // then fails on the '1'.
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-') ++m_p;
        if (m_p >= m_end || !isDigit(*m_p)) return fail("a bad number");
        if (*m_p == '0') {
            ++m_p;
        } else {
            while (m_p < m_end && isDigit(*m_p)) ++m_p;
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (m_p >= m_end || !isDigit(*m_p)) return fail("a bad number");
            while (m_p < m_end && isDigit(*m_p)) ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p >= m_end || !isDigit(*m_p)) return fail("a bad number");
            while (m_p < m_end && isDigit(*m_p)) ++m_p;
        }
        if (!out) return true;
        const auto r = std::from_chars(start, m_p, *out);
        // from_chars reports values such as 1e999 as out of range.
        return r.ec == std::errc() || fail("a number out of range");
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return fail("an unknown word");
        m_p += word.size();
        return true;
    }

    // Strings count only inside an entry, at depth 4 (time) or depth 7
    // (data.next_N_hours.summary.symbol_code).
    void onString(std::string_view s) {
        if (!m_entry || (m_depth != 4 && m_depth != 7) || !inEntry()) return;
        if (m_depth == 4 && at(3, kTime)) m_entry->time = s;
        if (m_depth == 7 && at(3, kData) && at(5, kSummary) && at(6, kSymbolCode)) {
            if (at(4, kNext1Hours)) m_entry->symbol1 = s;
            if (at(4, kNext6Hours)) m_entry->symbol6 = s;
            if (at(4, kNext12Hours)) m_entry->symbol12 = s;
        }
    }
    // Whether the number about to be read is an entry's instant air temperature.
    bool atTemperature() const {
        return m_entry && m_depth == 7 && at(6, kAirTemperature) && at(5, kDetails) && at(4, kInstant) &&
               at(3, kData) && inEntry();
    }

    bool value() {
        if (m_p >= m_end) return fail("the text ends where a value should be");
        switch (*m_p) {
            case '{':
                return object();
            case '[':
                return array();
            case '"': {
                std::string_view s;
                if (!string(&s)) return false;
                onString(s);
                return true;
            }
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default: {
                // Numbers anywhere else are checked but not converted.
                if (!atTemperature()) return number(nullptr);
                double d = 0;
                if (!number(&d)) return false;
                m_entry->airTemperature = d;
                return true;
            }
        }
    }

    bool object() {
        if (m_depth >= kMaxDepth) return fail("nested too deep");
        // An object that is an element of properties.timeseries is one entry.
        const bool entry = m_depth == 3 && inEntry();
        if (entry) {
            // The entry is added before its contents are read, so an element with none of the
            // followed fields is still kept with default values.
            m_out->emplace_back();
            m_entry = &m_out->back();
        }
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string_view key;
            if (!string(&key)) return false;
            skipSpace();
            if (m_p >= m_end || *m_p != ':') return fail("':' expected");
            ++m_p;
            skipSpace();
            // Keys below the depth the reader follows (7) are never looked at.
            const Key code = m_depth < 7 ? keyOf(key) : kOther;
            // m_path has kMaxDepth + 1 slots, and the depth check on entry keeps every push within
            // them.
            m_path[m_depth++] = code;
            const bool ok = value();
            --m_depth;
            if (!ok) return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                // Closing the entry stops later values from writing into it.
                if (entry) m_entry = nullptr;
                return true;
            }
            return fail("',' or '}' expected");
        }
    }

    bool array() {
        if (m_depth >= kMaxDepth) return fail("nested too deep");
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            // Every element of an array gets kElement at this depth, so all timeseries elements
            // share one path.
            m_path[m_depth++] = kElement;
            const bool ok = value();
            --m_depth;
            if (!ok) return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return true;
            }
            return fail("',' or ']' expected");
        }
    }

    const char* m_p;
    const char* m_begin;
    const char* m_end;
    std::array<Key, kMaxDepth + 1> m_path{};
    size_t m_depth = 0;
    std::vector<CompactEntry>* m_out = nullptr;
    CompactEntry* m_entry = nullptr;
    std::string m_why;
};

}  // namespace

std::optional<std::vector<CompactEntry>> readCompactForecast(std::string_view json, std::string* error) {
    std::vector<CompactEntry> entries;
    // Room for 128 entries is reserved up front; more entries grow the vector as usual.
    entries.reserve(128);
    Reader reader(json);
    // On failure the partly read entries are dropped, and only the error is set.
    if (!reader.document(&entries, error)) return std::nullopt;
    return entries;
}

}  // namespace tripora::content
