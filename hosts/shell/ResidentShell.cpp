/*
 * Polls the device's run-at-time requests and starts each due one through the starter it was
 * given, writing each start to the output stream and each failure to the error stream. run calls
 * carryOutDue, then waits about a second in four 250 ms steps, checking the stop flag before each
 * step. processStarter builds the default starter, which hands the program, its one argument and
 * the device directory to platform::startProgram.
 */
#include "hosts/shell/ResidentShell.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/launch/LaunchRequests.h"
#include "platform/launch/ProgramStart.h"
#include "platform/text/Utf.h"

namespace tripora::shell {

ResidentShell::ResidentShell(std::filesystem::path deviceDir, const platform::DeviceClock& clock,
                             Starter start, std::ostream& out, std::ostream& err)
    : m_device(std::move(deviceDir)), m_clock(clock), m_start(std::move(start)), m_out(out), m_err(err) {}

int ResidentShell::carryOutDue() {
    const auto requests = platform::LaunchRequests::forDevice();
    int started = 0;
    for (const auto& request : requests.due(m_clock.localSeconds(), &m_err)) {
        // A request is started only after take succeeds for this process, so this shell starts it
        // at most once.
        if (!requests.take(request)) continue;  // another process of the device carries it out
        const std::string program = text::toUtf8(request.program);
        // A request whose start fails is already taken, so the next look does not retry it; only
        // successful starts count toward the result.
        if (m_start(program, "AppRunAtTime")) {
            m_out << "started " << program << " AppRunAtTime" << std::endl;
            ++started;
        } else {
            m_err << "tripora-shell: cannot start " << program << std::endl;
        }
    }
    return started;
}

void ResidentShell::run(const std::atomic<bool>& stop) {
    while (!stop) {
        carryOutDue();
        // A short step keeps the shell quick to stop and to notice a changed device clock.
        for (int i = 0; i < 4 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

ResidentShell::Starter ResidentShell::processStarter(const std::filesystem::path& deviceDir) {
    return [deviceDir](const std::string& program, const std::string& argument) {
        return platform::startProgram(program, {argument}, deviceDir);
    };
}

}  // namespace tripora::shell
