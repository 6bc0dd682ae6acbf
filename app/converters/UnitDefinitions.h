// The legal definitions of the measurement converter's units, for tests: how many of each
// unit make one of its category's reference unit (kg, m², km, m, km/h, L), keyed by the
// unit's name as the table gives it without its leading blank (UTF-8).
#pragma once

#include <map>
#include <string>

namespace tripora::testing {

// The definitions, in SI units, as the law fixes them.
inline constexpr double kYard = 0.9144;                // international yard (1959), m
inline constexpr double kFoot = kYard / 3;             // m
inline constexpr double kInch = kYard / 36;            // 0.0254 m
inline constexpr double kMile = 1760 * kYard;          // 1609.344 m
inline constexpr double kNauticalMile = 1852;          // m (1929 international)
inline constexpr double kAcre = 4840 * kYard * kYard;  // 4046.8564224 m²
inline constexpr double kTsubo = 400.0 / 121;          // m² (Japanese Measurement Law: 1 ken = 20/11 m)
inline constexpr double kPound = 0.45359237;           // international avoirdupois pound (1959), kg
inline constexpr double kOunce = kPound / 16;          // avoirdupois ounce, kg
inline constexpr double kStone = 14 * kPound;          // kg
inline constexpr double kImperialGallon = 4.54609;     // L (Weights and Measures Act 1985)
inline constexpr double kImperialPint = kImperialGallon / 8;
inline constexpr double kImperialFluidOunce = kImperialGallon / 160;
inline constexpr double kCubicInch = kInch * kInch * kInch * 1000;  // L
inline constexpr double kUsGallon = 231 * kCubicInch;               // 3.785411784 L
inline constexpr double kUsPint = kUsGallon / 8;
inline constexpr double kUsFluidOunce = kUsGallon / 128;
inline constexpr double kHour = 3600;  // s

// How many of each unit make one of its category's reference unit (kg, m², km, m,
// km/h, L). Temperatures carry scale numbers, not factors.
inline const std::map<std::string, double>& unitDefinitions() {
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

}  // namespace tripora::testing
