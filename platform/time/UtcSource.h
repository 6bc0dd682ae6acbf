// Where "now" comes from. Everything that asks for the time takes a source, so tests
// and tools can stand at any instant.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace tripora::platform {

class UtcSource {
public:
    virtual ~UtcSource() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual int64_t nowMs() const = 0;
};

// The host's clock.
class SystemUtcSource final : public UtcSource {
public:
    int64_t nowMs() const override;
};

// A clock that stands still until told to move.
class FixedUtcSource final : public UtcSource {
public:
    explicit FixedUtcSource(int64_t ms) : m_ms(ms) {}
    int64_t nowMs() const override { return m_ms; }
    void set(int64_t ms) { m_ms = ms; }
    void advance(int64_t ms) { m_ms += ms; }

private:
    int64_t m_ms;
};

// The host's clock, or a fixed instant when TRIPORA_FAKE_TIME holds one
// (e.g. "2027-01-15T12:00:00Z"), so that whole processes can be pinned.
std::shared_ptr<const UtcSource> defaultUtcSource();

// Seconds since 1970 of "YYYY-MM-DDTHH:MM[:SS][Z]" (a trailing Z is optional; the
// time is taken as given, without any zone conversion). nullopt when malformed.
std::optional<int64_t> parseIsoSeconds(std::string_view text);

}  // namespace tripora::platform
