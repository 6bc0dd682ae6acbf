#include "app/widgets/KeyedMap.h"

#include <gtest/gtest.h>

namespace tripora {
namespace {

KeyedMap mapWithKeys(std::initializer_list<uint16_t> keys) {
    KeyedMap map;
    for (const uint16_t key : keys) map.set(key, 1000u + key);
    return map;
}

TEST(KeyedMapTest, FreeKeyCountsUpFromTheRowCount) {
    const struct {
        std::initializer_list<uint16_t> keys;
        int rowCount;
        uint16_t key;
    } cases[] = {
        {{}, 0, 0},     {{0, 1, 2}, 3, 3}, {{0, 2}, 2, 3},  // key 1 is free but below the row count
        {{0, 1}, 2, 2}, {{0, 3}, 2, 2},    {{5}, 0, 0},    {{2, 3, 4}, 2, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapWithKeys(c.keys).freeKey(c.rowCount), std::optional<uint16_t>(c.key)) << c.rowCount;
    }
    EXPECT_EQ(mapWithKeys({0xFFFE}).freeKey(0xFFFE), std::nullopt);  // 0xFFFF means "no key"
}

TEST(KeyedMapTest, ValuesAndRowsOfValues) {
    KeyedMap map;
    EXPECT_EQ(map.rowOfValue(0, {0xFFFF}), -1);  // an empty map finds nothing, not even 0
    map.expect(10);
    map.set(7, 300);
    map.set(2, 100);
    map.set(4, 300);
    EXPECT_EQ(map.value(2), 100u);
    EXPECT_EQ(map.value(3), 0u);
    const std::vector<uint16_t> rowKeys = {2, 4, 7};
    EXPECT_EQ(map.rowOfValue(100, rowKeys), 0);
    EXPECT_EQ(map.rowOfValue(300, rowKeys), 1);  // the first row that holds it
    EXPECT_EQ(map.rowOfValue(200, rowKeys), -1);
    map.erase(4);
    EXPECT_EQ(map.rowOfValue(300, rowKeys), 2);
    EXPECT_EQ(map.value(4), 0u);
    map.clear();
    EXPECT_TRUE(map.empty());
}

}  // namespace
}  // namespace tripora
