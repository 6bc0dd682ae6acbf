// The provider's registration in a real desktop registry hive, and its removal.
#include "desktop/Registration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/DesktopStore.h"
#include "desktop/ProviderMessage.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"

// The tests drive registration through these exported entry points and check their results and
// messages.
extern "C" TpStatus DllRegisterServer();
extern "C" TpStatus DllUnregisterServer();

namespace tripora::desktop {
namespace {

using platform::RegistryHive;
using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;

// A value's raw bytes, or nothing.
std::optional<std::vector<uint8_t>> rawValue(RegRoot root, const std::u16string& path,
                                             std::u16string_view name) {
    RegKey key;
    // Returns std::nullopt when the key or the value is missing, so an expected value that was
    // never written fails the comparison. Only the bytes are returned, not the value's type.
    if (RegistryHive::desktop()->openKey(root, path, &key) != RegStatus::Ok) return std::nullopt;
    uint8_t data[4096];
    // size goes in as the buffer's capacity and comes back as the value's length.
    uint32_t size = sizeof data, type = 0;
    if (key.queryValue(name, &type, data, &size) != RegStatus::Ok) return std::nullopt;
    return std::vector<uint8_t>(data, data + size);
}

// Builds the expected UTF-16 bytes, low byte first, and withNul adds two zero bytes. For example,
// u"Tripora" gives 14 bytes, or 16 with the NUL.
std::vector<uint8_t> utf16(std::u16string_view text, bool withNul) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (withNul) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Each test points the platform at its own temporary desktop directory, so its registry data is
// written there. It also collects provider messages through a hook.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setDesktopDirectory(m_desktop.path());
        // The hook records each message text; the previous hook is kept so TearDown can put it
        // back.
        m_previousHook =
            setProviderMessageHook([this](const std::string& text) { m_messages.push_back(text); });
    }
    void TearDown() override {
        // The previous hook is restored so later tests get the earlier message handling.
        setProviderMessageHook(m_previousHook);
        platform::releaseSharedInDirectory(m_desktop.path());
    }
    testing::TempDir m_desktop;
    std::vector<std::string> m_messages;
    ProviderMessageHook m_previousHook;
};

// Spelled out in full rather than built from the library's constants, so a wrong path in the code
// fails the test.
const std::u16string kTypeKey =
    u"Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\Tripora";

TEST_F(RegistrationTest, RegisterWritesTheSyncManagerValuesAndTheClassesRoot) {
    ASSERT_EQ(DllRegisterServer(), TP_S_OK);
    // A successful registration reports no message.
    EXPECT_TRUE(m_messages.empty());
    const std::u16string library = text::fromUtf8(providerLibraryPath().string());
    ASSERT_FALSE(library.empty());
    const std::u16string classId = platform::sync::idText(kProviderClassId);
    // The class id must render as exactly this text, braces and upper case included.
    ASSERT_EQ(classId, u"{F885572F-8DB5-4DE8-AF69-79C642EB010D}");

    struct Value {
        RegRoot root;
        std::u16string key, name;
        std::vector<uint8_t> bytes;
    };
    // Disabled is four zero bytes, a DWORD 0. The sync manager's strings have no terminator, while
    // every classes-root default has one.
    const Value values[] = {
        // The sync manager's strings are written without their NUL.
        {RegRoot::LocalMachine, kTypeKey, u"", utf16(u"Tripora Provider", false)},
        {RegRoot::LocalMachine, kTypeKey, u"Display Name", utf16(u"Tripora", false)},
        {RegRoot::LocalMachine, kTypeKey, u"Plural Name", utf16(u"Triporas", false)},
        {RegRoot::LocalMachine, kTypeKey, u"Store", utf16(u"TPDesktop.ActiveSyncEg", false)},
        {RegRoot::LocalMachine, kTypeKey, u"Disabled", {0, 0, 0, 0}},
        {RegRoot::LocalMachine, kTypeKey, u"DefaultIcon", utf16(library + u",-7000", false)},
        // The classes root's with it.
        {RegRoot::ClassesRoot, u"CLSID\\" + classId, u"", utf16(u"Tripora Provider", true)},
        {RegRoot::ClassesRoot, u"CLSID\\" + classId + u"\\InprocServer32", u"", utf16(library, true)},
        {RegRoot::ClassesRoot, u"CLSID\\" + classId + u"\\ProgID", u"",
         utf16(u"TPDesktop.ActiveSyncEg.1", true)},
        {RegRoot::ClassesRoot, u"CLSID\\" + classId + u"\\VersionIndependentProgID", u"",
         utf16(u"TPDesktop.ActiveSyncEg", true)},
        {RegRoot::ClassesRoot, u"TPDesktop.ActiveSyncEg", u"", utf16(u"Tripora Provider", true)},
        {RegRoot::ClassesRoot, u"TPDesktop.ActiveSyncEg\\CLSID", u"", utf16(classId, true)},
        {RegRoot::ClassesRoot, u"TPDesktop.ActiveSyncEg\\CurVer", u"",
         utf16(u"TPDesktop.ActiveSyncEg.1", true)},
        {RegRoot::ClassesRoot, u"TPDesktop.ActiveSyncEg.1", u"", utf16(u"Tripora Provider", true)},
        {RegRoot::ClassesRoot, u"TPDesktop.ActiveSyncEg.1\\CLSID", u"", utf16(classId, true)},
    };
    for (const Value& v : values) {
        // SCOPED_TRACE adds the key and value name to any failure inside the loop.
        SCOPED_TRACE(text::toUtf8(v.key + u" : " + v.name));
        EXPECT_EQ(rawValue(v.root, v.key, v.name), v.bytes);
    }
}

