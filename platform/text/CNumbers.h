// Numbers read and written as the C library does in the "C" locale, whatever locale the
// process runs in: seed tables, rates files and feeds always use a decimal point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tripora::text {

// strtod / strtof on the field (leading blanks skipped, trailing text ignored); nullopt
// when no number starts the field. `consumed`, when given, receives the characters read.
std::optional<double> parseCDouble(std::string_view field, size_t* consumed = nullptr);
std::optional<float> parseCFloat(std::string_view field, size_t* consumed = nullptr);

// snprintf with one double argument in the "C" locale, e.g. formatC("%.2f", 1.5) == "1.50".
std::string formatC(const char* format, double value);

}  // namespace tripora::text
