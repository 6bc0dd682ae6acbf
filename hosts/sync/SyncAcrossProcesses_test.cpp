// Pushes while the device's other programs run: the program, and the shell hosting the
// Today item (whose report tells what the item draws), and several writers of one device
// at once with the Today item reloading.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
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

#include "hosts/sync/TodayReport.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/time/DeviceClock.h"
#include "platform/windows/WindowBus.h"
#include "shared/CurrencyStore.h"
#include "shared/Messages.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

using synctest::expectedColumns;
using synctest::forecastColumns;
using synctest::refreshOf;
using synctest::waitFor;
using testing::builtProgram;
using testing::ChildProcess;
using testing::ProcessResult;
using testing::runProcess;
using testing::TempDir;

constexpr char kFakeUtc[] = "2027-01-15T12:00:00Z";
const std::string kFakeTime = std::string("TRIPORA_FAKE_TIME=") + kFakeUtc;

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
        // The Today item shows temperatures in Celsius, converted from the stores' Fahrenheit.
        ASSERT_EQ(
            hive->createKey(platform::RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Options", &key),
            platform::RegStatus::Ok);
        key.setDword(u"Temperature", 0);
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

    // Makes the stored city `name` the home city, the one whose forecast the Today item shows.
    void makeHomeCity(const std::string& name) {
        const std::string failure = synctest::makeHomeCity(device.path(), name);
        ASSERT_EQ(failure, "");
    }
    // The shell with the suite's Today item, writing what its Today screen shows to `report`.
    ChildProcess startShell(const std::filesystem::path& report) {
        return synctest::startShell(device.path(), report, {kFakeTime});
    }
    static std::string read(const std::filesystem::path& file) { return synctest::readFile(file); }

    TempDir device, files;
};

// The device's today at the pinned instant, at midnight.
SystemTime deviceToday(const std::filesystem::path& device) {
    return synctest::deviceToday(device, kFakeUtc);
}

