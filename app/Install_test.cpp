// `make install` into temporary folders: the tree a desktop expects, a desktop entry that
// desktop-file-validate accepts, and an installed program that finds its own help page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/TestSupport.h"
#include "shared/ContentLocation.h"

namespace tripora {
namespace {

namespace fs = std::filesystem;
using tripora::testing::runProcess;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Width and height from a PNG file's header chunk; {0, 0} when it is no PNG.
std::pair<int, int> pngSize(const fs::path& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    const auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

bool isExecutableFile(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

TEST(MakeInstall, PutsTheProgramsHelpDesktopEntryAndIconAtTheirPlaces) {
    const tripora::testing::TempDir tmp;
    const fs::path home = tmp.path() / "home";
    const fs::path stage = tmp.path() / "stage";
    const fs::path opt = tmp.path() / "opt" / "tripora";
    const struct {
        std::vector<std::string> vars;  // given to make
        fs::path prefix;                // what the installed files name
        fs::path root;                  // where the tree lands
        fs::path autostart;             // where the shell's autostart entry lands
    } cases[] = {
        // The default prefix, ~/.local, staged below DESTDIR; the shell starts with the
        // user's session.
        {{"HOME=" + home.string(), "DESTDIR=" + stage.string()},
         home / ".local",
         stage / (home / ".local").relative_path(),
         stage / (home / ".config/autostart").relative_path()},
        // A prefix of one's own, installed in place.
        {{"PREFIX=" + opt.string()}, opt, opt, opt / "etc/xdg/autostart"},
    };
    const std::string build = tripora::testing::builtProgram("").string();
    for (const auto& c : cases) {
        std::vector<std::string> make = {"/usr/bin/make", "--no-print-directory", "-C", TRIPORA_SOURCE_DIR,
                                         "install",       "BUILD_DIR=" + build};
        make.insert(make.end(), c.vars.begin(), c.vars.end());
        const auto installed = runProcess(make);
        ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
        const fs::path& root = c.root;
        SCOPED_TRACE(root.string());

        EXPECT_TRUE(isExecutableFile(root / "bin/tripora"));
        EXPECT_TRUE(isExecutableFile(root / "bin/tripora-device"));
        EXPECT_TRUE(isExecutableFile(root / "bin/tripora-content"));
        EXPECT_TRUE(isExecutableFile(root / "bin/tripora-shell"));
        // The sound module, where the program looks for it from its own folder.
        EXPECT_TRUE(fs::is_regular_file(root / "bin/../lib/tripora/libtripora-sound.so"));
        for (const char* sound : {"Alarm1.wav", "Alarm2.wav", "Alarm3.wav", "Alarm4.wav"}) {
            EXPECT_EQ(readFile(root / "share/tripora/sounds" / sound),
                      readFile(fs::path(TRIPORA_SOURCE_DIR) / "app/resources/sounds" / sound));
        }
        const fs::path shellEntry = c.autostart / "tripora-shell.desktop";
        EXPECT_NE(readFile(shellEntry).find("\nExec=\"" + (c.prefix / "bin/tripora-shell").string() + "\"\n"),
                  std::string::npos)
            << readFile(shellEntry);
        const auto shellValid = runProcess({"/usr/bin/desktop-file-validate", shellEntry.string()});
        EXPECT_EQ(shellValid.exitCode, 0) << shellValid.out << shellValid.err;
        // The content service's unit and autostart entry serve on the port the device's
        // default content base names.
        const std::string port = "127.0.0.1:" + std::to_string(tripora::kContentServicePort);
        const std::string unit = readFile(root / "share/systemd/user/tripora-content.service");
        EXPECT_NE(unit.find("\nExecStart=" + (c.prefix / "bin/tripora-content").string() + " service\n"),
                  std::string::npos)
            << unit;
        EXPECT_NE(unit.find(port), std::string::npos) << unit;
        const std::string contentEntry = readFile(c.autostart / "tripora-content.desktop");
        EXPECT_NE(contentEntry.find(port), std::string::npos) << contentEntry;
        EXPECT_EQ(std::string(tripora::kDefaultContentBase), "http://" + port);
        EXPECT_EQ(readFile(root / "share/tripora/Tripora.htm"),
                  readFile(fs::path(TRIPORA_SOURCE_DIR) / "app/resources/help/Tripora.htm"));
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            EXPECT_EQ(pngSize(root / "share/icons/hicolor" / folder / "apps/tripora.png"),
                      std::make_pair(size, size))
                << folder;
        }

        // The desktop entry names the installed program (without DESTDIR) and the icon.
        const fs::path entry = root / "share/applications/tripora.desktop";
        const std::string text = readFile(entry);
        EXPECT_NE(text.find("\nExec=\"" + (c.prefix / "bin/tripora").string() + "\"\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("\nIcon=tripora\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nName=Tripora\n"), std::string::npos) << text;
        const auto valid = runProcess({"/usr/bin/desktop-file-validate", entry.string()});
        EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
        EXPECT_EQ(valid.out + valid.err, "");

        // The installed program finds the help page where it was installed.
        const auto usage =
            runProcess({(root / "bin/tripora").string(), "--help"}, {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(usage.exitCode, 0);
        EXPECT_NE(usage.out.find("help page (F1): " + (root / "share/tripora/Tripora.htm").string() + "\n"),
                  std::string::npos)
            << usage.out;
        // The Today item lies with the suite's libraries, where the installed shell finds it.
        EXPECT_TRUE(fs::is_regular_file(root / "lib/tripora/libTPToday.so"));
        const auto shot = runProcess({(root / "bin/tripora-shell").string(), "--device",
                                      (tmp.path() / "device").string(), "--screenshot",
                                      (tmp.path() / "today.png").string()},
                                     {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_EQ(shot.exitCode, 0) << shot.err;
        EXPECT_EQ(shot.err.find("no Today item"), std::string::npos) << shot.err;
        EXPECT_GT(pngSize(tmp.path() / "today.png").first, 0);
        const auto tool = runProcess({(root / "bin/tripora-device").string(), "--help"});
        EXPECT_NE(tool.out.find("usage: tripora-device"), std::string::npos) << tool.out << tool.err;

        // The installed sync host finds the installed device provider: on a device where the
        // program never ran, the provider itself answers (Setup fails), not the host.
        EXPECT_TRUE(fs::is_regular_file(root / "lib/tripora/libTPDevice.so"));
        const tripora::testing::TempDir device;
        const fs::path rates = device.path() / "currency.dat";
        std::ofstream(rates) << "USD,1.25\n";
        const auto push = runProcess({(root / "bin/tripora-sync").string(), "push", "--device",
                                      (device.path() / "d").string(), "rates", rates.string()});
        EXPECT_EQ(push.exitCode, 1) << push.out << push.err;
        EXPECT_NE(push.out.find("Setup 0x80004005\n"), std::string::npos) << push.out << push.err;

        // It registers the installed desktop provider, by the path it was installed at.
        const fs::path desktopLibrary = root / "lib/tripora/libTPDesktop.so";
        EXPECT_TRUE(fs::is_regular_file(desktopLibrary));
        const auto reg = runProcess({(root / "bin/tripora-sync").string(), "register", "--desktop",
                                     (device.path() / "desk").string(), "--device", (device.path() / "d").string()});
        EXPECT_EQ(reg.exitCode, 0) << reg.out << reg.err;
        EXPECT_NE(reg.out.find("DllRegisterServer 0x00000000 (" + fs::weakly_canonical(desktopLibrary).string() + ")\n"),
                  std::string::npos)
            << reg.out << reg.err;
    }
}

}  // namespace
}  // namespace tripora
