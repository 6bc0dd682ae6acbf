#include "app/core/PackingCategoryStore.h"

#include "app/core/EditCategoriesDialog.h"

namespace tripora {

bool PackingCategoryStore::editCategories() { return EditCategoriesDialog::edit(*this, m_dialogParent); }

}  // namespace tripora
