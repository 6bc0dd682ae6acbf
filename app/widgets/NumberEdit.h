// A field for a number: typed characters pass the character rule before the field sees
// them, a typed value above the maximum is taken back, pastes pass the paste rule, and
// the number shows formatted (zero as an empty field). The rules are NumberEditRules.
#pragma once

#include <QLineEdit>

class QMenu;

#include "app/widgets/NumberEditRules.h"

namespace tripora {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

    // Takes the settings and shows `value` formatted.
    void configure(double value, int decimals, bool negativeAllowed, int maxLength = 14,
                   double maxValue = 1e10);
    void setTrimZeros(bool trim);
    const NumberEditRules& rules() const { return m_rules; }

    // Stores the value and shows its formatted text.
    void setValue(double value);
    // Reads the field's text as a number, stores it, shows it formatted and returns it.
    double value();

    // The Paste command of the screens (the frame's Edit > Paste, the paste keys, the
    // context menu): pastes the clipboard text when the paste rule lets it in; otherwise
    // beeps and pastes nothing. The X11 middle-button paste of the selection passes the
    // same rule.
    void pasteFromClipboard();

    // The field's context menu, whose Paste goes through the paste rule too. The caller
    // owns it.
    QMenu* createContextMenu();

signals:
    // A character or a paste was refused (the program beeped).
    void refused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refuse();
    int selectionBegin() const;
    int selectionFinish() const;
    void forgetUndo();

    NumberEditRules m_rules;
    double m_value = 0;
};

}  // namespace tripora
