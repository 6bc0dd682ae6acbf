/*
 * Tests the registry against a hive file in a fresh temporary directory. Keys are opened or
 * created under LocalMachine, then read back by other paths, other case and other roots. The tests
 * cover subkeys made relative to an open key, case-blind lookup, conditional value deletion,
 * limits on paths, value sizes against the caller's buffer, and subtree deletion. They also cover
 * keys deleted while open, values kept across a reopen, and hives whose tables cannot be read,
 * which must report Failed rather than NotFound.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"

namespace tripora::platform {
namespace {

// Each test gets its own directory and hive, so no test sees keys written by another.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // ASSERT in SetUp ends the test at once when the hive cannot be opened, and prints the
        // reason open gave.
        hive = RegistryHive::open(dir.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; on failure the caller gets a key that is not open.
    RegKey create(std::u16string_view path, bool* created = nullptr) {
        RegKey key;
        EXPECT_EQ(hive->createKey(RegRoot::LocalMachine, path, &key, created), RegStatus::Ok);
        return key;
    }
    // Members are destroyed in reverse order, so hive goes before dir.
    tripora::testing::TempDir dir;
    std::shared_ptr<RegistryHive> hive;
};

TEST_F(RegistryTest, SubkeysAreCreatedAndOpenedBelowAnOpenKey) {
    RegKey device = create(u"Software\\Partners\\P1");
    RegKey settings;
    bool created = false;
    // created is true because none of Services, Objects or Settings existed below P1.
    ASSERT_EQ(device.createSubkey(u"Services\\Objects\\Settings", &settings, &created), RegStatus::Ok);
    EXPECT_TRUE(created);
    ASSERT_EQ(settings.setDword(u"UseProxy", 1), RegStatus::Ok);
    // The same key again, by another case and from the root.
    ASSERT_EQ(device.createSubkey(u"SERVICES\\objects\\settings", &settings, &created), RegStatus::Ok);
    // The path differs only in case, so the existing key is found and nothing new is created.
    EXPECT_FALSE(created);
    RegKey fromRoot;
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Partners\\P1\\Services\\Objects\\Settings",
                            &fromRoot),
              RegStatus::Ok);
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    // A null type pointer is accepted; a 4-byte buffer fits the DWORD exactly, and its low byte
    // comes first.
    EXPECT_EQ(fromRoot.queryValue(u"UseProxy", nullptr, bytes, &size), RegStatus::Ok);
    EXPECT_EQ(bytes[0], 1);
    // Open never creates; malformed relative paths are refused.
    RegKey none;
    EXPECT_EQ(device.openSubkey(u"Services\\Missing", &none), RegStatus::NotFound);
    EXPECT_EQ(device.openSubkey(u"Services\\Objects", &none), RegStatus::Ok);
    // These are an empty path, a rooted path and an empty name between two backslashes.
    for (std::u16string_view bad : {u"", u"\\Services", u"a\\\\b"}) {
        EXPECT_EQ(device.createSubkey(bad, &none), RegStatus::InvalidArgument);
    }
    // Below a deleted key nothing is made.
    ASSERT_EQ(hive->deleteKey(RegRoot::LocalMachine, u"Software\\Partners\\P1"), RegStatus::Ok);
    // The parent is gone, so createSubkey reports NotFound instead of making a new key in its
    // place.
    EXPECT_EQ(device.createSubkey(u"Services", &none), RegStatus::NotFound);
    RegKey closed;
    // A default-constructed key has no hive, and createSubkey answers Failed.
    EXPECT_EQ(closed.createSubkey(u"Services", &none), RegStatus::Failed);
    // A key of the classes root keeps its root.
    RegKey clsid;
    ASSERT_EQ(hive->createKey(RegRoot::ClassesRoot, u"CLSID", &clsid), RegStatus::Ok);
    RegKey sub;
    ASSERT_EQ(clsid.createSubkey(u"X", &sub), RegStatus::Ok);
    EXPECT_EQ(hive->openKey(RegRoot::ClassesRoot, u"CLSID\\X", &none), RegStatus::Ok);
    // The subkey was made under ClassesRoot, so the same path under LocalMachine does not exist.
    EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, u"CLSID\\X", &none), RegStatus::NotFound);
}

TEST_F(RegistryTest, CreateReportsWhetherTheKeyIsNew) {
    bool created = false;
    create(u"Software\\Norvane\\Tripora\\Options", &created);
    EXPECT_TRUE(created);
    // A different case and a trailing backslash still name the key made above.
    create(u"SOFTWARE\\norvane\\TRIPORA\\options\\", &created);
    EXPECT_FALSE(created);
    // A parent made on the way counts as existing afterwards.
    create(u"Software\\Norvane", &created);
    EXPECT_FALSE(created);
    // Names beyond ASCII, surrogate pairs among them, are found again without regard to case.
    create(u"Software\\\u00c9t\u00e9\\\U0001F30D", &created);
    EXPECT_TRUE(created);
    create(u"software\\\u00e9t\u00e9\\\U0001F30D", &created);
    EXPECT_FALSE(created);
    RegKey key;
    EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, u"software\\norvane\\tripora", &key), RegStatus::Ok);
    EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Other", &key), RegStatus::NotFound);
    EXPECT_EQ(hive->openKey(RegRoot::ClassesRoot, u"Software\\Norvane", &key), RegStatus::NotFound);
}

// Deleting a value only while it holds what the caller read: a value changed in between
// (another process's new alarm time, say) stays, whatever changed in it.
TEST_F(RegistryTest, AValueIsDeletedOnlyWhileItIsUnchanged) {
    // This is the value as the caller last read it; each case puts something else, or the same, in
    // its place.
    const std::vector<uint8_t> read = {1, 2, 3, 4};
    const struct {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> now;
        bool deleted;
    } cases[] = {
        {"unchanged", kRegBinary, read, true},
        {"other bytes", kRegBinary, {1, 2, 3, 5}, false},
        {"longer", kRegBinary, {1, 2, 3, 4, 0}, false},
        {"other type", kRegDword, read, false},
    };
    const RegKey key = create(u"Software\\Test\\Compare");
    for (const auto& c : cases) {
        // Overwrites V with the case's type and bytes; a value kept by an earlier case is replaced
        // here.
        ASSERT_EQ(key.setValue(u"V", c.type, c.now.data(), static_cast<uint32_t>(c.now.size())),
                  RegStatus::Ok);
        // The lower-case name still matches V, so only type or data decide. The "longer" case
        // shows a matching prefix is not enough.
        EXPECT_EQ(key.deleteValueIfUnchanged(u"v", kRegBinary, read),
                  c.deleted ? RegStatus::Ok : RegStatus::NotFound)
            << c.what;
        uint32_t type = 0, size = 0;
        EXPECT_EQ(key.queryValue(u"V", &type, nullptr, &size),
                  c.deleted ? RegStatus::NotFound : RegStatus::Ok)
            << c.what;
    }
    // A value that does not exist is NotFound, the same answer as a changed one.
    EXPECT_EQ(key.deleteValueIfUnchanged(u"Missing", kRegBinary, read), RegStatus::NotFound);
}

TEST_F(RegistryTest, MalformedPathsAreRefused) {
    RegKey key;
    // A leading backslash and an empty name between two backslashes are both malformed.
    for (std::u16string_view bad : {u"\\Software", u"Software\\\\Norvane"}) {
        EXPECT_EQ(hive->createKey(RegRoot::LocalMachine, bad, &key), RegStatus::InvalidArgument);
    }
    // 256 characters is one more than kMaxKeyNameLength.
    EXPECT_EQ(hive->createKey(RegRoot::LocalMachine, std::u16string(256, u'k'), &key),
              RegStatus::InvalidArgument);
    // An empty path names the root itself, which deleteKey refuses.
    EXPECT_EQ(hive->deleteKey(RegRoot::LocalMachine, u""), RegStatus::InvalidArgument);
}

// A path of `depth` names of `length` times `letter` each.
std::u16string deepPath(size_t depth, size_t length, char16_t letter = u'k') {
    // Puts a backslash before every name but the first, so the length is depth * length + depth -
    // 1. For example, 16 names of 255 give 4080 + 15 = 4095.
    std::u16string path;
    for (size_t i = 0; i < depth; ++i) {
        if (i) path += u'\\';
        path += std::u16string(length, letter);
    }
    return path;
}

TEST_F(RegistryTest, DepthAndLengthOfAKeyPathAreBounded) {
    struct Case {
        std::u16string path;
        RegStatus expected;
    } cases[] = {
        {deepPath(kMaxKeyDepth, 1), RegStatus::Ok},
        {deepPath(kMaxKeyDepth, 1) + u"\\", RegStatus::Ok},  // a trailing backslash adds no level
        {deepPath(kMaxKeyDepth + 1, 1), RegStatus::InvalidArgument},
        {deepPath(kMaxKeyDepth + 1, 1, u'\u00e9'), RegStatus::InvalidArgument},  // the path beyond ASCII
        {deepPath(10000, 1), RegStatus::InvalidArgument},
        // 16 names of 255 characters and their 15 backslashes: 4095 characters.
        {deepPath(16, 255), RegStatus::Ok},
        {deepPath(16, 255) + u"\\k", RegStatus::InvalidArgument},
        {deepPath(16, 255, u'\u00e9') + u"\\k", RegStatus::InvalidArgument},
    };
    for (const auto& c : cases) {
        RegKey key;
        // On failure, the path's length in characters is printed.
        EXPECT_EQ(hive->createKey(RegRoot::LocalMachine, c.path, &key), c.expected) << c.path.size();
        // An accepted path was just created, so opening it succeeds; a refused one is refused
        // again rather than reported missing.
        EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, c.path, &key),
                  c.expected == RegStatus::Ok ? RegStatus::Ok : RegStatus::InvalidArgument)
            << c.path.size();
    }
    // Nothing of a refused path was written.
    RegKey root;
    // An empty path opens the root.
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"", &root), RegStatus::Ok);
    std::vector<std::u16string> names;
    ASSERT_EQ(root.subkeys(&names), RegStatus::Ok);
    // Both accepted depth-512 paths start with "k", and the accepted long path starts with the
    // 255-character name. Any other root subkey, such as one starting with the accented letter,
    // would mean a refused path was partly written.
    EXPECT_EQ(names.size(), 2u);  // "k" and the 255-character name
}

TEST_F(RegistryTest, ValuesKeepTypeAndSizeAndHonourTheBuffer) {
    RegKey key = create(u"Software\\Norvane\\Tripora\\Application");
    // A backslash is allowed in a value name, since value names are not split into paths.
    ASSERT_EQ(key.setDword(u"Version\\Major", 4), RegStatus::Ok);
    ASSERT_EQ(key.setString(u"Version\\Letter", u" \t"), RegStatus::Ok);
    ASSERT_EQ(key.setBinary(u"Smsnc", std::vector<uint8_t>(16, 0xAB)), RegStatus::Ok);

    struct Case {
        std::u16string name;
        uint32_t type;
        uint32_t size;
    } cases[] = {
        {u"version\\major", kRegDword, 4}, {u"VERSION\\LETTER", kRegString, 6}, {u"smsnc", kRegBinary, 16}};
    for (const auto& c : cases) {
        uint32_t type = 0, size = 0;
        // With null data, only the type and size are returned: 4 for the DWORD, (2 + 1) * 2 = 6
        // for " \t", and 16 for the binary value.
        EXPECT_EQ(key.queryValue(c.name, &type, nullptr, &size), RegStatus::Ok);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // A buffer one byte short gives MoreData, and size is set to the value's full size.
        std::vector<uint8_t> small(c.size - 1);
        size = c.size - 1;
        EXPECT_EQ(key.queryValue(c.name, &type, small.data(), &size), RegStatus::MoreData);
        EXPECT_EQ(size, c.size);
        std::vector<uint8_t> exact(c.size);
        size = c.size;
        EXPECT_EQ(key.queryValue(c.name, &type, exact.data(), &size), RegStatus::Ok);
    }
    std::vector<RegValue> values;
    ASSERT_EQ(key.values(&values), RegStatus::Ok);
    ASSERT_EQ(values.size(), 3u);
    // Values come back in the order they were created, so index 0 is the DWORD.
    EXPECT_EQ(values[0].name, u"Version\\Major");  // the case it was created with
    EXPECT_EQ(regDword(values[0].data), 4u);
    EXPECT_EQ(regString(values[1].data), u" \t");

    // Overwriting keeps one value; deleting removes it.
    ASSERT_EQ(key.setDword(u"VERSION\\MAJOR", 5), RegStatus::Ok);
    ASSERT_EQ(key.values(&values), RegStatus::Ok);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(regDword(values[0].data), 5u);
    EXPECT_EQ(key.deleteValue(u"smsnc"), RegStatus::Ok);
    // A value already deleted reports NotFound.
    EXPECT_EQ(key.deleteValue(u"smsnc"), RegStatus::NotFound);
    uint32_t size = 0;
    EXPECT_EQ(key.queryValue(u"Smsnc", nullptr, nullptr, &size), RegStatus::NotFound);
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubtreeAndNothingElse) {
    create(u"Software\\Norvane\\Tripora\\Clocks\\City").setDword(u"City1", 7);
    create(u"Software\\Norvane\\Tripora\\Clocks\\Alarm").setDword(u"Alarm_State", 1);
    // TriporaX begins with the same letters as Tripora but is not inside its subtree.
    create(u"Software\\Norvane\\TriporaX").setDword(u"Kept", 1);  // shares a name prefix
    // ']' (0x5D) follows '\' (0x5C), so this name sorts just past every "Tripora\..." path. This
    // checks that the deletion stops at the subtree's end.
    create(u"Software\\Norvane\\Tripora]").setDword(u"Kept", 1);  // sorts right after the subtree

    EXPECT_EQ(hive->deleteKey(RegRoot::LocalMachine, u"software\\norvane\\tripora\\clocks"), RegStatus::Ok);
    RegKey key;
    EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Clocks\\City", &key),
              RegStatus::NotFound);
    EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Norvane\\Tripora", &key), RegStatus::Ok);
    std::vector<std::u16string> names;
    ASSERT_EQ(key.subkeys(&names), RegStatus::Ok);
    // Only Clocks and the keys below it are removed; Tripora itself stays, now with no subkeys.
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Norvane", &key), RegStatus::Ok);
    ASSERT_EQ(key.subkeys(&names), RegStatus::Ok);
    // Both neighbours survive, listed in creation order.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Tripora", u"TriporaX", u"Tripora]"}));
    // The subtree is gone, so a second delete reports NotFound.
    EXPECT_EQ(hive->deleteKey(RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Clocks"),
              RegStatus::NotFound);
}

TEST_F(RegistryTest, AKeyDeletedWhileOpenTakesNoValues) {
    RegKey key = create(u"Software\\Gone");
    ASSERT_EQ(hive->deleteKey(RegRoot::LocalMachine, u"Software\\Gone"), RegStatus::Ok);
    // The handle points at a deleted key, so the write fails instead of bringing the key back.
    EXPECT_EQ(key.setDword(u"Orphan", 1), RegStatus::NotFound);
    bool created = false;
    RegKey again = create(u"Software\\Gone", &created);
    // The key made again is new, and it carries no value from the old handle.
    EXPECT_TRUE(created);
    std::vector<RegValue> values;
    ASSERT_EQ(again.values(&values), RegStatus::Ok);
    EXPECT_TRUE(values.empty());
}

TEST_F(RegistryTest, ValuesSurviveReopeningTheHive) {
    create(u"Software\\Norvane\\Tripora\\Options").setDword(u"Temperature", 0);
    // Dropping the only pointer closes the hive before the file is opened again.
    hive.reset();
    std::string error;
    hive = RegistryHive::open(dir.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    RegKey key;
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Options", &key),
              RegStatus::Ok);
    uint8_t bytes[4];
    uint32_t size = 4;
    ASSERT_EQ(key.queryValue(u"Temperature", nullptr, bytes, &size), RegStatus::Ok);
    EXPECT_EQ(bytes[0], 0);
}

// A hive whose keys or values cannot be read answers Failed: a failed read is never
// reported as a key or value that is not there, on which a caller would act.
TEST(RegistryDamage, AnUnreadableHiveIsAFailureNotAMissingKeyOrValue) {
    // Each case damages one table and gives the expected status for openKey, queryValue and
    // createKey.
    struct Case {
        const char* table;
        RegStatus open, query, create;
    };
    const Case cases[] = {
        {"reg_keys", RegStatus::Failed, RegStatus::Failed, RegStatus::Failed},
        {"reg_values", RegStatus::Ok, RegStatus::Failed, RegStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        tripora::testing::TempDir dir;
        const auto file = dir.path() / "registry.db";
        {
            // The inner block closes this hive before the file is damaged.
            auto hive = RegistryHive::open(file, nullptr);
            ASSERT_TRUE(hive);
            RegKey key;
            ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test", &key), RegStatus::Ok);
            ASSERT_EQ(key.setString(u"Store", u"A.dll"), RegStatus::Ok);
        }
        // An empty string from damageTable means the table was damaged as asked.
        ASSERT_EQ(tripora::testing::damageTable(file, c.table, '\xee'), "");
        std::string error;
        auto hive = RegistryHive::open(file, &error);
        ASSERT_TRUE(hive) << error;
        RegKey key;
        EXPECT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Test", &key), c.open);
        uint32_t type = 0, size = 0;
        // When openKey fails the key is not open, and the query counts as Failed.
        EXPECT_EQ(key.isOpen() ? key.queryValue(u"Store", &type, nullptr, &size) : RegStatus::Failed,
                  c.query);
        RegKey created;
        EXPECT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test", &created), c.create);
        // A new subkey below the key succeeds or fails together with creating the key itself.
        EXPECT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test\\New", &created),
                  c.create == RegStatus::Ok ? RegStatus::Ok : RegStatus::Failed);
    }
}

}  // namespace
}  // namespace tripora::platform
