// The device's registry hive and object store as the sync provider opens them: afresh
// for each use and let go of afterwards, so that nothing stays open in the sync
// service's process between objects.
#pragma once

#include <memory>
#include <string>

#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"

namespace tripora::device {

// The object store of the device directory. A damaged store is reported and left as it
// is: the provider never moves the program's data aside. Null with the reason in *error.
std::shared_ptr<platform::ObjectStore> openDeviceStore(std::string* error);

// The registry hive of the device directory. Null with the reason in *error.
std::shared_ptr<platform::RegistryHive> openDeviceHive(std::string* error);

}  // namespace tripora::device
