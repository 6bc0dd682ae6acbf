/*
 * Drives one whole desktop-to-device connection through the desktop provider's store callbacks. It
 * creates the store, initializes it with a HostNotify for the device, and prints the store's info.
 * It then begins the sync, asks whether the object folder changed, and lists at most 64 items.
 * Each listed item's packet is fetched through the folder's handler and passed to a device
 * provider that is loaded once and reused. Failed writes are reported back to the store. The
 * folder and store are then released, and ConnectionResult counts what was listed, delivered and
 * failed.
 */
#include "hosts/sync/SyncConnection.h"

#include <cstdio>
#include <ostream>
#include <vector>

#include "hosts/sync/DeviceDelivery.h"
#include "hosts/sync/HostNotify.h"
#include "platform/text/Utf.h"
#include "shared/SyncPacket.h"

namespace tripora::sync {

namespace {

// Copies UTF-16 code units up to the terminating zero, so text must be non-null and terminated.
std::string wide(const uint16_t* text) {
    std::u16string s;
    for (; *text != 0; ++text) s.push_back(static_cast<char16_t>(*text));
    return text::toUtf8(s);
}

const char* itemName(uint32_t type) {
    switch (type) {
        case kSyncObjectForecast:
            return "forecast";
        case kSyncObjectRates:
            return "rates";
        default:
            return "unknown";
    }
}

// The item's type: its first 32-bit word, read through the store's own copy of the handle.
uint32_t itemType(TpReplStore* store, TpReplObject* item) {
    uint8_t bytes[64] = {};
    // The first call, with a null buffer, asks for the size. Anything over 64 bytes yields type 0,
    // which itemName prints as "unknown".
    if (store->ops->ObjectToBytes(store, item, nullptr) > sizeof bytes) return 0;
    store->ops->ObjectToBytes(store, item, bytes);
    // Little-endian: bytes 03 00 00 00 give type 3.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

ConnectionResult runConnection(const DesktopProvider& provider, const TpInterfaceId& classId,
                               const std::u16string& deviceId, std::ostream& out, std::ostream& err) {
    ConnectionResult result;
    TpStatus status = TP_S_OK;
    TpReplStore* store = provider.createStore(classId, &status);
    // With no store, started stays false and every count stays zero.
    if (store == nullptr) {
        err << "tripora-sync: the provider made no store (" << statusHex(status) << ")\n";
        return result;
    }
    result.started = true;
    const TpReplStoreOps& ops = *store->ops;
    // Lives on this stack frame until after Release, which is why its addRef and release need not
    // count.
    HostNotify notify(deviceId);
    out << "device " << text::toUtf8(deviceId) << "\n";
    out << "Initialize " << statusHex(ops.Initialize(store, notify.notify(), 0)) << "\n";

    TpStoreInfo info{};
    // The struct size and the id buffer's capacity are set before the call; storeIdLength is read
    // only after a successful call.
    info.size = sizeof info;
    uint8_t storeId[64] = {};
    info.storeId = storeId;
    info.maxStoreIdLength = sizeof storeId;
    status = ops.GetStoreInfo(store, &info);
    out << "GetStoreInfo " << statusHex(status);
    if (TP_SUCCEEDED(status))
        out << " " << wide(info.progId) << " \"" << wide(info.description) << "\" id " << info.storeIdLength
            << " bytes";
    out << "\n";

    ops.ReportStatus(store, nullptr, nullptr, TP_RSC_BEGIN_SYNC, 0);
    out << "ReportStatus 1\n";
    TpReplObject* folder = nullptr;
    TpUnknown* unknown = nullptr;
    status = ops.GetFolderInfo(store, reinterpret_cast<const uint16_t*>(kObjectTypeName), &folder, &unknown);
    auto* handler = reinterpret_cast<TpReplObjHandler*>(unknown);
    int32_t changed = 0;
    // changed stays 0 when the folder or its handler is missing, so no items are listed and the
    // handler is never dereferenced in the item loop.
    if (TP_SUCCEEDED(status) && handler != nullptr) ops.IsFolderChanged(store, folder, &changed);
    out << "IsFolderChanged " << (changed ? "changed" : "unchanged") << "\n";

    std::vector<TpReplObject*> items;
    if (changed) {
        TpReplObject* item = nullptr;
        int32_t exists = 0;
        ops.FindFirstItem(store, folder, &item, &exists);
        // The store lists two items; a store that never says "no more" is not followed for ever.
        while (exists && item != nullptr && items.size() < 64) {
            items.push_back(item);
            item = nullptr;
            exists = 0;
            ops.FindNextItem(store, folder, &item, &exists);
        }
        ops.FindItemClose(store, folder);
    }
    result.itemsListed = static_cast<int>(items.size());
    out << "items " << items.size() << "\n";

    std::unique_ptr<DeviceProvider> device;
    for (TpReplObject* item : items) {
        const uint32_t type = itemType(store, item);
        TpReplSetup setup{};
        setup.size = sizeof setup;
        setup.read = 1;
        setup.item = item;
        setup.store = store;
        // Setup's status is ignored; a handler that refuses shows up as a failed GetPacket.
        handler->ops->Setup(handler, &setup);
        const uint8_t* packet = nullptr;
        uint32_t length = 0;
        status = handler->ops->GetPacket(handler, &packet, &length, 0);
        out << "item " << itemName(type) << ": GetPacket " << statusHex(status) << ", " << length
            << " bytes\n";
        // A failed or empty packet counts as neither delivered nor failed, but the item is still
        // reset and freed below.
        if (TP_SUCCEEDED(status) && packet != nullptr && length > 0) {
            // The device provider, loaded at the first object and kept for the rest of
            // the connection, as the service keeps it: its zones, stores and registry
            // stay open from one object to the next.
            DeviceDelivery delivery;
            // If loading fails, the message goes into delivery.error and device stays null, so the
            // next item tries the load again.
            if (!device) device = loadDeviceProvider(&delivery.error);
            if (device) delivery = deliverPacket(*device, std::vector<uint8_t>(packet, packet + length));
            if (!delivery.error.empty()) err << "tripora-sync: " << delivery.error << "\n";
            printDelivery(delivery, out);
            if (delivery.delivered()) {
                ++result.objectsDelivered;
                out << "item " << itemName(type) << ": delivered\n";
            } else {
                ++result.objectsFailed;
                // Only objects that the device did not take are reported to the store, one report
                // per object.
                ops.ReportStatus(store, folder, item, TP_RSC_WRITE_OBJ_FAILED, 0);
                out << "item " << itemName(type) << ": not written on the device; ReportStatus 16\n";
            }
        }
        // Every listed item is reset and freed, whether or not its packet was delivered.
        handler->ops->Reset(handler, &setup);
        ops.FreeObject(store, item);
    }

    ops.ReportStatus(store, folder, nullptr, TP_RSC_RELEASE, 0);
    out << "ReportStatus 6\n";
    // Release's return value is printed as-is after the folder is freed.
    if (folder != nullptr) ops.FreeObject(store, folder);
    out << "Release " << ops.Release(store) << "\n";
    return result;
}

}  // namespace tripora::sync
