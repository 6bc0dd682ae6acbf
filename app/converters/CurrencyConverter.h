// The currency converter's arithmetic without a display: three columns (a currency
// rate each) by three lines of amounts, the totals row and the rate line's texts.
//
// Every amount is held as its field shows it: written through the amount fields'
// display rule (2 decimals, trailing zeros dropped) and read back as the number that
// text shows, so a conversion and the totals use exactly what the user sees.
#pragma once

#include <array>
#include <string>

#include "app/widgets/NumberEditRules.h"

namespace tripora {

class CurrencyConverter final {
public:
    static constexpr int kColumns = 3;
    static constexpr int kLines = 3;

    // The amount fields: 2 decimals, a leading minus, 14 characters, values up to 1e10.
    static NumberEditRules::Config amountConfig();

    CurrencyConverter();

    void setRate(int column, double rate) { m_rates[column] = rate; }
    double rate(int column) const { return m_rates[column]; }

    // Stores `value` as the field (column, line) would show it.
    void setAmount(int column, int line, double value);
    double amount(int column, int line) const { return m_amounts[line][column]; }
    // The text the field shows (zero is the empty text).
    std::u16string amountText(int column, int line) const;

    // A conversion from the field (column, line): every other column of the line becomes
    // (rate(other) × (1 ÷ rate(column))) × amount, shown by the display rule; then the
    // totals. A column without a usable rate (zero, negative, not finite) converts to
    // and from nothing: the line's other fields become 0.
    void convertFrom(int column, int line);
    // Sets every amount of the line to 0 (a line being hidden) and recomputes the totals.
    void clearLine(int line);
    // Sets all nine amounts and the totals to 0.
    void clearAll();

    // (line 3 + line 2) + line 1 of the column, as its totals field shows it.
    double total(int column) const { return m_totals[column]; }
    std::u16string totalText(int column) const;

    // The rate line: one unit of the base column's currency in the other column's,
    // rate(other) ÷ rate(base) as "%.2f"; empty when the base has no usable rate.
    std::u16string rateText(int base, int other) const;

    // What `amount` of a currency at `fromRate` is in one at `toRate`, as the converter
    // shows it: the typed amount as its field shows it, converted, then shown.
    static std::u16string convertedText(double amount, double fromRate, double toRate);

private:
    double shown(double value) const;
    void updateTotals();

    NumberEditRules m_rules;
    std::array<double, kColumns> m_rates{};
    std::array<std::array<double, kColumns>, kLines> m_amounts{};
    std::array<double, kColumns> m_totals{};
};

}  // namespace tripora
