// What the "Weather Forecast" dialog shows of one city's stored forecast, worked out
// without a display: which of the five stored days are still ahead of the city's own
// date, their weekdays, temperatures in the chosen unit, condition pictures and texts,
// and the texts of every line of the dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/online/BuiltInConditions.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

namespace tripora {

// The dialog's "Get Updated Forecast..." result: the caller starts a forecast update.
inline constexpr int kForecastUpdateResult = 1103;

// Fahrenheit to Celsius: (f - 32) x 5/9 in double precision, to the nearest whole
// degree with halves away from zero (33 -> 1, 31 -> -1, -40 -> -40).
int fahrenheitToCelsius(int fahrenheit);

// Whether forecasts show in Celsius: the "Temperature" option is 0 (default 1,
// Fahrenheit).
bool temperatureInCelsius();

struct ForecastDay {
    int weekday = 0;  // 0 = Sunday
    int low = 0;
    int high = 0;  // kHighNotGiven when the feed gave none
    Condition condition;
    int bitmap = 0;  // conditionBitmap of the condition's picture; 0 for none
};

struct ForecastState {
    SystemTime cityTime;      // the city's local date-time when the dialog opened
    SystemTime forecastDate;  // day 1 of the stored forecast
    int age = 0;              // whole days from the forecast date to the city time
    int firstStoredDay = 0;   // the stored day shown first: the age, or 0 when negative
    int firstWeekday = 0;     // weekday of the first day shown, 0 = Sunday
    bool celsius = false;
    std::vector<ForecastDay> days;  // one per day shown, 1 to 5
    int selectedTab = 0;
};

// Fills the dialog's state from a record at the city's local time; nullopt when the
// record holds no usable forecast (no valid date, or 5 days old or more). The days
// already past are dropped. A forecast dated after the city's local time (a city still
// on the day before) shows its five stored days from day 1, named by their own weekdays.
std::optional<ForecastState> makeForecastState(const WeatherRecord& record, const SystemTime& cityTime,
                                               bool celsius, const ConditionTable& conditions);

// What showing a city's forecast comes to: the dialog, or one of the two messages.
struct ForecastLookup {
    enum Kind { NoWeather, NotAvailable, Ready } kind = NoWeather;
    std::optional<ForecastState> state;  // when Ready
};
// Finds the city's weather record by its weather code and fills the state: NoWeather
// when there is no record (string 32835), NotAvailable when it holds no usable forecast
// (string 65008).
ForecastLookup lookUpForecast(WeatherStore& store, std::u16string_view weatherCode,
                              const SystemTime& cityTime, bool celsius,
                              const ConditionTable& conditions = builtInConditions());

// The message for a lookup that found no forecast to show.
std::u16string forecastMessage(ForecastLookup::Kind kind);

// The three letters of a weekday (0 = Sunday) from "SunMonTueWedThuFriSat".
std::u16string weekdayName(int weekday);
// A day's column: "high..low°", or "..low°" when the high was not given.
std::u16string columnTemperatureText(const ForecastDay& day);
// The details' "High:" value: "high°F" or "high°C"; "-" when not given.
std::u16string highText(const ForecastDay& day, bool celsius);
// The details' "Low:" value: "low°F" or "low°C".
std::u16string lowText(const ForecastDay& day, bool celsius);
// The date of the day on tab `tab`.
SystemTime dayDate(const ForecastState& state, int tab);
// "Synchronize for updated weather!" shows when fewer than three days are left.
bool showSynchronizeLine(const ForecastState& state);

}  // namespace tripora
