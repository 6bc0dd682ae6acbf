#include "platform/windows/WindowBus.h"

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/device/DeviceDirectory.h"
#include "platform/testing/TestSupport.h"
#include "platform/windows/test/WindowBusWorker.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"

namespace tripora::platform {
namespace {

namespace fs = std::filesystem;
using testworker::WindowBusWorkerProcess;
using tripora::testing::ScopedDevice;
using tripora::testing::TempDir;
namespace worker = testworker;

std::vector<WindowId> idsOf(const std::vector<WindowInfo>& windows) {
    std::vector<WindowId> ids;
    for (const auto& w : windows) ids.push_back(w.id);
    return ids;
}

// Files in `dir` whose names start with "<pid>-".
std::vector<fs::path> filesOfProcess(const fs::path& dir, pid_t pid) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(std::to_string(pid) + "-", 0) == 0)
            found.push_back(it->path());
    }
    return found;
}

std::string bootIdText() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    in >> id;
    return id;
}

uint64_t startTimeOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return std::stoull(field);
}

fs::path treeFileOf(const fs::path& device, pid_t pid) {
    return device / "run" / "windows" /
           (std::to_string(pid) + "-" + std::to_string(startTimeOf(pid)) + ".win");
}

// The socket a process's tree file names.
std::optional<fs::path> WindowBusTreeFile(const fs::path& device, pid_t pid) {
    std::ifstream in(treeFileOf(device, pid));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("socket ", 0) == 0) return fs::path(line.substr(7));
    }
    return std::nullopt;
}

// The number of descriptors a process has open.
size_t openDescriptors(pid_t pid) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// A listening socket of this (test) process at `path`.
int listenAt(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(::listen(fd, 16), 0);
    return fd;
}

uid_t otherUser() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

class WindowBusTest : public ::testing::Test {
protected:
    WindowId publishComputing(const std::string& className, WindowId parent) {
        return bus->publish(
            className, parent, "/opt/tripora/Tripora.exe",
            [](uint32_t, uint64_t wparam, int64_t lparam) { return int64_t(wparam * 3) + lparam; });
    }

    ScopedDevice device;
    std::shared_ptr<WindowBus> bus = WindowBus::forDevice(device.path());
};

TEST_F(WindowBusTest, TheTreeSpansProcessesInPublicationOrder) {
    const WindowId mine = publishComputing("Mine", kDesktopWindow);
    WindowBusWorkerProcess other(device.path(), {"0:Worker", "1:Inner", "1:Second"});
    ASSERT_TRUE(other.ready());
    const WindowId mineLater = publishComputing("MineLater", kDesktopWindow);
    const WindowId mineBelowOther = publishComputing("Child", other.window(1));
    ASSERT_NE(mineBelowOther, kNoWindow);

    const auto top = bus->topLevelWindows();
    EXPECT_EQ(idsOf(top), (std::vector<WindowId>{mine, other.window(1), mineLater}));
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[1].className, "Worker");
    EXPECT_EQ(top[1].parent, kDesktopWindow);
    EXPECT_EQ(top[1].pid, other.process().pid());
    EXPECT_EQ(fs::path(top[1].modulePath), fs::canonical(WindowBusWorkerProcess::program()));
    EXPECT_EQ(top[0].pid, getpid());
    EXPECT_EQ(top[0].modulePath, "/opt/tripora/Tripora.exe");

    EXPECT_EQ(idsOf(bus->children(other.window(1))),
              (std::vector<WindowId>{other.window(2), other.window(3), mineBelowOther}));
    EXPECT_TRUE(bus->children(other.window(2)).empty());
    EXPECT_TRUE(bus->children(kNoWindow).empty());
    // Ids are unique across processes and never the reserved values.
    for (WindowId id : {mine, mineLater, other.window(1), other.window(2)}) EXPECT_GT(id, kDesktopWindow);
    EXPECT_NE(mine >> 32, other.window(1) >> 32);
}

