#include "app/map/CityPoints.h"

#include <gtest/gtest.h>

namespace tripora {
namespace {

TEST(CityPointsTest, NearestCity) {
    CityPoints points;
    for (MapPoint p : {MapPoint{10, 10}, MapPoint{20, 10}, MapPoint{-1, 30}, MapPoint{50, -1},
                       MapPoint{20, 10}, MapPoint{100, 60}}) {
        points.append(p);
    }
    struct Case {
        int x, y;
        std::optional<int> nearest;
        const char* what;
    };
    const Case cases[] = {
        {10, 10, 0, "on a city"},
        {12, 11, 0, "close to the first"},
        {15, 10, 0, "exactly between 0 and 1: the earlier entry"},
        {16, 10, 1, "one step past the middle"},
        {20, 10, 1, "two cities on one spot: the earlier entry"},
        {0, 30, 0, "a city without a column is never found"},
        {50, 0, 1, "a city without a row is never found"},
        {239, 139, 5, "far corner"},
    };
    for (const Case& c : cases) EXPECT_EQ(points.nearestTo(c.x, c.y), c.nearest) << c.what;

    CityPoints offMap;
    offMap.append({-1, -1});
    EXPECT_EQ(offMap.nearestTo(5, 5), std::nullopt);
    EXPECT_EQ(CityPoints().nearestTo(5, 5), std::nullopt);
}

TEST(CityPointsTest, OnlyChangesOfTheNearestAreReported) {
    CityPoints points;
    points.append({10, 10});
    points.append({30, 10});
    EXPECT_EQ(points.nearestChange(11, 10), 0);
    EXPECT_EQ(points.nearestChange(12, 12), std::nullopt) << "still city 0";
    EXPECT_EQ(points.nearestChange(29, 10), 1);
    EXPECT_EQ(points.nearestChange(31, 10), std::nullopt);
    EXPECT_EQ(points.nearestChange(9, 10), 0);
    points.forgetLastNearest();
    EXPECT_EQ(points.nearestChange(9, 10), 0);
}

}  // namespace
}  // namespace tripora
