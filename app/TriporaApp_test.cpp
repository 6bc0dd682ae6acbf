// The program as a whole: options, and real processes starting on one device.
#include "app/TriporaApp.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <algorithm>
#include <sstream>

#include <QGuiApplication>
#include <QImage>

#include "app/cities/AlarmSound.h"
#include "app/map/MapPictures.h"
#include "app/resources/Resources.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/registry/Registry.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/testing/VirtualDisplay.h"
#include "platform/time/Civil.h"
#include "platform/time/DeviceClock.h"
#include "platform/windows/WindowBus.h"
#include "shared/Messages.h"

namespace tripora {
namespace {

using Clock = std::chrono::steady_clock;
using tripora::testing::builtProgram;
using tripora::testing::ChildProcess;
using tripora::testing::runProcess;

TEST(StartOptions, TheZoomThatFitsTheScreen) {
    const struct {
        int requested, width, height, fit;
    } cases[] = {
        {4, 1024, 768, 2},    // 960 x 1280 would leave the tab strip out of reach
        {2, 1024, 768, 2},    //
        {3, 1280, 1024, 3},   // 960 high and a title bar
        {3, 1280, 990, 2},    // not with the title bar
        {4, 3840, 2160, 4},   //
        {4, 1920, 1080, 3},   //
        {2, 800, 600, 1},     //
        {3, 200, 200, 1},     // nothing fits: the smallest
        {1, 1024, 768, 1},    //
        {4, 959, 2000, 3},    // the width counts too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittingZoom(c.requested, c.width, c.height), c.fit)
            << c.requested << " on " << c.width << " x " << c.height;
    }
}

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

// The Map tab's pictures at 12:00 and 18:00 UTC (the program's fake time, 15 January):
// each map pixel is the day or the night picture's, and the Sahara (10 E, 25 N) is lit at
// noon and dark six hours on, the Pacific at 150 W on the equator the other way round.
void expectNightWhereItIs(const QImage& noon, const QImage& evening) {
    const QImage day = mapDayPicture(), night = mapNightPicture();
    // Where the map sits in the window: the row offset at which the picture fits.
    int top = -1;
    for (int y0 = 0; y0 + 140 <= noon.height() && top < 0; ++y0) {
        int fits = 0;
        for (int y = 0; y < 140; y += 7) {
            for (int x = 0; x < 240; x += 5) {
                const QRgb p = noon.pixel(x, y0 + y);
                fits += p == day.pixel(x, y) || p == night.pixel(x, y);
            }
        }
        if (fits > 20 * 48 * 9 / 10) top = y0;
    }
    ASSERT_GE(top, 0) << "no map in the picture";
    const QPoint sahara(mapColumnOf(10), mapRowOf(25)), pacific(mapColumnOf(-150), mapRowOf(0));
    EXPECT_EQ(noon.pixel(sahara.x(), top + sahara.y()), day.pixel(sahara));
    EXPECT_EQ(noon.pixel(pacific.x(), top + pacific.y()), night.pixel(pacific));
    EXPECT_EQ(evening.pixel(sahara.x(), top + sahara.y()), night.pixel(sahara));
    EXPECT_EQ(evening.pixel(pacific.x(), top + pacific.y()), day.pixel(pacific));
}

// The pictures of `make run` at a zoom: the screen at that size, with the tab strip whole
// (its last row is the screen's last row, drawn in the buttons' border colour).
TEST_F(StartUpTest, ScreenshotsAtEveryZoomShowTheWholeTabStrip) {
    for (const int zoom : {1, 2, 3}) {
        const tripora::testing::TempDir shots;
        const auto r = runProcess(start({"--zoom", std::to_string(zoom), "--screenshots", shots.path().string()}), env());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const char* name : {"tab-0-clocks.png", "tab-3-measurements.png", "tab-6-packing.png",
                                 "tab-1-map-now.png", "tab-1-map-6-hours-later.png"}) {
            const QImage shot(QString::fromStdString((shots.path() / name).string()));
            ASSERT_EQ(shot.size(), QSize(240 * zoom, 320 * zoom)) << name << " at " << zoom;
            // Button 1 (the map): its left border, half-way down, and its bottom border.
            const QRgb border = shot.pixel(34 * zoom, (295 + 12) * zoom);
            EXPECT_NE(border, qRgb(255, 255, 255));
            for (int x = 40 * zoom; x < 62 * zoom; x += zoom) {
                EXPECT_EQ(shot.pixel(x, 320 * zoom - 1), border) << name << " at " << zoom << ", x " << x;
                EXPECT_EQ(shot.pixel(x, 295 * zoom), border) << name << " at " << zoom << ", x " << x;
            }
        }
        EXPECT_TRUE(std::filesystem::exists(shots.path() / "help.png"));
        // Six hours on, the night side of the map has moved.
        const QImage now(QString::fromStdString((shots.path() / "tab-1-map-now.png").string()));
        const QImage later(QString::fromStdString((shots.path() / "tab-1-map-6-hours-later.png").string()));
        EXPECT_NE(now.copy(0, 30 * zoom, 240 * zoom, 100 * zoom), later.copy(0, 30 * zoom, 240 * zoom, 100 * zoom));
        if (zoom == 1) expectNightWhereItIs(now, later);
        // The alarm's dialog and bubble, pictured whole; looking changed no setting.
        EXPECT_FALSE(QImage(QString::fromStdString((shots.path() / "alarm-settings.png").string())).isNull());
        const QImage bubble(QString::fromStdString((shots.path() / "alarm-bubble.png").string()));
        ASSERT_FALSE(bubble.isNull());
        EXPECT_EQ(bubble.pixel(0, 0), qRgb(200, 0, 0));  // the emphasised border
    }
    // Nothing was set by the pictures: no timed start, the alarm not on.
    const std::string tool = builtProgram("tools/device/tripora-device").string();
    EXPECT_EQ(runProcess({tool, "--device", device.path().string(), "launches"}).out, "");
    const auto state = runProcess({tool, "--device", device.path().string(), "reg", "list",
                                   "Software\\Norvane\\Tripora\\Clocks\\Alarm"});
    EXPECT_EQ(state.out.find("Alarm_State\tdword\t1"), std::string::npos) << state.out;
}

// On a real screen too small for the zoom asked for, the program takes the largest zoom
// that fits and says so.
TEST_F(StartUpTest, AZoomTooLargeForTheScreenIsClamped) {
    tripora::testing::VirtualDisplay display(1024, 768);
    ASSERT_TRUE(display.started());
    const std::vector<std::string> onScreen = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(),
                                               "TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z"};
    const struct {
        int zoom;
        int shown;
        const char* said;
    } cases[] = {{4, 2, "tripora: --zoom 4 does not fit the screen (1024 x 768); using --zoom 2\n"},
                 {3, 2, "using --zoom 2\n"},
                 {2, 2, ""},
                 {1, 1, ""}};
    for (const auto& c : cases) {
        const tripora::testing::TempDir shots;
        const auto r =
            runProcess(start({"--zoom", std::to_string(c.zoom), "--screenshots", shots.path().string()}), onScreen);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const QImage shot(QString::fromStdString((shots.path() / "tab-0-clocks.png").string()));
        EXPECT_EQ(shot.size(), QSize(240 * c.shown, 320 * c.shown)) << c.zoom;
        if (*c.said) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find("does not fit"), std::string::npos) << r.err;
        }
    }
}

