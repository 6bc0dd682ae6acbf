#include "platform/windows/WindowBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/device/DeviceDirectory.h"
#include "platform/device/PrivateFile.h"
#include "platform/text/NameHash.h"

namespace tripora::platform {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One message: magic, kind, window, message, reserved (0), wparam, lparam; native byte
// order, since both ends run on the same machine. The answer: magic, status, result.
constexpr uint32_t kFrameMagic = 0x31425754;  // "TWB1"
constexpr uint32_t kReplyMagic = 0x31525754;  // "TWR1"
constexpr uint32_t kKindSend = 1;
constexpr uint32_t kKindPost = 2;
constexpr size_t kFrameSize = 40;
constexpr size_t kReplySize = 16;

enum ReplyStatus : uint32_t {
    kAnswered = 0,      // the handler's result (for a post: queued for a live window)
    kNoSuchWindow = 1,  // not a window of this process (any more)
    kBusy = 2,          // too many messages waiting
    kHandlerFailed = 3,
};

// A connection must deliver its whole frame within this time, or it is dropped; slow
// or silent connections never hold up the others. A sender writes its frame right
// after connecting, so this is ample for any live process.
constexpr int kFrameTimeoutMs = 100;
constexpr int kPostTimeoutMs = 2000;
// Connections still sending their frame: in all, and from one process.
constexpr size_t kMaxPendingConnections = 64;
constexpr size_t kMaxPendingPerPeer = 8;
constexpr size_t kMaxQueuedMessages = 4096;
// Sends waiting for their answer keep their connection open: from one process at most
// this many, and in all at most a quarter of the descriptor limit (see heldSendLimit),
// so no peer can use up this process's descriptors.
constexpr size_t kMaxQueuedSendsPerPeer = 32;
// How long the listener stops accepting when the process is out of descriptors.
constexpr int kAcceptPauseMs = 100;
constexpr size_t kMaxTreeFileSize = size_t{1} << 20;
// "<pid>-<start>.sock" at its longest: a 32-bit and a 64-bit number.
constexpr size_t kMaxSocketNameLength = 10 + 1 + 20 + 5;
constexpr std::string_view kTreeHeader = "TriporaWindows 1";

struct Frame {
    uint32_t kind = 0;
    WindowId window = kNoWindow;
    uint32_t msg = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

template <typename T>
void put(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
T get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::array<uint8_t, kFrameSize> encodeFrame(const Frame& f) {
    std::array<uint8_t, kFrameSize> b{};
    put(b.data(), kFrameMagic);
    put(b.data() + 4, f.kind);
    put(b.data() + 8, f.window);
    put(b.data() + 16, f.msg);
    put(b.data() + 20, uint32_t{0});
    put(b.data() + 24, f.wparam);
    put(b.data() + 32, f.lparam);
    return b;
}

std::optional<Frame> decodeFrame(const uint8_t* b) {
    if (get<uint32_t>(b) != kFrameMagic || get<uint32_t>(b + 20) != 0) return std::nullopt;
    Frame f;
    f.kind = get<uint32_t>(b + 4);
    if (f.kind != kKindSend && f.kind != kKindPost) return std::nullopt;
    f.window = get<uint64_t>(b + 8);
    f.msg = get<uint32_t>(b + 16);
    f.wparam = get<uint64_t>(b + 24);
    f.lparam = get<int64_t>(b + 32);
    return f;
}

pid_t ownerOf(WindowId window) { return static_cast<pid_t>(window >> 32); }

int msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, 1000000));
}

// Waits until fd is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, msUntil(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool writeAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool readExact(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool fillAddress(const fs::path& socket, sockaddr_un* addr) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    if (socket.native().size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, socket.c_str(), socket.native().size());
    return true;
}

// A connected socket, or -1. A full backlog is waited out until the deadline.
int connectTo(const fs::path& socket, Clock::time_point deadline) {
    sockaddr_un addr;
    if (!fillAddress(socket, &addr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    while (true) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno == EAGAIN && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
        }
        ::close(fd);
        return -1;
    }
}

