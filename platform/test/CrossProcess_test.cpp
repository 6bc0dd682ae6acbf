// Several real processes on one device directory at once.
#include <signal.h>

#include <gtest/gtest.h>
#include <fstream>
#include <set>

#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"

namespace tripora::platform {
namespace {

using tripora::testing::builtProgram;
using tripora::testing::ChildProcess;
using tripora::testing::runProcess;
using tripora::testing::TempDir;

const std::string kWorker = builtProgram("platform/platform_test_worker").string();

TEST(CrossProcess, ConcurrentWritersLoseNothing) {
    TempDir dir;
    constexpr int kWorkers = 4;
    constexpr int kWrites = 150;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int w = 0; w < kWorkers; ++w) {
        children.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            kWorker, "write", dir.path().string(), std::to_string(w), std::to_string(kWrites)}));
        ASSERT_TRUE(children.back()->started());
    }
    for (auto& c : children) EXPECT_EQ(c->wait(), 0);

    std::string error;
    auto hive = RegistryHive::open(dir.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    RegKey shared;
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Test\\Shared", &shared), RegStatus::Ok);
    std::vector<RegValue> values;
    ASSERT_EQ(shared.values(&values), RegStatus::Ok);
    EXPECT_EQ(values.size(), size_t{kWorkers * kWrites});
    for (int w = 0; w < kWorkers; ++w) {
        RegKey own;
        ASSERT_EQ(hive->openKey(RegRoot::LocalMachine,
                                text::fromUtf8("Software\\Test\\W" + std::to_string(w)), &own),
                  RegStatus::Ok);
        ASSERT_EQ(own.values(&values), RegStatus::Ok);
        ASSERT_EQ(values.size(), size_t{kWrites});
        for (const auto& v : values) EXPECT_EQ(regString(v.data), v.name);
    }

    auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;
    Database db;
    ASSERT_TRUE(db.open(store, u"Shared"));
    std::set<std::pair<uint32_t, uint32_t>> seen;
    std::set<RecordId> ids;
    Record r;
    for (auto id = db.seekToIndex(0); id; id = db.seekNext()) {
        ASSERT_TRUE(db.readCurrent(r));
        seen.insert({*r.uint32(1), *r.uint32(2)});
        ids.insert(id);
    }
    EXPECT_EQ(seen.size(), size_t{kWorkers * kWrites});
    EXPECT_EQ(ids.size(), size_t{kWorkers * kWrites});
}

TEST(CrossProcess, ACorruptStoreIsRepairedOnceWhenProcessesOpenItTogether) {
    TempDir dir;
    for (const char* name : {"objectstore.db", "registry.db"}) {
        std::ofstream(dir.path() / name) << std::string(8192, 'x');
    }
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int w = 0; w < 3; ++w) {
        children.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{kWorker, "write", dir.path().string(), std::to_string(w), "20"}));
    }
    for (auto& c : children) EXPECT_EQ(c->wait(), 0);
    int asideStore = 0, asideHive = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        asideStore += n.rfind("objectstore.db.corrupt-", 0) == 0;
        asideHive += n.rfind("registry.db.corrupt-", 0) == 0;
    }
    EXPECT_EQ(asideStore, 1);
    EXPECT_EQ(asideHive, 1);
    std::string error;
    auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;
    Database db;
    ASSERT_TRUE(db.open(store, u"Shared"));
    EXPECT_EQ(db.recordCount(), 60u);  // nobody's writes were lost to a second repair
}

TEST(CrossProcess, AProcessKilledMidWriteLeavesTheStoreAsItWas) {
    TempDir dir;
    {
        std::string error;
        auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->create(u"Shared", 7, {{PropKind::UInt32, 1, 0}}));
        Database db;
        ASSERT_TRUE(db.open(store, u"Shared"));
        Record r;
        r.set(1, uint32_t{1});
        ASSERT_NE(db.write(r, WriteMode::Add), kNoRecord);
    }
    ChildProcess child({kWorker, "hold", dir.path().string(), "2000"});
    std::string line;
    ASSERT_TRUE(child.readLine(&line));
    ASSERT_EQ(line, "ready");
    child.kill(SIGKILL);
    EXPECT_EQ(child.wait(), -1);

    std::string error;
    auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;
    Database db;
    ASSERT_TRUE(db.open(store, u"Shared"));
    EXPECT_EQ(db.recordCount(), 1u);
    // And the store takes writes again: the dead writer's lock is gone.
    Record r;
    r.set(1, uint32_t{2});
    EXPECT_NE(db.write(r, WriteMode::Add), kNoRecord);
    EXPECT_EQ(db.recordCount(), 2u);
}

