// The desktop store provider of the object type "Tripora": one object per connection,
// created by the class factory and driven by the sync manager through its 25 store
// operations (TpReplStoreOps, in slot order).
//
// At each connection the folder check decides whether fresh content is due (update
// period against "LastUpdate", and the PC online), has the downloader fetch the rates
// file and then the forecast feed, and lists the two as items (forecast first, then
// rates); the embedded object handler hands out one sync packet per item. At release
// ("about to be released", status 6) the time of the update is saved as "LastUpdate" in
// the device's partnership key, unless the device reported a failed object write
// (status 16) during this connection: then the content is offered again next time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/DesktopObjectHandler.h"
#include "desktop/Downloader.h"
#include "platform/sync/ReplStore.h"
#include "shared/SystemTime.h"

namespace tripora::platform {
class RegKey;
}

namespace tripora::desktop {

// The provider's own class identifier and names.
inline constexpr TpInterfaceId kProviderClassId{
    0xF885572F, 0x8DB5, 0x4DE8, {0xAF, 0x69, 0x79, 0xC6, 0x42, 0xEB, 0x01, 0x0D}};
inline constexpr char16_t kProgId[] = u"TPDesktop.ActiveSyncEg.1";
inline constexpr char16_t kVersionIndependentProgId[] = u"TPDesktop.ActiveSyncEg";
inline constexpr char16_t kProviderDescription[] = u"Tripora Provider";
inline constexpr char16_t kObjectTypeName[] = u"Tripora";
inline constexpr char16_t kObjectTypePluralName[] = u"Triporas";
inline constexpr uint32_t kStoreId = 1111;

class DesktopStore final {
public:
    // The PC's current local date and time.
    using LocalNow = std::function<SystemTime()>;

    // A store with reference count 0; counts itself among the live stores.
    explicit DesktopStore(LocalNow now = {});
    ~DesktopStore();
    DesktopStore(const DesktopStore&) = delete;
    DesktopStore& operator=(const DesktopStore&) = delete;

    TpReplStore* store() { return &m_base; }
    static DesktopStore* from(TpReplStore* store);

    // The number of stores alive in this process.
    static uint32_t liveStores();

    // The text of an item type (2 forecast, 3 rates), when it was downloaded.
    std::optional<std::string_view> textFor(uint32_t objectType) const;
    // Marks the item type's content as handed out.
    void markSent(uint32_t objectType);

    DesktopObjectHandler& objectHandler() { return m_handler; }
    Downloader& downloader() { return m_downloader; }

private:
    static const TpReplStoreOps kOps;

    // 1 while the item type's content was not handed out, 0 once it was; `otherType` for
    // a type the store does not list.
    int32_t notYetSent(uint32_t objectType, int32_t otherType) const;
    bool deviceKey(platform::RegKey* key);
    void saveLastUpdate();

    static TpStatus queryInterface(TpReplStore* self, const TpInterfaceId* iid, void** out);
    static uint32_t addRef(TpReplStore* self);
    static uint32_t release(TpReplStore* self);
    static TpStatus initialize(TpReplStore* self, TpReplNotify* notify, uint32_t flags);
    static TpStatus getStoreInfo(TpReplStore* self, TpStoreInfo* info);
    static TpStatus reportStatus(TpReplStore* self, TpReplObject* folder, TpReplObject* item, uint32_t status,
                                 uint32_t parameter);
    static int32_t compareStoreIds(TpReplStore* self, const uint8_t* id1, uint32_t length1,
                                   const uint8_t* id2, uint32_t length2);
    static int32_t compareItem(TpReplStore* self, TpReplObject* item1, TpReplObject* item2);
    static int32_t isItemChanged(TpReplStore* self, TpReplObject* folder, TpReplObject* item,
                                 TpReplObject* compareWith);
    static int32_t isItemReplicated(TpReplStore* self, TpReplObject* folder, TpReplObject* item);
    static void updateItem(TpReplStore* self, TpReplObject* folder, TpReplObject* destination,
                           TpReplObject* source);
    static TpStatus getFolderInfo(TpReplStore* self, const uint16_t* objectType, TpReplObject** folder,
                                  TpUnknown** handler);
    static TpStatus isFolderChanged(TpReplStore* self, TpReplObject* folder, int32_t* changed);
    static TpStatus findFirstItem(TpReplStore* self, TpReplObject* folder, TpReplObject** item,
                                  int32_t* exists);
    static TpStatus findNextItem(TpReplStore* self, TpReplObject* folder, TpReplObject** item,
                                 int32_t* exists);
    static TpStatus findItemClose(TpReplStore* self, TpReplObject* folder);
    static uint32_t objectToBytes(TpReplStore* self, TpReplObject* object, uint8_t* bytes);
    static TpReplObject* bytesToObject(TpReplStore* self, const uint8_t* bytes, uint32_t length);
    static void freeObject(TpReplStore* self, TpReplObject* object);
    static int32_t copyObject(TpReplStore* self, TpReplObject* source, TpReplObject* destination);
    static TpStatus isValidObject(TpReplStore* self, TpReplObject* folder, TpReplObject* item,
                                  uint32_t flags);
    static TpStatus activateDialog(TpReplStore* self, uint32_t dialogCode, uintptr_t parentWindow,
                                   TpReplObject* folder, void* itemEnumerator);
    static TpStatus getObjTypeUiData(TpReplStore* self, TpReplObject* folder, TpObjUiData* data);
    static TpStatus getConflictInfo(TpReplStore* self, TpConflictInfo* conflict);
    static TpStatus removeDuplicates(TpReplStore* self, const uint16_t* objectType, uint32_t flags);

    TpReplStore m_base;  // first, so the store pointer is this object's address
    LocalNow m_now;
    std::optional<std::string> m_forecastText;
    std::optional<std::string> m_ratesText;
    bool m_forecastSent = false;
    bool m_ratesSent = false;
    std::atomic<uint32_t> m_refs{0};
    bool m_initialized = false;
    bool m_writeFailed = false;
    DesktopObjectHandler m_handler;
    TpReplNotify* m_notify = nullptr;  // not owned
    bool m_downloaded = false;
    bool m_secondItemListed = false;
    Downloader m_downloader;  // holds the settings and the last-update time
};

// The PC's current local date and time, with its weekday and milliseconds.
SystemTime pcLocalNow();

}  // namespace tripora::desktop
