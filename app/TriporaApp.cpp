#include "app/TriporaApp.h"

#include <sys/resource.h>
#include <unistd.h>

#include <strings.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/FirstPaintReport.h"
#include "app/TabViews.h"
#include "app/cities/AlarmController.h"
#include "app/cities/AlarmRules.h"
#include "app/cities/AlarmSettingsDialog.h"
#include "app/cities/AlarmSound.h"
#include "app/cities/CClocksView.h"
#include "shared/ClocksSettings.h"
#include "app/converters/CClothesView.h"
#include "app/converters/CConversionView.h"
#include "app/converters/CCurrencyView.h"
#include "app/converters/CPhonesView.h"
#include "app/cities/CClocksView.h"
#include "app/cities/ClockFace.h"
#include "app/core/AboutDialog.h"
#include "app/core/CMainFrame.h"
#include "app/core/CTriporaDoc.h"
#include "app/core/CommandIds.h"
#include "app/core/HelpWindow.h"
#include "app/map/CMapView.h"
#include "shared/SettingsKey.h"
#include "app/packing/CPackingListView.h"
#include "app/packing/PackingItemDialog.h"
#include "app/packing/PackingRowModel.h"
#include "app/online/ForecastDialog.h"
#include "app/online/ServiceMessageDialog.h"
#include "app/online/WaitingDialog.h"
#include "app/widgets/AppIcon.h"
#include "app/widgets/HandheldStyle.h"
#include "app/widgets/NumberEdit.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/launch/DesktopNotification.h"
#include "platform/launch/LaunchRequests.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/time/DeviceClock.h"
#include "platform/text/Utf.h"
#include "platform/windows/NamedLock.h"
#include "platform/windows/WindowBus.h"
#include "shared/Messages.h"
#include "shared/NotifyTodayItem.h"

namespace tripora {

namespace {

const char* const kUsage =
    "usage: tripora [--device DIR] [--zoom 1..4] [AppRunAtTime | AppRunAfterSync]\n"
    "  --device DIR   the handheld's device directory (default $TRIPORA_DEVICE,\n"
    "                 else $XDG_DATA_HOME/tripora/device)\n"
    "  --zoom N       draw the 240 x 320 screen N times as large (default 2)\n"
    "  --screenshots DIR  save a picture of every tab, the help, a forecast update,\n"
    "                 a city's forecast and the currency dialogs into DIR and end\n"
    "  --help, --version\n";

// Set on a dialog that is pictured under its own name, so that the answering of
// dialogs does not picture it again.
constexpr char kPictured[] = "triporaPictured";

// Pictures the update's waiting dialog, a service message it brings and the forecast
// dialog as they open, under their own names: the waiting dialog lasts only as long as
// its update.
class DialogPictures final : public QObject {
public:
    DialogPictures(QString dir, QObject* parent) : QObject(parent), m_dir(std::move(dir)) {}
    bool forecastPictured() const { return m_forecast; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        QString name;
        if (qobject_cast<WaitingDialog*>(watched)) {
            name = QStringLiteral("updating-forecast.png");
        } else if (qobject_cast<ForecastDialog*>(watched)) {
            name = QStringLiteral("forecast.png");
            m_forecast = true;
        } else if (qobject_cast<ServiceMessageDialog*>(watched)) {
            name = QStringLiteral("service-message.png");
        } else {
            return false;
        }
        auto* dialog = static_cast<QWidget*>(watched);
        dialog->setProperty(kPictured, true);
        QDir().mkpath(m_dir);
        const QString file = QDir(m_dir).filePath(name);
        dialog->grab().save(file);
        std::cout << file.toStdString() << std::endl;
        return false;
    }

private:
    QString m_dir;
    bool m_forecast = false;
};

// The window class under which the frame is known to other processes.
constexpr char kFrameClass[] = "TriporaFrame";
constexpr char kAlarmClass[] = "TriporaAlarm";

// A second start: bring the running copy to the front and pass the launch keyword on,
// then wait a second at idle priority, as the handheld does, and end.
void handOver(platform::WindowBus& bus, const std::string& ownPath, const std::string& commandLine) {
    for (const auto& w : bus.topLevelWindows()) {
        if (strcasecmp(w.modulePath.c_str(), ownPath.c_str()) != 0) continue;
        bus.post(w.id, kMsgActivate, 0, 0);
        if (commandLine == "AppRunAtTime")
            bus.post(w.id, kMsgAlarmLaunch, 0, 0);
        else if (commandLine == "AppRunAfterSync")
            bus.post(w.id, kMsgAfterSyncLaunch, 0, 0);
    }
    const int previous = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, 0, 19);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    setpriority(PRIO_PROCESS, 0, previous);  // may be refused to an unprivileged process; it ends anyway
}

// Runs what can wait until the frame has painted for the first time, right after that
// frame: the user sees the program before the extras are made.
class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(QWidget* frame) { frame->installEventFilter(this); }
    void add(std::function<void()> action) { m_actions.push_back(std::move(action)); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint) {
            m_painted = true;
            watched->removeEventFilter(this);
            // Queued, so that it runs once the whole frame, children too, is painted.
            QTimer::singleShot(0, this, [this] {
                const auto actions = std::move(m_actions);
                for (const auto& action : actions) action();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
    std::vector<std::function<void()>> m_actions;
};

// The window system's connection, with the whole screen drawn at `zoom`, or at the largest
// zoom that fits the screen when `zoom` does not (said on stderr). Offscreen windows show
// on no screen and keep the zoom they are given.
std::unique_ptr<QApplication> startAtZoom(int zoom, int& argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(zoom));
    auto app = std::make_unique<QApplication>(argc, argv);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || QGuiApplication::platformName() == QStringLiteral("offscreen")) return app;
    const QSize available = screen->availableGeometry().size() * screen->devicePixelRatio();
    const int fit = fittingZoom(zoom, available.width(), available.height());
    if (fit == zoom) return app;
    std::cerr << "tripora: --zoom " << zoom << " does not fit the screen (" << available.width() << " x "
              << available.height() << "); using --zoom " << fit << "\n";
    // The zoom is fixed when the connection is made: make it again at the zoom that fits.
    app.reset();
    qputenv("QT_SCALE_FACTOR", QByteArray::number(fit));
    return std::make_unique<QApplication>(argc, argv);
}

int fail(const QString& message) {
    std::cerr << "tripora: " << message.toStdString() << "\n";
    // Without a screen (offscreen runs) nobody could close the box: stderr says it all.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        QMessageBox::critical(nullptr, QStringLiteral("Tripora"), message);
    }
    return 1;
}

}  // namespace

