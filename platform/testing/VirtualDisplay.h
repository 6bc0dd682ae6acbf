// A real X server of its own for a test (Xvfb on a free display number), for what only a
// real window system shows: the selection clipboard, window sizes on a screen, which
// windows are mapped. It ends with the object.
#pragma once

#include <memory>
#include <string>

namespace tripora::testing {

class ChildProcess;

class VirtualDisplay final {
public:
    // Starts Xvfb with one screen of `width` x `height` pixels; the server chooses a free
    // display number and tells it, so tests running at once never collide.
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return !m_name.empty(); }
    // ":N", the value for DISPLAY.
    const std::string& name() const { return m_name; }

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_name;
};

}  // namespace tripora::testing
