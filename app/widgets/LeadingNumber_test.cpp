#include "app/widgets/LeadingNumber.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf.h"

namespace tripora {
namespace {

TEST(LeadingNumberTest, FirstRunOfDigitsOfAtMostTenCharacters) {
    const struct {
        std::u16string text;
        int64_t number;
    } cases[] = {
        {u"Size 38/40", 38},
        {u"42", 42},
        {u"no digits", -1},
        {u"", -1},
        {u"EU 007", 7},
        {u"US 8\u00BD", 8},
        {u"x9999999999", 9999999999},
        {u"12345678901234", 1234567890},  // only the first ten characters of the run
        {u"M 10-12", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(leadingNumber(c.text), c.number) << text::toUtf8(c.text);
}

}  // namespace
}  // namespace tripora
