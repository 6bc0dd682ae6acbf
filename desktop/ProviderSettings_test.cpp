// Loading and saving the per-handheld settings in a real registry hive.
#include "desktop/ProviderSettings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/device/DeviceDirectory.h"
#include "platform/device/SharedPerFile.h"
#include "platform/testing/TestSupport.h"

namespace tripora::desktop {
namespace {

using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;

// Each test gets its own hive file in a temporary directory and the partnership key
// Software\Partners\P1 under LocalMachine; the settings subkey does not exist until a test or the
// code under test makes it.
class ProviderSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        hive = platform::RegistryHive::open(dir.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Partners\\P1", &device), RegStatus::Ok);
    }
    // Makes the settings subkey exist, so that a following load finds it and actually reads its
    // values instead of skipping a just-made key.
    RegKey settingsKey() {
        RegKey key;
        EXPECT_EQ(device.createSubkey(kSettingsSubkey, &key), RegStatus::Ok);
        return key;
    }

    tripora::testing::TempDir dir;
    std::shared_ptr<platform::RegistryHive> hive;
    RegKey device;
};

// Every field differs from its default, and the password holds a non-ASCII letter, so a lost field
// or a broken UTF-8/UTF-16 round trip shows; lastUpdate stays all zero.
ProviderSettings someSettings() {
    ProviderSettings s;
    s.useProxy = 1;
    s.proxyHost = "proxy.example.com";
    s.proxyPort = "3128";
    s.proxyAuthentication = 1;
    s.proxyUserName = "alice";
    s.proxyPassword = "p\u00e4ss";
    s.proxyDomain = "CORP";
    s.updatePeriod = 2;
    return s;
}

TEST_F(ProviderSettingsTest, AKeyJustCreatedIsNotReadAndLeavesTheSettingsAsTheyWere) {
    ProviderSettings s = someSettings();
    s.lastUpdate = SystemTime::civil(2026, 3, 1, 8, 0);
    const ProviderSettings before = s;
    // The key does not exist yet, so this load creates it and must return true without touching
    // any field, lastUpdate included.
    ASSERT_TRUE(loadProviderSettings(device, &s));
    EXPECT_EQ(s, before);
    RegKey key;
    EXPECT_EQ(device.openSubkey(kSettingsSubkey, &key), RegStatus::Ok);
    // The dialog's load reports the creation.
    bool created = true;
    // The key made by the first load now exists, so created must come back false; it starts true
    // to show that the function writes it.
    ASSERT_TRUE(loadDialogSettings(device, &s, &created));
    EXPECT_FALSE(created);
}

TEST_F(ProviderSettingsTest, SavedValuesComeBackAndLastUpdateIsKeptApart) {
    const ProviderSettings saved = someSettings();
    ASSERT_TRUE(saveDialogSettings(device, saved));
    const SystemTime when = SystemTime::civil(2026, 12, 13, 6, 30, 15);
    ASSERT_TRUE(saveLastUpdate(device, when));
    ProviderSettings loaded;
    ASSERT_TRUE(loadProviderSettings(device, &loaded));
    ProviderSettings expected = saved;
    expected.lastUpdate = when;
    EXPECT_EQ(loaded, expected);
    // The dialog's load and save never touch "LastUpdate".
    ProviderSettings dialog;
    // A non-zero date, so the check after the load proves the dialog's load left lastUpdate alone.
    dialog.lastUpdate = SystemTime::civil(2000, 1, 1);
    ASSERT_TRUE(loadDialogSettings(device, &dialog));
    EXPECT_EQ(dialog.lastUpdate, SystemTime::civil(2000, 1, 1));
    // Saving the defaults overwrites all eight dialog values, yet the LastUpdate written earlier
    // still comes back.
    ASSERT_TRUE(saveDialogSettings(device, ProviderSettings{}));
    ASSERT_TRUE(loadProviderSettings(device, &loaded));
    expected = ProviderSettings{};
    expected.lastUpdate = when;
    EXPECT_EQ(loaded, expected);
}

TEST_F(ProviderSettingsTest, ValuesThatCannotBeReadLeaveTheirFieldsAndLastUpdateFollowsItsSizeRule) {
    const SystemTime earlier = SystemTime::civil(2026, 1, 2, 3, 4, 5);
    const auto record = earlier.toBytes();
    const std::vector<uint8_t> sixteen(record.begin(), record.end());
    const std::vector<uint8_t> fifteen(record.begin(), record.end() - 1);
    const std::vector<uint8_t> seventeen = [&] {
        auto v = sixteen;
        v.push_back(0);
        return v;
    }();
    // Each case writes into a fresh settings key, and expect turns the prefilled settings into
    // what the load should produce.
    const struct {
        const char* what;
        std::function<void(RegKey&)> write;
        std::function<void(ProviderSettings&)> expect;  // applied to the prefilled settings
    } cases[] = {
        {"no values at all: texts and numbers stay, LastUpdate becomes zero", [](RegKey&) {},
         [](ProviderSettings& s) { s.lastUpdate = {}; }},
        {"a text of 49 characters is read",
         [](RegKey& k) { k.setString(u"ProxyHost", std::u16string(49, u'h')); },
         [](ProviderSettings& s) {
             // 49 UTF-16 characters take 98 bytes, plus 2 for the NUL: exactly the 100-byte
             // buffer.
             s.proxyHost = std::string(49, 'h');
             s.lastUpdate = {};
         }},
        {"a text of 50 characters does not fit 100 bytes with its NUL",
         [](RegKey& k) { k.setString(u"ProxyHost", std::u16string(50, u'h')); },
         [](ProviderSettings& s) { s.lastUpdate = {}; }},
        {"a number of two bytes is not read",
         [](RegKey& k) { k.setValue(u"UpdatePeriod", platform::kRegDword, (const uint8_t*)"\x03\x00", 2); },
         [](ProviderSettings& s) { s.lastUpdate = {}; }},
        {"a number of four bytes is", [](RegKey& k) { k.setDword(u"UpdatePeriod", 3); },
         [](ProviderSettings& s) {
             s.updatePeriod = 3;
             s.lastUpdate = {};
         }},
        {"LastUpdate of 16 bytes", [&](RegKey& k) { k.setBinary(u"LastUpdate", sixteen); },
         [&](ProviderSettings& s) { s.lastUpdate = earlier; }},
        {"LastUpdate of 15 bytes", [&](RegKey& k) { k.setBinary(u"LastUpdate", fifteen); },
         [](ProviderSettings& s) { s.lastUpdate = {}; }},
        {"LastUpdate of 17 bytes", [&](RegKey& k) { k.setBinary(u"LastUpdate", seventeen); },
         [](ProviderSettings& s) { s.lastUpdate = {}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting "Services" removes the settings key with all its values; settingsKey then
        // recreates it empty, so the load reads it rather than treating it as just made.
        hive->deleteKey(RegRoot::LocalMachine, u"Software\\Partners\\P1\\Services");  // a fresh settings key
        RegKey key = settingsKey();
        c.write(key);
        ProviderSettings s = someSettings();
        // A non-zero last update, so the cases that reset it to zero can be told apart from the
        // one that loads a date.
        s.lastUpdate = SystemTime::civil(2025, 5, 5);
        ProviderSettings expected = s;
        c.expect(expected);
        ASSERT_TRUE(loadProviderSettings(device, &s));
        EXPECT_EQ(s, expected);
    }
}

TEST_F(ProviderSettingsTest, NoDeviceKeyChangesNothing) {
    // A default RegKey is not open, so every call fails at opening the settings key and changes
    // nothing.
    RegKey closed;
    ProviderSettings s = someSettings();
    EXPECT_FALSE(loadProviderSettings(closed, &s));
    EXPECT_EQ(s, someSettings());
    EXPECT_FALSE(saveDialogSettings(closed, s));
    EXPECT_FALSE(saveLastUpdate(closed, SystemTime::civil(2026, 1, 1)));
}

TEST(ProviderSettingsFile, TheDesktopHiveHoldingThePasswordIsReadableByItsOwnerOnly) {
    tripora::testing::TempDir base;
    const auto desktop = base.path() / "desktop";
    platform::setDesktopDirectory(desktop);
    // With umask 0 nothing masks the file modes, so a mode of 0600 can only come from how the hive
    // creates its files.
    const mode_t old = ::umask(0);  // the most open the user could ask for
    {
        std::string error;
        auto hive = platform::RegistryHive::desktop(&error);
        ASSERT_TRUE(hive) << error;
        RegKey device;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Partners\\P1", &device), RegStatus::Ok);
        ProviderSettings s = someSettings();
        ASSERT_TRUE(saveDialogSettings(device, s));
        // Both files must exist after the save and have exactly mode 0600.
        for (const char* name : {"registry.db", "registry.db-wal"}) {
            struct stat st {};
            ASSERT_EQ(::stat((desktop / name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        }
    }
    ::umask(old);
    platform::releaseSharedInDirectory(desktop);
}

}  // namespace
}  // namespace tripora::desktop
