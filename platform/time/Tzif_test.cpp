#include "platform/time/Tzif.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/testing/TestSupport.h"
#include "platform/time/TimeZoneService.h"

namespace tripora::platform {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PosixTzRule, ParsesAndPlacesTransitions) {
    struct Case {
        const char* text;
        int64_t year;
        std::vector<int64_t> utc;  // transitions in time order
        int32_t stdOffset, dstOffset;
    } cases[] = {
        // US Eastern 2027: 14 March 02:00 EST, 7 November 02:00 EDT.
        {"EST5EDT,M3.2.0,M11.1.0", 2027, {1805007600, 1825567200}, -18000, -14400},
        // Sydney 2027: standard from 4 April 03:00 AEDT, daylight from 3 October 02:00 AEST.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 2027, {1806768000, 1822492800}, 36000, 39600},
        // Israel: Friday before the last Sunday of March, at 26:00 (02:00 Friday + a day).
        {"IST-2IDT,M3.4.4/26,M10.5.0", 2027, {1806019200, 1824937200}, 7200, 10800},
        // Greenland: hours before midnight, negative times.
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 2027, {1806195600, 1824944400}, -7200, -3600},
        {"<+0330>-3:30", 2027, {}, 12600, 16200},
        {"<+0545>-5:45", 2027, {}, 20700, 24300},
        {"UTC0", 2027, {}, 0, 3600},
    };
    for (const auto& c : cases) {
        const auto rule = PosixTzRule::parse(c.text);
        ASSERT_TRUE(rule.has_value()) << c.text;
        std::vector<int64_t> got;
        for (const auto& t : rule->transitionsInYear(c.year)) got.push_back(t.utc);
        EXPECT_EQ(got, c.utc) << c.text;
        EXPECT_EQ(rule->standard().utcOffset, c.stdOffset) << c.text;
        if (rule->hasDaylight()) {
            EXPECT_EQ(rule->daylight().utcOffset, c.dstOffset) << c.text;
        }
    }
    for (const char* bad :
         {"", "E5", "EST", "EST5EDT,M3.2.0", "EST5EDT,M13.2.0,M11.1.0", "EST5EDT,M3.6.0,M11.1.0",
          "EST5EDT,M3.2.7,M11.1.0", "<+03", "EST200", "EST5EDT,J0,J365", "EST5 trailing",
          // offsets beyond any zone's (a zone table's bounds: -89999 to 93599 s)
          "<+99>-99", "<-99>99", "EST25", "EST5<+99>-99,M3.2.0,M11.1.0", "<+26>-26"}) {
        EXPECT_FALSE(PosixTzRule::parse(bad).has_value()) << bad;
    }
}

TEST(TzifZone, ReadsTheSystemDatabase) {
    const auto ny = TzifZone::load("/usr/share/zoneinfo/America/New_York");
    ASSERT_TRUE(ny.has_value());
    struct Case {
        int64_t utc;
        int32_t offset;
        bool daylight;
    } cases[] = {
        {1800014400, -18000, false},  // 2027-01-15
        {1815652800, -14400, true},   // 2027-07-15
        {1805007599, -18000, false},  // a second before the spring change
        {1805007600, -14400, true},
        {2524608000, -18000, false},  // 2050-01-01, from the rule at the end of the file
        {2540246400, -14400, true},   // 2050-07-01
        {-1633284000, -18000, false},  // 1918, from the table
        {-1633280400, -14400, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ny->typeAt(c.utc).utcOffset, c.offset) << c.utc;
        EXPECT_EQ(ny->typeAt(c.utc).isDaylight, c.daylight) << c.utc;
    }
    const auto changes = ny->transitionsBetween(1798761600, 1830297600);  // 2027
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].utc, 1805007600);
    EXPECT_FALSE(changes[0].before.isDaylight);
    EXPECT_TRUE(changes[0].after.isDaylight);
    EXPECT_EQ(ny->transitionsBetween(2524608000, 2556144000).size(), 2u);  // 2050, from the rule

    const auto kolkata = TzifZone::load("/usr/share/zoneinfo/Asia/Kolkata");
    ASSERT_TRUE(kolkata.has_value());
    EXPECT_EQ(kolkata->typeAt(1800014400).utcOffset, 19800);
    EXPECT_TRUE(kolkata->transitionsBetween(1798761600, 1830297600).empty());
}

