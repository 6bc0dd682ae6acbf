// The handheld's named mutex, as Tripora uses it: an existence test that tells a second
// copy of a program that the first one runs.
//
// A lock file under <device>/run/locks/, named from the lock's name, held with flock for
// the life of the object. The kernel lets go of it when the holding process ends, even
// when it is killed, so a crashed copy never blocks the next start. The descriptor is
// not inherited by programs the holder starts. The device directory, run/ and run/locks/
// must be private to the user (they are created so); a lock file in a lock's place that
// is not this user's own (a link, another user's file) is ignored and replaced, so
// nobody else can hold a lock of this user.
//
// A holder also keeps an open-file-description record lock on the whole file, so that
// isHeld() can look whether a lock is held without ever taking it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tripora::platform {

class NamedLock final {
public:
    // Opens the lock `name` (names are compared exactly, with regard to case) and takes it
    // unless another holder has it. *alreadyExisted tells whether another holder (in any
    // process, this one included) has it; the object is then returned without holding
    // the lock, as the platform returns a handle to the existing mutex. Null (with a
    // reason in *error) when the lock file cannot be created, or the folders it lives in
    // belong to another user or are open to others.
    static std::unique_ptr<NamedLock> create(const std::filesystem::path& deviceDir, std::string_view name,
                                             bool* alreadyExisted, std::string* error = nullptr);

    // Whether some holder (in any process, this one included) has the lock `name` now.
    // Only looks: it never takes the lock, so a holder starting at the same moment is
    // never turned away by the look. False when the lock file does not exist or is not
    // this user's own regular file. The answer cannot go stale through a crash: a killed
    // holder's lock is gone the moment the process is.
    static bool isHeld(const std::filesystem::path& deviceDir, std::string_view name);

    // The lock file of `name`: a readable short form of the name (its last characters,
    // anything but letters, digits, '.', '-' and '_' turned into '_') and a hash of the
    // whole name, so that names differing anywhere, even in case, get different files.
    static std::filesystem::path fileFor(const std::filesystem::path& deviceDir, std::string_view name);

    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    bool holds() const { return m_holds; }
    const std::filesystem::path& file() const { return m_file; }

private:
    NamedLock(std::filesystem::path file, int fd, bool holds);

    std::filesystem::path m_file;
    int m_fd = -1;
    bool m_holds = false;
};

}  // namespace tripora::platform
