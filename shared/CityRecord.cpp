#include "shared/CityRecord.h"

#include <cstdlib>

namespace tripora {

int CityRecord::wholeDegrees(int16_t raw) { return std::abs(raw) / 100; }

int CityRecord::minutes(int16_t raw) { return (std::abs(raw) % 100) * 60 / 100; }

int16_t CityRecord::fromDegrees(int degrees, int minutes, bool eastOrNorth) {
    const int raw = degrees * 100 + (minutes * 100) / 60;
    return static_cast<int16_t>(eastOrNorth ? raw : -raw);
}

bool CityRecord::computeMapPosition() {
    const int lonDeg = std::abs(longitude) / 100;
    const int latDeg = std::abs(latitude) / 100;
    if (latDeg >= 91 || lonDeg >= 181) return false;
    // Scale factors as the map has always used them: 7/9 pixel per degree of latitude,
    // 2/3 per degree of longitude, truncated toward zero.
    int t = static_cast<int>(latDeg * 0.7777777777777778);
    if (latitude < 0) t = -t;
    int u = static_cast<int>(lonDeg * 0.6666666666666666);
    if (longitude < 0) u = -u;
    const auto x = static_cast<int16_t>(120 + u);
    const auto y = static_cast<int16_t>(66 - t);
    // Only the upper bounds are checked: a city beyond 84 degrees north keeps a negative row.
    m_mapX = x < 241 ? x : static_cast<int16_t>(-1);
    m_mapY = y < 137 ? y : static_cast<int16_t>(-1);
    return true;
}

platform::Record CityRecord::toRecord() const {
    platform::Record r;
    r.set(kPropCityName, name);
    r.set(kPropCountry, country);
    r.set(kPropTimeZoneIndex, timeZoneIndex);
    r.set(kPropLongitude, longitude);
    r.set(kPropLatitude, latitude);
    r.set(kPropMapX, m_mapX);
    r.set(kPropMapY, m_mapY);
    r.set(kPropWeatherCode, weatherCode);
    return r;
}

CityRecord CityRecord::fromRecord(const platform::Record& record) {
    CityRecord c;
    c.name = record.string(kPropCityName).value_or(u"");
    c.country = record.string(kPropCountry).value_or(u"");
    c.timeZoneIndex = record.uint16(kPropTimeZoneIndex).value_or(0);
    c.longitude = record.int16(kPropLongitude).value_or(0);
    c.latitude = record.int16(kPropLatitude).value_or(0);
    c.m_mapX = record.int16(kPropMapX).value_or(0);
    c.m_mapY = record.int16(kPropMapY).value_or(0);
    c.weatherCode = record.string(kPropWeatherCode).value_or(u"");
    return c;
}

}  // namespace tripora