TEST(TzifZone, RefusesDamagedFiles) {
    const std::string good = fileBytes("/usr/share/zoneinfo/Europe/Paris");
    ASSERT_TRUE(TzifZone::parse(good).has_value());
    for (size_t cut : {size_t{0}, size_t{4}, size_t{43}, size_t{60}, good.size() / 2, good.size() - 2}) {
        EXPECT_FALSE(TzifZone::parse(good.substr(0, cut)).has_value()) << cut;
    }
    std::string badMagic = good;
    badMagic[0] = 'X';
    EXPECT_FALSE(TzifZone::parse(badMagic).has_value());
    std::string hugeCount = good;
    hugeCount[32] = '\x7f';  // timecnt of the first header
    EXPECT_FALSE(TzifZone::parse(hugeCount).has_value());
    EXPECT_FALSE(TzifZone::load("/nonexistent/zone").has_value());
}

TEST(TzifZone, AFooterWithAnImpossibleOffsetIsRefused) {
    const std::string good = fileBytes("/usr/share/zoneinfo/Europe/Paris");
    ASSERT_TRUE(TzifZone::parse(good).has_value());
    // The rule at the end: "\n<rule>\n".
    const size_t footer = good.rfind('\n', good.size() - 2);
    ASSERT_NE(footer, std::string::npos);
    for (const char* rule : {"<+99>-99", "CET-1<+160>-160,M3.5.0,M10.5.0/3"}) {
        EXPECT_FALSE(TzifZone::parse(good.substr(0, footer + 1) + rule + "\n").has_value()) << rule;
    }
    EXPECT_TRUE(TzifZone::parse(good.substr(0, footer + 1) + "<+24>-24\n").has_value());
}

TEST(TzifZone, OnlyRegularFilesAreReadAndAFifoNeverBlocks) {
    tripora::testing::TempDir dir;
    const auto fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto loading = std::async(std::launch::async, [&] { return TzifZone::load(fifo.string()).has_value(); });
    const bool returned = loading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned) {
        // Let a blocked reader go, so the test ends either way.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(returned) << "loading a FIFO blocked";
    EXPECT_FALSE(loading.get());
    EXPECT_FALSE(TzifZone::load(dir.path().string()).has_value());  // a directory
    EXPECT_FALSE(TzifZone::load("/dev/zero").has_value());
    // A link to a zone file is followed, as the system's /etc/localtime is.
    std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Paris", dir.path() / "link");
    EXPECT_TRUE(TzifZone::load((dir.path() / "link").string()).has_value());
}

TEST(TimeZoneService, AZoneThatFailedToLoadIsTriedAgain) {
    tripora::testing::TempDir database;
    std::filesystem::create_directories(database.path() / "Test");
    TimeZoneService zones(database.path(), {{110, "Test/Paris"}});
    EXPECT_FALSE(zones.rule(110, 2027).has_value());  // not there yet
    EXPECT_FALSE(zones.biasAt(110, 1800014400).has_value());
    // A damaged file, then the real one (as an update of the database replaces it).
    std::ofstream(database.path() / "Test" / "Paris") << "TZif damaged";
    EXPECT_FALSE(zones.rule(110, 2027).has_value());
    std::filesystem::copy_file("/usr/share/zoneinfo/Europe/Paris", database.path() / "Test" / "Paris",
                               std::filesystem::copy_options::overwrite_existing);
    const auto rule = zones.rule(110, 2027);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->baseBias, -60);
    EXPECT_EQ(zones.biasAt(110, 1800014400), -60);
}

}  // namespace
}  // namespace tripora::platform
