// What a numeric field accepts and how it shows its number: the character rule that each
// typed character passes before the field sees it, the paste rule, and the conversions
// between the number and its text. No display needed; NumberEdit applies these.
#pragma once

#include <string>
#include <string_view>

namespace tripora {

class NumberEditRules final {
public:
    struct Config {
        int decimals = 2;             // digits allowed after the point; 0 forbids the point
        bool negativeAllowed = true;  // whether a leading minus sign may be typed
        int maxLength = 14;           // longest text accepted while typing
        double maxValue = 1e10;       // largest value accepted while typing
        bool trimZeros = true;        // cut trailing zeros (and then the point) when shown
    };

    NumberEditRules() = default;
    explicit NumberEditRules(const Config& config) : m_config(config) {}

    const Config& config() const { return m_config; }
    void setConfig(const Config& config) { m_config = config; }

    // Whether character `c`, typed into `text` with the selection [selStart, selEnd), may
    // reach the field. Backspace (8) is a control character and always passes.
    bool acceptsCharacter(std::u16string_view text, int selStart, int selEnd, char16_t c) const;

    // Whether `clip` may be pasted into `text` whose selection starts at `selStart`: every
    // character must be a control character or a digit, or a minus sign (negatives
    // allowed, none in the field yet, selection at the beginning), or a point (decimals
    // allowed, none in the field yet).
    bool acceptsPaste(std::u16string_view text, int selStart, std::u16string_view clip) const;

    // "%.<decimals>f" in the C locale; with trimming, trailing zeros and then a trailing
    // point are cut; "0" and "-0" become the empty text, so zero shows as an empty field.
    std::u16string format(double value) const;

    // The text read as a decimal number, from at most maxLength single-byte characters;
    // 0 when it is no number.
    double convert(std::u16string_view text) const;

    // Whether a typed value is beyond the largest accepted one.
    bool exceedsMaximum(double value) const { return value > m_config.maxValue; }

private:
    Config m_config;
};

}  // namespace tripora
