// Where the emulated handheld ("device") and the desktop keep their state.
//
// The device directory holds the device's registry hive, its object store, its clock
// settings and a run/ folder for live endpoints. Every process of the handheld side
// opens the same directory. Resolution order: an explicit choice (--device),
// TRIPORA_DEVICE, $XDG_DATA_HOME/tripora/device, ~/.local/share/tripora/device.
// The desktop directory follows the same pattern with --desktop, TRIPORA_DESKTOP and
// $XDG_CONFIG_HOME/tripora/desktop.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tripora::platform {

std::filesystem::path defaultDeviceDirectory();
std::filesystem::path defaultDesktopDirectory();

// The device directory of this process: the one set with setDeviceDirectory, else the default.
std::filesystem::path deviceDirectory();
void setDeviceDirectory(const std::filesystem::path& dir);

std::filesystem::path desktopDirectory();
void setDesktopDirectory(const std::filesystem::path& dir);

// Creates the directory (with parents) and checks that files can be created in it.
// On failure returns false with a readable reason in *error.
bool ensureWritableDirectory(const std::filesystem::path& dir, std::string* error);

// Lets go of every hive and store this process keeps open in `dir` (a device or
// desktop directory), e.g. before the directory is removed. Users that still hold one
// keep it until they let go.
void releaseSharedInDirectory(const std::filesystem::path& dir);
void registerDirectoryRelease(std::function<void(const std::filesystem::path&)> release);

}  // namespace tripora::platform