void sendReply(int fd, uint32_t status, int64_t result) {
    std::array<uint8_t, kReplySize> b{};
    put(b.data(), kReplyMagic);
    put(b.data() + 4, status);
    put(b.data() + 8, result);
    // The sender may have given up and gone; its answer is then dropped.
    (void)::send(fd, b.data(), b.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The process at the other end of a connection; nullopt unless it runs as this user.
std::optional<pid_t> peerOfSameUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != geteuid())
        return std::nullopt;
    return cred.pid;
}

// Sends that may wait for their answer at once, by the process's descriptor limit.
size_t heldSendLimit() {
    rlimit limit{};
    size_t descriptors = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        descriptors = limit.rlim_cur;
    return std::clamp<size_t>(descriptors / 4, 16, kMaxQueuedMessages);
}

// A directory of this user that nobody else can write into or read: only there are
// tree files and sockets trusted.
bool isPrivateDirectory(const fs::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

uint64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}


template <typename T>
bool parseNumber(std::string_view s, T* out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

// Fields of the tree file are separated by spaces, so spaces, control bytes and '%'
// are written as %XX.
std::string escape(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '%') {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        unsigned value = 0;
        if (i + 2 >= s.size()) return std::nullopt;
        const auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
        if (ec != std::errc() || end != s.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

enum class Owner { Anyone, ThisUser };

// Reads a small regular file whole; nullopt for anything else (a FIFO or device put
// there never blocks the reader), and, when asked, for a file of another user.
std::optional<std::string> readSmallFile(const fs::path& file, Owner owner = Owner::Anyone) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxTreeFileSize ||
        (owner == Owner::ThisUser && st.st_uid != geteuid())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buf[8192];
    while (text.size() <= kMaxTreeFileSize) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (text.size() > kMaxTreeFileSize) return std::nullopt;
    return text;
}

// --- Processes -------------------------------------------------------------------

bool procAvailable() {
    static const bool available = ::access("/proc/self/stat", R_OK) == 0;
    return available;
}

// The start time (clock ticks after boot) of a running process; nullopt when there is
// no such process or it has ended and only waits to be reaped. With the process id it
// names one process for the whole uptime, even when ids are reused.
std::optional<uint64_t> startTimeOf(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const auto text = readSmallFile(path);
    if (!text) return std::nullopt;
    const size_t close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(close + 1);
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.ends_with('\n')) rest.remove_suffix(1);
    const auto fields = split(rest, ' ');
    // Fields after the command: state (3rd of the line), ..., start time (22nd).
    if (fields.size() < 20 || fields[0].empty()) return std::nullopt;
    const char state = fields[0][0];
    if (state == 'Z' || state == 'X' || state == 'x') return std::nullopt;
    uint64_t start = 0;
    if (!parseNumber(fields[19], &start)) return std::nullopt;
    return start;
}

uint64_t ownStartTime() {
    if (!procAvailable()) return 0;
    return startTimeOf(getpid()).value_or(0);
}

bool processAlive(pid_t pid, uint64_t start) {
    if (pid <= 0) return false;
    if (procAvailable()) {
        const auto actual = startTimeOf(pid);
        return actual && *actual == start;
    }
    return start == 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Files of a previous boot can name a process of this one; the boot id tells them apart.
const std::string& bootId() {
    static const std::string id = [] {
        std::string text = readSmallFile("/proc/sys/kernel/random/boot_id").value_or("");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }();
    return id;
}

// --- Tree files ------------------------------------------------------------------

struct TreeEntry {
    WindowId id = kNoWindow;
    WindowId parent = kNoWindow;
    uint64_t stamp = 0;  // publication order across the device
    std::string className;
    std::string modulePath;
};

struct TreeFile {
    std::string boot;
    fs::path socket;
    std::vector<TreeEntry> windows;
};

struct ProcessFile {
    pid_t pid = 0;
    uint64_t start = 0;
    fs::path path;
};

std::string processName(pid_t pid, uint64_t start) {
    return std::to_string(pid) + "-" + std::to_string(start);
}

std::string formatTreeFile(const TreeFile& tree) {
    std::string text;
    text.reserve(64 + tree.socket.native().size() + tree.windows.size() * 96);
    text += kTreeHeader;
    text += "\nboot " + escape(tree.boot) + "\nsocket " + escape(tree.socket.native()) + "\n";
    for (const auto& w : tree.windows) {
        text += "window " + std::to_string(w.id) + " " + std::to_string(w.parent) + " " +
                std::to_string(w.stamp) + " " + escape(w.className) + " " + escape(w.modulePath) + "\n";
    }
    return text;
}

// The whole file or nothing: a file that is not exactly what a bus writes is ignored.
std::optional<TreeFile> parseTreeFile(std::string_view text, pid_t pid) {
    if (text.empty() || text.back() != '\n') return std::nullopt;
    text.remove_suffix(1);
    const auto lines = split(text, '\n');
    if (lines.size() < 3 || lines[0] != kTreeHeader) return std::nullopt;
    TreeFile tree;
    const auto boot = split(lines[1], ' ');
    const auto socket = split(lines[2], ' ');
    if (boot.size() != 2 || boot[0] != "boot" || socket.size() != 2 || socket[0] != "socket")
        return std::nullopt;
    auto bootText = unescape(boot[1]);
    auto socketText = unescape(socket[1]);
    if (!bootText || !socketText || socketText->empty()) return std::nullopt;
    tree.boot = std::move(*bootText);
    tree.socket = std::move(*socketText);
    for (size_t i = 3; i < lines.size(); ++i) {
        const auto fields = split(lines[i], ' ');
        if (fields.size() != 6 || fields[0] != "window") return std::nullopt;
        TreeEntry w;
        auto className = unescape(fields[4]);
        auto modulePath = unescape(fields[5]);
        if (!parseNumber(fields[1], &w.id) || !parseNumber(fields[2], &w.parent) ||
            !parseNumber(fields[3], &w.stamp) || !className || !modulePath)
            return std::nullopt;
        if (ownerOf(w.id) != pid || w.parent == kNoWindow || className->empty() ||
            className->size() > WindowBus::kMaxClassNameLength)
            return std::nullopt;
        w.className = std::move(*className);
        w.modulePath = std::move(*modulePath);
        tree.windows.push_back(std::move(w));
    }
    return tree;
}

std::optional<ProcessFile> parseTreeFileName(const fs::path& path) {
    const std::string name = path.filename().native();
    constexpr std::string_view kSuffix = ".win";
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return std::nullopt;
    const auto parts = split(std::string_view(name).substr(0, name.size() - kSuffix.size()), '-');
    ProcessFile file;
    if (parts.size() != 2 || !parseNumber(parts[0], &file.pid) || !parseNumber(parts[1], &file.start) ||
        file.pid <= 0)
        return std::nullopt;
    file.path = path;
    return file;
}

// The tree files in the windows folder, optionally only those of one process id. A
// folder that is not private to this user has none that can be trusted.
std::vector<ProcessFile> listTreeFiles(const fs::path& windowsDir, pid_t onlyPid = 0) {
    std::vector<ProcessFile> files;
    if (!isPrivateDirectory(windowsDir)) return files;
    std::error_code ec;
    for (fs::directory_iterator it(windowsDir, ec), end; !ec && it != end; it.increment(ec)) {
        auto file = parseTreeFileName(it->path());
        if (file && (onlyPid == 0 || file->pid == onlyPid)) files.push_back(std::move(*file));
    }
    return files;
}

// Removes what an ended process of this user left: its tree file, its socket and the
// socket's own folder when that is now empty. A socket is only removed under the name
// that process gave it, whatever its file says; files of other users are left alone.
void removeLeftovers(const ProcessFile& file) {
    struct stat st {};
    if (::lstat(file.path.c_str(), &st) != 0 || st.st_uid != geteuid()) return;
    if (const auto text = readSmallFile(file.path, Owner::ThisUser)) {
        if (const auto tree = parseTreeFile(*text, file.pid)) {
            if (tree->socket.filename() == processName(file.pid, file.start) + ".sock" &&
                ::lstat(tree->socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid()) {
                ::unlink(tree->socket.c_str());
                if (tree->socket.parent_path() != file.path.parent_path())
                    ::rmdir(tree->socket.parent_path().c_str());
            }
        }
    }
    ::unlink(file.path.c_str());
}

// The tree of a live process; nullopt (removing its files) when it has ended.
std::optional<TreeFile> loadLive(const ProcessFile& file) {
    if (!processAlive(file.pid, file.start)) {
        removeLeftovers(file);
        return std::nullopt;
    }
    const auto text = readSmallFile(file.path, Owner::ThisUser);
    if (!text) return std::nullopt;
    auto tree = parseTreeFile(*text, file.pid);
    // A file of an earlier boot whose name matches a process of this one is skipped; that
    // process replaces it when it publishes.
    if (!tree || tree->boot != bootId()) return std::nullopt;
    return tree;
}

// A private directory of this user (created 0700); nullopt when it exists but belongs
// to someone else, is a link, or is open to others.
std::optional<fs::path> privateDirectory(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}

std::string hashName(const fs::path& deviceDir) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(text::nameHash(deviceDir.native())));
    return hex;
}

bool fitsSocketAddress(const fs::path& dir) {
    return dir.native().size() + 1 + kMaxSocketNameLength < sizeof(sockaddr_un::sun_path);
}

// The user's runtime folder for sockets of long device paths: a private folder named by
// a hash of the device path under $XDG_RUNTIME_DIR (created when needed). Empty without
// $XDG_RUNTIME_DIR or when it is not usable.
fs::path runtimeSocketDirectory(const fs::path& deviceDir) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (!xdg || *xdg != '/') return {};
    const fs::path base = fs::path(xdg) / "tripora";
    const fs::path dir = base / hashName(deviceDir);
    if (fitsSocketAddress(dir) && privateDirectory(base) && privateDirectory(dir)) return dir;
    return {};
}

