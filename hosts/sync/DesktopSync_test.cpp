// tripora-sync's desktop side as a user runs it: the real program, the real provider
// libraries found through the desktop registry, a real content server process and real
// device and desktop directories.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "desktop/GzipTestData.h"
#include "hosts/sync/TodayReport.h"
#include "hosts/sync/test/ProgramStores.h"
#include "platform/registry/Registry.h"
#include "platform/sync/ReplStore.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/windows/WindowBus.h"
#include "platform/windows/test/WindowBusWorker.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"
#include "shared/CurrencyStore.h"
#include "shared/Messages.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

using platform::RegistryHive;
using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;
using testing::ChildProcess;
using testing::ProcessResult;
using testing::runProcess;
using testing::TempDir;
using testing::usdRate;

constexpr char kFeed[] =
    "norvane forecast\n"
    "USNY0996|MON|44|31|12|TUE|39|28|7|WED|40|30|1|THU|38|29|6|FRI|41|33|18|\n";
constexpr char kDeviceId[] = "00112233445566778899AABBCCDDEEFF";
const std::u16string kPartnership =
    std::u16string(platform::sync::kPartnerProfilesKey) + u"\\Default\\00112233445566778899AABBCCDDEEFF";

// A device with a known identity; with `stores`, the program has made its stores there
// (one currency, one forecast city).
void makeDevice(const std::filesystem::path& device, bool stores) {
    auto hive = RegistryHive::open(device / "registry.db", nullptr);
    ASSERT_TRUE(hive);
    RegKey ident;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Ident", &ident), RegStatus::Ok);
    ident.setString(u"DeviceId", text::fromUtf8(kDeviceId));
    if (stores) testing::makeProgramStores(device);
}

std::optional<WeatherRecord> newYork(const std::filesystem::path& device) {
    auto store = platform::ObjectStore::open(device / "objectstore.db", nullptr);
    return WeatherStore(store, false).find(u"USNY0996");
}

std::optional<std::vector<uint8_t>> value(const std::filesystem::path& hiveFile, const std::u16string& key,
                                          std::u16string_view name) {
    auto hive = RegistryHive::open(hiveFile, nullptr);
    RegKey k;
    if (!hive || hive->openKey(RegRoot::LocalMachine, key, &k) != RegStatus::Ok) return std::nullopt;
    uint8_t data[512];
    uint32_t size = sizeof data, type = 0;
    if (k.queryValue(name, &type, data, &size) != RegStatus::Ok) return std::nullopt;
    return std::vector<uint8_t>(data, data + size);
}

std::optional<std::vector<uint8_t>> desktopLastUpdate(const std::filesystem::path& desktop) {
    return value(desktop / "registry.db",
                 kPartnership + u"\\Services\\Synchronization\\Objects\\Tripora\\Settings", u"LastUpdate");
}

void setDesktopLastUpdate(const std::filesystem::path& desktop, const SystemTime& time) {
    auto hive = RegistryHive::open(desktop / "registry.db", nullptr);
    RegKey k;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine,
                              kPartnership + u"\\Services\\Synchronization\\Objects\\Tripora\\Settings", &k),
              RegStatus::Ok);
    const auto bytes = time.toBytes();
    k.setBinary(u"LastUpdate", std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The Today item's window below the shell's two "Worker" windows, in a process of its
// own; it counts the reload requests it gets.
struct TodayItemWindow {
    explicit TodayItemWindow(const std::filesystem::path& device)
        : process(device, {"0:Worker", "1:Worker", "2:NorvaneTPToday"}),
          bus(platform::WindowBus::forDevice(device)) {}
    int64_t reloads() {
        return bus->send(process.window(3), platform::testworker::kCountOf, kMsgTodayRefresh, 0).value_or(-1);
    }
    platform::testworker::WindowBusWorkerProcess process;
    std::shared_ptr<platform::WindowBus> bus;
};

// A content folder and `tripora-content serve` on it, on a free port.
class ContentServer {
public:
    ContentServer() {
        std::ofstream(m_dir.path() / "currency.dat") << "USD,1.2345\r\nEUR,1\r\n";
        std::ofstream(m_dir.path() / "norvane.fcs.gz", std::ios::binary) << desktop::testdata::gzipped(kFeed);
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{testing::builtProgram("tools/content/tripora-content").string(), "serve",
                                     m_dir.path().string(), "--port", "0"});
        std::string line;
        if (m_server->readLine(&line) && line.find("http://") != std::string::npos)
            m_base = line.substr(line.find("http://"));
    }
    ~ContentServer() {
        m_server->kill(SIGTERM);
        m_server->wait();
    }
    const std::string& base() const { return m_base; }

private:
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_base;
};

