// The program's resources: the "LONG_STRING" text tables and the string table.
//
// Tables are kept byte for byte as the program carries them: single-byte text with
// CR LF line ends, and a NUL at the end of all but table 181. Strings are wide text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tripora::resources {

// The whole resource data of table `id`, including any NUL at its end; nullopt when
// the program has no such table.
std::optional<std::string_view> longStringData(unsigned id);

// The table's text as the program reads it: its bytes up to the first NUL, widened
// byte by byte to wide characters. Empty when there is no such table.
std::u16string loadLongString(unsigned id);

// String `id` of the string table; empty when there is none.
std::u16string loadString(unsigned id);

}  // namespace tripora::resources
