// libTPDevice.so: the device side of the sync provider for the object type "Tripora".
// The sync service loads it and calls these exports; everything else is hidden.
#include <cstdint>

#include "device/DeviceFiles.h"
#include "device/DeviceObjectHandler.h"
#include "platform/sync/ReplObjHandler.h"

#define TP_EXPORT extern "C" __attribute__((visibility("default")))

// The interface version the handlers of this library follow.
TP_EXPORT uint32_t TpSyncInterfaceVersion(void) { return TP_SYNC_INTERFACE_VERSION; }

// Writes the sync service's entry for the object type: "Store" = "TPDevice.dll" under
// "Windows CE Services\Synchronization\Objects\Tripora". Nonzero when written. For the
// installation step; nothing else calls it.
TP_EXPORT int32_t RegisterActiveSync(void) {
    std::string error;
    const auto hive = tripora::device::openDeviceHive(&error);
    if (!hive) return 0;
    tripora::platform::RegKey key;
    if (hive->createKey(tripora::platform::RegRoot::LocalMachine,
                        u"Windows CE Services\\Synchronization\\Objects\\Tripora",
                        &key) != tripora::platform::RegStatus::Ok)
        return 0;
    return key.setString(u"Store", u"TPDevice.dll") == tripora::platform::RegStatus::Ok ? 1 : 0;
}

// With a name: a new handler (reference count 1, null when it cannot be made) goes
// through `handler`. With a null name (the service's closing call) nothing happens and
// `handler` is not touched. True in both cases; the name's content is not looked at.
TP_EXPORT int32_t InitObjType(const uint16_t* objectType, TpReplObjHandler** handler,
                              uint32_t /*partnerBit*/) {
    if (objectType == nullptr) return 1;
    if (handler) *handler = tripora::device::DeviceObjectHandler::create();
    return 1;
}

// No device object ever changes for the desktop: the device sends nothing.
TP_EXPORT int32_t ObjectNotify(TpObjNotify* /*notify*/) { return 0; }

// Fills nothing.
TP_EXPORT int32_t GetObjTypeInfo(TpObjTypeInfo* /*info*/) { return 0; }
