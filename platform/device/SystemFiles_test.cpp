#include "platform/device/SystemFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/testing/TestSupport.h"

namespace tripora::platform {
namespace {

void makeFile(const std::filesystem::path& file, bool executable) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), executable ? 0700 : 0600);
}

TEST(SystemFiles, NamesMapWithoutRegardToCase) {
    const struct {
        const char* systemName;
        std::optional<std::string_view> library;
        std::optional<std::string_view> program;
    } cases[] = {
        {"Tripora.exe", std::nullopt, "tripora"},
        {"TRIPORA.EXE", std::nullopt, "tripora"},  // the handheld's file names ignore case
        {"TPToday.dll", "libTPToday.so", std::nullopt},
        {"tpdevice.dll", "libTPDevice.so", std::nullopt},
        {"TPDesktop.dll", "libTPDesktop.so", std::nullopt},
        {"Tripora", std::nullopt, std::nullopt},  // only whole names
        {"Tripora.exe ", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linuxLibraryName(c.systemName), c.library) << c.systemName;
        EXPECT_EQ(linuxProgramName(c.systemName), c.program) << c.systemName;
    }
}

TEST(SystemFiles, TheProgramIsFoundBesideTheLibraryOrInItsTree) {
    testing::TempDir dir;
    const auto beside = dir.path() / "beside";
    makeFile(beside / "tripora", true);
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", beside), beside / "tripora");
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", beside.string() + "/"), beside / "tripora");
    EXPECT_EQ(resolveSystemProgram("Other.exe", beside), std::nullopt);
    EXPECT_EQ(resolveSystemProgram("TPToday.dll", beside), std::nullopt);

    // A program that may not be executed, or a folder of that name, is no program.
    const auto broken = dir.path() / "broken";
    makeFile(broken / "tripora", false);
    std::filesystem::create_directories(broken / "sub" / "tripora");
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", broken), std::nullopt);
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", broken / "sub"), std::nullopt);

    // An installed tree, wherever its prefix: the libraries in lib/tripora, the programs in bin.
    const auto prefix = dir.path() / "prefix";
    const auto libraries = prefix / TRIPORA_TEST_INSTALL_LIBDIR / "tripora";
    std::filesystem::create_directories(libraries);
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", libraries), std::nullopt);
    makeFile(prefix / TRIPORA_TEST_INSTALL_BINDIR / "tripora", true);
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", libraries),
              prefix / TRIPORA_TEST_INSTALL_BINDIR / "tripora");
    // Only from the libraries' own folder.
    std::filesystem::create_directories(prefix / "share" / "tripora");
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", prefix / "share" / "tripora"), std::nullopt);

    // This build tree: its libraries' folder finds the built program.
    EXPECT_EQ(resolveSystemProgram("Tripora.exe", testing::builtProgram("lib/tripora")),
              testing::builtProgram("app/tripora"));
}

TEST(SystemFiles, ALibraryFolderOfOnesOwnComesFirst) {
    testing::TempDir dir;
    makeFile(dir.path() / "libTPToday.so", false);
    ::setenv("TRIPORA_LIB_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(resolveSystemLibrary("TPToday.dll"), dir.path() / "libTPToday.so");
    ::unsetenv("TRIPORA_LIB_DIR");
}

}  // namespace
}  // namespace tripora::platform
