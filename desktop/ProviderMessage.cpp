#include "desktop/ProviderMessage.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tripora::desktop {

namespace {

std::mutex g_hookMutex;
ProviderMessageHook g_hook;

}  // namespace

bool hasUserDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr &&
        (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

bool canShowWindows() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr || hasUserDisplay();
}

bool ensureQtApplication() {
    // A host that runs Qt without widgets cannot show them.
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "tripora-sync";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app != nullptr;
}

ProviderMessageHook setProviderMessageHook(ProviderMessageHook hook) {
    std::lock_guard lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

void showProviderMessage(const std::string& text) {
    {
        std::lock_guard lock(g_hookMutex);
        if (g_hook) {
            g_hook(text);
            return;
        }
    }
    if (canShowWindows() && ensureQtApplication()) {
        QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromStdString(text), QMessageBox::Ok);
        box.exec();
        return;
    }
    std::fprintf(stderr, "TPDesktop: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace tripora::desktop