// A fresh folder of this process in the shared temporary folder, with a random name and
// mode 0700 (mkdtemp), so nobody can prepare it beforehand. Empty when none can be made.
fs::path temporarySocketDirectory() {
    std::vector<fs::path> bases;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') bases.push_back(tmp);
    bases.push_back("/tmp");
    for (const auto& base : bases) {
        std::string templ = (base / "tripora-XXXXXX").native();
        if (!fitsSocketAddress(templ) || !::mkdtemp(templ.data())) continue;
        if (isPrivateDirectory(templ)) return templ;
        ::rmdir(templ.c_str());
    }
    return {};
}

// Where this process's socket goes: beside the tree files when the path is short enough,
// else the runtime folder, else a fresh temporary folder. Empty when none is usable.
fs::path socketDirectoryFor(const fs::path& deviceDir, const fs::path& windowsDir) {
    if (fitsSocketAddress(windowsDir)) return windowsDir;
    if (fs::path dir = runtimeSocketDirectory(deviceDir); !dir.empty()) return dir;
    return temporarySocketDirectory();
}

fs::path normalised(const fs::path& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    if (ec) p = dir;
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

struct LocalWindow {
    WindowId parent = kNoWindow;
    uint64_t stamp = 0;
    std::string className;
    std::string modulePath;
    std::shared_ptr<const WindowBus::Handler> handler;
};

struct Job {
    Frame frame;
    int fd = -1;  // the sender's connection; -1 for a posted message
    pid_t peer = 0;
};

}  // namespace