// A top-level window on an X server, as xwininfo reports it.
struct XWindow {
    std::string id, name;
    int width = 0, height = 0;
    bool viewable = false;
};

std::vector<XWindow> topLevelXWindows(const std::string& display) {
    std::vector<XWindow> windows;
    const auto tree = runProcess({"/usr/bin/xwininfo", "-display", display, "-root", "-children"});
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("0x");
        const auto quote = line.find('"');
        if (at == std::string::npos || quote == std::string::npos) continue;
        XWindow w;
        w.id = line.substr(at, line.find(' ', at) - at);
        w.name = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
        const auto info = runProcess({"/usr/bin/xwininfo", "-display", display, "-id", w.id});
        const auto number = [&](const std::string& label) {
            const auto p = info.out.find(label);
            return p == std::string::npos ? 0 : std::atoi(info.out.c_str() + p + label.size());
        };
        w.width = number("Width: ");
        w.height = number("Height: ");
        w.viewable = info.out.find("Map State: IsViewable") != std::string::npos;
        windows.push_back(w);
    }
    return windows;
}

// A second start while the first start still asks for the home city: the question stays
// in front, no half-built frame appears, and the alarm it launched waits for the frame.
TEST_F(StartUpTest, ASecondStartWhileTheFirstAsksForTheHomeCityLeavesNoHalfBuiltFrame) {
    tripora::testing::VirtualDisplay display(1024, 768);
    ASSERT_TRUE(display.started());
    const tripora::testing::TempDir fresh;  // a first start: no home city yet
    const auto freshBus = platform::WindowBus::forDevice(fresh.path());
    const std::vector<std::string> onScreen = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(),
                                               "TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z"};
    const std::vector<std::string> args = {program, "--device", fresh.path().string(), "--zoom", "2"};
    const auto isFrame = [](const XWindow& w) { return w.viewable && w.width == 480 && w.height == 640; };
    const auto questionShown = [&] {
        for (const auto& w : topLevelXWindows(display.name())) {
            if (w.viewable && w.name == "Tripora" && !(w.width == 480 && w.height == 640)) return true;
        }
        return false;
    };
    const auto frameOnBus = [&]() -> platform::WindowId {
        for (const auto& w : freshBus->topLevelWindows()) {
            if (w.className == "TriporaFrame") return w.id;
        }
        return 0;
    };
    ChildProcess first(args, onScreen);
    ASSERT_TRUE(waitFor([&] { return frameOnBus() != 0 && questionShown(); })) << "the question never showed";

    auto second = args;
    second.push_back("AppRunAtTime");
    EXPECT_EQ(runProcess(second, onScreen).exitCode, 255);
    // The messages the second start posted have been handled once one sent after them
    // is answered.
    ASSERT_TRUE(freshBus->send(frameOnBus(), kMsgAfterSyncLaunch, 0, 0).has_value());

    const auto windows = topLevelXWindows(display.name());
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), isFrame)) << "a half-built frame shows";
    EXPECT_TRUE(questionShown());
    int alarms = 0;
    for (const auto& w : freshBus->topLevelWindows()) alarms += w.className == "TriporaAlarm";
    EXPECT_EQ(alarms, 0);
    first.kill(SIGTERM);
    first.wait();
}

