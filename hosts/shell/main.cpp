// tripora-shell: the device's resident shell. It carries out the timed starts and shows
// the Today screen with the hosted Today items. Runs until SIGTERM or SIGINT.
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include "hosts/shell/ResidentShell.h"
#include "hosts/shell/TodayScreen.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/device/SystemFiles.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/windows/NamedLock.h"

namespace {

// Written by the SIGTERM/SIGINT handler and read both by the Qt stop-check timer and by the
// timed-start thread; atomic so the handler may set it. main also sets it after the event loop
// ends, so the thread stops before the join.
std::atomic<bool> g_stop{false};
void onSignal(int) { g_stop = true; }

constexpr char kUsage[] =
    "usage: tripora-shell [--device DIR] [--item LIBRARY]... [--zoom 1..4] [--report FILE]\n"
    "       tripora-shell [--device DIR] [--item LIBRARY]... [--zoom 1..4] --screenshot FILE\n"
    "  --item LIBRARY     host this Today item (default: the suite's libTPToday.so)\n"
    "  --zoom N           draw the 240 x 320 Today screen N times as large (default 2)\n"
    "  --report FILE      after each refresh, write what the Today screen shows to FILE\n"
    "  --screenshot FILE  save a picture of the Today screen (PNG) and end; needs no display\n";

// ok turns false on any unrecognised argument or a flag with no value after it; parsing still goes
// on to the end.
struct Options {
    std::vector<std::filesystem::path> items;
    std::string report;
    std::string screenshot;
    int zoom = 2;
    bool ok = true;
};

// --device is applied at once through setDeviceDirectory rather than kept in Options. --item
// accumulates, and a repeated --report, --screenshot or --zoom keeps its last value.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--device" && hasValue) {
            tripora::platform::setDeviceDirectory(argv[++i]);
        } else if (a == "--item" && hasValue) {
            o.items.emplace_back(argv[++i]);
        } else if (a == "--report" && hasValue) {
            o.report = argv[++i];
        } else if (a == "--screenshot" && hasValue) {
            o.screenshot = argv[++i];
        } else if (a == "--zoom" && hasValue && std::strlen(argv[i + 1]) == 1 && argv[i + 1][0] >= '1' &&
                   argv[i + 1][0] <= '4') {
            // Only a single digit from 1 to 4 gets here; "0", "5" or "10" falls to the else branch
            // and makes the usage fail.
            o.zoom = argv[++i][0] - '0';
        } else {
            o.ok = false;
        }
    }
    return o;
}

// The suite's Today item, where the system keeps its libraries.
std::vector<std::filesystem::path> installedItems() {
    // Empty when the system keeps no such library, and main then warns that the screen shows only
    // the date.
    if (auto item = tripora::platform::resolveSystemLibrary("TPToday.dll")) return {*item};
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tripora;
    Options options = parse(argc, argv);
    if (!options.ok) {
        std::cerr << kUsage;
        return 2;
    }
    // The installed item is used only when no --item was given at all.
    if (options.items.empty()) options.items = installedItems();
    if (options.items.empty())
        std::cerr << "tripora-shell: no Today item found; the Today screen shows the date only\n";
    const auto device = platform::deviceDirectory();
    std::string reason;
    if (!platform::ensurePrivateDirectory(device, &reason)) {
        std::cerr << "tripora-shell: the device directory cannot be used: " << reason << "\n";
        return 1;
    }
    // Without a window system the screen is drawn off-screen: the timed starts, the
    // items' refresh, the report and the screenshot all work the same.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must come before any QApplication is built, because Qt picks its platform plugin when
        // the application is constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Also set before the application exists; at the default zoom 2 the 240 x 320 screen is drawn
    // as 480 x 640.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(options.zoom));
    const platform::DeviceClock clock(device);

    // A screenshot takes no lock, publishes no windows and installs no signal handlers, so it can
    // run beside a resident shell on the same device.
    if (!options.screenshot.empty()) {
        QApplication app(argc, argv);
        shell::TodayScreen screen(device, clock, nullptr, platform::kNoWindow);
        for (const auto& item : options.items) {
            if (!screen.addItem(item, &reason)) std::cerr << "tripora-shell: " << reason << "\n";
        }
        screen.refreshItems();
        screen.refreshItems();
        const qreal dpr = screen.devicePixelRatioF();
        // The image is sized in device pixels (240 x 320 times a ratio of 2 gives 480 x 640);
        // setting the ratio lets render draw in the widget's logical coordinates.
        QImage picture(screen.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        screen.render(&picture);
        if (!picture.save(QString::fromStdString(options.screenshot), "PNG")) {
            std::cerr << "tripora-shell: cannot write " << options.screenshot << "\n";
            return 1;
        }
        return 0;
    }

    bool running = false;
    // One lock per device directory: running comes back true when another shell holds it, and that
    // case ends with 0 rather than an error.
    const auto lock = platform::NamedLock::create(device, platform::kResidentShellLock, &running, &reason);
    if (!lock) {
        std::cerr << "tripora-shell: " << reason << "\n";
        return 1;
    }
    if (running) {
        std::cerr << "tripora-shell: a shell already runs on " << device << "\n";
        return 0;
    }
    struct sigaction sa {};
    // The handler only sets g_stop; the Qt side notices it through the timer below and the timed
    // starts through run().
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Started programs are not waited for: the kernel reaps them.
    signal(SIGCHLD, SIG_IGN);

    QApplication app(argc, argv);
    // The window chain the program and the sync provider walk to the Today items:
    // the desktop, the shell's "Worker", its "Worker", the items' windows.
    auto bus = platform::WindowBus::forDevice(device);
    // The published windows answer every message with 0.
    const auto none = [](uint32_t, uint64_t, int64_t) -> int64_t { return 0; };
    const auto outer = bus->publish("Worker", platform::kDesktopWindow, "tripora-shell", none);
    // The inner window is published only under an outer one, so a failed outer publish leaves both
    // unreachable.
    const auto inner = outer == platform::kNoWindow ? platform::kNoWindow
                                                    : bus->publish("Worker", outer, "tripora-shell", none);
    if (inner == platform::kNoWindow)
        std::cerr << "tripora-shell: the Today items cannot be reached by others\n";

    // With no reachable window chain the screen is given no bus at all.
    shell::TodayScreen screen(device, clock, inner == platform::kNoWindow ? nullptr : bus, inner);
    for (const auto& item : options.items) {
        if (!screen.addItem(item, &reason)) std::cerr << "tripora-shell: " << reason << "\n";
    }
    if (!options.report.empty()) screen.setReportFile(options.report);
    screen.show();
    screen.startRefreshing();

    shell::ResidentShell launches(device, clock, shell::ResidentShell::processStarter(device), std::cout,
                                  std::cerr);
    // This first stdout line, ending "with N Today item(s)", is what a parent process can read to
    // learn the shell is up.
    std::cout << "tripora-shell: running on " << device.string() << " with " << screen.itemCount()
              << " Today item(s)" << std::endl;
    // Timed starts run on their own thread until g_stop is set; launches is captured by reference,
    // so the thread must be joined before main returns.
    std::thread timed([&launches] { launches.run(g_stop); });
    QTimer stopCheck;
    // Polled every 100 ms because the signal handler itself cannot call into Qt.
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (g_stop) QCoreApplication::quit();
    });
    stopCheck.start(100);
    app.exec();
    // The event loop may also end without a signal, so the flag is set here as well to stop the
    // timed-start thread.
    g_stop = true;
    timed.join();
    return 0;
}
