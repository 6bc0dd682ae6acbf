#include "hosts/shell/ResidentShell.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/launch/LaunchRequests.h"
#include "platform/text/Utf.h"

extern char** environ;

namespace tripora::shell {

ResidentShell::ResidentShell(std::filesystem::path deviceDir, const platform::DeviceClock& clock,
                             Starter start, std::ostream& out, std::ostream& err)
    : m_device(std::move(deviceDir)), m_clock(clock), m_start(std::move(start)), m_out(out), m_err(err) {}

int ResidentShell::carryOutDue() {
    const auto requests = platform::LaunchRequests::forDevice();
    int started = 0;
    for (const auto& request : requests.due(m_clock.localSeconds(), &m_err)) {
        if (!requests.take(request)) continue;  // another process of the device carries it out
        const std::string program = text::toUtf8(request.program);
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
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string_view(*e).rfind("TRIPORA_DEVICE=", 0) != 0) env.emplace_back(*e);
        }
        env.push_back("TRIPORA_DEVICE=" + deviceDir.string());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string prog = program, arg = argument;
        char* argv[] = {prog.data(), arg.data(), nullptr};
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // The started program is a session of its own: stopping the shell leaves it running.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, prog.c_str(), nullptr, &attr, argv, envp.data());
        posix_spawnattr_destroy(&attr);
        return rc == 0;
    };
}

}  // namespace tripora::shell