// Libraries that only fetching, sounding an alarm and reading picture files need: they
// are loaded on the first fetch, the first sound and the first picture read, never on
// the way to the first frame.
const char* const kLoadedOnFirstUse[] = {"libcurl.so",  "libQt6Multimedia.so", "libQt6Network.so",
                                         "libpulse.so", "imageformats/",       "libjpeg.so"};

TEST_F(StartUpTest, TheFirstFrameLoadsNeitherTheNetworkNorTheAudioLibrariesNorPictureFormats) {
    auto environment = env();
    // The dynamic loader names every library it loads, the program's own and dlopen()'s.
    environment.push_back("LD_DEBUG=files");
    const auto r = runProcess(start({"--exit-after-first-paint"}), environment);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(r.out.find("first-paint-ns "), std::string::npos) << r.out;
    ASSERT_NE(r.err.find("file=libQt6Widgets.so"), std::string::npos) << "the loader's report is missing";
    std::istringstream report(r.err);
    for (std::string line; std::getline(report, line);) {
        const auto file = line.find("file=");
        if (file == std::string::npos) continue;
        for (const char* library : kLoadedOnFirstUse) {
            EXPECT_EQ(line.find(library, file), std::string::npos) << line;
        }
    }
}

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

TEST(SoundModuleTest, TheAudioLibrariesAreLoadedWithTheFirstSound) {
    // This test sits beside the program: it finds the sound module where the program does.
    int argc = 1;
    char name[] = "app_test";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qputenv("TRIPORA_SOUNDS", TRIPORA_SOURCE_DIR "/app/resources/sounds");
    EXPECT_FALSE(mapped("libtripora-sound.so"));
    EXPECT_FALSE(mapped("libQt6Multimedia.so"));
    AlarmSound sound;
    sound.playLooped(2);
    EXPECT_TRUE(sound.looping());
    EXPECT_TRUE(sound.current().endsWith(QStringLiteral("/Alarm3.wav"))) << sound.current().toStdString();
    EXPECT_TRUE(mapped("libtripora-sound.so"));
    EXPECT_TRUE(mapped("libQt6Multimedia.so"));
    sound.stop();
    EXPECT_FALSE(sound.looping());
    qunsetenv("TRIPORA_SOUNDS");
}

TEST_F(StartUpTest, AStartWithAppRunAtTimeFiresTheAlarmAtOnce) {
    ChildProcess first(start({"AppRunAtTime"}), env());
    ASSERT_TRUE(waitFor([&] { return windowsOf("TriporaAlarm") == 1; }));
}

// The program as it names itself: the path its timed starts are asked for.
std::u16string programPath(const std::string& program) {
    const auto p = std::filesystem::canonical(program).string();
    return std::u16string(p.begin(), p.end());
}

