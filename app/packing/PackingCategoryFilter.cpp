#include "app/packing/PackingCategoryFilter.h"

#include "app/core/CategoryStore.h"

namespace tripora {

PackingCategoryFilter::PackingCategoryFilter(CategoryStore& store) : m_filter(store.filter()) {
    // Only the no-category choice needs to know which categories are active.
    if (m_filter != kNoCategoryId || !store.isOpen()) return;
    for (auto id = store.seekFirst(); id != platform::kNoRecord; id = store.seekNext()) {
        if (store.current().active) m_active.insert(id);
    }
}

PackingCategoryFilter::PackingCategoryFilter(platform::RecordId filter,
                                             std::unordered_set<platform::RecordId> active)
    : m_filter(filter), m_active(std::move(active)) {}

bool PackingCategoryFilter::passes(platform::RecordId category) const {
    if (m_filter == kAllCategoriesId) return true;
    if (m_filter == kNoCategoryId) return category == kNoCategoryId || !m_active.contains(category);
    return category == m_filter;
}

}  // namespace tripora