// The shared state of a bus and its two threads: the listener, which accepts
// connections and reads their frames, and the message thread, which runs the handlers.
// The threads hold the core too, so a bus dropped inside a handler stays valid until
// that handler returns.
struct WindowBus::Core {
    fs::path deviceDir;
    fs::path windowsDir;

    std::mutex mutex;  // the windows of this process, their file and the endpoint
    std::map<WindowId, LocalWindow> windows;
    uint32_t nextCounter = 1;
    uint64_t lastStamp = 0;
    bool listening = false;
    pid_t pid = 0;
    uint64_t start = 0;
    fs::path treeFile;
    fs::path socketPath;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::thread listener;
    std::thread messageThread;
    std::atomic<std::thread::id> messageThreadId{};

    std::mutex queueMutex;
    std::condition_variable queueReady;
    std::deque<Job> queue;
    std::map<pid_t, size_t> heldSends;  // queued sends (each with its connection) by sender
    size_t heldSendTotal = 0;
    const size_t maxHeldSends = heldSendLimit();
    bool stopping = false;

    ~Core() {
        if (listenFd >= 0) ::close(listenFd);
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
    }

    std::shared_ptr<const Handler> handlerOf(WindowId window) {
        std::lock_guard lock(mutex);
        const auto it = windows.find(window);
        return it == windows.end() ? nullptr : it->second.handler;
    }

