// The leading number of a text, as the clothing-size charts read sizes such as "38/40".
#pragma once

#include <cstdint>
#include <string_view>

namespace tripora {

// The number formed by the first run of decimal digits in `text`, of which at most the
// first 10 characters are read (so at most 9999999999); -1 when the text has no digit.
int64_t leadingNumber(std::u16string_view text);

}  // namespace tripora
