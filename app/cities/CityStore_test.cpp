#include "app/cities/CityStore.h"

#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

TEST(CityRecord, MapPositions) {
    struct Case {
        int16_t lon, lat;
        int16_t x, y;
    } cases[] = {
        {-18000, 0, 0, 66},   {18000, 0, 240, 66},   {0, 9000, 120, -4}, {0, -9000, 120, 136},
        {-50, 0, 120, 66},    {-7396, 4078, 72, 35}, {13976, 3568, 212, 39},
        {0, 8600, 120, 0},    {0, 8800, 120, -2},    // far enough north the row turns negative
    };
    for (const auto& c : cases) {
        CityRecord city;
        city.longitude = c.lon;
        city.latitude = c.lat;
        ASSERT_TRUE(city.computeMapPosition()) << c.lon << "," << c.lat;
        EXPECT_EQ(city.mapX(), c.x) << c.lon << "," << c.lat;
        EXPECT_EQ(city.mapY(), c.y) << c.lon << "," << c.lat;
    }
    CityRecord out;
    out.longitude = 100;
    out.latitude = 100;
    ASSERT_TRUE(out.computeMapPosition());
    for (auto [lon, lat] : {std::pair<int16_t, int16_t>{0, 9100}, {18100, 0}, {0, 25130}}) {
        CityRecord moved = out;
        moved.longitude = lon;
        moved.latitude = lat;
        EXPECT_FALSE(moved.computeMapPosition());
        EXPECT_EQ(moved.mapX(), out.mapX());  // keeps the position it had
        EXPECT_EQ(moved.mapY(), out.mapY());
    }
}

TEST(CityRecord, DegreesAndMinutes) {
    struct Case {
        int16_t raw;
        int degrees, minutes;
        bool positive;
        int16_t back;
    } cases[] = {
        {3870, 38, 42, true, 3870}, {3871, 38, 42, true, 3870}, {-7105, 71, 3, false, -7105},
        {0, 0, 0, true, 0},         {-50, 0, 30, false, -50},   {-18000, 180, 0, false, -18000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CityRecord::wholeDegrees(c.raw), c.degrees) << c.raw;
        EXPECT_EQ(CityRecord::minutes(c.raw), c.minutes) << c.raw;
        EXPECT_EQ(CityRecord::fromDegrees(c.degrees, c.minutes, c.positive), c.back) << c.raw;
    }
    CityRecord zero;
    EXPECT_TRUE(zero.isEast());
    EXPECT_TRUE(zero.isNorth());
}

TEST(CityStore, SeedsOnceFromTheTable) {
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    ASSERT_EQ(CityStore::seedIfMissing(store), 257);
    EXPECT_EQ(CityStore::seedIfMissing(store), 0);

    CityStore cities(store);
    ASSERT_TRUE(cities.isOpen());
    EXPECT_EQ(cities.database().recordCount(), 257u);
    const auto ny = cities.read(cities.findByName(u"New York NY"));
    ASSERT_TRUE(ny.has_value());
    EXPECT_EQ(ny->country, u"USA");
    EXPECT_EQ(ny->timeZoneIndex, 35);
    EXPECT_EQ(ny->longitude, -7396);
    EXPECT_EQ(ny->latitude, 4078);
    EXPECT_EQ(ny->weatherCode, u"USNY0996");
    for (const char16_t* name : {u"San Francisco CA", u"London", u"Tokyo"}) {
        EXPECT_NE(cities.findByName(name), platform::kNoRecord);
    }
    EXPECT_EQ(cities.findByName(u"new york ny"), platform::kNoRecord);  // exact and case-sensitive
    // Miami's latitude is out of range: it keeps the map position of the line before it.
    const auto miami = cities.read(cities.findByName(u"Miami FL"));
    const auto mexico = cities.read(cities.findByName(u"Mexico City"));
    EXPECT_EQ(miami->mapX(), mexico->mapX());
    EXPECT_EQ(miami->mapY(), mexico->mapY());
    EXPECT_EQ(cities.read(cities.findByName(u"London"))->longitude, 0);

    // Name order, and one empty forecast per city.
    std::vector<std::u16string> names;
    cities.forEach([&](platform::RecordId, const CityRecord& c) { names.push_back(c.name); });
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    WeatherStore weather(store, false);
    EXPECT_EQ(weather.recordCount(), 257u);
    const auto forecast = weather.find(u"USNY0996");
    ASSERT_TRUE(forecast.has_value());
    EXPECT_FALSE(forecast->forecastDate().isValid());
    EXPECT_EQ(forecast->high(0), 0);
}

TEST(CityStore, AnExistingEmptyStoreStaysEmpty) {
    tripora::testing::ScopedDevice device;
    auto store = platform::ObjectStore::device();
    ASSERT_TRUE(store->create(kCityDatabase, kCityDatabaseType, {{platform::PropKind::String, kPropCityName, 0}}));
    EXPECT_EQ(CityStore::seedIfMissing(store), 0);
    EXPECT_EQ(CityStore(store).database().recordCount(), 0u);
}

}  // namespace
}  // namespace tripora
