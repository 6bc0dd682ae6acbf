#include "app/widgets/NumberEditRules.h"

#include <algorithm>

#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {
constexpr char16_t kBackspace = 8;

bool isControl(char16_t c) { return c < 32; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool holds(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }
}  // namespace

bool NumberEditRules::acceptsCharacter(std::u16string_view text, int selStart, int selEnd, char16_t c) const {
    const bool backspace = c == kBackspace;
    const bool considered = isControl(c) || isDigit(c) || (c == u'-' && m_config.negativeAllowed) ||
                            (c == u'.' && m_config.decimals > 0);
    if (!considered) return false;

    const int length = static_cast<int>(text.size());
    if (!backspace && length - (selEnd - selStart) > m_config.maxLength) return false;

    if (text.empty()) return true;

    if (c == u'.' && (holds(text, u'.') || selStart == 0)) return false;
    if (c == u'-' && (holds(text, u'-') || selStart != 0)) return false;

    const size_t pointAt = text.find(u'.');
    if (!backspace && pointAt != std::u16string_view::npos) {
        const int point = static_cast<int>(pointAt);
        if (selStart - point > m_config.decimals) return false;
        if (selStart > point) {
            const int decimalsAfter = (length - point - 1) - (selEnd - selStart) + 1;
            if (decimalsAfter > m_config.decimals) return false;
        }
    }
    return true;
}

bool NumberEditRules::acceptsPaste(std::u16string_view text, int selStart, std::u16string_view clip) const {
    for (const char16_t c : clip) {
        if (isControl(c) || isDigit(c)) continue;
        if (c == u'-' && m_config.negativeAllowed && !holds(text, u'-') && selStart == 0) continue;
        if (c == u'.' && m_config.decimals > 0 && !holds(text, u'.')) continue;
        return false;
    }
    return true;
}

std::u16string NumberEditRules::format(double value) const {
    const std::string format = "%." + std::to_string(std::max(m_config.decimals, 0)) + "f";
    std::string shown = text::formatC(format.c_str(), value);
    if (m_config.trimZeros && shown.find('.') != std::string::npos) {
        while (!shown.empty() && shown.back() == '0') shown.pop_back();
        if (!shown.empty() && shown.back() == '.') shown.pop_back();
    }
    if (shown == "0" || shown == "-0") shown.clear();
    return text::widenLatin1(shown);
}

double NumberEditRules::convert(std::u16string_view text) const {
    const std::string bytes = text::narrowLatin1(text.substr(0, std::max(m_config.maxLength, 0)));
    return text::parseCDouble(bytes).value_or(0.0);
}

}  // namespace tripora
