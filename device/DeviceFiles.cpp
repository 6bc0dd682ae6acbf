/*
 * Opens the device directory's object store or registry hive, after first making sure the
 * directory exists through ensurePrivateDirectory. Either opener returns null, with the reason in
 * *error, when the directory step or the open fails.
 */
#include "device/DeviceFiles.h"

#include "platform/device/DeviceDirectory.h"

namespace tripora::device {

std::shared_ptr<platform::ObjectStore> openDeviceStore(std::string* error) {
    const auto dir = platform::deviceDirectory();
    if (!platform::ensurePrivateDirectory(dir, error)) return nullptr;
    return platform::ObjectStore::open(dir / "objectstore.db", error,
                                       platform::ObjectStore::OnDamage::Report);
}

std::shared_ptr<platform::RegistryHive> openDeviceHive(std::string* error) {
    const auto dir = platform::deviceDirectory();
    if (!platform::ensurePrivateDirectory(dir, error)) return nullptr;
    return platform::RegistryHive::open(dir / "registry.db", error);
}

}  // namespace tripora::device
