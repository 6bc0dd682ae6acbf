#include "platform/testing/VirtualDisplay.h"

#include <csignal>

#include "platform/testing/TestSupport.h"

namespace tripora::testing {

VirtualDisplay::VirtualDisplay(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server writes the display number it took to our pipe once it
    // accepts connections.
    m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    std::string number;
    if (m_server->started() && m_server->readLine(&number) && !number.empty()) m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    m_server->kill(SIGTERM);
    m_server->wait();
}

}  // namespace tripora::testing
