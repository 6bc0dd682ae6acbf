// The Today screen of tripora-shell with the real Today item, in this process and as the
// real shell process that other processes' updates reach.
#include "hosts/shell/TodayScreen.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "shared/testing/NewYorkDevice.h"

namespace tripora::shell {
namespace {

using tripora::testing::builtProgram;
using tripora::testing::ChildProcess;
using tripora::testing::runProcess;

constexpr int64_t kFridayNoonUtc = tripora::testing::kNewYorkFridayNoonUtc;  // 07:00 in New York
constexpr const char* kPinned = tripora::testing::kNewYorkPinnedTime;

// The widgets' application for a screen in the test's own process (without a display).
struct InProcessScreen {
    bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");  // before the application
    int argc = 1;
    char name[11] = "shell_test";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// A seeded New York device; its forecasts are not dated yet.
class TodayScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tripora::testing::seedNewYorkDevice(device.path(), clock), ""); }

    static bool waitFor(const std::function<bool()>& condition) {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < until;) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int refreshOf(const std::string& report) {
        return report.rfind("refresh ", 0) == 0 ? std::stoi(report.substr(8)) : -1;
    }
    std::string deviceTool(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), {builtProgram("tools/device/tripora-device").string(), "--device",
                                   device.path().string()});
        env.push_back(kPinned);
        const auto r = runProcess(args, env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    tripora::testing::ScopedDevice device;
    tripora::testing::TempDir files;
    platform::DeviceClock clock{device.path(),
                                std::make_shared<platform::FixedUtcSource>(kFridayNoonUtc * 1000)};
};

TEST_F(TodayScreenTest, TheScreenStacksItsItemsBelowTheDateLine) {
    const InProcessScreen app;
    TodayScreen screen(device.path(), clock, nullptr, platform::kNoWindow);
    std::string error;
    EXPECT_FALSE(screen.addItem(files.path() / "none.so", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(screen.addItem(TRIPORA_TODAY_LIBRARY, &error)) << error;
    EXPECT_EQ(screen.size(), QSize(240, 320));
    screen.refreshItems();
    screen.refreshItems();
    const std::string report = screen.report();
    EXPECT_EQ(refreshOf(report), 2);
    EXPECT_NE(report.find("date " + screen.dateLine().toStdString() + "\n"), std::string::npos);
    EXPECT_NE(screen.dateLine().indexOf("2027"), -1);
    EXPECT_NE(report.find("New York NY"), std::string::npos) << report;
    EXPECT_NE(report.find("ActiveSync to get"), std::string::npos) << report;  // no dated forecast yet
    // The item's height is its own, and it is drawn below the date line.
    const auto at = report.find("item 0 height ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoi(report.substr(at + 14)), 40);
}

TEST_F(TodayScreenTest, ATapOnTheItemStartsTheProgramBesideTheItemsLibrary) {
    // The item's library in a folder of its own with a program that says it started.
    const auto folder = files.path() / "programs";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(TRIPORA_TODAY_LIBRARY, folder / "libTPToday.so");
    const auto started = folder / "started";
    std::ofstream(folder / "tripora")
        << "#!/bin/sh\necho \"$TRIPORA_DEVICE\" > \"" << started.string() << ".tmp\"\nmv \""
        << started.string() << ".tmp\" \"" << started.string() << "\"\n";
    std::filesystem::permissions(folder / "tripora", std::filesystem::perms::owner_all);

    const InProcessScreen app;
    TodayScreen screen(device.path(), clock, nullptr, platform::kNoWindow);
    std::string error;
    ASSERT_TRUE(screen.addItem(folder / "libTPToday.so", &error)) << error;
    screen.refreshItems();
    screen.refreshItems();
    screen.show();
    // The item lies below the date line.
    QTest::mouseClick(&screen, Qt::LeftButton, {}, QPoint(120, 60));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(started); }));
    EXPECT_EQ(read(started), device.path().string() + "\n");
}

TEST_F(TodayScreenTest, AScreenshotNeedsNoDisplay) {
    const auto picture = files.path() / "today.png";
    const auto r =
        runProcess({builtProgram("hosts/shell/tripora-shell").string(), "--device", device.path().string(),
                    "--item", TRIPORA_TODAY_LIBRARY, "--screenshot", picture.string()},
                   {kPinned, "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(480, 640));  // the 240 x 320 screen at zoom 2
    // Not one colour: the date line and the item are drawn.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
    }
    EXPECT_GT(dark, 500);
}

TEST_F(TodayScreenTest, ARunningShellShowsEveryNewForecastWithinOneRefresh) {
    tripora::testing::LocalHttpServer server;
    server.server().Get("/content/tripora/weather/norvane.fcs", [](const httplib::Request&,
                                                                   httplib::Response& res) {
        res.set_content(
            "header\nUSNY0996|FRI|77|55|3201|SAT|78|56|3201|SUN|79|57|3201|MON|80|58|3201|TUE|81|59|3201|\n",
            "text/plain");
    });
    server.start();

    const auto report = files.path() / "today.txt";
    ChildProcess shell({builtProgram("hosts/shell/tripora-shell").string(), "--device",
                        device.path().string(), "--item", TRIPORA_TODAY_LIBRARY, "--report", report.string()},
                       {kPinned, "QT_QPA_PLATFORM=offscreen"});
    std::string line;
    ASSERT_TRUE(shell.readLine(&line));
    EXPECT_NE(line.find("with 1 Today item"), std::string::npos) << line;
    ASSERT_TRUE(waitFor([&] { return read(report).find("ActiveSync to get") != std::string::npos; }))
        << read(report);

    // A feed applied by another process: the item is told and shows it at the next refresh.
    const auto feed = files.path() / "norvane.fcs";
    std::ofstream(feed)
        << "header\nUSNY0996|FRI|41|30|300|SAT|42|31|1900|SUN|43|32|3000|MON|44|33|400|TUE|45|34|"
           "600|\n";
    EXPECT_EQ(deviceTool({"apply-feed", feed.string()}),
              "records refreshed 1\nlines for unknown cities 0\nlines not applied 0\n");
    // The report read now is of refresh N at the latest; N + 1 may have begun before the
    // message came, so the first refresh to begin after it is N + 2 at the latest.
    const int afterApply = refreshOf(read(report));
    std::string shown;
    ASSERT_TRUE(waitFor([&] {
        shown = read(report);
        return shown.find("41..30") != std::string::npos;
    })) << shown;
    EXPECT_LE(refreshOf(shown), afterApply + 2) << shown;
    for (const char* text :
         {"Fri", "Sat", "Sun", "42..31", "43..32", "picture 156", "picture 152", "picture 150"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " in\n" << shown;

    // The program's own forecast update from the content server does the same.
    deviceTool({"update", "forecast"}, {"TRIPORA_CONTENT_BASE=" + server.base()});
    const int afterUpdate = refreshOf(read(report));
    ASSERT_TRUE(waitFor([&] {
        shown = read(report);
        return shown.find("77..55") != std::string::npos;
    })) << shown;
    EXPECT_LE(refreshOf(shown), afterUpdate + 2) << shown;
    EXPECT_EQ(shown.find("41..30"), std::string::npos);

    shell.kill(SIGTERM);
    EXPECT_EQ(shell.wait(), 0);
}

}  // namespace
}  // namespace tripora::shell
