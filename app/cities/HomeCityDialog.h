// The first start's question: which city is home? Its answer becomes clock 1's city.
#pragma once

#include <QDialog>

#include "platform/objectstore/ObjectStore.h"

class QListWidget;

namespace tripora {

class CityStore;

class HomeCityDialog final : public QDialog {
    Q_OBJECT
public:
    HomeCityDialog(CityStore& cities, QWidget* parent);

    QListWidget* list() const { return m_list; }
    // The chosen city's record id, 0 when none is selected.
    platform::RecordId chosen() const;

    // OK stores the chosen city as "City1" and tells the Today item.
    void accept() override;

private:
    QListWidget* m_list;
};

}  // namespace tripora
