#include "desktop/DesktopStore.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "desktop/DesktopUi.h"
#include "desktop/ProviderMessage.h"
#include "desktop/ProviderSettings.h"
#include "desktop/SyncItem.h"
#include "platform/registry/Registry.h"
#include "shared/SyncPacket.h"

namespace tripora::desktop {

namespace {

std::atomic<uint32_t> g_liveStores{0};

// Copies `text` with its NUL into a fixed wide field, cutting it to fit.
template <size_t N>
void copyText(uint16_t (&field)[N], std::u16string_view text) {
    const size_t n = std::min(text.size(), N - 1);
    for (size_t i = 0; i < n; ++i) field[i] = text[i];
    field[n] = 0;
}

SyncItem* newItem(uint32_t objectType) {
    auto* item = asItem(allocateSyncObject());
    if (item == nullptr) return nullptr;
    item->objectType = objectType;
    item->sent = 0;
    item->createdTime = currentFileTime();
    return item;
}

// Lists a new item of `type` through the out arguments.
TpStatus listItem(uint32_t type, TpReplObject** item, int32_t* exists) {
    SyncItem* listed = newItem(type);
    if (listed == nullptr) return TP_E_OUTOFMEMORY;
    if (item != nullptr) {
        *item = reinterpret_cast<TpReplObject*>(listed);
    } else {
        freeSyncObject(reinterpret_cast<TpReplObject*>(listed));
    }
    if (exists != nullptr) *exists = 1;
    return TP_S_OK;
}

}  // namespace

SystemTime pcLocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SystemTime t;
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    t.second = static_cast<uint16_t>(std::min(local.tm_sec, 59));
    t.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return t;
}

const TpReplStoreOps DesktopStore::kOps = {
    &DesktopStore::queryInterface,   &DesktopStore::addRef,           &DesktopStore::release,
    &DesktopStore::initialize,       &DesktopStore::getStoreInfo,     &DesktopStore::reportStatus,
    &DesktopStore::compareStoreIds,  &DesktopStore::compareItem,      &DesktopStore::isItemChanged,
    &DesktopStore::isItemReplicated, &DesktopStore::updateItem,       &DesktopStore::getFolderInfo,
    &DesktopStore::isFolderChanged,  &DesktopStore::findFirstItem,    &DesktopStore::findNextItem,
    &DesktopStore::findItemClose,    &DesktopStore::objectToBytes,    &DesktopStore::bytesToObject,
    &DesktopStore::freeObject,       &DesktopStore::copyObject,       &DesktopStore::isValidObject,
    &DesktopStore::activateDialog,   &DesktopStore::getObjTypeUiData, &DesktopStore::getConflictInfo,
    &DesktopStore::removeDuplicates,
};

DesktopStore::DesktopStore(LocalNow now)
    : m_base{&kOps},
      m_now(now ? std::move(now) : LocalNow(&pcLocalNow)),
      m_handler(this),
      m_downloader([this](platform::RegKey* key) { return deviceKey(key); }, [this] { return m_now(); }) {
    static_assert(offsetof(DesktopStore, m_base) == 0);
    ++g_liveStores;
}

DesktopStore::~DesktopStore() { --g_liveStores; }

DesktopStore* DesktopStore::from(TpReplStore* store) { return reinterpret_cast<DesktopStore*>(store); }

uint32_t DesktopStore::liveStores() { return g_liveStores.load(); }

