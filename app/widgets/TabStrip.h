// The strip of seven tab buttons along the bottom of the main window. It shows the
// selected picture on the tab that shows and the plain picture on the others; whenever
// it paints it follows the tab stored as "Num", and a tap on a button sends that tab's
// command.
#pragma once

#include <array>

#include <QPixmap>
#include <QWidget>

#include "app/core/CommandIds.h"

namespace tripora {

class ToolTipButton;

// Where the tab that shows is remembered.
inline constexpr char16_t kTabSettingsKey[] = u"Software\\Norvane\\Tripora\\Application\\Tab";
inline constexpr char16_t kTabNumValue[] = u"Num";

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    // Shows the selected picture on button `tab` and the plain one on all others; a tab
    // outside 0 to 6 leaves every button plain.
    void setSelection(int tab);
    int selection() const { return m_selection; }
    ToolTipButton* button(int tab) const { return m_buttons.at(tab); }

    // Left edge of each button: 35 wide, so neighbours share one pixel.
    static constexpr std::array<int, kTabCount> kButtonX = {0, 34, 68, 102, 136, 170, 204};
    static constexpr int kButtonWidth = 35;
    static constexpr int kHeight = 25;
    static constexpr int kWidth = 240;

signals:
    // A button was tapped: the command of its tab (32777 to 32782, 32872). The main
    // window takes it as it takes the "Tabs" menu's commands; connect it queued where the
    // command must arrive after the tap is over.
    void tabCommand(int commandId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void preparePictures();
    void showSelection();

    std::array<ToolTipButton*, kTabCount> m_buttons{};
    std::array<QPixmap, kTabCount> m_plain;
    std::array<QPixmap, kTabCount> m_selected;
    int m_selection = -1;
    qreal m_pictureRatio = 0;
};

}  // namespace tripora
