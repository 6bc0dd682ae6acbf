#include "platform/testing/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/device/DeviceDirectory.h"

extern char** environ;

namespace tripora::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/tripora-test-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

ScopedDevice::ScopedDevice() { platform::setDeviceDirectory(m_dir.path()); }
ScopedDevice::~ScopedDevice() { platform::releaseSharedInDirectory(m_dir.path()); }

std::filesystem::path builtProgram(const std::string& relativePath) {
    const char* dir = std::getenv("TRIPORA_TEST_BIN_DIR");
    return std::filesystem::path(dir && *dir ? dir : TRIPORA_BUILD_DIR) / relativePath;
}

namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int inFd, int outFd,
            int errFd) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (inFd >= 0) dup2(inFd, 0);
        if (outFd >= 0) dup2(outFd, 1);
        if (errFd >= 0) dup2(errFd, 2);
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    const pid_t pid = spawn(argv, env, in[0], out[1], err[1]);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    std::thread writer([&] {
        size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(in[1]);
    });
    ProcessResult result;
    std::thread errReader([&] { result.err = readAll(err[0]); });
    result.out = readAll(out[0]);
    errReader.join();
    writer.join();
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out[2];
    if (pipe(out)) return;
    m_pid = spawn(argv, env, -1, out[1], -1);
    close(out[1]);
    m_out = out[0];
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_waited) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    if (m_out >= 0) close(m_out);
}

bool ChildProcess::readLine(std::string* line, int timeoutMs) {
    while (true) {
        if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
            *line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[512];
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n <= 0) return false;
        m_buffer.append(buf, static_cast<size_t>(n));
    }
}

void ChildProcess::kill(int signal) {
    if (m_pid > 0 && !m_waited) ::kill(m_pid, signal);
}

bool ChildProcess::stop() {
    if (m_pid <= 0 || m_waited) return false;
    ::kill(m_pid, SIGSTOP);
    int status = 0;
    while (true) {
        const pid_t r = waitpid(m_pid, &status, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r != m_pid) return false;
        if (WIFSTOPPED(status)) return true;
        // It ended before it could stop.
        m_waited = true;
        m_status = status;
        return false;
    }
}

int ChildProcess::wait() {
    if (m_pid <= 0) return -1;
    if (!m_waited) {
        waitpid(m_pid, &m_status, 0);
        m_waited = true;
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

SmallFileSystem::SmallFileSystem(const std::string& size) {
    const std::string options = "size=" + size + ",mode=0700";
    m_mounted = ::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!m_mounted) {
        m_refused = errno == EPERM || errno == EACCES;
        m_error = std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    if (m_mounted) ::umount2(m_dir.path().c_str(), MNT_DETACH);
}

namespace {

// The pages that `sql` names in the SQLite file `file` (one page number a row; ?1 is
// `bound` when given) and the file's page size. Opened with `openFlags`: a connection
// that may write folds the write-ahead log into the file when it closes, so that every
// page named is in the file itself. Empty on success, else why not.
std::string findPages(const std::filesystem::path& file, int openFlags, const char* sql,
                      const std::string* bound, std::vector<int64_t>* pages, int64_t* pageSize) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, openFlags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + file.string();
    }
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK) {
        if (bound) sqlite3_bind_text(q, 1, bound->c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) pages->push_back(sqlite3_column_int64(q, 0));
    }
    sqlite3_finalize(q);
    *pageSize = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &q, nullptr) == SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW)
        *pageSize = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return *pageSize > 0 ? std::string() : "cannot read the page size of " + file.string();
}

// Overwrites each of `pages` of `file` with `fill` bytes; false when one could not be.
bool overwritePages(const std::filesystem::path& file, const std::vector<int64_t>& pages, int64_t pageSize,
                    char fill) {
    const std::string garbage(static_cast<size_t>(pageSize), fill);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool written = true;
    for (int64_t page : pages)
        written = written && pwrite(fd, garbage.data(), garbage.size(), (page - 1) * pageSize) == pageSize;
    ::close(fd);
    return written;
}

}  // namespace

std::string damageAPageOfRecords(const std::filesystem::path& storeFile, char fill) {
    std::vector<int64_t> leaves;
    int64_t pageSize = 0;
    const std::string why =
        findPages(storeFile, SQLITE_OPEN_READWRITE,
                  "SELECT pageno FROM dbstat WHERE name = 'os_records' AND pagetype = 'leaf' ORDER BY pageno",
                  nullptr, &leaves, &pageSize);
    if (!why.empty()) return why;
    if (leaves.size() < 3) return "the store has fewer than three pages of records";
    return overwritePages(storeFile, {leaves[leaves.size() / 2]}, pageSize, fill)
               ? std::string()
               : "cannot overwrite a page of " + storeFile.string();
}

std::string damageTable(const std::filesystem::path& file, const std::string& table, char fill) {
    std::vector<int64_t> pages;
    int64_t pageSize = 0;
    const std::string why =
        findPages(file, SQLITE_OPEN_READONLY, "SELECT rootpage FROM sqlite_schema WHERE tbl_name = ?1",
                  &table, &pages, &pageSize);
    if (!why.empty() || pages.empty()) return "no table " + table + " in " + file.string();
    return overwritePages(file, pages, pageSize, fill)
               ? std::string()
               : "cannot overwrite the pages of " + table + " in " + file.string();
}

long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

}  // namespace tripora::testing
