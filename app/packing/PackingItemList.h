// The packing items held in memory in the store's order (description without regard to
// case, then record id), so that the screen can refilter without reading the store
// again. It is read from the store once and then kept in step with every change the
// screen writes: the program is the only writer of the packing list.
#pragma once

#include <vector>

#include "app/packing/PackingItem.h"

namespace tripora {

class PackingItemStore;

class PackingItemList final {
public:
    // Reads every item; false when the store could not be read to the end (the items
    // read so far are kept).
    bool load(PackingItemStore& store);

    const std::vector<PackingItem>& items() const { return m_items; }
    size_t size() const { return m_items.size(); }

    // The item with that id, or null.
    const PackingItem* find(platform::RecordId id) const;
    // Puts the item (new, or changed under its id) at its place in the store's order.
    void put(const PackingItem& item);
    void remove(platform::RecordId id);

private:
    std::vector<PackingItem> m_items;
};

}  // namespace tripora