    // Called with `mutex` held. False, leaving the file as it was, when the tree would
    // not fit its size cap (readers would ignore it) or cannot be written.
    bool writeTreeFile() {
        TreeFile tree;
        tree.boot = bootId();
        tree.socket = socketPath;
        tree.windows.reserve(windows.size());
        for (const auto& [id, w] : windows)
            tree.windows.push_back({id, w.parent, w.stamp, w.className, w.modulePath});
        const std::string text = formatTreeFile(tree);
        if (text.size() > kMaxTreeFileSize) return false;
        return replaceFile(treeFile, text, nullptr);
    }

    // Called with `mutex` held, at the first publish.
    bool startListening(const std::shared_ptr<Core>& self) {
        // The device directory and the folders of the tree are private to this user.
        if (!ensurePrivateDirectory(deviceDir, nullptr) ||
            !ensurePrivateDirectory(windowsDir.parent_path(), nullptr, DirectoryLinks::Refuse) ||
            !ensurePrivateDirectory(windowsDir, nullptr, DirectoryLinks::Refuse))
            return false;
        if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        pid = getpid();
        start = ownStartTime();
        const std::string name = processName(pid, start);
        treeFile = windowsDir / (name + ".win");
        // A runtime folder can vanish between its creation and the bind, when the last
        // other process of the device stops and removes it; it is made again.
        for (int attempt = 0; attempt < 3 && listenFd < 0; ++attempt) {
            const fs::path socketDir = socketDirectoryFor(deviceDir, windowsDir);
            if (socketDir.empty()) return false;
            socketPath = socketDir / (name + ".sock");
            listenFd = bindSocket(socketPath);
            if (listenFd < 0 && socketDir != windowsDir) ::rmdir(socketDir.c_str());
        }
        if (listenFd < 0) return false;
        listener = std::thread([self] { self->listen(); });
        messageThread = std::thread([self] { self->runMessages(); });
        listening = true;
        return true;
    }

    // A listening socket at `path` (only this user may connect), or -1.
    static int bindSocket(const fs::path& path) {
        sockaddr_un addr;
        if (!fillAddress(path, &addr)) return -1;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        return fd;
    }

    void stop() {
        {
            std::lock_guard lock(queueMutex);
            stopping = true;
        }
        queueReady.notify_all();
        if (wake[1] >= 0) {
            const char c = 0;
            (void)::write(wake[1], &c, 1);
        }
        if (listener.joinable()) listener.join();
        if (messageThread.joinable()) {
            if (messageThread.get_id() == std::this_thread::get_id())
                messageThread.detach();
            else
                messageThread.join();
        }
        std::lock_guard lock(mutex);
        windows.clear();
        if (listening) {
            ::unlink(treeFile.c_str());
            ::unlink(socketPath.c_str());
            // The runtime folder of a long device path goes with its last socket.
            if (socketPath.parent_path() != windowsDir) ::rmdir(socketPath.parent_path().c_str());
        }
    }

