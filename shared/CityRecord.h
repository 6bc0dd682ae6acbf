// A city of TpCity: name, country, zone, position, map position and weather code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/objectstore/Record.h"

namespace tripora {

inline constexpr char16_t kCityDatabase[] = u"TpCity";
inline constexpr uint32_t kCityDatabaseType = 101;
inline constexpr uint16_t kPropCityName = 201;
inline constexpr uint16_t kPropCountry = 202;
inline constexpr uint16_t kPropTimeZoneIndex = 203;
inline constexpr uint16_t kPropLongitude = 204;
inline constexpr uint16_t kPropLatitude = 205;
inline constexpr uint16_t kPropMapX = 206;
inline constexpr uint16_t kPropMapY = 207;
inline constexpr uint16_t kPropWeatherCode = 208;

class CityRecord final {
public:
    std::u16string name;
    std::u16string country;
    uint16_t timeZoneIndex = 0;
    int16_t longitude = 0;  // hundredths of a degree, east positive
    int16_t latitude = 0;   // hundredths of a degree, north positive
    std::u16string weatherCode;

    int16_t mapX() const { return m_mapX; }
    int16_t mapY() const { return m_mapY; }

    // The degrees-and-minutes view the user edits. Integer division both ways, so a
    // round trip can lower the magnitude by one hundredth (3871 reads 38 42', stores 3870).
    static int wholeDegrees(int16_t raw);
    static int minutes(int16_t raw);
    static int16_t fromDegrees(int degrees, int minutes, bool eastOrNorth);
    bool isEast() const { return longitude >= 0; }
    bool isNorth() const { return latitude >= 0; }

    // Places the city on the 240 x 140 world map (longitude 0 at column 120, the equator
    // at row 66). False, and nothing changed, when the degrees are out of range.
    bool computeMapPosition();

    // All eight properties, in their order.
    platform::Record toRecord() const;
    // Missing properties read as 0 or empty.
    static CityRecord fromRecord(const platform::Record& record);

private:
    int16_t m_mapX = 0;
    int16_t m_mapY = 0;
};

}  // namespace tripora