TEST_F(WindowBusTest, AKilledProcessLeavesNothingBehind) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker", "1:Worker", "2:NorvaneTPToday"});
    ASSERT_TRUE(other.ready());
    const pid_t pid = other.process().pid();
    ASSERT_EQ(idsOf(bus->topLevelWindows()), std::vector<WindowId>{other.window(1)});
    ASSERT_EQ(bus->send(other.window(3), worker::kCompute, 2, 1), 7);
    ASSERT_FALSE(filesOfProcess(bus->socketDirectory(), pid).empty());

    other.process().kill(SIGKILL);
    other.process().wait();
    EXPECT_TRUE(bus->topLevelWindows().empty());
    EXPECT_TRUE(bus->children(other.window(2)).empty());
    EXPECT_EQ(bus->send(other.window(3), worker::kCompute, 2, 1), std::nullopt);
    EXPECT_FALSE(bus->post(other.window(3), worker::kCompute, 2, 1));
    // The readers removed its tree file and its socket.
    EXPECT_TRUE(filesOfProcess(device.path() / "run" / "windows", pid).empty());
    EXPECT_TRUE(filesOfProcess(bus->socketDirectory(), pid).empty());
}

TEST_F(WindowBusTest, PublishRefusesWhatThePlatformWouldRefuse) {
    const WindowId parent = publishComputing("Parent", kDesktopWindow);
    ASSERT_NE(parent, kNoWindow);
    const WindowId ownMissing = (uint64_t(getpid()) << 32) | 0xFFFFFF;
    const WindowId otherMissing = (uint64_t(0x7FFFFFF0) << 32) | 1;
    const WindowBus::Handler handler = [](uint32_t, uint64_t, int64_t) { return int64_t{0}; };
    const struct {
        const char* what;
        std::string className;
        WindowId parent;
        std::string module;
        bool accepted;
    } rows[] = {
        {"plain top-level", "A", kDesktopWindow, "/p", true},
        {"child of own window", "A", parent, "/p", true},
        {"longest class name", std::string(255, 'c'), kDesktopWindow, "/p", true},
        {"class name too long", std::string(256, 'c'), kDesktopWindow, "/p", false},
        {"empty class name", "", kDesktopWindow, "/p", false},
        {"no parent", "A", kNoWindow, "/p", false},
        {"missing own parent", "A", ownMissing, "/p", false},
        {"parent of no process", "A", otherMissing, "/p", false},
        {"module path too long", "A", kDesktopWindow, std::string(4097, 'm'), false},
        {"spaces and percent signs", "A b%20", kDesktopWindow, "/My Programs/100%/T.exe", true},
    };
    for (const auto& row : rows) {
        const WindowId id = bus->publish(row.className, row.parent, row.module, handler);
        EXPECT_EQ(id != kNoWindow, row.accepted) << row.what;
        if (id == kNoWindow) continue;
        bool listed = false;
        for (const auto& w : bus->children(row.parent)) {
            if (w.id == id) listed = w.className == row.className && w.modulePath == row.module;
        }
        EXPECT_TRUE(listed) << row.what;
    }
    EXPECT_EQ(bus->publish("A", kDesktopWindow, "/p", nullptr), kNoWindow);
}

TEST_F(WindowBusTest, UnpublishTakesTheWindowAndItsDescendants) {
    const WindowId a = publishComputing("A", kDesktopWindow);
    const WindowId b = publishComputing("B", a);
    const WindowId c = publishComputing("C", b);
    const WindowId d = publishComputing("D", kDesktopWindow);
    ASSERT_EQ(bus->send(c, worker::kCompute, 1, 1), 4);
    bus->unpublish(a);
    EXPECT_EQ(idsOf(bus->topLevelWindows()), std::vector<WindowId>{d});
    EXPECT_TRUE(bus->children(a).empty());
    EXPECT_TRUE(bus->children(b).empty());
    for (WindowId gone : {a, b, c}) {
        EXPECT_EQ(bus->send(gone, 0, 0, 0), std::nullopt);
        EXPECT_FALSE(bus->post(gone, 0, 0, 0));
    }
    EXPECT_EQ(bus->send(d, 0, 5, 0), 15);
}

TEST_F(WindowBusTest, HandlersRunOnTheBusThreadAndMaySendToTheirOwnProcess) {
    std::atomic<bool> onCallerThread{true};
    const auto caller = std::this_thread::get_id();
    const WindowId helper = publishComputing("Helper", kDesktopWindow);
    const WindowId front =
        bus->publish("Front", kDesktopWindow, "/p", [&](uint32_t, uint64_t wparam, int64_t) {
            onCallerThread = std::this_thread::get_id() == caller;
            return bus->send(helper, 0, wparam, 0).value_or(-1) + 1;
        });
    EXPECT_EQ(bus->send(front, 0, 2, 0, 3000), 7);
    EXPECT_FALSE(onCallerThread);

    // And in another process, a handler sending to its own window.
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    EXPECT_EQ(bus->send(other.window(1), worker::kSendToSelf, 4, 1, 3000), 13);
}