constexpr char kFakeUtc[] = "2027-01-04T20:00:00Z";
const std::string kFakeTime = std::string("TRIPORA_FAKE_TIME=") + kFakeUtc;

class DesktopSync : public ::testing::Test {
protected:
    ProcessResult sync(const std::string& command, const std::vector<std::string>& env = {}) {
        std::vector<std::string> all{kFakeTime, "TRIPORA_CONTENT_BASE=" + m_content.base()};
        all.insert(all.end(), env.begin(), env.end());
        return runProcess({testing::builtProgram("hosts/sync/tripora-sync").string(), command, "--desktop",
                           m_desktop.path().string(), "--device", m_device.path().string()},
                          all);
    }
    bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    TempDir m_desktop;
    TempDir m_device;
    ContentServer m_content;
};

TEST_F(DesktopSync, RegisterFindsTheProvidersAndUnregisterRemovesTheDesktopOne) {
    ASSERT_FALSE(m_content.base().empty());
    makeDevice(m_device.path(), true);
    const ProcessResult reg = sync("register");
    ASSERT_EQ(reg.exitCode, 0) << reg.out << reg.err;
    EXPECT_TRUE(contains(reg.out, "DllRegisterServer 0x00000000")) << reg.out;
    EXPECT_TRUE(contains(reg.out, "RegisterActiveSync 1")) << reg.out;

    // The sync manager's way to the library: object type -> ProgID -> class -> file.
    auto hive = RegistryHive::open(m_desktop.path() / "registry.db", nullptr);
    RegKey key;
    ASSERT_EQ(hive->openKey(RegRoot::ClassesRoot,
                            u"CLSID\\{F885572F-8DB5-4DE8-AF69-79C642EB010D}\\InprocServer32", &key),
              RegStatus::Ok);
    uint8_t data[1024];
    uint32_t size = sizeof data, type = 0;
    ASSERT_EQ(key.queryValue(u"", &type, data, &size), RegStatus::Ok);
    const std::filesystem::path library = text::toUtf8(platform::regString({data, data + size}));
    EXPECT_EQ(library,
              std::filesystem::weakly_canonical(testing::builtProgram("lib/tripora/libTPDesktop.so")));
    EXPECT_TRUE(value(m_device.path() / "registry.db",
                      u"Windows CE Services\\Synchronization\\Objects\\Tripora", u"Store"));

    const ProcessResult unreg = sync("unregister");
    EXPECT_EQ(unreg.exitCode, 0) << unreg.err;
    EXPECT_TRUE(contains(unreg.out, "DllUnregisterServer 0x00000000")) << unreg.out;
    const ProcessResult run = sync("run");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(contains(run.err, "no desktop provider is registered")) << run.err;
}

TEST_F(DesktopSync, AConnectionBringsTheContentToTheDeviceOnceAPeriod) {
    ASSERT_FALSE(m_content.base().empty());
    makeDevice(m_device.path(), true);
    ASSERT_EQ(sync("register").exitCode, 0);
    TodayItemWindow today(m_device.path());
    ASSERT_TRUE(today.process.ready());

    const ProcessResult first = sync("run");
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    for (const char* line :
         {"GetStoreInfo 0x00000000 TPDesktop.ActiveSyncEg \"Tripora Provider\" id 4 bytes\n",
          "IsFolderChanged changed\n", "items 2\n", "item forecast: delivered\n", "item rates: delivered\n",
          "ReportStatus 6\n", "done: 2 delivered, 0 not written\n"})
        EXPECT_TRUE(contains(first.out, line)) << line << first.out;
    EXPECT_LT(first.out.find("item forecast"), first.out.find("item rates"));
    EXPECT_EQ(usdRate(m_device.path()), static_cast<double>(1.2345f));
    const auto ny = newYork(m_device.path());
    ASSERT_TRUE(ny);
    EXPECT_EQ(ny->low(0), 31);
    EXPECT_EQ(ny->high(4), 41);
    EXPECT_EQ(ny->forecastDate(), SystemTime::civil(2027, 1, 4));
    EXPECT_TRUE(
        value(m_device.path() / "registry.db", u"Software\\Norvane\\Tripora\\Currency", u"Last_Update"));
    const auto saved = desktopLastUpdate(m_desktop.path());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 16u);
    // The Today item was told to reload once for each object written.
    EXPECT_EQ(today.reloads(), 2);

    // Within the 24 hours the next connection lists nothing.
    const ProcessResult second = sync("run");
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(contains(second.out, "IsFolderChanged unchanged\nitems 0\n")) << second.out;
    EXPECT_EQ(desktopLastUpdate(m_desktop.path()), saved);
    EXPECT_EQ(today.reloads(), 2);
}

