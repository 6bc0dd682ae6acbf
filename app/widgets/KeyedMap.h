// The bookkeeping of a keyed list: every row carries a 16-bit key in the high half of
// its item value, and this map ties each key to the row's 32-bit value (in practice a
// record id). Kept apart from the list control so that its rules run without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tripora {

class KeyedMap final {
public:
    // 0xFFFF marks a row that carries no key.
    static constexpr uint16_t kNoKey = 0xFFFF;

    // The key for a new row: the smallest number, counting up from the list's current
    // number of rows, that no row uses yet; nullopt when every key is taken.
    std::optional<uint16_t> freeKey(int rowCount) const;

    void set(uint16_t key, uint32_t value) { m_values[key] = value; }
    void erase(uint16_t key) { m_values.erase(key); }
    void clear() { m_values.clear(); }
    bool empty() const { return m_values.empty(); }
    size_t size() const { return m_values.size(); }

    // The value stored for the key, 0 when there is none.
    uint32_t value(uint16_t key) const;

    // The first row (in the order of `rowKeys`, the keys of the rows from the top) whose
    // key holds `value`; -1 when the map is empty or no key holds it.
    int rowOfValue(uint32_t value, const std::vector<uint16_t>& rowKeys) const;

    // Sizes the map for about 1.2 x count entries.
    void expect(int count);

private:
    std::unordered_map<uint16_t, uint32_t> m_values;
};

}  // namespace tripora