TEST_F(WindowBusTest, PostReturnsBeforeTheHandlerRunsAndKeepsTheOrder) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const WindowId w = other.window(1);
    // The handler waits for a file that is only created after post returned.
    ASSERT_TRUE(bus->post(w, worker::kWaitForRelease, 0, 0));
    for (uint64_t i = 1; i <= 3; ++i) ASSERT_TRUE(bus->post(w, worker::kCompute, i, 0));
    std::ofstream(device.path() / "release") << "go";
    EXPECT_EQ(bus->send(w, worker::kCountOf, worker::kWaitForRelease, 0), 1);
    EXPECT_EQ(bus->send(w, worker::kCountOf, worker::kCompute, 0), 3);
    EXPECT_EQ(bus->send(w, worker::kLastWparamOf, worker::kCompute, 0), 3);
    EXPECT_FALSE(bus->post(w + 1000, worker::kCompute, 0, 0));
    EXPECT_FALSE(bus->post(kDesktopWindow, worker::kCompute, 0, 0));
    EXPECT_EQ(bus->send(kDesktopWindow, worker::kCompute, 0, 0), std::nullopt);
}

TEST_F(WindowBusTest, ConcurrentSendersAllGetTheirOwnAnswers) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const WindowId targets[] = {other.window(1), publishComputing("Mine", kDesktopWindow)};
    constexpr int kThreads = 8;
    constexpr int kSends = 60;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSends; ++i) {
                const uint64_t wparam = uint64_t(t) * 1000 + uint64_t(i);
                const auto result = bus->send(targets[i % 2], worker::kCompute, wparam, t);
                if (result != int64_t(wparam * 3) + t) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(bus->send(targets[0], worker::kCountOf, worker::kCompute, 0), kThreads * kSends / 2);
}

TEST_F(WindowBusTest, AStoppedProcessCostsTheSenderOnlyItsTimeOut) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(other.process().stop());  // really stopped: it cannot answer in time
    EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1, 300), std::nullopt);
    other.process().kill(SIGCONT);
    EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1), 4);
}

// Raw bytes to a worker's socket: nothing malformed reaches a handler or stops the
// listener.
TEST_F(WindowBusTest, MalformedFramesAreDroppedAndTheListenerGoesOn) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const WindowId w = other.window(1);
    const auto sockets = filesOfProcess(bus->socketDirectory(), other.process().pid());
    ASSERT_EQ(sockets.size(), 2u);  // its socket and its tree file
    const fs::path socket = sockets[0].extension() == ".sock" ? sockets[0] : sockets[1];

    auto connectRaw = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return fd;
    };
    // The bus's frame: magic "TWB1", kind, window, message, reserved, wparam, lparam.
    auto frame = [](uint32_t magic, uint32_t kind, WindowId window, uint32_t reserved) {
        std::string b(40, '\0');
        const uint32_t msg = worker::kCompute;
        std::memcpy(&b[0], &magic, 4);
        std::memcpy(&b[4], &kind, 4);
        std::memcpy(&b[8], &window, 8);
        std::memcpy(&b[16], &msg, 4);
        std::memcpy(&b[20], &reserved, 4);
        return b;
    };
    const uint32_t kMagic = 0x31425754;
    const struct {
        const char* what;
        std::string bytes;
        size_t answerSize;
    } rows[] = {
        {"nothing", "", 0},
        {"garbage", std::string(40, '\xFF'), 0},
        {"a short frame", frame(kMagic, 1, w, 0).substr(0, 23), 0},
        {"a long run of bytes", std::string(1 << 16, 'A'), 0},
        {"wrong magic", frame(kMagic + 1, 1, w, 0), 0},
        {"unknown kind", frame(kMagic, 7, w, 0), 0},
        {"reserved field set", frame(kMagic, 1, w, 1), 0},
        {"a window it does not have", frame(kMagic, 1, w + 77, 0), 16},
        {"a window of another process", frame(kMagic, 1, (uint64_t(getpid()) << 32) | 1, 0), 16},
    };
    for (const auto& row : rows) {
        const int fd = connectRaw();
        (void)::send(fd, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[64];
        size_t got = 0;
        ssize_t n;
        while ((n = ::recv(fd, answer + got, sizeof answer - got, 0)) > 0) got += size_t(n);
        EXPECT_EQ(got, row.answerSize) << row.what;
        ::close(fd);
    }
    // A connection that says nothing does not hold up the others.
    const int silent = connectRaw();
    EXPECT_EQ(bus->send(w, worker::kCompute, 2, 0, 1500), 6);
    ::close(silent);
    EXPECT_EQ(bus->send(w, worker::kCountOf, worker::kCompute, 0), 1);
}