TEST(CrossProcess, AnotherProcesssCommitChangesTheStoresChangeStamp) {
    TempDir dir;
    std::string error;
    auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->create(u"Shared", 7, {{PropKind::UInt32, 1, 0}}));
    const uint64_t before = store->changeStamp();
    EXPECT_EQ(store->changeStamp(), before) << "nothing changed";

    // This store's own writes are known to their maker and leave the stamp alone.
    Database db;
    ASSERT_TRUE(db.open(store, u"Shared"));
    Record r;
    r.set(1, uint32_t{9});
    ASSERT_NE(db.write(r, WriteMode::Add), kNoRecord);
    EXPECT_EQ(store->changeStamp(), before);

    // A real second process that adds records changes it; it stays until the next change.
    ASSERT_EQ(runProcess({kWorker, "write", dir.path().string(), "1", "3"}).exitCode, 0);
    const uint64_t after = store->changeStamp();
    EXPECT_NE(after, before);
    EXPECT_EQ(store->changeStamp(), after);
    EXPECT_EQ(db.recordCount(), 4u);
}

TEST(CrossProcess, OpeningTheRegistryNeedsNoWriteLock) {
    TempDir dir;
    {
        std::string error;
        auto hive = RegistryHive::open(dir.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        RegKey key;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test", &key), RegStatus::Ok);
        ASSERT_EQ(key.setDword(u"Kept", 42), RegStatus::Ok);
    }
    // Another process holds a long write; reads go on beside it, from a hive opened now.
    ChildProcess writer({kWorker, "hold-registry", dir.path().string(), "0"});
    std::string line;
    ASSERT_TRUE(writer.readLine(&line));
    ASSERT_EQ(line, "ready");
    std::string error;
    auto hive = RegistryHive::open(dir.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    RegKey key;
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"software\\test", &key), RegStatus::Ok);
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    ASSERT_EQ(key.queryValue(u"Kept", nullptr, bytes, &size), RegStatus::Ok);
    EXPECT_EQ(regDword({bytes, bytes + 4}), 42u);
    EXPECT_EQ(::kill(writer.pid(), 0), 0) << "the writer ended before the read, so the read proved nothing";
    writer.kill(SIGKILL);
    writer.wait();
}

// A store opened a second time in one process (a loaded provider opens its own) and let go
// again must leave the first opening's hold on the file in place: otherwise the next other
// process to close the file takes itself for its last user and removes its journal, and
// the first opening goes on with a journal nobody else sees (reads old values or fails,
// and its writes are lost to everyone else).
TEST(CrossProcess, AStoreOpenedAgainInTheSameProcessStillSharesWritesWithOthers) {
    TempDir dir;
    const std::string kDevice = builtProgram("tools/device/tripora-device").string();
    std::string error;
    auto hive = RegistryHive::open(dir.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    auto store = ObjectStore::open(dir.path() / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;
    RegKey here;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test\\Here", &here), RegStatus::Ok);
    constexpr int kRounds = 8;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            auto again = RegistryHive::open(dir.path() / "registry.db", &error);
            ASSERT_TRUE(again) << error;
            auto storeAgain = ObjectStore::open(dir.path() / "objectstore.db", &error);
            ASSERT_TRUE(storeAgain) << error;
        }
        // Another process writes one value and one record, and ends.
        ASSERT_EQ(runProcess({kWorker, "write", dir.path().string(), std::to_string(round), "1"}).exitCode,
                  0);
        RegKey shared;
        ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Test\\Shared", &shared), RegStatus::Ok);
        uint8_t bytes[4] = {};
        uint32_t size = sizeof bytes;
        ASSERT_EQ(
            shared.queryValue(text::fromUtf8("W" + std::to_string(round) + "_0"), nullptr, bytes, &size),
            RegStatus::Ok);
        std::vector<RegValue> values;
        ASSERT_EQ(shared.values(&values), RegStatus::Ok);
        EXPECT_EQ(values.size(), size_t(round));
        Database db;
        ASSERT_TRUE(db.open(store, u"Shared"));
        EXPECT_EQ(db.recordCount(), uint32_t(round));
        // And what this process writes, another process reads.
        ASSERT_EQ(here.setDword(u"Round", static_cast<uint32_t>(round)), RegStatus::Ok);
        const auto read = runProcess(
            {kDevice, "--device", dir.path().string(), "reg", "get", "Software\\Test\\Here", "Round"});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, std::to_string(round) + "\n");
    }
}

}  // namespace
}  // namespace tripora::platform
