// The desktop synchronisation manager's store-provider interface, shared by the sync host
// (`tripora-sync`) and the store providers it loads (libTPDesktop.so): the store, the
// host's notify object, the class factory, their records and the library's exports.
//
// Interface version 1. The shape is the platform's component model: reference-counted
// objects, each a pointer to a C-compatible table of operations in slot order, reached
// through QueryInterface; a class factory from the library's DllGetClassObject; 32-bit
// status codes with 0 (and anything with the top bit clear) for success. The host calls
// a provider only through these tables and the four exports. Records that cross the
// boundary carry their own size first, so either side can refuse one of another version.
#pragma once

#include <stdint.h>

#include "platform/sync/ReplObjHandler.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TP_REPL_STORE_INTERFACE_VERSION 1u

#define TP_E_OUTOFMEMORY ((TpStatus)0x8007000E)
#define TP_CLASS_E_NOAGGREGATION ((TpStatus)0x80040110)
#define TP_CLASS_E_CLASSNOTAVAILABLE ((TpStatus)0x80040111)
// No device key could be had, or the user cancelled the dialog.
#define TP_RERR_CANCELLED ((TpStatus)0x80140003)
// A conflict between two equal objects.
#define TP_RERR_SAME_OBJECTS ((TpStatus)0x80140005)
// Not an object (folder or item) of this store.
#define TP_RERR_BAD_OBJECT ((TpStatus)0x80140008)
// An item of a type the store does not hand out.
#define TP_RERR_UNKNOWN_ITEM_TYPE ((TpStatus)0x80140103)

// Item and folder handles: opaque to the host, which keeps them only through the store's
// ObjectToBytes, BytesToObject, CopyObject and FreeObject.
typedef struct TpReplObject TpReplObject;

// The 64-bit file time: 100-ns units since 1601-01-01 UTC, low word first.
typedef struct TpFileTime {
    uint32_t low;
    uint32_t high;
} TpFileTime;

// Generic reference-counted object: every interface starts with these three slots.
typedef struct TpUnknown TpUnknown;
typedef struct TpUnknownOps {
    TpStatus (*QueryInterface)(TpUnknown* self, const TpInterfaceId* iid, void** out);
    uint32_t (*AddRef)(TpUnknown* self);
    uint32_t (*Release)(TpUnknown* self);
} TpUnknownOps;
struct TpUnknown {
    const TpUnknownOps* ops;
};

typedef struct TpClassFactory TpClassFactory;
typedef struct TpClassFactoryOps {
    TpStatus (*QueryInterface)(TpClassFactory* self, const TpInterfaceId* iid, void** out);
    uint32_t (*AddRef)(TpClassFactory* self);
    uint32_t (*Release)(TpClassFactory* self);
    TpStatus (*CreateInstance)(TpClassFactory* self, TpUnknown* outer, const TpInterfaceId* iid, void** out);
    TpStatus (*LockServer)(TpClassFactory* self, int32_t lock);
} TpClassFactoryOps;
struct TpClassFactory {
    const TpClassFactoryOps* ops;
};

// QueryDevice code: `out` is a tripora::platform::RegKey that receives the selected
// device's partnership key (the key below which the device's provider settings live).
#define TP_QUERY_DEVICE_KEY 3u

// The host's object for a store, given by Initialize; the store does not own it.
typedef struct TpReplNotify TpReplNotify;
typedef struct TpReplNotifyOps {
    TpStatus (*QueryInterface)(TpReplNotify* self, const TpInterfaceId* iid, void** out);
    uint32_t (*AddRef)(TpReplNotify* self);
    uint32_t (*Release)(TpReplNotify* self);
    TpStatus (*SetStatusText)(TpReplNotify* self, const uint16_t* text);
    // The host's main window (0: none).
    uintptr_t (*GetWindow)(TpReplNotify* self, uint32_t flags);
    TpStatus (*OnItemNotify)(TpReplNotify* self, uint32_t code, const uint16_t* progId,
                             const uint16_t* objectType, TpReplObject* item, uint32_t flags);
    TpStatus (*QueryDevice)(TpReplNotify* self, uint32_t code, void* out);
} TpReplNotifyOps;
struct TpReplNotify {
    const TpReplNotifyOps* ops;
};

