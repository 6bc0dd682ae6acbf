#include "app/widgets/HandheldStyle.h"

#include <QPointer>
#include <QStyleOptionComboBox>

#include "app/widgets/LazyIcon.h"

namespace tripora {

HandheldStyle::HandheldStyle() : QProxyStyle(nullptr) {}

QIcon HandheldStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                  const QWidget* widget) const {
    if (!option &&
        (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)) {
        // Read from Qt's picture files when the button first shows. The base style picks
        // the picture by the application's direction alone when given no option.
        return LazyIcon::of([base = QPointer<QStyle>(baseStyle()), icon] {
            return base ? base->standardIcon(icon, nullptr, nullptr) : QIcon();
        });
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

int HandheldStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // A popup over the field (as some styles open lists) ignores maxVisibleItems and
    // grows to the screen's height; a list under the field keeps to it.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QString HandheldStyle::comboText(const QStyleOptionComboBox& option, const QWidget* widget) const {
    QRect field = subControlRect(CC_ComboBox, &option, SC_ComboBoxEditField, widget);
    // The base style draws the text one pixel in from either side, after the icon.
    field.adjust(1, 0, -1, 0);
    if (!option.currentIcon.isNull()) field.setLeft(field.left() + option.iconSize.width() + 4);
    return option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width());
}

void HandheldStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    if (element == CE_ComboBoxLabel) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            combo && !combo->editable) {
            QStyleOptionComboBox elided(*combo);
            elided.currentText = comboText(*combo, widget);
            QProxyStyle::drawControl(element, &elided, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace tripora
