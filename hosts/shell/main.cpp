// tripora-shell: the device's resident shell (timed starts). Runs until SIGTERM or SIGINT.
#include <csignal>
#include <cstring>
#include <iostream>

#include "hosts/shell/ResidentShell.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/windows/NamedLock.h"

namespace {
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }
}  // namespace

int main(int argc, char** argv) {
    using namespace tripora;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
            platform::setDeviceDirectory(argv[++i]);
        } else {
            std::cerr << "usage: tripora-shell [--device DIR]\n";
            return 2;
        }
    }
    const auto device = platform::deviceDirectory();
    std::string reason;
    if (!platform::ensurePrivateDirectory(device, &reason)) {
        std::cerr << "tripora-shell: the device directory cannot be used: " << reason << "\n";
        return 1;
    }
    bool running = false;
    const auto lock = platform::NamedLock::create(device, platform::kResidentShellLock, &running, &reason);
    if (!lock) {
        std::cerr << "tripora-shell: " << reason << "\n";
        return 1;
    }
    if (running) {
        std::cerr << "tripora-shell: a shell already runs on " << device << "\n";
        return 0;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Started programs are not waited for: the kernel reaps them.
    signal(SIGCHLD, SIG_IGN);

    const platform::DeviceClock clock(device);
    shell::ResidentShell shell(device, clock, shell::ResidentShell::processStarter(device), std::cout,
                               std::cerr);
    std::cout << "tripora-shell: running on " << device.string() << std::endl;
    shell.run(g_stop);
    return 0;
}
