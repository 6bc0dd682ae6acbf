// One open instance per file and process: every user in a process of the device's
// registry or object store shares the same connection.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device/DeviceDirectory.h"

namespace tripora::platform {

// Returns the instance of T open on dir/fileName, opening it with opener(path, error)
// (by default T::open(path, error)) the first time. It stays open for the life of the process (or until
// releaseSharedInDirectory), so that settings and store operations, which open and
// close their keys and databases every time, do not reopen the file. Null when the
// directory cannot be created or written or is not private to this user (see
// ensurePrivateDirectory), or the file cannot be opened; the reason goes to *error.
template <typename T>
std::shared_ptr<T> openSharedInDirectory(
    const std::filesystem::path& dir, const char* fileName, std::string* error,
    const std::function<std::shared_ptr<T>(const std::filesystem::path&, std::string*)>& opener = nullptr) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<T>, std::less<>> open;  // by directory
    static const bool registered = [] {
        registerDirectoryRelease([](const std::filesystem::path& released) {
            std::lock_guard lock(mutex);
            open.erase(released.native());
        });
        return true;
    }();
    (void)registered;
    std::lock_guard lock(mutex);
    if (auto it = open.find(dir.native()); it != open.end()) return it->second;
    std::string reason;
    if (!ensurePrivateDirectory(dir, &reason)) {
        if (error) *error = reason;
        return nullptr;
    }
    auto created = opener ? opener(dir / fileName, error) : T::open(dir / fileName, error);
    if (created) open[dir.native()] = created;
    return created;
}

}  // namespace tripora::platform
