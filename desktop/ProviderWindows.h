// Qt windows for the provider's interface module: whether one can be shown, and the
// QApplication they need.
#pragma once

namespace tripora::desktop {

// True when a window can be shown: the process already runs a QApplication (a Qt host,
// which chose its platform), or it has a display (hasUserDisplay).
bool canShowWindows();

// Makes sure the process has a QApplication: the existing one, or one made for the
// provider's dialogs and message boxes and kept for the life of the process.
bool ensureQtApplication();

}  // namespace tripora::desktop
