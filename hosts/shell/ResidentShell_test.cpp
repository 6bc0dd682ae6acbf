#include "hosts/shell/ResidentShell.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/device/DeviceDirectory.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/Civil.h"
#include "platform/windows/WindowBus.h"
#include "shared/Messages.h"

namespace tripora::shell {
namespace {

using tripora::testing::builtProgram;
using tripora::testing::ChildProcess;

constexpr int64_t kPinnedUtcMs = 1800014400000;  // 2027-01-15T12:00:00Z, as TRIPORA_FAKE_TIME below

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ResidentShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        hive = platform::RegistryHive::device(&error);
        ASSERT_TRUE(hive) << error;
        platform::RegKey key;
        // The home city is known (no first-start question) and the alarm is on.
        ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine,
                                  u"Software\\Norvane\\Tripora\\Clocks\\City", &key),
                  platform::RegStatus::Ok);
        key.setDword(u"City1", 1);
        ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine,
                                  u"Software\\Norvane\\Tripora\\Clocks\\Alarm", &key),
                  platform::RegStatus::Ok);
        key.setDword(u"Alarm_State", 1);
        key.setString(u"Alarm_Message", u"Boarding");
        ASSERT_TRUE(clock.setZoneIndex(35));
        ASSERT_TRUE(clock.setLocalTime(platform::daysFromCivil(2027, 1, 15) * 86400 + 7 * 3600));
        setenv("TRIPORA_FAKE_TIME", "2027-01-15T12:00:00Z", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override {
        // The programs the shell started end with the test.
        for (const auto& w : bus->topLevelWindows()) {
            if (w.pid > 0 && w.pid != getpid()) ::kill(w.pid, SIGKILL);
        }
        unsetenv("TRIPORA_FAKE_TIME");
    }
    std::vector<std::string> env() const {
        return {"QT_QPA_PLATFORM=offscreen", "TRIPORA_FAKE_TIME=2027-01-15T12:00:00Z"};
    }
    bool waitFor(const std::function<bool()>& condition) {
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < until;) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::optional<platform::WindowInfo> alarmWindow() const {
        for (const auto& w : bus->topLevelWindows())
            if (w.className == "TriporaAlarm") return w;
        return std::nullopt;
    }
    std::optional<platform::LaunchRequest> request() const { return requests.find(widen(program)); }
    void advance(int64_t seconds) { ASSERT_TRUE(clock.setLocalTime(clock.localSeconds() + seconds)); }

    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::RegistryHive> hive;
    platform::DeviceClock clock{device.path(), std::make_shared<platform::FixedUtcSource>(kPinnedUtcMs)};
    platform::LaunchRequests requests = platform::LaunchRequests::forDevice();
    std::shared_ptr<platform::WindowBus> bus = platform::WindowBus::forDevice(device.path());
    std::string program = std::filesystem::canonical(builtProgram("app/tripora")).string();
};

TEST_F(ResidentShellTest, TheShellStartsTheProgramWhenItsAlarmFallsDueAndSnoozeComesBackThroughIt) {
    ChildProcess shell(
        {builtProgram("hosts/shell/tripora-shell").string(), "--device", device.path().string()}, env());
    std::string line;
    ASSERT_TRUE(shell.readLine(&line));
    EXPECT_NE(line.find("running on"), std::string::npos) << line;

    const int64_t due = clock.localSeconds() + 60;
    ASSERT_TRUE(requests.runAppAtTime(widen(program), due));
    advance(60);
    ASSERT_TRUE(shell.readLine(&line));
    EXPECT_EQ(line, "started " + program + " AppRunAtTime");
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
    EXPECT_FALSE(request());

    // Snooze: the program asks again for 300 s after the tap; whoever of the two comes
    // first carries it out, and the alarm rings once more.
    ASSERT_EQ(bus->send(alarmWindow()->id, kMsgCommand, 203, 0), 1);
    ASSERT_TRUE(waitFor([&] { return request().has_value() && !alarmWindow(); }));
    EXPECT_EQ(request()->localInstant, due + 300);
    advance(300);
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
    EXPECT_FALSE(request());
    int alarms = 0;
    for (const auto& w : bus->topLevelWindows()) alarms += w.className == "TriporaAlarm";
    EXPECT_EQ(alarms, 1);

    shell.kill(SIGTERM);
    EXPECT_EQ(shell.wait(), 0);
}

