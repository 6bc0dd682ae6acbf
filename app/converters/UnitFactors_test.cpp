// Every factor of the unit table against the units' legal definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/converters/UnitTable.h"
#include "platform/text/Utf.h"

namespace tripora {
namespace {

// The definitions, in SI units, as the law fixes them.
constexpr double kYard = 0.9144;                // international yard (1959), m
constexpr double kFoot = kYard / 3;             // m
constexpr double kInch = kYard / 36;            // 0.0254 m
constexpr double kMile = 1760 * kYard;          // 1609.344 m
constexpr double kNauticalMile = 1852;          // m (1929 international)
constexpr double kAcre = 4840 * kYard * kYard;  // 4046.8564224 m²
constexpr double kTsubo = 400.0 / 121;          // m² (Japanese Measurement Law: 1 ken = 20/11 m)
constexpr double kPound = 0.45359237;           // international avoirdupois pound (1959), kg
constexpr double kOunce = kPound / 16;          // avoirdupois ounce, kg
constexpr double kStone = 14 * kPound;          // kg
constexpr double kImperialGallon = 4.54609;     // L (Weights and Measures Act 1985)
constexpr double kImperialPint = kImperialGallon / 8;
constexpr double kImperialFluidOunce = kImperialGallon / 160;
constexpr double kCubicInch = kInch * kInch * kInch * 1000;  // L
constexpr double kUsGallon = 231 * kCubicInch;               // 3.785411784 L
constexpr double kUsPint = kUsGallon / 8;
constexpr double kUsFluidOunce = kUsGallon / 128;
constexpr double kHour = 3600;  // s

// How many of each unit make one of its category's reference unit (kg, m², km, m,
// km/h, L). Temperatures carry scale numbers, not factors.
const std::map<std::string, double>& definitions() {
    static const std::map<std::string, double> d = {
        {"Kg - Kilogram", 1},
        {"gr - Gram", 1000},
        {"oz - Ounce", 1 / kOunce},
        {"Stone", 1 / kStone},
        {"lb - Pound", 1 / kPound},
        {"m\u00b2 - Meter\u00b2", 1},
        {"km\u00b2 - Kilometer\u00b2", 1e-6},
        {"cm\u00b2 - Centimeter\u00b2", 1e4},
        {"yd\u00b2 - Yard\u00b2", 1 / (kYard * kYard)},
        {"mile\u00b2 - Mile\u00b2", 1 / (kMile * kMile)},
        {"ft\u00b2 - Foot\u00b2", 1 / (kFoot * kFoot)},
        {"Acre", 1 / kAcre},
        {"Tsubo", 1 / kTsubo},
        {"Mile", 1000 / kMile},
        {"Km - Kilometer", 1},
        {"NM - Nautical Mile", 1000 / kNauticalMile},
        {"m - Meter", 1},
        {"yd - Yard", 1 / kYard},
        {"ft - Foot", 1 / kFoot},
        {"cm - Centimeter", 100},
        {"in - Inch", 1 / kInch},
        {"mph - Mile/Hour", 1000 / kMile},
        {"kph - Kilometer / Hour", 1},
        {"kn - Knots", 1000 / kNauticalMile},
        {"m/s - Meter/Second", 1000 / kHour},
        {"Ml - Mililiter", 1000},
        {"CC - Cm3", 1000},
        {"Pint UK", 1 / kImperialPint},
        {"Pint US", 1 / kUsPint},
        {"Liter", 1},
        {"gal UK", 1 / kImperialGallon},
        {"gal US", 1 / kUsGallon},
        {"oz UK", 1 / kImperialFluidOunce},
        {"oz US", 1 / kUsFluidOunce},
        {"\u00b0C - Centigrade", 1},
        {"\u00b0F - Fahrenheit", 2},
        {"\u00b0K - Kelvin", 3},
    };
    return d;
}

TEST(UnitFactors, EveryFactorIsWithinOnePartInTenThousandOfItsDefinition) {
    const UnitTable table = UnitTable::load();
    ASSERT_EQ(table.units().size(), definitions().size());
    for (const MeasureUnit& unit : table.units()) {
        const std::string name = text::toUtf8(unit.name.substr(1));
        const auto it = definitions().find(name);
        ASSERT_NE(it, definitions().end()) << "no definition for '" << name << "'";
        EXPECT_LE(std::fabs(unit.factor / it->second - 1), 1e-4)
            << name << ": table " << unit.factor << ", definition " << it->second;
    }
}

TEST(UnitFactors, TheReferenceUnitOfEachCategoryHasFactorOne) {
    const UnitTable table = UnitTable::load();
    for (const std::u16string& category : table.categories()) {
        int ones = 0;
        for (const MeasureUnit* unit : table.unitsOf(category)) ones += unit->factor == 1;
        EXPECT_GE(ones, 1) << text::toUtf8(category);
    }
}

}  // namespace
}  // namespace tripora
