#include "desktop/SettingsDialog.h"

#include <QWindow>

#include "desktop/ProviderMessage.h"
#include "desktop/ProxyPage.h"

namespace tripora::desktop {

bool runSettingsDialog(const platform::RegKey& deviceKey, uintptr_t parentWindow) {
    if (!canShowWindows() || !ensureQtApplication()) {
        showProviderMessage("There is no display to show the settings dialog on.");
        return false;
    }
    // The sync manager's window, when it names one, carries the dialog.
    QWindow* parent = parentWindow != 0 ? QWindow::fromWinId(static_cast<WId>(parentWindow)) : nullptr;
    const bool accepted = CProxyPage::runFor(deviceKey, nullptr, [parent](CProxyPage& page) {
        if (parent == nullptr) return;
        page.winId();
        page.windowHandle()->setTransientParent(parent);
    });
    delete parent;
    return accepted;
}

}  // namespace tripora::desktop
