// Conversions between the wide text of the handheld (UTF-16), UTF-8 for files and
// terminals, and the single-byte text of seed tables, feeds and packets.
#pragma once

#include <string>
#include <string_view>

namespace tripora::text {

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Malformed sequences become U+FFFD.
std::u16string fromUtf8(std::string_view text);

// Widens single-byte text byte by byte (0xB0 becomes U+00B0), as the handheld's
// system code page does for the characters our tables use.
std::u16string widenLatin1(std::string_view bytes);

// Narrows wide text to single bytes; characters above U+00FF become '?'.
std::string narrowLatin1(std::u16string_view text);

// Case folding used wherever the platform compares names without regard to case
// (registry key and value names, case-insensitive sort keys): ASCII and Latin-1
// letters fold to lower case, everything else is kept.
char16_t foldCase(char16_t c);
std::u16string foldCase(std::u16string_view text);

}  // namespace tripora::text
