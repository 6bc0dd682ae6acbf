// The handheld's file names as the system's data carries them ("Tripora.exe",
// "TPToday.dll", "TPDevice.dll") and the Linux files that stand for them. This is the
// one place where those names are mapped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tripora::platform {

// The Linux file name of a handheld file name ("Tripora.exe" -> "tripora",
// "TPDevice.dll" -> "libTPDevice.so"), compared without regard to case as the handheld
// compares file names; nullopt for a name the table does not list.
std::optional<std::string> linuxFileName(std::string_view platformName);

// Where the programs lie as seen from the folder of the suite's libraries when installed:
// the libraries go to <prefix>/<libdir>/tripora, the programs to <prefix>/<bindir>.
std::filesystem::path programsFromLibraries();
// The way back: the suite's libraries as seen from the programs' folder.
std::filesystem::path librariesFromPrograms();

// The file that the handheld file `platformName` in `folder` stands for: the mapped file
// in that folder, or, for a program asked for in the folder of the installed libraries,
// the installed program (programsFromLibraries()). Only regular files count, and a
// program only when it may be executed. nullopt when the name is not mapped or no such
// file exists.
std::optional<std::filesystem::path> findPlatformFile(const std::filesystem::path& folder,
                                                      std::string_view platformName);

}  // namespace tripora::platform
