/*
 * Shows the proxy settings page for one device key, attached to the sync manager's native window
 * when one is given, and maps the outcome to the kSettings result codes.
 */
#include "desktop/SettingsDialog.h"

#include <QWindow>

#include "desktop/DesktopUi.h"
#include "desktop/ProviderWindows.h"
#include "desktop/ProxyPage.h"

namespace tripora::desktop {

int runSettingsDialog(const platform::RegKey& deviceKey, uintptr_t parentWindow) {
    if (!canShowWindows() || !ensureQtApplication()) return kSettingsNoDisplay;
    // The sync manager's window, when it names one, carries the dialog.
    QWindow* parent = parentWindow != 0 ? QWindow::fromWinId(static_cast<WId>(parentWindow)) : nullptr;
    const bool accepted = CProxyPage::runFor(deviceKey, nullptr, [parent](CProxyPage& page) {
        if (parent == nullptr) return;
        // winId() creates the native window, so windowHandle() is not null here.
        page.winId();
        page.windowHandle()->setTransientParent(parent);
    });
    delete parent;
    return accepted ? kSettingsSaved : kSettingsNotSaved;
}

}  // namespace tripora::desktop