    void listen() {
        struct Pending {
            int fd;
            pid_t peer;
            std::array<uint8_t, kFrameSize> frame;
            size_t have;
            Clock::time_point deadline;
        };
        std::vector<Pending> pending;
        std::map<pid_t, size_t> pendingByPeer;
        std::vector<pollfd> fds;
        // Out of descriptors, the listener stops accepting for a moment instead of
        // spinning on a listening socket that stays readable.
        Clock::time_point acceptPausedUntil = Clock::time_point::min();
        auto drop = [&](const Pending& p) {
            ::close(p.fd);
            if (--pendingByPeer[p.peer] == 0) pendingByPeer.erase(p.peer);
        };
        while (true) {
            const auto before = Clock::now();
            const bool accepting = pending.size() < kMaxPendingConnections && before >= acceptPausedUntil;
            fds.clear();
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({accepting ? listenFd : -1, POLLIN, 0});
            Clock::time_point next = Clock::time_point::max();
            if (!accepting && before < acceptPausedUntil) next = acceptPausedUntil;
            for (const auto& p : pending) {
                fds.push_back({p.fd, POLLIN, 0});
                next = std::min(next, p.deadline);
            }
            const int timeout = next == Clock::time_point::max() ? -1 : msUntil(next);
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
            if (fds[0].revents) {
                char drain[16];
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
                std::lock_guard lock(queueMutex);
                if (stopping) break;
            }
            std::vector<Pending> waiting;
            const auto now = Clock::now();
            for (size_t i = 0; i < pending.size(); ++i) {
                Pending& p = pending[i];
                bool done = false;
                if (fds[i + 2].revents) {
                    const ssize_t n = ::recv(p.fd, p.frame.data() + p.have, kFrameSize - p.have, 0);
                    if (n > 0) {
                        p.have += static_cast<size_t>(n);
                        if (p.have == kFrameSize) {
                            take(p.fd, p.peer, p.frame.data());
                            if (--pendingByPeer[p.peer] == 0) pendingByPeer.erase(p.peer);
                            done = true;
                        }
                    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        drop(p);
                        done = true;
                    }
                }
                if (!done && now >= p.deadline) {
                    drop(p);
                    done = true;
                }
                if (!done) waiting.push_back(p);
            }
            pending.swap(waiting);
            if (accepting && (fds[1].revents & POLLIN)) {
                while (pending.size() < kMaxPendingConnections) {
                    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0) {
                        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                            acceptPausedUntil = Clock::now() + std::chrono::milliseconds(kAcceptPauseMs);
                        break;
                    }
                    const auto peer = peerOfSameUser(fd);
                    // Another user, or one process holding too many half-sent connections:
                    // dropped at once, so others still get through.
                    if (!peer || pendingByPeer[*peer] >= kMaxPendingPerPeer) {
                        if (peer && pendingByPeer[*peer] == 0) pendingByPeer.erase(*peer);
                        ::close(fd);
                        continue;
                    }
                    ++pendingByPeer[*peer];
                    pending.push_back(
                        {fd, *peer, {}, 0, Clock::now() + std::chrono::milliseconds(kFrameTimeoutMs)});
                }
            }
        }
        for (const auto& p : pending) ::close(p.fd);
    }

    // A whole frame arrived on `fd` from process `peer`: answer it at once (no such
    // window, busy, a post taken) or queue it for the message thread, which answers and
    // closes. A send keeps its connection open until answered, so sends waiting in the
    // queue are capped per sender and in all.
    void take(int fd, pid_t peer, const uint8_t* bytes) {
        const auto frame = decodeFrame(bytes);
        if (!frame) {
            ::close(fd);
            return;
        }
        if (!handlerOf(frame->window)) {
            sendReply(fd, kNoSuchWindow, 0);
            ::close(fd);
            return;
        }
        const bool isSend = frame->kind == kKindSend;
        bool queued = false;
        {
            std::lock_guard lock(queueMutex);
            const bool room =
                queue.size() < kMaxQueuedMessages &&
                (!isSend || (heldSendTotal < maxHeldSends && heldSends[peer] < kMaxQueuedSendsPerPeer));
            if (!stopping && room) {
                queue.push_back({*frame, isSend ? fd : -1, peer});
                if (isSend) {
                    ++heldSends[peer];
                    ++heldSendTotal;
                }
                queued = true;
            } else if (isSend && heldSends[peer] == 0) {
                heldSends.erase(peer);
            }
        }
        if (!queued) {
            sendReply(fd, kBusy, 0);
            ::close(fd);
            return;
        }
        queueReady.notify_one();
        if (!isSend) {
            sendReply(fd, kAnswered, 0);
            ::close(fd);
        }
    }

    void runMessages() {
        messageThreadId = std::this_thread::get_id();
        while (true) {
            Job job;
            {
                std::unique_lock lock(queueMutex);
                queueReady.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) break;
                job = queue.front();
                queue.pop_front();
            }
            if (job.fd >= 0) {
                std::lock_guard lock(queueMutex);
                --heldSendTotal;
                if (--heldSends[job.peer] == 0) heldSends.erase(job.peer);
            }
            uint32_t status = kNoSuchWindow;
            int64_t result = 0;
            if (const auto handler = handlerOf(job.frame.window)) {
                status = call(*handler, job.frame.msg, job.frame.wparam, job.frame.lparam, &result);
            }
            if (job.fd >= 0) {
                sendReply(job.fd, status, result);
                ::close(job.fd);
            }
        }
        std::lock_guard lock(queueMutex);
        for (const auto& job : queue)
            if (job.fd >= 0) ::close(job.fd);
        queue.clear();
        heldSends.clear();
        heldSendTotal = 0;
    }

    // A handler that throws answers as a failed one; nothing leaves the bus's thread.
    static uint32_t call(const Handler& handler, uint32_t msg, uint64_t wparam, int64_t lparam,
                         int64_t* result) {
        try {
            *result = handler(msg, wparam, lparam);
            return kAnswered;
        } catch (...) {
            return kHandlerFailed;
        }
    }
};

