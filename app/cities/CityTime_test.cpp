#include "app/cities/CityTime.h"

#include <gtest/gtest.h>

#include "shared/SettingsKey.h"
#include "platform/testing/SystemTzOffsets.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

using platform::DeviceClock;
using platform::FixedUtcSource;
using platform::TimeZoneService;

constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z
constexpr uint16_t kNewYork = 35, kTokyo = 235, kLondon = 85, kSydney = 255, kSanFrancisco = 4;

int64_t seconds(const SystemTime& t) { return *t.toSeconds(); }

int32_t storedHomeBias() {
    int32_t v = 12345;
    SettingsKey(kHomeBiasKey).readNumber(kHomeBiasKey, &v, 0);
    return v;
}

class CityTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A device in New York showing New York time.
        ASSERT_TRUE(clock.setZoneIndex(kNewYork));
        ASSERT_TRUE(clock.setLocalTime(kJan15Noon - 5 * 3600));
        ASSERT_EQ(clock.localSeconds(), kJan15Noon - 5 * 3600);
        for (auto [slot, zone] : {std::pair{0, kNewYork}, {1, kSanFrancisco}, {2, kLondon}, {3, kTokyo}, {4, kSydney}}) {
            biases.setZone(slot, zone);
        }
        biases.recompute();
    }
    // True local time of a zone now.
    int64_t trueLocal(uint16_t zone) {
        return source->nowMs() / 1000 - int64_t{*TimeZoneService::system().biasAt(zone, source->nowMs() / 1000)} * 60;
    }
    void expectTrueTimesEverywhere() {
        const uint16_t zones[] = {0, kSanFrancisco, kLondon, kTokyo, kSydney};
        for (int slot = 1; slot < 5; ++slot) {
            EXPECT_EQ(seconds(biases.localTime(slot)), trueLocal(zones[slot])) << "slot " << slot;
        }
    }
    tripora::testing::ScopedDevice device;
    std::shared_ptr<FixedUtcSource> source = std::make_shared<FixedUtcSource>(kJan15Noon * 1000);
    DeviceClock clock{device.path(), source};
    ClockBiases biases{clock, TimeZoneService::system()};
};

TEST_F(CityTimeTest, HomeNewYorkInJanuary) {
    EXPECT_EQ(biases.bias(0), 300);
    EXPECT_EQ(biases.bias(3), -540);
    EXPECT_EQ(biases.bias(4), -660);  // Sydney in daylight time
    EXPECT_EQ(storedHomeBias(), 300);
    // The home clock is the device's local time; Tokyo is 840 minutes ahead of it.
    EXPECT_EQ(seconds(biases.localTime(0)), clock.localSeconds());
    EXPECT_EQ(seconds(biases.localTime(3)), clock.localSeconds() + 840 * 60);
    expectTrueTimesEverywhere();
}

TEST_F(CityTimeTest, ADeviceInUtcShowingNewYorkTimeStillShowsTrueTimes) {
    ASSERT_TRUE(clock.setZoneIndex(kLondon));  // keeps showing New York's time
    EXPECT_EQ(clock.localSeconds(), kJan15Noon - 5 * 3600);
    biases.recompute();
    EXPECT_EQ(seconds(biases.localTime(0)), trueLocal(kNewYork));
    expectTrueTimesEverywhere();
}

TEST_F(CityTimeTest, BiasesAreRecomputedAtSecondZeroOrWhenACityChanged) {
    SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 1);
    source->set((kJan15Noon + 1) * 1000);
    EXPECT_FALSE(biases.tick());
    EXPECT_EQ(storedHomeBias(), 1);
    source->set((kJan15Noon + 60) * 1000);
    EXPECT_TRUE(biases.tick());
    EXPECT_EQ(storedHomeBias(), 300);

    SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 1);
    source->set((kJan15Noon + 61) * 1000);
    biases.setZone(2, kTokyo);
    EXPECT_TRUE(biases.stale());
    EXPECT_TRUE(biases.tick());
    EXPECT_FALSE(biases.stale());
    EXPECT_EQ(biases.bias(2), -540);
    EXPECT_EQ(storedHomeBias(), 300);

    // A tick that comes late and misses a minute's second 0 recomputes at once.
    SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, 1);
    source->set((kJan15Noon + 119) * 1000);
    EXPECT_FALSE(biases.tick());
    source->set((kJan15Noon + 121) * 1000);
    EXPECT_TRUE(biases.tick());
    EXPECT_EQ(storedHomeBias(), 300);
    source->set((kJan15Noon + 122) * 1000);
    EXPECT_FALSE(biases.tick());
}