TEST(WindowBusLongPath, SocketsOfALongDevicePathGoToAShortFolder) {
    TempDir base;
    const fs::path device = base.path() / std::string(70, 'd') / std::string(70, 'e');
    fs::create_directories(device);
    fs::permissions(device, fs::perms::owner_all, fs::perm_options::replace);  // a device is private
    fs::path sockets;
    {
        auto bus = WindowBus::forDevice(device);
        EXPECT_EQ(WindowBus::forDevice(device.string() + "/"), bus);

        WindowBusWorkerProcess other(device, {"0:Worker"});
        ASSERT_TRUE(other.ready());
        EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 0), 3);
        const WindowId mine = bus->publish("Mine", kDesktopWindow, "/p",
                                           [](uint32_t, uint64_t, int64_t) { return int64_t{42}; });
        sockets = bus->socketDirectory();
        ASSERT_FALSE(sockets.empty());
        EXPECT_NE(sockets, device / "run" / "windows");
        EXPECT_LT(sockets.native().size(), 70u);
        struct stat st {};
        ASSERT_EQ(::lstat(sockets.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(bus->send(mine, 0, 0, 0), 42);
        EXPECT_EQ(bus->topLevelWindows().size(), 2u);
        other.process().kill(SIGKILL);
        other.process().wait();
        EXPECT_EQ(idsOf(bus->topLevelWindows()), std::vector<WindowId>{mine});
        EXPECT_TRUE(filesOfProcess(sockets, other.process().pid()).empty());
    }
    releaseSharedInDirectory(device);
    // The folder went with the last socket.
    EXPECT_FALSE(fs::exists(sockets));
}

// --- Trust: nothing of another user, and nobody but the publisher, takes a message ---

TEST_F(WindowBusTest, APlantedWindowNeverReceivesAMessage) {
    ASSERT_NE(publishComputing("Mine", kDesktopWindow), kNoWindow);  // makes the private folders
    // A tree file that names a live process of this user (which publishes nothing) and a
    // socket that somebody else listens on: here, this test process.
    tripora::testing::ChildProcess bystander(
        {WindowBusWorkerProcess::program().string(), "lock", device.path().string(), "bystander"});
    std::string said;
    ASSERT_TRUE(bystander.readLine(&said));
    const pid_t pid = bystander.pid();
    const fs::path socket = device.path() / "run" / "windows" / "planted.sock";
    const int listener = listenAt(socket);
    const WindowId planted = (uint64_t(pid) << 32) | 1;
    std::ofstream(treeFileOf(device.path(), pid))
        << "TriporaWindows 1\nboot " << bootIdText() << "\nsocket " << socket.string() << "\nwindow "
        << planted << " 1 1 Planted /p\n";
    ASSERT_EQ(bus->children(kDesktopWindow).size(), 2u);  // it looks like a window

    EXPECT_EQ(bus->send(planted, worker::kCompute, 1, 1, 2000), std::nullopt);
    EXPECT_FALSE(bus->post(planted, worker::kCompute, 1, 1));
    // The sender may have connected, but it told nothing to a listener that is not the
    // window's process.
    size_t received = 0;
    for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ::close(fd)) {
        char bytes[64];
        ssize_t n;
        while ((n = ::recv(fd, bytes, sizeof bytes, 0)) > 0) received += size_t(n);
    }
    EXPECT_EQ(received, 0u);
    ::close(listener);
}

