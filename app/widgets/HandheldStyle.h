// The program's look over the desktop's own style, for a small screen: a drop-down list
// whose entry is too long for its field shows it cut with "…" instead of clipped
// mid-letter, and an open drop-down list is a list of its maxVisibleItems rows (ten
// unless a screen says otherwise) under the field, not a popup as tall as the screen.
// The overflow buttons of menu and tool bars get their pictures when they first show
// (every menu bar makes one, which mostly never shows).
// The program sets it for the whole application.
#pragma once

#include <QProxyStyle>

class QStyleOptionComboBox;

namespace tripora {

class HandheldStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Over the application's default style.
    HandheldStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The text a drop-down list shows for its current entry: whole when it fits the
    // field, else cut at the right with "…" so that it fits.
    QString comboText(const QStyleOptionComboBox& option, const QWidget* widget) const;
};

}  // namespace tripora
