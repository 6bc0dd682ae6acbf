#include "shared/SettingsKey.h"

#include <gtest/gtest.h>
#include <fstream>

#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

using platform::RegistryHive;
using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;
using tripora::testing::ScopedDevice;

const std::u16string kCity = u"Software\\Norvane\\Tripora\\Clocks\\City";

bool valueExists(const std::u16string& path, std::u16string_view name) {
    RegKey key;
    uint32_t size = 0;
    return RegistryHive::device()->openKey(RegRoot::LocalMachine, path, &key) == RegStatus::Ok &&
           key.queryValue(name, nullptr, nullptr, &size) == RegStatus::Ok;
}

TEST(SettingsKey, FirstReadCreatesTheKeyAndWritesTheDefault) {
    ScopedDevice device;
    const SettingsKey options(u"Software\\Norvane\\Tripora\\Options");
    int32_t temperature = 77;
    EXPECT_FALSE(options.readNumber(u"Temperature", &temperature, 1));
    EXPECT_EQ(temperature, 1);
    EXPECT_TRUE(valueExists(options.path(), u"Temperature"));
    temperature = 77;
    EXPECT_TRUE(options.readNumber(u"Temperature", &temperature, 0));
    EXPECT_EQ(temperature, 1);  // the stored value, not this call's default
}

TEST(SettingsKey, AMissingValueInAnExistingKeyGivesTheDefaultWithoutWritingIt) {
    ScopedDevice device;
    const SettingsKey city(kCity);
    int32_t id = 0;
    // Whoever reads "City1" first on a new device also writes its default.
    EXPECT_FALSE(city.readNumber(u"City1", &id, -1));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(city.readNumber(u"City1", &id, -99));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(city.readNumber(u"City2", &id, 0));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(valueExists(kCity, u"City2"));
    EXPECT_FALSE(city.readNumber(u"City2", &id, 5));
    EXPECT_EQ(id, 5);
}

TEST(SettingsKey, PeekingReadsWhatExistsAndCreatesNothing) {
    ScopedDevice device;
    const SettingsKey options(u"Software\\Norvane\\Tripora\\Options");
    int32_t temperature = 77;
    EXPECT_FALSE(options.peekNumber(u"Temperature", &temperature, 0));  // no key
    EXPECT_EQ(temperature, 0);
    RegKey key;
    EXPECT_NE(RegistryHive::device()->openKey(RegRoot::LocalMachine, options.path(), &key), RegStatus::Ok);
    options.writeNumber(u"Other", 3);
    EXPECT_FALSE(options.peekNumber(u"Temperature", &temperature, 0));  // no value
    EXPECT_FALSE(valueExists(options.path(), u"Temperature"));
    options.writeNumber(u"Temperature", 1);
    EXPECT_TRUE(options.peekNumber(u"Temperature", &temperature, 0));
    EXPECT_EQ(temperature, 1);
}

TEST(SettingsKey, NumbersRoundTripIncludingNegatives) {
    ScopedDevice device;
    const SettingsKey key(u"Software\\Norvane\\Tripora\\CityMap");
    for (int32_t v : {0, -1, -99, 2147483647, -2147483647 - 1, 1187}) {
        key.writeNumber(u"Software\\Norvane\\Tripora\\CityMap", v);
        int32_t back = 12;
        EXPECT_TRUE(key.readNumber(u"software\\norvane\\tripora\\citymap", &back, 3));
        EXPECT_EQ(back, v);
    }
    // A value of another size is not a number.
    key.writeText(u"Odd", u"abc");
    int32_t back = 0;
    EXPECT_FALSE(key.readNumber(u"Odd", &back, 42));
    EXPECT_EQ(back, 42);
}

