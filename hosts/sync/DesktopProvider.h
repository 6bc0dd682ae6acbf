// The desktop store provider as the sync manager finds and loads it: the object type's
// key in the desktop registry names the store's ProgID ("Store"), the classes root maps
// the ProgID to its class identifier and the class to its library file
// (CLSID\{id}\InprocServer32), and the library is loaded with its four exports checked.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/sync/ReplStore.h"

namespace tripora::sync {

// The system's name of the desktop provider's library.
inline constexpr char kDesktopProviderName[] = "TPDesktop.dll";
// The object type the provider serves.
inline constexpr char16_t kObjectTypeName[] = u"Tripora";

class DesktopProvider final {
public:
    // What the desktop registry says about the object type's provider.
    struct Registration {
        std::u16string progId;
        TpInterfaceId classId{};
        std::filesystem::path library;
    };

    // Follows the registry from the object type to the library; nullopt with *error
    // naming the missing link when the provider is not (or not wholly) registered.
    static std::optional<Registration> registered(platform::RegistryHive& desktop, std::string* error);

    // Loads a library file. Null (with *error) when it cannot be loaded or lacks one of
    // DllGetClassObject, DllCanUnloadNow, DllRegisterServer, DllUnregisterServer. The
    // library stays loaded for the life of the process (its dialogs keep Qt running).
    static std::unique_ptr<DesktopProvider> load(const std::filesystem::path& library, std::string* error);

    DesktopProvider(const DesktopProvider&) = delete;
    DesktopProvider& operator=(const DesktopProvider&) = delete;

    // A new store of class `classId`, through the class factory; its reference is the
    // caller's. Null with the failing status in *status.
    TpReplStore* createStore(const TpInterfaceId& classId, TpStatus* status) const;

    const std::filesystem::path& file() const { return m_file; }
    TpDllCanUnloadNowFn canUnloadNow() const { return m_canUnloadNow; }
    TpDllRegisterServerFn registerServer() const { return m_registerServer; }
    TpDllUnregisterServerFn unregisterServer() const { return m_unregisterServer; }

private:
    DesktopProvider() = default;

    std::filesystem::path m_file;
    TpDllGetClassObjectFn m_getClassObject = nullptr;
    TpDllCanUnloadNowFn m_canUnloadNow = nullptr;
    TpDllRegisterServerFn m_registerServer = nullptr;
    TpDllUnregisterServerFn m_unregisterServer = nullptr;
};

// Makes the libraries' own view of the desktop and device directories the ones this
// process uses: each provider library keeps its own copy of the platform layer, which
// reads TRIPORA_DESKTOP and TRIPORA_DEVICE.
void shareDirectoriesWithProviders();

}  // namespace tripora::sync
