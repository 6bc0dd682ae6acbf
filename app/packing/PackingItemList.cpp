#include "app/packing/PackingItemList.h"

#include <algorithm>

#include "app/packing/PackingItemStore.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {
// The store's order: the description folded as its sort key folds it, then the id.
bool before(const PackingItem& a, const std::u16string& aKey, const PackingItem& b) {
    const std::u16string bKey = text::foldCase(b.description);
    return aKey != bKey ? aKey < bKey : a.id < b.id;
}
}  // namespace

bool PackingItemList::load(PackingItemStore& store) {
    m_items.clear();
    m_items.reserve(store.count());
    return store.forEach([this](const PackingItem& item) { m_items.push_back(item); });
}

const PackingItem* PackingItemList::find(platform::RecordId id) const {
    for (const auto& item : m_items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

void PackingItemList::put(const PackingItem& item) {
    for (auto& held : m_items) {
        if (held.id == item.id && held.description == item.description) {
            held = item;  // the same place in the order
            return;
        }
    }
    remove(item.id);
    const std::u16string key = text::foldCase(item.description);
    const auto at = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const PackingItem& other) { return before(item, key, other); });
    m_items.insert(at, item);
}

void PackingItemList::remove(platform::RecordId id) {
    std::erase_if(m_items, [id](const PackingItem& item) { return item.id == id; });
}

}  // namespace tripora