int fittingZoom(int requested, int width, int height) {
    // Room for the window's title bar, which the window manager adds above the screen.
    constexpr int kTitleBar = 32;
    int zoom = requested;
    while (zoom > 1 && (kScreenWidth * zoom > width || kScreenHeight * zoom + kTitleBar > height)) --zoom;
    return zoom;
}

StartOptions parseStartOptions(const std::vector<std::string>& args) {
    StartOptions o;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--exit-after-first-paint") {
            o.exitAfterFirstPaint = true;
        } else if (a == "--visit-all-tabs") {
            o.visitAllTabs = true;
        } else if (a == "--device" || a == "--zoom" || a == "--screenshots") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                o.error = a + " needs a value";
                return o;
            }
            const std::string& v = args[++i];
            if (a == "--device") {
                o.deviceDir = v;
            } else if (a == "--screenshots") {
                o.screenshotDir = v;
            } else if (v.size() == 1 && v[0] >= '1' && v[0] <= '4') {
                o.zoom = v[0] - '0';
            } else {
                o.error = "--zoom takes 1, 2, 3 or 4, not '" + v + "'";
                return o;
            }
        } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
            o.error = "unknown option '" + a + "'";
            return o;
        } else {
            break;
        }
    }
    for (size_t first = i; i < args.size(); ++i) o.commandLine += (i > first ? " " : "") + args[i];
    return o;
}