// The whole way with real processes only: the content server, `tripora-sync run`, and the
// shell hosting the real Today item on a device the program's stores were made on. The
// item draws the served forecast, reckoned here independently: weekdays from the C
// library, Celsius from the served Fahrenheit.
TEST_F(DesktopSync, AConnectionShowsTheServedForecastOnTheRunningTodayItem) {
    ASSERT_FALSE(m_content.base().empty());
    const std::string device = m_device.path().string();
    const auto init = runProcess(
        {testing::builtProgram("tools/device/tripora-device").string(), "--device", device, "init"},
        {kFakeTime});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    makeDevice(m_device.path(), false);
    {
        // The item shows temperatures in Celsius; its forecast is the home city's.
        auto hive = RegistryHive::open(m_device.path() / "registry.db", nullptr);
        ASSERT_TRUE(hive);
        RegKey options;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Options", &options),
                  RegStatus::Ok);
        options.setDword(u"Temperature", 0);
    }
    ASSERT_EQ(synctest::makeHomeCity(m_device.path(), "New York NY"), "");
    ASSERT_EQ(sync("register").exitCode, 0);

    const auto report = m_device.path() / "today.txt";
    ChildProcess shell = synctest::startShell(m_device.path(), report, {kFakeTime});
    std::string started;
    ASSERT_TRUE(shell.readLine(&started));
    ASSERT_TRUE(contains(started, "with 1 Today item")) << started;
    ASSERT_TRUE(synctest::waitFor([&] { return synctest::refreshOf(synctest::readFile(report)) >= 2; }))
        << synctest::readFile(report);
    const SystemTime today = synctest::deviceToday(m_device.path(), kFakeUtc);
    const int weekday = synctest::weekdayOf(today);
    ASSERT_GE(weekday, 0);
    // The served feed's first three days (high, low in Fahrenheit).
    const auto expected = synctest::expectedColumns(weekday, {{44, 31}, {39, 28}, {40, 30}});
    EXPECT_NE(synctest::forecastColumns(synctest::readFile(report)), expected) << synctest::readFile(report);
    const auto reg = [&](const std::string& key, const std::string& name) {
        return runProcess({testing::builtProgram("tools/device/tripora-device").string(), "--device", device,
                           "reg", "get", key, name})
            .out;
    };
    const std::string lastUpdateBefore = reg("Software\\Norvane\\Tripora\\Currency", "Last_Update");

    const ProcessResult run = sync("run");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "done: 2 delivered, 0 not written")) << run.out;
    const int afterRun = synctest::refreshOf(synctest::readFile(report));
    // The stores and the device's "Last_Update" hold the served content.
    EXPECT_EQ(usdRate(m_device.path()), static_cast<double>(1.2345f));
    const auto ny = newYork(m_device.path());
    ASSERT_TRUE(ny);
    EXPECT_EQ(ny->forecastDate(), today);
    for (int day = 0; day < 5; ++day) {
        static const int highs[] = {44, 39, 40, 38, 41}, lows[] = {31, 28, 30, 29, 33};
        EXPECT_EQ(ny->high(day), highs[day]) << day;
        EXPECT_EQ(ny->low(day), lows[day]) << day;
    }
    const std::string lastUpdate = reg("Software\\Norvane\\Tripora\\Currency", "Last_Update");
    EXPECT_NE(lastUpdate, "");
    EXPECT_NE(lastUpdate, lastUpdateBefore);
    // The running item, told to reload by the writes, draws the served forecast within
    // one refresh: the report read after the run is of refresh N at the latest, N + 1 may
    // have begun before the message came, so N + 2 at the latest.
    std::string shown;
    ASSERT_TRUE(synctest::waitFor([&] {
        shown = synctest::readFile(report);
        return synctest::forecastColumns(shown) == expected;
    })) << shown;
    EXPECT_LE(synctest::refreshOf(shown), afterRun + 2) << shown;
    EXPECT_FALSE(contains(shown, "ActiveSync to get")) << shown;
    shell.kill(SIGTERM);
    EXPECT_EQ(shell.wait(), 0);
}