std::optional<std::string_view> DesktopStore::textFor(uint32_t objectType) const {
    const std::optional<std::string>& text = objectType == kSyncObjectForecast ? m_forecastText : m_ratesText;
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

int32_t DesktopStore::notYetSent(uint32_t objectType, int32_t otherType) const {
    switch (objectType) {
        case kSyncObjectForecast:
            return m_forecastSent ? 0 : 1;
        case kSyncObjectRates:
            return m_ratesSent ? 0 : 1;
        default:
            return otherType;
    }
}

void DesktopStore::markSent(uint32_t objectType) {
    if (objectType == kSyncObjectForecast) m_forecastSent = true;
    if (objectType == kSyncObjectRates) m_ratesSent = true;
}

bool DesktopStore::deviceKey(platform::RegKey* key) {
    if (m_notify == nullptr || m_notify->ops == nullptr || m_notify->ops->QueryDevice == nullptr)
        return false;
    *key = platform::RegKey();
    const TpStatus status = m_notify->ops->QueryDevice(m_notify, TP_QUERY_DEVICE_KEY, key);
    return TP_SUCCEEDED(status) && key->isOpen();
}

void DesktopStore::saveLastUpdate() {
    if (!m_downloaded || m_writeFailed) return;
    platform::RegKey device;
    if (!deviceKey(&device)) return;
    platform::RegKey settings;
    if (device.createSubkey(kSettingsSubkey, &settings) != platform::RegStatus::Ok) return;
    const auto bytes = m_downloader.settings().lastUpdate.toBytes();
    settings.setBinary(u"LastUpdate", std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TpStatus DesktopStore::queryInterface(TpReplStore* self, const TpInterfaceId* iid, void** out) {
    if (out == nullptr) return TP_E_INVALIDARG;
    if (iid != nullptr && (platform::sync::sameId(*iid, platform::sync::kIidUnknown) ||
                           platform::sync::sameId(*iid, platform::sync::kIidReplStore))) {
        *out = self;
        addRef(self);
        return TP_S_OK;
    }
    *out = nullptr;
    return TP_E_NOINTERFACE;
}

uint32_t DesktopStore::addRef(TpReplStore* self) { return ++from(self)->m_refs; }

uint32_t DesktopStore::release(TpReplStore* self) {
    DesktopStore* store = from(self);
    const uint32_t left = --store->m_refs;
    if (left == 0) {
        delete store;
        return 0;
    }
    return left;
}

TpStatus DesktopStore::initialize(TpReplStore* self, TpReplNotify* notify, uint32_t) {
    DesktopStore* store = from(self);
    store->m_initialized = true;
    store->m_notify = notify;
    return TP_S_OK;
}

TpStatus DesktopStore::getStoreInfo(TpReplStore* self, TpStoreInfo* info) {
    if (info == nullptr || info->size < TP_STORE_INFO_MIN_SIZE) return TP_E_INVALIDARG;
    info->flags = TP_STORE_SINGLE_THREADED;
    copyText(info->progId, kVersionIndependentProgId);
    copyText(info->description, kProviderDescription);
    if (from(self)->m_initialized) {
        info->storeIdLength = 4;
        // The id goes only into a buffer that has room for it.
        if (info->storeId != nullptr && info->maxStoreIdLength >= 4) {
            for (int i = 0; i < 4; ++i) info->storeId[i] = static_cast<uint8_t>(kStoreId >> (8 * i));
        }
    }
    return TP_S_OK;
}

TpStatus DesktopStore::reportStatus(TpReplStore* self, TpReplObject*, TpReplObject*, uint32_t status,
                                    uint32_t) {
    DesktopStore* store = from(self);
    switch (status) {
        case TP_RSC_BEGIN_SYNC:
            store->m_writeFailed = false;
            break;
        case TP_RSC_RELEASE:
            store->saveLastUpdate();
            break;
        case TP_RSC_WRITE_OBJ_FAILED:
            store->m_writeFailed = true;
            break;
        default:
            break;
    }
    return TP_S_OK;
}

int32_t DesktopStore::compareStoreIds(TpReplStore*, const uint8_t* id1, uint32_t length1, const uint8_t* id2,
                                      uint32_t length2) {
    if (length1 < length2) return -1;
    if (length1 > length2) return 1;
    if (length1 == 0) return 0;
    if (id1 == nullptr || id2 == nullptr) return id1 == id2 ? 0 : (id1 == nullptr ? -1 : 1);
    const int c = std::memcmp(id1, id2, length1);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t DesktopStore::compareItem(TpReplStore*, TpReplObject* item1, TpReplObject* item2) {
    if (item1 == nullptr || item2 == nullptr) return item1 == item2 ? 0 : (item1 == nullptr ? -1 : 1);
    return compareFileTimes(asItem(item1)->createdTime, asItem(item2)->createdTime);
}

int32_t DesktopStore::isItemChanged(TpReplStore* self, TpReplObject*, TpReplObject* item,
                                    TpReplObject* compareWith) {
    if (item == nullptr) return 0;
    if (compareWith != nullptr)
        return compareFileTimes(asItem(item)->createdTime, asItem(compareWith)->createdTime) != 0 ? 1 : 0;
    return from(self)->notYetSent(asItem(item)->objectType, 0);
}

int32_t DesktopStore::isItemReplicated(TpReplStore* self, TpReplObject*, TpReplObject* item) {
    if (item == nullptr) return 1;
    return from(self)->notYetSent(asItem(item)->objectType, 1);
}

void DesktopStore::updateItem(TpReplStore*, TpReplObject*, TpReplObject* destination, TpReplObject* source) {
    if (source != nullptr && destination != nullptr && source != destination)
        std::memcpy(destination, source, kSyncObjectSize);
}

TpStatus DesktopStore::getFolderInfo(TpReplStore* self, const uint16_t*, TpReplObject** folder,
                                     TpUnknown** handler) {
    if (folder == nullptr) return TP_E_INVALIDARG;
    if (*folder == nullptr) {
        *folder = allocateSyncObject();
        if (*folder == nullptr) return TP_E_OUTOFMEMORY;
    }
    asFolder(*folder)->marker = 1;
    asFolder(*folder)->third = 1;
    if (handler != nullptr) *handler = reinterpret_cast<TpUnknown*>(from(self)->m_handler.handler());
    return TP_S_OK;
}

TpStatus DesktopStore::isFolderChanged(TpReplStore* self, TpReplObject*, int32_t* changed) {
    DesktopStore* store = from(self);
    auto report = [changed](bool value) {
        if (changed != nullptr) *changed = value ? 1 : 0;
        return TP_S_OK;
    };
    if (store->m_forecastSent && store->m_ratesSent) return report(false);
    const bool due = store->m_downloader.isUpdateDue();
    if (due && !store->m_downloaded) {
        store->m_downloaded = true;
        store->m_ratesText = store->m_downloader.fetchRates();
        if (!store->m_ratesText) {
            store->m_forecastSent = store->m_ratesSent = true;
            return report(false);
        }
        store->m_forecastText = store->m_downloader.fetchForecast();
        if (!store->m_forecastText) {
            store->m_forecastSent = store->m_ratesSent = true;
            return report(false);
        }
        store->m_downloader.settings().lastUpdate = store->m_now();
    }
    return report(due);
}

TpStatus DesktopStore::findFirstItem(TpReplStore* self, TpReplObject*, TpReplObject** item, int32_t* exists) {
    DesktopStore* store = from(self);
    if (exists != nullptr) *exists = 0;
    if (!store->m_downloader.isUpdateDue()) return TP_S_OK;
    const TpStatus status = listItem(kSyncObjectForecast, item, exists);
    if (status != TP_S_OK) return status;
    store->m_secondItemListed = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return TP_S_OK;
}

TpStatus DesktopStore::findNextItem(TpReplStore* self, TpReplObject*, TpReplObject** item, int32_t* exists) {
    DesktopStore* store = from(self);
    if (store->m_secondItemListed) {
        if (exists != nullptr) *exists = 0;
        return TP_S_OK;
    }
    const TpStatus status = listItem(kSyncObjectRates, item, exists);
    if (status != TP_S_OK) return status;
    store->m_secondItemListed = true;
    return TP_S_OK;
}

TpStatus DesktopStore::findItemClose(TpReplStore*, TpReplObject*) { return TP_S_OK; }

uint32_t DesktopStore::objectToBytes(TpReplStore*, TpReplObject* object, uint8_t* bytes) {
    if (object != nullptr && bytes != nullptr) std::memcpy(bytes, object, kSyncObjectSize);
    return kSyncObjectSize;
}

TpReplObject* DesktopStore::bytesToObject(TpReplStore*, const uint8_t* bytes, uint32_t length) {
    TpReplObject* object = allocateSyncObject();
    // Only the 16 bytes of a handle are taken; fewer leave the rest zero.
    if (object != nullptr && bytes != nullptr) std::memcpy(object, bytes, std::min(length, kSyncObjectSize));
    return object;
}

void DesktopStore::freeObject(TpReplStore*, TpReplObject* object) { freeSyncObject(object); }

int32_t DesktopStore::copyObject(TpReplStore*, TpReplObject* source, TpReplObject* destination) {
    if (source != nullptr && destination != nullptr && source != destination)
        std::memcpy(destination, source, kSyncObjectSize);
    return 1;
}

TpStatus DesktopStore::isValidObject(TpReplStore*, TpReplObject* folder, TpReplObject* item, uint32_t) {
    if (folder != nullptr) return asFolder(folder)->marker == 1 ? TP_S_OK : TP_RERR_BAD_OBJECT;
    if (item != nullptr) {
        const uint32_t type = asItem(item)->objectType;
        return type == kSyncObjectForecast || type == kSyncObjectRates ? TP_S_OK : TP_RERR_BAD_OBJECT;
    }
    return TP_S_OK;
}

TpStatus DesktopStore::activateDialog(TpReplStore* self, uint32_t dialogCode, uintptr_t parentWindow,
                                      TpReplObject*, void*) {
    if (dialogCode != 0) return TP_E_NOTIMPL;
    platform::RegKey device;
    if (!from(self)->deviceKey(&device)) return TP_RERR_CANCELLED;
    std::filesystem::path hiveFile;
    platform::RegRoot root = platform::RegRoot::LocalMachine;
    std::u16string path;
    if (device.location(&hiveFile, &root, &path) != platform::RegStatus::Ok) return TP_RERR_CANCELLED;
    const DesktopUi* ui = desktopUi();
    if (ui == nullptr) {
        showProviderMessage("The settings dialog cannot be loaded.");
        return TP_RERR_CANCELLED;
    }
    const int result = ui->settings(hiveFile.c_str(), root == platform::RegRoot::LocalMachine ? 0 : 1,
                                    path.c_str(), parentWindow);
    if (result == kSettingsNoDisplay)
        showProviderMessage("There is no display to show the settings dialog on.");
    return result == kSettingsSaved ? TP_S_OK : TP_RERR_CANCELLED;
}

TpStatus DesktopStore::getObjTypeUiData(TpReplStore*, TpReplObject*, TpObjUiData* data) {
    if (data == nullptr || data->size != TP_OBJ_UI_DATA_SIZE) {
        showProviderMessage("GetObjTypeUIData returns E_INVALIDARG");
        return TP_E_INVALIDARG;
    }
    const DesktopUi* ui = desktopUi();
    data->largeIcon = ui != nullptr ? ui->icon(32) : nullptr;
    if (data->largeIcon == nullptr) showProviderMessage("NULL ICON");
    data->smallIcon = ui != nullptr ? ui->icon(16) : nullptr;
    if (data->smallIcon == nullptr) showProviderMessage("NULL ICON");
    copyText(data->name, kProviderDescription);
    copyText(data->typeText, u"Note");
    copyText(data->pluralTypeText, u"Notes");
    copyText(data->syncText, u"\\ActiveSynNotes.dat");
    return TP_S_OK;
}

TpStatus DesktopStore::getConflictInfo(TpReplStore*, TpConflictInfo* conflict) {
    if (conflict == nullptr || conflict->size < sizeof(TpConflictInfo)) return TP_E_INVALIDARG;
    if (conflict->localItem != nullptr && conflict->remoteItem != nullptr &&
        compareFileTimes(asItem(conflict->localItem)->createdTime,
                         asItem(conflict->remoteItem)->createdTime) == 0) {
        showProviderMessage("Objects are the same");
        return TP_RERR_SAME_OBJECTS;
    }
    copyText(conflict->localName, u"Note");
    copyText(conflict->localDescription, u"Note");
    copyText(conflict->remoteName, u"Note");
    copyText(conflict->remoteDescription, u"Unknown Note");
    return TP_S_OK;
}

TpStatus DesktopStore::removeDuplicates(TpReplStore*, const uint16_t*, uint32_t) { return TP_E_NOTIMPL; }

}  // namespace tripora::desktop
