// The sun over the 240 x 140 world map: day count, declination, hour angle with the
// equation of time, the subsolar column and the day/night boundary traced column by column.
//
// The formulas are a compact low-precision solar ephemeris (mean anomaly with the centre
// equation, a fixed obliquity polynomial, and a trigonometric series for the equation of
// time); they agree with the full NOAA/Meeus algorithm to a few hundredths of a degree.
// All arithmetic is in double precision; int() converts toward zero.
#pragma once

#include <array>
#include <cstdint>

namespace tripora {

// The world map's size in pixels.
inline constexpr int kMapWidth = 240;
inline constexpr int kMapHeight = 140;

// Degree-to-radian factor of the map computations (close to, but not exactly, pi/180).
inline constexpr double kMapRad = 0.017453292519444445;

// A UTC instant as the sun computations take it.
struct SunInstant {
    int year = 0, month = 0, day = 0;  // civil UTC date
    double ut = 0;                     // hours of the UTC day, with fractions
};

// The UTC instant of a second count since 1970.
SunInstant sunInstantOf(int64_t utcSeconds);
// The instant of Y-M-D h:m:s UTC; UT = s/3600 + m/60 + h.
SunInstant sunInstantOf(int year, int month, int day, int hour, int minute, int second);

// The day count both sun computations start from. For dates from March 1900 on,
// dayCount - 693960 is the number of days since 31 December 1899 (1 January 2000: 36525).
int32_t dayCount(int year, int month, int day);

// The sun's declination in degrees (north positive), including the small +0.00075 offset.
double sunDeclination(const SunInstant& t);
// The equation of time in seconds (apparent minus mean solar time; about -14 min in
// mid-February, +16 min early November).
double equationOfTime(const SunInstant& t);
// The sun's hour angle E in degrees, 180 at 0:00 UT with a zero equation of time; above
// 360 it is reduced once, so exactly 360 stays 360.
double sunHourAngle(const SunInstant& t);

// Where the sun stands over the map.
struct SunPosition {
    double declination = 0;  // degrees
    double hourAngle = 0;    // E, degrees
    int subsolarX = 0;       // subsolar column in degrees from the map's left edge, 0..360
    bool northDark = false;  // the north pole is in night (declination <= 0)
    // Subsolar longitude in degrees, east positive (subsolarX - 180).
    int subsolarLongitude() const { return subsolarX - 180; }
};
SunPosition sunPositionFor(double declination, double hourAngle);
SunPosition sunPositionAt(const SunInstant& t);

// The terminator latitude in degrees at a column given in degrees from the map's left
// edge (0..359), rounded half away from zero. Requires a declination other than 0 exactly.
int terminatorLatitude(const SunPosition& sun, int degreeX);

// The one-pixel-wide night band of a map column: rows [top, top + height).
struct NightBand {
    int top = 0;
    int height = 0;
};

// The night side over a map window of width x height pixels: 360 steps of one degree,
// each mapped to column int(x * width/360) with its band from the terminator (rows scaled
// by height/178). Several steps fall into one column and the last one of a column decides.
// Columns no step reaches keep an empty band.
class NightShading final {
public:
    static constexpr int kMaxWidth = 480;
    NightShading(const SunPosition& sun, int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    const NightBand& band(int column) const { return m_bands[column]; }
    // The terminator row of a column: the first night row when the north is light, the
    // first day row when it is dark.
    int terminatorRow(int column) const;
    bool northDark() const { return m_northDark; }
    // True when the pixel at (column, row) lies in the night band.
    bool isNight(int column, int row) const {
        const NightBand& b = m_bands[column];
        return row >= b.top && row < b.top + b.height;
    }

private:
    int m_width;
    int m_height;
    bool m_northDark;
    std::array<NightBand, kMaxWidth> m_bands{};
};

}  // namespace tripora
