#include "desktop/ProviderWindows.h"

#include <QApplication>

#include "desktop/ProviderMessage.h"

namespace tripora::desktop {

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

}  // namespace tripora::desktop
