#include "platform/text/Utf.h"

#include <gtest/gtest.h>

namespace tripora::text {
namespace {

TEST(Utf, RoundTripsThroughUtf8) {
    const std::u16string cases[] = {u"", u"New York NY", u"Z\u00fcrich", u"\u00b0F", u"\u65e5\u672c",
                                    u"\U0001F30D globe"};
    for (const auto& s : cases) EXPECT_EQ(fromUtf8(toUtf8(s)), s);
    EXPECT_EQ(toUtf8(u"\u00b0"), "\xc2\xb0");
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(fromUtf8("a\xff" "b"), u"a\ufffd" "b");
    EXPECT_EQ(fromUtf8("\xe6\x97"), u"\ufffd\ufffd");     // truncated sequence
    EXPECT_EQ(fromUtf8("\xc0\xaf"), u"\ufffd\ufffd");     // overlong '/'
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
}

TEST(Utf, Latin1WidensByteByByte) {
    EXPECT_EQ(widenLatin1("\xb0" "F km\xb2 \xbd"), u"\u00b0F km\u00b2 \u00bd");
    EXPECT_EQ(narrowLatin1(u"\u00b0C \u20ac"), "\xb0" "C ?");
}

TEST(Utf, FoldsAsciiAndLatin1Letters) {
    EXPECT_EQ(foldCase(u"Software\\NORVANE\\\u00c9t\u00e9 \u00d7"), u"software\\norvane\\\u00e9t\u00e9 \u00d7");
}

}  // namespace
}  // namespace tripora::text
