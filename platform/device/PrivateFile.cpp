#include "platform/device/PrivateFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tripora::platform {

namespace {

std::string randomSuffix() {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // Without the kernel's generator, a name nobody can predict well still comes
        // from the process and the clock; O_EXCL keeps it safe either way.
        static uint64_t counter = 0;
        value = (static_cast<uint64_t>(getpid()) << 40) ^ static_cast<uint64_t>(time(nullptr)) ^
                (++counter * 0x9E3779B97F4A7C15ull);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path* temporary,
                          std::string* error) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path path =
            target.parent_path() / ("." + target.filename().native() + "." + randomSuffix() + ".tmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *temporary = path;
            return fd;
        }
        if (errno != EEXIST) {
            if (error) *error = "cannot create " + path.string() + ": " + std::strerror(errno);
            return -1;
        }
    }
    if (error) *error = "cannot create a temporary file beside " + target.string();
    return -1;
}

bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string* error) {
    std::filesystem::path temporary;
    const int fd = createTemporaryBeside(target, &temporary, error);
    if (fd < 0) return false;
    size_t done = 0;
    int writeError = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && writeError == 0) writeError = errno;
    if (writeError == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        if (error) *error = "cannot replace " + target.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (writeError != 0) {
        if (error) *error = "cannot write " + temporary.string() + ": " + std::strerror(writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace tripora::platform
