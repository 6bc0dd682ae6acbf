#include "app/map/SunGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/time/Civil.h"

namespace tripora {

namespace {
int toInt(double v) { return static_cast<int>(v); }  // toward zero
}  // namespace

SunInstant sunInstantOf(int year, int month, int day, int hour, int minute, int second) {
    return {year, month, day, second * 0.0002777777777777778 + minute * 0.016666666666666666 + hour};
}

SunInstant sunInstantOf(int64_t utcSeconds) {
    const platform::CivilTime c = platform::civilFromSeconds(utcSeconds);
    return sunInstantOf(static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day),
                        static_cast<int>(c.hour), static_cast<int>(c.minute), static_cast<int>(c.second));
}

int32_t dayCount(int year, int month, int day) {
    int32_t base = 365 * year + 31 * month + day - 46;
    if (month < 3) {
        base += (year - 1) / 4;
    } else {
        base += toInt(year * 0.25) - toInt(month * 0.4 + 2.3);
    }
    return base;
}

double sunDeclination(const SunInstant& t) {
    const double n = dayCount(t.year, t.month, t.day) - 693960;
    const double q = n * 0.0006844626967830253;
    const int c = toInt(q);
    const double f = q - c;
    const double g = 1440.02509 * f + 0.0307572 * c + 0.04106935416666667 * t.ut + 356.6498973;
    const double g1 = g + 1.91233 * std::sin(0.9999825 * g * kMapRad);
    const double l0 = (g1 + 0.02 * std::sin(1.999965 * g1 * kMapRad) + 282.55462) * 0.002777777777777778;
    const double lambda = (l0 - toInt(l0)) * 360;
    const double tc = (t.year - 2000) * 0.01;
    const double eps = 23.43929111 - (((0.00059 - 0.001813 * tc) * tc + 46.815) * tc) * 0.0002777777777777778;
    const double s = std::sin(eps * kMapRad) * std::sin(lambda * kMapRad);
    return std::atan(s / std::sqrt(1 - s * s)) / kMapRad + 0.00075;
}

double equationOfTime(const SunInstant& t) {
    const double days = dayCount(t.year, t.month, t.day) + t.ut * 0.041666666666666664 - 722449.0;
    const double l = (days * 0.98564734 + 279.306) * kMapRad;
    double e = 595.63 * std::sin(2 * l) - (429.266 * std::cos(l) + 104.55 * std::sin(l));
    e -= 2.283 * std::cos(2 * l);
    e += 18.7333 * std::cos(3 * l);
    e += 4.6 * std::sin(3 * l);
    e -= 13.2 * std::sin(4 * l);
    e -= std::cos(5 * l);
    e -= 0.3333333333333333 * std::sin(5 * l);
    e = 0.5 * std::sin(6 * l) + e;
    return e + 0.231;
}

double sunHourAngle(const SunInstant& t) {
    double e = equationOfTime(t) * 0.004166666666666667 + (t.ut * 0.041666666666666664 + 0.5) * 360;
    if (e > 360) e -= 360;
    return e;
}

SunPosition sunPositionFor(double declination, double hourAngle) {
    SunPosition p;
    p.declination = declination;
    p.hourAngle = hourAngle;
    const double k = 180 - toInt(hourAngle);
    int xs = hourAngle > 0 ? toInt(k + 0.5) : toInt(k - 0.5);
    if (xs < 0) xs += 360;
    if (xs > 360) xs -= 360;
    p.subsolarX = xs;
    p.northDark = declination <= 0;
    return p;
}

SunPosition sunPositionAt(const SunInstant& t) { return sunPositionFor(sunDeclination(t), sunHourAngle(t)); }

int terminatorLatitude(const SunPosition& sun, int degreeX) {
    const double tanDelta = std::tan(sun.declination * kMapRad);
    const double h = degreeX - sun.subsolarX;
    const double phi = std::atan(std::cos(h * kMapRad) * (-1 / tanDelta)) / kMapRad;
    return phi > 0 ? toInt(phi + 0.5) : toInt(phi - 0.5);
}

NightShading::NightShading(const SunPosition& sun, int width, int height)
    : m_width(std::clamp(width, 0, kMaxWidth)), m_height(std::max(height, 0)), m_northDark(sun.northDark) {
    const double xScale = m_width * 0.002777777777777778;
    const double yScale = m_height * 0.0056179775280898875;
    for (int x = 0; x < 360; ++x) {
        const int c = toInt(x * xScale);
        if (c < 0 || c >= m_width) continue;
        const int rho = 90 - terminatorLatitude(sun, x);
        const int row = std::clamp(toInt(rho * yScale), 0, m_height);
        m_bands[c] = m_northDark ? NightBand{0, row} : NightBand{row, m_height - row};
    }
}

int NightShading::terminatorRow(int column) const {
    const NightBand& b = m_bands[column];
    return m_northDark ? b.height : b.top;
}

}  // namespace tripora
