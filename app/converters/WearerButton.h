// One of the clothing tab's wearer buttons ("M", "W", "C"): its picture centred in a
// framed button, inverted while the button is pressed or is the current wearer's.
#pragma once

#include <QAbstractButton>
#include <QImage>

namespace tripora {

class WearerButton final : public QAbstractButton {
    Q_OBJECT
public:
    // `letter` names the wearer: M, W or C.
    WearerButton(QChar letter, QWidget* parent);

    // The button's picture, drawn once: the letter in black on white.
    const QImage& bitmap() const { return m_bitmap; }
    // Whether the picture shows inverted now.
    bool inverted() const { return isDown() || isChecked(); }

    QSize sizeHint() const override { return {26, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_bitmap;
};

}  // namespace tripora
