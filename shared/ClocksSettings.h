// Where the Clocks tab keeps its cities and the alarm's state; the Today item reads the cities.
#pragma once

namespace tripora {

inline constexpr char16_t kClockCitiesKey[] = u"Software\\Norvane\\Tripora\\Clocks\\City";
inline constexpr char16_t kAlarmKey[] = u"Software\\Norvane\\Tripora\\Clocks\\Alarm";

// The value names of clocks 1 to 5.
inline constexpr const char16_t* kClockCityValues[5] = {u"City1", u"City2", u"City3", u"City4", u"City5"};
// The cities clocks 2 to 5 show until the user chooses others.
inline constexpr const char16_t* kDefaultClockCities[5] = {nullptr, u"New York NY", u"San Francisco CA", u"London",
                                                           u"Tokyo"};

}  // namespace tripora
