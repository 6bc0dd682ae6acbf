#include "app/widgets/KeyedList.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/widgets/QtTestPrinters.h"

namespace tripora {
namespace {

TEST(KeyedListTest, KeysAreReusedOnlyFromTheRowCountUp) {
    KeyedList list;
    list.addColumn("Name", 100);
    EXPECT_EQ(list.rowOfValue(0), -1);
    list.expect(4);
    for (const auto& [name, value] : {std::pair{"A", 100u}, {"B", 200u}, {"C", 300u}}) {
        list.insertRow(list.rowCount(), name, value);
    }
    EXPECT_EQ(list.rowOfValue(200), 1);
    EXPECT_EQ(list.rowOfValue(999), -1);
    EXPECT_EQ(list.valueOfRow(2), 300u);
    EXPECT_EQ(list.valueOfRow(7), 0u);

    const struct {
        const char* deleted;  // the row deleted before the insert
        uint32_t deletedValue;
        const char* inserted;
        uint32_t value;
        uint16_t key;
    } steps[] = {
        {"B", 200, "D", 400, 3},  // key 1 is free but below the row count (2)
        {"C", 300, "E", 500, 2},  // key 2 is free again and the first from the row count up
        {"A", 100, "F", 600, 4},  // keys 0 and 1 are free but below the row count
    };
    for (const auto& step : steps) {
        list.deleteRow(list.findRow(step.deleted));
        EXPECT_EQ(list.rowOfValue(step.deletedValue), -1);
        const int row = list.insertRow(0, step.inserted, step.value);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(list.keyOfRow(row), step.key) << step.inserted;
        EXPECT_EQ(list.valueOfRow(row), step.value);
        EXPECT_EQ(list.rowOfValue(step.value), row);
    }

    // Values follow their rows through a sort.
    list.sortBy(0, false);
    EXPECT_EQ(list.cellText(0, 0), "F");
    EXPECT_EQ(list.rowOfValue(600), 0);
    EXPECT_EQ(list.valueOfRow(list.findRow("D")), 400u);
    EXPECT_EQ(list.valueOfRow(list.findRow("E")), 500u);

    list.deleteAllRows();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.rowOfValue(600), -1);
    EXPECT_EQ(list.keyOfRow(list.insertRow(0, "G", 700)), 0);  // every key is free again
}

}  // namespace
}  // namespace tripora
