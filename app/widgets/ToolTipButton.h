// A button of the tab strip: it shows one picture, nothing else, and tells its owner when
// the pen is lifted inside it.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace tripora {

class ToolTipButton : public QWidget {
    Q_OBJECT
public:
    explicit ToolTipButton(QWidget* parent = nullptr);

    // Shows `bitmap` from now on and returns the one shown before.
    QPixmap setBitmap(const QPixmap& bitmap);
    const QPixmap& bitmap() const { return m_bitmap; }

signals:
    // The left button was released inside the button.
    void clicked(ToolTipButton* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_bitmap;
};

}  // namespace tripora
