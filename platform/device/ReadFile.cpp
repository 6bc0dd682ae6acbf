#include "platform/device/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>

namespace tripora::platform {

ReadFileStatus readFileUpTo(const std::string& path, size_t limit, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadFileStatus::CannotOpen;
    bytes->clear();
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        bytes->append(chunk, static_cast<size_t>(in.gcount()));
        if (bytes->size() > limit) {
            bytes->clear();
            return ReadFileStatus::TooLarge;
        }
    }
    return in.bad() ? ReadFileStatus::Failed : ReadFileStatus::Ok;
}

ReadFileStatus readRegularFileUpTo(const std::string& path, size_t limit, std::string* bytes) {
    // Opening without blocking: a FIFO without a writer would otherwise hold the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadFileStatus::CannotOpen;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadFileStatus::CannotOpen;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return ReadFileStatus::TooLarge;
    }
    bytes->clear();
    char chunk[64 * 1024];
    ReadFileStatus status = ReadFileStatus::Ok;
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = ReadFileStatus::Failed;
            break;
        }
        if (n == 0) break;
        bytes->append(chunk, static_cast<size_t>(n));
        if (bytes->size() > limit) {  // the file grew while being read
            status = ReadFileStatus::TooLarge;
            break;
        }
    }
    ::close(fd);
    if (status != ReadFileStatus::Ok) bytes->clear();
    return status;
}

}  // namespace tripora::platform
