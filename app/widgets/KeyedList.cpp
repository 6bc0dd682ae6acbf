#include "app/widgets/KeyedList.h"

namespace tripora {

KeyedList::KeyedList(QWidget* parent) : ReportList(parent) {}

int KeyedList::insertRow(int position, const QString& text, uint32_t value) {
    const auto key = m_map.freeKey(rowCount());
    if (!key) return -1;
    const int row = insertRowWithKey(position, text, *key);
    if (row >= 0) m_map.set(*key, value);
    return row;
}

void KeyedList::deleteRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    m_map.erase(keyOfRow(row));
    ReportList::deleteRow(row);
}

void KeyedList::deleteAllRows() {
    m_map.clear();
    ReportList::deleteAllRows();
}

uint32_t KeyedList::valueOfRow(int row) const {
    if (row < 0 || row >= rowCount()) return 0;
    return m_map.value(keyOfRow(row));
}

int KeyedList::rowOfValue(uint32_t value) const { return m_map.rowOfValue(value, rowKeys()); }

std::vector<uint16_t> KeyedList::rowKeys() const {
    std::vector<uint16_t> keys;
    keys.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) keys.push_back(keyOfRow(row));
    return keys;
}

}  // namespace tripora
