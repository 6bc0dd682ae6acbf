#include "platform/windows/NamedLock.h"

#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/TestSupport.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"

namespace tripora::platform {
namespace {

using testworker::WindowBusWorkerProcess;
using tripora::testing::ChildProcess;
using tripora::testing::TempDir;

// A worker that creates the lock `name` and reports whether it got it.
struct LockHolder {
    LockHolder(const std::filesystem::path& device, const std::string& name)
        : process({WindowBusWorkerProcess::program().string(), "lock", device.string(), name}) {
        process.readLine(&said);
    }
    ChildProcess process;
    std::string said;
};

TEST(NamedLock, FileNamesAreStableShortAndKeepNamesApart) {
    TempDir dir;
    const struct {
        std::string name;
        std::string file;
    } rows[] = {
        {"/usr/lib/tripora/Tripora.exe", "_usr_lib_tripora_Tripora.exe-80026c4a668791ea.lock"},
        {"/usr/lib/tripora/tripora.exe", "_usr_lib_tripora_tripora.exe-e798f87c1b10d40a.lock"},
        {"/home/ann/My Programs/Tripora (2)/Tripora.exe",
         "_home_ann_My_Programs_Tripora__2__Tripora.exe-9268bed95efe9206.lock"},
        {"../../etc/passwd", ".._.._etc_passwd-2bef2c0bbbdefdfa.lock"},
        {"", "-cbf29ce484222325.lock"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NamedLock::fileFor(dir.path(), row.name), dir.path() / "run" / "locks" / row.file)
            << row.name;
    }
    const std::string longName = "/" + std::string(5000, 'x') + "/Tripora.exe";
    const auto longFile = NamedLock::fileFor(dir.path(), longName).filename().string();
    EXPECT_LE(longFile.size(), 48u + 1 + 16 + 5);
    EXPECT_NE(NamedLock::fileFor(dir.path(), longName), NamedLock::fileFor(dir.path(), "/y" + longName));
}

TEST(NamedLock, ASecondCreateSeesTheHolderUntilItGoes) {
    TempDir dir;
    bool existed = true;
    auto first = NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", &existed);
    ASSERT_TRUE(first);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(first->holds());

    auto second = NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", &existed);
    ASSERT_TRUE(second);
    EXPECT_TRUE(existed);
    EXPECT_FALSE(second->holds());

    // Another path, even one differing only in case, is another program.
    auto other = NamedLock::create(dir.path(), "/opt/tripora/tripora.exe", &existed);
    ASSERT_TRUE(other);
    EXPECT_FALSE(existed);

    first.reset();
    auto third = NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", &existed);
    ASSERT_TRUE(third);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(third->holds());
}

TEST(NamedLock, AnotherProcessHoldsItUntilItIsKilled) {
    TempDir dir;
    const std::string name = "/opt/tripora/Tripora.exe";
    LockHolder holder(dir.path(), name);
    ASSERT_EQ(holder.said, "held");
    LockHolder second(dir.path(), name);
    EXPECT_EQ(second.said, "existed");
    bool existed = false;
    EXPECT_TRUE(NamedLock::create(dir.path(), name, &existed));
    EXPECT_TRUE(existed);

    holder.process.kill(SIGKILL);
    holder.process.wait();
    auto next = NamedLock::create(dir.path(), name, &existed);
    ASSERT_TRUE(next);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(next->holds());
}

TEST(NamedLock, IsHeldOnlyLooksAndFollowsTheHolderEvenWhenItIsKilled) {
    TempDir dir;
    const std::string name = "tripora-shell";
    // No lock file yet, then a file nobody holds.
    EXPECT_FALSE(NamedLock::isHeld(dir.path(), name));
    { ASSERT_TRUE(NamedLock::create(dir.path(), name, nullptr)); }
    ASSERT_TRUE(std::filesystem::exists(NamedLock::fileFor(dir.path(), name)));
    EXPECT_FALSE(NamedLock::isHeld(dir.path(), name));

    // Looking never takes the lock: a holder that comes after a look still gets it.
    LockHolder holder(dir.path(), name);
    ASSERT_EQ(holder.said, "held");
    EXPECT_TRUE(NamedLock::isHeld(dir.path(), name));
    EXPECT_FALSE(NamedLock::isHeld(dir.path(), "tripora-shell-2"));
    // A second creator that was turned away does not make it look held after the holder went.
    bool existed = false;
    auto turnedAway = NamedLock::create(dir.path(), name, &existed);
    ASSERT_TRUE(turnedAway);
    EXPECT_TRUE(existed);

    holder.process.kill(SIGKILL);
    holder.process.wait();
    EXPECT_FALSE(NamedLock::isHeld(dir.path(), name));

    // A holder in this very process counts too.
    auto own = NamedLock::create(dir.path(), name, &existed);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->holds());
    EXPECT_TRUE(NamedLock::isHeld(dir.path(), name));
    own.reset();
    EXPECT_FALSE(NamedLock::isHeld(dir.path(), name));
}

TEST(NamedLock, ProgramsStartedByTheHolderDoNotKeepIt) {
    TempDir dir;
    bool existed = true;
    auto lock = NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", &existed);
    ASSERT_TRUE(lock);
    ASSERT_FALSE(existed);
    // A long-running child, started while the lock is held.
    LockHolder child(dir.path(), "/opt/tripora/Other.exe");
    ASSERT_EQ(child.said, "held");
    lock.reset();
    auto again = NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", &existed);
    ASSERT_TRUE(again);
    EXPECT_FALSE(existed);
}

TEST(NamedLock, AnUnusableDeviceDirectoryGivesNoLock) {
    TempDir dir;
    std::ofstream(dir.path() / "plain-file") << "not a directory";
    bool existed = true;
    std::string error;
    EXPECT_FALSE(NamedLock::create(dir.path() / "plain-file", "/opt/tripora/Tripora.exe", &existed, &error));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(error.empty());
}

TEST(NamedLock, RunFoldersOpenToOthersAreRefused) {
    for (const char* folder : {"", "run", "run/locks"}) {
        TempDir dir;
        const auto open = folder[0] ? dir.path() / folder : dir.path();
        std::filesystem::create_directories(open);
        for (const auto& made : {dir.path() / "run", dir.path() / "run" / "locks"}) {
            if (std::filesystem::exists(made)) {
                ASSERT_EQ(::chmod(made.c_str(), 0700), 0);
            }
        }
        ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
        bool existed = true;
        std::string error;
        EXPECT_FALSE(NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", &existed, &error)) << folder;
        EXPECT_NE(error.find("open to other users"), std::string::npos) << folder << ": " << error;
        EXPECT_FALSE(existed);
    }
    // A link in place of run/locks is not followed.
    TempDir dir;
    TempDir elsewhere;
    std::filesystem::create_directories(dir.path() / "run");
    ASSERT_EQ(::chmod((dir.path() / "run").c_str(), 0700), 0);
    std::filesystem::create_directory_symlink(elsewhere.path(), dir.path() / "run" / "locks");
    std::string error;
    EXPECT_FALSE(NamedLock::create(dir.path(), "/opt/tripora/Tripora.exe", nullptr, &error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(NamedLock, ALinkInPlaceOfTheLockFileIsReplacedNotFollowed) {
    TempDir dir;
    TempDir elsewhere;
    const std::string name = "/opt/tripora/Tripora.exe";
    const auto file = NamedLock::fileFor(dir.path(), name);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::chmod(file.parent_path().c_str(), 0700), 0);
    ASSERT_EQ(::chmod(file.parent_path().parent_path().c_str(), 0700), 0);
    const auto target = elsewhere.path() / "target";
    std::ofstream(target) << "kept";
    std::filesystem::create_symlink(target, file);
    // The target is locked by someone: following the link would make the lock look held.
    const int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    bool existed = true;
    std::string error;
    auto lock = NamedLock::create(dir.path(), name, &existed, &error);
    ASSERT_TRUE(lock) << error;
    EXPECT_FALSE(existed);
    EXPECT_TRUE(lock->holds());
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    ::close(held);
}

TEST(NamedLock, ALockFileOfAnotherUserIsIgnored) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a lock file to another user (chown)";
    TempDir dir;
    const std::string name = "/opt/tripora/Tripora.exe";
    const auto file = NamedLock::fileFor(dir.path(), name);
    {
        auto made = NamedLock::create(dir.path(), name, nullptr);  // makes the folders and the file
        ASSERT_TRUE(made);
    }
    const passwd* nobody = getpwnam("nobody");
    const uid_t other = nobody ? nobody->pw_uid : 65534;
    ASSERT_EQ(::chown(file.c_str(), other, other), 0);
    // The other user's file is held, as a program of theirs would hold it.
    const int theirs = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(theirs, LOCK_EX), 0);
    bool existed = true;
    std::string error;
    auto lock = NamedLock::create(dir.path(), name, &existed, &error);
    ASSERT_TRUE(lock) << error;
    EXPECT_FALSE(existed);
    EXPECT_TRUE(lock->holds());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // And this user's lock works as always from here on.
    LockHolder second(dir.path(), name);
    EXPECT_EQ(second.said, "existed");
    ::close(theirs);
}

}  // namespace
}  // namespace tripora::platform
