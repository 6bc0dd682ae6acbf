#include "desktop/DesktopObjectHandler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "desktop/DesktopStore.h"
#include "desktop/SyncItem.h"
#include "shared/SyncPacket.h"

namespace tripora::desktop {

const TpReplObjHandlerOps DesktopObjectHandler::kOps = {
    &DesktopObjectHandler::queryInterface, &DesktopObjectHandler::addRef,    &DesktopObjectHandler::release,
    &DesktopObjectHandler::setup,          &DesktopObjectHandler::reset,     &DesktopObjectHandler::getPacket,
    &DesktopObjectHandler::setPacket,      &DesktopObjectHandler::deleteObj,
};

DesktopObjectHandler::DesktopObjectHandler(DesktopStore* store) : m_base{&kOps}, m_store(store) {
    static_assert(offsetof(DesktopObjectHandler, m_base) == 0);
}

DesktopObjectHandler* DesktopObjectHandler::from(TpReplObjHandler* handler) {
    return reinterpret_cast<DesktopObjectHandler*>(handler);
}

TpStatus DesktopObjectHandler::queryInterface(TpReplObjHandler*, const TpInterfaceId*, void** out) {
    if (out != nullptr) *out = nullptr;
    return TP_E_NOINTERFACE;
}

uint32_t DesktopObjectHandler::addRef(TpReplObjHandler* self) { return ++from(self)->m_refs; }

uint32_t DesktopObjectHandler::release(TpReplObjHandler* self) { return --from(self)->m_refs; }

TpStatus DesktopObjectHandler::setup(TpReplObjHandler* self, TpReplSetup* setup) {
    DesktopObjectHandler* h = from(self);
    if (setup != nullptr && setup->read != 0) h->m_readSetup = setup;
    h->m_packet.reset(new (std::nothrow) uint8_t[kPacketBufferSize]);
    h->m_packetSize = h->m_packet ? kPacketBufferSize : 0;
    return TP_S_OK;
}

TpStatus DesktopObjectHandler::reset(TpReplObjHandler* self, TpReplSetup*) {
    DesktopObjectHandler* h = from(self);
    h->m_packet.reset();
    h->m_packetSize = 0;
    h->m_readSetup = nullptr;
    return TP_S_OK;
}

TpStatus DesktopObjectHandler::getPacket(TpReplObjHandler* self, const uint8_t** packet, uint32_t* length,
                                         uint32_t) {
    DesktopObjectHandler* h = from(self);
    if (packet != nullptr) *packet = nullptr;
    if (length != nullptr) *length = 0;
    if (h->m_readSetup == nullptr || h->m_readSetup->item == nullptr) return TP_E_UNEXPECTED;
    SyncItem* item = asItem(static_cast<TpReplObject*>(h->m_readSetup->item));
    if (item->objectType != kSyncObjectForecast && item->objectType != kSyncObjectRates)
        return TP_RERR_UNKNOWN_ITEM_TYPE;
    const std::optional<std::string_view> text = h->m_store->textFor(item->objectType);
    if (!text) return TP_RWRN_LAST_PACKET;

    const size_t needed = kSyncPacketHeaderSize + text->size() + 1;
    if (needed > UINT32_MAX) return TP_RWRN_LAST_PACKET;
    if (needed > h->m_packetSize || !h->m_packet) {
        // A text longer than the usual buffer is sent whole in a buffer sized to fit: the
        // device reads the text up to its NUL, and cutting it would drop cities or rates.
        h->m_packet.reset(new (std::nothrow) uint8_t[std::max<size_t>(needed, kPacketBufferSize)]);
        h->m_packetSize = h->m_packet ? std::max<size_t>(needed, kPacketBufferSize) : 0;
        if (!h->m_packet) return TP_E_OUTOFMEMORY;
    }
    uint8_t* out = h->m_packet.get();
    for (size_t i = 0; i < kSyncPacketHeaderSize; ++i)
        out[i] = static_cast<uint8_t>(item->objectType >> (8 * i));
    if (!text->empty()) std::memcpy(out + kSyncPacketHeaderSize, text->data(), text->size());
    out[needed - 1] = 0;
    item->sent = 1;
    h->m_store->markSent(item->objectType);
    if (packet != nullptr) *packet = out;
    if (length != nullptr) *length = static_cast<uint32_t>(needed);
    return TP_RWRN_LAST_PACKET;
}

TpStatus DesktopObjectHandler::setPacket(TpReplObjHandler*, const uint8_t*, uint32_t) { return TP_S_OK; }

TpStatus DesktopObjectHandler::deleteObj(TpReplObjHandler*, TpReplSetup*) { return TP_S_OK; }

}  // namespace tripora::desktop
