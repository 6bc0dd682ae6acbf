#include "app/converters/CurrencyConverter.h"

#include <cmath>

#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {

bool usable(double rate) { return std::isfinite(rate) && rate > 0; }

}  // namespace

NumberEditRules::Config CurrencyConverter::amountConfig() {
    NumberEditRules::Config config;
    config.decimals = 2;
    config.negativeAllowed = true;
    config.maxLength = 14;
    config.maxValue = 10000000000.0;
    return config;
}

CurrencyConverter::CurrencyConverter() : m_rules(amountConfig()) {}

double CurrencyConverter::shown(double value) const {
    if (!std::isfinite(value)) return 0;
    return m_rules.convert(m_rules.format(value));
}

void CurrencyConverter::setAmount(int column, int line, double value) {
    m_amounts[line][column] = shown(value);
}

std::u16string CurrencyConverter::amountText(int column, int line) const {
    return m_rules.format(m_amounts[line][column]);
}

std::u16string CurrencyConverter::totalText(int column) const { return m_rules.format(m_totals[column]); }

void CurrencyConverter::convertFrom(int column, int line) {
    const double x = m_amounts[line][column];
    const double from = m_rates[column];
    const double k = usable(from) ? 1.0 / from : 0.0;
    for (int other = 0; other < kColumns; ++other) {
        if (other == column) continue;
        const double to = m_rates[other];
        m_amounts[line][other] = usable(from) && usable(to) ? shown((to * k) * x) : 0.0;
    }
    updateTotals();
}

void CurrencyConverter::clearLine(int line) {
    m_amounts[line].fill(0);
    updateTotals();
}

void CurrencyConverter::clearAll() {
    for (auto& line : m_amounts) line.fill(0);
    updateTotals();
}

void CurrencyConverter::updateTotals() {
    for (int c = 0; c < kColumns; ++c)
        m_totals[c] = shown((m_amounts[2][c] + m_amounts[1][c]) + m_amounts[0][c]);
}

std::u16string CurrencyConverter::rateText(int base, int other) const {
    if (!usable(m_rates[base]) || !std::isfinite(m_rates[other])) return {};
    return text::widenLatin1(text::formatC("%.2f", m_rates[other] / m_rates[base]));
}

std::u16string CurrencyConverter::convertedText(double amount, double fromRate, double toRate) {
    CurrencyConverter converter;
    converter.setRate(0, fromRate);
    converter.setRate(1, toRate);
    converter.setRate(2, toRate);
    converter.setAmount(0, 0, amount);
    converter.convertFrom(0, 0);
    return converter.amountText(1, 0);
}

}  // namespace tripora
