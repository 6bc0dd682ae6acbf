#include "desktop/ProviderMessage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "desktop/DesktopUi.h"

namespace tripora::desktop {

namespace {

std::mutex g_hookMutex;
ProviderMessageHook g_hook;

}  // namespace

bool hasUserDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr &&
        (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

ProviderMessageHook setProviderMessageHook(ProviderMessageHook hook) {
    std::lock_guard lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

void showProviderMessage(const std::string& text) {
    {
        std::lock_guard lock(g_hookMutex);
        if (g_hook) {
            g_hook(text);
            return;
        }
    }
    // Without a display and outside a Qt host no box can show: the interface module (and
    // Qt with it) is not loaded just to find that out.
    if (hasUserDisplay() || qtWidgetsLoaded()) {
        const DesktopUi* ui = desktopUi();
        if (ui != nullptr && ui->message(text.c_str()) != 0) return;
    }
    std::fprintf(stderr, "TPDesktop: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace tripora::desktop
