#include "app/packing/PackingListRules.h"

#include <gtest/gtest.h>

#include "app/core/CategoryStore.h"
#include "app/packing/PackingCategoryFilter.h"

namespace tripora {
namespace {

constexpr platform::RecordId kClothing = 10;
constexpr platform::RecordId kRemoved = 11;  // a category that was deleted

PackingItem item(platform::RecordId category, bool inMyList, bool packed) {
    return {7, category, inMyList, packed, u"Socks"};
}

TEST(PackingListRules, RowFilter) {
    struct Case {
        const char* what;
        PackingItem item;
        PackingMode mode;
        int32_t tickFilter;
        platform::RecordId categoryFilter;
        bool shown;
        bool ticked;
    };
    using M = PackingMode;
    const Case cases[] = {
        {"full list shows an item not in My List, unticked", item(kClothing, false, false), M::FullList,
         kShowAll, 0, true, false},
        {"full list ticks an item in My List", item(kClothing, true, false), M::FullList, kShowAll, 0, true,
         true},
        {"full list tick ignores packed", item(kClothing, false, true), M::FullList, kShowAll, 0, true,
         false},
        {"my list skips an item not in it", item(kClothing, false, true), M::MyList, kShowAll, 0, false,
         false},
        {"my list ticks a packed item", item(kClothing, true, true), M::MyList, kShowAll, 0, true, true},
        {"my list leaves an unpacked item unticked", item(kClothing, true, false), M::MyList, kShowAll, 0,
         true, false},
        {"show checked hides an unticked row", item(kClothing, true, false), M::MyList, kShowChecked, 0,
         false, false},
        {"show unchecked hides a ticked row", item(kClothing, true, true), M::MyList, kShowUnchecked, 0,
         false, false},
        {"show unchecked keeps an unticked row", item(kClothing, false, false), M::FullList, kShowUnchecked,
         0, true, false},
        {"a filter value that is no command shows all", item(kClothing, true, true), M::MyList, 4711, 0, true,
         true},
        {"one category: its items pass", item(kClothing, false, false), M::FullList, kShowAll, kClothing,
         true, false},
        {"one category: others do not", item(kRemoved, false, false), M::FullList, kShowAll, kClothing, false,
         false},
        {"no category: an item without one passes", item(kNoCategoryId, false, false), M::FullList, kShowAll,
         kNoCategoryId, true, false},
        {"no category: an item of a removed category passes", item(kRemoved, false, false), M::FullList,
         kShowAll, kNoCategoryId, true, false},
        {"no category: an item of an active category does not", item(kClothing, false, false), M::FullList,
         kShowAll, kNoCategoryId, false, false},
    };
    for (const Case& c : cases) {
        const PackingCategoryFilter categories(c.categoryFilter, {kClothing});
        PackingRow row;
        EXPECT_EQ(rowFor(c.item, c.mode, c.tickFilter, categories, &row), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(row, (PackingRow{7, u"Socks", c.ticked})) << c.what;
        }
    }
}

TEST(PackingListRules, SortedPositionIgnoresCase) {
    const std::vector<PackingRow> rows = {
        {1, u"alarm clock", false}, {2, u"Camera", false}, {3, u"passport", true}};
    struct Case {
        std::u16string description;
        int position;
    };
    const Case cases[] = {
        {u"Adapter", 0},      // before everything
        {u"ALARM CLOCK", 0},  // equal without regard to case: before the equal row
        {u"Batteries", 1},    // between rows
        {u"camera", 1},       // equal to "Camera"
        {u"Pen", 3},          // after "passport" ("pa" < "pe")
        {u"Zipper bags", 3},  // after everything: the row count
        {u"", 0},             // the empty text sorts first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sortedPosition(rows, c.description), c.position)
            << std::string(c.description.begin(), c.description.end());
    }
    EXPECT_EQ(sortedPosition({}, u"anything"), 0);
}

TEST(PackingListRules, PrintableLines) {
    struct Case {
        PackingRow row;
        std::string line;
    };
    const Case cases[] = {
        {{1, u"Passport", true}, "[x] Passport"},
        {{1, u"Airline tickets ", false}, "[ ] Airline tickets "},  // the trailing blank is kept
        {{1, u"Charger\nCable", false}, "[ ] Charger / Cable"},
        {{1, u"Charger\r\nCable\rPlug", true}, "[x] Charger / Cable / Plug"},
        {{1, u"Z\u00fcrich map \u2013 \u5730\u56f3", false},
         "[ ] Z\xc3\xbcrich map \xe2\x80\x93 \xe5\x9c\xb0\xe5\x9b\xb3"},
        {{1, u"", false}, "[ ] "},
    };
    for (const Case& c : cases) EXPECT_EQ(printableLine(c.row), c.line);
}

}  // namespace
}  // namespace tripora
