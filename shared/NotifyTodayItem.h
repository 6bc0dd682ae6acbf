// Tells the Today item to reload its data, as Tripora and TPDevice do after they change
// the clock cities, the temperature unit or the forecast.
#pragma once

#include <cstdint>

#include "platform/windows/WindowBus.h"

namespace tripora {

// Walks the window tree from the desktop window: its first child of class "Worker", that
// window's first child of class "Worker", that window's first child of class
// "NorvaneTPToday" (children in the order first child, next sibling; class names
// compared with regard to case). When all three are found, sends kMsgTodayRefresh
// synchronously with `arg` as first and 0 as second parameter. Returns 1 when the
// window was found and the message delivered, else 0. Holds no state, so any thread may
// call it.
int notifyTodayItem(platform::WindowBus& bus, uint32_t arg = 0);

// The same on the bus of this process's device directory.
int notifyTodayItem(uint32_t arg = 0);

}  // namespace tripora
