#include "platform/windows/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/text/NameHash.h"

namespace tripora::platform {

namespace {

// The readable part of a lock file's name; the hash beside it keeps names apart.
constexpr size_t kShortFormLength = 48;


std::string shortForm(std::string_view name) {
    if (name.size() > kShortFormLength) name = name.substr(name.size() - kShortFormLength);
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out;
}

}  // namespace

std::filesystem::path NamedLock::fileFor(const std::filesystem::path& deviceDir, std::string_view name) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(text::nameHash(name)));
    return deviceDir / "run" / "locks" / (shortForm(name) + "-" + hash + ".lock");
}

std::unique_ptr<NamedLock> NamedLock::create(const std::filesystem::path& deviceDir, std::string_view name,
                                             bool* alreadyExisted, std::string* error) {
    if (alreadyExisted) *alreadyExisted = false;
    std::filesystem::path file = fileFor(deviceDir, name);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return nullptr;
    }
    // Lock files are never removed: removing one while another process has it open but
    // not yet locked would let two holders lock two different files of the same name.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error) *error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno != EWOULDBLOCK) {
        if (error) *error = "cannot lock " + file.string() + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    const bool holds = result == 0;
    if (alreadyExisted) *alreadyExisted = !holds;
    return std::unique_ptr<NamedLock>(new NamedLock(std::move(file), fd, holds));
}

NamedLock::NamedLock(std::filesystem::path file, int fd, bool holds)
    : m_file(std::move(file)), m_fd(fd), m_holds(holds) {}

NamedLock::~NamedLock() {
    // Closing the descriptor lets go of the lock.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace tripora::platform
