// The object handler the device provider hands the sync service for the object type
// "Tripora". It receives objects only: a forecast feed (type 2) or a rates file (type 3),
// each as one packet, and writes it into the device's stores. It sends nothing.
//
// Operations (the table's slots, in order), with their status codes:
//   QueryInterface  clears the out pointer; TP_E_NOINTERFACE for every interface.
//   AddRef/Release  atomic; Release destroys the handler at 0; both return the new count.
//   Setup           TP_E_FAIL unless both TpWeather and TpCurrency exist (the program has
//                   made its stores) and the store can be read; else TP_S_OK.
//   Reset           after a write (the record's read flag clear) tells the Today item to
//                   reload its data; TP_S_OK.
//   GetPacket       hands out a one-byte packet holding 0 (when a place for the pointer
//                   is given); TP_RWRN_LAST_PACKET.
//   SetPacket       reads the packet (type, then the text up to its NUL); a packet shorter
//                   than 5 bytes or whose text has no NUL within its length is refused
//                   with TP_E_INVALIDARG; type 2 applies the forecast, type 3 the rates,
//                   either TP_S_OK whatever the merge found, or TP_E_FAIL when the store
//                   failed and kept nothing; any other type TP_RERR_BAD_OBJECT_TYPE.
//                   Nothing is written in any refused case.
//   DeleteObj       TP_S_OK; nothing is deleted.
// The only state is the reference count; every packet is applied within its call on the
// device directory of the process (TRIPORA_DEVICE or the default).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync/ReplObjHandler.h"

namespace tripora::device {

class DeviceObjectHandler final {
public:
    // A new handler with a reference count of 1; null when it cannot be allocated.
    static TpReplObjHandler* create();

    // The handler behind the interface pointer handed out.
    static DeviceObjectHandler* from(TpReplObjHandler* self);

    uint32_t addRef();
    uint32_t release();
    TpStatus setup(const TpReplSetup* setup);
    TpStatus reset(const TpReplSetup* setup);
    TpStatus getPacket(const uint8_t** packet, uint32_t* length);
    TpStatus setPacket(const uint8_t* packet, uint32_t length);

private:
    DeviceObjectHandler();

    TpReplObjHandler m_interface;  // first, so the interface pointer is the object's address
    std::atomic<uint32_t> m_refs{1};
    const uint8_t m_emptyPacket[1] = {0};
};

}  // namespace tripora::device
