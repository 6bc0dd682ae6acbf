#include "app/widgets/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace tripora {

QImage appIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64 x 64 grid.
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x3d, 0x86, 0xd6));
    tile.setColorAt(1, QColor(0x1b, 0x55, 0x98));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    const QPointF centre(32, 32);
    const qreal r = 22;
    p.setBrush(QColor(0xf4, 0xf8, 0xfc));
    p.setPen(QPen(QColor(0x14, 0x42, 0x78), 2.5));
    p.drawEllipse(centre, r, r);
    // Meridians and parallels.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x7f, 0xae, 0xe0), 1.6));
    p.drawEllipse(centre, r * 0.45, r);
    p.drawLine(centre + QPointF(0, -r), centre + QPointF(0, r));
    p.drawLine(centre + QPointF(-r, 0), centre + QPointF(r, 0));
    const qreal y = r * 0.55;
    const qreal x = qSqrt(r * r - y * y);
    p.drawLine(centre + QPointF(-x, -y), centre + QPointF(x, -y));
    p.drawLine(centre + QPointF(-x, y), centre + QPointF(x, y));
    // The hands at ten past ten.
    const auto hand = [&](qreal degrees, qreal length, qreal width) {
        const qreal a = qDegreesToRadians(degrees);
        p.setPen(QPen(QColor(0x24, 0x30, 0x3c), width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, centre + QPointF(qSin(a), -qCos(a)) * length);
    };
    hand(305, 11, 4.5);
    hand(60, 17, 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    p.drawEllipse(centre, 3.5, 3.5);
    return image;
}

QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(appIconImage(size)));
    return icon;
}

}  // namespace tripora
