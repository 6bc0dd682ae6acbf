#include "app/widgets/NumberEditRules.h"

#include <gtest/gtest.h>

#include "platform/text/Utf.h"

namespace tripora {
namespace {

NumberEditRules rulesWith(int decimals, bool negative, int maxLength = 14) {
    NumberEditRules::Config config;
    config.decimals = decimals;
    config.negativeAllowed = negative;
    config.maxLength = maxLength;
    return NumberEditRules(config);
}

TEST(NumberEditRulesTest, CharacterRule) {
    const struct {
        std::u16string text;
        int selStart, selEnd;
        char16_t c;
        int decimals;
        bool negative;
        bool accepted;
    } cases[] = {
        {u"12.34", 5, 5, u'5', 2, true, false},  // a third decimal
        {u"12.3", 4, 4, u'4', 2, true, true},
        {u"12.34", 3, 3, u'9', 2, true, false},  // inserted among full decimals
        {u"12.34", 3, 4, u'9', 2, true, true},   // replaces a decimal
        {u"12.34", 0, 0, u'9', 2, true, true},   // the whole part is free
        {u"1.5", 3, 3, u'2', 1, true, false},
        {u"12.3", 2, 2, u'.', 2, true, false},  // a second point
        {u"12", 2, 2, u'.', 2, true, true},
        {u"12", 0, 0, u'.', 2, true, false},  // a point may not lead
        {u"", 0, 0, u'.', 2, true, true},     // an empty field takes any allowed character
        {u"12", 2, 2, u'.', 0, true, false},  // no decimals, no point
        {u"12", 0, 0, u'-', 2, true, true},
        {u"12", 1, 1, u'-', 2, true, false},  // minus only at the start
        {u"-12", 0, 0, u'-', 2, true, false},
        {u"", 0, 0, u'-', 2, false, false},
        {u"12", 2, 2, u'a', 2, true, false},
        {u"12", 2, 2, u' ', 2, true, false},
        {u"12.34", 5, 5, u'\b', 2, true, true},  // backspace always passes
        {u"12345678901234", 14, 14, u'5', 2, true, true},
        {u"123456789012345", 15, 15, u'6', 2, true, false},  // longer than 14 without the selection
        {u"123456789012345", 14, 15, u'6', 2, true, true},
        {u"123456789012345", 15, 15, u'\b', 2, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rulesWith(c.decimals, c.negative).acceptsCharacter(c.text, c.selStart, c.selEnd, c.c),
                  c.accepted)
            << text::toUtf8(c.text) << " [" << c.selStart << "," << c.selEnd << ") '" << char(c.c) << "'";
    }
}

TEST(NumberEditRulesTest, PasteRule) {
    const struct {
        std::u16string text;
        int selStart;
        std::u16string clip;
        int decimals;
        bool negative;
        bool accepted;
    } cases[] = {
        {u"", 0, u"123", 2, true, true},     {u"", 0, u"12.5", 2, true, true},
        {u"1.5", 0, u"2.5", 2, true, false},  // the field has its point
        {u"", 0, u"1.5", 0, true, false},    {u"", 0, u"-5", 2, true, true},
        {u"5", 1, u"-5", 2, true, false},  // the selection is not at the start
        {u"-5", 0, u"-1", 2, true, false},   {u"", 0, u"-1", 2, false, false},
        {u"", 0, u"1e5", 2, true, false},    {u"", 0, u"1,5", 2, true, false},
        {u"", 0, u"12\r\n", 2, true, true},  // control characters pass
        {u"7", 1, u"", 2, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rulesWith(c.decimals, c.negative).acceptsPaste(c.text, c.selStart, c.clip), c.accepted)
            << text::toUtf8(c.text) << " <- " << text::toUtf8(c.clip);
    }
}

TEST(NumberEditRulesTest, Format) {
    const struct {
        double value;
        int decimals;
        bool trim;
        std::u16string text;
    } cases[] = {
        {0, 2, true, u""},
        {-0.0, 2, true, u""},
        {0.001, 2, true, u""},   // "0.00" trims to "0"
        {-0.001, 2, true, u""},  // "-0.00" trims to "-0"
        {12.5, 2, true, u"12.5"},
        {100, 2, true, u"100"},  // zeros before the point stay
        {100, 0, true, u"100"},
        {2.5, 0, true, u"2"},  // "%.0f" rounds half to even
        {-7.25, 2, true, u"-7.25"},
        {1234567.891, 3, true, u"1234567.891"},
        {1e10, 2, true, u"10000000000"},
        {12.5, 2, false, u"12.50"},
        {0, 2, false, u"0.00"},
        {0, 0, false, u""},
    };
    for (const auto& c : cases) {
        NumberEditRules::Config config;
        config.decimals = c.decimals;
        config.trimZeros = c.trim;
        EXPECT_EQ(text::toUtf8(NumberEditRules(config).format(c.value)), text::toUtf8(c.text))
            << c.value << " with " << c.decimals;
    }
}

TEST(NumberEditRulesTest, ConvertAndMaximum) {
    const struct {
        std::u16string text;
        int maxLength;
        double value;
    } cases[] =
        {
            {u"12.5", 14, 12.5},  {u"", 14, 0},   {u"abc", 14, 0},  {u"-3.25", 14, -3.25},
            {u"12.5x", 14, 12.5}, {u"1.", 14, 1}, {u".5", 14, 0.5}, {u"-", 14, 0},
            {u"12345", 4, 1234},  // only maxLength characters are read
        };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(rulesWith(2, true, c.maxLength).convert(c.text), c.value) << text::toUtf8(c.text);
    }
    const NumberEditRules rules;
    EXPECT_FALSE(rules.exceedsMaximum(1e10));
    EXPECT_TRUE(rules.exceedsMaximum(10000000001.0));
}

}  // namespace
}  // namespace tripora
