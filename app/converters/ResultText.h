// The measurement converter's display rule: the text of a result, shortened to fit its
// field.
//
//  1. The value printed "%.4f" (4 decimals) or "%.2f" (2), in the C locale.
//  2. With a point: trailing "0"s dropped, then a trailing point; "-0" becomes "0".
//  3. While the text does not fit and still holds a point, its last character is dropped
//     (digits are cut, not rounded; the point goes last). A point the cutting leaves at
//     the end is dropped too.
//  4. If it still does not fit: the value printed "%.3e".
//  5. Without a way to measure (no field), steps 3 and 4 give way to: "%.3e" when the
//     value is 10000000 or more.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tripora {

// Whether a text fits the result field (measured in its font, within its width less one
// pixel at each side).
using TextFits = std::function<bool(std::string_view text)>;

// Steps 1 and 2.
std::string trimmedResultText(double value, int decimals);

// The whole rule; an empty `fits` takes step 5.
std::string resultText(double value, int decimals, const TextFits& fits = {});

}  // namespace tripora
