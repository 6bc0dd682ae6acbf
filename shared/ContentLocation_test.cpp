#include "shared/ContentLocation.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

constexpr char kFeed[] = "/content/tripora/weather/norvane.fcs?";
constexpr char kWelcome[] = "/content/tripora/service/ppc/400/welcome.txt?7";

TEST(ContentLocation, BuildsUrlsFromHostsOrFromABase) {
    struct Case {
        const char* base;
        const char* mirror;
        const char* web;
        const char* mirrorUrl;  // mirror 3
        const char* webUrl;
    } cases[] = {
        {"", "content%d.norvane.com", "www.norvane.com",
         "http://content3.norvane.com/content/tripora/weather/norvane.fcs?",
         "http://www.norvane.com/content/tripora/service/ppc/400/welcome.txt?7"},
        {"", "mirror.example:8080", "web.example:81",
         "http://mirror.example:8080/content/tripora/weather/norvane.fcs?",
         "http://web.example:81/content/tripora/service/ppc/400/welcome.txt?7"},
        {"http://127.0.0.1:8080", "content%d.norvane.com", "www.norvane.com",
         "http://127.0.0.1:8080/content/tripora/weather/norvane.fcs?",
         "http://127.0.0.1:8080/content/tripora/service/ppc/400/welcome.txt?7"},
        {"https://cdn.example/tripora/", "x%d", "y",
         "https://cdn.example/tripora/content/tripora/weather/norvane.fcs?",
         "https://cdn.example/tripora/content/tripora/service/ppc/400/welcome.txt?7"},
        {"http://[::1]:9000", "x%d", "y", "http://[::1]:9000/content/tripora/weather/norvane.fcs?",
         "http://[::1]:9000/content/tripora/service/ppc/400/welcome.txt?7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        std::string error;
        const auto location = ContentLocation::make(c.base, c.mirror, c.web, &error);
        ASSERT_TRUE(location) << error;
        EXPECT_EQ(location->mirrorUrl(3, kFeed), c.mirrorUrl);
        EXPECT_EQ(location->webUrl(kWelcome), c.webUrl);
    }
}

TEST(ContentLocation, UnusableSettingsAreErrorsThatSayWhy) {
    struct Case {
        const char* base;
        const char* mirror;
        const char* web;
        const char* says;
    } cases[] = {
        {"127.0.0.1:8080", "m%d", "w", "http:// or https://"},
        {"ftp://host", "m%d", "w", "http:// or https://"},
        {"http://", "m%d", "w", "no usable host"},
        {"http://host:0", "m%d", "w", "no usable host"},
        {"http://host:65536", "m%d", "w", "no usable host"},
        {"http://host:80a", "m%d", "w", "no usable host"},
        {"http://user@host", "m%d", "w", "names a user"},
        {"http://host/x?y=1", "m%d", "w", "query or fragment"},
        {"http://host/a b", "m%d", "w", "cannot carry"},
        {"http://ho st", "m%d", "w", "no usable host"},
        {"", "m%s", "w", "mirror host"},
        {"", "m%d%d", "w", "mirror host"},
        {"", "m%n", "w", "mirror host"},
        {"", "", "w", "mirror host"},
        {"", "m%d", "w%d", "web host"},
        {"", "m%d", "w/x", "web host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.mirror + " " + c.web);
        std::string error;
        EXPECT_FALSE(ContentLocation::make(c.base, c.mirror, c.web, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ContentLocation, TheDeviceTakesTheEnvironmentThenItsSettingThenTheUsersContentService) {
    tripora::testing::ScopedDevice device;
    unsetenv(kContentBaseVariable);
    std::string error;
    // Nothing set: everything comes from the installed content service on the loopback.
    EXPECT_EQ(std::string(kDefaultContentBase), "http://127.0.0.1:" + std::to_string(kContentServicePort));
    auto location = ContentLocation::forDevice(&error);
    ASSERT_TRUE(location) << error;
    EXPECT_EQ(location->base(), kDefaultContentBase);
    for (int mirror : {0, 9}) EXPECT_EQ(location->mirrorUrl(mirror, "/f"), "http://127.0.0.1:8380/f");
    EXPECT_EQ(location->webUrl("/w"), "http://127.0.0.1:8380/w");

    // Either host value set: the hosts are used, the one not set taking its built-in host.
    {
        auto hive = platform::RegistryHive::device();
        platform::RegKey key;
        ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine, kContentKey, &key),
                  platform::RegStatus::Ok);
        key.setString(kWebHostValue, u"web.example:81");
        location = ContentLocation::forDevice(&error);
        ASSERT_TRUE(location) << error;
        EXPECT_EQ(location->base(), "");
        EXPECT_EQ(location->mirrorUrl(2, "/f"), "http://content2.norvane.com/f");
        EXPECT_EQ(location->webUrl("/w"), "http://web.example:81/w");
        ASSERT_EQ(key.deleteValue(kWebHostValue), platform::RegStatus::Ok);
        location = ContentLocation::forDevice(&error);
        EXPECT_EQ(location->base(), kDefaultContentBase) << "back to the service";
    }

    auto hive = platform::RegistryHive::device();
    platform::RegKey key;
    ASSERT_EQ(hive->createKey(platform::RegRoot::LocalMachine, kContentKey, &key), platform::RegStatus::Ok);
    key.setString(kMirrorHostValue, u"m%d.example.org");
    location = ContentLocation::forDevice(&error);
    EXPECT_EQ(location->mirrorUrl(9, "/f"), "http://m9.example.org/f");
    EXPECT_EQ(location->webUrl("/w"), "http://www.norvane.com/w") << "the other keeps its default";

    setenv(kContentBaseVariable, "http://127.0.0.1:8080/", 1);
    location = ContentLocation::forDevice(&error);
    EXPECT_EQ(location->mirrorUrl(9, "/f"), "http://127.0.0.1:8080/f");
    EXPECT_EQ(location->webUrl("/w"), "http://127.0.0.1:8080/w");

    for (const char* bad : {"", "localhost:8080"}) {
        setenv(kContentBaseVariable, bad, 1);
        error.clear();
        EXPECT_FALSE(ContentLocation::forDevice(&error)) << bad;
        EXPECT_NE(error.find("content base"), std::string::npos) << error;
    }
    unsetenv(kContentBaseVariable);
    key.setString(kWebHostValue, u"bad host");
    EXPECT_FALSE(ContentLocation::forDevice(&error));
    EXPECT_NE(error.find("web host"), std::string::npos) << error;
}

}  // namespace
}  // namespace tripora
