#include "platform/time/DeviceClock.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/device/DeviceDirectory.h"
#include "platform/device/PrivateFile.h"
#include "platform/time/Civil.h"

namespace tripora::platform {

namespace {
constexpr uint16_t kGreenwichIndex = 90;

// The date-time record holds the years 1601 to 30827: a local time outside them cannot
// be shown, and an offset wider than that span cannot be meant.
const int64_t kFirstLocalSecond = daysFromCivil(1601, 1, 1) * 86400;
const int64_t kLastLocalSecond = daysFromCivil(30828, 1, 1) * 86400 - 1;
const int64_t kWidestOffset = kLastLocalSecond - kFirstLocalSecond;

bool isShowableLocal(int64_t local) { return local >= kFirstLocalSecond && local <= kLastLocalSecond; }

// A whole decimal number filling the text, within long long's range.
std::optional<long long> parseWhole(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end == text.c_str() || *end) return std::nullopt;
    return v;
}
}  // namespace

DeviceClock::DeviceClock(std::filesystem::path deviceDir, std::shared_ptr<const UtcSource> source,
                         const TimeZoneService* zones)
    : m_file(std::move(deviceDir) / "clock.conf"), m_source(std::move(source)), m_zones(zones) {}

DeviceClock DeviceClock::forDevice(std::shared_ptr<const UtcSource> source) {
    return DeviceClock(deviceDirectory(), std::move(source));
}

DeviceClock::Settings DeviceClock::read() const {
    Settings s;
    std::ifstream in(m_file);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const auto v = parseWhole(line.substr(eq + 1));
        if (!v) continue;
        // Values another program or a damaged file left are taken only when they can be
        // meant: an offset within the record's span, a zone the device knows.
        if (name == "offset" && *v >= -kWidestOffset && *v <= kWidestOffset) s.offsetSeconds = *v;
        if (name == "zone" && *v >= 0 && *v <= 0xFFFF && m_zones->hasIndex(static_cast<uint16_t>(*v))) {
            s.zone = static_cast<uint16_t>(*v);
        }
    }
    return s;
}

bool DeviceClock::write(const Settings& s, std::string* error) const {
    if (!ensurePrivateDirectory(m_file.parent_path(), error)) return false;
    std::string text = "offset=" + std::to_string(s.offsetSeconds) + "\n";
    if (s.zone) text += "zone=" + std::to_string(*s.zone) + "\n";
    // Written beside under a fresh random name and renamed, so a reader never sees half a
    // file and nothing planted in the directory is written through.
    return replaceFile(m_file, text, error);
}

int64_t DeviceClock::hostUtcSeconds() const { return floorDiv(m_source->nowMs(), 1000); }

int64_t DeviceClock::utcSeconds() const { return hostUtcSeconds() + read().offsetSeconds; }

int32_t DeviceClock::biasOf(uint16_t zone, int64_t utc) const {
    return m_zones->biasAt(zone, utc).value_or(0);
}

uint16_t DeviceClock::zoneOf(const Settings& s) const {
    if (s.zone) return *s.zone;
    return m_zones->indexForHost(hostUtcSeconds()).value_or(kGreenwichIndex);
}

uint16_t DeviceClock::zoneIndex() const { return zoneOf(read()); }

int32_t DeviceClock::zoneBias() const {
    const Settings s = read();
    return biasOf(zoneOf(s), hostUtcSeconds() + s.offsetSeconds);
}

DeviceClock::Reading DeviceClock::now() const {
    const Settings s = read();
    int64_t utc = hostUtcSeconds() + s.offsetSeconds;
    int64_t local = utc - int64_t{biasOf(zoneOf(s), utc)} * 60;
    if (!isShowableLocal(local)) {
        // An offset that would carry the clock out of the record's years is not used.
        utc = hostUtcSeconds();
        local = utc - int64_t{biasOf(zoneOf(s), utc)} * 60;
    }
    return {utc, local};
}

int64_t DeviceClock::localSeconds() const { return now().local; }

int64_t DeviceClock::utcForLocal(uint16_t zone, int64_t local) const {
    // UTC = local + bias at that UTC: a few rounds settle it. A local time that a change
    // of offset skips, or shows twice, takes the offset of one side.
    int64_t utc = local + int64_t{biasOf(zone, local)} * 60;
    for (int round = 0; round < 3; ++round) {
        const int64_t next = local + int64_t{biasOf(zone, utc)} * 60;
        if (next == utc) break;
        utc = next;
    }
    return utc;
}

bool DeviceClock::setLocalTime(int64_t localSeconds, std::string* error) {
    Settings s = read();
    if (!isShowableLocal(localSeconds)) {
        if (error) *error = "the device's clock shows only the years 1601 to 30827";
        return false;
    }
    s.zone = zoneOf(s);
    s.offsetSeconds = utcForLocal(*s.zone, localSeconds) - hostUtcSeconds();
    return write(s, error);
}

bool DeviceClock::setZoneIndex(uint16_t index, std::string* error) {
    if (!m_zones->hasIndex(index)) {
        if (error) *error = "no time zone with index " + std::to_string(index);
        return false;
    }
    Settings s = read();
    const int64_t utc = hostUtcSeconds() + s.offsetSeconds;
    const int64_t local = utc - int64_t{biasOf(zoneOf(s), utc)} * 60;
    s.zone = index;
    s.offsetSeconds = utcForLocal(index, local) - hostUtcSeconds();
    return write(s, error);
}

}  // namespace tripora::platform
