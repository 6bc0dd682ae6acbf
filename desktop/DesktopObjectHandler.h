// The store's object handler: hands the sync manager one packet per item (the item's
// sync packet: type, text, NUL). Embedded in its DesktopStore and never destroyed by its
// own reference count; it lives and dies with the store.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sync/ReplStore.h"

namespace tripora::desktop {

class DesktopStore;

// The packet buffer's size: the packet's type word and a text of up to 40959 bytes with
// its NUL. A longer text gets a buffer sized to fit it, so it is sent whole.
inline constexpr uint32_t kPacketBufferSize = 4 + 40960;

class DesktopObjectHandler final {
public:
    explicit DesktopObjectHandler(DesktopStore* store);
    DesktopObjectHandler(const DesktopObjectHandler&) = delete;
    DesktopObjectHandler& operator=(const DesktopObjectHandler&) = delete;

    // The handler as the sync manager sees it.
    TpReplObjHandler* handler() { return &m_base; }
    static DesktopObjectHandler* from(TpReplObjHandler* handler);

    uint32_t referenceCount() const { return m_refs.load(); }
    // The size of the current packet buffer (0 when none is allocated).
    size_t packetBufferSize() const { return m_packetSize; }

private:
    static const TpReplObjHandlerOps kOps;
    static TpStatus queryInterface(TpReplObjHandler* self, const TpInterfaceId* iid, void** out);
    static uint32_t addRef(TpReplObjHandler* self);
    static uint32_t release(TpReplObjHandler* self);
    static TpStatus setup(TpReplObjHandler* self, TpReplSetup* setup);
    static TpStatus reset(TpReplObjHandler* self, TpReplSetup* setup);
    static TpStatus getPacket(TpReplObjHandler* self, const uint8_t** packet, uint32_t* length,
                              uint32_t recommendedSize);
    static TpStatus setPacket(TpReplObjHandler* self, const uint8_t* packet, uint32_t length);
    static TpStatus deleteObj(TpReplObjHandler* self, TpReplSetup* setup);

    TpReplObjHandler m_base;  // first, so the handler pointer is this object's address
    DesktopStore* m_store;
    std::atomic<uint32_t> m_refs{1};
    TpReplSetup* m_readSetup = nullptr;  // not owned
    std::unique_ptr<uint8_t[]> m_packet;
    size_t m_packetSize = 0;
};

}  // namespace tripora::desktop
