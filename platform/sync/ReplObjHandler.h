// The synchronisation service's object-handler interface, as the sync providers export it
// and the sync host calls it: a C-compatible table of operations in slot order, the setup
// record, and the 32-bit status codes. The device provider (libTPDevice.so) hands out
// handlers of this shape from InitObjType; the desktop provider embeds one in its store.
//
// Interface version 1. A provider says which version it was built against through
// TpSyncInterfaceVersion(); a host refuses a provider of another version.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TP_SYNC_INTERFACE_VERSION 1u

// Status codes: 0 (and other values with the top bit clear) is success.
typedef int32_t TpStatus;
#define TP_S_OK ((TpStatus)0)
#define TP_E_FAIL ((TpStatus)0x80004005)
#define TP_E_NOINTERFACE ((TpStatus)0x80004002)
#define TP_E_NOTIMPL ((TpStatus)0x80004001)
#define TP_E_INVALIDARG ((TpStatus)0x80070057)
#define TP_E_UNEXPECTED ((TpStatus)0x8000FFFF)
// The packet handed out is the object's last (every object of this system is one packet).
#define TP_RWRN_LAST_PACKET ((TpStatus)0x00140001)
// The object's type is not one the handler knows.
#define TP_RERR_BAD_OBJECT_TYPE ((TpStatus)0x80140100)
#define TP_SUCCEEDED(status) ((TpStatus)(status) >= 0)

// A 16-byte interface identifier.
typedef struct TpInterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} TpInterfaceId;

// What the service tells a handler about the object being moved. `read` is nonzero when
// the object is read from the handler's side (to be sent) and 0 when it is written (an
// object arrived). `item` and `store` are the sending store's handles, opaque here.
typedef struct TpReplSetup {
    uint32_t size;  // sizeof(TpReplSetup)
    uint32_t read;
    void* item;
    void* store;
    uint32_t flags;
    TpStatus result;  // the service's outcome of the object so far
} TpReplSetup;

typedef struct TpReplObjHandler TpReplObjHandler;

// The handler's operations, in slot order.
typedef struct TpReplObjHandlerOps {
    TpStatus (*QueryInterface)(TpReplObjHandler* self, const TpInterfaceId* iid, void** out);
    uint32_t (*AddRef)(TpReplObjHandler* self);
    uint32_t (*Release)(TpReplObjHandler* self);
    TpStatus (*Setup)(TpReplObjHandler* self, TpReplSetup* setup);
    TpStatus (*Reset)(TpReplObjHandler* self, TpReplSetup* setup);
    // Hands out the next packet of the object being read: *packet points at bytes the
    // handler owns (valid until its next call), *length is their count.
    TpStatus (*GetPacket)(TpReplObjHandler* self, const uint8_t** packet, uint32_t* length,
                          uint32_t recommendedSize);
    // Takes one packet of the object being written; the bytes belong to the caller.
    TpStatus (*SetPacket)(TpReplObjHandler* self, const uint8_t* packet, uint32_t length);
    TpStatus (*DeleteObj)(TpReplObjHandler* self, TpReplSetup* setup);
} TpReplObjHandlerOps;

struct TpReplObjHandler {
    const TpReplObjHandlerOps* ops;
};

// The service's change-notification and object-type information records; the device
// provider looks into neither.
typedef struct TpObjNotify TpObjNotify;
typedef struct TpObjTypeInfo TpObjTypeInfo;

// The device provider's exports, as a host finds them with dlsym. Object type names are
// UTF-16 text with a terminating NUL.
typedef uint32_t (*TpSyncInterfaceVersionFn)(void);
typedef int32_t (*TpInitObjTypeFn)(const uint16_t* objectType, TpReplObjHandler** handler,
                                   uint32_t partnerBit);
typedef int32_t (*TpObjectNotifyFn)(TpObjNotify* notify);
typedef int32_t (*TpGetObjTypeInfoFn)(TpObjTypeInfo* info);
typedef int32_t (*TpRegisterActiveSyncFn)(void);

#ifdef __cplusplus
}
#endif
