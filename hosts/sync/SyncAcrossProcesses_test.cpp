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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/time/DeviceClock.h"
#include "platform/windows/WindowBus.h"
#include "platform/windows/test/WindowBusWorker.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"
#include "shared/CurrencyStore.h"
#include "shared/Messages.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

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

// The five highs of a forecast dump line ("605", little-endian 16-bit), empty when absent.
std::vector<int> highsOf(const std::string& line) {
    const size_t at = line.find("\"605\":\"");
    if (at == std::string::npos) return {};
    const std::string hex = line.substr(at + 7, 20);
    std::vector<int> out;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        out.push_back(static_cast<int16_t>(std::stoi(hex.substr(i, 2), nullptr, 16) |
                                           (std::stoi(hex.substr(i + 2, 2), nullptr, 16) << 8)));
    }
    return out;
}

std::string feedLine(const std::string& code, int high) {
    std::string line = code;
    for (const char* day : {"MON", "TUE", "WED", "THU", "FRI"})
        line += "|" + std::string(day) + "|" + std::to_string(high) + "|1|1";
    return line + "|\n";
}

// The program updating, a push and the Today item reloading, all at once on one device:
// every write arrives whole (a reader never sees part of an object), none is lost, and
// the stores keep their records.
TEST_F(SyncAcrossProcesses, ThreeProcessesAtOnceLoseNothingAndCorruptNothing) {
    const auto init = deviceTool({"init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    TodayItem today(device.path());
    ASSERT_TRUE(today.process.ready());
    const std::string programCity = "USNY0996", syncCity = "UKXX0085";
    ASSERT_NE(weatherLine(programCity), "");
    ASSERT_NE(weatherLine(syncCity), "");

    constexpr int kRounds = 8;
    const auto value = [](double base, int round) { return base + round / 8.0; };  // exact in a float
    // Round 0 before the start, so that every group of rates starts equal.
    const std::string v1 = std::to_string(value(1, 0)), v2 = std::to_string(value(2, 0));
    ASSERT_EQ(deviceTool({"apply-rates",
                          file("program.dat", "CHF," + v1 + "\nCAD," + v1 + "\nAUD," + v1 + "\n").string()})
                  .exitCode,
              0);
    ASSERT_EQ(deviceTool({"apply-feed", file("program.fcs", "header\n" + feedLine(programCity, 0)).string()})
                  .exitCode,
              0);
    ASSERT_EQ(push("rates", file("sync.dat", "USD," + v2 + "\nJPY," + v2 + "\nGBP," + v2 + "\n")).exitCode,
              0);
    ASSERT_EQ(push("forecast", file("sync.fcs", "header\n" + feedLine(syncCity, 100))).exitCode, 0);
    std::atomic<int> writersLeft{2};
    std::set<std::string> failures[3];  // each different failure once
    // The program's own merges, as its downloads apply them.
    std::thread program([&] {
        for (int i = 1; i <= kRounds; ++i) {
            const std::string v = std::to_string(value(1, i));
            const auto rates = file("program.dat", "CHF," + v + "\nCAD," + v + "\nAUD," + v + "\n");
            const auto r = deviceTool({"apply-rates", rates.string()});
            if (r.exitCode != 0) failures[0].insert("apply-rates: " + r.err);
            const auto feed = file("program.fcs", "header\n" + feedLine(programCity, i));
            const auto f = deviceTool({"apply-feed", feed.string()});
            if (f.exitCode != 0) failures[0].insert("apply-feed: " + f.err);
        }
        --writersLeft;
    });
    std::thread sync([&] {
        for (int i = 1; i <= kRounds; ++i) {
            const std::string v = std::to_string(value(2, i));
            const auto r = push("rates", file("sync.dat", "USD," + v + "\nJPY," + v + "\nGBP," + v + "\n"));
            if (r.exitCode != 0) failures[1].insert("push rates: " + r.out + r.err);
            const auto f = push("forecast", file("sync.fcs", "header\n" + feedLine(syncCity, 100 + i)));
            if (f.exitCode != 0) failures[1].insert("push forecast: " + f.out + f.err);
        }
        --writersLeft;
    });
    // A reader in this process, as the Today item reloads: each look, one transaction of
    // its own, sees every object whole.
    int looks = 0;
    std::thread reader([&] {
        auto store = platform::ObjectStore::open(device.path() / "objectstore.db", nullptr,
                                                 platform::ObjectStore::OnDamage::Report);
        if (!store) {
            failures[2].insert("the store cannot be opened");
            return;
        }
        while (writersLeft > 0 || looks == 0) {
            ++looks;
            platform::ObjectStore::Transaction look(*store);
            std::map<std::u16string, double> r;
            CurrencyStore currencies(store, false);
            currencies.forEach([&](platform::RecordId, const CurrencyRecord& c) { r[c.symbol] = c.rate; });
            if (r.size() != 162)
                failures[2].insert("currencies: " + std::to_string(r.size()));
            else if (r.at(u"USD") != r.at(u"JPY") || r.at(u"JPY") != r.at(u"GBP") ||
                     r.at(u"CHF") != r.at(u"CAD") || r.at(u"CAD") != r.at(u"AUD"))
                failures[2].insert("a rates object seen in part");
            WeatherStore weather(store, false);
            for (const auto& code : {programCity, syncCity}) {
                const auto w = weather.find(text::fromUtf8(code));
                if (!w || w->high(1) != w->high(0) || w->high(4) != w->high(0))
                    failures[2].insert("the forecast of " + code + " seen in part");
            }
            look.commit();
            // The Today item reloads now and then, not in a tight loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    program.join();
    sync.join();
    reader.join();
    for (const auto& list : failures) {
        for (const auto& f : list) ADD_FAILURE() << f;
    }
    EXPECT_GE(looks, 1);

    // Nothing lost: the last write of each writer is what the stores hold.
    const auto final = rates();
    ASSERT_EQ(final.size(), 162u);
    for (const char* symbol : {"USD", "JPY", "GBP"}) EXPECT_EQ(final.at(symbol), value(2, kRounds)) << symbol;
    for (const char* symbol : {"CHF", "CAD", "AUD"}) EXPECT_EQ(final.at(symbol), value(1, kRounds)) << symbol;
    EXPECT_EQ(highsOf(weatherLine(programCity)), std::vector<int>(5, kRounds));
    EXPECT_EQ(highsOf(weatherLine(syncCity)), std::vector<int>(5, 100 + kRounds));
    // Each object delivered told the Today item once, and so did each feed the program
    // applied (rates do not show on it).
    EXPECT_EQ(today.refreshes(), 2 * (kRounds + 1) + (kRounds + 1));
    const auto list = deviceTool({"db", "list"});
    EXPECT_NE(list.out.find("TpWeather\t12001\t257\n"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace tripora
