#include "app/converters/DialingTable.h"

#include <gtest/gtest.h>

#include "app/widgets/ReportListRules.h"
#include "platform/text/Utf.h"

namespace tripora {
namespace {

std::string u8(const std::u16string& s) { return text::toUtf8(s); }

TEST(DialingTable, RowsOfTheThreeTables) {
    struct Case {
        int table;
        size_t rows;
        DialingRow first;
    };
    const Case cases[] = {
        {0, 212, {u"Afghanistan", u"93", u"+04.5"}},
        {1, 262, {u"Akron, OH", u"330", u"-05"}},
        {2, 17, {u"Calgary, AB", u"403", u"-07"}},
    };
    for (const Case& c : cases) {
        const auto rows = DialingTable::load(c.table);
        ASSERT_EQ(rows.size(), c.rows) << c.table;
        EXPECT_EQ(u8(rows[0].name), u8(c.first.name));
        EXPECT_EQ(u8(rows[0].phone), u8(c.first.phone));
        EXPECT_EQ(u8(rows[0].gmt), u8(c.first.gmt));
    }
    EXPECT_TRUE(DialingTable::load(3).empty());
    EXPECT_TRUE(DialingTable::load(-1).empty());
    EXPECT_EQ(DialingTable::title(1), u"US Area Codes");
    // Texts stay as the tables hold them: a blank in a code, a state with a trailing blank.
    bool bahamas = false;
    for (const auto& row : DialingTable::load(0)) bahamas |= row.name == u"Bahamas" && row.phone == u"1 242";
    EXPECT_TRUE(bahamas);
    bool stJohns = false;
    for (const auto& row : DialingTable::load(2))
        stJohns |= row.name == u"St.John's, NF " && row.gmt == u"-03.5";
    EXPECT_TRUE(stJohns);
    // The last line of each table is read.
    EXPECT_EQ(u8(DialingTable::fromText(1, u"A, B,1,-05\r\nC, D,2,+01\r\n").back().name), "C, D");
}

TEST(DialingTable, GmtSortsByItsWholeHours) {
    struct Case {
        const char16_t* gmt;
        int hours;
    };
    const Case cases[] = {{u"+04.5", 4}, {u"-03.5", -3}, {u"+04.5 +10", 4}, {u"0", 0},
                          {u"+05.5", 5}, {u"-10", -10},  {u"+08 +10", 8},   {u"-3.5 -8", -3}};
    for (const Case& c : cases) EXPECT_EQ(DialingTable::gmtHours(c.gmt), c.hours) << u8(c.gmt);

    // Sorting by GMT ascending: whole hours, equal hours keep their order.
    const std::vector<std::u16string> gmt = {u"+05.5", u"-03.5", u"+10", u"-10", u"+05", u"0", u"-03"};
    const auto order = report::sortOrder(gmt, true, DialingTable::gmtBefore);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 6, 5, 0, 4, 2}));
    const auto down = report::sortOrder(gmt, false, DialingTable::gmtBefore);
    EXPECT_EQ(down, (std::vector<int>{2, 0, 4, 5, 1, 6, 3}));
    // As text "-03.5" would go after "+10"; as hours it goes before.
    EXPECT_TRUE(DialingTable::gmtBefore(u"-03.5", u"+10"));
}

TEST(DialingTable, FindTakesTheFirstNameStartingWithTheText) {
    std::vector<std::u16string> names;
    for (const auto& row : DialingTable::load(0)) names.push_back(row.name);
    struct Case {
        const char16_t* typed;
        const char* name;  // the row found; null when none
        const char16_t* text;
        bool beep;
    };
    const Case cases[] = {
        {u"Bel", "Belarus", u"Bel", false},
        {u"bEL", "Belarus", u"bEL", false},  // without regard to case
        {u"Belg", "Belgium", u"Belg", false},
        {u"Belq", nullptr, u"Bel", true},  // shortened, with a beep
        {u"Q", "Qatar", u"Q", false},
        {u"Zz", nullptr, u"Z", true},
        {u"x", nullptr, u"", true},
        {u"", nullptr, u"", false},  // nothing typed: nothing happens
        {u"Afghanistan and more", nullptr, u"Afghanistan and mor", true},
    };
    for (const Case& c : cases) {
        const auto found = DialingTable::find(names, c.typed);
        if (c.name) {
            ASSERT_GE(found.row, 0) << u8(c.typed);
            EXPECT_EQ(u8(names[found.row]), c.name);
        } else {
            EXPECT_EQ(found.row, -1) << u8(c.typed);
        }
        EXPECT_EQ(found.text, c.text) << u8(c.typed);
        EXPECT_EQ(found.beep, c.beep) << u8(c.typed);
    }
    // The search goes from the top of the list as it stands (a sorted list, too).
    const std::vector<std::u16string> sorted = {u"Belize", u"Belarus"};
    EXPECT_EQ(DialingTable::find(sorted, u"bel").row, 0);
}

}  // namespace
}  // namespace tripora
