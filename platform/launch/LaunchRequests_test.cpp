#include "platform/launch/LaunchRequests.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/Civil.h"

namespace tripora::platform {
namespace {

constexpr int64_t kDay = 86400;
const int64_t kJan15 = daysFromCivil(2027, 1, 15) * kDay;

class LaunchRequestsTest : public ::testing::Test {
protected:
    tripora::testing::ScopedDevice device;
    LaunchRequests requests = LaunchRequests::forDevice();
};

TEST_F(LaunchRequestsTest, OneRequestPerProgramThatANewTimeReplacesAndNoTimeClears) {
    ASSERT_TRUE(requests.usable());
    EXPECT_TRUE(requests.pending().empty());
    EXPECT_TRUE(requests.runAppAtTime(u"/opt/a/tripora", kJan15 + 7 * 3600));
    EXPECT_TRUE(requests.runAppAtTime(u"/opt/b/tripora", kJan15 + 9 * 3600 + 30 * 60 + 15));
    EXPECT_TRUE(requests.runAppAtTime(u"/opt/a/tripora", kJan15 + 8 * 3600));
    EXPECT_EQ(requests.pending(),
              (std::vector<LaunchRequest>{{u"/opt/a/tripora", kJan15 + 8 * 3600},
                                          {u"/opt/b/tripora", kJan15 + 9 * 3600 + 30 * 60 + 15}}));
    // Another process of the device sees the same requests.
    EXPECT_EQ(LaunchRequests::forDevice().find(u"/opt/b/tripora")->localInstant,
              kJan15 + 9 * 3600 + 30 * 60 + 15);
    EXPECT_TRUE(requests.runAppAtTime(u"/opt/a/tripora", std::nullopt));
    EXPECT_FALSE(requests.runAppAtTime(u"/opt/a/tripora", std::nullopt));
    EXPECT_EQ(requests.pending().size(), 1u);
    EXPECT_FALSE(requests.find(u"/opt/a/tripora"));
}

TEST_F(LaunchRequestsTest, ARequestIsDueFromItsInstantOnAndIsTakenOnce) {
    const LaunchRequest r{u"/opt/a/tripora", kJan15 + 7 * 3600};
    ASSERT_TRUE(requests.runAppAtTime(r.program, r.localInstant));
    const struct {
        int64_t now;
        size_t due;
    } cases[] = {{r.localInstant - 1, 0}, {r.localInstant, 1}, {r.localInstant + kDay, 1}};
    for (const auto& c : cases) EXPECT_EQ(requests.due(c.now).size(), c.due) << c.now - r.localInstant;

    // A request that was re-planned since it was read is not taken.
    EXPECT_FALSE(requests.take({r.program, r.localInstant + 60}));
    EXPECT_TRUE(requests.take(r));
    EXPECT_FALSE(LaunchRequests::forDevice().take(r));
    EXPECT_TRUE(requests.due(r.localInstant + kDay).empty());
}

TEST_F(LaunchRequestsTest, ADamagedEntryIsSkippedWithAMessageAndTheOthersStay) {
    ASSERT_TRUE(requests.runAppAtTime(u"/opt/good/tripora", kJan15));
    auto hive = RegistryHive::device();
    RegKey key;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, kLaunchKey, &key), RegStatus::Ok);
    std::vector<uint8_t> badMonth(16, 0);
    badMonth[0] = 0xEB;  // 2027
    badMonth[1] = 0x07;
    badMonth[2] = 13;  // month 13
    badMonth[6] = 1;
    ASSERT_EQ(key.setBinary(u"/opt/month13", badMonth), RegStatus::Ok);
    ASSERT_EQ(key.setBinary(u"/opt/short", {1, 2, 3}), RegStatus::Ok);
    ASSERT_EQ(key.setDword(u"/opt/number", 7), RegStatus::Ok);

    std::ostringstream warnings;
    const auto pending = requests.pending(&warnings);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].program, u"/opt/good/tripora");
    for (const char* name : {"/opt/month13", "/opt/short", "/opt/number"}) {
        EXPECT_NE(warnings.str().find(name), std::string::npos) << warnings.str();
    }
    EXPECT_FALSE(requests.find(u"/opt/short"));
}

}  // namespace
}  // namespace tripora::platform
