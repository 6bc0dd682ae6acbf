#include "app/core/CPlaceholderView.h"

#include <QPainter>

namespace tripora {

CPlaceholderView::CPlaceholderView(CTriporaDoc& doc, const QString& tabName, QWidget* parent)
    : CTriporaView(doc, tabName, parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void CPlaceholderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QColor(90, 90, 110));
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, tabName());
}

}  // namespace tripora
