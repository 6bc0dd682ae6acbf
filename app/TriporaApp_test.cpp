// The program as a whole: options, and real processes starting on one device.
#include "app/TriporaApp.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include <QImage>

#include "app/resources/Resources.h"
#include "platform/registry/Registry.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/windows/WindowBus.h"

namespace tripora {
namespace {

using Clock = std::chrono::steady_clock;
using tripora::testing::builtProgram;
using tripora::testing::ChildProcess;
using tripora::testing::runProcess;

TEST(StartOptions, Parsing) {
    struct Case {
        std::vector<std::string> args;
        std::string device, commandLine, error;
        int zoom;
    } cases[] = {
        {{}, "", "", "", 2},
        {{"--device", "/d", "--zoom", "3", "AppRunAtTime"}, "/d", "AppRunAtTime", "", 3},
        {{"AppRunAfterSync"}, "", "AppRunAfterSync", "", 2},
        {{"apprunattime", "extra"}, "", "apprunattime extra", "", 2},
        {{"--zoom", "5"}, "", "", "--zoom takes 1, 2, 3 or 4, not '5'", 2},
        {{"--zoom"}, "", "", "--zoom needs a value", 2},
        {{"--frobnicate"}, "", "", "unknown option '--frobnicate'", 2},
    };
    for (const auto& c : cases) {
        const auto o = parseStartOptions(c.args);
        EXPECT_EQ(o.deviceDir, c.device);
        EXPECT_EQ(o.commandLine, c.commandLine);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.zoom, c.zoom);
    }
}

class StartUpTest : public ::testing::Test {
protected:
    std::vector<std::string> env() const { return {"QT_QPA_PLATFORM=offscreen", "TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z"}; }
    std::vector<std::string> start(std::vector<std::string> extra) const {
        std::vector<std::string> args = {program, "--device", device.path().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Top-level windows of a class on the device's window bus.
    int windowsOf(const std::string& className) {
        int n = 0;
        for (const auto& w : bus->topLevelWindows()) n += w.className == className;
        return n;
    }
    bool waitFor(const std::function<bool()>& condition) {
        for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void SetUp() override {
        // A device that knows its home city: no first-start question holds the tests up.
        std::string error;
        auto hive = platform::RegistryHive::open(device.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        platform::RegKey key;
        ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Clocks\\City", &key),
                  platform::RegStatus::Ok);
        key.setDword(u"City1", 1);
    }
    tripora::testing::TempDir device;
    std::string program = builtProgram("app/tripora").string();
    std::shared_ptr<platform::WindowBus> bus = platform::WindowBus::forDevice(device.path());
};

TEST_F(StartUpTest, ASecondStartHandsOverAndEnds) {
    ChildProcess first(start({}), env());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitFor([&] { return windowsOf("TriporaFrame") == 1; })) << "the first copy never showed its frame";
    EXPECT_EQ(windowsOf("TriporaAlarm"), 0);

    struct Case {
        const char* commandLine;
        int alarmsAfter;
    } cases[] = {{"", 0}, {"apprunattime", 0}, {"AppRunAfterSync", 0}, {"AppRunAtTime", 1}};
    for (const auto& c : cases) {
        const auto began = Clock::now();
        std::vector<std::string> extra;
        if (*c.commandLine) extra.push_back(c.commandLine);
        const auto second = runProcess(start(extra), env());
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
        EXPECT_EQ(second.exitCode, 255) << c.commandLine;  // -1
        EXPECT_GE(took, 900) << c.commandLine;
        EXPECT_LT(took, 30000) << c.commandLine;  // it ends: how fast is for the start-up benchmark
        if (c.alarmsAfter) {
            EXPECT_TRUE(waitFor([&] { return windowsOf("TriporaAlarm") == c.alarmsAfter; }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(windowsOf("TriporaAlarm"), c.alarmsAfter) << c.commandLine;
        EXPECT_EQ(windowsOf("TriporaFrame"), 1);  // still one program, one frame
    }
    first.kill(SIGTERM);
    first.wait();
}

TEST_F(StartUpTest, AStartWithAppRunAtTimeFiresTheAlarmAtOnce) {
    ChildProcess first(start({"AppRunAtTime"}), env());
    ASSERT_TRUE(waitFor([&] { return windowsOf("TriporaAlarm") == 1; }));
}

TEST_F(StartUpTest, AnUnusableDeviceIsAClearErrorNotACrash) {
    std::ofstream(device.path() / "file") << "x";
    const auto r = runProcess({program, "--device", (device.path() / "file" / "dev").string()}, env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("device directory cannot be used"), std::string::npos) << r.err;
    const auto bad = runProcess({program, "--zoom", "9"}, env());
    EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(StartUpTest, AFirstStartThatCannotSeedTheStoresSaysSo) {
    // A device on a small file system that the first start's seeding fills.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system; run as root to test a full disk";
    tripora::testing::TempDir mountPoint;
    ASSERT_EQ(mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=256k,mode=0700"), 0)
        << strerror(errno);
    struct Unmount {
        std::filesystem::path path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    const auto r = runProcess({program, "--device", (mountPoint.path() / "device").string()}, env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stores cannot be written"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("full"), std::string::npos) << r.err;
}

TEST_F(StartUpTest, ScreenshotsPictureAForecastUpdateAndACitysForecast) {
    // A content server with a forecast for every seeded city, made on the program's
    // Friday, 15 January 2027.
    std::string feed = "header\n";
    const std::string_view cities = *resources::longStringData(170);
    for (size_t start = 0; start < cities.size();) {
        size_t end = cities.find('\n', start);
        if (end == std::string_view::npos) end = cities.size();
        std::string_view line = cities.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t code = line.rfind('\t');
        if (code == std::string_view::npos || line.find('\0') != std::string_view::npos) continue;
        feed += std::string(line.substr(code + 1)) +
                "|FRI|41|30|300|SAT|42|31|4200|SUN|43|32|3200|MON|44|33|3100|TUE|45|34|600|\n";
    }
    tripora::testing::LocalHttpServer server;
    server.server().Get("/content/tripora/service/ppc/400/welcome.txt",
                        [](const httplib::Request&, httplib::Response& res) {
                            res.set_content("Welcome|to the pictures", "text/plain");
                        });
    server.server().Get(
        "/content/tripora/weather/norvane.fcs",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(feed, "text/plain"); });
    server.start();
    tripora::testing::TempDir shots;
    auto environment = env();
    environment.push_back("TRIPORA_CONTENT_BASE=" + server.base());
    const auto r = runProcess(start({"--screenshots", shots.path().string()}), environment);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* name :
         {"tab-0-clocks.png", "help.png", "updating-forecast.png", "service-message.png", "forecast.png"}) {
        EXPECT_NE(r.out.find(name), std::string::npos) << name << "\n" << r.out;
    }
    // Pictured at the program's zoom (2): the forecast dialog is 240 x 266.
    const QImage forecast(QString::fromStdString((shots.path() / "forecast.png").string()));
    EXPECT_EQ(forecast.size(), QSize(480, 532));
    const QImage waiting(QString::fromStdString((shots.path() / "updating-forecast.png").string()));
    EXPECT_FALSE(waiting.isNull());
    EXPECT_EQ(r.out.find("no forecast to picture"), std::string::npos) << r.out;
    // The dialogs of the update and the forecast are pictured once, under their own names.
    EXPECT_EQ(r.out.find("dialog-"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tripora
