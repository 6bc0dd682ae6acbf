#include "platform/device/DeviceDirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The user's home: $HOME, else the password database's entry; empty when neither has one.
// Never a shared folder such as /tmp, where another user could prepare the directory.
std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
    return {};
}

std::filesystem::path fromEnvironment(const char* override, const char* xdgVar, const char* xdgFallback,
                                      const char* leaf) {
    if (const char* v = std::getenv(override); v && *v) return v;
    if (const char* v = std::getenv(xdgVar); v && *v) return std::filesystem::path(v) / "tripora" / leaf;
    const std::filesystem::path home = homeDirectory();
    if (home.empty()) return {};
    return home / xdgFallback / "tripora" / leaf;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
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

bool ensurePrivateDirectory(const std::filesystem::path& dir, std::string* error, DirectoryLinks links) {
    if (dir.empty()) {
        if (error)
            *error = "no directory: HOME is not set and the password database has no home for this user";
        return false;
    }
    std::error_code ec;
    if (dir.has_parent_path() && dir.parent_path() != dir)
        std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create directory " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (error) *error = "cannot create directory " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (links == DirectoryLinks::Refuse) {
            if (error) *error = dir.string() + " is a symbolic link; refusing to use it";
            return false;
        }
        if (::stat(dir.c_str(), &st) != 0) {
            if (error) *error = "cannot use directory " + dir.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error) *error = dir.string() + " is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (error)
            *error = dir.string() + " belongs to another user (uid " + std::to_string(st.st_uid) +
                     "); refusing to use it";
        return false;
    }
    // One that others may only read and enter (0755, as earlier versions made the device
    // directory) holds nothing another user put there: it is closed to them and used. One
    // that others could write in is refused, since anything in it may have been planted.
    if ((st.st_mode & 022) == 0 && (st.st_mode & 077) != 0) (void)::chmod(dir.c_str(), 0700);
    if ((st.st_mode & 022) != 0 || (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 077) != 0)) {
        if (error)
            *error = dir.string() + " is open to other users (mode " + octal(st.st_mode) +
                     "); refusing to use it until it is private: chmod 700 " + dir.string();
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
