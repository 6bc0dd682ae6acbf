// The measurement converter's arithmetic: an amount in one unit of a category, in another
// unit of the same category.
//
// Units are named by their position in the category's list (table order). Temperatures
// (category 6: 0 = Celsius, 1 = Fahrenheit, 2 = Kelvin) go by their formulas and show
// 2 decimals; every other category multiplies by (to-factor / from-factor) and shows 4.
#pragma once

#include <optional>
#include <string>

#include "app/converters/UnitTable.h"

namespace tripora {

struct MeasureResult {
    double value = 0;
    int decimals = 4;  // what the display rule shows: 4, or 2 for temperatures
};

class MeasureConverter final {
public:
    static constexpr int kTemperatures = 6;
    // The double-precision 5/9 of the Fahrenheit formulas.
    static constexpr double kFiveNinths = 0.5555555555555556;

    explicit MeasureConverter(UnitTable table);

    const UnitTable& table() const { return m_table; }
    const std::vector<std::u16string>& categories() const { return m_categories; }
    std::vector<const MeasureUnit*> unitsOf(int category) const;

    // The amount converted; nullopt when the category or a unit is not there, or the
    // to-unit's factor is 0 (the result field is then left as it is).
    std::optional<MeasureResult> convert(int category, int fromPosition, int toPosition, double amount) const;

    // The same for two units named as the table names them (without the leading blank);
    // nullopt with `error` set when a name is unknown or the units are of different
    // categories.
    std::optional<MeasureResult> convertByName(std::u16string_view from, std::u16string_view to,
                                               double amount, std::string* error) const;

    // Celsius, Fahrenheit, Kelvin by position, in the order the formulas are written.
    static double temperature(int fromPosition, int toPosition, double x);

private:
    UnitTable m_table;
    std::vector<std::u16string> m_categories;
};

}  // namespace tripora
