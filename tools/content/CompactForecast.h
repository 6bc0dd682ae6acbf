// Reads the entries of a point-forecast document in the service's compact JSON form:
// for each element of properties.timeseries its "time", its instant air temperature and
// the symbol codes of its next 1, 6 and 12 hours. The whole text must be one well-formed
// JSON value (a document cut off or damaged anywhere is refused), but only these fields
// are kept, as views into the text, so reading allocates little.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tripora::content {

struct CompactEntry {
    std::string_view time;                        // "2026-12-13T20:00:00Z"
    std::optional<double> airTemperature;         // Celsius
    std::string_view symbol1, symbol6, symbol12;  // empty when the period is not given
};

// The entries in document order; nothing, with the reason in *error, when the text is
// not well-formed JSON.
std::optional<std::vector<CompactEntry>> readCompactForecast(std::string_view json, std::string* error);

}  // namespace tripora::content