TEST_F(WindowBusTest, TreeFilesAndSocketsOfAnotherUserAreIgnored) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user (chown)";
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const fs::path tree = treeFileOf(device.path(), other.process().pid());
    const auto socket = WindowBusTreeFile(device.path(), other.process().pid());
    ASSERT_TRUE(socket);
    ASSERT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1), 4);

    ASSERT_EQ(::chown(tree.c_str(), otherUser(), otherUser()), 0);
    EXPECT_TRUE(bus->topLevelWindows().empty());
    EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1), std::nullopt);
    ASSERT_EQ(::chown(tree.c_str(), geteuid(), getegid()), 0);
    EXPECT_EQ(bus->topLevelWindows().size(), 1u);

    ASSERT_EQ(::lchown(socket->c_str(), otherUser(), otherUser()), 0);
    EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1), std::nullopt);
    ASSERT_EQ(::lchown(socket->c_str(), geteuid(), getegid()), 0);
    EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1), 4);
    // The other user's files were neither used nor removed.
    EXPECT_TRUE(fs::exists(tree));
}

TEST(WindowBusTrust, ARunFolderOpenToOthersIsNeitherUsedNorTrusted) {
    ScopedDevice device;
    {
        WindowBusWorkerProcess other(device.path(), {"0:Worker"});
        ASSERT_TRUE(other.ready());
        auto bus = WindowBus::forDevice(device.path());
        ASSERT_EQ(bus->topLevelWindows().size(), 1u);
        ASSERT_EQ(::chmod((device.path() / "run" / "windows").c_str(), 0777), 0);
        EXPECT_TRUE(bus->topLevelWindows().empty());
        EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 1), std::nullopt);
        EXPECT_EQ(bus->publish("Mine", kDesktopWindow, "/p",
                               [](uint32_t, uint64_t, int64_t) { return int64_t{0}; }),
                  kNoWindow);
    }
    releaseSharedInDirectory(device.path());
}

// --- Limits: one peer cannot harm the process ------------------------------------

TEST_F(WindowBusTest, PublishFailsBeforeTheTreeFileOutgrowsItsCap) {
    const std::string module(WindowBus::kMaxModulePathLength, 'm');
    const WindowBus::Handler handler = [](uint32_t, uint64_t, int64_t) { return int64_t{5}; };
    std::vector<WindowId> published;
    bool refused = false;
    for (int i = 0; i < 400 && !refused; ++i) {
        const WindowId id = bus->publish("W", kDesktopWindow, module, handler);
        if (id == kNoWindow)
            refused = true;
        else
            published.push_back(id);
    }
    EXPECT_TRUE(refused);
    EXPECT_GT(published.size(), 200u);
    EXPECT_LE(fs::file_size(treeFileOf(device.path(), getpid())), size_t{1} << 20);
    // Everything that publish reported is there for every reader.
    EXPECT_EQ(bus->topLevelWindows().size(), published.size());
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    EXPECT_EQ(bus->send(published.back(), 0, 0, 0), 5);
    // Room made is room to publish again.
    bus->unpublish(published.back());
    EXPECT_NE(bus->publish("W", kDesktopWindow, module, handler), kNoWindow);
}

TEST_F(WindowBusTest, UnpublishingTheRootOfADeepChainTakesItAll) {
    const WindowId sibling = publishComputing("Sibling", kDesktopWindow);
    std::vector<WindowId> chain;
    WindowId parent = kDesktopWindow;
    for (int i = 0; i < 300; ++i) {
        parent = publishComputing("C", parent);
        ASSERT_NE(parent, kNoWindow);
        chain.push_back(parent);
    }
    bus->unpublish(chain.front());
    EXPECT_EQ(idsOf(bus->topLevelWindows()), std::vector<WindowId>{sibling});
    for (WindowId gone : {chain[1], chain[150], chain.back()})
        EXPECT_EQ(bus->send(gone, 0, 0, 0), std::nullopt);
    EXPECT_EQ(bus->send(sibling, 0, 1, 0), 3);
}

TEST_F(WindowBusTest, AConnectionWithoutAWholeFrameIsDroppedQuickly) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const auto socket = WindowBusTreeFile(device.path(), other.process().pid());
    ASSERT_TRUE(socket);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket->c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::send(fd, "TWB1part", 8, MSG_NOSIGNAL), 8);
    // Well within the time a silent peer was once given (two seconds), the listener
    // hangs up: the read ends with the end of the stream, not with its own time-out.
    timeval timeout{1, 500000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << std::strerror(errno);
    ::close(fd);
}

TEST_F(WindowBusTest, ManyIdleConnectionsOfOneProcessDoNotHoldUpOthers) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const auto socket = WindowBusTreeFile(device.path(), other.process().pid());
    ASSERT_TRUE(socket);
    tripora::testing::ChildProcess idle(
        {WindowBusWorkerProcess::program().string(), "idle", socket->string(), "300"});
    std::string said;
    ASSERT_TRUE(idle.readLine(&said));
    ASSERT_EQ(said.rfind("connected ", 0), 0u) << said;
    // Each send gets through while the idle process still holds its connections.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 2, 1000), 5) << i;
    EXPECT_EQ(::kill(idle.pid(), 0), 0);
}

