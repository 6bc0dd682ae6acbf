// A running window bus test worker (WindowBusWorker.cpp) and the windows it published.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/TestSupport.h"
#include "platform/windows/WindowBus.h"

namespace tripora::platform::testworker {

class WindowBusWorkerProcess final {
public:
    // Starts the worker on `device` with window specs "PARENT:CLASS" and waits until it
    // has published them all.
    WindowBusWorkerProcess(const std::filesystem::path& device, const std::vector<std::string>& specs) {
        std::vector<std::string> argv{program().string(), "windows", device.string()};
        argv.insert(argv.end(), specs.begin(), specs.end());
        m_process = std::make_unique<tripora::testing::ChildProcess>(argv);
        std::string line;
        while (m_process->started() && m_process->readLine(&line)) {
            if (line == "ready") {
                m_ready = m_windows.size() == specs.size();
                return;
            }
            if (line.rfind("window ", 0) == 0)
                m_windows.push_back(std::strtoull(line.c_str() + line.rfind(' '), nullptr, 10));
        }
    }

    static std::filesystem::path program() {
        return tripora::testing::builtProgram("platform/windows/windows_test_worker");
    }

    bool ready() const { return m_ready; }
    // The k-th window of the specs, from 1.
    WindowId window(size_t k) const { return k >= 1 && k <= m_windows.size() ? m_windows[k - 1] : kNoWindow; }
    const std::vector<WindowId>& windows() const { return m_windows; }
    tripora::testing::ChildProcess& process() { return *m_process; }

private:
    std::unique_ptr<tripora::testing::ChildProcess> m_process;
    std::vector<WindowId> m_windows;
    bool m_ready = false;
};

}  // namespace tripora::platform::testworker
