/*
 * Builds the DesktopUi function table from this library's Qt code: a message box, the drawn icon,
 * and a settings dialog opened on a registry key read from a hive file. The table is a
 * function-local static, so every caller gets the same instance.
 */
#include "desktop/LinkedDesktopUi.h"

#include <QMessageBox>
#include <QString>

#include <string>

#include "desktop/ProviderIcon.h"
#include "desktop/ProviderWindows.h"
#include "desktop/SettingsDialog.h"
#include "platform/registry/Registry.h"

namespace tripora::desktop {

namespace {

int message(const char* utf8Text) {
    // Returning 0 tells the caller that no box was shown, and showProviderMessage then writes the
    // text to stderr.
    if (!canShowWindows() || !ensureQtApplication()) return 0;
    QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromUtf8(utf8Text), QMessageBox::Ok);
    box.exec();
    return 1;
}

int settings(const char* hiveFileUtf8, int root, const char16_t* keyPath, uintptr_t parentWindow) {
    if (hiveFileUtf8 == nullptr || keyPath == nullptr || (root != 0 && root != 1)) return kSettingsNotSaved;
    auto hive = platform::RegistryHive::open(hiveFileUtf8, nullptr);
    platform::RegKey key;
    if (!hive || hive->openKey(root == 0 ? platform::RegRoot::LocalMachine : platform::RegRoot::ClassesRoot,
                               keyPath, &key) != platform::RegStatus::Ok)
        return kSettingsNotSaved;
    return runSettingsDialog(key, parentWindow);
}

}  // namespace

const DesktopUi& linkedDesktopUi() {
    static const DesktopUi ui{&message, &providerIcon, &settings};
    return ui;
}

}  // namespace tripora::desktop
