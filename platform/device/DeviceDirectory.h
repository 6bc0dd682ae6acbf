// Where the emulated handheld ("device") and the desktop keep their state.
//
// The device directory holds the device's registry hive, its object store, its clock
// settings and a run/ folder for live endpoints. Every process of the handheld side
// opens the same directory. Resolution order: an explicit choice (--device),
// TRIPORA_DEVICE, $XDG_DATA_HOME/tripora/device, ~/.local/share/tripora/device.
// The desktop directory follows the same pattern with --desktop, TRIPORA_DESKTOP and
// $XDG_CONFIG_HOME/tripora/desktop. Without HOME the home directory comes from the
// password database; when that has none either, the default is empty and every use of
// it fails with a reason.
//
// Both directories are private to their user: created 0700, and refused (never used)
// when they belong to someone else or are open to group or others.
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

// How ensurePrivateDirectory treats a symbolic link in place of the directory itself.
enum class DirectoryLinks { Follow, Refuse };

// Creates the directory (missing parents as usual, the directory itself 0700) and checks
// that it is a directory of this user, closed to group and others, in which files can
// be created. One of this user that others may read but not write (an earlier version's
// 0755) is closed to them (0700); one that others may write in is refused. A device or desktop directory may be reached through a symbolic link; the
// entries inside one (run/ and its folders) may not. On failure returns false with a
// readable reason in *error that says what to do.
bool ensurePrivateDirectory(const std::filesystem::path& dir, std::string* error,
                            DirectoryLinks links = DirectoryLinks::Follow);

// Lets go of every hive and store this process keeps open in `dir` (a device or
// desktop directory), e.g. before the directory is removed. Users that still hold one
// keep it until they let go.
void releaseSharedInDirectory(const std::filesystem::path& dir);
void registerDirectoryRelease(std::function<void(const std::filesystem::path&)> release);

}  // namespace tripora::platform
