#include "shared/NotifyTodayItem.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "platform/testing/TestSupport.h"
#include "platform/windows/test/WindowBusWorker.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"
#include "shared/Messages.h"

namespace tripora {
namespace {

using platform::WindowBus;
using platform::WindowId;
using platform::testworker::WindowBusWorkerProcess;
using tripora::testing::ScopedDevice;
namespace worker = platform::testworker;

int64_t refreshesOf(WindowBus& bus, WindowId window) {
    return bus.send(window, worker::kCountOf, kMsgTodayRefresh, 0).value_or(-1);
}

TEST(NotifyTodayItem, FollowsTheFirstWorkerTheFirstWorkerAndTheFirstTodayWindow) {
    const struct {
        const char* what;
        std::vector<std::string> windows;  // "PARENT:CLASS", parents numbered from 1
        size_t today;                      // the window that gets the message; 0 = none
    } rows[] = {
        {"the shell's layout", {"0:Worker", "1:Worker", "2:NorvaneTPToday"}, 3},
        {"other windows before each link",
         {"0:Other", "0:Worker", "2:Other", "2:Worker", "4:Other", "4:NorvaneTPToday", "4:NorvaneTPToday"},
         6},
        {"no top-level Worker", {"0:Other", "1:Worker", "2:NorvaneTPToday"}, 0},
        {"no inner Worker", {"0:Worker", "1:NorvaneTPToday"}, 0},
        {"no Today window", {"0:Worker", "1:Worker", "2:Other"}, 0},
        {"Today window one level too high", {"0:Worker", "1:Worker", "1:NorvaneTPToday"}, 0},
        {"top-level class in other case", {"0:worker", "1:Worker", "2:NorvaneTPToday"}, 0},
        {"inner class in other case", {"0:Worker", "1:WORKER", "2:NorvaneTPToday"}, 0},
        {"Today class in other case", {"0:Worker", "1:Worker", "2:NorvaneTpToday"}, 0},
        {"Today class with more after it", {"0:Worker", "1:Worker", "2:NorvaneTPTodayX"}, 0},
        {"only the first top-level Worker counts",
         {"0:Worker", "0:Worker", "2:Worker", "3:NorvaneTPToday"},
         0},
        {"only the first inner Worker counts", {"0:Worker", "1:Worker", "1:Worker", "3:NorvaneTPToday"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScopedDevice device;
        auto bus = WindowBus::forDevice(device.path());
        WindowBusWorkerProcess shell(device.path(), row.windows);
        ASSERT_TRUE(shell.ready());
        for (int call = 1; call <= 2; ++call) {
            EXPECT_EQ(notifyTodayItem(*bus, 7), row.today ? 1 : 0);
            for (size_t k = 1; k <= row.windows.size(); ++k) {
                EXPECT_EQ(refreshesOf(*bus, shell.window(k)), k == row.today ? call : 0) << "window " << k;
            }
        }
        if (row.today) {
            EXPECT_EQ(bus->send(shell.window(row.today), worker::kLastWparamOf, kMsgTodayRefresh, 0), 7);
        }
    }
}

TEST(NotifyTodayItem, FindsAChainThatSpansProcessesAndMissesItOnceALinkDied) {
    ScopedDevice device;
    auto bus = WindowBus::forDevice(device.path());
    auto workers = std::make_unique<WindowBusWorkerProcess>(device.path(),
                                                            std::vector<std::string>{"0:Worker", "1:Worker"});
    ASSERT_TRUE(workers->ready());
    WindowBusWorkerProcess item(device.path(),
                                {"#" + std::to_string(workers->window(2)) + ":NorvaneTPToday"});
    ASSERT_TRUE(item.ready());
    EXPECT_EQ(notifyTodayItem(*bus), 1);
    EXPECT_EQ(refreshesOf(*bus, item.window(1)), 1);
    EXPECT_EQ(bus->send(item.window(1), worker::kLastWparamOf, kMsgTodayRefresh, 0), 0);

    workers->process().kill(SIGKILL);
    workers->process().wait();
    EXPECT_EQ(notifyTodayItem(*bus), 0);
    EXPECT_EQ(refreshesOf(*bus, item.window(1)), 1);
}

TEST(NotifyTodayItem, ReturnsNothingFoundOnceTheItemsProcessWasKilled) {
    ScopedDevice device;
    WindowBusWorkerProcess shell(device.path(), {"0:Worker", "1:Worker", "2:NorvaneTPToday"});
    ASSERT_TRUE(shell.ready());
    // Without a bus: the one of this process's device directory.
    EXPECT_EQ(notifyTodayItem(), 1);
    shell.process().kill(SIGKILL);
    shell.process().wait();
    EXPECT_EQ(notifyTodayItem(), 0);
}

}  // namespace
}  // namespace tripora