TEST_F(SyncAcrossProcesses, APushWhileTheProgramAndTheShellRunReachesTheStoresAndTheTodayItem) {
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", kFakeTime};
    ChildProcess program({builtProgram("app/tripora").string(), "--device", dir()}, env);
    const auto report = files.path() / "today.txt";
    ChildProcess shell = startShell(report);
    std::string started;
    ASSERT_TRUE(shell.readLine(&started));
    ASSERT_NE(started.find("with 1 Today item"), std::string::npos) << started;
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
    // Once the screen has refreshed after the stores were seeded, the item holds no
    // request to reload that came before this point.
    const int seeded = refreshOf(read(report));
    ASSERT_TRUE(waitFor([&] { return refreshOf(read(report)) > std::max(seeded, 2); })) << read(report);
    // The item has no home city yet (it shows only its other two clocks, New York and
    // Tokyo); London becomes it, which the item sees when it next reloads its data, as a
    // push tells it to.
    makeHomeCity("London");
    EXPECT_EQ(read(report).find("London"), std::string::npos) << read(report);

    const auto pushed = push("rates", file("currency.dat", "USD,1.25\r\nJPY,150.5\r\nXXX,3\r\n"));
    EXPECT_EQ(pushed.exitCode, 0) << pushed.out << pushed.err;
    const auto after = rates();
    EXPECT_EQ(after.at("USD"), 1.25);
    EXPECT_EQ(after.at("JPY"), static_cast<double>(150.5f));
    EXPECT_EQ(after.size(), 162u);
    EXPECT_NE(deviceTool({"reg", "get", "Software\\Norvane\\Tripora\\Currency", "Last_Update"}).out, "");
    // Rates do not show on the item, but the push told it to reload: it now shows the new
    // home city, still without a forecast dated for it.
    std::string shown;
    ASSERT_TRUE(waitFor([&] {
        shown = read(report);
        return shown.find("London") != std::string::npos;
    })) << shown;
    EXPECT_NE(shown.find("ActiveSync to get"), std::string::npos) << shown;
    EXPECT_EQ(forecastColumns(shown), std::vector<std::string>()) << shown;

    // A city the program seeded; day 1 named Thursday, the day before the device's Friday.
    const auto forecast =
        push("forecast", file("norvane.fcs",
                              "header\nUKXX0085|THU|50|40|3|FRI|51|41|4|SAT|52|42|5|SUN|53|43|6|"
                              "MON|54|44|7|\n"));
    EXPECT_EQ(forecast.exitCode, 0) << forecast.out << forecast.err;
    // Dated the device's today (with the host's zone, Friday 15 January 2027 in most of the
    // world), not the day before that the day name says.
    const SystemTime today = deviceToday(device.path());
    std::string hex;
    for (const uint8_t b : today.toBytes()) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    const std::string london = weatherLine("UKXX0085");
    EXPECT_NE(london.find("\"602\":\"" + hex + "\""), std::string::npos) << london << " " << hex;

    // The item shows the forecast within one refresh: the report read now is of refresh N
    // at the latest, N + 1 may have begun before the message came, so N + 2 at the latest.
    // Its columns start at the device's weekday (the C library's, from the device's local
    // time) with the record's first three days.
    const int afterPush = refreshOf(read(report));
    ASSERT_GE(synctest::weekdayOf(today), 0);
    const auto expected = expectedColumns(synctest::weekdayOf(today), {{50, 40}, {51, 41}, {52, 42}});
    ASSERT_TRUE(waitFor([&] {
        shown = read(report);
        return forecastColumns(shown) == expected;
    })) << shown;
    EXPECT_LE(refreshOf(shown), afterPush + 2) << shown;
    EXPECT_EQ(shown.find("ActiveSync to get"), std::string::npos) << shown;

    // The program and the shell still run and answer.
    EXPECT_EQ(::kill(program.pid(), 0), 0);
    EXPECT_EQ(::kill(shell.pid(), 0), 0);
    EXPECT_TRUE(bus->send(frame(), 0x0006, 0, 0).has_value());
    program.kill(SIGTERM);
    shell.kill(SIGTERM);
    program.wait();
    EXPECT_EQ(shell.wait(), 0);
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

// The program updating, a push and the Today item reloading (in the running shell, told
// by each write), all at once on one device: every write arrives whole (neither the item
// nor a reader in this process ever sees part of an object), none is lost, and the stores
// keep their records.
TEST_F(SyncAcrossProcesses, ThreeProcessesAtOnceLoseNothingAndCorruptNothing) {
    const auto init = deviceTool({"init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    // The program's city is the home city, whose forecast the item draws.
    makeHomeCity("New York NY");
    const auto report = files.path() / "today.txt";
    ChildProcess shell = startShell(report);
    ASSERT_TRUE(waitFor([&] { return refreshOf(read(report)) >= 2; })) << read(report);
    const std::string programCity = "USNY0996", syncCity = "UKXX0085";
    ASSERT_NE(weatherLine(programCity), "");
    ASSERT_NE(weatherLine(syncCity), "");

    constexpr int kRounds = 8;
    const auto value = [](double base, int round) { return base + round / 8.0; };  // exact in a float
    // The program's highs: whole degrees Celsius apart, so that each round draws differently.
    const auto programHigh = [](int round) { return 32 + 9 * round; };
    const SystemTime today = deviceToday(device.path());
    const int weekday = synctest::weekdayOf(today);
    ASSERT_GE(weekday, 0);
    // What the item draws for round i of the program's forecast: its first three days.
    const auto drawn = [&](int round) {
        const std::pair<int, int> day{programHigh(round), 1};
        return expectedColumns(weekday, {day, day, day});
    };
    // Round 0 before the start, so that every group of rates starts equal.
    const std::string v1 = std::to_string(value(1, 0)), v2 = std::to_string(value(2, 0));
    ASSERT_EQ(deviceTool({"apply-rates",
                          file("program.dat", "CHF," + v1 + "\nCAD," + v1 + "\nAUD," + v1 + "\n").string()})
                  .exitCode,
              0);
    ASSERT_EQ(deviceTool({"apply-feed",
                          file("program.fcs", "header\n" + feedLine(programCity, programHigh(0))).string()})
                  .exitCode,
              0);
    ASSERT_EQ(push("rates", file("sync.dat", "USD," + v2 + "\nJPY," + v2 + "\nGBP," + v2 + "\n")).exitCode,
              0);
    ASSERT_EQ(push("forecast", file("sync.fcs", "header\n" + feedLine(syncCity, 100))).exitCode, 0);
    // The item draws the program's first forecast once it has reloaded.
    ASSERT_TRUE(waitFor([&] { return forecastColumns(read(report)) == drawn(0); })) << read(report);
    std::atomic<int> writersLeft{2};
    std::set<std::string> failures[4];  // each different failure once
    // The program's own merges, as its downloads apply them.
    std::thread program([&] {
        for (int i = 1; i <= kRounds; ++i) {
            const std::string v = std::to_string(value(1, i));
            const auto rates = file("program.dat", "CHF," + v + "\nCAD," + v + "\nAUD," + v + "\n");
            const auto r = deviceTool({"apply-rates", rates.string()});
            if (r.exitCode != 0) failures[0].insert("apply-rates: " + r.err);
            const auto feed = file("program.fcs", "header\n" + feedLine(programCity, programHigh(i)));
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
    // The Today item, reloading at its refreshes after the writes tell it: from its first
    // drawing of the program's forecast on, each drawing it reports is of one whole
    // forecast the program wrote.
    const auto drawnWhole = [&](const std::string& shown) {
        const auto columns = forecastColumns(shown);
        for (int i = 0; i <= kRounds; ++i) {
            if (columns == drawn(i)) return true;
        }
        return false;
    };
    std::thread item([&] {
        while (writersLeft > 0) {
            const std::string shown = read(report);
            if (!drawnWhole(shown)) failures[3].insert("the Today item drew:\n" + shown);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    program.join();
    sync.join();
    reader.join();
    item.join();
    for (const auto& list : failures) {
        for (const auto& f : list) ADD_FAILURE() << f;
    }
    EXPECT_GE(looks, 1);

    // Nothing lost: the last write of each writer is what the stores hold.
    const auto final = rates();
    ASSERT_EQ(final.size(), 162u);
    for (const char* symbol : {"USD", "JPY", "GBP"}) EXPECT_EQ(final.at(symbol), value(2, kRounds)) << symbol;
    for (const char* symbol : {"CHF", "CAD", "AUD"}) EXPECT_EQ(final.at(symbol), value(1, kRounds)) << symbol;
    EXPECT_EQ(highsOf(weatherLine(programCity)), std::vector<int>(5, programHigh(kRounds)));
    EXPECT_EQ(highsOf(weatherLine(syncCity)), std::vector<int>(5, 100 + kRounds));
    // The program's last feed told the item, which draws it.
    std::string shown;
    EXPECT_TRUE(waitFor([&] {
        shown = read(report);
        EXPECT_TRUE(drawnWhole(shown)) << shown;
        return forecastColumns(shown) == drawn(kRounds);
    })) << shown;
    const auto list = deviceTool({"db", "list"});
    EXPECT_NE(list.out.find("TpWeather\t12001\t257\n"), std::string::npos) << list.out;
    shell.kill(SIGTERM);
    EXPECT_EQ(shell.wait(), 0);
}

}  // namespace
}  // namespace tripora
