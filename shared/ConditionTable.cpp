#include "shared/ConditionTable.h"

#include <charconv>
#include <cstdlib>

#include "platform/text/Utf.h"

namespace tripora {

int conditionBitmap(int iconNumber) {
    switch (iconNumber) {
        case 1:
            return 193;
        case 3:
            return 195;
        case 4:
            return 199;
        case 6:
            return 207;
        case 8:
            return 211;
        case 9:
            return 216;
        case 10:
            return 224;
        case 11:
            return 204;
        case 12:
            return 226;
        default:
            return 0;
    }
}

ConditionTable::ConditionTable(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const size_t firstComma = line.find(',');
        if (firstComma == std::string_view::npos) continue;
        const std::string_view codeField = line.substr(0, firstComma);
        // The code is the whole field: digits only, so that "40" is never "4400".
        unsigned code = 0;
        const auto [codeEnd, error] =
            std::from_chars(codeField.data(), codeField.data() + codeField.size(), code);
        if (error != std::errc() || codeEnd != codeField.data() + codeField.size()) continue;

        const std::string_view rest = line.substr(firstComma + 1);
        const size_t secondComma = rest.find(',');
        const std::string_view iconField = rest.substr(0, secondComma);
        const std::string_view textField =
            secondComma == std::string_view::npos ? std::string_view() : rest.substr(secondComma + 1);

        Condition condition;
        const int icon = std::atoi(std::string(iconField).c_str());
        condition.iconNumber = icon >= 1 && icon <= 12 ? icon : 0;
        condition.text = text::widenLatin1(textField);
        m_conditions.emplace(code, std::move(condition));
    }
}

Condition ConditionTable::lookup(unsigned code) const {
    const auto it = m_conditions.find(code);
    return it == m_conditions.end() ? Condition{} : it->second;
}

}  // namespace tripora
