#include "platform/device/DeviceDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace tripora::platform {

namespace {
std::mutex g_mutex;
std::optional<std::filesystem::path> g_device;
std::optional<std::filesystem::path> g_desktop;

std::vector<std::function<void(const std::filesystem::path&)>>& releasers() {
    static std::vector<std::function<void(const std::filesystem::path&)>> list;
    return list;
}

std::filesystem::path fromEnvironment(const char* override, const char* xdgVar, const char* xdgFallback,
                                      const char* leaf) {
    if (const char* v = std::getenv(override); v && *v) return v;
    if (const char* v = std::getenv(xdgVar); v && *v) return std::filesystem::path(v) / "tripora" / leaf;
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home && *home ? home : "/tmp";
    return base / xdgFallback / "tripora" / leaf;
}
}  // namespace

std::filesystem::path defaultDeviceDirectory() {
    return fromEnvironment("TRIPORA_DEVICE", "XDG_DATA_HOME", ".local/share", "device");
}

std::filesystem::path defaultDesktopDirectory() {
    return fromEnvironment("TRIPORA_DESKTOP", "XDG_CONFIG_HOME", ".config", "desktop");
}

std::filesystem::path deviceDirectory() {
    std::lock_guard lock(g_mutex);
    return g_device ? *g_device : defaultDeviceDirectory();
}

void setDeviceDirectory(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    g_device = std::filesystem::absolute(dir);
}

std::filesystem::path desktopDirectory() {
    std::lock_guard lock(g_mutex);
    return g_desktop ? *g_desktop : defaultDesktopDirectory();
}

void setDesktopDirectory(const std::filesystem::path& dir) {
    std::lock_guard lock(g_mutex);
    g_desktop = std::filesystem::absolute(dir);
}

bool ensureWritableDirectory(const std::filesystem::path& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "cannot create directory " + dir.string() + ": " + ec.message();
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        if (error) *error = dir.string() + " is not a directory";
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        if (error) *error = "cannot write in directory " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void registerDirectoryRelease(std::function<void(const std::filesystem::path&)> release) {
    std::lock_guard lock(g_mutex);
    releasers().push_back(std::move(release));
}

void releaseSharedInDirectory(const std::filesystem::path& dir) {
    std::vector<std::function<void(const std::filesystem::path&)>> list;
    {
        std::lock_guard lock(g_mutex);
        list = releasers();
    }
    for (auto& release : list) release(dir);
}

}  // namespace tripora::platform
