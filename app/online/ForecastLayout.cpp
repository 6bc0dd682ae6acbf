#include "app/online/ForecastLayout.h"

namespace tripora {

namespace {
constexpr int kLeft = 2;
constexpr int kColumnWidth = 47;
int columnLeft(int column) { return kLeft + column * kColumnWidth; }
}  // namespace

ForecastRect forecastWeekdayRect(int column) { return {columnLeft(column), 4, kColumnWidth, 14}; }

ForecastRect forecastIconRect(int column) {
    return {columnLeft(column) + (kColumnWidth - kConditionPictureSize) / 2, 19, kConditionPictureSize,
            kConditionPictureSize};
}

ForecastRect forecastTemperatureRect(int column) { return {columnLeft(column), 63, kColumnWidth, 15}; }

int forecastIconAt(int x, int y, int daysShown) {
    for (int i = 0; i < daysShown && i < kForecastColumns; ++i) {
        if (forecastIconRect(i).contains(x, y)) return i;
    }
    return -1;
}

}  // namespace tripora
