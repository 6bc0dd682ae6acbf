// Whether an item's category passes the category filter, answered as the category store
// answers it (all; one category; or no category: -2 and every category that is removed or
// gone), from one look at the categories instead of one store read per item.
#pragma once

#include <unordered_set>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

class CategoryStore;

class PackingCategoryFilter final {
public:
    // The store's current filter and its active categories as they are now. A store that
    // is not open has no categories.
    explicit PackingCategoryFilter(CategoryStore& store);
    // A filter over the given active categories, for callers without a store.
    PackingCategoryFilter(platform::RecordId filter, std::unordered_set<platform::RecordId> active);

    platform::RecordId filter() const { return m_filter; }
    bool passes(platform::RecordId category) const;

private:
    platform::RecordId m_filter;
    std::unordered_set<platform::RecordId> m_active;
};

}  // namespace tripora
