// Pushes while the device's other programs run: the program, the shell and the Today
// item (a real process with the Today item's window in the shell's chain), and several
// writers of one device at once.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "platform/windows/WindowBus.h"
#include "platform/windows/test/WindowBusWorker.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"
#include "shared/Messages.h"
#include "shared/SystemTime.h"

namespace tripora {
namespace {

using testing::builtProgram;
using testing::ChildProcess;
using testing::ProcessResult;
using testing::runProcess;
using testing::TempDir;
using Clock = std::chrono::steady_clock;

constexpr char kFakeUtc[] = "2027-01-15T12:00:00Z";
const std::string kFakeTime = std::string("TRIPORA_FAKE_TIME=") + kFakeUtc;

bool waitFor(const std::function<bool()>& condition) {
    for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class SyncAcrossProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        // A device that knows its home city, so that the program asks nothing at its start.
        auto hive = platform::RegistryHive::open(device.path() / "registry.db", nullptr);
        ASSERT_TRUE(hive);
        platform::RegKey key;
        ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine,
                                  u"Software\\Norvane\\Tripora\\Clocks\\City", &key),
                  platform::RegStatus::Ok);
        key.setDword(u"City1", 1);
    }
    void TearDown() override { platform::releaseSharedInDirectory(device.path()); }

    std::string dir() const { return device.path().string(); }
    std::filesystem::path file(const std::string& name, const std::string& text) {
        const auto path = files.path() / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    ProcessResult push(const std::string& kind, const std::filesystem::path& file) {
        return runProcess({builtProgram("hosts/sync/tripora-sync").string(), "push", "--device", dir(), kind,
                           file.string()},
                          {kFakeTime});
    }
    ProcessResult deviceTool(std::vector<std::string> args) {
        args.insert(args.begin(), {builtProgram("tools/device/tripora-device").string(), "--device", dir()});
        return runProcess(args, {kFakeTime});
    }
    // Symbol -> rate, and code -> the dump's line, from the program's stores.
    std::map<std::string, double> rates() {
        std::map<std::string, double> out;
        std::istringstream lines(deviceTool({"db", "dump", "TpCurrency"}).out);
        static const std::regex line(R"re("101":"([^"]*)".*"103":([-0-9.e+]+))re");
        std::smatch m;
        for (std::string l; std::getline(lines, l);) {
            if (std::regex_search(l, m, line)) out[m[1]] = std::stod(m[2]);
        }
        return out;
    }
    std::string weatherLine(const std::string& code) {
        std::istringstream lines(deviceTool({"db", "dump", "TpWeather"}).out);
        for (std::string l; std::getline(lines, l);) {
            if (l.find("\"601\":\"" + code + "\"") != std::string::npos) return l;
        }
        return "";
    }

    TempDir device, files;
};

// The Today item's window below the shell's two "Worker" windows, in a process of its own.
struct TodayItem {
    explicit TodayItem(const std::filesystem::path& device)
        : process(device, {"0:Worker", "1:Worker", "2:NorvaneTPToday"}),
          bus(platform::WindowBus::forDevice(device)) {}
    int64_t refreshes() {
        return bus->send(process.window(3), platform::testworker::kCountOf, kMsgTodayRefresh, 0).value_or(-1);
    }
    platform::testworker::WindowBusWorkerProcess process;
    std::shared_ptr<platform::WindowBus> bus;
};

TEST_F(SyncAcrossProcesses, APushWhileTheProgramAndTheShellRunReachesTheStoresAndTheTodayItem) {
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", kFakeTime};
    ChildProcess program({builtProgram("app/tripora").string(), "--device", dir()}, env);
    ChildProcess shell({builtProgram("hosts/shell/tripora-shell").string(), "--device", dir()}, env);
    TodayItem today(device.path());
    ASSERT_TRUE(today.process.ready());
    auto bus = platform::WindowBus::forDevice(device.path());
    const auto frame = [&]() -> platform::WindowId {
        for (const auto& w : bus->topLevelWindows())
            if (w.className == "TriporaFrame") return w.id;
        return platform::kNoWindow;
    };
    ASSERT_TRUE(waitFor([&] { return frame() != platform::kNoWindow; }))
        << "the program never showed its frame";
    // The program has made and seeded its stores by the time its frame shows.
    ASSERT_TRUE(waitFor([&] { return rates().size() == 162; }));

    const auto pushed = push("rates", file("currency.dat", "USD,1.25\r\nJPY,150.5\r\nXXX,3\r\n"));
    EXPECT_EQ(pushed.exitCode, 0) << pushed.out << pushed.err;
    EXPECT_EQ(today.refreshes(), 1);
    const auto after = rates();
    EXPECT_EQ(after.at("USD"), 1.25);
    EXPECT_EQ(after.at("JPY"), static_cast<double>(150.5f));
    EXPECT_EQ(after.size(), 162u);
    EXPECT_NE(deviceTool({"reg", "get", "Software\\Norvane\\Tripora\\Currency", "Last_Update"}).out, "");

    // A city the program seeded; day 1 named Thursday, the day before the device's Friday.
    const auto forecast =
        push("forecast", file("norvane.fcs",
                              "header\nUSNY0996|THU|50|40|3|FRI|51|41|4|SAT|52|42|5|SUN|53|43|6|"
                              "MON|54|44|7|\n"));
    EXPECT_EQ(forecast.exitCode, 0) << forecast.out << forecast.err;
    EXPECT_EQ(today.refreshes(), 2);
    // Dated the device's today (with the host's zone, Friday 15 January 2027 in most of the
    // world), not the day before that the day name says.
    const auto fixed =
        std::make_shared<platform::FixedUtcSource>(*platform::parseIsoSeconds(kFakeUtc) * 1000);
    SystemTime deviceToday =
        SystemTime::fromSeconds(platform::DeviceClock(device.path(), fixed).localSeconds());
    deviceToday.hour = deviceToday.minute = deviceToday.second = 0;
    std::string hex;
    for (const uint8_t b : deviceToday.toBytes()) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    const std::string ny = weatherLine("USNY0996");
    EXPECT_NE(ny.find("\"602\":\"" + hex + "\""), std::string::npos) << ny << " " << hex;

    // The program and the shell still run and answer.
    EXPECT_EQ(::kill(program.pid(), 0), 0);
    EXPECT_EQ(::kill(shell.pid(), 0), 0);
    EXPECT_TRUE(bus->send(frame(), 0x0006, 0, 0).has_value());
    program.kill(SIGTERM);
    shell.kill(SIGTERM);
    program.wait();
    shell.wait();
}

}  // namespace
}  // namespace tripora