TEST_F(CityTimeTest, MovingHomeToTokyoMovesTheDeviceAndKeepsTrueTimes) {
    ASSERT_TRUE(setDeviceToHomeCity(clock, biases, kTokyo));
    EXPECT_EQ(clock.zoneIndex(), kTokyo);
    EXPECT_EQ(clock.localSeconds(), trueLocal(kTokyo));
    EXPECT_EQ(biases.bias(0), -540);
    EXPECT_EQ(storedHomeBias(), -540);
    EXPECT_EQ(seconds(biases.localTime(0)), trueLocal(kTokyo));
    expectTrueTimesEverywhere();
    // And back again.
    ASSERT_TRUE(setDeviceToHomeCity(clock, biases, kNewYork));
    EXPECT_EQ(clock.localSeconds(), trueLocal(kNewYork));
    expectTrueTimesEverywhere();
}

TEST_F(CityTimeTest, TheAlarmGoesByUtcMinusTheStoredHomeOffset) {
    EXPECT_EQ(seconds(homeLocalTimeForAlarm(clock)), kJan15Noon - 300 * 60);
    SettingsKey(kHomeBiasKey).writeNumber(kHomeBiasKey, -540);
    EXPECT_EQ(seconds(homeLocalTimeForAlarm(clock)), kJan15Noon + 540 * 60);
}

// True local time of a zone at the device's own UTC instant, by the C library.
int64_t trueLocalAt(uint16_t zone, int64_t utc) {
    const tripora::testing::SystemTzOffsets truth(*TimeZoneService::system().zoneName(zone));
    return utc - int64_t{truth.biasAt(utc)} * 60;
}

TEST_F(CityTimeTest, DaylightTimeGoesByTheDevicesDateNotTheHosts) {
    // The host is in December 2026; the device's clock is set to 1 July 2027, 12:00 in
    // New York.
    source->set(int64_t{1797163200} * 1000);          // 2026-12-13T12:00:00Z
    const int64_t julyNoon = 1814400000 + 12 * 3600;  // 2027-07-01T12:00:00 as a wall-clock count
    ASSERT_TRUE(clock.setLocalTime(julyNoon));
    EXPECT_EQ(clock.localSeconds(), julyNoon);
    EXPECT_EQ(clock.utcSeconds(), julyNoon + 4 * 3600);
    biases.recompute();
    EXPECT_EQ(biases.bias(0), 240);
    EXPECT_EQ(biases.bias(1), 420);
    EXPECT_EQ(biases.bias(2), -60);
    EXPECT_EQ(biases.bias(4), -600);
    EXPECT_EQ(storedHomeBias(), 240);
    const uint16_t zones[] = {kNewYork, kSanFrancisco, kLondon, kTokyo, kSydney};
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(seconds(biases.localTime(slot)), trueLocalAt(zones[slot], clock.utcSeconds()))
            << "slot " << slot;
    }
    // The alarm's home time too.
    EXPECT_EQ(seconds(homeLocalTimeForAlarm(clock)), julyNoon);
}

TEST_F(CityTimeTest, ADeviceClockOffByPartOfAMinuteTurnsEveryClockOverTogether) {
    // The device's clock runs 30 seconds ahead of the host's.
    ASSERT_TRUE(clock.setLocalTime(kJan15Noon - 5 * 3600 + 30));
    for (int64_t step = 0; step < 70; ++step) {
        source->set((kJan15Noon + step) * 1000);
        const auto now = clock.now();
        const SystemTime home = SystemTime::fromSeconds(now.local);
        for (int slot = 1; slot < 5; ++slot) {
            const SystemTime city = biases.localTime(slot, now);
            ASSERT_EQ(city.second, home.second) << "slot " << slot << " at step " << step;
        }
        EXPECT_EQ(seconds(biases.localTime(3, now)), now.local + 840 * 60);  // Tokyo
    }
}

TEST(CityTime, WithoutZoneRulesBiasesKeepTheirLastValue) {
    tripora::testing::ScopedDevice device;
    tripora::testing::TempDir noDatabase;
    TimeZoneService service(noDatabase.path(), platform::zoneIndexMap());
    auto source = std::make_shared<FixedUtcSource>(kJan15Noon * 1000);
    DeviceClock clock(device.path(), source, &service);
    ClockBiases biases(clock, service);
    biases.setZone(0, kNewYork);
    biases.setZone(1, kTokyo);
    biases.recompute();
    EXPECT_EQ(biases.bias(0), 0);
    EXPECT_EQ(biases.bias(1), 0);
    // All clocks show the device's local time.
    EXPECT_EQ(seconds(biases.localTime(1)), clock.localSeconds());
}

}  // namespace
}  // namespace tripora