class AlarmLaunchTest : public StartUpTest {
protected:
    void SetUp() override {
        StartUpTest::SetUp();
        std::string error;
        hive = platform::RegistryHive::open(device.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        // The device stands at 07:00 in New York, pinned as the program's clock is.
        ASSERT_TRUE(clock.setZoneIndex(35));
        ASSERT_TRUE(clock.setLocalTime(jan15 + 7 * 3600));
        platform::RegKey key;
        ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Clocks\\Alarm", &key),
                  platform::RegStatus::Ok);
        key.setDword(u"Alarm_State", 1);
        key.setDword(u"Alarm_Sound_State", 1);
        key.setString(u"Alarm_Message", u"Taxi");
    }
    std::optional<platform::LaunchRequest> request() const { return requests().find(programPath(program)); }
    platform::LaunchRequests requests() const { return platform::LaunchRequests(hive); }
    // Moves the pinned device clock on, as time passing would.
    void advance(int64_t seconds) { ASSERT_TRUE(clock.setLocalTime(clock.localSeconds() + seconds)); }
    std::optional<platform::WindowInfo> alarmWindow() {
        for (const auto& w : bus->topLevelWindows())
            if (w.className == "TriporaAlarm") return w;
        return std::nullopt;
    }
    uint32_t alarmState() const {
        platform::RegKey key;
        hive->openKey(platform::RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Clocks\\Alarm", &key);
        uint8_t data[4] = {};
        uint32_t type = 0, size = 4;
        key.queryValue(u"Alarm_State", &type, data, &size);
        return data[0] | data[1] << 8;
    }

    const int64_t jan15 = platform::daysFromCivil(2027, 1, 15) * 86400;
    std::shared_ptr<platform::RegistryHive> hive;
    platform::DeviceClock clock{device.path(), std::make_shared<platform::FixedUtcSource>(1800014400000)};
};

TEST_F(AlarmLaunchTest, AnAlarmAMinuteAheadFiresInTheRunningProgramThenSnoozesAndIsDismissed) {
    ChildProcess tripora(start({}), env());
    ASSERT_TRUE(waitFor([&] { return windowsOf("TriporaFrame") == 1; }));
    const int64_t due = clock.localSeconds() + 60;
    ASSERT_TRUE(requests().runAppAtTime(programPath(program), due));
    advance(59);
    // A second before it is due, the request still waits.
    ASSERT_TRUE(waitFor([&] { return request().has_value(); }));
    EXPECT_FALSE(alarmWindow());
    advance(1);
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
    EXPECT_FALSE(request());  // carried out, once

    // Snooze, tapped 10 s later: the next start is 300 s after the tap.
    advance(10);
    ASSERT_EQ(bus->send(alarmWindow()->id, kMsgCommand, 203, 0), 1);
    ASSERT_TRUE(waitFor([&] { return request().has_value() && !alarmWindow(); }));
    EXPECT_EQ(request()->localInstant, due + 10 + 300);
    advance(299);
    ASSERT_TRUE(waitFor([&] { return request().has_value(); }));
    advance(1);
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
    EXPECT_EQ(alarmState(), 1u);

    ASSERT_EQ(bus->send(alarmWindow()->id, kMsgCommand, 202, 0), 1);
    ASSERT_TRUE(waitFor([&] { return !alarmWindow() && alarmState() == 0; }));
    EXPECT_FALSE(request());
}

TEST_F(AlarmLaunchTest, AnAlarmDueWhileNothingRanFiresOnceAtTheNextStart) {
    ASSERT_TRUE(requests().runAppAtTime(programPath(program), clock.localSeconds() - 3600));
    {
        ChildProcess tripora(start({}), env());
        ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
        EXPECT_FALSE(request());
    }
    ASSERT_TRUE(waitFor([&] { return windowsOf("TriporaFrame") == 0; }));
    // Taken by the first start, it is gone for the next.
    ChildProcess again(start({}), env());
    ASSERT_TRUE(waitFor([&] { return windowsOf("TriporaFrame") == 1; }));
    EXPECT_FALSE(request());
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
    tripora::testing::SmallFileSystem mountPoint("256k");
    if (mountPoint.refused()) GTEST_SKIP() << "this system does not let even root mount a file system: " << mountPoint.error();
    ASSERT_TRUE(mountPoint.mounted()) << mountPoint.error();
    const auto r = runProcess({program, "--device", (mountPoint.path() / "device").string()}, env());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stores cannot be written"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("full"), std::string::npos) << r.err;
}

TEST_F(StartUpTest, ADeviceOrRunFolderOpenToOthersIsRefusedWithTheRemedy) {
    for (const auto& open : {device.path(), device.path() / "run"}) {
        std::filesystem::create_directories(open);
        std::filesystem::permissions(open, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
        const auto r = runProcess(start({}), env());
        EXPECT_EQ(r.exitCode, 1) << open;
        EXPECT_NE(r.err.find("open to other users"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("chmod 700 " + open.string()), std::string::npos) << r.err;
        EXPECT_EQ(windowsOf("TriporaFrame"), 0);
        ASSERT_EQ(::chmod(open.c_str(), 0700), 0);
    }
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
    for (const char* name : {"tab-0-clocks.png", "help.png", "updating-forecast.png", "service-message.png",
                             "forecast.png", "tab-2-currency-amounts.png", "tab-2-currency-list.png",
                             "currency-update.png", "currency-edit.png", "currency-details.png"}) {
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
