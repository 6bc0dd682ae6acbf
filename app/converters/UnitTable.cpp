#include "app/converters/UnitTable.h"

#include "app/core/TextTableReader.h"
#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {

// "%f" into a 32-bit float: no number leaves the float at 0.
double readFactor(const std::u16string& field) {
    return static_cast<double>(text::parseCFloat(text::narrowLatin1(field.substr(0, 64))).value_or(0.0f));
}

std::u16string_view withoutLeadingBlanks(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    return s;
}

UnitTable read(TextTableReader& reader) {
    std::vector<MeasureUnit> units;
    MeasureUnit unit;
    readTable(
        reader,
        [&](int field, const std::u16string& text) {
            if (field == 0)
                unit.category = text;
            else if (field == 1)
                unit.name = text;
            else if (field == 2)
                unit.factor = readFactor(text);
        },
        [&] {
            unit.index = static_cast<int>(units.size());
            units.push_back(unit);
        });
    return UnitTable(std::move(units));
}

}  // namespace

UnitTable UnitTable::load() {
    TextTableReader reader = TextTableReader::forTable(kTableId);
    return read(reader);
}

UnitTable UnitTable::fromText(std::u16string text) {
    TextTableReader reader(std::move(text));
    return read(reader);
}

std::vector<std::u16string> UnitTable::categories() const {
    std::vector<std::u16string> names;
    for (const MeasureUnit& u : m_units) {
        if (names.empty() || names.back() != u.category) names.push_back(u.category);
    }
    return names;
}

std::vector<const MeasureUnit*> UnitTable::unitsOf(std::u16string_view category) const {
    std::vector<const MeasureUnit*> found;
    for (const MeasureUnit& u : m_units) {
        if (u.category == category) found.push_back(&u);
    }
    return found;
}

const MeasureUnit* UnitTable::byIndex(int index) const {
    for (const MeasureUnit& u : m_units) {
        if (u.index == index) return &u;
    }
    return nullptr;
}

const MeasureUnit* UnitTable::byName(std::u16string_view name) const {
    name = withoutLeadingBlanks(name);
    for (const MeasureUnit& u : m_units) {
        if (withoutLeadingBlanks(u.name) == name) return &u;
    }
    return nullptr;
}

}  // namespace tripora
