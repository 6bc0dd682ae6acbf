#include "platform/sqlite/SqliteConnection.h"

#include <fstream>
#include <gtest/gtest.h>

#include "platform/device/DeviceDirectory.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"

namespace tripora::platform {
namespace {

std::vector<std::filesystem::path> corruptCopies(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    }
    return out;
}

TEST(SqliteConnection, AFileThatIsNotADatabaseIsMovedAsideAndReplaced) {
    tripora::testing::TempDir dir;
    for (const char* name : {"registry.db", "objectstore.db"}) {
        const auto file = dir.path() / name;
        std::ofstream(file) << "this is not a database, just some text that fills a page or so. "
                            << std::string(5000, 'x');
    }
    std::string error;
    auto hive = RegistryHive::open(dir.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;

    // Both are usable and fresh; the old files are kept for inspection.
    RegKey key;
    bool created = false;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Norvane", &key, &created), RegStatus::Ok);
    EXPECT_TRUE(created);
    EXPECT_TRUE(store->databases().empty());
    const auto copies = corruptCopies(dir.path());
    ASSERT_EQ(copies.size(), 2u);
    for (const auto& c : copies) {
        std::ifstream in(c);
        std::string first;
        in >> first;
        EXPECT_EQ(first, "this");
    }
}

TEST(SqliteConnection, AnUnusableDirectoryIsAClearError) {
    // A path below a regular file cannot be created, even by root.
    tripora::testing::TempDir dir;
    const auto blocker = dir.path() / "file";
    std::ofstream(blocker) << "x";
    std::string error;
    EXPECT_FALSE(ensurePrivateDirectory(blocker / "device", &error));
    EXPECT_NE(error.find("cannot create directory"), std::string::npos) << error;

    setDeviceDirectory(blocker / "device");
    error.clear();
    EXPECT_EQ(RegistryHive::device(&error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ObjectStore::device(&error), nullptr);
}

}  // namespace
}  // namespace tripora::platform
