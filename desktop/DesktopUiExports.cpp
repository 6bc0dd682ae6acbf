// The only symbol libTPDesktopUI.so makes visible: its interface table by version.
#include "desktop/LinkedDesktopUi.h"

extern "C" __attribute__((visibility("default"))) const tripora::desktop::DesktopUi* tripora_desktop_ui(
    int version) {
    return version == tripora::desktop::kDesktopUiVersion ? &tripora::desktop::linkedDesktopUi() : nullptr;
}
