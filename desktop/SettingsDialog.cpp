#include "desktop/SettingsDialog.h"

#include <QWindow>

#include "desktop/ProviderMessage.h"
#include "desktop/ProxyPage.h"

namespace tripora::desktop {

bool runSettingsDialog(const platform::RegKey &deviceKey,
                       uintptr_t parentWindow) {
  if (!canShowWindows() || !ensureQtApplication()) {
    showProviderMessage("There is no display to show the settings dialog on.");
    return false;
  }
  CProxyPage page;
  page.setDeviceKey(deviceKey);
  // The sync manager's window, when it names one, carries the dialog.
  QWindow *parent = parentWindow != 0
                        ? QWindow::fromWinId(static_cast<WId>(parentWindow))
                        : nullptr;
  if (parent != nullptr) {
    page.winId();
    page.windowHandle()->setTransientParent(parent);
  }
  const bool accepted = page.exec() == QDialog::Accepted && page.save();
  delete parent;
  return accepted;
}

} // namespace tripora::desktop
