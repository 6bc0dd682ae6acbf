// The packing list's category store: editing its categories runs the Edit Categories
// dialog on it.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/CategoryStore.h"

namespace tripora {

class PackingCategoryStore : public CategoryStore {
public:
    explicit PackingCategoryStore(QWidget* dialogParent = nullptr) : m_dialogParent(dialogParent) {}

    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }

    // Runs the Edit Categories dialog on this store; whether anything changed, so the
    // caller knows to refill its category list.
    bool editCategories() override;

private:
    QPointer<QWidget> m_dialogParent;
};

}  // namespace tripora
