// Where the Options dialog keeps the user's choices: the forecasts' temperature unit (read by the
// forecast dialog and the Today item).
#pragma once

namespace tripora {

inline constexpr char16_t kOptionsKey[] = u"Software\\Norvane\\Tripora\\Options";
// 0 = Celsius, 1 = Fahrenheit (the default).
inline constexpr char16_t kTemperatureValue[] = u"Temperature";

}  // namespace tripora
