#include "app/map/MapPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tripora {
namespace {

enum class Ground { Land, Ocean, Ice };

Ground groundOf(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > 200 && g > 200 && b > 200) return Ground::Ice;
    if (b > g + 30 && b > r + 30) return Ground::Ocean;
    return Ground::Land;
}

const char* name(Ground g) { return g == Ground::Land ? "land" : g == Ground::Ocean ? "ocean" : "ice"; }

TEST(MapPicturesTest, SizeAndLayout) {
    EXPECT_EQ(mapDayPicture().size(), QSize(kMapWidth, kMapHeight));
    EXPECT_EQ(mapNightPicture().size(), QSize(kMapWidth, kMapHeight));
    // The layout of the stored city positions: 180 W at column 0, the equator at row 66.
    EXPECT_EQ(mapColumnOf(-180), 0);
    EXPECT_EQ(mapColumnOf(0), 120);
    EXPECT_EQ(mapColumnOf(180), 240);
    EXPECT_EQ(mapColumnOf(-73.96), 120 - 48);  // New York: -73 degrees truncated after scaling
    EXPECT_EQ(mapRowOf(0), 66);
    EXPECT_EQ(mapRowOf(-90), 136);
    EXPECT_EQ(mapRowOf(40.78), 66 - 31);
}

TEST(MapPicturesTest, PlacesLieOnTheRightGround) {
    // Points well inside a continent or an ocean (degrees), placed by the map's layout.
    struct Place {
        const char* what;
        double lon, lat;
        Ground ground;
    };
    const Place places[] = {
        {"Madrid", -3.7, 40.4, Ground::Land},           {"Moscow", 37.6, 55.8, Ground::Land},
        {"Denver", -105.0, 39.7, Ground::Land},         {"Brasilia", -47.9, -15.8, Ground::Land},
        {"Nairobi", 36.8, -1.3, Ground::Land},          {"Beijing", 116.4, 39.9, Ground::Land},
        {"Alice Springs", 133.9, -23.7, Ground::Land},  {"Sahara", 10.0, 25.0, Ground::Land},
        {"Siberia", 100.0, 65.0, Ground::Land},         {"Chad", 18.0, 15.0, Ground::Land},
        {"North Atlantic", -30.0, 30.0, Ground::Ocean}, {"Equatorial Pacific", -150.0, 0.0, Ground::Ocean},
        {"Indian Ocean", 80.0, -20.0, Ground::Ocean},   {"South Atlantic", -15.0, -40.0, Ground::Ocean},
        {"North Pacific", 170.0, 30.0, Ground::Ocean},  {"Southern Ocean", 0.0, -55.0, Ground::Ocean},
        {"Gulf of Mexico", -90.0, 25.0, Ground::Ocean}, {"Mediterranean", 18.0, 34.5, Ground::Ocean},
        {"Antarctica", 0.0, -85.0, Ground::Ice},        {"Greenland", -40.0, 75.0, Ground::Ice},
    };
    const QImage day = mapDayPicture();
    for (const Place& p : places) {
        const Ground g = groundOf(day.pixel(mapColumnOf(p.lon), mapRowOf(p.lat)));
        EXPECT_EQ(g, p.ground) << p.what << " is drawn as " << name(g);
    }
    // Below the south pole the picture is ice to its bottom edge.
    for (int row = 137; row < kMapHeight; ++row) {
        for (int x = 0; x < kMapWidth; ++x)
            ASSERT_EQ(groundOf(day.pixel(x, row)), Ground::Ice) << x << "," << row;
    }
}

TEST(MapPicturesTest, NightIsADarkerBluerCopyOfTheDay) {
    // The night picture is the same drawing with each colour mapped to its night colour
    // (about a fifth to a third as bright, blue lifted), so every pixel follows its day
    // pixel and the coastlines fall on the same pixels.
    const QImage day = mapDayPicture(), night = mapNightPicture();
    int off = 0;
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            const QRgb d = day.pixel(x, y), n = night.pixel(x, y);
            const int er = int(qRed(d) * 0.2), eg = int(qGreen(d) * 0.24 + 4), eb = int(qBlue(d) * 0.36 + 30);
            if (std::abs(qRed(n) - er) > 3 || std::abs(qGreen(n) - eg) > 3 || std::abs(qBlue(n) - eb) > 3)
                ++off;
            ASSERT_LT(qRed(n) + qGreen(n) + qBlue(n), (qRed(d) + qGreen(d) + qBlue(d)) * 0.6)
                << x << "," << y;
            ASSERT_GE(qBlue(n), qRed(n)) << x << "," << y;
        }
    }
    EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace tripora
