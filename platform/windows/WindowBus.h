// The handheld's window tree and window messages, shared by the processes of one device.
//
// A process publishes windows (class name, parent, the program file it runs) and
// answers the messages sent or posted to them; any process of the device walks the
// tree and sends or posts to any window. This is what lets Tripora and TPDevice find
// and wake the Today item that the shell hosts, and a second copy of Tripora hand its
// launch request to the running one.
//
// The tree lives under <device>/run/windows/: one file per publishing process
// ("<pid>-<start>.win"), always replaced whole (written, then renamed), so a reader
// never sees half of one. Each publishing process listens on one Unix-domain socket
// ("<pid>-<start>.sock", beside the file, or under a short runtime directory named by
// a hash of the device path when the device path is too long for a socket address).
// A message travels as one fixed-size frame and its answer as another. Both ends check
// the other: a process only takes messages from processes of its own user, and only
// sends to the process that published the window (its user and process id, from the
// connection's credentials). The folders are private to the user; tree files and
// sockets of other users are ignored. Windows of a process that has ended, even one that
// was killed, are skipped by every reader, and their files are removed.
//
// Limits keep one misbehaving peer from harming the process: a connection must deliver
// its frame within 100 ms, each peer has few connection slots and few sends waiting for
// an answer, and when the process runs out of descriptors it pauses accepting.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tripora::platform {

// Window ids are unique across the processes of a device: the publishing process's id
// in the upper half, a per-process counter (from 1) in the lower half.
using WindowId = uint64_t;
inline constexpr WindowId kNoWindow = 0;
// The desktop window: the parent of every top-level window. Nothing answers messages
// sent to it.
inline constexpr WindowId kDesktopWindow = 1;

struct WindowInfo {
    WindowId id = kNoWindow;
    WindowId parent = kNoWindow;
    std::string className;   // UTF-8, compared as bytes (so with regard to case)
    std::string modulePath;  // the program file of the owning process, as it published it
    pid_t pid = 0;
};

class WindowBus final {
public:
    // A window's procedure: (message, first parameter, second parameter) -> result.
    using Handler = std::function<int64_t(uint32_t msg, uint64_t wparam, int64_t lparam)>;

    static constexpr int kDefaultSendTimeoutMs = 5000;
    // The platform keeps class names in a buffer of 256 characters with its NUL.
    static constexpr size_t kMaxClassNameLength = 255;
    static constexpr size_t kMaxModulePathLength = 4096;

    // The bus of a device directory, one per directory and process; it lives until
    // releaseSharedInDirectory(deviceDir) and the last user let go. Only a process that
    // publishes a window listens for messages (and runs the bus's two threads).
    static std::shared_ptr<WindowBus> forDevice(const std::filesystem::path& deviceDir);

    // Unpublishes every window of this process and stops listening.
    ~WindowBus();
    WindowBus(const WindowBus&) = delete;
    WindowBus& operator=(const WindowBus&) = delete;

    // Publishes a window of this process below `parent` (kDesktopWindow for a top-level
    // window, else a live window of any process). Its handler runs on this bus's
    // message thread, one message at a time, in the order the messages arrived: a
    // program with a GUI thread hands the work over to that thread itself.
    // kNoWindow when the parent does not exist, the class name is empty or longer than
    // kMaxClassNameLength, the module path is longer than kMaxModulePathLength, the
    // handler is empty, the tree file would grow past its size cap (1 MiB), or the run
    // folder (private to this user) or the socket cannot be set up.
    WindowId publish(std::string className, WindowId parent, std::string modulePath, Handler handler);
    // Removes a window of this process and its descendants of this process. Messages
    // already queued for it are answered as to a window that is gone. A handler that is
    // running is not waited for (it may itself wait for the thread that unpublishes).
    void unpublish(WindowId window);

    // The live children of `parent`, in the order they were published (first child,
    // then each next sibling). Windows of ended processes are left out.
    std::vector<WindowInfo> children(WindowId parent) const;
    std::vector<WindowInfo> topLevelWindows() const { return children(kDesktopWindow); }

    // Sends a message and waits for the handler's result. nullopt when the window does
    // not exist (any more), its process has ended, the handler failed, or no answer came
    // within timeoutMs. Sent from the bus's own message thread (inside a handler) to a
    // window of this process, the handler is called directly, as the platform does for
    // a window of the sending thread. The message thread does not answer other messages
    // while a handler waits in send: a handler that sends to another process whose
    // handler sends back to this one gets nullopt after the time-out.
    std::optional<int64_t> send(WindowId window, uint32_t msg, uint64_t wparam, int64_t lparam,
                                int timeoutMs = kDefaultSendTimeoutMs);
    // Queues a message for the window's handler and returns without waiting for it: true
    // when the window's process took it for a live window of its own (not when thousands
    // of messages already wait there, or it did not take it within two seconds).
    bool post(WindowId window, uint32_t msg, uint64_t wparam, int64_t lparam);

    const std::filesystem::path& deviceDirectory() const;
    // Where this process puts its message socket: <device>/run/windows, or, when that
    // path is too long for a socket address, a private folder named by a hash of the
    // device path under $XDG_RUNTIME_DIR/tripora, or without that a fresh folder of this
    // process with a random name (mkdtemp, 0700) in the temporary folder, made when the
    // first window is published. Empty when none is usable (yet). Other processes find a
    // socket through the tree file, never by this rule.
    std::filesystem::path socketDirectory() const;

private:
    struct Core;
    explicit WindowBus(std::filesystem::path deviceDir);

    std::shared_ptr<Core> m_core;
};

}  // namespace tripora::platform
