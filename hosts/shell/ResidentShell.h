// The device's resident shell: it carries out the device's timed starts.
//
// Once a second it reads the run-at-time requests (platform/launch) against the device
// clock; each request that is due and that it takes (one taker per request, whichever
// process of the device comes first) is started as "<program> AppRunAtTime" on the same
// device. When that program already runs, the program's own start-up hands the launch
// to the running copy. Damaged requests are named on the error stream and skipped; the
// shell goes on. Only one shell runs per device; it holds the lock kResidentShellLock
// for its whole life, so a running program leaves its own timed starts to it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/time/DeviceClock.h"

namespace tripora::shell {

class ResidentShell final {
public:
    // `start` starts a program with its arguments and says whether it started.
    using Starter = std::function<bool(const std::string& program, const std::string& argument)>;
    ResidentShell(std::filesystem::path deviceDir, const platform::DeviceClock& clock, Starter start,
                  std::ostream& out, std::ostream& err);

    // One look at the requests: starts what is due. Returns how many it started.
    int carryOutDue();
    // Looks once a second until `stop` is set.
    void run(const std::atomic<bool>& stop);

    // Starts a program detached from the shell, with the shell's environment and the
    // device named in TRIPORA_DEVICE.
    static Starter processStarter(const std::filesystem::path& deviceDir);

private:
    std::filesystem::path m_device;
    const platform::DeviceClock& m_clock;
    Starter m_start;
    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace tripora::shell
