#include "platform/launch/LaunchRequests.h"

#include <array>

#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"
#include "platform/time/Civil.h"

namespace tripora::platform {
namespace {

constexpr size_t kRecordSize = 16;

// The 16-byte date-time record: year, month, day of week, day, hour, minute, second,
// millisecond, each an unsigned 16-bit little-endian field.
std::vector<uint8_t> recordOf(int64_t localSeconds) {
    const CivilTime t = civilFromSeconds(localSeconds);
    const std::array<uint16_t, 8> fields{static_cast<uint16_t>(t.year),    static_cast<uint16_t>(t.month),
                                         static_cast<uint16_t>(t.weekday), static_cast<uint16_t>(t.day),
                                         static_cast<uint16_t>(t.hour),    static_cast<uint16_t>(t.minute),
                                         static_cast<uint16_t>(t.second),  0};
    std::vector<uint8_t> bytes;
    for (uint16_t f : fields) {
        bytes.push_back(static_cast<uint8_t>(f & 0xFF));
        bytes.push_back(static_cast<uint8_t>(f >> 8));
    }
    return bytes;
}

// The instant a record names; nullopt when it is not a valid date-time.
std::optional<int64_t> instantOf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != kRecordSize) return std::nullopt;
    std::array<unsigned, 8> f{};
    for (size_t i = 0; i < 8; ++i) f[i] = bytes[2 * i] | (unsigned{bytes[2 * i + 1]} << 8);
    const unsigned year = f[0], month = f[1], day = f[3], hour = f[4], minute = f[5], second = f[6];
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59 || f[7] > 999) return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + int64_t{hour} * 3600 + minute * 60 + second;
}

// The record stored under `program` in `key`; nullopt when there is none or it is not binary.
std::optional<std::vector<uint8_t>> storedRecord(const RegKey& key, std::u16string_view program) {
    std::vector<uint8_t> data(kRecordSize);
    uint32_t type = 0, size = static_cast<uint32_t>(data.size());
    if (key.queryValue(program, &type, data.data(), &size) != RegStatus::Ok || type != kRegBinary)
        return std::nullopt;
    data.resize(size);
    return data;
}

}  // namespace

LaunchRequests::LaunchRequests(std::shared_ptr<RegistryHive> hive) : m_hive(std::move(hive)) {}

LaunchRequests LaunchRequests::forDevice() { return LaunchRequests(RegistryHive::device()); }

bool LaunchRequests::runAppAtTime(std::u16string_view program, std::optional<int64_t> localInstant) const {
    if (!m_hive || program.empty()) return false;
    RegKey key;
    if (m_hive->createKey(RegRoot::LocalMachine, kLaunchKey, &key) != RegStatus::Ok) return false;
    if (!localInstant) return key.deleteValue(program) == RegStatus::Ok;
    return key.setBinary(program, recordOf(*localInstant)) == RegStatus::Ok;
}

std::vector<LaunchRequest> LaunchRequests::pending(std::ostream* warnings) const {
    std::vector<LaunchRequest> result;
    if (!m_hive) return result;
    RegKey key;
    if (m_hive->openKey(RegRoot::LocalMachine, kLaunchKey, &key) != RegStatus::Ok) return result;
    std::vector<RegValue> values;
    if (key.values(&values) != RegStatus::Ok) return result;
    for (const RegValue& v : values) {
        const auto instant = v.type == kRegBinary ? instantOf(v.data) : std::nullopt;
        if (!instant) {
            if (warnings)
                *warnings << "skipping a damaged launch request for \"" << text::toUtf8(v.name) << "\"\n";
            continue;
        }
        result.push_back({v.name, *instant});
    }
    return result;
}

std::vector<LaunchRequest> LaunchRequests::due(int64_t localNow, std::ostream* warnings) const {
    std::vector<LaunchRequest> result;
    for (auto& r : pending(warnings)) {
        if (r.localInstant <= localNow) result.push_back(std::move(r));
    }
    return result;
}

std::optional<LaunchRequest> LaunchRequests::find(std::u16string_view program) const {
    if (!m_hive) return std::nullopt;
    RegKey key;
    if (m_hive->openKey(RegRoot::LocalMachine, kLaunchKey, &key) != RegStatus::Ok) return std::nullopt;
    const auto data = storedRecord(key, program);
    const auto instant = data ? instantOf(*data) : std::nullopt;
    if (!instant) return std::nullopt;
    return LaunchRequest{std::u16string(program), *instant};
}

bool LaunchRequests::take(const LaunchRequest& request) const {
    if (!m_hive) return false;
    RegKey key;
    if (m_hive->openKey(RegRoot::LocalMachine, kLaunchKey, &key) != RegStatus::Ok) return false;
    const auto stored = storedRecord(key, request.program);
    if (!stored || instantOf(*stored) != std::optional<int64_t>(request.localInstant)) return false;
    // Deleted in one transaction only while it still holds what was just read: of the
    // processes that take it, only one finds it there, and a request that another process
    // replaced in between (a new alarm time, a snooze) stays.
    return key.deleteValueIfUnchanged(request.program, kRegBinary, *stored) == RegStatus::Ok;
}

}  // namespace tripora::platform