namespace {

struct OpenBuses {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<WindowBus>> byDirectory;
};

// Never destroyed: a bus's message thread may be inside a handler that waits for the
// thread that runs the program's exit, and a bus is stopped only by its release.
OpenBuses& openBuses() {
    static OpenBuses* buses = [] {
        auto* created = new OpenBuses;
        registerDirectoryRelease([created](const fs::path& dir) {
            std::shared_ptr<WindowBus> released;
            std::lock_guard lock(created->mutex);
            if (auto it = created->byDirectory.find(normalised(dir).native());
                it != created->byDirectory.end()) {
                released = std::move(it->second);
                created->byDirectory.erase(it);
            }
        });
        return created;
    }();
    return *buses;
}

struct Reply {
    uint32_t status = kNoSuchWindow;
    int64_t result = 0;
};

// A socket of this user in a private folder of this user, as a bus makes it; another
// user's socket, or one in a folder others can change, is never connected to.
bool isOwnSocket(const fs::path& socket) {
    struct stat st {};
    return socket.has_parent_path() && isPrivateDirectory(socket.parent_path()) &&
           ::lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

// One message to another process's window: find its socket, send the frame, wait for
// the answer. nullopt when any step fails or the deadline passes.
std::optional<Reply> exchange(const fs::path& windowsDir, const Frame& frame, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::optional<fs::path> socket;
    for (const auto& file : listTreeFiles(windowsDir, ownerOf(frame.window))) {
        const auto tree = loadLive(file);
        if (!tree) continue;
        for (const auto& w : tree->windows) {
            if (w.id == frame.window) socket = tree->socket;
        }
    }
    if (!socket || !isOwnSocket(*socket)) return std::nullopt;
    const int fd = connectTo(*socket, deadline);
    if (fd < 0) return std::nullopt;
    // Only the process that published the window may take the message: the listener at
    // the other end must run as this user, with the process id the tree file names.
    if (peerOfSameUser(fd) != std::optional<pid_t>(ownerOf(frame.window))) {
        ::close(fd);
        return std::nullopt;
    }
    const auto bytes = encodeFrame(frame);
    std::array<uint8_t, kReplySize> answer{};
    std::optional<Reply> reply;
    if (writeAll(fd, bytes.data(), bytes.size(), deadline) &&
        readExact(fd, answer.data(), answer.size(), deadline) &&
        get<uint32_t>(answer.data()) == kReplyMagic) {
        reply = Reply{get<uint32_t>(answer.data() + 4), get<int64_t>(answer.data() + 8)};
    }
    ::close(fd);
    return reply;
}

}  // namespace

std::shared_ptr<WindowBus> WindowBus::forDevice(const std::filesystem::path& deviceDir) {
    const fs::path dir = normalised(deviceDir);
    auto& buses = openBuses();
    std::lock_guard lock(buses.mutex);
    auto& bus = buses.byDirectory[dir.native()];
    if (!bus) bus.reset(new WindowBus(dir));
    return bus;
}

WindowBus::WindowBus(std::filesystem::path deviceDir) : m_core(std::make_shared<Core>()) {
    m_core->deviceDir = std::move(deviceDir);
    m_core->windowsDir = m_core->deviceDir / "run" / "windows";
}

WindowBus::~WindowBus() { m_core->stop(); }

const std::filesystem::path& WindowBus::deviceDirectory() const { return m_core->deviceDir; }

std::filesystem::path WindowBus::socketDirectory() const {
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->listening) return m_core->socketPath.parent_path();
    }
    if (fitsSocketAddress(m_core->windowsDir)) return m_core->windowsDir;
    return runtimeSocketDirectory(m_core->deviceDir);
}

