// tripora-sync as a user runs it: the real program, the real provider library, real
// device directories.
#include "hosts/sync/SyncTool.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/sync/test/ProgramStores.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

using platform::RegRoot;
using platform::RegStatus;
using testing::makeProgramStores;
using testing::ProcessResult;
using testing::runProcess;
using testing::TempDir;
using testing::usdRate;

ProcessResult sync(std::vector<std::string> args) {
    args.insert(args.begin(), testing::builtProgram("hosts/sync/tripora-sync").string());
    return runProcess(args, {"TRIPORA_FAKE_TIME=2027-01-04T20:00:00Z"});
}

TEST(SyncPush, DeliversAFileAsOneObjectAndPrintsTheStatuses) {
    TempDir device, files;
    makeProgramStores(device.path());
    const auto rates = files.path() / "currency.dat";
    std::ofstream(rates) << "USD,1.5\r\n";

    // A device on which no provider was registered gets the system's own first.
    const auto first = sync({"push", "--device", device.path().string(), "rates", rates.string()});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out,
              "InitObjType 1\nSetup 0x00000000\nSetPacket 0x00000000\nReset 0x00000000\nRelease 0\n"
              "InitObjType(null) 1\n");
    EXPECT_NE(first.err.find("registered the device provider"), std::string::npos) << first.err;
    EXPECT_EQ(usdRate(device.path()), 1.5);
    auto hive = platform::RegistryHive::open(device.path() / "registry.db", nullptr);
    platform::RegKey key;
    ASSERT_EQ(
        hive->openKey(RegRoot::LocalMachine, u"Windows CE Services\\Synchronization\\Objects\\Tripora", &key),
        RegStatus::Ok);

    // Later pushes find it through the registry; --device=DIR after the arguments works too.
    std::ofstream(rates) << "USD,2.5\n";
    const auto second = sync({"push", "rates", rates.string(), "--device=" + device.path().string()});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(usdRate(device.path()), 2.5);
}

TEST(SyncPush, ReportsWhatWentWrongWithItsExitCode) {
    TempDir bare, ready, files;
    makeProgramStores(ready.path());
    const auto feed = files.path() / "norvane.fcs";
    std::ofstream(feed) << "header\nUSNY0996|MON|*|31|12|TUE|39|28|7|WED|40|30|1|THU|38|29|6|FRI|41|33|18|\n";
    const std::string readyDir = ready.path().string();

    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // exactly, when not empty
        const char* err;  // a part of the error text
    } rows[] = {
        {"a device whose program never made its stores refuses the object",
         {"push", "--device", bare.path().string(), "forecast", feed.string()},
         1,
         "InitObjType 1\nSetup 0x80004005\nRelease 0\nInitObjType(null) 1\n",
         "has not made its stores"},
        {"no command", {}, 2, "", "Usage"},
        {"an unknown command", {"pull"}, 2, "", "unknown command 'pull'"},
        {"an unknown object kind",
         {"push", "--device", readyDir, "weather", feed.string()},
         2,
         "",
         "usage: push"},
        {"no file", {"push", "--device", readyDir, "rates"}, 2, "", "usage: push"},
        {"a file that is not there",
         {"push", "--device", readyDir, "rates", (files.path() / "none").string()},
         2,
         "",
         "cannot read"},
        {"a folder for a file",
         {"push", "--device", readyDir, "rates", files.path().string()},
         2,
         "",
         "cannot read"},
        {"--device without its folder",
         {"push", "rates", feed.string(), "--device"},
         2,
         "",
         "needs a directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto r = sync(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        if (!row.out.empty()) {
            EXPECT_EQ(r.out, row.out);
        }
        EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    }

    // The registry naming a library that is not installed.
    auto hive = platform::RegistryHive::open(ready.path() / "registry.db", nullptr);
    platform::RegKey key;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine,
                              u"Windows CE Services\\Synchronization\\Objects\\Tripora", &key),
              RegStatus::Ok);
    ASSERT_EQ(key.setString(u"Store", u"Other.dll"), RegStatus::Ok);
    const auto r = sync({"push", "--device", readyDir, "forecast", feed.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("\"Other.dll\" is not installed"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// A device registry that cannot be read is reported as such: it is not taken for a device
// on which no provider is registered, and nothing is installed over it.
TEST(SyncPush, AnUnreadableDeviceRegistryIsNotTakenForOneWithoutAProvider) {
    for (const char* table : {"reg_values", "reg_keys"}) {
        SCOPED_TRACE(table);
        TempDir device, files;
        makeProgramStores(device.path());
        const auto rates = files.path() / "currency.dat";
        std::ofstream(rates) << "USD,1.5\r\n";
        const auto first = sync({"push", "--device", device.path().string(), "rates", rates.string()});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const std::string damage = testing::damageTable(device.path() / "registry.db", table, '\xee');
        ASSERT_EQ(damage, "");

        const auto r = sync({"push", "--device", device.path().string(), "rates", rates.string()});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("the device registry cannot be read"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no sync provider registered"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("registered the device provider"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(SyncTool, HelpListsEveryCommand) {
    const auto r = sync({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("push [--device DIR] forecast|rates FILE"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tripora
