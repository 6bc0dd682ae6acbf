#include "app/converters/ResultText.h"

#include "platform/text/CNumbers.h"

namespace tripora {

std::string trimmedResultText(double value, int decimals) {
    std::string text = text::formatC(decimals == 2 ? "%.2f" : "%.4f", value);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
        if (text == "-0") text = "0";
    }
    return text;
}

std::string resultText(double value, int decimals, const TextFits& fits) {
    constexpr double kExponentFrom = 10000000;
    std::string text = trimmedResultText(value, decimals);
    if (!fits) return value >= kExponentFrom ? text::formatC("%.3e", value) : text;
    const bool cut = !fits(text);
    while (!fits(text) && text.find('.') != std::string::npos) text.pop_back();
    // Cutting can stop right after the point: a number does not end in a point.
    if (cut && !text.empty() && text.back() == '.') text.pop_back();
    if (!fits(text)) text = text::formatC("%.3e", value);
    return text;
}

}  // namespace tripora