WindowId WindowBus::publish(std::string className, WindowId parent, std::string modulePath, Handler handler) {
    if (className.empty() || className.size() > kMaxClassNameLength ||
        modulePath.size() > kMaxModulePathLength || !handler || parent == kNoWindow)
        return kNoWindow;
    const bool localParent = ownerOf(parent) == getpid();
    if (parent != kDesktopWindow && !localParent) {
        bool found = false;
        for (const auto& file : listTreeFiles(m_core->windowsDir, ownerOf(parent))) {
            if (const auto tree = loadLive(file)) {
                for (const auto& w : tree->windows) found = found || w.id == parent;
            }
        }
        if (!found) return kNoWindow;
    }
    Core& core = *m_core;
    std::lock_guard lock(core.mutex);
    if (localParent && !core.windows.count(parent)) return kNoWindow;
    if (!core.listening && !core.startListening(m_core)) return kNoWindow;
    if (core.nextCounter == 0) return kNoWindow;  // four billion windows in one process
    const WindowId id = (static_cast<uint64_t>(core.pid) << 32) | core.nextCounter++;
    core.lastStamp = std::max(monotonicNanoseconds(), core.lastStamp + 1);
    core.windows[id] = {parent, core.lastStamp, std::move(className), std::move(modulePath),
                        std::make_shared<const Handler>(std::move(handler))};
    if (!core.writeTreeFile()) {
        core.windows.erase(id);
        return kNoWindow;
    }
    return id;
}

void WindowBus::unpublish(WindowId window) {
    Core& core = *m_core;
    std::lock_guard lock(core.mutex);
    if (!core.windows.count(window)) return;
    // The window and its descendants, found through one index of children: linear in
    // the number of windows, however deep the tree.
    std::multimap<WindowId, WindowId> childrenOf;
    for (const auto& [id, w] : core.windows) childrenOf.emplace(w.parent, id);
    std::vector<WindowId> gone{window};
    for (size_t i = 0; i < gone.size(); ++i) {
        const auto [first, last] = childrenOf.equal_range(gone[i]);
        for (auto it = first; it != last; ++it) gone.push_back(it->second);
    }
    for (WindowId id : gone) core.windows.erase(id);
    core.writeTreeFile();
}

std::vector<WindowInfo> WindowBus::children(WindowId parent) const {
    std::vector<std::pair<uint64_t, WindowInfo>> found;
    for (const auto& file : listTreeFiles(m_core->windowsDir)) {
        const auto tree = loadLive(file);
        if (!tree) continue;
        for (const auto& w : tree->windows) {
            if (w.parent == parent)
                found.push_back({w.stamp, {w.id, w.parent, w.className, w.modulePath, file.pid}});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.id < b.second.id;
    });
    std::vector<WindowInfo> out;
    out.reserve(found.size());
    for (auto& [stamp, info] : found) out.push_back(std::move(info));
    return out;
}

std::optional<int64_t> WindowBus::send(WindowId window, uint32_t msg, uint64_t wparam, int64_t lparam,
                                       int timeoutMs) {
    if (window == kNoWindow || window == kDesktopWindow) return std::nullopt;
    if (ownerOf(window) == getpid()) {
        const auto handler = m_core->handlerOf(window);
        if (!handler) return std::nullopt;
        if (m_core->messageThreadId.load() == std::this_thread::get_id()) {
            int64_t result = 0;
            if (Core::call(*handler, msg, wparam, lparam, &result) != kAnswered) return std::nullopt;
            return result;
        }
    }
    const auto reply = exchange(m_core->windowsDir, {kKindSend, window, msg, wparam, lparam}, timeoutMs);
    if (!reply || reply->status != kAnswered) return std::nullopt;
    return reply->result;
}

bool WindowBus::post(WindowId window, uint32_t msg, uint64_t wparam, int64_t lparam) {
    if (window == kNoWindow || window == kDesktopWindow) return false;
    if (ownerOf(window) == getpid() && !m_core->handlerOf(window)) return false;
    const auto reply = exchange(m_core->windowsDir, {kKindPost, window, msg, wparam, lparam}, kPostTimeoutMs);
    return reply && reply->status == kAnswered;
}

}  // namespace tripora::platform
