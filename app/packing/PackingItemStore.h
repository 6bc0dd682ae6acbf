// The items of the packing list (TpPackingList), opened in description order (without
// regard to case). Each operation is one store operation; a failed one leaves the
// store as it was and says so by its result.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/packing/PackingItem.h"

namespace tripora {

class PackingItemStore final {
public:
    // Opens TpPackingList; false when it does not exist or cannot be opened.
    bool open(std::shared_ptr<platform::ObjectStore> store);
    bool isOpen() const { return m_db.isOpen(); }
    uint32_t count();

    // Calls `visit` for every item in description order, all read as one state of the
    // store (one transaction, so a writer in another process waits for the walk). False when a record could
    // not be read for another reason than the end of the list (damage, a lock): what was visited is then
    // incomplete.
    bool forEach(const std::function<void(const PackingItem&)>& visit);
    // The item of that record id; nullopt when there is none.
    std::optional<PackingItem> read(platform::RecordId id);
    // Writes the item's four fields over its record; false when the record is gone.
    bool replace(const PackingItem& item);
    // Adds the item as a new record; its id, 0 on failure.
    platform::RecordId add(const PackingItem& item);
    bool remove(platform::RecordId id);

    // Why the last operation failed, when it failed for another reason than finding nothing.
    const std::string& error() const { return m_db.error(); }

private:
    platform::Database m_db;
};

}  // namespace tripora
