#include "app/cities/ClockFace.h"

#include <gtest/gtest.h>

namespace tripora {
namespace {

TEST(ClockFace, HourHandPosition) {
    const int cases[][3] = {{3, 48, 19}, {0, 0, 0}, {12, 0, 0}, {23, 59, 59}, {15, 11, 15}, {6, 30, 32}};
    for (const auto& c : cases) EXPECT_EQ(hourHandPosition(c[0], c[1]), c[2]) << c[0] << ":" << c[1];
}

TEST(ClockFace, HandOffsetsTruncateTowardZero) {
    struct Case {
        int length, position;
        HandEnd offset;
    } cases[] = {
        {20, 0, {0, -20}},   {20, 15, {20, 0}},    {20, 30, {0, 20}},    {20, 45, {-20, 0}},
        {29, 7, {19, -21}},  {27, 40, {-23, 13}},  {14, 19, {12, 5}},    {19, 52, {-14, -12}},
        {14, 59, {-1, -13}}, {18, 60, {0, -18}},
    };
    for (const auto& c : cases) EXPECT_EQ(handOffset(c.length, c.position), c.offset) << c.length << "@" << c.position;
    const auto& home = clockFaces()[0];
    EXPECT_EQ(handEnd(home, home.hourLength, 15), (HandEnd{24 + 34 + 20, 1 + 34}));
    EXPECT_TRUE(home.hasSecondHand);
    EXPECT_FALSE(clockFaces()[4].hasSecondHand);
}

TEST(ClockFace, TapsHitIconsFirst) {
    struct Case {
        int x, y;
        ClockTap::Kind kind;
        int clock;
    } cases[] = {
        {217, 5, ClockTap::EditCity, 0},   {234, 22, ClockTap::EditCity, 0},  {235, 5, ClockTap::Elsewhere, -1},
        {217, 25, ClockTap::Forecast, 0},  {100, 80, ClockTap::EditCity, 1},  {97, 95, ClockTap::Forecast, 1},
        {97, 153, ClockTap::EditCity, 2},  {220, 180, ClockTap::Forecast, 3}, {220, 75, ClockTap::EditCity, 4},
        {5, 5, ClockTap::Alarm, -1},       {21, 21, ClockTap::Alarm, -1},     {22, 10, ClockTap::Elsewhere, -1},
        {1, 1, ClockTap::Elsewhere, -1},   {120, 260, ClockTap::Elsewhere, -1},
    };
    for (const auto& c : cases) {
        const ClockTap tap = hitTestClocks(c.x, c.y);
        EXPECT_EQ(tap.kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(tap.clock, c.clock) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace tripora
