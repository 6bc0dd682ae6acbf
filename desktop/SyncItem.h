// The store's item and folder handles as the sync manager holds them: 16-byte records
// that it copies byte for byte when it stores or restores them.
#pragma once

#include <cstdint>

#include "platform/sync/ReplStore.h"

namespace tripora::desktop {

// One content object offered to the device.
struct SyncItem {
    uint32_t objectType = 0;  // 2 = forecast, 3 = rates
    uint32_t sent = 0;        // 1 once its packet has been handed out
    TpFileTime createdTime;   // when the item was listed
};
static_assert(sizeof(SyncItem) == 16);

// The one folder of the store: the first word 1 marks a folder of this store; the third
// is 1 as well; nothing reads the other two.
struct SyncFolder {
    uint32_t marker = 0;
    uint32_t unused1 = 0;
    uint32_t third = 0;
    uint32_t unused2 = 0;
};
static_assert(sizeof(SyncFolder) == 16);

inline constexpr uint32_t kSyncObjectSize = 16;

// Handles are 16-byte blocks from the C heap, so any of them (item or folder) can be
// copied and freed alike.
TpReplObject* allocateSyncObject();
void freeSyncObject(TpReplObject* object);

inline SyncItem* asItem(TpReplObject* item) { return reinterpret_cast<SyncItem*>(item); }
inline SyncFolder* asFolder(TpReplObject* folder) { return reinterpret_cast<SyncFolder*>(folder); }

// The current time as the platform's file time.
TpFileTime currentFileTime();
// -1, 0 or 1 as a is earlier than, equal to or later than b.
int compareFileTimes(const TpFileTime& a, const TpFileTime& b);

}  // namespace tripora::desktop
