#include "app/packing/PackingItemStore.h"

#include "app/packing/PackingSeed.h"

namespace tripora {

namespace {
const platform::SortSpec kByDescription{platform::PropKind::String, kPropItemDescription,
                                        platform::kSortGeneric};
}  // namespace

bool PackingItemStore::open(std::shared_ptr<platform::ObjectStore> store) {
    if (!store || !store->exists(kPackingListDatabase)) return false;
    return m_db.open(std::move(store), kPackingListDatabase, &kByDescription);
}

uint32_t PackingItemStore::count() { return m_db.isOpen() ? m_db.recordCount() : 0; }

bool PackingItemStore::forEach(const std::function<void(const PackingItem&)>& visit) {
    if (!m_db.isOpen()) return false;
    // One transaction for the whole walk: the list is read as one state of the store, and
    // each record comes with its seek instead of a query of its own.
    platform::ObjectStore::Transaction tx(*m_db.store());
    platform::Record record;
    for (auto id = m_db.seekToIndex(0); id != platform::kNoRecord; id = m_db.seekNext()) {
        if (!m_db.readCurrent(record)) {
            if (!m_db.error().empty()) return false;
            continue;  // deleted by another process meanwhile
        }
        record.setId(id);
        visit(PackingItem::fromRecord(record));
    }
    const bool complete = m_db.error().empty();
    tx.commit();
    return complete;
}

std::optional<PackingItem> PackingItemStore::read(platform::RecordId id) {
    platform::Record record;
    if (!m_db.isOpen() || id == platform::kNoRecord || !m_db.seekToRecord(id) || !m_db.readCurrent(record)) {
        return std::nullopt;
    }
    record.setId(id);
    return PackingItem::fromRecord(record);
}

bool PackingItemStore::replace(const PackingItem& item) {
    platform::Record record;
    if (!m_db.isOpen() || item.id == platform::kNoRecord || !m_db.seekToRecord(item.id) ||
        !m_db.readCurrent(record)) {
        return false;
    }
    item.applyTo(record);
    return m_db.write(record, platform::WriteMode::Replace) != platform::kNoRecord;
}

platform::RecordId PackingItemStore::add(const PackingItem& item) {
    if (!m_db.isOpen()) return platform::kNoRecord;
    PackingItem fresh = item;
    fresh.id = platform::kNoRecord;
    return m_db.write(fresh.toRecord(), platform::WriteMode::Add);
}

bool PackingItemStore::remove(platform::RecordId id) {
    return m_db.isOpen() && id != platform::kNoRecord && m_db.deleteRecord(id);
}

}  // namespace tripora
