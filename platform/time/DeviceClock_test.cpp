#include "platform/time/DeviceClock.h"

#include <fstream>
#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"
#include "platform/time/Civil.h"

namespace tripora::platform {
namespace {

constexpr int64_t kJan15Noon = 1800014400;  // 2027-01-15T12:00:00Z

class DeviceClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "America/New_York", 1);
    }
    void TearDown() override {
        if (m_savedTz) setenv("TZ", m_savedTz->c_str(), 1);
        else unsetenv("TZ");
    }
    tripora::testing::TempDir dir;
    std::shared_ptr<FixedUtcSource> source = std::make_shared<FixedUtcSource>(kJan15Noon * 1000);
    std::optional<std::string> m_savedTz;
};

TEST_F(DeviceClockTest, ANewDeviceShowsTheHostsZoneAndTime) {
    DeviceClock clock(dir.path(), source);
    EXPECT_EQ(clock.zoneIndex(), 35);  // the host is in New York
    EXPECT_EQ(clock.utcSeconds(), kJan15Noon);
    EXPECT_EQ(clock.localSeconds(), kJan15Noon - 5 * 3600);
    EXPECT_EQ(clock.zoneBias(), 300);
    setenv("TZ", "Asia/Kolkata", 1);
    EXPECT_EQ(DeviceClock(dir.path(), source).zoneIndex(), 190);
}

TEST_F(DeviceClockTest, SettingTheTimeAndZonePersistsForEveryReader) {
    DeviceClock clock(dir.path(), source);
    const int64_t wanted = kJan15Noon + 3 * 3600 + 17;
    ASSERT_TRUE(clock.setLocalTime(wanted));
    EXPECT_EQ(DeviceClock(dir.path(), source).localSeconds(), wanted);
    source->advance(60000);
    EXPECT_EQ(clock.localSeconds(), wanted + 60);  // the clock runs on

    // A new zone keeps the local time; the zone is stored.
    ASSERT_TRUE(clock.setZoneIndex(85));
    EXPECT_EQ(clock.localSeconds(), wanted + 60);
    EXPECT_EQ(DeviceClock(dir.path(), source).zoneIndex(), 85);
    EXPECT_EQ(clock.zoneBias(), 0);
    std::string error;
    EXPECT_FALSE(clock.setZoneIndex(9999, &error));
    EXPECT_NE(error.find("9999"), std::string::npos);
    EXPECT_EQ(clock.zoneIndex(), 85);

    // Another process sees the same clock.
    const auto r = tripora::testing::runProcess(
        {tripora::testing::builtProgram("tools/device/tripora-device").string(), "--device", dir.path().string(),
         "time"},
        {"TRIPORA_FAKE_TIME=2027-01-15T12:01:00Z"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("local 2027-01-15T15:01:17"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("zone 85"), std::string::npos) << r.out;
}

TEST_F(DeviceClockTest, ADamagedSettingsFileReadsAsANewDevice) {
    DeviceClock clock(dir.path(), source);
    std::ofstream(dir.path() / "clock.conf") << "offset=12x\nzone=\ngarbage\n";
    EXPECT_EQ(clock.localSeconds(), kJan15Noon - 5 * 3600);
    EXPECT_EQ(clock.zoneIndex(), 35);
}

TEST_F(DeviceClockTest, SettingsThatCannotBeMeantAreIgnored) {
    // The host's zone (New York) and no offset stand in for every value that is out of
    // range: offsets past the date-time record's years or past long long, zones the
    // device does not know.
    const int64_t hostLocal = kJan15Noon - 5 * 3600;
    const int64_t lastLocal = daysFromCivil(30828, 1, 1) * 86400 - 1;
    struct Case {
        std::string file;
        int64_t local;
        uint16_t zone;
    } cases[] = {
        {"offset=9223372036854775000\n", hostLocal, 35},
        {"offset=-9223372036854775000\n", hostLocal, 35},
        {"offset=99999999999999999999\n", hostLocal, 35},  // past long long: strtoll's range error
        {"offset=-99999999999999999999\n", hostLocal, 35},
        {"offset=" + std::to_string(lastLocal - hostLocal + 1) + "\n", hostLocal, 35},  // the year 30828
        {"offset=" + std::to_string(lastLocal - hostLocal) + "\n", lastLocal, 35},  // the last second shown
        {"zone=65535\n", hostLocal, 35},
        {"zone=9999\n", hostLocal, 35},
        {"zone=-85\n", hostLocal, 35},
        {"zone=85\noffset=60\n", kJan15Noon + 60, 85},
    };
    for (const auto& c : cases) {
        std::ofstream(dir.path() / "clock.conf", std::ios::trunc) << c.file;
        DeviceClock clock(dir.path(), source);
        EXPECT_EQ(clock.localSeconds(), c.local) << c.file;
        EXPECT_EQ(clock.zoneIndex(), c.zone) << c.file;
    }
    // Nor can a local time outside those years be set.
    DeviceClock clock(dir.path(), source);
    std::string error;
    EXPECT_FALSE(clock.setLocalTime(lastLocal + 1, &error));
    EXPECT_NE(error.find("30827"), std::string::npos) << error;
    EXPECT_FALSE(clock.setLocalTime(daysFromCivil(1601, 1, 1) * 86400 - 1));
    ASSERT_TRUE(clock.setLocalTime(lastLocal));
    EXPECT_EQ(clock.localSeconds(), lastLocal);
}

TEST(UtcSource, ParsesIsoTimes) {
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"2027-01-15T12:00:00Z", kJan15Noon}, {"2027-01-15T12:00:00", kJan15Noon}, {"2027-01-15 12:00", kJan15Noon},
        {"2027-02-29T12:00:00Z", std::nullopt}, {"2027-01-15T24:00:00Z", std::nullopt}, {"2027-1-15T12:00", std::nullopt},
        {"yesterday", std::nullopt},           {"", std::nullopt},                     {"2027-01-15T12:00:00+01", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(parseIsoSeconds(text), seconds) << text;
}

TEST(TimeZoneService, WithoutTheDatabaseNoRuleIsAvailable) {
    tripora::testing::TempDir empty;
    TimeZoneService service(empty.path(), zoneIndexMap());
    EXPECT_TRUE(service.hasIndex(35));
    EXPECT_FALSE(service.rule(35, 2027).has_value());
    EXPECT_FALSE(service.biasAt(35, kJan15Noon).has_value());
    auto source = std::make_shared<FixedUtcSource>(kJan15Noon * 1000);
    DeviceClock clock(empty.path(), source, &service);
    EXPECT_EQ(clock.zoneBias(), 0);
    EXPECT_EQ(clock.localSeconds(), kJan15Noon);
}

}  // namespace
}  // namespace tripora::platform
