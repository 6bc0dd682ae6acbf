#include "app/cities/ClockPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "app/cities/ClockFace.h"

namespace tripora {

namespace {

const QColor kInk(40, 52, 80);
const QColor kAccent(34, 98, 170);
const QColor kPanel(232, 239, 248);
const QColor kPanelEdge(196, 210, 228);

QPixmap blank(int w, int h, qreal dpr) {
    QPixmap p(qRound(w * dpr), qRound(h * dpr));
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    return p;
}

}  // namespace

QPixmap clockFacePicture(int size, qreal dpr) {
    QPixmap p = blank(size, size, dpr);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QRadialGradient fill(r.center(), size / 2.0);
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor(226, 233, 243));
    g.setBrush(fill);
    g.setPen(QPen(kInk, size > 50 ? 2.0 : 1.5));
    g.drawEllipse(r.adjusted(1, 1, -1, -1));
    // Minute and hour marks.
    const QPointF c = r.center();
    const qreal outer = size / 2.0 - 3.0;
    for (int m = 0; m < 60; ++m) {
        const bool hour = m % 5 == 0;
        if (!hour && size < 50) continue;
        const qreal a = qDegreesToRadians(m * 6.0);
        const qreal inner = outer - (hour ? (m % 15 == 0 ? 5.0 : 3.5) : 1.5);
        g.setPen(QPen(hour ? kInk : QColor(140, 150, 170), hour ? (m % 15 == 0 ? 2.0 : 1.2) : 0.8));
        g.drawLine(QPointF(c.x() + inner * qSin(a), c.y() - inner * qCos(a)),
                   QPointF(c.x() + outer * qSin(a), c.y() - outer * qCos(a)));
    }
    g.setBrush(kInk);
    g.setPen(Qt::NoPen);
    g.drawEllipse(c, size > 50 ? 2.5 : 2.0, size > 50 ? 2.5 : 2.0);
    return p;
}

QPixmap clockIconPicture(ClockIcon icon, qreal dpr) {
    QPixmap p = blank(18, 18, dpr);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
        case ClockIcon::Alarm: {
            // A bell.
            QPainterPath bell;
            bell.moveTo(4, 13);
            bell.cubicTo(5, 11, 5, 9, 5, 8);
            bell.cubicTo(5, 4.5, 7, 3, 9, 3);
            bell.cubicTo(11, 3, 13, 4.5, 13, 8);
            bell.cubicTo(13, 9, 13, 11, 14, 13);
            bell.closeSubpath();
            g.setBrush(QColor(240, 180, 40));
            g.setPen(QPen(QColor(120, 80, 10), 1.0));
            g.drawPath(bell);
            g.drawEllipse(QPointF(9, 14.5), 1.6, 1.6);
            g.drawLine(QPointF(3, 13), QPointF(15, 13));
            break;
        }
        case ClockIcon::EditCity: {
            // A pencil over a line.
            g.setPen(QPen(kInk, 1.0));
            g.drawLine(QPointF(2.5, 16), QPointF(15.5, 16));
            g.translate(9, 8.5);
            g.rotate(45);
            g.setBrush(QColor(250, 200, 60));
            g.drawRect(QRectF(-2, -7, 4, 10));
            g.setBrush(QColor(230, 120, 120));
            g.drawRect(QRectF(-2, -8.5, 4, 1.5));
            QPainterPath tip;
            tip.moveTo(-2, 3);
            tip.lineTo(2, 3);
            tip.lineTo(0, 6.5);
            tip.closeSubpath();
            g.setBrush(QColor(240, 220, 180));
            g.drawPath(tip);
            break;
        }
        case ClockIcon::Forecast: {
            // Sun behind a cloud.
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(250, 190, 30));
            g.drawEllipse(QPointF(11.5, 6.5), 4.0, 4.0);
            g.setBrush(QColor(120, 150, 190));
            QPainterPath cloud;
            cloud.setFillRule(Qt::WindingFill);  // the puffs overlap into one cloud
            cloud.addEllipse(QPointF(6, 11.5), 4, 3.5);
            cloud.addEllipse(QPointF(10.5, 10.5), 4.5, 4);
            cloud.addRoundedRect(QRectF(2, 11, 13.5, 4.5), 2, 2);
            g.drawPath(cloud.simplified());
            break;
        }
    }
    return p;
}

void drawClocksBackground(QPainter& g, int width, int height) {
    g.save();
    g.fillRect(QRect(0, 0, width, height), Qt::white);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(kPanelEdge, 1.0));
    g.setBrush(kPanel);
    // The home clock's band across the top, and a panel under each other clock.
    g.drawRoundedRect(QRectF(1.5, 0.5, width - 3.0, 71), 5, 5);
    for (const auto& face : clockFaces()) {
        if (face.hasSecondHand) continue;
        g.drawRoundedRect(QRectF(face.left - 1 + 0.5, face.top - 2 + 0.5, 117, 72), 5, 5);
    }
    g.setPen(QPen(kAccent, 1.0));
    g.drawLine(QPointF(8, height - 1.5), QPointF(width - 8, height - 1.5));
    g.restore();
}

}  // namespace tripora