TEST_F(DesktopSync, ADeviceThatFailsTheWriteGetsTheContentAgainNextTime) {
    ASSERT_FALSE(m_content.base().empty());
    makeDevice(m_device.path(), false);  // the program never made its stores: the device refuses
    ASSERT_EQ(sync("register").exitCode, 0);
    const SystemTime old = SystemTime::civil(2026, 11, 1, 8, 30);
    setDesktopLastUpdate(m_desktop.path(), old);
    const auto oldBytes = old.toBytes();

    const ProcessResult refused = sync("run");
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.out, "item forecast: not written on the device; ReportStatus 16"))
        << refused.out;
    EXPECT_TRUE(contains(refused.out, "item rates: not written on the device; ReportStatus 16"))
        << refused.out;
    EXPECT_EQ(desktopLastUpdate(m_desktop.path()), std::vector<uint8_t>(oldBytes.begin(), oldBytes.end()));

    makeDevice(m_device.path(), true);
    const ProcessResult again = sync("run");
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "done: 2 delivered, 0 not written")) << again.out;
    EXPECT_EQ(usdRate(m_device.path()), static_cast<double>(1.2345f));
    EXPECT_NE(desktopLastUpdate(m_desktop.path()), std::vector<uint8_t>(oldBytes.begin(), oldBytes.end()));
}

TEST_F(DesktopSync, TheProvidersMessagesReachStandardErrorWithoutADisplay) {
    ASSERT_FALSE(m_content.base().empty());
    makeDevice(m_device.path(), true);
    ASSERT_EQ(sync("register").exitCode, 0);
    // The ProgID names a class of which the library knows nothing.
    auto hive = RegistryHive::open(m_desktop.path() / "registry.db", nullptr);
    RegKey key;
    const std::u16string other = u"{00000000-1111-2222-3333-444444444444}";
    ASSERT_EQ(hive->createKey(RegRoot::ClassesRoot, u"TPDesktop.ActiveSyncEg\\CLSID", &key), RegStatus::Ok);
    key.setString(u"", other);
    ASSERT_EQ(hive->createKey(RegRoot::ClassesRoot, u"CLSID\\" + other + u"\\InprocServer32", &key),
              RegStatus::Ok);
    key.setString(u"", text::fromUtf8(testing::builtProgram("lib/tripora/libTPDesktop.so").string()));

    const ProcessResult run = sync("run");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(contains(run.err, "TPDesktop: Not our clsid\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "made no store (0x80040111)")) << run.err;
}

// A connection shows no window, so it loads no Qt: the provider's interface module (and
// Qt with it) comes in only for what shows one, here the options command, which without a
// display tells so. A connection loads the device provider once for all its objects. The
// dynamic loader's own account of the files it loads shows it.
TEST_F(DesktopSync, WhatAConnectionAndTheOptionsCommandLoad) {
    ASSERT_FALSE(m_content.base().empty());
    makeDevice(m_device.path(), true);
    ASSERT_EQ(sync("register").exitCode, 0);
    const std::vector<std::string> env{"LD_DEBUG=files", "QT_QPA_PLATFORM=offscreen"};

    const ProcessResult run = sync("run", env);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "done: 2 delivered, 0 not written")) << run.out;
    EXPECT_TRUE(contains(run.err, "libTPDesktop.so")) << "the loader's account is missing";
    EXPECT_FALSE(contains(run.err, "libTPDesktopUI.so"));
    EXPECT_FALSE(contains(run.err, "libQt6"));
    // The device provider is loaded once for the connection's two objects.
    size_t loads = 0;
    for (size_t at = run.err.find("calling init: "); at != std::string::npos;
         at = run.err.find("calling init: ", at + 1)) {
        const size_t end = run.err.find('\n', at);
        loads += run.err.compare(end - 14, 14, "libTPDevice.so") == 0;
    }
    EXPECT_EQ(loads, 1u);

    const ProcessResult options = sync("options", env);
    EXPECT_EQ(options.exitCode, 1) << options.out << options.err;
    EXPECT_TRUE(contains(options.out, "not saved")) << options.out;
    EXPECT_TRUE(contains(options.err, "libTPDesktopUI.so"));
    EXPECT_TRUE(contains(options.err, "libQt6Widgets.so"));
    EXPECT_TRUE(contains(options.err, "TPDesktop: There is no display to show the settings dialog on.\n"));
}

}  // namespace
}  // namespace tripora
