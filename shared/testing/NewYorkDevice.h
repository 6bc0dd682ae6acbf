// A device for the tests of the parts that read the program's stores from outside the
// program (the Today item, the shell): seeded by the program's own first start
// (tripora-device init), standing in New York at 07:00 on Friday 15 January 2027
// (12:00 UTC) with New York as home city and forecasts in Fahrenheit. Its forecasts have
// no date until a feed is applied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/objectstore/ObjectStore.h"
#include "platform/time/DeviceClock.h"

namespace tripora::testing {

inline constexpr int64_t kNewYorkFridayNoonUtc = 1800014400;  // 2027-01-15T12:00:00Z
// The same instant for a whole process started by a test.
inline constexpr char kNewYorkPinnedTime[] = "TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z";

// Seeds `device` (this process's device directory) and sets it up through `clock`, a
// clock of that device. Empty on success, else why not.
std::string seedNewYorkDevice(const std::filesystem::path& device, platform::DeviceClock& clock);

// The record of the city named `name` in TpCity; kNoRecord when there is none.
platform::RecordId cityIdByName(std::u16string_view name);

// Makes the city named `name` the city of clock `slot` (0 = home, 1 to 4 the others);
// false when there is no such city.
bool setClockCity(int slot, std::u16string_view name);

}  // namespace tripora::testing
