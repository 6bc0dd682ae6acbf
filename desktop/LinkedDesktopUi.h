// The provider's interface (DesktopUi.h) as code linked into the calling binary: what
// the module libTPDesktopUI.so hands out, and what a process that links the interface
// itself installs with installDesktopUi.
#pragma once

#include "desktop/DesktopUi.h"

namespace tripora::desktop {

const DesktopUi& linkedDesktopUi();

}  // namespace tripora::desktop
