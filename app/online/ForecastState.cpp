#include "app/online/ForecastState.h"

#include <algorithm>
#include <cstdio>

#include "shared/OptionsSettings.h"
#include "shared/SettingsKey.h"
#include "app/resources/Resources.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {

constexpr int kStoredDays = 5;
constexpr char16_t kDegree = u'\u00B0';

std::u16string number(int value) { return text::widenLatin1(std::to_string(value)); }

}  // namespace

int fahrenheitToCelsius(int fahrenheit) {
    const double c = (fahrenheit - 32) * 0.5555555555555556;
    return c > 0 ? static_cast<int>(c + 0.5) : static_cast<int>(c - 0.5);
}

bool temperatureInCelsius() {
    int32_t unit = 1;
    SettingsKey(kOptionsKey).readNumber(kTemperatureValue, &unit, 1);
    return unit == 0;
}

std::optional<ForecastState> makeForecastState(const WeatherRecord& record, const SystemTime& cityTime,
                                               bool celsius, const ConditionTable& conditions) {
    const auto age = forecastAge(record, cityTime);
    if (!age || *age >= kStoredDays) return std::nullopt;
    ForecastState state;
    state.cityTime = cityTime;
    state.forecastDate = record.forecastDate();
    state.age = *age;
    state.celsius = celsius;
    // A forecast that starts after the city's date (less than a day after it has age 0)
    // shows its own days from day 1, named by their own weekdays: the stored arrays hold
    // no earlier days, and the city's weekday would name day 1 by the day before it.
    const bool startsLater = *cityTime.toSeconds() < *state.forecastDate.toSeconds();
    state.firstStoredDay = std::max(*age, 0);
    state.firstWeekday = (startsLater ? state.forecastDate : cityTime).addDays(0).dayOfWeek;
    for (int d = state.firstStoredDay; d < kStoredDays; ++d) {
        ForecastDay day;
        day.weekday = (state.firstWeekday + d - state.firstStoredDay) % 7;
        day.low = record.low(d);
        day.high = record.high(d);
        if (celsius) {
            day.low = fahrenheitToCelsius(day.low);
            if (day.high != kHighNotGiven) day.high = fahrenheitToCelsius(day.high);
        }
        day.condition = conditions.lookup(record.condition(d));
        day.bitmap = conditionBitmap(day.condition.iconNumber);
        state.days.push_back(std::move(day));
    }
    return state;
}

ForecastLookup lookUpForecast(WeatherStore& store, std::u16string_view weatherCode,
                              const SystemTime& cityTime, bool celsius, const ConditionTable& conditions) {
    ForecastLookup result;
    const auto record = store.isOpen() ? store.find(weatherCode) : std::nullopt;
    if (!record) return result;
    result.state = makeForecastState(*record, cityTime, celsius, conditions);
    result.kind = result.state ? ForecastLookup::Ready : ForecastLookup::NotAvailable;
    return result;
}

std::u16string forecastMessage(ForecastLookup::Kind kind) {
    switch (kind) {
        case ForecastLookup::NoWeather:
            return resources::loadString(32835);
        case ForecastLookup::NotAvailable:
            return resources::loadString(65008);
        case ForecastLookup::Ready:
            break;
    }
    return {};
}

std::u16string weekdayName(int weekday) {
    const std::u16string names = resources::loadString(32836);
    const size_t at = static_cast<size_t>(((weekday % 7) + 7) % 7) * 3;
    return at + 3 <= names.size() ? names.substr(at, 3) : std::u16string();
}

std::u16string columnTemperatureText(const ForecastDay& day) {
    if (day.high == kHighNotGiven) return u".." + number(day.low) + kDegree;
    return number(day.high) + u".." + number(day.low) + kDegree;
}

std::u16string highText(const ForecastDay& day, bool celsius) {
    if (day.high == kHighNotGiven) return u"-";
    return number(day.high) + kDegree + (celsius ? u'C' : u'F');
}

std::u16string lowText(const ForecastDay& day, bool celsius) {
    return number(day.low) + kDegree + (celsius ? u'C' : u'F');
}

SystemTime dayDate(const ForecastState& state, int tab) {
    return state.forecastDate.addDays(state.firstStoredDay + tab);
}

bool showSynchronizeLine(const ForecastState& state) { return state.days.size() < 3; }

}  // namespace tripora
