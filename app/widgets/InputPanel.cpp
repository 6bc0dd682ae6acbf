#include "app/widgets/InputPanel.h"

namespace tripora {

InputPanel& InputPanel::instance() {
    static InputPanel panel;
    return panel;
}

void InputPanel::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    emit settingsChanged(shown);
}

}  // namespace tripora
