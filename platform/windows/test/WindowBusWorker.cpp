// A worker process for the window bus tests.
//
//   windows_test_worker windows DEVICE WINDOW...
//       publishes one window per WINDOW "PARENT:CLASS", in order. PARENT is 0 (the
//       desktop), k (the k-th window of this list, from 1) or #ID (a window of another
//       process). Prints "window K ID" for each, then "ready", and waits to be killed.
//       Every window counts the messages it receives (see WindowBusWorker.h).
//   windows_test_worker lock DEVICE NAME
//       creates the named lock NAME, prints "held" or "existed" and waits to be killed.
//   windows_test_worker idle SOCKET COUNT
//       opens COUNT connections to the Unix-domain socket SOCKET and sends nothing on
//       them; prints "connected N" (how many the listener's backlog took) and waits to
//       be killed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/NamedLock.h"
#include "platform/windows/WindowBus.h"
#include "platform/windows/test/WindowBusWorker.h"

using namespace tripora::platform;
namespace worker = tripora::platform::testworker;

namespace {

struct Received {
    uint64_t count = 0;
    uint64_t lastWparam = 0;
};

std::mutex g_mutex;
std::map<std::pair<WindowId, uint32_t>, Received> g_received;

[[noreturn]] void waitForever() {
    while (true) pause();
}

std::string ownProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

int64_t handle(WindowBus& bus, const std::filesystem::path& device, WindowId self, uint32_t msg,
               uint64_t wparam, int64_t lparam) {
    {
        std::lock_guard lock(g_mutex);
        if (msg == worker::kCountOf)
            return static_cast<int64_t>(g_received[{self, static_cast<uint32_t>(wparam)}].count);
        if (msg == worker::kLastWparamOf)
            return static_cast<int64_t>(g_received[{self, static_cast<uint32_t>(wparam)}].lastWparam);
        auto& r = g_received[{self, msg}];
        ++r.count;
        r.lastWparam = wparam;
    }
    switch (msg) {
        case worker::kCompute:
            return static_cast<int64_t>(wparam * 3) + lparam;
        case worker::kWaitForRelease:
            for (int i = 0; i < 2000; ++i) {
                if (std::filesystem::exists(device / "release")) return 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return 0;
        case worker::kSendToSelf:
            return bus.send(self, worker::kCompute, wparam, lparam).value_or(-1);
        default:
            return 0;
    }
}

int publishWindows(const std::filesystem::path& device, int count, char** entries) {
    auto bus = WindowBus::forDevice(device);
    const std::string program = ownProgram();
    std::vector<WindowId> published;
    for (int k = 0; k < count; ++k) {
        const std::string entry = entries[k];
        const size_t colon = entry.find(':');
        if (colon == std::string::npos) return 2;
        const std::string parentText = entry.substr(0, colon);
        WindowId parent = kDesktopWindow;
        if (parentText.starts_with('#')) {
            parent = std::stoull(parentText.substr(1));
        } else if (const int index = std::stoi(parentText); index > 0) {
            if (index > static_cast<int>(published.size())) return 2;
            parent = published[static_cast<size_t>(index - 1)];
        }
        auto window = std::make_shared<std::atomic<WindowId>>(kNoWindow);
        const WindowId id =
            bus->publish(entry.substr(colon + 1), parent, program,
                         [bus = bus.get(), device, window](uint32_t msg, uint64_t w, int64_t l) {
                             return handle(*bus, device, window->load(), msg, w, l);
                         });
        if (id == kNoWindow) {
            std::printf("failed %d\n", k + 1);
            return 3;
        }
        *window = id;
        published.push_back(id);
        std::printf("window %d %llu\n", k + 1, static_cast<unsigned long long>(id));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    waitForever();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::filesystem::path device = argv[2];
    if (mode == "windows") return publishWindows(device, argc - 3, argv + 3);
    if (mode == "idle" && argc == 4) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, argv[2], sizeof addr.sun_path - 1);
        int connected = 0;
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) ++connected;
        }
        std::printf("connected %d\n", connected);
        std::fflush(stdout);
        waitForever();
    }
    if (mode == "lock" && argc == 4) {
        bool existed = false;
        auto lock = NamedLock::create(device, argv[3], &existed);
        if (!lock) return 3;
        std::printf("%s\n", existed ? "existed" : "held");
        std::fflush(stdout);
        waitForever();
    }
    return 2;
}