// The store's description. A record shorter than TP_STORE_INFO_MIN_SIZE is refused.
typedef struct TpStoreInfo {
    uint32_t size;   // sizeof(TpStoreInfo)
    uint32_t flags;  // TP_STORE_SINGLE_THREADED
    uint16_t progId[128];
    uint16_t description[100];
    uint32_t timerResolution;
    uint32_t maxStoreIdLength;  // size of the storeId buffer
    uint32_t storeIdLength;     // set by the store
    uint8_t* storeId;           // the host's buffer, or null to ask for the length only
} TpStoreInfo;
#define TP_STORE_INFO_MIN_SIZE 480u
#define TP_STORE_SINGLE_THREADED 1u

// An icon: 32-bit ARGB pixels row by row, owned by the provider library while it is loaded.
typedef struct TpReplIcon {
    uint32_t width;
    uint32_t height;
    const uint32_t* pixels;
} TpReplIcon;

// How the host's user interface shows the store's objects; exactly TP_OBJ_UI_DATA_SIZE bytes
// (packed to 4 bytes, the record's size on both sides).
#pragma pack(push, 4)
typedef struct TpObjUiData {
    uint32_t size;
    uint32_t reserved;
    const TpReplIcon* largeIcon;
    const TpReplIcon* smallIcon;
    uint16_t name[100];
    uint16_t typeText[80];
    uint16_t pluralTypeText[80];
    uint16_t syncText[74];
} TpObjUiData;
#pragma pack(pop)
#define TP_OBJ_UI_DATA_SIZE 692u

// A conflict between the desktop's and the device's copy of an object.
typedef struct TpConflictInfo {
    uint32_t size;
    TpReplObject* folder;
    TpReplObject* localItem;
    TpReplObject* remoteItem;
    uint16_t localName[64];
    uint16_t localDescription[256];
    uint16_t remoteName[64];
    uint16_t remoteDescription[256];
} TpConflictInfo;

// ReportStatus codes the host sends.
#define TP_RSC_BEGIN_SYNC 1u
#define TP_RSC_RELEASE 6u
#define TP_RSC_WRITE_OBJ_FAILED 16u

typedef struct TpReplStore TpReplStore;
// The store's 25 operations, in slot order.
typedef struct TpReplStoreOps {
    TpStatus (*QueryInterface)(TpReplStore* self, const TpInterfaceId* iid, void** out);  // 0
    uint32_t (*AddRef)(TpReplStore* self);                                                // 1
    uint32_t (*Release)(TpReplStore* self);                                               // 2
    TpStatus (*Initialize)(TpReplStore* self, TpReplNotify* notify, uint32_t flags);      // 3
    TpStatus (*GetStoreInfo)(TpReplStore* self, TpStoreInfo* info);                       // 4
    TpStatus (*ReportStatus)(TpReplStore* self, TpReplObject* folder, TpReplObject* item, uint32_t status,
                             uint32_t parameter);  // 5
    int32_t (*CompareStoreIDs)(TpReplStore* self, const uint8_t* id1, uint32_t length1, const uint8_t* id2,
                               uint32_t length2);                                         // 6
    int32_t (*CompareItem)(TpReplStore* self, TpReplObject* item1, TpReplObject* item2);  // 7
    int32_t (*IsItemChanged)(TpReplStore* self, TpReplObject* folder, TpReplObject* item,
                             TpReplObject* compareWith);                                       // 8
    int32_t (*IsItemReplicated)(TpReplStore* self, TpReplObject* folder, TpReplObject* item);  // 9
    void (*UpdateItem)(TpReplStore* self, TpReplObject* folder, TpReplObject* destination,
                       TpReplObject* source);  // 10
    TpStatus (*GetFolderInfo)(TpReplStore* self, const uint16_t* objectType, TpReplObject** folder,
                              TpUnknown** handler);                                          // 11
    TpStatus (*IsFolderChanged)(TpReplStore* self, TpReplObject* folder, int32_t* changed);  // 12
    TpStatus (*FindFirstItem)(TpReplStore* self, TpReplObject* folder, TpReplObject** item,
                              int32_t* exists);  // 13
    TpStatus (*FindNextItem)(TpReplStore* self, TpReplObject* folder, TpReplObject** item,
                             int32_t* exists);                                                  // 14
    TpStatus (*FindItemClose)(TpReplStore* self, TpReplObject* folder);                         // 15
    uint32_t (*ObjectToBytes)(TpReplStore* self, TpReplObject* object, uint8_t* bytes);         // 16
    TpReplObject* (*BytesToObject)(TpReplStore* self, const uint8_t* bytes, uint32_t length);   // 17
    void (*FreeObject)(TpReplStore* self, TpReplObject* object);                                // 18
    int32_t (*CopyObject)(TpReplStore* self, TpReplObject* source, TpReplObject* destination);  // 19
    TpStatus (*IsValidObject)(TpReplStore* self, TpReplObject* folder, TpReplObject* item,
                              uint32_t flags);  // 20
    TpStatus (*ActivateDialog)(TpReplStore* self, uint32_t dialogCode, uintptr_t parentWindow,
                               TpReplObject* folder, void* itemEnumerator);                       // 21
    TpStatus (*GetObjTypeUIData)(TpReplStore* self, TpReplObject* folder, TpObjUiData* data);     // 22
    TpStatus (*GetConflictInfo)(TpReplStore* self, TpConflictInfo* conflict);                     // 23
    TpStatus (*RemoveDuplicates)(TpReplStore* self, const uint16_t* objectType, uint32_t flags);  // 24
} TpReplStoreOps;
struct TpReplStore {
    const TpReplStoreOps* ops;
};

