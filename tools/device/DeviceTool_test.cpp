// Runs the real tripora-device program against a temporary device directory.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"

namespace tripora::tools {
namespace {

using tripora::testing::ProcessResult;
using tripora::testing::TempDir;

class DeviceToolTest : public ::testing::Test {
protected:
    ProcessResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), {tripora::testing::builtProgram("tools/device/tripora-device").string(), "--device",
                                   device.path().string()});
        return tripora::testing::runProcess(args);
    }
    TempDir device;
};

const std::string kOptions = "Software\\Norvane\\Tripora\\Options";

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
              "Version\\Letter\tstring\t \t\nName\tstring\tZ\xc3\xbcrich\nSmsnc\tbinary\tea070c00\nEmpty\tbinary\t\n");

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
    const auto r = tripora::testing::runProcess({tripora::testing::builtProgram("tools/device/tripora-device").string(),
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
    ASSERT_EQ(::chmod(device.path().c_str(), 0755), 0);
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
    EXPECT_EQ(r.out,
              "{\"id\":2,\"props\":{\"201\":\"New York NY\",\"209\":0.10000000000000001,\"210\":true,\"211\":\"ea07\"}}\n"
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
    EXPECT_EQ(tool({"db", "list"}).out,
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
    EXPECT_EQ(r.out, "rates updated 1\nlines for unknown currencies 1\nlines with a rate that is not a number 1\n");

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
    ASSERT_EQ(run({"set-time", "2027-01-15T07:30:00"}).exitCode, 0);
    EXPECT_EQ(run({"time"}).out, "utc 2027-01-15T12:00:00Z\nlocal 2027-01-15T07:30:00\nzone 35\n");
    ASSERT_EQ(run({"set-zone", "85"}).exitCode, 0);  // the local time stays
    EXPECT_EQ(run({"time"}).out, "utc 2027-01-15T12:00:00Z\nlocal 2027-01-15T07:30:00\nzone 85\n");
}

}  // namespace
}  // namespace tripora::tools
