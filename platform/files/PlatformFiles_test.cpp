#include "platform/files/PlatformFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/testing/TestSupport.h"

namespace tripora::platform {
namespace {

void makeFile(const std::filesystem::path& file, bool executable) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    ::chmod(file.c_str(), executable ? 0700 : 0600);
}

TEST(PlatformFiles, NamesMapWithoutRegardToCase) {
    const struct {
        const char* platformName;
        std::optional<std::string> linuxName;
    } cases[] = {
        {"Tripora.exe", "tripora"},
        {"TRIPORA.EXE", "tripora"},  // the handheld's file names ignore case
        {"TPToday.dll", "libTPToday.so"},
        {"tpdevice.dll", "libTPDevice.so"},
        {"TPDesktop.dll", "libTPDesktop.so"},
        {"Tripora", std::nullopt},  // only whole names
        {"Tripora.exe ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linuxFileName(c.platformName), c.linuxName) << c.platformName;
}

TEST(PlatformFiles, FindsTheFileBesideOrTheInstalledProgram) {
    testing::TempDir dir;
    const auto beside = dir.path() / "beside";
    makeFile(beside / "tripora", true);
    makeFile(beside / "libTPToday.so", false);
    EXPECT_EQ(findPlatformFile(beside, "Tripora.exe"), beside / "tripora");
    EXPECT_EQ(findPlatformFile(beside, "TPToday.dll"), beside / "libTPToday.so");
    EXPECT_EQ(findPlatformFile(beside, "TPDevice.dll"), std::nullopt);
    EXPECT_EQ(findPlatformFile(beside, "Other.exe"), std::nullopt);

    // A program that may not be executed, or a folder of that name, is no program.
    const auto broken = dir.path() / "broken";
    makeFile(broken / "tripora", false);
    std::filesystem::create_directories(broken / "sub" / "tripora");
    EXPECT_EQ(findPlatformFile(broken, "Tripora.exe"), std::nullopt);
    EXPECT_EQ(findPlatformFile(broken / "sub", "Tripora.exe"), std::nullopt);

    // The installed layout: the libraries' folder <prefix>/<libdir>/tripora, the program
    // in <prefix>/<bindir>, wherever the prefix is.
    const auto prefix = dir.path() / "prefix";
    const auto libraries = (prefix / "bin" / librariesFromPrograms()).lexically_normal();
    const auto programs = (libraries / programsFromLibraries()).lexically_normal();
    EXPECT_EQ(libraries.filename(), "tripora");
    EXPECT_EQ((programs / librariesFromPrograms()).lexically_normal(), libraries);
    std::filesystem::create_directories(libraries);
    EXPECT_EQ(findPlatformFile(libraries, "Tripora.exe"), std::nullopt);
    makeFile(programs / "tripora", true);
    EXPECT_EQ(findPlatformFile(libraries, "Tripora.exe"), programs / "tripora");
    EXPECT_EQ(findPlatformFile(libraries.string() + "/", "Tripora.exe"), programs / "tripora");
    // Libraries are only ever found beside.
    makeFile(programs / "libTPToday.so", false);
    EXPECT_EQ(findPlatformFile(libraries, "TPToday.dll"), std::nullopt);
}

}  // namespace
}  // namespace tripora::platform
