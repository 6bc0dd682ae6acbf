#include "app/widgets/LeadingNumber.h"

namespace tripora {

namespace {
constexpr int kMaxDigits = 10;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

int64_t leadingNumber(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && !isDigit(text[i])) ++i;
    if (i == text.size()) return -1;
    int64_t value = 0;
    for (int taken = 0; i < text.size() && isDigit(text[i]) && taken < kMaxDigits; ++i, ++taken) {
        value = value * 10 + (text[i] - u'0');
    }
    return value;
}

}  // namespace tripora
