// The drop-down list of categories that the category store fills: optionally "All
// Categories" (0), "No Categories" (-2), the active categories with their record ids and
// "Edit Categories..." (-1). What picking an entry does is the screen's.
#pragma once

#include <cstdint>

#include <QComboBox>

#include "app/widgets/ListSink.h"

namespace tripora {

class CategoryComboBox : public QComboBox, public ListSink {
    Q_OBJECT
public:
    explicit CategoryComboBox(QWidget* parent = nullptr);

    void clear() override { QComboBox::clear(); }
    int count() const override { return QComboBox::count(); }
    bool insert(int position, const std::u16string& text, uint32_t data) override;
    // The entry's value; -1 (the "Edit Categories..." value) for no entry.
    uint32_t data(int position) const override;
    void select(int position) override { setCurrentIndex(position); }

    // The value of the entry that shows.
    uint32_t selectedValue() const { return data(currentIndex()); }

signals:
    // The user picked the entry with this value.
    void valueChosen(uint32_t value);
};

}  // namespace tripora