TEST(SettingsKey, TextHonoursTheCallersBuffer) {
    ScopedDevice device;
    const SettingsKey alarm(u"Software\\Norvane\\Tripora\\Clocks\\Alarm");
    std::u16string text = u"untouched";
    EXPECT_FALSE(alarm.readText(u"Alarm_Message", &text, 102, u""));
    EXPECT_EQ(text, u"");

    struct Case {
        std::u16string stored;
        uint32_t buffer;
        bool read;
        std::u16string expected;
    } cases[] = {
        {std::u16string(50, u'a'), 102, true, std::u16string(50, u'a')},  // 51 chars with NUL = 102 bytes
        {std::u16string(50, u'a'), 101, false, u"default"},               // one byte short: counts as missing
        {std::u16string(51, u'b'), 102, false, u"default"},
        {u"Wake up", 101, true, u"Wake up"},
        {u"Version \t", 6, false, u"de"},  // the default is cut to the buffer too
    };
    for (const auto& c : cases) {
        alarm.writeText(u"Alarm_Message", c.stored);
        text.assign(1, u'?');
        EXPECT_EQ(alarm.readText(u"Alarm_Message", &text, c.buffer, u"default"), c.read) << c.buffer;
        EXPECT_EQ(text, c.expected) << c.buffer;
    }
}

TEST(SettingsKey, ByteBlocksFollowTheirOwnRules) {
    ScopedDevice device;
    const SettingsKey app(u"Software\\Norvane\\Tripora\\Application");
    uint8_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    uint32_t size = 16;
    // No default on a new key: nothing written, buffer untouched.
    EXPECT_FALSE(app.readBytes(u"Smsnc", buffer, &size, nullptr));
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_FALSE(valueExists(app.path(), u"Smsnc"));
    // Missing in an existing key, no default: false, buffer untouched.
    EXPECT_FALSE(app.readBytes(u"Smsnc", buffer, &size, nullptr));
    EXPECT_EQ(buffer[0], 0xEE);
    // Missing in an existing key with a default: the default counts as read, and is not written.
    uint8_t def[16];
    for (int i = 0; i < 16; ++i) def[i] = static_cast<uint8_t>(i);
    EXPECT_TRUE(app.readBytes(u"Smsnc", buffer, &size, def));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), std::vector<uint8_t>(def, def + 16));
    EXPECT_FALSE(valueExists(app.path(), u"Smsnc"));

    const uint8_t stored[16] = {0xEA, 0x07, 12, 0, 6, 0, 12, 0, 13, 0, 35, 0, 0, 0, 0, 0};
    app.writeBytes(u"Smsflm", stored, 16);
    EXPECT_TRUE(app.readBytes(u"SMSFLM", buffer, &size, nullptr));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 16), std::vector<uint8_t>(stored, stored + 16));

    // With a default on a new key, the default is written.
    const SettingsKey currency(u"Software\\Norvane\\Tripora\\Currency");
    size = 16;
    EXPECT_FALSE(currency.readBytes(u"Last_Update", buffer, &size, def));
    EXPECT_TRUE(valueExists(currency.path(), u"Last_Update"));
}

TEST(SettingsKey, AnUnusableDeviceReadsAsReadAndLeavesTheValue) {
    tripora::testing::TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    platform::setDeviceDirectory(dir.path() / "file" / "device");
    const SettingsKey options(u"Software\\Norvane\\Tripora\\Options");
    int32_t value = 33;
    EXPECT_TRUE(options.readNumber(u"Temperature", &value, 1));
    EXPECT_EQ(value, 33);
    std::u16string text = u"kept";
    EXPECT_TRUE(options.readText(u"Name", &text, 100, u"default"));
    EXPECT_EQ(text, u"kept");
    options.writeNumber(u"Temperature", 0);  // does nothing, and does not crash
}

TEST(SettingsKey, AValueWrittenByAnotherProcessIsSeenAtTheNextRead) {
    ScopedDevice device;
    const SettingsKey options(u"Software\\Norvane\\Tripora\\Options");
    int32_t value = 0;
    options.readNumber(u"Temperature", &value, 1);
    ASSERT_EQ(value, 1);
    const auto tool = tripora::testing::builtProgram("tools/device/tripora-device").string();
    const auto r =
        tripora::testing::runProcess({tool, "--device", device.path().string(), "reg", "set",
                                      "Software\\Norvane\\Tripora\\Options", "Temperature", "--dword", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(options.readNumber(u"Temperature", &value, 1));
    EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace tripora
