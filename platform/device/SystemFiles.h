// The system's own file names, as its data keeps them ("TPDevice.dll" in the device
// registry's sync objects, "Tripora.exe" beside the Today item), and the Linux files they
// stand for. This is the one place where those names are mapped.
//
// A library name maps to its shared object ("TPDevice.dll" -> "libTPDevice.so"), looked
// for in this order:
//   1. the folder in TRIPORA_LIB_DIR, when that is set;
//   2. lib/tripora beside the running program's folder (an installed tree: bin/ and
//      lib/tripora/ below one prefix);
//   3. lib/tripora of the build tree, when the running program lives in that build tree.
// Names compare without regard to case, as the platform's file names do.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tripora::platform {

// The Linux file name of a system library name; nullopt for a name the system has no
// file for.
std::optional<std::string_view> linuxLibraryName(std::string_view systemName);

// The library file `systemName` stands for; nullopt when the name is unknown or no file
// of that name exists in the places above.
std::optional<std::filesystem::path> resolveSystemLibrary(std::string_view systemName);

// The Linux file name of a system program name ("Tripora.exe" -> "tripora"); nullopt for
// a name the system has no program for.
std::optional<std::string_view> linuxProgramName(std::string_view systemName);

// The program `systemName` stands for when a library in `libraryFolder` starts it from
// its own folder, looked for in this order:
//   1. that folder itself;
//   2. when the folder is lib/tripora of an installed tree, the tree's bin/;
//   3. when the folder is the build tree's lib/tripora, the program's place in the build.
// Only a regular file that may be executed counts; nullopt when the name is unknown or
// there is no such program.
std::optional<std::filesystem::path> resolveSystemProgram(std::string_view systemName,
                                                          const std::filesystem::path& libraryFolder);

}  // namespace tripora::platform
