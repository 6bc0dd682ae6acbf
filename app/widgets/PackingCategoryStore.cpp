#include "app/widgets/PackingCategoryStore.h"

#include "app/widgets/EditCategoriesDialog.h"

namespace tripora {

bool PackingCategoryStore::editCategories() { return EditCategoriesDialog::edit(*this, m_dialogParent); }

}  // namespace tripora
