/*
 * Returns the desktop interface table, preferring one set through installDesktopUi over the module
 * found beside this library or in ../lib/tripora from it. The installed pointer is read on every
 * call, so setting or clearing it takes effect at once. The module is loaded and asked for its
 * table only on the first fallback.
 */
#include "desktop/DesktopUi.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>

namespace tripora::desktop {

namespace {

std::atomic<const DesktopUi*> g_installed{nullptr};

using Entry = const DesktopUi* (*)(int version);

const DesktopUi* loadModule() {
    Dl_info self{};
    // dladdr on this function's own address names the file that holds this code, so the search
    // starts from the library's folder, not the working directory.
    if (dladdr(reinterpret_cast<void*>(&loadModule), &self) == 0 || self.dli_fname == nullptr) return nullptr;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::canonical(self.dli_fname, ec).parent_path();
    if (ec) return nullptr;
    for (const std::filesystem::path& folder : {here, here / ".." / "lib" / "tripora"}) {
        const std::filesystem::path file = folder / kDesktopUiModule;
        if (!std::filesystem::exists(file, ec)) continue;
        // Kept for the life of the process: Qt cannot be unloaded once it ran.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) continue;
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, kDesktopUiEntry));
        if (const DesktopUi* ui = entry != nullptr ? entry(kDesktopUiVersion) : nullptr) return ui;
        // A module without the entry, or one that refuses this version, is closed before the next
        // folder is tried.
        dlclose(handle);
    }
    return nullptr;
}

}  // namespace

const DesktopUi* desktopUi() {
    if (const DesktopUi* ui = g_installed.load()) return ui;
    // A load that fails is cached as null and never retried.
    static const DesktopUi* const module = loadModule();
    return module;
}

void installDesktopUi(const DesktopUi* ui) { g_installed.store(ui); }

bool qtWidgetsLoaded() {
    // RTLD_NOLOAD returns a handle only when the library is already loaded, and dlclose then drops
    // the reference it added.
    void* handle = dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

}  // namespace tripora::desktop
