// The provider's user interface: the settings dialog, the message boxes and the icon, all
// of which need Qt Widgets. The store provider itself does not link Qt: the interface
// sits in a module of its own (libTPDesktopUI.so, beside libTPDesktop.so), loaded the
// first time a window or the icon is wanted, so that a connection, which shows none,
// never loads and relocates Qt and the graphics libraries it brings.
//
// The module exports one C function, tripora_desktop_ui(version), which returns its
// table for that version (kDesktopUiVersion) or null for any other. Everything crosses
// the boundary as plain C data: the module has its own copy of the platform layer, so a
// registry key is passed as its hive file, root and path, and the module opens its own
// connection to it.
#pragma once

#include <cstdint>

#include "platform/sync/ReplStore.h"

namespace tripora::desktop {

inline constexpr int kDesktopUiVersion = 1;
inline constexpr char kDesktopUiModule[] = "libTPDesktopUI.so";
inline constexpr char kDesktopUiEntry[] = "tripora_desktop_ui";

// What the settings function returns.
inline constexpr int kSettingsSaved = 1;       // OK pressed and every value written
inline constexpr int kSettingsNotSaved = 0;    // Cancel, or the key could not be written
inline constexpr int kSettingsNoDisplay = -1;  // no display to show the dialog on

struct DesktopUi {
    // Shows `utf8Text` in a plain OK box and returns 1 once the user closed it; 0 without
    // showing anything when there is no display (the caller then writes it elsewhere).
    int (*message)(const char* utf8Text);
    // The provider's icon at `size` x `size` pixels (16 or 32), kept while the module is
    // loaded; null for any other size.
    const TpReplIcon* (*icon)(uint32_t size);
    // Runs the settings dialog modally for the partnership key at `keyPath` (NUL-ended
    // UTF-16) below root `root` (0 LocalMachine, 1 ClassesRoot) of the hive file
    // `hiveFileUtf8`, over the window `parentWindow` when not 0; one of kSettings*.
    int (*settings)(const char* hiveFileUtf8, int root, const char16_t* keyPath, uintptr_t parentWindow);
};

// The interface: the one installed with installDesktopUi, else the module, loaded on the
// first call (from the folder of the code that calls, or ../lib/tripora from it, as
// built and as installed). Null when the module is missing or of another version.
const DesktopUi* desktopUi();

// Uses `ui` instead of the module (null: the module again). For a process that links the
// interface's code itself, so that its own Qt objects and the dialog's are of one copy.
void installDesktopUi(const DesktopUi* ui);

// True when Qt Widgets is already loaded into this process (a Qt host): a window can then
// perhaps be shown even without a display of the process's own.
bool qtWidgetsLoaded();

}  // namespace tripora::desktop