// The store provider library's exports, as a host finds them with dlsym.
typedef TpStatus (*TpDllGetClassObjectFn)(const TpInterfaceId* classId, const TpInterfaceId* iid, void** out);
typedef TpStatus (*TpDllCanUnloadNowFn)(void);
typedef TpStatus (*TpDllRegisterServerFn)(void);
typedef TpStatus (*TpDllUnregisterServerFn)(void);

#ifdef __cplusplus
}  // extern "C"

#include <string>
#include <string_view>

namespace tripora::platform::sync {

inline constexpr TpInterfaceId kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr TpInterfaceId kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr TpInterfaceId kIidReplStore{
    0x7A3B6F2C, 0x0E41, 0x4C55, {0x9D, 0x20, 0x41, 0x6B, 0x52, 0x53, 0x54, 0x01}};
inline constexpr TpInterfaceId kIidReplNotify{
    0x7A3B6F2C, 0x0E41, 0x4C55, {0x9D, 0x20, 0x41, 0x6B, 0x52, 0x53, 0x54, 0x03}};

bool sameId(const TpInterfaceId& a, const TpInterfaceId& b);
// The braced upper-case text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::u16string idText(const TpInterfaceId& id);
// The identifier of a braced text form; false when the text is not one.
bool parseId(std::u16string_view text, TpInterfaceId* id);

// Where the desktop registry keeps the sync manager's data.
inline constexpr char16_t kSyncObjectsKey[] =
    u"Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";
// The partnership profiles: below it one key per profile, below each one key per device
// partnership, named by the device's identity.
inline constexpr char16_t kPartnerProfilesKey[] = u"Software\\Microsoft\\Windows CE Services\\Profiles";
inline constexpr char16_t kDefaultProfile[] = u"Default";
// Below a partnership key: the object types' own keys.
inline constexpr char16_t kPartnerObjectsSubkey[] = u"Services\\Synchronization\\Objects";
// The sync manager's command line (default value), used to ask a running one to quit.
inline constexpr char16_t kSyncManagerAppPathKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SYNCMGR.EXE";

}  // namespace tripora::platform::sync

static_assert(sizeof(TpStoreInfo) >= TP_STORE_INFO_MIN_SIZE);
static_assert(sizeof(TpObjUiData) == TP_OBJ_UI_DATA_SIZE);
#endif
