#include "platform/time/DeviceClock.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/device/DeviceDirectory.h"
#include "platform/device/PrivateFile.h"
#include "platform/time/Civil.h"

namespace tripora::platform {

namespace {
constexpr uint16_t kGreenwichIndex = 85;
}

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
        const std::string value = line.substr(eq + 1);
        char* end = nullptr;
        const long long v = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end) continue;
        if (name == "offset") s.offsetSeconds = v;
        if (name == "zone" && v >= 0 && v <= 0xFFFF) s.zone = static_cast<uint16_t>(v);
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

int64_t DeviceClock::utcSeconds() const { return floorDiv(m_source->nowMs(), 1000); }

int32_t DeviceClock::biasOf(uint16_t zone, int64_t utc) const { return m_zones->biasAt(zone, utc).value_or(0); }

uint16_t DeviceClock::zoneOf(const Settings& s) const {
    if (s.zone) return *s.zone;
    return m_zones->indexForHost(utcSeconds()).value_or(kGreenwichIndex);
}

uint16_t DeviceClock::zoneIndex() const { return zoneOf(read()); }

int32_t DeviceClock::zoneBias() const { return biasOf(zoneIndex(), utcSeconds()); }

DeviceClock::Reading DeviceClock::now() const {
    const Settings s = read();
    const int64_t utc = utcSeconds();
    return {utc, utc - int64_t{biasOf(zoneOf(s), utc)} * 60 + s.offsetSeconds};
}

int64_t DeviceClock::localSeconds() const { return now().local; }

bool DeviceClock::setLocalTime(int64_t localSeconds, std::string* error) {
    Settings s = read();
    const int64_t utc = utcSeconds();
    s.zone = zoneOf(s);
    s.offsetSeconds = localSeconds - (utc - int64_t{biasOf(*s.zone, utc)} * 60);
    return write(s, error);
}

bool DeviceClock::setZoneIndex(uint16_t index, std::string* error) {
    if (!m_zones->hasIndex(index)) {
        if (error) *error = "no time zone with index " + std::to_string(index);
        return false;
    }
    Settings s = read();
    const int64_t utc = utcSeconds();
    const int64_t local = utc - int64_t{biasOf(zoneOf(s), utc)} * 60 + s.offsetSeconds;
    s.zone = index;
    s.offsetSeconds = local - (utc - int64_t{biasOf(index, utc)} * 60);
    return write(s, error);
}

}  // namespace tripora::platform
