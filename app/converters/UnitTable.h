// The measurement converter's units, from table 160: one entry per line, in table order,
// each with its line number, category, name (with the table's leading blank) and factor.
//
// The factor says how many of the unit make one of its category's reference unit (the
// unit whose factor is 1). It is read as the C library's "%f" reads it into a 32-bit
// float and then widened, so 35.27336 becomes 35.273361206054688. For temperatures the
// factor is a scale number the conversion does not use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tripora {

struct MeasureUnit {
    int index = 0;  // the unit's 0-based line in the table
    std::u16string category;
    std::u16string name;
    double factor = 0;
};

class UnitTable final {
public:
    static constexpr unsigned kTableId = 160;

    UnitTable() = default;
    explicit UnitTable(std::vector<MeasureUnit> units) : m_units(std::move(units)) {}

    // The program's table 160, or `text` read the same way (CR LF lines, comma fields,
    // not trimmed). A missing table gives no units. A line with fewer than three fields
    // keeps the previous line's values for the missing ones, as the table reader does.
    static UnitTable load();
    static UnitTable fromText(std::u16string text);

    const std::vector<MeasureUnit>& units() const { return m_units; }

    // The category names in table order, each once: a name is added whenever it differs
    // from the previous unit's.
    std::vector<std::u16string> categories() const;
    // The units whose category equals `category`, in table order.
    std::vector<const MeasureUnit*> unitsOf(std::u16string_view category) const;
    // The unit at table line `index`; null when there is none.
    const MeasureUnit* byIndex(int index) const;
    // The unit named `name`, compared without the table's leading blank; null when none.
    const MeasureUnit* byName(std::u16string_view name) const;

private:
    std::vector<MeasureUnit> m_units;
};

}  // namespace tripora
