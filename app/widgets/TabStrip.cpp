#include "app/widgets/TabStrip.h"

#include <QPainter>

#include "shared/SettingsKey.h"
#include "app/widgets/TabIcons.h"
#include "app/widgets/ToolTipButton.h"

namespace tripora {

namespace {
// The background is erased this wide; the last button covers the rest.
constexpr int kErasedWidth = 238;
}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    for (int tab = 0; tab < kTabCount; ++tab) {
        auto* button = new ToolTipButton(this);
        button->setGeometry(kButtonX[tab], 0, kButtonWidth, kHeight);
        connect(button, &ToolTipButton::clicked, this, [this, tab] { emit tabCommand(kTabCommands[tab]); });
        m_buttons[tab] = button;
    }
    preparePictures();
}

void TabStrip::preparePictures() {
    // The pictures are drawn when a button first shows them: at start only the seven
    // plain ones and the selected tab's.
    m_pictureRatio = devicePixelRatioF();
    m_plain = {};
    m_selected = {};
    showSelection();
}

void TabStrip::setSelection(int tab) {
    if (tab == m_selection) return;
    m_selection = tab;
    showSelection();
}

void TabStrip::showSelection() {
    for (int tab = 0; tab < kTabCount; ++tab) {
        const bool selected = tab == m_selection;
        QPixmap& picture = selected ? m_selected[tab] : m_plain[tab];
        if (picture.isNull()) picture = tabIcon(tab, selected, m_pictureRatio);
        m_buttons[tab]->setBitmap(picture);
    }
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, kErasedWidth, height()), Qt::white);
    if (m_pictureRatio != devicePixelRatioF()) preparePictures();
    int tab = 0;
    SettingsKey(kTabSettingsKey).readNumber(kTabNumValue, &tab, 0);
    setSelection(tab);
}

}  // namespace tripora
