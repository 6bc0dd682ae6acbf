#include "tools/content/ContentGenerator.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "app/resources/Resources.h"

namespace tripora::content {

std::vector<std::vector<std::string>> tableRows(unsigned id, char separator) {
    std::vector<std::vector<std::string>> rows;
    const auto data = resources::longStringData(id);
    if (!data) return rows;
    std::string_view text = data->substr(0, data->find('\0'));
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t at = line.find(separator, start);
            fields.emplace_back(line.substr(start, at == std::string_view::npos ? line.npos : at - start));
            if (at == std::string_view::npos) break;
            start = at + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A small deterministic generator: the same city and date give the same weather.
class Noise final {
public:
    explicit Noise(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Uniform in [0, 1).
    double next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    uint64_t m_state;
};

uint64_t hashOf(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

struct Condition {
    int code;
    std::string text;
};

// The condition table's codes by icon number.
std::map<int, std::vector<Condition>> conditionsByIcon() {
    std::map<int, std::vector<Condition>> byIcon;
    for (const auto& row : tableRows(181, ',')) {
        if (row.size() < 3) continue;
        const int code = std::atoi(row[0].c_str());
        const int icon = std::atoi(row[1].c_str());
        if (code > 0 && icon >= 1 && icon <= 12) byIcon[icon].push_back({code, row[2]});
    }
    return byIcon;
}

// Daily mean temperature in Celsius for a latitude on a day of the year: about 27 °C
// up to 20° from the equator, falling by about half a degree per degree of latitude
// beyond, with a seasonal swing that grows with the latitude, coldest a month after the
// solstice of the hemisphere's winter. A latitude outside ±90° (a damaged table row) is
// taken as a temperate 35°.
double meanCelsius(double latitude, int dayOfYear) {
    if (std::fabs(latitude) > 90) latitude = 35;
    const double lat = std::fabs(latitude);
    const double annual = 27.0 - 0.55 * std::max(0.0, lat - 20.0);
    const double swing = 0.28 * lat;
    const double north = latitude >= 0 ? 1.0 : -1.0;
    return annual - north * swing * std::cos(2 * kPi * (dayOfYear - 20) / 365.25);
}

int fahrenheit(double celsius) { return static_cast<int>(std::lround(celsius * 9.0 / 5.0 + 32.0)); }

}  // namespace

bool conditionFits(std::string_view text, int high, int low) {
    const auto has = [&](const char* word) { return text.find(word) != std::string_view::npos; };
    for (const char* rare : {"Hurricane", "Funnel", "Volcan", "Missing"}) {
        if (has(rare)) return false;
    }
    if ((has("Snow") || has("Blizzard") || has("Flurr")) && high > 36) return false;
    for (const char* wintry : {"Sleet", "Freezing", "Ice", "Wintry", "Frost", "Frigid", "Cold"}) {
        if (has(wintry) && low > 32) return false;
    }
    if (has("Hot") && high < 86) return false;
    return true;
}

namespace {

int pick(const std::map<int, std::vector<Condition>>& byIcon, int icon, int high, int low, Noise& noise) {
    std::vector<int> fitting;
    if (const auto it = byIcon.find(icon); it != byIcon.end()) {
        for (const auto& c : it->second) {
            if (conditionFits(c.text, high, low)) fitting.push_back(c.code);
        }
    }
    if (fitting.empty()) return icon == 4 ? 0 : pick(byIcon, 4, high, low, noise);
    return fitting[static_cast<size_t>(noise.next() * fitting.size()) % fitting.size()];
}

// A condition that fits the day: snow or sleet only near or below freezing, more rain
// in the wet tropics, more sun in the dry subtropics.
int conditionFor(const std::map<int, std::vector<Condition>>& byIcon, double latitude, int high, int low,
                 Noise& noise) {
    const double lat = std::fabs(latitude);
    const double wet = lat < 12 ? 0.45 : (lat < 32 ? 0.15 : 0.3);
    const double r = noise.next();
    int icon = 1;  // sunny
    if (r < wet) {
        if (high <= 34)
            icon = 8;  // snow
        else if (low <= 32)
            icon = 9;  // sleet, freezing rain
        else
            icon = noise.next() < 0.7 ? 6 : 11;  // rain, showers, storms; drizzle
    } else if (r < wet + 0.25) {
        icon = 4;  // cloudy, hazy
    } else if (r < wet + 0.45) {
        icon = 3;  // partly cloudy
    } else if (r < wet + 0.5) {
        icon = 10;  // windy
    } else if (r < wet + 0.6) {
        icon = 12;  // clear
    }
    return pick(byIcon, icon, high, low, noise);
}

const char* const kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

}  // namespace

bool writeWhole(const std::filesystem::path& path, const std::string& data, std::string* error,
                bool durable) {
    const std::filesystem::path temp = path.string() + ".new";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "cannot write " + temp.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0) {
        *error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot replace " + path.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string generateFeed(const CivilDate& date) {
    const int64_t days = daysFromCivil(date.year, date.month, date.day);
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    const int dayOfYear = static_cast<int>(days - daysFromCivil(date.year, 1, 1)) + 1;
    const auto byIcon = conditionsByIcon();
    char header[96];
    std::snprintf(header, sizeof header, "Tripora forecast %04d-%02d-%02d\n", date.year, date.month,
                  date.day);
    std::string feed = header;
    std::set<std::string> done;
    // Table 170: name, country, zone index, longitude, latitude (hundredths), weather code.
    for (const auto& row : tableRows(170, '\t')) {
        if (row.size() < 6 || row[5].empty() || !done.insert(row[5]).second) continue;
        const double latitude = std::atoi(row[4].c_str()) / 100.0;
        Noise noise(hashOf(row[5]) ^ static_cast<uint64_t>(days));
        std::string line = row[5];
        for (int d = 0; d < 5; ++d) {
            const double mean = meanCelsius(latitude, dayOfYear + d) + (noise.next() - 0.5) * 6.0;
            const double range = 5.0 + noise.next() * 6.0;  // day-to-night difference, Celsius
            const int high = fahrenheit(mean + range / 2);
            const int low = fahrenheit(mean - range / 2);
            const int condition = conditionFor(byIcon, latitude, high, low, noise);
            line += "|" + std::string(kDayNames[(weekday + d) % 7]) + "|" + std::to_string(high) + "|" +
                    std::to_string(low) + "|" + std::to_string(condition);
        }
        feed += line + "|\n";
    }
    return feed;
}

std::string generateRates(const CivilDate& date) {
    const int64_t days = daysFromCivil(date.year, date.month, date.day);
    std::string rates;
    // Table 162: symbol, euro-fixed flag, rate, name.
    for (const auto& row : tableRows(162, '\t')) {
        if (row.size() < 3 || row[0].empty()) continue;
        double rate = std::strtod(row[2].c_str(), nullptr);
        if (row[1] != "1") {
            Noise noise(hashOf(row[0]) ^ static_cast<uint64_t>(days));
            rate *= 1.0 + (noise.next() - 0.5) * 0.04;  // within 2 % of the seed rate
        }
        char line[64];
        std::snprintf(line, sizeof line, "%s,%.6g\r\n", row[0].c_str(), rate);
        rates += line;
    }
    return rates;
}

std::string gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

bool generateContent(const std::filesystem::path& dir, const CivilDate& date, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        *error = "cannot create the content folder " + dir.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    const std::string feed = generateFeed(date);
    const std::string packed = gzip(feed);
    if (packed.empty()) {
        *error = "cannot compress the feed";
        return false;
    }
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d", date.year, date.month, date.day);
    const std::string welcome =
        "Welcome to Tripora|Your forecasts and exchange rates now come straight over the Internet.\n"
        "Use Get Updated Forecast... or Get Updated Rates... whenever you want fresh ones.";
    const std::string message = std::string("Tripora News|Forecasts for ") + when +
                                " are in, for every city of your clocks and map.\nHave a good trip!";
    return writeWhole(dir / kFeedFile, feed, error) && writeWhole(dir / kGzipFeedFile, packed, error) &&
           writeWhole(dir / kRatesFile, generateRates(date), error) &&
           writeWhole(dir / kWelcomeFile, welcome, error) && writeWhole(dir / kMessageFile, message, error);
}

}  // namespace tripora::content
