// Timed launch: the device's run-at-time requests, one per program, as the handheld's
// timed-launch service keeps them.
//
// A request is a program path and a device-local wall-clock instant. Requests live in
// the device registry (below HKEY_LOCAL_MACHINE, key kLaunchKey, one binary value per
// program: the value name is the program path, the data the 16-byte date-time record),
// so every process of the device sees them and they outlive the processes. Because the
// instant is a local wall-clock time, a request follows the device clock: setting the
// device's time or zone re-plans it. Whoever carries requests out (the resident shell,
// or the program itself while no shell runs) takes a due request before starting its
// program, and only one taker gets it, so a request is carried out once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tripora::platform {

class RegistryHive;

inline constexpr char16_t kLaunchKey[] = u"Platform\\RunAtTime";
// The named lock (platform/windows NamedLock) the resident shell holds for its whole
// life: while it is held, the shell carries out the device's requests and a program
// leaves its own to it; the lock goes with the shell even when it is killed.
inline constexpr char kResidentShellLock[] = "tripora-shell";

struct LaunchRequest {
    std::u16string program;
    int64_t localInstant = 0;  // device-local seconds since 1970, second precision
    bool operator==(const LaunchRequest&) const = default;
};

class LaunchRequests final {
public:
    explicit LaunchRequests(std::shared_ptr<RegistryHive> hive);
    // The requests of this process's device.
    static LaunchRequests forDevice();

    bool usable() const { return m_hive != nullptr; }

    // Asks for `program` to be run at the device-local instant; a program has at most one
    // request, so this replaces any earlier one. Without an instant, clears the request.
    // False when the registry cannot be written (or, clearing, there was nothing to clear).
    bool runAppAtTime(std::u16string_view program, std::optional<int64_t> localInstant) const;

    // Every well-formed request, in the order they were made. An entry that is not a
    // valid date-time record is skipped and named on `warnings` (when given).
    std::vector<LaunchRequest> pending(std::ostream* warnings = nullptr) const;
    // The requests due at device-local time `localNow` (instant at or before it).
    std::vector<LaunchRequest> due(int64_t localNow, std::ostream* warnings = nullptr) const;
    // The request of `program`, if any.
    std::optional<LaunchRequest> find(std::u16string_view program) const;

    // Removes `request` when it is still pending unchanged; true for exactly one caller
    // of all the processes that try, the one that is then to carry it out.
    bool take(const LaunchRequest& request) const;

private:
    std::shared_ptr<RegistryHive> m_hive;
};

}  // namespace tripora::platform
