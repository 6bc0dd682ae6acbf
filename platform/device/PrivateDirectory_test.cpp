// The device and desktop directories are private to their user: where they come from,
// how they are created, and what is refused in and around them.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/device/DeviceDirectory.h"
#include "platform/device/PrivateFile.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "platform/time/UtcSource.h"

namespace tripora::platform {
namespace {

namespace fs = std::filesystem;
using tripora::testing::TempDir;

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets or removes environment variables for the object's lifetime.
class ScopedEnvironment final {
public:
    void set(const char* name, const char* value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The process's file-creation mask for the object's lifetime.
class ScopedUmask final {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

bool isRoot() { return geteuid() == 0; }

// A user other than this one, for files made to belong to someone else (root only).
uid_t otherUser() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

TEST(PrivateDirectory, WithoutHomeTheHomeComesFromThePasswordDatabase) {
    ScopedEnvironment env;
    for (const char* name : {"TRIPORA_DEVICE", "TRIPORA_DESKTOP", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"})
        env.set(name, nullptr);
    const passwd* entry = getpwuid(geteuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        EXPECT_EQ(defaultDeviceDirectory(), fs::path(entry->pw_dir) / ".local/share/tripora/device");
        EXPECT_EQ(defaultDesktopDirectory(), fs::path(entry->pw_dir) / ".config/tripora/desktop");
    } else {
        // No home at all: no default, and using it says why (never a shared folder).
        EXPECT_TRUE(defaultDeviceDirectory().empty());
        std::string error;
        EXPECT_FALSE(ensurePrivateDirectory(defaultDeviceDirectory(), &error));
        EXPECT_NE(error.find("HOME is not set"), std::string::npos) << error;
    }
    EXPECT_NE(defaultDeviceDirectory().string().rfind("/tmp/", 0), 0u);
    env.set("HOME", "/home/someone");
    EXPECT_EQ(defaultDeviceDirectory(), fs::path("/home/someone/.local/share/tripora/device"));
}

TEST(PrivateDirectory, IsMadePrivateAndRefusedWhenOpenToOthers) {
    ScopedUmask anyMask(0);  // the directory is private whatever the caller's mask
    TempDir base;
    std::string error;
    const fs::path made = base.path() / "a" / "device";
    ASSERT_TRUE(ensurePrivateDirectory(made, &error)) << error;
    EXPECT_EQ(modeOf(made), 0700u);

    struct Case {
        mode_t mode;
        bool usable;
    } cases[] = {
        // Others may read: closed to them and used (an earlier version made 0755).
        {0700, true}, {0755, true}, {0750, true}, {0705, true},
        // Others may write: anything in it may be planted, so refused.
        {0770, false}, {0777, false}, {0720, false}, {0702, false},
    };
    for (const auto& c : cases) {
        char name[16];
        std::snprintf(name, sizeof name, "mode%04o", static_cast<unsigned>(c.mode));
        const fs::path dir = base.path() / name;
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        error.clear();
        EXPECT_EQ(ensurePrivateDirectory(dir, &error), c.usable) << std::oct << c.mode;
        if (c.usable) EXPECT_EQ(modeOf(dir), 0700u) << std::oct << c.mode;
        if (!c.usable) {
            EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
            EXPECT_NE(error.find("chmod 700 " + dir.string()), std::string::npos) << error;
        }
    }

    // Every user of a device directory refuses one that others can write in.
    const fs::path open = base.path() / "mode0777";
    setDeviceDirectory(open);
    error.clear();
    EXPECT_EQ(RegistryHive::device(&error), nullptr);
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    EXPECT_EQ(ObjectStore::device(&error), nullptr);
    DeviceClock clock(open, std::make_shared<FixedUtcSource>(0));
    EXPECT_FALSE(clock.setLocalTime(3600, &error));
    EXPECT_TRUE(fs::is_empty(open));
    ASSERT_FALSE(fs::exists(base.path() / "mode0700" / "registry.db"));
}

TEST(PrivateDirectory, ALinkIsFollowedOnlyWhereAllowed) {
    TempDir base;
    const fs::path real = base.path() / "real";
    const fs::path link = base.path() / "link";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    fs::create_symlink(real, link);
    std::string error;
    EXPECT_TRUE(ensurePrivateDirectory(link, &error, DirectoryLinks::Follow)) << error;
    EXPECT_FALSE(ensurePrivateDirectory(link, &error, DirectoryLinks::Refuse));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    // A device reached through a link (of a folder above, or of its own) works as any.
    std::string reason;
    auto hive = RegistryHive::open(link / "registry.db", &reason);
    ASSERT_TRUE(hive) << reason;
    EXPECT_TRUE(fs::is_regular_file(real / "registry.db"));
}

TEST(PrivateDirectory, OneOfAnotherUserIsRefused) {
    if (!isRoot()) GTEST_SKIP() << "needs root to give a directory to another user (chown)";
    TempDir base;
    const fs::path dir = base.path() / "theirs";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), otherUser(), otherUser()), 0);
    std::string error;
    EXPECT_FALSE(ensurePrivateDirectory(dir, &error));
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    setDeviceDirectory(dir);
    EXPECT_EQ(RegistryHive::device(&error), nullptr);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(PrivateFiles, StoresAndClockSettingsAreReadableOnlyByTheUser) {
    ScopedUmask anyMask(0);
    TempDir base;
    const fs::path device = base.path() / "device";
    std::string error;
    ASSERT_TRUE(ensurePrivateDirectory(device, &error)) << error;
    auto hive = RegistryHive::open(device / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    RegKey key;
    ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test", &key), RegStatus::Ok);
    ASSERT_EQ(key.setDword(u"V", 1), RegStatus::Ok);
    auto store = ObjectStore::open(device / "objectstore.db", &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->create(u"TpTest", 1, {{PropKind::String, 101, 0}}));
    DeviceClock clock(device, std::make_shared<FixedUtcSource>(0));
    ASSERT_TRUE(clock.setLocalTime(3600, &error)) << error;

    EXPECT_EQ(modeOf(device), 0700u);
    for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm", "objectstore.db",
                             "objectstore.db-wal", "objectstore.db-shm", "clock.conf"}) {
        ASSERT_TRUE(fs::exists(device / name)) << name;
        EXPECT_EQ(modeOf(device / name), 0600u) << name;
    }

    // The desktop's hive (which keeps the proxy password) likewise.
    const fs::path desktop = base.path() / "config" / "desktop";
    setDesktopDirectory(desktop);
    auto desktopHive = RegistryHive::desktop(&error);
    ASSERT_TRUE(desktopHive) << error;
    ASSERT_EQ(desktopHive->createKey(RegRoot::LocalMachine, u"Software\\Test", &key), RegStatus::Ok);
    ASSERT_EQ(key.setString(u"Password", u"secret"), RegStatus::Ok);
    EXPECT_EQ(modeOf(desktop), 0700u);
    for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"}) {
        EXPECT_EQ(modeOf(desktop / name), 0600u) << name;
    }
    desktopHive.reset();
    releaseSharedInDirectory(desktop);
}

TEST(PrivateFiles, AStoreLeftOpenByAnOlderVersionIsClosedToOthers) {
    TempDir base;
    std::string error;
    {
        auto hive = RegistryHive::open(base.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
    }
    ASSERT_EQ(::chmod((base.path() / "registry.db").c_str(), 0644), 0);
    auto hive = RegistryHive::open(base.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    EXPECT_EQ(modeOf(base.path() / "registry.db"), 0600u);
}

TEST(PrivateFiles, AStoreThatMayOnlyBeReadStillOpensForReading) {
    TempDir base;
    std::string error;
    {
        auto hive = RegistryHive::open(base.path() / "registry.db", &error);
        ASSERT_TRUE(hive) << error;
        RegKey key;
        ASSERT_EQ(hive->createKey(RegRoot::LocalMachine, u"Software\\Test", &key), RegStatus::Ok);
        ASSERT_EQ(key.setDword(u"V", 5), RegStatus::Ok);
    }
    ASSERT_EQ(::chmod((base.path() / "registry.db").c_str(), 0400), 0);
    auto hive = RegistryHive::open(base.path() / "registry.db", &error);
    ASSERT_TRUE(hive) << error;
    RegKey key;
    ASSERT_EQ(hive->openKey(RegRoot::LocalMachine, u"Software\\Test", &key), RegStatus::Ok);
    uint32_t size = 4;
    uint8_t bytes[4] = {};
    EXPECT_EQ(key.queryValue(u"V", nullptr, bytes, &size), RegStatus::Ok);
    EXPECT_EQ(bytes[0], 5);
}

TEST(PrivateFiles, ALinkInPlaceOfAStoreIsRefusedNotFollowed) {
    TempDir base;
    TempDir elsewhere;
    const fs::path outside = elsewhere.path() / "target";
    std::ofstream(outside).flush();  // an empty file, which SQLite would gladly fill
    for (const char* name : {"registry.db", "objectstore.db", "registry.db-wal"}) {
        TempDir device;
        fs::create_symlink(outside, device.path() / name);
        std::string error;
        if (std::string(name).rfind("objectstore", 0) == 0) {
            EXPECT_EQ(ObjectStore::open(device.path() / name, &error), nullptr) << name;
        } else {
            EXPECT_EQ(RegistryHive::open(device.path() / "registry.db", &error), nullptr) << name;
        }
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(fs::file_size(outside), 0u) << name;
        EXPECT_TRUE(fs::is_symlink(device.path() / name)) << name << ": the link itself is left alone";
    }
}

TEST(PrivateFiles, AStoreFileOfAnotherUserIsRefused) {
    if (!isRoot()) GTEST_SKIP() << "needs root to give a file to another user (chown)";
    TempDir device;
    std::string error;
    { ASSERT_TRUE(RegistryHive::open(device.path() / "registry.db", &error)) << error; }
    ASSERT_EQ(::chown((device.path() / "registry.db").c_str(), otherUser(), otherUser()), 0);
    EXPECT_EQ(RegistryHive::open(device.path() / "registry.db", &error), nullptr);
    EXPECT_NE(error.find("not a private file of this user"), std::string::npos) << error;
}

TEST(PrivateFiles, TheClockSettingsAreNeverWrittenThroughAPlantedLink) {
    TempDir device;
    TempDir elsewhere;
    const fs::path outside = elsewhere.path() / "target";
    std::ofstream(outside) << "untouched";
    // Links where a writer might put its temporary file, and in place of the file itself.
    for (const std::string& name :
         {"clock.conf.tmp" + std::to_string(getpid()), std::string("clock.conf.tmp"),
          std::string(".clock.conf.tmp"), std::string("clock.conf")}) {
        fs::create_symlink(outside, device.path() / name);
    }
    DeviceClock clock(device.path(), std::make_shared<FixedUtcSource>(0));
    std::string error;
    ASSERT_TRUE(clock.setLocalTime(7200, &error)) << error;
    EXPECT_EQ(contentOf(outside), "untouched");
    EXPECT_FALSE(fs::is_symlink(device.path() / "clock.conf"));
    EXPECT_EQ(modeOf(device.path() / "clock.conf"), 0600u);
    EXPECT_EQ(clock.localSeconds(), 7200);
    // Nothing but the planted links and the settings remain.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(device.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 4);
}

TEST(PrivateFiles, TemporaryFilesAreFreshAndRandom) {
    TempDir dir;
    std::string error;
    fs::path first, second;
    const int a = createTemporaryBeside(dir.path() / "x", &first, &error);
    const int b = createTemporaryBeside(dir.path() / "x", &second, &error);
    ASSERT_GE(a, 0) << error;
    ASSERT_GE(b, 0) << error;
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), dir.path());
    EXPECT_EQ(modeOf(first), 0600u);
    ::close(a);
    ::close(b);
    ASSERT_TRUE(replaceFile(dir.path() / "x", "hello", &error)) << error;
    EXPECT_EQ(contentOf(dir.path() / "x"), "hello");
    EXPECT_EQ(modeOf(dir.path() / "x"), 0600u);
    // A folder that is not there is an error with its reason, not a silent loss.
    EXPECT_FALSE(replaceFile(dir.path() / "missing" / "x", "hello", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
}  // namespace tripora::platform
