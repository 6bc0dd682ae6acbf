#include "app/widgets/KeyedMap.h"

namespace tripora {

std::optional<uint16_t> KeyedMap::freeKey(int rowCount) const {
    for (int key = rowCount < 0 ? 0 : rowCount; key < kNoKey; ++key) {
        if (!m_values.contains(static_cast<uint16_t>(key))) return static_cast<uint16_t>(key);
    }
    return std::nullopt;
}

uint32_t KeyedMap::value(uint16_t key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? 0 : it->second;
}

int KeyedMap::rowOfValue(uint32_t value, const std::vector<uint16_t>& rowKeys) const {
    if (m_values.empty()) return -1;
    for (size_t row = 0; row < rowKeys.size(); ++row) {
        const auto it = m_values.find(rowKeys[row]);
        if (it != m_values.end() && it->second == value) return static_cast<int>(row);
    }
    return -1;
}

void KeyedMap::expect(int count) {
    if (count > 0) m_values.reserve(static_cast<size_t>(count) * 6 / 5);
}

}  // namespace tripora