int runTripora(int argc, char** argv) {
    const StartOptions options = parseStartOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help || options.version || !options.error.empty()) {
        if (!options.error.empty()) {
            std::cerr << "tripora: " << options.error << "\n" << kUsage;
            return 2;
        }
        if (options.version) {
            std::cout << "Tripora 4.0.1\n";
            return 0;
        }
        const QString page = HelpWindow::helpFile();
        std::cout << kUsage
                  << "help page (F1): " << (page.isEmpty() ? std::string("not found") : page.toStdString())
                  << "\n";
        return 0;
    }
    // The whole screen, bitmaps included, is drawn at the zoom.
    int qtArgc = 1;
    std::unique_ptr<QApplication> application = startAtZoom(options.zoom, qtArgc, argv);
    QApplication& app = *application;
    QApplication::setStyle(new HandheldStyle);
    QApplication::setApplicationName(QStringLiteral("Tripora"));
    // The installed desktop entry (tripora.desktop) that the windows belong to.
    QGuiApplication::setDesktopFileName(QStringLiteral("tripora"));

    if (!options.deviceDir.empty()) platform::setDeviceDirectory(options.deviceDir);
    const auto deviceDir = platform::deviceDirectory();
    std::string reason;
    if (!platform::ensurePrivateDirectory(deviceDir, &reason)) {
        return fail(
            QStringLiteral("The device directory cannot be used:\n%1").arg(QString::fromStdString(reason)));
    }

    // The lock is named from the program's own full path, so a copy of the program
    // elsewhere is another instance.
    const std::string ownPath = QCoreApplication::applicationFilePath().toStdString();
    bool existed = false;
    const auto lock = platform::NamedLock::create(deviceDir, ownPath, &existed, &reason);
    if (!lock) {
        // Without its lock the program could not tell a second start from the first: the
        // device's run folder is not usable (another user's, or open to others).
        return fail(
            QStringLiteral("The device directory cannot be used:\n%1").arg(QString::fromStdString(reason)));
    }
    const auto bus = platform::WindowBus::forDevice(deviceDir);
    if (existed) {
        if (bus) handOver(*bus, ownPath, options.commandLine);
        return -1;
    }

    std::string error;
    auto store = platform::ObjectStore::device(&error);
    if (!store || !platform::RegistryHive::device(&error)) {
        return fail(
            QStringLiteral("The device's stores cannot be opened:\n%1").arg(QString::fromStdString(error)));
    }
    CTriporaDoc doc(store);
    doc.onNewDocument();
    if (!doc.seeded().error.empty()) {
        // A first start that could not seed would show empty screens as if all were well.
        return fail(QStringLiteral("The device's stores cannot be written:\n%1")
                        .arg(QString::fromStdString(doc.seeded().error)));
    }

    CMainFrame frame(doc, createTabView);
    frame.onOptionsChanged = [bus] {
        if (bus) notifyTodayItem(*bus, 0);
    };
    // The frame is a window from here on: a second start finds it even while the first
    // start still asks for the home city.
    platform::WindowId published = 0;
    if (bus) {
        // The handler runs on the bus's thread: it reaches the frame only while the frame
        // is there, on the frame's own thread.
        QPointer<CMainFrame> target(&frame);
        published =
            bus->publish(kFrameClass, platform::kDesktopWindow, ownPath,
                         [target](uint32_t msg, uint64_t wparam, int64_t lparam) -> int64_t {
                             int64_t result = 0;
                             auto handle = [&] {
                                 if (target) result = target->handleWindowMessage(msg, wparam, lparam);
                             };
                             if (QThread::currentThread() == qApp->thread()) {
                                 handle();
                             } else {
                                 QMetaObject::invokeMethod(qApp, handle, Qt::BlockingQueuedConnection);
                             }
                             return result;
                         });
        // Other processes stop reaching the frame before it goes.
        QObject::connect(&app, &QCoreApplication::aboutToQuit,
                         [bus, published] { bus->unpublish(published); });
    }
    if (!options.screenshotDir.empty()) {
        // Nobody is there to answer questions (the home city on a first start): each
        // dialog is pictured, then answered with its preselected choice.
        auto* answer = new QTimer(&frame);
        QObject::connect(answer, &QTimer::timeout, [dir = QString::fromStdString(options.screenshotDir)] {
            static int dialogs = 0;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // An update's waiting dialog ends with its update, not with an answer.
            if (!dialog || qobject_cast<WaitingDialog*>(dialog)) return;
            if (!dialog->property(kPictured).toBool()) {
                QDir().mkpath(dir);
                const QString file = QDir(dir).filePath(QStringLiteral("dialog-%1.png").arg(++dialogs));
                dialog->grab().save(file);
                std::cout << file.toStdString() << std::endl;
            }
            dialog->accept();
        });
        answer->start(100);
    }
    frame.restoreTab();
    AfterFirstPaint afterFirstPaint(&frame);
    if (options.exitAfterFirstPaint) {
        // For the start-up benchmark: what comes after the first frame is not counted.
        afterFirstPaint.add([] {
            reportFirstPaint();
            QCoreApplication::quit();
        });
    }
    // The window's icon is drawn at all its sizes, which can wait for the first frame.
    afterFirstPaint.add([] { QApplication::setWindowIcon(appIcon()); });
    frame.show();
    // The alarm's window is a top-level window of the program like the frame; its two
    // answers reach it as commands from other processes too.
    QObject::connect(&frame, &CMainFrame::alarmShown, &frame, [bus, ownPath, &frame](QWidget* box) {
        if (!bus) return;
        QPointer<CMainFrame> target(&frame);
        const auto id = bus->publish(kAlarmClass, platform::kDesktopWindow, ownPath,
                                     [target](uint32_t msg, uint64_t wparam, int64_t) -> int64_t {
                                         if (msg != kMsgCommand) return 0;
                                         const int command = static_cast<int>(wparam);
                                         if (command != kCmdAlarmDismiss && command != kCmdAlarmSnooze)
                                             return 0;
                                         QMetaObject::invokeMethod(qApp, [target, command] {
                                             if (target) target->onCommand(command);
                                         });
                                         return 1;
                                     });
        QObject::connect(box, &QObject::destroyed, [bus, id] { bus->unpublish(id); });
    });
    const platform::DeviceClock deviceClock(deviceDir);
    AlarmSound alarmSound;
    // The alarm shows on the desktop too when the session has a notification service.
    platform::DesktopNotification desktopNotification;
    AlarmController alarm(doc, deviceClock, QString::fromStdString(ownPath), alarmSound);
    alarm.setDesktopNotification(&desktopNotification);
    frame.setAlarmHandler(&alarm);
    if (options.commandLine == "AppRunAtTime") frame.fireAlarm(0, 0);
    // While the device's resident shell runs, it carries out the timed starts (and hands
    // this program's alarm over to it); while none runs, the program carries out its own,
    // and a start that fell due while nothing ran fires once, now. The shell is seen by
    // its lock, which goes with it even when it is killed, so the program takes over at
    // its next look. Each change of who carries them out is said on the output.
    bool shellCarriesOut = false;
    auto carryOutLaunches = [&frame, &deviceClock, &shellCarriesOut, ownPath, deviceDir] {
        const bool shellRuns = platform::NamedLock::isHeld(deviceDir, platform::kResidentShellLock);
        if (shellRuns != shellCarriesOut) {
            shellCarriesOut = shellRuns;
            std::cout << (shellRuns ? "tripora: the resident shell carries out timed starts"
                                    : "tripora: carrying out timed starts itself")
                      << std::endl;
        }
        if (shellRuns) return;
        const auto requests = platform::LaunchRequests::forDevice();
        const auto own = requests.find(text::fromUtf8(ownPath));
        if (own && own->localInstant <= deviceClock.localSeconds() && requests.take(*own))
            frame.fireAlarm(0, 0);
    };
    QTimer launches;
    QObject::connect(&launches, &QTimer::timeout, &frame, carryOutLaunches);
    launches.start(1000);
    QTimer::singleShot(0, &frame, carryOutLaunches);
    if (options.visitAllTabs) {
        QTimer::singleShot(0, &frame, [&frame] {
            for (int tab = 0; tab < kTabCount; ++tab) {
                frame.selectTab(tab);
                QCoreApplication::processEvents();
            }
            std::cout << "peak-kb " << peakMemoryKb() << std::endl;
            QCoreApplication::quit();
        });
    }
    if (!options.screenshotDir.empty()) {
        QTimer::singleShot(0, &frame, [&frame, dir = QString::fromStdString(options.screenshotDir)] {
            QDir().mkpath(dir);
            static const char* const kNames[] = {"clocks",  "map",      "currency", "measurements",
                                                 "dialing", "clothing", "packing"};
            for (int tab = 0; tab < kTabCount; ++tab) {
                frame.selectTab(tab);
                QCoreApplication::processEvents();
                const QString file =
                    QDir(dir).filePath(QStringLiteral("tab-%1-%2.png").arg(tab).arg(kNames[tab]));
                frame.grab().save(file);
                std::cout << file.toStdString() << std::endl;
            }
            // The packing list's two lists and its item dialog (for "Passport", else the
            // first row), leaving the list the user chose as it was.
            if (auto* packing = qobject_cast<CPackingListView*>(frame.view(6))) {
                frame.selectTab(6);
                const PackingMode chosen = packing->mode();
                const std::pair<PackingMode, const char*> lists[] = {{PackingMode::FullList, "full-list"},
                                                                     {PackingMode::MyList, "my-list"}};
                for (const auto& [mode, name] : lists) {
                    packing->setMode(mode);
                    QCoreApplication::processEvents();
                    const QString file = QDir(dir).filePath(QStringLiteral("packing-%1.png").arg(name));
                    frame.grab().save(file);
                    std::cout << file.toStdString() << std::endl;
                }
                packing->setMode(PackingMode::FullList);
                int row = 0;
                for (int i = 0; i < packing->rows().rowCount(); ++i) {
                    if (packing->rows().row(i).description == u"Passport") row = i;
                }
                if (packing->rows().rowCount() > 0) {
                    // Pictured, then closed with Cancel: nothing is changed.
                    QTimer::singleShot(0, &frame, [dir] {
                        if (auto* dialog =
                                qobject_cast<PackingItemDialog*>(QApplication::activeModalWidget())) {
                            const QString file =
                                QDir(dir).filePath(QStringLiteral("packing-item-dialog.png"));
                            dialog->grab().save(file);
                            std::cout << file.toStdString() << std::endl;
                            dialog->reject();
                        }
                    });
                    packing->editRow(row);
                }
                packing->setMode(chosen);
            }
            // The converter tabs at work: an amount converted, a name found, every size
            // chart. The choices the user keeps are left as they were.
            const auto shoot = [&frame, &dir](const QString& name) {
                QCoreApplication::processEvents();
                const QString file = QDir(dir).filePath(name);
                frame.grab().save(file);
                std::cout << file.toStdString() << std::endl;
            };
            // The map now and six hours on: the night side where it really is, then a
            // quarter of a turn further west. The device clock is moved for the second
            // picture and its setting put back byte for byte.
            frame.selectTab(1);
            if (auto* map = qobject_cast<CMapView*>(frame.view(1))) {
                shoot(QStringLiteral("tab-1-map-now.png"));
                const std::filesystem::path setting = platform::deviceDirectory() / "clock.conf";
                std::optional<std::string> saved;
                if (std::ifstream in(setting, std::ios::binary); in) {
                    saved = std::string(std::istreambuf_iterator<char>(in), {});
                }
                platform::DeviceClock clock = platform::DeviceClock::forDevice();
                if (clock.setLocalTime(clock.localSeconds() + 6 * 3600)) {
                    // Two blinks: the marker as before, the clock read anew.
                    map->redrawMap();
                    map->tick();
                    map->tick();
                    shoot(QStringLiteral("tab-1-map-6-hours-later.png"));
                }
                if (saved) {
                    std::ofstream(setting, std::ios::binary | std::ios::trunc) << *saved;
                } else {
                    std::filesystem::remove(setting);
                }
                map->redrawMap();
                map->tick();
                map->tick();
            }
            frame.selectTab(3);
            if (auto* measure = qobject_cast<CConversionView*>(frame.view(3))) {
                measure->amountField()->setText(QStringLiteral("10000000000"));
                shoot(QStringLiteral("tab-3-measurements-amount.png"));
                measure->clearButton()->click();
            }
            frame.selectTab(4);
            if (auto* phones = qobject_cast<CPhonesView*>(frame.view(4))) {
                phones->findField()->setText(QStringLiteral("Bel"));
                shoot(QStringLiteral("tab-4-dialing-find.png"));
                phones->findField()->clear();
            }
            frame.selectTab(5);
            if (auto* clothes = qobject_cast<CClothesView*>(frame.view(5))) {
                const int shown = clothes->currentChart();
                for (int chart = 1; chart <= 9; ++chart) {
                    clothes->selectChart(chart);
                    shoot(QStringLiteral("tab-5-clothing-chart-%1.png").arg(chart));
                }
                clothes->selectChart(shown);
            }
            // Alarm Settings as the alarm icon opens it (closed with Cancel: nothing is
            // changed), and the alarm's bubble with the stored message.
            frame.selectTab(0);
            if (auto* clocks = qobject_cast<CClocksView*>(frame.view(0))) {
                AlarmSettingsDialog dialog(clocks->deviceClock(), clocks->alarmProgram, nullptr, clocks);
                dialog.show();
                QCoreApplication::processEvents();
                const QString file = QDir(dir).filePath(QStringLiteral("alarm-settings.png"));
                dialog.grab().save(file);
                std::cout << file.toStdString() << std::endl;
                dialog.reject();
            }
            {
                std::u16string message;
                SettingsKey(kAlarmKey).readText(u"Alarm_Message", &message, (kMaxAlarmMessage + 1) * 2,
                                                kDefaultAlarmMessage);
                auto* bubble = AlarmController::makeBubble(QString::fromStdU16String(message));
                bubble->show();
                QCoreApplication::processEvents();
                const QString file = QDir(dir).filePath(QStringLiteral("alarm-bubble.png"));
                bubble->grab().save(file);
                std::cout << file.toStdString() << std::endl;
                bubble->close();
            }
            // The currency converter with an amount converted, and its three dialogs, each
            // pictured and then cancelled: nothing is changed.
            frame.selectTab(2);
            if (auto* currency = qobject_cast<CCurrencyView*>(frame.view(2))) {
                currency->field(0, 0)->setText(QStringLiteral("10"));
                currency->field(1, 1)->setText(QStringLiteral("25"));
                shoot(QStringLiteral("tab-2-currency-amounts.png"));
                currency->openCurrencyList(2);
                shoot(QStringLiteral("tab-2-currency-list.png"));
                currency->closeCurrencyList();
                const auto pictureNext = [&dir](const QString& name) {
                    QTimer::singleShot(0, qApp, [dir, name] {
                        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                            const QString file = QDir(dir).filePath(name);
                            dialog->grab().save(file);
                            std::cout << file.toStdString() << std::endl;
                            dialog->reject();
                        }
                    });
                };
                pictureNext(QStringLiteral("currency-update.png"));
                currency->getUpdatedRates();
                pictureNext(QStringLiteral("currency-edit.png"));
                currency->editCurrencies();
                pictureNext(QStringLiteral("currency-details.png"));
                currency->editRate(1);
                currency->clearButton()->click();
            }
            frame.selectTab(kTabCount - 1);  // the tab the tour above ended on
            // About Tripora, with the credit of the sources.
            QTimer::singleShot(0, qApp, [dir] {
                if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
                    const QString file = QDir(dir).filePath(QStringLiteral("about.png"));
                    about->grab().save(file);
                    std::cout << file.toStdString() << std::endl;
                    about->accept();
                }
            });
            frame.onCommand(kCmdAbout);
            // And the help window (F1) at its contents.
            frame.onCommand(kCmdHelp);
            QCoreApplication::processEvents();
            if (HelpWindow* help = frame.helpWindow()) {
                const QString file = QDir(dir).filePath(QStringLiteral("help.png"));
                help->grab().save(file);
                std::cout << file.toStdString() << std::endl;
            }
            // A forecast update from the Clocks tab, pictured while it waits, and then
            // the home city's forecast (or the first clock's with a city), as its icon
            // shows it.
            frame.selectTab(0);
            QCoreApplication::processEvents();
            auto* pictures = new DialogPictures(dir, &frame);
            qApp->installEventFilter(pictures);
            frame.onCommand(kCmdGetUpdate);
            if (auto* clocks = qobject_cast<CClocksView*>(frame.view(0))) {
                // The first clock that has a city (the home clock, unless it has none).
                for (int clock = 0; clock < CClocksView::kClocks; ++clock) {
                    if (!clocks->iconsShown(clock)) continue;
                    const IconSpot icon = forecastIcons()[clock];
                    clocks->tapAt(icon.x + 9, icon.y + 9);
                    break;
                }
            }
            if (!pictures->forecastPictured()) {
                std::cout << "no forecast to picture: the update did not bring one" << std::endl;
            }
            QCoreApplication::quit();
        });
    }
    const int code = app.exec();
    if (bus && published) bus->unpublish(published);  // when the loop ended without quitting
    return code;
}

}  // namespace tripora