TEST_F(WindowBusTest, SendsWaitingForAnAnswerAreCappedPerSender) {
    WindowBusWorkerProcess other(device.path(), {"0:Worker"});
    ASSERT_TRUE(other.ready());
    const WindowId w = other.window(1);
    const pid_t pid = other.process().pid();
    const size_t before = openDescriptors(pid);
    // The handler is busy until released; every send meanwhile waits with its connection.
    ASSERT_TRUE(bus->post(w, worker::kWaitForRelease, 0, 0));
    constexpr int kSenders = 120;
    std::atomic<int> finished{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back([&] {
            if (bus->send(w, worker::kCompute, 1, 0, 30000) == 3) ++answered;
            ++finished;
        });
    }
    // The senders over the cap (32 for one sender) are turned away at once; the others wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished < kSenders - 32 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(finished.load(), kSenders - 32);
    EXPECT_LE(openDescriptors(pid), before + 48);
    std::ofstream(device.path() / "release") << "go";
    for (auto& t : senders) t.join();
    EXPECT_GE(answered.load(), 1);
    EXPECT_LE(answered.load(), 32);
    // The worker is as responsive as before.
    EXPECT_EQ(bus->send(w, worker::kCompute, 2, 0), 6);
}

// Sets or removes an environment variable for the object's lifetime.
class ScopedVariable final {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

TEST(WindowBusLongPath, WithoutARuntimeFolderEachProcessMakesItsOwnRandomFolder) {
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedVariable noTmpdir("TMPDIR", nullptr);
    // Another user (or anyone) who made the once fixed folder first changes nothing.
    const fs::path fixed = "/tmp/tripora-" + std::to_string(geteuid());
    const bool planted = ::mkdir(fixed.c_str(), 0700) == 0;
    if (planted) ::chmod(fixed.c_str(), 0777);
    TempDir base;
    const fs::path device = base.path() / std::string(70, 'd') / std::string(70, 'e');
    fs::create_directories(device);
    fs::permissions(device, fs::perms::owner_all, fs::perm_options::replace);
    fs::path sockets;
    {
        auto bus = WindowBus::forDevice(device);
        EXPECT_TRUE(bus->socketDirectory().empty());  // made with the first window
        const WindowId mine = bus->publish("Mine", kDesktopWindow, "/p",
                                           [](uint32_t, uint64_t, int64_t) { return int64_t{42}; });
        ASSERT_NE(mine, kNoWindow);
        sockets = bus->socketDirectory();
        EXPECT_EQ(sockets.parent_path(), fs::path("/tmp"));
        EXPECT_EQ(sockets.filename().string().rfind("tripora-", 0), 0u);
        EXPECT_NE(sockets, fixed);
        struct stat st {};
        ASSERT_EQ(::lstat(sockets.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        WindowBusWorkerProcess other(device, {"0:Worker"});
        ASSERT_TRUE(other.ready());
        EXPECT_EQ(bus->send(other.window(1), worker::kCompute, 1, 0), 3);
        EXPECT_EQ(bus->topLevelWindows().size(), 2u);
        // A killed process's folder goes with its socket.
        const auto tree = WindowBusTreeFile(device, other.process().pid());
        ASSERT_TRUE(tree);
        const fs::path otherFolder = tree->parent_path();
        EXPECT_NE(otherFolder, sockets);
        EXPECT_TRUE(fs::exists(otherFolder));
        other.process().kill(SIGKILL);
        other.process().wait();
        EXPECT_EQ(idsOf(bus->topLevelWindows()), std::vector<WindowId>{mine});
        EXPECT_FALSE(fs::exists(otherFolder));
    }
    releaseSharedInDirectory(device);
    EXPECT_FALSE(fs::exists(sockets));
    if (planted) ::rmdir(fixed.c_str());
}

TEST(WindowBusShortPath, SocketsOfAShortDevicePathLieBesideTheTree) {
    ScopedDevice device;
    EXPECT_EQ(WindowBus::forDevice(device.path())->socketDirectory(), device.path() / "run" / "windows");
}

}  // namespace
}  // namespace tripora::platform
