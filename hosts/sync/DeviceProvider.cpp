#include "hosts/sync/DeviceProvider.h"

#include <dlfcn.h>

#include "platform/device/SystemFiles.h"
#include "platform/text/Utf.h"

namespace tripora::sync {

namespace {

const std::string kUnreadableRegistry = "the device registry cannot be read (";

}  // namespace

std::unique_ptr<DeviceProvider> DeviceProvider::load(const std::filesystem::path& library,
                                                     std::string* error) {
    std::unique_ptr<DeviceProvider> provider(new DeviceProvider());
    provider->m_file = library;
    provider->m_library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!provider->m_library) {
        const char* why = dlerror();
        if (error) *error = "cannot load " + library.string() + ": " + (why ? why : "unknown reason");
        return nullptr;
    }
    const auto find = [&](const char* name) {
        void* symbol = dlsym(provider->m_library, name);
        if (!symbol && error) *error = library.string() + " has no export " + name;
        return symbol;
    };
    auto version = reinterpret_cast<TpSyncInterfaceVersionFn>(find("TpSyncInterfaceVersion"));
    provider->m_initObjType = reinterpret_cast<TpInitObjTypeFn>(find("InitObjType"));
    provider->m_objectNotify = reinterpret_cast<TpObjectNotifyFn>(find("ObjectNotify"));
    provider->m_getObjTypeInfo = reinterpret_cast<TpGetObjTypeInfoFn>(find("GetObjTypeInfo"));
    provider->m_registerActiveSync = reinterpret_cast<TpRegisterActiveSyncFn>(find("RegisterActiveSync"));
    if (!version || !provider->m_initObjType || !provider->m_objectNotify || !provider->m_getObjTypeInfo ||
        !provider->m_registerActiveSync)
        return nullptr;
    if (version() != TP_SYNC_INTERFACE_VERSION) {
        if (error)
            *error = library.string() + " follows sync interface version " + std::to_string(version()) +
                     ", this host version " + std::to_string(TP_SYNC_INTERFACE_VERSION);
        return nullptr;
    }
    return provider;
}

std::optional<std::filesystem::path> DeviceProvider::registeredLibrary(platform::RegistryHive& hive,
                                                                       std::string* error) {
    platform::RegKey key;
    uint32_t type = 0, size = 0;
    platform::RegStatus status = hive.openKey(platform::RegRoot::LocalMachine, kDeviceObjectsKey, &key);
    if (status == platform::RegStatus::Ok) status = key.queryValue(kDeviceStoreValue, &type, nullptr, &size);
    if (status == platform::RegStatus::Failed) {
        // A read that failed says nothing about what is registered.
        if (error) *error = kUnreadableRegistry + hive.file().string() + ")";
        return std::nullopt;
    }
    if (status != platform::RegStatus::Ok || type != platform::kRegString) {
        if (error) *error = "the device has no sync provider registered for Tripora";
        return std::nullopt;
    }
    std::vector<uint8_t> data(size);
    if (key.queryValue(kDeviceStoreValue, &type, data.data(), &size) != platform::RegStatus::Ok) {
        if (error) *error = kUnreadableRegistry + hive.file().string() + ")";
        return std::nullopt;
    }
    const std::string name = text::toUtf8(platform::regString(data));
    if (auto file = platform::resolveSystemLibrary(name)) return file;
    if (error) *error = "the device's sync provider \"" + name + "\" is not installed";
    return std::nullopt;
}

DeviceProvider::~DeviceProvider() {
    if (m_library) dlclose(m_library);
}

}  // namespace tripora::sync