// Reads the child's lines until one is `wanted`; false when the output ends or stalls first.
bool readUntil(ChildProcess& child, const std::string& wanted) {
    std::string line;
    while (child.readLine(&line))
        if (line == wanted) return true;
    return false;
}

TEST_F(ResidentShellTest, ARunningProgramLeavesItsAlarmToARunningShellAndTakesOverWhenTheShellDies) {
    ChildProcess shell(
        {builtProgram("hosts/shell/tripora-shell").string(), "--device", device.path().string()}, env());
    std::string line;
    ASSERT_TRUE(shell.readLine(&line));
    // The shell is there (it holds its lock) but looks at nothing until it is let go on.
    ASSERT_TRUE(shell.stop());
    const int64_t due = clock.localSeconds() + 60;
    ASSERT_TRUE(requests.runAppAtTime(widen(program), due));
    advance(60);

    // The program's first look finds the shell and leaves the due alarm to it.
    ChildProcess app({program, "--device", device.path().string()}, env());
    ASSERT_TRUE(readUntil(app, "tripora: the resident shell carries out timed starts"));
    EXPECT_TRUE(request().has_value());
    EXPECT_FALSE(alarmWindow().has_value());

    // The shell takes it and starts the program, which hands it to the running copy: one alarm.
    shell.kill(SIGCONT);
    ASSERT_TRUE(shell.readLine(&line));
    EXPECT_EQ(line, "started " + program + " AppRunAtTime");
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
    EXPECT_FALSE(request().has_value());
    int alarms = 0, frames = 0;
    for (const auto& w : bus->topLevelWindows()) {
        alarms += w.className == "TriporaAlarm";
        frames += w.className == "TriporaFrame";
    }
    EXPECT_EQ(alarms, 1);
    EXPECT_EQ(frames, 1);
    // Snooze asks for the alarm again 300 s after the tap.
    ASSERT_EQ(bus->send(alarmWindow()->id, kMsgCommand, 203, 0), 1);
    ASSERT_TRUE(waitFor([&] { return request().has_value() && !alarmWindow(); }));

    // The shell dies without a word; the program sees its lock gone and carries out the
    // snoozed alarm itself.
    shell.kill(SIGKILL);
    shell.wait();
    ASSERT_TRUE(readUntil(app, "tripora: carrying out timed starts itself"));
    advance(300);
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value() && !request(); }));
    alarms = 0;
    for (const auto& w : bus->topLevelWindows()) alarms += w.className == "TriporaAlarm";
    EXPECT_EQ(alarms, 1);
}

TEST_F(ResidentShellTest, ADueAlarmIsStartedOnceAndADamagedRequestIsNamedAndSkipped) {
    platform::RegKey key;
    ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine, platform::kLaunchKey, &key),
              platform::RegStatus::Ok);
    ASSERT_EQ(key.setBinary(u"/opt/broken/tripora", {0xFF, 0xFF, 0xFF}), platform::RegStatus::Ok);
    // Due an hour ago, while nothing ran.
    ASSERT_TRUE(requests.runAppAtTime(widen(program), clock.localSeconds() - 3600));

    std::ostringstream out, err;
    ResidentShell shell(device.path(), clock, ResidentShell::processStarter(device.path()), out, err);
    EXPECT_EQ(shell.carryOutDue(), 1);
    EXPECT_NE(err.str().find("/opt/broken/tripora"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "started " + program + " AppRunAtTime\n");
    ASSERT_TRUE(waitFor([&] { return alarmWindow().has_value(); }));
    // Carried out once: the next look starts nothing, and the damaged entry stays skipped.
    EXPECT_EQ(shell.carryOutDue(), 0);
    EXPECT_EQ(requests.pending().size(), 0u);
}

}  // namespace
}  // namespace tripora::shell
