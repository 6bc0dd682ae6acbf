// The handheld's input panel (soft keyboard). There is no soft keyboard on the desktop:
// this keeps its shown / hidden state, which screens set and the frame follows.
#pragma once

#include <QObject>

namespace tripora {

class InputPanel final : public QObject {
    Q_OBJECT
public:
    static InputPanel& instance();

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

signals:
    // The platform's settings-change notice: the panel was shown or hidden.
    void settingsChanged(bool shown);

private:
    bool m_shown = false;
};

}  // namespace tripora
