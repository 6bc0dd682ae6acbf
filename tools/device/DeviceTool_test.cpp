// Runs the real tripora-device program against a temporary device directory.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/converters/UnitDefinitions.h"
#include "app/map/SunGeometry.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/UtcSource.h"

namespace tripora::tools {
namespace {

using tripora::testing::ProcessResult;
using tripora::testing::TempDir;

class DeviceToolTest : public ::testing::Test {
protected:
    ProcessResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), {tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                   "--device", device.path().string()});
        return tripora::testing::runProcess(args);
    }
    TempDir device;
};

const std::string kOptions = "Software\\Norvane\\Tripora\\Options";

TEST_F(DeviceToolTest, LaunchesListsThePendingTimedStartsEarliestFirst) {
    EXPECT_EQ(tool({"launches"}).out, "");
    std::string error;
    auto hive = platform::RegistryHive::open(device.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    const platform::LaunchRequests requests(hive);
    const int64_t jan15 = 1800000000 - 1800000000 % 86400;  // 2027-01-15T00:00:00
    ASSERT_TRUE(requests.runAppAtTime(u"/opt/b/tripora", jan15 + 7 * 3600 + 5 * 60));
    ASSERT_TRUE(requests.runAppAtTime(u"/opt/a/tripora", jan15 + 6 * 3600 + 59 * 60 + 30));
    platform::RegKey key;
    ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine, platform::kLaunchKey, &key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.setBinary(u"/opt/damaged", {1, 2, 3}), platform::RegStatus::Ok);
    const auto listed = tool({"launches"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, "2027-01-15T06:59:30 /opt/a/tripora\n2027-01-15T07:05:00 /opt/b/tripora\n");
    EXPECT_NE(listed.err.find("/opt/damaged"), std::string::npos) << listed.err;
}

TEST_F(DeviceToolTest, SetsGetsListsAndDeletesValues) {
    struct Case {
        std::vector<std::string> set;
        std::string printed;
    } cases[] = {
        {{"Temperature", "--dword", "0"}, "0"},
        {{"City1", "--dword", "-1"}, "4294967295"},
        {{"Mask", "--dword", "0x1F"}, "31"},
        {{"Version\\Letter", "--string", " \t"}, " \t"},
        {{"Name", "--string", "Z\xc3\xbcrich"}, "Z\xc3\xbcrich"},
        {{"Smsnc", "--binary", "EA070C00"}, "ea070c00"},
        {{"Empty", "--binary", ""}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"reg", "set", kOptions};
        args.insert(args.end(), c.set.begin(), c.set.end());
        auto r = tool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = tool({"reg", "get", "HKEY_LOCAL_MACHINE\\" + kOptions, c.set[0]});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.printed + "\n");
    }
    tool({"reg", "set", kOptions + "\\Sub", "X", "--dword", "1"});
    auto r = tool({"reg", "list", "software\\norvane\\tripora\\options"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Sub\\\nTemperature\tdword\t0\nCity1\tdword\t4294967295\nMask\tdword\t31\n"
              "Version\\Letter\tstring\t "
              "\t\nName\tstring\tZ\xc3\xbcrich\nSmsnc\tbinary\tea070c00\nEmpty\tbinary\t\n");

    EXPECT_EQ(tool({"reg", "delete", kOptions, "Temperature"}).exitCode, 0);
    r = tool({"reg", "get", kOptions, "Temperature"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no value 'Temperature'"), std::string::npos) << r.err;
    EXPECT_EQ(tool({"reg", "delete", "Software\\Norvane"}).exitCode, 0);
    r = tool({"reg", "get", kOptions, "City1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no key"), std::string::npos) << r.err;
    EXPECT_EQ(tool({"reg", "list", kOptions}).exitCode, 1);
    EXPECT_EQ(tool({"reg", "delete", kOptions}).exitCode, 1);
}

TEST_F(DeviceToolTest, BadInputIsAClearErrorAndChangesNothing) {
    const std::vector<std::string> bad[] = {
        {"reg", "set", kOptions, "X", "--dword", "12abc"},
        {"reg", "set", kOptions, "X", "--dword", "4294967296"},
        {"reg", "set", kOptions, "X", "--dword", "-2147483649"},
        {"reg", "set", kOptions, "X", "--dword", ""},
        {"reg", "set", kOptions, "X", "--binary", "abc"},
        {"reg", "set", kOptions, "X", "--binary", "zz"},
        {"reg", "set", kOptions, "X", "--float", "1"},
        {"reg", "set", "\\Bad\\\\Path", "X", "--dword", "1"},
        {"reg", "get", kOptions},
        {"reg", "frobnicate"},
        {"db", "dump"},
        {"--verbose", "db", "list"},
        {"nothing"},
        {},
    };
    for (const auto& args : bad) {
        const auto r = tool(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_EQ(r.exitCode, 2) << joined;
        EXPECT_NE(r.err.find("tripora-device: "), std::string::npos) << joined;
        EXPECT_TRUE(r.out.empty()) << joined;
    }
    EXPECT_EQ(tool({"reg", "get", kOptions, "X"}).exitCode, 1);
}

TEST_F(DeviceToolTest, AnUnusableDeviceDirectoryIsReported) {
    std::ofstream(device.path() / "file") << "x";
    const auto r =
        tripora::testing::runProcess({tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                      "--device", (device.path() / "file" / "dev").string(), "db", "list"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot use device"), std::string::npos) << r.err;
}

TEST_F(DeviceToolTest, TheDeviceOptionNeedsADirectoryHoweverItIsWritten) {
    const auto bin = tripora::testing::builtProgram("tools/device/tripora-device").string();
    for (const std::vector<std::string>& option :
         std::vector<std::vector<std::string>>{{"--device="}, {"--device", ""}, {"--device"}}) {
        std::vector<std::string> args{bin};
        args.insert(args.end(), option.begin(), option.end());
        if (option.size() == 1 && option[0] == "--device=") args.insert(args.end(), {"db", "list"});
        const auto r = tripora::testing::runProcess(args);
        EXPECT_EQ(r.signal, 0) << option[0];
        EXPECT_EQ(r.exitCode, 2) << option[0];
        EXPECT_NE(r.err.find("tripora-device: --device needs a directory"), std::string::npos) << r.err;
    }
}

TEST_F(DeviceToolTest, ADeviceOpenToOtherUsersIsRefusedWithTheRemedy) {
    ASSERT_EQ(::chmod(device.path().c_str(), 0775), 0);
    const auto r = tool({"reg", "set", kOptions, "T", "--dword", "1"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("open to other users"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("chmod 700 " + device.path().string()), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(device.path() / "registry.db"));
    ASSERT_EQ(::chmod(device.path().c_str(), 0700), 0);
    EXPECT_EQ(tool({"reg", "set", kOptions, "T", "--dword", "1"}).exitCode, 0);
}

TEST_F(DeviceToolTest, KeyPathsTooDeepOrTooLongAreAClearError) {
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "k\\";
    const std::string longName(255, 'n');
    std::string longPath = longName;
    while (longPath.size() <= 4096) longPath += "\\" + longName;
    for (const std::string& path : {deep, longPath}) {
        const auto r = tool({"reg", "set", path, "V", "--dword", "1"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("at most 512 levels and 4096 characters"), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 400u);  // the path is quoted, not copied whole
    }
    // Nothing was written for them.
    EXPECT_EQ(tool({"reg", "list", "k"}).exitCode, 1);
    EXPECT_LT(std::filesystem::file_size(device.path() / "registry.db"), 1u << 20);
}

TEST_F(DeviceToolTest, TheDeviceComesFromTheEnvironmentWithoutAnOption) {
    const auto bin = tripora::testing::builtProgram("tools/device/tripora-device").string();
    auto r = tripora::testing::runProcess({bin, "reg", "set", kOptions, "T", "--dword", "7"},
                                          {"TRIPORA_DEVICE=" + device.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tool({"reg", "get", kOptions, "T"}).out, "7\n");
}

TEST_F(DeviceToolTest, ListsAndDumpsDatabasesInSortOrder) {
    {
        std::string error;
        auto store = platform::ObjectStore::open(device.path() / "objectstore.db", &error);
        ASSERT_TRUE(store) << error;
        using platform::PropKind;
        ASSERT_TRUE(store->create(u"TpCity", 101, {{PropKind::String, 201, 0}, {PropKind::String, 202, 0}}));
        ASSERT_TRUE(store->create(u"TpWeather", 12001, {{PropKind::String, 601, 0}}));
        platform::Database db;
        ASSERT_TRUE(db.open(store, u"TpCity"));
        platform::Record r;
        r.set(201, std::u16string(u"Tokyo"));
        r.set(202, std::u16string(u"Japan \"JP\""));
        r.set(203, uint16_t{235});
        r.set(204, int16_t{13976});
        db.write(r, platform::WriteMode::Add);
        platform::Record ny;
        ny.set(201, std::u16string(u"New York NY"));
        ny.set(209, 0.1);
        ny.set(210, true);
        ny.set(211, std::vector<uint8_t>{0xEA, 0x07});
        db.write(ny, platform::WriteMode::Add);
    }
    auto r = tool({"db", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "TpCity\t101\t2\nTpWeather\t12001\t0\n");
    r = tool({"db", "dump", "TpCity"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"id\":2,\"props\":{\"201\":\"New York "
        "NY\",\"209\":0.10000000000000001,\"210\":true,\"211\":\"ea07\"}}\n"
        "{\"id\":1,\"props\":{\"201\":\"Tokyo\",\"202\":\"Japan \\\"JP\\\"\",\"203\":235,\"204\":13976}}\n");
    r = tool({"db", "dump", "TpNothing"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no database TpNothing"), std::string::npos);
}

TEST_F(DeviceToolTest, InitAndApplyingFeedsAndRates) {
    auto r = tool({"init"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "cities added 257\ncurrencies added 162\npacking items added 166\n");
    r = tool({"init"});
    EXPECT_EQ(r.out, "cities added 0\ncurrencies added 0\npacking items added 0\n");
    EXPECT_EQ(
        tool({"db", "list"}).out,
        "TpCity\t101\t257\nTpCurrency\t12002\t162\nTpPackingList\t101\t166\nTpPackingListCategory\t101\t8\n"
        "TpWeather\t12001\t257\n");

    const auto feed = device.path() / "norvane.fcs";
    std::ofstream(feed) << "header\nUSNY0996|FRI|40|30|1|SAT|41|31|2|SUN|42|32|3|MON|43|33|4|TUE|44|34|5|\n"
                           "NOPE0000|FRI|1|1|1|SAT|1|1|1|SUN|1|1|1|MON|1|1|1|TUE|1|1|1|\nUKXX0085|FRI|1\n";
    const auto bin = tripora::testing::builtProgram("tools/device/tripora-device").string();
    r = tripora::testing::runProcess({bin, "--device", device.path().string(), "apply-feed", feed.string()},
                                     {"TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z", "TZ=UTC"});  // a Friday
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "records refreshed 1\nlines for unknown cities 1\nlines not applied 1\n");
    const auto dump = tool({"db", "dump", "TpWeather"}).out;
    EXPECT_NE(dump.find("\"601\":\"USNY0996\",\"602\":\"eb07010005000f00"), std::string::npos);

    const auto rates = device.path() / "currency.dat";
    std::ofstream(rates) << "USD,1.25\r\nXXX,2\r\nJPY,abc\r\n";
    r = tool({"apply-rates", rates.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "rates updated 1\nlines for unknown currencies 1\nlines with a rate that is not a number 1\n");

    for (const char* command : {"apply-feed", "apply-rates"}) {
        r = tool({command, (device.path() / "missing.dat").string()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
    }
    // A huge file of noise is refused or ignored, never a crash.
    const auto big = device.path() / "big.dat";
    {
        std::ofstream out(big, std::ios::binary);
        std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 50; ++i) out << chunk;
    }
    r = tool({"apply-feed", big.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "records refreshed 0\nlines for unknown cities 0\nlines not applied 0\n");
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int copiesMovedAside(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        n += e.path().filename().string().find(".corrupt-") != std::string::npos;
    }
    return n;
}

// Changes the store file through a connection of its own, as a broken writer would.
void tamper(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Overwrites a page of records in the middle of the store file, as a failing disk would.
void damageAPageOfRecords(const std::filesystem::path& file) {
    const std::string damage = tripora::testing::damageAPageOfRecords(file, '\x5a');
    ASSERT_TRUE(damage.empty()) << damage;
}

TEST_F(DeviceToolTest, ADamagedStoreIsReportedByReadersAndMovedAsideOnlyByWriters) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    const auto file = device.path() / "objectstore.db";
    damageAPageOfRecords(file);
    const std::string damaged = fileBytes(file);

    // Reading commands say so and fail; the store stays as it was, for whoever can mend it.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"db", "dump", "TpCity"}, std::vector<std::string>{"db", "list"}}) {
        const auto r = tool(command);
        EXPECT_EQ(r.exitCode, 3) << command[1];
        EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << command[1];
        EXPECT_EQ(copiesMovedAside(device.path()), 0);
        EXPECT_EQ(fileBytes(file), damaged);
    }

    // A writing command moves it aside and starts afresh: nothing to apply rates to then.
    const auto rates = device.path() / "currency.dat";
    std::ofstream(rates) << "USD,1.25\n";
    const auto r = tool({"apply-rates", rates.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("moved it aside"), std::string::npos) << r.err;
    EXPECT_EQ(r.out,
              "rates updated 0\nlines for unknown currencies 0\nlines with a rate that is not a number 0\n");
    EXPECT_EQ(copiesMovedAside(device.path()), 1);
    EXPECT_EQ(tool({"db", "list"}).exitCode, 0);
}

TEST_F(DeviceToolTest, ADumpThatMeetsADamagedRecordSaysItIsIncomplete) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    // The 32nd currency in symbol order can no longer be decoded.
    tamper(device.path() / "objectstore.db",
           "UPDATE os_records SET props = x'6500010900' WHERE id = (SELECT r.id FROM os_records r JOIN "
           "os_databases d ON r.db = d.id WHERE d.name = 'TpCurrency' ORDER BY r.k1 LIMIT 1 OFFSET 31)");
    const auto r = tool({"db", "dump", "TpCurrency"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("cannot read all of TpCurrency"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 31);
    EXPECT_EQ(copiesMovedAside(device.path()), 0);
}

TEST_F(DeviceToolTest, ImpossibleDescriptionsOfADatabaseAreDamageNotACrash) {
    const std::string cases[] = {
        "UPDATE os_databases SET nsort = 3 WHERE name = 'TpCurrency'",
        "UPDATE os_databases SET nsort = 200000000 WHERE name = 'TpCurrency'",
        "UPDATE os_databases SET s1kind = 200 WHERE name = 'TpCurrency'",
    };
    const auto rates = device.path() / "currency.dat";
    for (const auto& sql : cases) {
        SCOPED_TRACE(sql);
        std::vector<std::filesystem::path> old;
        for (const auto& e : std::filesystem::directory_iterator(device.path())) old.push_back(e.path());
        for (const auto& p : old) std::filesystem::remove_all(p);
        std::ofstream(rates) << "USD,1.25\n";
        ASSERT_EQ(tool({"init"}).exitCode, 0);
        tamper(device.path() / "objectstore.db", sql);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"db", "list"}, std::vector<std::string>{"db", "dump", "TpCurrency"}}) {
            const auto r = tool(command);
            EXPECT_EQ(r.exitCode, 3) << command[1];
            EXPECT_NE(r.err.find("database row"), std::string::npos) << r.err;
        }
        const auto r = tool({"apply-rates", rates.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("sort property"), std::string::npos) << r.err;
        EXPECT_EQ(copiesMovedAside(device.path()), 1);
    }
}

// Runs the tool as the device's owner: as root, an ordinary user (nobody) who owns the
// device directory, so that a file's missing write permission holds; otherwise the
// user running the test.
class FailingStoreTest : public DeviceToolTest {
protected:
    static constexpr uid_t kOwner = 65534;
    void SetUp() override {
        if (geteuid() == 0) ASSERT_EQ(::chown(device.path().c_str(), kOwner, kOwner), 0);
        ASSERT_EQ(owner({"init"}).exitCode, 0);
    }
    ProcessResult owner(std::vector<std::string> args) {
        args.insert(args.begin(), {tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                   "--device", device.path().string()});
        if (geteuid() == 0) {
            args.insert(args.begin(),
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        return tripora::testing::runProcess(args);
    }
    std::string usdRate() {
        const auto dump = owner({"db", "dump", "TpCurrency"}).out;
        const size_t at = dump.find("\"101\":\"USD\"");
        if (at == std::string::npos) return "";
        const size_t rate = dump.find("\"103\":", at) + 6;
        return dump.substr(rate, dump.find(',', rate) - rate);
    }
    std::filesystem::path ratesFile() {
        const auto rates = device.path() / "currency.dat";
        std::ofstream(rates) << "USD,1.25\nJPY,99\n";
        return rates;
    }
};

TEST_F(FailingStoreTest, AReadOnlyStoreTakesNothingAndSaysSo) {
    const std::string before = usdRate();
    ASSERT_FALSE(before.empty());
    std::filesystem::permissions(device.path() / "objectstore.db", std::filesystem::perms::owner_read);
    const auto rates = ratesFile();
    const auto r = owner({"apply-rates", rates.string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("readonly database"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("rates updated"), std::string::npos) << r.out;
    EXPECT_EQ(usdRate(), before);

    const auto feed = device.path() / "norvane.fcs";
    std::ofstream(feed) << "header\nUSNY0996|FRI|40|30|1|SAT|41|31|2|SUN|42|32|3|MON|43|33|4|TUE|44|34|5|\n";
    const auto f = owner({"apply-feed", feed.string()});
    EXPECT_EQ(f.exitCode, 3);
    EXPECT_NE(f.err.find("readonly database"), std::string::npos) << f.err;
    EXPECT_EQ(f.out.find("records refreshed"), std::string::npos) << f.out;
}

TEST_F(FailingStoreTest, AStoreLockedByAnotherProcessTakesNothingAndSaysSo) {
    const std::string before = usdRate();
    // Another process holds the store's write lock for longer than the busy time-out.
    std::vector<std::string> holder = {
        tripora::testing::builtProgram("platform/platform_test_worker").string(), "hold",
        device.path().string(), "1"};
    if (geteuid() == 0) {
        holder.insert(holder.begin(),
                      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    tripora::testing::ChildProcess worker(holder);
    std::string line;
    ASSERT_TRUE(worker.readLine(&line));
    ASSERT_EQ(line, "ready");
    const auto rates = ratesFile();
    auto r = owner({"apply-rates", rates.string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("database is locked"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("rates updated"), std::string::npos) << r.out;
    worker.kill(SIGKILL);
    worker.wait();
    EXPECT_EQ(usdRate(), before);
    // Once the lock is gone, the same file is taken.
    r = owner({"apply-rates", rates.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("rates updated 2\n"), 0u) << r.out;
    EXPECT_EQ(usdRate(), "1.25");
}

// A device on a small file system that the seeding fills (root only: it mounts one).
TEST_F(DeviceToolTest, AFullDiskIsAFailedInitNotAnEmptySuccess) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system; run as root to test a full disk";
    tripora::testing::SmallFileSystem mountPoint("256k");
    if (mountPoint.refused()) GTEST_SKIP() << "this system does not let even root mount a file system: " << mountPoint.error();
    ASSERT_TRUE(mountPoint.mounted()) << mountPoint.error();
    const auto r =
        tripora::testing::runProcess({tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                      "--device", (mountPoint.path() / "device").string(), "init"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("full"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("cities added"), std::string::npos) << r.out;
}

std::string lastLine(const std::string& out) {
    const std::string trimmed = out.substr(0, out.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

TEST_F(DeviceToolTest, ZonesAndTheDeviceClock) {
    struct Case {
        std::string index, at, firstLine;
        int bias;
    } cases[] = {
        {"35", "2027-01-15T12:00:00Z", "GMT-05 Eastern US", 300},
        {"35", "2027-07-15T12:00:00Z", "GMT-05 Eastern US", 240},
        {"235", "2027-07-15T12:00:00Z", "GMT+09 Tokyo,Osaka", -540},
        {"255", "2027-01-15T12:00:00Z", "GMT+10 Sydney", -660},
        {"190", "2027-01-15T12:00:00Z", "GMT+05:30 New Delhi", -330},
        // One second either side of New York's and Sydney's changes.
        {"35", "2027-03-14T06:59:59Z", "GMT-05 Eastern US", 300},
        {"35", "2027-03-14T07:00:01Z", "GMT-05 Eastern US", 240},
        {"35", "2027-11-07T05:59:59Z", "GMT-05 Eastern US", 240},
        {"35", "2027-11-07T06:00:01Z", "GMT-05 Eastern US", 300},
        {"255", "2027-04-03T15:59:59Z", "GMT+10 Sydney", -660},
        {"255", "2027-04-03T16:00:01Z", "GMT+10 Sydney", -600},
        {"90", "2027-07-15T12:00:00Z", "GMT Casablanca", 0},
    };
    for (const auto& c : cases) {
        const auto r = tool({"zone", c.index, "--at", c.at});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine);
        EXPECT_EQ(lastLine(r.out), std::to_string(c.bias)) << r.out;
    }
    for (const auto& bad : std::vector<std::vector<std::string>>{{"zone", "36"},
                                                                 {"zone", "-1"},
                                                                 {"zone", "35", "--at", "noon"},
                                                                 {"set-zone", "999"},
                                                                 {"set-time", "2027-13-01T00:00:00"},
                                                                 {"set-time"}}) {
        const auto r = tool(bad);
        EXPECT_EQ(r.exitCode, 2) << bad[0];
        EXPECT_FALSE(r.err.empty());
    }

    const std::vector<std::string> fake = {"TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z"};
    const auto bin = tripora::testing::builtProgram("tools/device/tripora-device").string();
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {bin, "--device", device.path().string()});
        return tripora::testing::runProcess(args, fake);
    };
    ASSERT_EQ(run({"set-zone", "35"}).exitCode, 0);
    // Setting the time sets the device's clock: its UTC follows its local time.
    ASSERT_EQ(run({"set-time", "2027-01-15T07:30:00"}).exitCode, 0);
    EXPECT_EQ(run({"time"}).out, "utc 2027-01-15T12:30:00Z\nlocal 2027-01-15T07:30:00\nzone 35\n");
    ASSERT_EQ(run({"set-zone", "85"}).exitCode, 0);  // the local time stays
    EXPECT_EQ(run({"time"}).out, "utc 2027-01-15T07:30:00Z\nlocal 2027-01-15T07:30:00\nzone 85\n");
    // A device set to July goes by July's daylight time, whatever the host's date.
    ASSERT_EQ(run({"set-zone", "35"}).exitCode, 0);
    ASSERT_EQ(run({"set-time", "2027-07-01T12:00:00"}).exitCode, 0);
    EXPECT_EQ(run({"time"}).out, "utc 2027-07-01T16:00:00Z\nlocal 2027-07-01T12:00:00\nzone 35\n");
    EXPECT_EQ(lastLine(run({"zone", "35"}).out), "240");
    EXPECT_EQ(lastLine(run({"zone", "4"}).out), "420");
}

// The seed table of the packing items, read here on its own: (category position, description).
std::vector<std::pair<int, std::string>> seededItems() {
    std::ifstream in(std::string(TRIPORA_SOURCE_DIR) + "/app/resources/tables/264.tbl", std::ios::binary);
    std::vector<std::pair<int, std::string>> items;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tab = line.find('\t');
        if (tab != std::string::npos) items.emplace_back(std::atoi(line.c_str()), line.substr(tab + 1));
    }
    return items;
}

std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        result.push_back(out.substr(start, end - start));
    }
    return result;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

TEST_F(DeviceToolTest, PrintsThePackingListAsTheScreenShowsIt) {
    auto r = tool({"packing"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no packing list"), std::string::npos) << r.err;
    ASSERT_EQ(tool({"init"}).exitCode, 0);

    // A fresh device: every seeded item, unticked, in order without regard to case.
    const auto seeded = seededItems();
    ASSERT_EQ(seeded.size(), 166u);
    std::vector<std::string> expected;
    for (const auto& [category, description] : seeded) expected.push_back("[ ] " + description);
    std::stable_sort(expected.begin(), expected.end(), lessIgnoringCase);
    r = tool({"packing"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out), expected);
    r = tool({"packing", "--my"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");

    // One category: the table's items of its position (4 is "Money and docs").
    expected.clear();
    for (const auto& [category, description] : seeded) {
        if (category == 4) expected.push_back("[ ] " + description);
    }
    std::stable_sort(expected.begin(), expected.end(), lessIgnoringCase);
    r = tool({"packing", "--category", "Money and docs"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(lines(r.out), expected);

    {
        // The traveller picks two items, packs one and adds one of their own.
        std::string error;
        auto store = platform::ObjectStore::open(device.path() / "objectstore.db", &error);
        ASSERT_TRUE(store) << error;
        platform::Database items;
        ASSERT_TRUE(items.open(store, u"TpPackingList"));
        platform::Record record;
        for (auto id = items.seekToIndex(0); id; id = items.seekNext()) {
            ASSERT_TRUE(items.readCurrent(record));
            const auto description = record.string(306);
            if (description == u"Passport" || description == u"Alarm clock") {
                record.set(303, uint16_t{1});
                record.set(304, static_cast<uint16_t>(description == u"Passport" ? 1 : 0));
                ASSERT_TRUE(items.write(record, platform::WriteMode::Replace));
            }
        }
        platform::Record own;
        own.set(301, uint32_t{0xFFFFFFFE});
        own.set(302, uint32_t{0});
        own.set(303, uint16_t{1});
        own.set(304, uint16_t{0});
        own.set(305, uint16_t{0});
        own.set(306, std::u16string(u"Gr\u00fc\u00dfe f\u00fcr Oma\nand the card"));
        own.set(307, std::u16string());
        ASSERT_TRUE(items.write(own, platform::WriteMode::Add));
    }
    const std::string own =
        "[ ] Gr\xc3\xbc\xc3\x9f"
        "e f\xc3\xbcr Oma / and the card";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> printed;
    } cases[] = {
        {{"--my"}, {"[ ] Alarm clock", own, "[x] Passport"}},
        {{"--my", "--unpacked"}, {"[ ] Alarm clock", own}},
        {{"--my", "--category", "No Categories"}, {own}},
        {{"--my", "--category=Money and docs"}, {"[x] Passport"}},
        {{"--my", "--category", "All Categories", "--unpacked"}, {"[ ] Alarm clock", own}},
        {{"--category", "Electronics", "--unpacked", "--my"}, {"[ ] Alarm clock"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"packing"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = tool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lines(r.out), c.printed) << args[1];
    }
    // In the Full List a tick means "in My List": three ticked, the rest unticked.
    r = tool({"packing"});
    ASSERT_EQ(lines(r.out).size(), 167u);
    const auto full = lines(r.out);
    EXPECT_EQ(
        std::count_if(full.begin(), full.end(), [](const std::string& l) { return l.rfind("[x] ", 0) == 0; }),
        3);
    EXPECT_EQ(lines(tool({"packing", "--unpacked"}).out).size(), 164u);

    r = tool({"packing", "--category", "Snorkels"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no category 'Snorkels'"), std::string::npos) << r.err;
    EXPECT_EQ(tool({"packing", "--packed"}).exitCode, 2);
    EXPECT_EQ(tool({"packing", "--category"}).exitCode, 2);
}

}  // namespace
}  // namespace tripora::tools

namespace tripora::tools {
namespace {

TEST_F(DeviceToolTest, MeasureShowsTheConverterResultThenTheUnroundedValue) {
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    const Case cases[] = {
        {{"1", "Kg - Kilogram", "oz - Ounce"}, "35.2734"},
        {{"100",
          "\xc2\xb0"
          "C - Centigrade",
          "\xc2\xb0"
          "F - Fahrenheit"},
         "212"},
        {{"-40",
          "\xc2\xb0"
          "F - Fahrenheit",
          "\xc2\xb0"
          "C - Centigrade"},
         "-40"},
        {{"0",
          "\xc2\xb0"
          "K - Kelvin",
          "\xc2\xb0"
          "C - Centigrade"},
         "-273.15"},
        {{"1000", "gr - Gram", "Kg - Kilogram"}, "1"},
        {{"10000000000", "Kg - Kilogram", "gr - Gram"}, "1.000e+13"},
        {{"1", "Tsubo", "m\xc2\xb2 - Meter\xc2\xb2"}, "3.3058"},
        {{"1", "gal US", "Pint US"}, "8"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"measure"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = tool(args);
        ASSERT_EQ(r.exitCode, 0) << c.args[1] << ": " << r.err;
        const size_t lineEnd = r.out.find('\n');
        ASSERT_NE(lineEnd, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(0, lineEnd), c.shown) << c.args[1] << " " << c.args[2];
        // The second line is the value before the display rule, in full.
        const std::string exact = r.out.substr(lineEnd + 1);
        ASSERT_FALSE(exact.empty());
        EXPECT_EQ(exact.back(), '\n');
        EXPECT_NEAR(std::strtod(exact.c_str(), nullptr), std::strtod(c.shown.c_str(), nullptr),
                    std::fabs(std::strtod(c.shown.c_str(), nullptr)) * 1e-3 + 1e-4)
            << exact;
    }
}

// The currency converter's conversions on the seeded rates, checked against "%.2f" of the
// rates' ratio worked out here.
TEST_F(DeviceToolTest, ConvertShowsWhatTheCurrencyConverterShows) {
    EXPECT_EQ(tool({"convert", "10", "USD", "EUR"}).exitCode, 1) << "no currencies before the first start";
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    const Case cases[] = {
        {{"10", "USD", "EUR"}, "10.85"},
        {{"10", "USD", "JPY"}, "1251.28"},
        {{"1", "EUR", "USD"}, "0.92"},
        {{"-5.5", "USD", "EUR"}, "-5.97"},
        {{"1", "EUR", "TRL"}, "1306000"},
        {{"0.001", "EUR", "USD"}, "0"},  // the field rounds the amount to nothing
        {{"100", "DEM", "FRF"}, "335.39"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = tool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.shown + "\n") << c.args[0] << " " << c.args[1] << " " << c.args[2];
    }
    char dem[32];
    std::snprintf(dem, sizeof dem, "%.2f", (6.55957 * (1.0 / 1.95583)) * 100);
    EXPECT_EQ(std::string(dem), "335.39");

    struct Bad {
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const Bad bad[] = {
        {{"10", "XXX", "EUR"}, 1, "no currency 'XXX'"},
        {{"10", "USD", "usd"}, 1, "no currency 'usd'"},
        {{"ten", "USD", "EUR"}, 2, "not a number: 'ten'"},
        {{"1e11", "USD", "EUR"}, 2, "beyond what an amount field holds"},
        {{"10", "USD"}, 2, "usage: convert AMOUNT FROM TO"},
    };
    for (const Bad& b : bad) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        const auto r = tool(args);
        EXPECT_EQ(r.exitCode, b.code) << b.error;
        EXPECT_NE(r.err.find(b.error), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Every unit of every category, reached from the category's reference unit by the real
// program, against the unit's legal definition.
TEST_F(DeviceToolTest, MeasureGivesEveryUnitWithinOnePartInTenThousandOfItsDefinition) {
    const char* const kReference[] = {"Kg - Kilogram", "m\xc2\xb2 - Meter\xc2\xb2", "Km - Kilometer",
                                      "m - Meter",     "kph - Kilometer / Hour",    "Liter"};
    int checked = 0;
    for (const auto& [name, definition] : tripora::testing::unitDefinitions()) {
        if (name.find("\xc2\xb0") == 0) continue;  // temperatures carry scale numbers
        bool done = false;
        for (const char* reference : kReference) {
            const auto r = tool({"measure", "1", reference, name});
            if (r.exitCode != 0) continue;  // another category
            const double exact = std::strtod(r.out.substr(r.out.find('\n') + 1).c_str(), nullptr);
            EXPECT_LE(std::fabs(exact / definition - 1), 1e-4) << name << " " << r.out;
            done = true;
            ++checked;
            break;
        }
        EXPECT_TRUE(done) << name;
    }
    EXPECT_EQ(checked, 34);
}

TEST_F(DeviceToolTest, MeasureRefusesBadInputClearly) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"1", "Kg - Kilogram", "Furlong"}, "unknown unit 'Furlong'"},
        {{"1", "kg", "gr - Gram"}, "unknown unit 'kg'"},
        {{"1", "Kg - Kilogram", "Liter"}, "not of one category"},
        {{"abc", "Kg - Kilogram", "gr - Gram"}, "not a number: 'abc'"},
        {{"1x", "Kg - Kilogram", "gr - Gram"}, "not a number: '1x'"},
        {{"", "Kg - Kilogram", "gr - Gram"}, "not a number: ''"},
        {{"nan", "Kg - Kilogram", "gr - Gram"}, "not a number: 'nan'"},
        {{"1", "Kg - Kilogram"}, "usage: measure VALUE FROM TO"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"measure"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = tool(args);
        EXPECT_EQ(r.exitCode, 2) << c.error;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

// `update` against a real content server, with the device's clock pinned (a Thursday).
class DeviceToolUpdateTest : public DeviceToolTest {
protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/content/tripora/weather/norvane.fcs",
              [this](const httplib::Request&, httplib::Response& res) {
                  res.status = feedStatus;
                  res.set_content(
                      "header\nUSNY0001|THU|50|40|1|FRI|51|41|2|SAT|52|42|3|SUN|53|43|4|MON|54|44|5|\n"
                      "NOPE0001|THU|1|1|1|FRI|1|1|1|SAT|1|1|1|SUN|1|1|1|MON|1|1|1|\n",
                      "text/plain");
              });
        s.Get("/content/tripora/currencies/currency.dat",
              [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("USD,1.25\nGBP,0.75\nXXX,1\n", "text/plain");
              });
        s.Get("/content/tripora/service/ppc/400/welcome.txt",
              [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("Welcome|Have a good trip.", "text/plain");
              });
        server.start();
        ASSERT_EQ(update({"init"}).exitCode, 0);
        ASSERT_EQ(update({"set-zone", "90"}).exitCode, 0);
    }
    ProcessResult update(std::vector<std::string> args, const std::string& base = {}) {
        args.insert(args.begin(), {tripora::testing::builtProgram("tools/device/tripora-device").string(),
                                   "--device", device.path().string()});
        return tripora::testing::runProcess(
            args, {"TRIPORA_FAKE_TIME=2027-03-11T12:00:00Z", "no_proxy=127.0.0.1",
                   "TRIPORA_CONTENT_BASE=" + (base.empty() ? server.base() : base)});
    }
    tripora::testing::LocalHttpServer server;
    int feedStatus = 200;
};

TEST_F(DeviceToolUpdateTest, UpdatesFetchApplyAndReport) {
    auto r = update({"update", "forecast"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "fetched yes\nstatus 200\nrecords changed 1\nlines for unknown cities 1\nlines not applied 0\n"
              "service message Welcome\nHave a good trip.\n");
    r = update({"db", "dump", "TpWeather"});
    EXPECT_NE(r.out.find("\"601\":\"USNY0001\",\"602\":\"eb07030004000b000000000000000000\""),
              std::string::npos)
        << r.out;

    r = update({"update", "rates"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "fetched yes\nstatus 200\nrecords changed 2\nlines for unknown currencies 1\nlines not applied 0\n");
    r = update({"reg", "get", "Software\\Norvane\\Tripora\\Currency", "Last_Update"});
    EXPECT_EQ(r.out, "eb07030004000b000c00000000000000\n") << "2027-03-11 (a Thursday) 12:00:00";
}

TEST_F(DeviceToolUpdateTest, AFileNotFetchedExitsWithOne) {
    feedStatus = 404;
    const auto r = update({"update", "forecast"});
    EXPECT_EQ(r.exitCode, 1);
    // The service check runs whatever the file's fetch gave.
    EXPECT_EQ(r.out, "fetched no\nstatus 404\nservice message Welcome\nHave a good trip.\n");
}

TEST_F(DeviceToolUpdateTest, BadInputIsAClearErrorAndChangesNothing) {
    const auto before = update({"db", "dump", "TpWeather"}).out +
                        update({"reg", "list", "Software\\Norvane\\Tripora\\Application"}).out;
    const size_t asked = server.requestCount();
    struct Case {
        std::vector<std::string> args;
        std::string base;
        std::string says;
    } cases[] = {
        {{"update", "weather"}, "", "unknown update target 'weather'"},
        {{"update"}, "", "usage: update forecast|rates"},
        {{"update", "rates", "now"}, "", "usage: update forecast|rates"},
        {{"update", "rates"}, "localhost:8080", "content base 'localhost:8080' is unusable"},
        {{"update", "forecast"}, "http://127.0.0.1:8080/?x=1", "query"},
    };
    for (const auto& c : cases) {
        const auto r = update(c.args, c.base);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(server.requestCount(), asked);
    EXPECT_EQ(update({"db", "dump", "TpWeather"}).out +
                  update({"reg", "list", "Software\\Norvane\\Tripora\\Application"}).out,
              before);
}

TEST_F(DeviceToolTest, SunPrintsTheMapsSunAndTerminator) {
    struct Case {
        const char* at;
        int day;
        double declinationLow, declinationHigh;
        const char* nightSide;
    };
    const Case cases[] = {
        {"2000-01-01T00:00:00Z", 36525 + 693960, -23.1, -22.9, "night above the terminator"},
        {"2026-06-21T12:00:00Z", -1, 23.40, 23.45, "night below the terminator"},
        {"2026-12-21T06:00:00Z", -1, -23.45, -23.40, "night above the terminator"},
    };
    for (const Case& k : cases) {
        const ProcessResult r = tool({"sun", "--at", k.at});
        ASSERT_EQ(r.exitCode, 0) << k.at << ": " << r.err;
        std::istringstream in(r.out);
        std::string word, line;
        int day = 0;
        double declination = 0;
        in >> word >> day >> word >> declination;
        if (k.day > 0) EXPECT_EQ(day, k.day) << k.at;
        EXPECT_GE(declination, k.declinationLow) << k.at;
        EXPECT_LE(declination, k.declinationHigh) << k.at;
        std::getline(in, line);
        std::getline(in, line);
        EXPECT_EQ(line.rfind("subsolar column ", 0), 0u) << line;
        std::getline(in, line);
        EXPECT_EQ(line, k.nightSide) << k.at;
        // One line per map column, as the map's shading places the terminator.
        const auto seconds = platform::parseIsoSeconds(k.at);
        const NightShading night(sunPositionAt(sunInstantOf(*seconds)), 240, 140);
        int columns = 0, col = 0, row = 0;
        while (in >> col >> row) {
            EXPECT_EQ(col, columns);
            EXPECT_EQ(row, night.terminatorRow(col)) << k.at << " column " << col;
            ++columns;
        }
        EXPECT_EQ(columns, 240) << k.at;
    }
    // At noon UTC with the sun over Greenwich the subsolar column is the middle one.
    const ProcessResult noon = tool({"sun", "--at", "2026-06-13T12:00:00Z"});
    EXPECT_NE(noon.out.find("subsolar column 120 "), std::string::npos) << noon.out.substr(0, 120);
    EXPECT_EQ(tool({"sun"}).exitCode, 2);
    EXPECT_EQ(tool({"sun", "--at", "noon"}).exitCode, 2);
}

}  // namespace
}  // namespace tripora::tools
