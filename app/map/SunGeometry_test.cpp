#include "app/map/SunGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/time/Civil.h"

namespace tripora {
namespace {

// The NOAA solar calculator's algorithm (after Meeus, "Astronomical Algorithms", ch. 25 and
// 28), written out independently as the truth for the compact formulas the map uses.
struct NoaaSun {
    double declination;  // degrees
    double eotSeconds;   // apparent minus mean solar time
};

NoaaSun noaaSun(int64_t utcSeconds) {
    const double pi = std::acos(-1.0), r = pi / 180;
    const double jd = utcSeconds / 86400.0 + 2440587.5;
    const double t = (jd - 2451545.0) / 36525.0;
    const double l0 = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double c = std::sin(m * r) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                     std::sin(2 * m * r) * (0.019993 - 0.000101 * t) + std::sin(3 * m * r) * 0.000289;
    const double omega = 125.04 - 1934.136 * t;
    const double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(omega * r);
    const double eps0 = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
    const double eps = eps0 + 0.00256 * std::cos(omega * r);
    const double decl = std::asin(std::sin(eps * r) * std::sin(lambda * r)) / r;
    const double y = std::pow(std::tan(eps * r / 2), 2);
    const double eotRad = y * std::sin(2 * l0 * r) - 2 * e * std::sin(m * r) +
                          4 * e * y * std::sin(m * r) * std::cos(2 * l0 * r) -
                          0.5 * y * y * std::sin(4 * l0 * r) - 1.25 * e * e * std::sin(2 * m * r);
    return {decl, eotRad / r * 4 * 60};
}

int64_t utcOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return platform::daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

TEST(SunGeometryTest, DayCountBranchesAndEpoch) {
    struct Case {
        int y, m, d;
        const char* what;
    };
    const Case cases[] = {
        {2000, 1, 1, "January: the (Y - 1) / 4 branch"},
        {2000, 2, 29, "leap day"},
        {2000, 3, 1, "March: the int(Y / 4) - int(0.4 M + 2.3) branch"},
        {1900, 3, 1, "first date the count is meant for"},
        {2026, 12, 13, "today"},
        {2027, 12, 31, "year end"},
        {2100, 3, 1, "after a century's missing leap day the count drifts by one"},
    };
    // Days since 31 December 1899 from the civil calendar.
    const int64_t dec31of1899 = platform::daysFromCivil(1899, 12, 31);
    for (const Case& c : cases) {
        const int64_t truth = platform::daysFromCivil(c.y, c.m, c.d) - dec31of1899;
        const int64_t drift = c.y >= 2100 ? 1 : 0;  // the count treats 2100 as a leap year
        EXPECT_EQ(dayCount(c.y, c.m, c.d) - 693960, truth + drift) << c.what;
    }
    EXPECT_EQ(dayCount(2000, 1, 1) - 693960, 36525);
    // Every day of 1901..2099 is one more than the day before.
    for (int64_t day = platform::daysFromCivil(1901, 1, 1); day < platform::daysFromCivil(2099, 12, 31);
         ++day) {
        int64_t y = 0;
        unsigned m = 0, d = 0, y2m = 0, y2d = 0;
        int64_t y2 = 0;
        platform::civilFromDays(day, &y, &m, &d);
        platform::civilFromDays(day + 1, &y2, &y2m, &y2d);
        ASSERT_EQ(dayCount(int(y2), int(y2m), int(y2d)), dayCount(int(y), int(m), int(d)) + 1)
            << y << "-" << m << "-" << d;
    }
}

TEST(SunGeometryTest, SolsticesAndEquinoxes) {
    struct Case {
        int y, m, d;
        double low, high;
    };
    const Case cases[] = {
        {2026, 6, 21, 23.40, 23.45},    {2026, 12, 21, -23.45, -23.40}, {2000, 6, 21, 23.40, 23.45},
        {2000, 12, 21, -23.45, -23.40}, {2026, 3, 20, -0.5, 0.5},       {2026, 9, 23, -0.5, 0.5},
    };
    for (const Case& c : cases) {
        const double d = sunDeclination(sunInstantOf(c.y, c.m, c.d, 12, 0, 0));
        EXPECT_GE(d, c.low) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_LE(d, c.high) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(SunGeometryTest, AgreesWithNoaaEveryThirteenHoursFor2000To2030) {
    double worstDecl = 0, worstEot = 0;
    for (int64_t t = utcOf(2000, 1, 1); t < utcOf(2030, 1, 1); t += 13 * 3600 + 17) {
        const NoaaSun truth = noaaSun(t);
        const SunInstant in = sunInstantOf(t);
        worstDecl = std::max(worstDecl, std::fabs(sunDeclination(in) - truth.declination));
        worstEot = std::max(worstEot, std::fabs(equationOfTime(in) - truth.eotSeconds));
    }
    EXPECT_LT(worstDecl, 0.05) << "degrees";
    EXPECT_LT(worstEot, 20.0) << "seconds";
}

TEST(SunGeometryTest, EquationOfTimeExtremes) {
    // The yearly extremes of the equation of time: about -14 min 15 s near 11 February and
    // +16 min 25 s near 3 November.
    EXPECT_NEAR(equationOfTime(sunInstantOf(2026, 2, 11, 12, 0, 0)), -14 * 60 - 15, 20);
    EXPECT_NEAR(equationOfTime(sunInstantOf(2026, 11, 3, 12, 0, 0)), 16 * 60 + 25, 20);
}

TEST(SunGeometryTest, SubsolarPointFollowsTheSun) {
    // E of exactly 360: k = -180, int(-179.5) = -179, xs = 181, the Greenwich column.
    const SunPosition noon = sunPositionFor(10.0, 360.0);
    EXPECT_EQ(noon.subsolarX, 181);
    EXPECT_EQ(int(noon.subsolarX * 0.6666666666666666), 120);
    EXPECT_FALSE(noon.northDark);
    EXPECT_TRUE(sunPositionFor(-10.0, 200.0).northDark);
    EXPECT_TRUE(sunPositionFor(0.0, 200.0).northDark);

    // The subsolar longitude is where local apparent noon falls: -(UT - 12) * 15 - EoT / 4 min.
    // The column is whole degrees: E is truncated and k then rounded, which together may
    // move it by up to two degrees (under 1.5 map pixels).
    for (int64_t t = utcOf(2026, 1, 1); t < utcOf(2027, 1, 1); t += 7 * 3600 + 11 * 60) {
        const SunInstant in = sunInstantOf(t);
        const double truthLon = -(in.ut - 12) * 15 - noaaSun(t).eotSeconds / 240;
        double diff = std::fmod(sunPositionAt(in).subsolarLongitude() - truthLon + 540.0, 360.0) - 180;
        ASSERT_LE(std::fabs(diff), 2.05) << "at " << t;
    }
}

TEST(SunGeometryTest, TerminatorAtSolsticeAndEquinox) {
    // 21 June: the terminator is at -66.6 under the sun and +66.6 opposite it.
    const SunPosition june = sunPositionAt(sunInstantOf(2026, 6, 21, 12, 0, 0));
    EXPECT_FALSE(june.northDark);
    EXPECT_EQ(terminatorLatitude(june, june.subsolarX), -67);
    EXPECT_EQ(terminatorLatitude(june, (june.subsolarX + 180) % 360), 67);

    // Near an equinox the terminator runs close to the meridians 90 degrees from the sun:
    // within a few degrees of them the latitude swings through most of its range.
    const SunPosition march = sunPositionAt(sunInstantOf(2026, 3, 21, 6, 0, 0));
    ASSERT_LT(std::fabs(march.declination), 0.5);
    for (int side : {-90, 90}) {
        const int x = (march.subsolarX + side + 360) % 360;
        EXPECT_GT(
            std::abs(terminatorLatitude(march, (x + 3) % 360) - terminatorLatitude(march, (x + 357) % 360)),
            150)
            << "side " << side;
    }
    for (int off = -80; off <= 80; off += 10) {  // the day side stays day from pole to pole
        EXPECT_GE(std::abs(terminatorLatitude(march, (march.subsolarX + off + 360) % 360)), 85) << off;
    }
}

TEST(SunGeometryTest, ShadingMatchesTheSunsAltitudePerPixel) {
    // For every pixel the shading calls night, the true sun (NOAA) is at most slightly above
    // the horizon, and for every pixel it calls day, at most slightly below: the band edge
    // is within one map step of the true terminator except near the poles' rounding.
    const double pi = std::acos(-1.0), r = pi / 180;
    for (int64_t t : {utcOf(2026, 6, 21, 12), utcOf(2026, 12, 21, 3, 30), utcOf(2026, 3, 20, 18),
                      utcOf(2026, 9, 1, 21, 15)}) {
        const SunInstant in = sunInstantOf(t);
        const SunPosition sun = sunPositionAt(in);
        const NightShading shading(sun, 240, 140);
        const NoaaSun truth = noaaSun(t);
        const double subLon = -(in.ut - 12) * 15 - truth.eotSeconds / 240;
        int wrong = 0;
        for (int c = 0; c < 240; ++c) {
            for (int row = 0; row < 140; ++row) {
                const double lon = (c + 0.5) * 1.5 - 180, lat = 89 - (row + 0.5) * 178.0 / 140;
                const double alt = std::asin(std::sin(lat * r) * std::sin(truth.declination * r) +
                                             std::cos(lat * r) * std::cos(truth.declination * r) *
                                                 std::cos((lon - subLon) * r)) /
                                   r;
                if (shading.isNight(c, row) ? alt > 2.5 : alt < -2.5) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "at " << t;
    }
}

TEST(SunGeometryTest, LastStepOfAColumnDecides) {
    const SunPosition june = sunPositionAt(sunInstantOf(2026, 6, 21, 0, 0, 0));
    const NightShading shading(june, 240, 140);
    const double yScale = 140 * 0.0056179775280898875;
    for (int c = 0; c < 240; ++c) {
        int last = -1;
        for (int x = 0; x < 360; ++x) {
            if (int(x * 240 * 0.002777777777777778) == c) last = x;
        }
        ASSERT_GE(last, 0);
        const int row = int((90 - terminatorLatitude(june, last)) * yScale);
        EXPECT_EQ(shading.band(c).top, row) << c;
        EXPECT_EQ(shading.band(c).top + shading.band(c).height, 140) << c;
    }
    const SunPosition december = sunPositionAt(sunInstantOf(2026, 12, 21, 0, 0, 0));
    const NightShading north(december, 240, 140);
    for (int c = 0; c < 240; ++c) {
        EXPECT_EQ(north.band(c).top, 0) << "the north pole side is dark";
        EXPECT_GT(north.band(c).height, 0);
    }
}

}  // namespace
}  // namespace tripora