TEST_F(RegistrationTest, ARegistryThatCannotBeOpenedIsReportedAndFails) {
    // The desktop directory cannot be made: a file stands where its parent would be.
    const std::filesystem::path blocker = m_desktop.path() / "file";
    std::ofstream(blocker) << "x";
    platform::setDesktopDirectory(blocker / "desktop");
    // Only the first step's message appears, so registration stopped there.
    EXPECT_EQ(DllRegisterServer(), TP_E_UNEXPECTED);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Could not open key"}));
}

// Three partnerships across two profiles each get a Tripora key with a child key and value, plus a
// sibling Other key. The test then checks that whole Tripora trees, the object type key and the
// classes-root keys are removed, and that the sync manager was asked to quit.
TEST_F(RegistrationTest, UnregisterRemovesEveryPartnershipsKeyAndTheRegistration) {
    ASSERT_EQ(DllRegisterServer(), TP_S_OK);
    auto hive = RegistryHive::desktop();
    const std::u16string profiles(platform::sync::kPartnerProfilesKey);
    const std::u16string partners[] = {profiles + u"\\Default\\DEV-1", profiles + u"\\Default\\DEV-2",
                                       profiles + u"\\Other\\DEV-3"};
    for (const auto& p : partners) {
        RegKey key;
        // The nested Settings key with a value means the Tripora key being deleted has children.
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine,
                                  p + u"\\Services\\Synchronization\\Objects\\Tripora\\Settings", &key),
                  RegStatus::Ok);
        key.setDword(u"UpdatePeriod", 2);
        // The sibling Other key must survive, which shows that only the Tripora key is removed.
        ASSERT_EQ(
            hive->createKey(RegRoot::LocalMachine, p + u"\\Services\\Synchronization\\Objects\\Other", &key),
            RegStatus::Ok);
    }
    // A sync manager command line that leaves a mark when asked to quit.
    const std::filesystem::path mark = m_desktop.path() / "quit-asked";
    const std::filesystem::path script = m_desktop.path() / "syncmgr";
    // The script writes the mark only when its first argument is /quit, so the mark shows the
    // suffix was appended and passed as its own word.
    std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = /quit ] && : > \"" << mark.string() << "\"\n";
    // owner_all sets the execute bit that posix_spawn needs to run the script through its shebang
    // line.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    RegKey appPath;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, platform::sync::kSyncManagerAppPathKey, &appPath),
              RegStatus::Ok);
    appPath.setString(u"", text::fromUtf8(script.string()));

    EXPECT_EQ(DllUnregisterServer(), TP_S_OK);
    RegKey key;
    for (const auto& p : partners) {
        EXPECT_EQ(
            hive->openKey(RegRoot::LocalMachine, p + u"\\Services\\Synchronization\\Objects\\Tripora", &key),
            RegStatus::NotFound);
        EXPECT_EQ(
            hive->openKey(RegRoot::LocalMachine, p + u"\\Services\\Synchronization\\Objects\\Other", &key),
            RegStatus::Ok);
    }
    // The object type key is gone as well.
    EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, kTypeKey, &key), RegStatus::NotFound);
    for (const std::u16string& k :
         {u"CLSID\\" + platform::sync::idText(kProviderClassId), std::u16string(u"TPDesktop.ActiveSyncEg"),
          std::u16string(u"TPDesktop.ActiveSyncEg.1")})
        EXPECT_EQ(hive->openKey(RegRoot::ClassesRoot, k, &key), RegStatus::NotFound);
    // The quit request runs detached; wait for its mark.
    for (int i = 0; i < 2000 && !std::filesystem::exists(mark); ++i) usleep(5000);
    EXPECT_TRUE(std::filesystem::exists(mark));
}

// Covers a plain line, a quoted path with a space, extra spaces that produce no empty words, and
// an empty line that produces no words.
TEST(CommandLine, SplitsWordsAndKeepsQuotedSpaces) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"/usr/bin/tripora-sync /quit", {"/usr/bin/tripora-sync", "/quit"}},
        {"\"/opt/my tools/sync\" /quit", {"/opt/my tools/sync", "/quit"}},
        {"  a   b ", {"a", "b"}},
        {"", {}},
    };
    // The line is printed on failure to tell the cases apart.
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace tripora::desktop
