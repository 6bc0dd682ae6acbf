// The provider's message boxes: plain OK boxes without caption or owner.
//
// A message reaches the user as a Qt message box (through the provider's interface
// module, see DesktopUi.h) when the process has a display to show it on (DISPLAY or
// WAYLAND_DISPLAY set, and Qt not told to draw offscreen or nowhere) or already runs a
// QApplication; otherwise its text goes to standard error as one line
// "TPDesktop: <text>". While a hook is set, the hook receives every message instead;
// tests set one to see what the user would be shown.
#pragma once

#include <functional>
#include <string>

namespace tripora::desktop {

void showProviderMessage(const std::string& text);

using ProviderMessageHook = std::function<void(const std::string& text)>;
// Sets (or, with an empty hook, clears) the hook; returns the previous one.
ProviderMessageHook setProviderMessageHook(ProviderMessageHook hook);

// True when the process has a display for Qt windows (see above).
bool hasUserDisplay();

}  // namespace tripora::desktop
