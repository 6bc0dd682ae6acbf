#include "app/converters/MeasureConverter.h"

#include <algorithm>

#include "platform/text/Utf.h"

namespace tripora {

MeasureConverter::MeasureConverter(UnitTable table)
    : m_table(std::move(table)), m_categories(m_table.categories()) {}

std::vector<const MeasureUnit*> MeasureConverter::unitsOf(int category) const {
    if (category < 0 || category >= static_cast<int>(m_categories.size())) return {};
    return m_table.unitsOf(m_categories[category]);
}

double MeasureConverter::temperature(int fromPosition, int toPosition, double x) {
    constexpr double kKelvinZero = 273.15;
    switch (fromPosition * 3 + toPosition) {
        case 0 * 3 + 1:
            return x * 1.8 + 32;
        case 0 * 3 + 2:
            return x + kKelvinZero;
        case 1 * 3 + 0:
            return (x - 32) * kFiveNinths;
        case 1 * 3 + 2:
            return (x - 32) * kFiveNinths + kKelvinZero;
        case 2 * 3 + 0:
            return x - kKelvinZero;
        case 2 * 3 + 1:
            return (x - kKelvinZero) * 1.8 + 32;
        default:
            return x;
    }
}

std::optional<MeasureResult> MeasureConverter::convert(int category, int fromPosition, int toPosition,
                                                       double amount) const {
    const auto units = unitsOf(category);
    const int count = static_cast<int>(units.size());
    if (fromPosition < 0 || toPosition < 0 || fromPosition >= count || toPosition >= count)
        return std::nullopt;
    if (category == kTemperatures) {
        if (fromPosition > 2 || toPosition > 2) return std::nullopt;
        return MeasureResult{temperature(fromPosition, toPosition, amount), 2};
    }
    const double ff = units[fromPosition]->factor;
    const double ft = units[toPosition]->factor;
    if (ft == 0 || ff == 0) return std::nullopt;  // a factor of 0 would show "inf"
    return MeasureResult{amount * (ft / ff), 4};
}

std::optional<MeasureResult> MeasureConverter::convertByName(std::u16string_view from, std::u16string_view to,
                                                             double amount, std::string* error) const {
    const MeasureUnit* a = m_table.byName(from);
    const MeasureUnit* b = m_table.byName(to);
    for (const auto& [unit, name] : {std::pair{a, from}, std::pair{b, to}}) {
        if (!unit) {
            *error = "unknown unit '" + text::toUtf8(name) + "'";
            return std::nullopt;
        }
    }
    if (a->category != b->category) {
        *error = "'" + text::toUtf8(from) + "' and '" + text::toUtf8(to) + "' are not of one category";
        return std::nullopt;
    }
    const int category = static_cast<int>(std::find(m_categories.begin(), m_categories.end(), a->category) -
                                          m_categories.begin());
    const auto units = unitsOf(category);
    const auto position = [&](const MeasureUnit* u) {
        return static_cast<int>(std::find(units.begin(), units.end(), u) - units.begin());
    };
    auto r = convert(category, position(a), position(b), amount);
    if (!r) *error = "'" + text::toUtf8(to) + "' has no factor";
    return r;
}

}  // namespace tripora
