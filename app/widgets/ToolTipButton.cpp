#include "app/widgets/ToolTipButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace tripora {

ToolTipButton::ToolTipButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NvToolTipButtonWnd"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPixmap ToolTipButton::setBitmap(const QPixmap& bitmap) {
    QPixmap old = m_bitmap;
    if (bitmap.cacheKey() != m_bitmap.cacheKey()) {
        m_bitmap = bitmap;
        update();
    }
    return old;
}

void ToolTipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_bitmap.isNull()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.drawPixmap(0, 0, m_bitmap);
}

void ToolTipButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ToolTipButton::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(this);
}

}  // namespace tripora
