#include "platform/files/PlatformFiles.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace tripora::platform {

namespace {

struct MappedFile {
    std::string_view platformName;
    std::string_view linuxName;
    bool program;
};

constexpr std::array<MappedFile, 4> kFiles = {{
    {"Tripora.exe", "tripora", true},
    {"TPToday.dll", "libTPToday.so", false},
    {"TPDevice.dll", "libTPDevice.so", false},
    {"TPDesktop.dll", "libTPDesktop.so", false},
}};

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const MappedFile* find(std::string_view platformName) {
    for (const auto& f : kFiles) {
        if (sameName(f.platformName, platformName)) return &f;
    }
    return nullptr;
}

bool usable(const std::filesystem::path& file, bool program) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    return !program || ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> linuxFileName(std::string_view platformName) {
    const MappedFile* f = find(platformName);
    if (!f) return std::nullopt;
    return std::string(f->linuxName);
}

std::filesystem::path programsFromLibraries() { return TRIPORA_PROGRAMS_FROM_LIBRARIES; }
std::filesystem::path librariesFromPrograms() { return TRIPORA_LIBRARIES_FROM_PROGRAMS; }

std::optional<std::filesystem::path> findPlatformFile(const std::filesystem::path& folder,
                                                      std::string_view platformName) {
    const MappedFile* f = find(platformName);
    if (!f || folder.empty()) return std::nullopt;
    const auto beside = folder / std::string(f->linuxName);
    if (usable(beside, f->program)) return beside;
    if (f->program) {
        auto dir = folder.lexically_normal();
        if (!dir.has_filename()) dir = dir.parent_path();
        // Only from the installed libraries' own folder: <prefix>/<libdir>/tripora.
        const auto installed = (dir / programsFromLibraries()).lexically_normal() / std::string(f->linuxName);
        if (dir.filename() == "tripora" && usable(installed, true)) return installed;
    }
    return std::nullopt;
}

}  // namespace tripora::platform
