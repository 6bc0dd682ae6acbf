/*
 * Prepares a test device as the program's own first start leaves it, then fixes its clock and home
 * city through the device clock and the settings store. Callers check the returned string, which
 * is empty on success.
 */
#include "shared/testing/NewYorkDevice.h"

#include "platform/testing/TestSupport.h"
#include "shared/CityRecord.h"
#include "shared/ClocksSettings.h"
#include "shared/OptionsSettings.h"
#include "shared/SettingsKey.h"

namespace tripora::testing {

namespace {
constexpr uint16_t kNewYorkZone = 35;
}  // namespace

std::string seedNewYorkDevice(const std::filesystem::path& device, platform::DeviceClock& clock) {
    const auto r = runProcess(
        {builtProgram("tools/device/tripora-device").string(), "--device", device.string(), "init"});
    // The device command's error output becomes the reason, and the clock and settings are left
    // untouched.
    if (r.exitCode != 0) return "tripora-device init: " + r.err;
    std::string error;
    if (!clock.setZoneIndex(kNewYorkZone, &error) ||
        !clock.setLocalTime(kNewYorkFridayNoonUtc - 5 * 3600, &error)) {
        return "the device clock: " + error;
    }
    if (!setClockCity(0, u"New York NY")) return "no city New York NY";
    // Written only after the city succeeds, so an early failure leaves the options as init left
    // them.
    SettingsKey(kOptionsKey).writeNumber(kTemperatureValue, 1);
    return {};
}

platform::RecordId cityIdByName(std::u16string_view name) {
    platform::Database cities;
    if (!cities.open(platform::ObjectStore::device(), kCityDatabase)) return platform::kNoRecord;
    // A store that cannot be opened gives kNoRecord, just as a name that matches no record does.
    return cities.seekValueFirst({kPropCityName, std::u16string(name)});
}

bool setClockCity(int slot, std::u16string_view name) {
    const auto id = cityIdByName(name);
    if (id == platform::kNoRecord) return false;
    // The record id is stored as a number under that slot's value name; a later setClockCity for
    // the same slot overwrites it.
    SettingsKey(kClockCitiesKey).writeNumber(kClockCityValues[slot], static_cast<int32_t>(id));
    return true;
}

}  // namespace tripora::testing
