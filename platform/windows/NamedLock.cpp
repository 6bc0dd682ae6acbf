#include "platform/windows/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/device/DeviceDirectory.h"
#include "platform/text/NameHash.h"

namespace tripora::platform {

namespace {

// The readable part of a lock file's name; the hash beside it keeps names apart.
constexpr size_t kShortFormLength = 48;

// The record lock a holder keeps on its whole file beside the flock.
struct flock wholeFileLock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// Whether the name `file` still names the file `own` was read from (not followed if a link).
bool stillInPlace(const std::filesystem::path& file, const struct stat& own) {
    struct stat inPlace {};
    return ::lstat(file.c_str(), &inPlace) == 0 && inPlace.st_ino == own.st_ino &&
           inPlace.st_dev == own.st_dev;
}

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
    const std::filesystem::path locks = file.parent_path();
    if (!ensurePrivateDirectory(deviceDir, error) ||
        !ensurePrivateDirectory(locks.parent_path(), error, DirectoryLinks::Refuse) ||
        !ensurePrivateDirectory(locks, error, DirectoryLinks::Refuse))
        return nullptr;
    // Lock files of this user are never removed: removing one while another process has
    // it open but not yet locked would let two holders lock two different files of the
    // same name. Anything else in a lock file's place (a link, another user's file) is
    // not trusted: it is replaced. Whoever holds the lock then checks that its file is
    // still the one in place, so a replacement racing with it is noticed and retried.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0 && errno == ELOOP) {
            ::unlink(file.c_str());
            continue;
        }
        if (fd < 0) {
            if (error) *error = "cannot open " + file.string() + ": " + std::strerror(errno);
            return nullptr;
        }
        struct stat own {};
        if (fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != geteuid()) {
            if (stillInPlace(file, own)) ::unlink(file.c_str());
            ::close(fd);
            continue;
        }
        if ((own.st_mode & 077) != 0) (void)fchmod(fd, 0600);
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
        if (holds && !stillInPlace(file, own)) {
            ::close(fd);
            continue;
        }
        if (holds) {
            struct flock record = wholeFileLock(F_WRLCK);
            if (::fcntl(fd, F_OFD_SETLK, &record) != 0) {
                if (error) *error = "cannot lock " + file.string() + ": " + std::strerror(errno);
                ::close(fd);
                return nullptr;
            }
        }
        if (alreadyExisted) *alreadyExisted = !holds;
        return std::unique_ptr<NamedLock>(new NamedLock(std::move(file), fd, holds));
    }
    if (error) *error = "cannot take " + file.string() + ": it keeps being replaced";
    return nullptr;
}

bool NamedLock::isHeld(const std::filesystem::path& deviceDir, std::string_view name) {
    const std::filesystem::path file = fileFor(deviceDir, name);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat own {};
    bool held = false;
    if (fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == geteuid()) {
        // F_OFD_GETLK reports a conflicting lock of any other open file description
        // without placing one.
        struct flock probe = wholeFileLock(F_WRLCK);
        held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    return held;
}

NamedLock::NamedLock(std::filesystem::path file, int fd, bool holds)
    : m_file(std::move(file)), m_fd(fd), m_holds(holds) {}

NamedLock::~NamedLock() {
    // Closing the descriptor lets go of the lock.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace tripora::platform
