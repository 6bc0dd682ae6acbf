#include "app/widgets/TabIcons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tripora {

namespace {

// One look for all seven pictures: dark lines on a light button, white lines on the
// blue button of the tab that shows.
struct Colours {
    QColor top, bottom, border, ink, fill, accent;
};

const Colours kPlain{QColor(0xfc, 0xfc, 0xfc), QColor(0xdf, 0xe3, 0xe8), QColor(0x8e, 0x97, 0xa1),
                     QColor(0x24, 0x30, 0x3c), QColor(0xff, 0xff, 0xff), QColor(0x2a, 0x6f, 0xbd)};
const Colours kSelected{QColor(0x3d, 0x86, 0xd6), QColor(0x1b, 0x55, 0x98), QColor(0x14, 0x42, 0x78),
                        QColor(0xff, 0xff, 0xff), QColor(0x4f, 0x95, 0xe0), QColor(0xff, 0xd5, 0x4f)};

constexpr qreal kLine = 1.4;
const QPointF kCentre(17.5, 12.5);

QPen inkPen(const Colours& c, qreal width = kLine) {
    return QPen(c.ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void drawButton(QPainter& p, const Colours& c) {
    QLinearGradient shade(0, 0, 0, kTabIconSize.height());
    shade.setColorAt(0, c.top);
    shade.setColorAt(1, c.bottom);
    p.fillRect(QRectF(0, 0, kTabIconSize.width(), kTabIconSize.height()), shade);
    p.setPen(QPen(c.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, kTabIconSize.width() - 1, kTabIconSize.height() - 1));
}

// A clock face at ten past ten.
void drawClock(QPainter& p, const Colours& c) {
    const qreal r = 8.5;
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawEllipse(kCentre, r, r);
    p.setPen(inkPen(c, 1.1));
    for (int hour = 0; hour < 12; hour += 3) {
        const qreal a = qDegreesToRadians(hour * 30.0);
        const QPointF dir(qSin(a), -qCos(a));
        p.drawLine(kCentre + dir * (r - 2.4), kCentre + dir * (r - 1.0));
    }
    const auto hand = [&](qreal degrees, qreal length) {
        const qreal a = qDegreesToRadians(degrees);
        p.drawLine(kCentre, kCentre + QPointF(qSin(a), -qCos(a)) * length);
    };
    p.setPen(inkPen(c, 1.6));
    hand(305, 4.6);  // hour hand at about ten
    hand(60, 6.4);   // minute hand at ten past
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(kCentre, 1.5, 1.5);
}

// A globe with its meridians and parallels.
void drawGlobe(QPainter& p, const Colours& c) {
    const qreal r = 9.0;
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawEllipse(kCentre, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.accent, 1.1));
    p.drawEllipse(kCentre, r * 0.45, r);
    p.drawLine(kCentre + QPointF(0, -r), kCentre + QPointF(0, r));
    p.drawLine(kCentre + QPointF(-r, 0), kCentre + QPointF(r, 0));
    const qreal y = r * 0.55;
    const qreal x = qSqrt(r * r - y * y);
    p.drawLine(kCentre + QPointF(-x, -y), kCentre + QPointF(x, -y));
    p.drawLine(kCentre + QPointF(-x, y), kCentre + QPointF(x, y));
    p.setPen(inkPen(c));
    p.drawEllipse(kCentre, r, r);
}

// A banknote with a coin in front of it.
void drawMoney(QPainter& p, const Colours& c) {
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawRoundedRect(QRectF(4.5, 5.5, 21, 12), 1.5, 1.5);
    p.setPen(QPen(c.accent, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(15, 11.5), 3.2, 3.2);
    p.drawRect(QRectF(6.8, 7.8, 16.4, 7.4));
    const QPointF coin(24.5, 16.5);
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawEllipse(coin, 6, 6);
    QFont font;
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(c.accent);
    p.drawText(QRectF(coin.x() - 6, coin.y() - 6, 12, 12), Qt::AlignCenter, QStringLiteral("$"));
}

// A ruler with its scale.
void drawRuler(QPainter& p, const Colours& c) {
    const QRectF body(3.5, 8.5, 28, 9);
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawRect(body);
    for (int i = 1; i < 9; ++i) {
        const qreal x = body.left() + i * body.width() / 9;
        const qreal length = i % 3 == 0 ? 4.5 : 2.5;
        p.setPen(QPen(i % 3 == 0 ? c.ink : c.accent, 1.1));
        p.drawLine(QPointF(x, body.top()), QPointF(x, body.top() + length));
    }
}

// A desk telephone: the receiver resting on the body, with its dial.
void drawTelephone(QPainter& p, const Colours& c) {
    QPainterPath body;
    body.moveTo(11, 13);
    body.lineTo(24, 13);
    body.lineTo(27.5, 21.5);
    body.lineTo(7.5, 21.5);
    body.closeSubpath();
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawPath(body);
    p.setPen(QPen(c.accent, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(17.5, 17.3), 2.6, 2.6);

    QPainterPath handle;
    handle.moveTo(9.5, 10);
    handle.cubicTo(11.5, 4.5, 23.5, 4.5, 25.5, 10);
    p.setPen(QPen(c.ink, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawRoundedRect(QRectF(5, 8.5, 7.5, 3.5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(22.5, 8.5, 7.5, 3.5), 1.5, 1.5);
}

// A T-shirt.
void drawShirt(QPainter& p, const Colours& c) {
    QPainterPath shirt;
    shirt.moveTo(14, 4.5);
    shirt.lineTo(9, 5.8);
    shirt.lineTo(4, 10);
    shirt.lineTo(6.8, 13.6);
    shirt.lineTo(10, 11.6);
    shirt.lineTo(10, 21.5);
    shirt.lineTo(25, 21.5);
    shirt.lineTo(25, 11.6);
    shirt.lineTo(28.2, 13.6);
    shirt.lineTo(31, 10);
    shirt.lineTo(26, 5.8);
    shirt.lineTo(21, 4.5);
    shirt.quadTo(17.5, 9, 14, 4.5);
    shirt.closeSubpath();
    p.setPen(inkPen(c));
    p.setBrush(c.fill);
    p.drawPath(shirt);
    p.setPen(QPen(c.accent, 1.1));
    p.drawLine(QPointF(10, 18.5), QPointF(25, 18.5));
}

// A suitcase with its handle and straps.
void drawSuitcase(QPainter& p, const Colours& c) {
    p.setPen(inkPen(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(13, 4.5, 9, 5), 1.5, 1.5);
    p.setBrush(c.fill);
    p.drawRoundedRect(QRectF(5.5, 8.5, 24, 13), 2, 2);
    p.setPen(QPen(c.accent, 1.6));
    p.drawLine(QPointF(11, 9.5), QPointF(11, 20.5));
    p.drawLine(QPointF(24, 9.5), QPointF(24, 20.5));
}

}  // namespace

QPixmap tabIcon(int tab, bool selected, qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QPixmap pixmap(QSize(qCeil(kTabIconSize.width() * ratio), qCeil(kTabIconSize.height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Colours& colours = selected ? kSelected : kPlain;
    drawButton(p, colours);
    switch (tab) {
        case 0:
            drawClock(p, colours);
            break;
        case 1:
            drawGlobe(p, colours);
            break;
        case 2:
            drawMoney(p, colours);
            break;
        case 3:
            drawRuler(p, colours);
            break;
        case 4:
            drawTelephone(p, colours);
            break;
        case 5:
            drawShirt(p, colours);
            break;
        case 6:
            drawSuitcase(p, colours);
            break;
        default:
            break;
    }
    return pixmap;
}

}  // namespace tripora
