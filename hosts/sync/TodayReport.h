// Test support for the synchronisation tests that watch the real Today item: the shell
// hosting it with a report of what the Today screen shows, reading that report, and the
// forecast columns the item should draw, reckoned independently of the item's own code.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/TestSupport.h"
#include "shared/SystemTime.h"

namespace tripora::synctest {

// Polls `condition` every 20 ms until it holds (true) or 30 seconds have gone (false).
bool waitFor(const std::function<bool()>& condition);

// The whole text of `file`; empty when it cannot be read (not written yet).
std::string readFile(const std::filesystem::path& file);

// `tripora-shell` with the suite's Today item on `device`, offscreen, writing what its
// Today screen shows to `report` after each refresh; `env` adds "NAME=value" entries
// (the pinned clock).
testing::ChildProcess startShell(const std::filesystem::path& device, const std::filesystem::path& report,
                                 const std::vector<std::string>& env);

// Makes the stored city `name` (in the device's city store) the device's home city, the
// one whose forecast the Today item shows, with `tripora-device`; returns why it could
// not, empty when it did.
std::string makeHomeCity(const std::filesystem::path& device, const std::string& name);

// The Today screen's refresh count in its report; -1 before the first report.
int refreshOf(const std::string& report);

// The forecast columns the Today item drew, left to right, as "Fri 10..04" (the weekday
// above the column's temperatures, "?" when none is below it); empty when it drew none.
std::vector<std::string> forecastColumns(const std::string& report);

// A Fahrenheit temperature as the item shows it in Celsius: (F - 32) x 5/9, whole
// degrees toward zero, at least two digits.
std::string celsiusText(int fahrenheit);

// The columns the item should draw for the forecast days (high, low in Fahrenheit)
// starting at weekday `firstWeekday` (0 = Sunday).
std::vector<std::string> expectedColumns(int firstWeekday, const std::vector<std::pair<int, int>>& days);

// The device's today at midnight, at the pinned UTC instant `utcIso`
// ("2027-01-15T12:00:00Z"), in the device's own zone.
SystemTime deviceToday(const std::filesystem::path& device, const std::string& utcIso);

// The weekday (0 = Sunday) of a civil date, as the C library reckons it.
int weekdayOf(const SystemTime& date);

}  // namespace tripora::synctest
