// Helpers for the tests: fresh temporary device directories and real child processes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tripora::testing {

// A fresh temporary directory, removed with everything in it when the object goes.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A temporary device directory that is this process's device for the object's lifetime.
class ScopedDevice final {
public:
    ScopedDevice();
    ~ScopedDevice();
    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

// Path of an executable built by this project, e.g. "tools/device/tripora-device",
// below the build directory (or $TRIPORA_TEST_BIN_DIR).
std::filesystem::path builtProgram(const std::string& relativePath);

struct ProcessResult {
    int exitCode = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a program to completion with extra "NAME=value" environment entries and
// optional standard input.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                         const std::string& input = {});

// A running child process whose standard output can be read line by line.
class ChildProcess final {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Reads one line of the child's output (without the newline); false at its end or
    // when nothing arrives within the time-out.
    bool readLine(std::string* line, int timeoutMs = 20000);
    void kill(int signal);
    // Stops the child (SIGSTOP) and returns once the kernel reports it stopped: after
    // this it runs no instruction until SIGCONT. False when it ended instead.
    bool stop();
    // Waits for the child to end and returns its exit code (-1 after a signal).
    int wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_waited = false;
    int m_status = 0;
};

// A small tmpfs mounted on a fresh folder for the object's life: a disk that fills up.
// Mounting needs root; mounted() says whether it worked and error() why not.
class SmallFileSystem final {
public:
    explicit SmallFileSystem(const std::string& size = "256k");
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return m_mounted; }
    // Whether the system refused the mount itself (no privilege to mount here, as in a
    // container without it), as opposed to a failure of the mount.
    bool refused() const { return m_refused; }
    const std::string& error() const { return m_error; }
    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    bool m_mounted = false;
    bool m_refused = false;
    std::string m_error;
};

// Overwrites a leaf page of the object store's records in the middle of `storeFile` with
// `fill` bytes, as a failing disk would. Empty on success, else why it could not.
std::string damageAPageOfRecords(const std::filesystem::path& storeFile, char fill);

// Overwrites every page of `table` in the SQLite file `file` (its rows and its indexes)
// with `fill` bytes, so that the file still opens but reading the table fails. No
// process may have the file open. Empty on success, else why it could not.
std::string damageTable(const std::filesystem::path& file, const std::string& table, char fill);

// The peak resident memory of this process so far, in kilobytes (-1 when unknown): a
// test compares it before and after work that must stay within a memory bound.
long peakResidentKb();

}  // namespace tripora::testing
