// Saves pictures of the desktop settings dialog into a folder: as a first opening shows
// it, and with a proxy and its credentials filled in. Prints each file's path.
#include <iostream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "desktop/ProxyPage.h"

// Exits with 2 on wrong arguments, 1 if a picture cannot be written, and 0 when both pictures are
// saved.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: tripora-settings-screenshot DIR\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath's result is not checked; a folder that cannot be made shows up as a failed save.
    QDir().mkpath(dir.path());
    const auto picture = [&](tripora::desktop::CProxyPage& page, const char* name) {
        page.show();
        // Processing events lets the shown page lay out and paint before grab() takes its picture.
        QApplication::processEvents();
        const QString file = dir.filePath(QString::fromLatin1(name));
        if (!page.grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << "\n";
            return false;
        }
        std::cout << file.toStdString() << std::endl;
        return true;
    };
    tripora::desktop::CProxyPage first;
    if (!picture(first, "desktop-settings.png")) return 1;
    tripora::desktop::CProxyPage proxy;
    proxy.show();
    // Index 1 picks the period list's second entry. click() toggles each check box the way a
    // user's click would, emitting its signals.
    proxy.periodList()->setCurrentIndex(1);
    proxy.useProxyBox()->click();
    proxy.hostEdit()->setText(QStringLiteral("proxy.example.com"));
    proxy.portEdit()->setText(QStringLiteral("3128"));
    proxy.useAuthenticationBox()->click();
    proxy.userNameEdit()->setText(QStringLiteral("alice"));
    proxy.passwordEdit()->setText(QStringLiteral("secret"));
    proxy.domainEdit()->setText(QStringLiteral("EXAMPLE"));
    return picture(proxy, "desktop-settings-proxy.png") ? 0 : 1;
}
