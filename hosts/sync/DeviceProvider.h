// The device provider of the object type "Tripora" as the sync service finds and loads
// it: the device registry names its library (value "Store" of the key
// kDeviceObjectsKey), the platform layer resolves that name to the library's file, and
// the library is loaded with its exports checked.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/sync/ReplObjHandler.h"

namespace tripora::sync {

// The device registry key of the object type's provider and its value.
inline constexpr char16_t kDeviceObjectsKey[] = u"Windows CE Services\\Synchronization\\Objects\\Tripora";
inline constexpr char16_t kDeviceStoreValue[] = u"Store";
// The provider the system installs on the device.
inline constexpr char kDeviceProviderName[] = "TPDevice.dll";

class DeviceProvider final {
public:
    // Loads the library file. Null (with *error) when it cannot be loaded, lacks one of the
    // exports InitObjType, ObjectNotify, GetObjTypeInfo, RegisterActiveSync and
    // TpSyncInterfaceVersion, or follows another interface version.
    static std::unique_ptr<DeviceProvider> load(const std::filesystem::path& library, std::string* error);

    // The library file the device registry names; nullopt (with *error) when the device
    // has no provider registered, its name stands for no installed library, or the
    // registry cannot be read (then *error says so, never that nothing is registered).
    static std::optional<std::filesystem::path> registeredLibrary(platform::RegistryHive& hive,
                                                                  std::string* error);

    ~DeviceProvider();
    DeviceProvider(const DeviceProvider&) = delete;
    DeviceProvider& operator=(const DeviceProvider&) = delete;

    const std::filesystem::path& file() const { return m_file; }
    TpInitObjTypeFn initObjType() const { return m_initObjType; }
    TpObjectNotifyFn objectNotify() const { return m_objectNotify; }
    TpGetObjTypeInfoFn getObjTypeInfo() const { return m_getObjTypeInfo; }
    TpRegisterActiveSyncFn registerActiveSync() const { return m_registerActiveSync; }

private:
    DeviceProvider() = default;

    void* m_library = nullptr;
    std::filesystem::path m_file;
    TpInitObjTypeFn m_initObjType = nullptr;
    TpObjectNotifyFn m_objectNotify = nullptr;
    TpGetObjTypeInfoFn m_getObjTypeInfo = nullptr;
    TpRegisterActiveSyncFn m_registerActiveSync = nullptr;
};

}  // namespace tripora::sync
