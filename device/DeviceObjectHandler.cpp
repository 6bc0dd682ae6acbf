/*
 * Implements the sync service's handler as a C table of operations over one C++ class. create()
 * allocates a handler and hands out the address of its embedded interface. Each free function in
 * the table casts that address back through from() and forwards to the member for its slot. Setup
 * checks that both program databases exist, SetPacket decodes one packet and merges its text using
 * stores opened for that call only, and Reset tells the Today item to reload after a write. The
 * atomic reference count is the only state kept between calls.
 */
#include "device/DeviceObjectHandler.h"

#include <cstddef>
#include <new>

#include "device/DeviceFiles.h"
#include "device/SyncApply.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/time/DeviceClock.h"
#include "shared/CurrencyStore.h"
#include "shared/NotifyTodayItem.h"
#include "shared/SyncPacket.h"
#include "shared/WeatherStore.h"

namespace tripora::device {

namespace {

DeviceObjectHandler* handlerOf(TpReplObjHandler* self) { return DeviceObjectHandler::from(self); }

TpStatus queryInterface(TpReplObjHandler*, const TpInterfaceId*, void** out) {
    if (out) *out = nullptr;
    return TP_E_NOINTERFACE;
}
uint32_t addRef(TpReplObjHandler* self) { return handlerOf(self)->addRef(); }
uint32_t release(TpReplObjHandler* self) { return handlerOf(self)->release(); }
TpStatus setup(TpReplObjHandler* self, TpReplSetup* s) { return handlerOf(self)->setup(s); }
TpStatus reset(TpReplObjHandler* self, TpReplSetup* s) { return handlerOf(self)->reset(s); }
// The last argument, the size the service allows, is ignored because the packet is always one
// byte.
TpStatus getPacket(TpReplObjHandler* self, const uint8_t** packet, uint32_t* length, uint32_t) {
    return handlerOf(self)->getPacket(packet, length);
}
TpStatus setPacket(TpReplObjHandler* self, const uint8_t* packet, uint32_t length) {
    return handlerOf(self)->setPacket(packet, length);
}
// Always succeeds without touching the stores.
TpStatus deleteObj(TpReplObjHandler*, TpReplSetup*) { return TP_S_OK; }

constexpr TpReplObjHandlerOps kOps{queryInterface, addRef,    release,   setup,
                                   reset,          getPacket, setPacket, deleteObj};

// Reads the device clock's local seconds rather than the host's clock, so forecast dates and the
// Last_Update stamp follow the device's local date.
SystemTime deviceLocalNow() {
    return SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds());
}

}  // namespace

DeviceObjectHandler::DeviceObjectHandler() : m_interface{&kOps} {}

TpReplObjHandler* DeviceObjectHandler::create() {
    auto* handler = new (std::nothrow) DeviceObjectHandler();
    return handler ? &handler->m_interface : nullptr;
}

DeviceObjectHandler* DeviceObjectHandler::from(TpReplObjHandler* self) {
    // The cast below is valid only because the interface is the first member; this assertion stops
    // the build if a member is placed before it.
    static_assert(offsetof(DeviceObjectHandler, m_interface) == 0);
    return reinterpret_cast<DeviceObjectHandler*>(self);
}

// fetch_add returns the count before the increment, so adding 1 gives the new count: from 1,
// addRef returns 2.
uint32_t DeviceObjectHandler::addRef() { return m_refs.fetch_add(1) + 1; }

uint32_t DeviceObjectHandler::release() {
    // The release that takes the count from 1 to 0 deletes the object; left is a local, so it can
    // still be returned after the delete.
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

TpStatus DeviceObjectHandler::setup(const TpReplSetup*) {
    std::string error;
    // The store is held only for this check, and the local pointer is dropped on return.
    const auto store = openDeviceStore(&error);
    if (!store) return TP_E_FAIL;
    return store->exists(kWeatherDatabase) && store->exists(kCurrencyDatabase) ? TP_S_OK : TP_E_FAIL;
}

TpStatus DeviceObjectHandler::reset(const TpReplSetup* setup) {
    // A null setup or one with the read flag set does nothing; only a write tells the Today item
    // to reload.
    if (setup && !setup->read) {
        const auto dir = platform::deviceDirectory();
        notifyTodayItem();
        // The bus was opened for this one message; the provider keeps nothing open.
        platform::releaseSharedInDirectory(dir);
    }
    return TP_S_OK;
}

TpStatus DeviceObjectHandler::getPacket(const uint8_t** packet, uint32_t* length) {
    // The pointer handed out refers to this handler's own buffer, so it stays valid only while the
    // handler lives.
    if (packet) {
        *packet = m_emptyPacket;
        if (length) *length = sizeof m_emptyPacket;
    }
    return TP_RWRN_LAST_PACKET;
}

TpStatus DeviceObjectHandler::setPacket(const uint8_t* bytes, uint32_t length) {
    const auto packet = decodeSyncPacket(bytes, length);
    // A packet too short, or whose text has no NUL within the length, is refused here, before any
    // store is opened.
    if (!packet) return TP_E_INVALIDARG;
    if (packet->objectType != kSyncObjectForecast && packet->objectType != kSyncObjectRates)
        return TP_RERR_BAD_OBJECT_TYPE;
    std::string error;
    const auto store = openDeviceStore(&error);
    if (!store) return TP_E_FAIL;
    SyncApplyResult result;
    if (packet->objectType == kSyncObjectForecast) {
        result = applySyncForecast(*store, packet->text, deviceLocalNow());
    } else {
        // The hive is opened only for rates, because they stamp Last_Update in it.
        const auto hive = openDeviceHive(&error);
        if (!hive) return TP_E_FAIL;
        result = applySyncRates(*store, *hive, packet->text, deviceLocalNow());
    }
    // A merge that changed nothing still reports stored, so only a failing store gives TP_E_FAIL.
    return result.stored ? TP_S_OK : TP_E_FAIL;
}

}  // namespace tripora::device
