#include "platform/windows/NamedLock.h"

#include <signal.h>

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

}  // namespace
}  // namespace tripora::platform
