// The offsets of a zone as the C library reads them from the system's time-zone
// database: the independent truth that the program's own zone rules are tested against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tripora::testing {

class SystemTzOffsets final {
public:
    // Points the C library at zone `name` ("America/New_York") for this object's life;
    // the previous TZ is restored afterwards. Not for use from several threads.
    explicit SystemTzOffsets(const std::string& name);
    ~SystemTzOffsets();
    SystemTzOffsets(const SystemTzOffsets&) = delete;
    SystemTzOffsets& operator=(const SystemTzOffsets&) = delete;

    // The zone's bias at a UTC instant, in minutes with the platform's sign
    // (UTC = local + bias).
    int32_t biasAt(int64_t utcSeconds) const;

private:
    std::optional<std::string> m_savedTz;
};

}  // namespace tripora::testing
