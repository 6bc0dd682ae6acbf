#include "app/widgets/CategoryComboBox.h"

#include "app/core/CategoryStore.h"

namespace tripora {

CategoryComboBox::CategoryComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) { emit valueChosen(data(index)); });
}

bool CategoryComboBox::insert(int position, const std::u16string& text, uint32_t data) {
    const int before = QComboBox::count();
    insertItem(position, QString::fromStdU16String(text), QVariant::fromValue<uint>(data));
    return QComboBox::count() == before + 1;
}

uint32_t CategoryComboBox::data(int position) const {
    if (position < 0 || position >= QComboBox::count()) return kEditCategoriesId;
    return itemData(position).toUInt();
}

}  // namespace tripora
