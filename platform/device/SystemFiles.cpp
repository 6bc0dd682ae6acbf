#include "platform/device/SystemFiles.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace tripora::platform {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLibraries{{
    {"TPDevice.dll", "libTPDevice.so"},
    {"TPDesktop.dll", "libTPDesktop.so"},
    {"TPToday.dll", "libTPToday.so"},
}};

struct SystemProgram {
    std::string_view systemName;
    std::string_view file;
    std::string_view inBuild;  // its place below the build tree
};

constexpr std::array<SystemProgram, 1> kPrograms{{
    {"Tripora.exe", "tripora", "app/tripora"},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::filesystem::path runningProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool isRegularFile(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

bool isProgram(const std::filesystem::path& file) {
    return isRegularFile(file) && ::access(file.c_str(), X_OK) == 0;
}

const SystemProgram* findProgram(std::string_view systemName) {
    for (const auto& p : kPrograms) {
        if (equalIgnoringCase(p.systemName, systemName)) return &p;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string_view> linuxLibraryName(std::string_view systemName) {
    for (const auto& [name, file] : kLibraries) {
        if (equalIgnoringCase(name, systemName)) return file;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> resolveSystemLibrary(std::string_view systemName) {
    const auto file = linuxLibraryName(systemName);
    if (!file) return std::nullopt;
    if (const char* dir = std::getenv("TRIPORA_LIB_DIR"); dir && *dir) {
        if (isRegularFile(std::filesystem::path(dir) / *file)) return std::filesystem::path(dir) / *file;
    }
    const std::filesystem::path program = runningProgram();
    if (!program.empty()) {
        const auto installed =
            program.parent_path().parent_path() / TRIPORA_INSTALL_LIBDIR / "tripora" / *file;
        if (isRegularFile(installed)) return installed;
        const std::filesystem::path build = TRIPORA_BUILD_DIR;
        const auto [end, unused] = std::mismatch(build.begin(), build.end(), program.begin(), program.end());
        (void)unused;
        if (end == build.end() && isRegularFile(build / "lib" / "tripora" / *file))
            return build / "lib" / "tripora" / *file;
    }
    return std::nullopt;
}

std::optional<std::string_view> linuxProgramName(std::string_view systemName) {
    const SystemProgram* p = findProgram(systemName);
    if (!p) return std::nullopt;
    return p->file;
}

std::optional<std::filesystem::path> resolveSystemProgram(std::string_view systemName,
                                                          const std::filesystem::path& libraryFolder) {
    const SystemProgram* p = findProgram(systemName);
    if (!p || libraryFolder.empty()) return std::nullopt;
    auto folder = libraryFolder.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    if (isProgram(folder / p->file)) return folder / p->file;

    // An installed tree: <prefix>/<libdir>/tripora holds the libraries, <prefix>/<bindir>
    // the programs.
    const std::filesystem::path libraries = std::filesystem::path(TRIPORA_INSTALL_LIBDIR) / "tripora";
    std::filesystem::path prefix = folder;
    bool installed = true;
    for (auto part = libraries.end(); part != libraries.begin();) {
        --part;
        if (prefix.filename() != *part) {
            installed = false;
            break;
        }
        prefix = prefix.parent_path();
    }
    const auto inPrefix = prefix / TRIPORA_INSTALL_BINDIR / p->file;
    if (installed && isProgram(inPrefix)) return inPrefix;

    const std::filesystem::path build = TRIPORA_BUILD_DIR;
    if (folder == (build / "lib" / "tripora").lexically_normal() && isProgram(build / p->inBuild)) {
        return build / p->inBuild;
    }
    return std::nullopt;
}

}  // namespace tripora::platform
