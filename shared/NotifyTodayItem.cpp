#include "shared/NotifyTodayItem.h"

#include <array>

#include "platform/device/DeviceDirectory.h"
#include "shared/Messages.h"

namespace tripora {

namespace {

// The path from the desktop window down to the Today item's window, as the shell lays
// its windows out.
constexpr std::array<const char*, 3> kTodayItemPath = {"Worker", "Worker", "NorvaneTPToday"};

platform::WindowId firstChildOfClass(const platform::WindowBus& bus, platform::WindowId parent,
                                     const char* className) {
    for (const auto& child : bus.children(parent)) {
        if (child.className == className) return child.id;
    }
    return platform::kNoWindow;
}

}  // namespace

int notifyTodayItem(platform::WindowBus& bus, uint32_t arg) {
    platform::WindowId window = platform::kDesktopWindow;
    for (const char* className : kTodayItemPath) {
        window = firstChildOfClass(bus, window, className);
        if (window == platform::kNoWindow) return 0;
    }
    return bus.send(window, kMsgTodayRefresh, arg, 0) ? 1 : 0;
}

int notifyTodayItem(uint32_t arg) {
    return notifyTodayItem(*platform::WindowBus::forDevice(platform::deviceDirectory()), arg);
}

}  // namespace tripora
