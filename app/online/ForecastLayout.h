// Where the forecast dialog puts its five day columns, and which column a tap hits.
#pragma once

namespace tripora {

struct ForecastRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const ForecastRect&) const = default;
};

inline constexpr int kForecastColumns = 5;
// The condition pictures are square, 43 pixels a side.
inline constexpr int kConditionPictureSize = 43;
inline constexpr int kForecastDialogWidth = 240;
inline constexpr int kForecastDialogHeight = 266;

// Column i (0 to 4), 47 pixels wide from x = 2: its weekday label, its 43 x 43 icon
// field and its temperature text, top to bottom.
ForecastRect forecastWeekdayRect(int column);
ForecastRect forecastIconRect(int column);
ForecastRect forecastTemperatureRect(int column);

// The shown day whose icon field holds (x, y); -1 for none (outside every icon field,
// or on the field of a day position that is not shown).
int forecastIconAt(int x, int y, int daysShown);

}  // namespace tripora
