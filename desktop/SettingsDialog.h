// The options command of the object type: the settings dialog (CProxyPage) for one
// handheld, shown modally over the sync manager's window.
#pragma once

#include <cstdint>

#include "platform/registry/Registry.h"

namespace tripora::desktop {

// Shows the dialog with the device's partnership key; on OK the dialog saves its values
// under the key. Returns kSettingsSaved, kSettingsNotSaved (Cancel, nothing saved) or
// kSettingsNoDisplay (no display to show it on; nothing shown, nothing saved).
int runSettingsDialog(const platform::RegKey& deviceKey, uintptr_t parentWindow);

}  // namespace tripora::desktop
