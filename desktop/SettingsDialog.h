// The options command of the object type: the settings dialog (CProxyPage) for one
// handheld, shown modally over the sync manager's window.
#pragma once

#include <cstdint>

#include "platform/registry/Registry.h"

namespace tripora::desktop {

// Shows the dialog with the device's partnership key; on OK the dialog saves its values
// under the key and this returns true; Cancel returns false with nothing saved. With no
// display to show it on, the user is told so and nothing is saved (false).
bool runSettingsDialog(const platform::RegKey& deviceKey, uintptr_t parentWindow);

}  // namespace tripora::desktop
