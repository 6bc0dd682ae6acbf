#include "shared/ConditionTable.h"

#include <gtest/gtest.h>

#include "app/online/BuiltInConditions.h"
#include "app/resources/Resources.h"
#include "platform/text/Utf.h"

namespace tripora {
namespace {

TEST(ConditionTable, TheProgramsTableByWholeCode) {
    const ConditionTable& table = builtInConditions();
    EXPECT_EQ(table.size(), 299u);
    struct Case {
        unsigned code;
        int icon, bitmap;
        const char16_t* text;
    } cases[] = {
        {300, 10, 224, u"Strong Storms"},
        {4200, 8, 211, u"Heavy Snow"},
        {600, 9, 216, u"Mixed Rain and Sleet"},
        {1000, 11, 204, u"Freezing Rain"},
        {3200, 1, 193, u"Sunny"},  // its picture number is written "0001"
        {3000, 3, 195, u"Partly Cloudy"},
        {3100, 12, 226, u"Clear"},
        {2500, 0, 0, u"Cold"},     // picture 0: text without a picture
        {4400, 0, 0, u"Missing"},  // an empty picture field: no picture, its own text
        {9510, 10, 224, u"Thundershowers and Windy"},
        // Codes that occur only inside other codes or texts are not in the table. A
        // search for the digits anywhere would give 400's line for 40, 300's for 30.
        {40, 0, 0, u""},
        {30, 0, 0, u""},
        {44, 0, 0, u""},
        {3, 0, 0, u""},
        {0, 0, 0, u""},
        {95100, 0, 0, u""},
        {65535, 0, 0, u""},
    };
    for (const Case& c : cases) {
        const Condition found = table.lookup(c.code);
        EXPECT_EQ(found.iconNumber, c.icon) << c.code;
        EXPECT_EQ(conditionBitmap(found.iconNumber), c.bitmap) << c.code;
        EXPECT_EQ(found.text, c.text) << c.code;
    }
}

TEST(ConditionTable, EveryLineOfTheProgramsTableIsFoundByItsCode) {
    // Each line read apart, by the plain split of its three fields.
    const std::string_view data = *resources::longStringData(181);
    size_t start = 0, lines = 0;
    while (start < data.size()) {
        const size_t end = data.find("\r\n", start);
        ASSERT_NE(end, std::string_view::npos);
        const std::string_view line = data.substr(start, end - start);
        start = end + 2;
        ++lines;
        const size_t a = line.find(','), b = line.find(',', a + 1);
        const unsigned code = std::stoul(std::string(line.substr(0, a)));
        const std::string icon(line.substr(a + 1, b - a - 1));
        const Condition found = builtInConditions().lookup(code);
        EXPECT_EQ(found.text, text::widenLatin1(line.substr(b + 1))) << code;
        EXPECT_EQ(found.iconNumber, icon.empty() ? 0 : std::stoi(icon)) << code;
    }
    EXPECT_EQ(lines, 299u);
}

TEST(ConditionTable, ReadsWholeFieldsOfAnyTable) {
    static const char kText[] =
        "12,1,Sunny near 40\r\n"
        "1200,4,Cloudy\n"  // a line feed alone ends a line too
        "40x,6,Not a code\r\n"
        " 41,6,Not a code either\r\n"
        "13,13,Beyond the pictures\r\n"
        "14,-3,Below them\r\n"
        "15,7 ,No picture of its own\r\n"
        "12,8,A second line for 12\r\n"
        "16,11,Text, with a comma\r\n"
        "no comma at all\r\n"
        "17,9,Last line without its end\0"
        "18,1,after the NUL";
    const ConditionTable table(std::string_view(kText, sizeof kText - 1));
    struct Case {
        unsigned code;
        Condition condition;
    } cases[] = {
        {12, {1, u"Sunny near 40"}},  // the first line of a code counts
        {1200, {4, u"Cloudy"}},
        {120, {}},
        {40, {}},
        {41, {}},
        {13, {0, u"Beyond the pictures"}},
        {14, {0, u"Below them"}},
        {15, {7, u"No picture of its own"}},  // 7 names no bitmap
        {16, {11, u"Text, with a comma"}},
        {17, {9, u"Last line without its end"}},
        {18, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(table.lookup(c.code), c.condition) << c.code;
    EXPECT_EQ(ConditionTable("").lookup(300), Condition{});
}

TEST(ConditionTable, PictureNumbersNameTheirBitmaps) {
    const int bitmaps[] = {0, 193, 0, 195, 199, 0, 207, 0, 211, 216, 224, 204, 226, 0, 0};
    for (int icon = 0; icon < 15; ++icon) EXPECT_EQ(conditionBitmap(icon), bitmaps[icon]) << icon;
    EXPECT_EQ(conditionBitmap(-1), 0);
}

}  // namespace
}  // namespace tripora
