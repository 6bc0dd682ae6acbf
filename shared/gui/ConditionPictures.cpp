#include "shared/gui/ConditionPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tripora {

namespace {

constexpr qreal kDesignSize = 43;

const QColor kSun(247, 178, 35);
const QColor kSunEdge(214, 122, 16);
const QColor kCloud(236, 241, 248);
const QColor kCloudEdge(92, 110, 140);
const QColor kDarkCloud(120, 132, 156);
const QColor kDarkCloudEdge(58, 66, 88);
const QColor kWater(40, 116, 214);
const QColor kIce(120, 190, 235);
const QColor kBolt(255, 214, 40);
const QColor kNight(58, 74, 130);

// A cloud of three puffs on a flat base, filling `box`.
QPainterPath cloudShape(const QRectF& box) {
    const qreal w = box.width(), h = box.height();
    QPainterPath p;
    p.setFillRule(Qt::WindingFill);  // the puffs overlap into one outline
    p.addEllipse(QRectF(box.left(), box.top() + h * 0.38, w * 0.42, h * 0.62));
    p.addEllipse(QRectF(box.left() + w * 0.22, box.top(), w * 0.5, h * 0.85));
    p.addEllipse(QRectF(box.left() + w * 0.55, box.top() + h * 0.25, w * 0.45, h * 0.75));
    p.addRoundedRect(QRectF(box.left() + w * 0.12, box.top() + h * 0.5, w * 0.76, h * 0.5), h * 0.25,
                     h * 0.25);
    return p.simplified();
}

void drawCloud(QPainter& g, const QRectF& box, bool dark) {
    g.setPen(QPen(dark ? kDarkCloudEdge : kCloudEdge, 1.4));
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, dark ? kDarkCloud.lighter(115) : Qt::white);
    fill.setColorAt(1, dark ? kDarkCloud : kCloud);
    g.setBrush(fill);
    g.drawPath(cloudShape(box));
}

void drawSun(QPainter& g, QPointF centre, qreal radius, int rays) {
    g.setPen(QPen(kSunEdge, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < rays; ++i) {
        const qreal a = qDegreesToRadians(360.0 * i / rays + 22.5);
        const QPointF dir(qCos(a), qSin(a));
        g.drawLine(centre + dir * (radius + 2.5), centre + dir * (radius + 6.5));
    }
    QRadialGradient fill(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    fill.setColorAt(0, kSun.lighter(125));
    fill.setColorAt(1, kSun);
    g.setBrush(fill);
    g.setPen(QPen(kSunEdge, 1.2));
    g.drawEllipse(centre, radius, radius);
}

// A falling drop whose tip is at `top`.
void drawDrop(QPainter& g, QPointF top, qreal size, const QColor& colour) {
    QPainterPath d;
    d.moveTo(top);
    d.cubicTo(top + QPointF(size * 0.15, size * 0.45), top + QPointF(size * 0.55, size * 0.7),
              top + QPointF(0, size));
    d.cubicTo(top + QPointF(-size * 0.55, size * 0.7), top + QPointF(-size * 0.15, size * 0.45), top);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawPath(d);
}

// A six-armed flake with little forks.
void drawFlake(QPainter& g, QPointF centre, qreal radius) {
    g.setPen(QPen(kIce.darker(125), 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i + 90);
        const QPointF dir(qCos(a), qSin(a));
        const QPointF end = centre + dir * radius;
        g.drawLine(centre, end);
        const QPointF fork = centre + dir * (radius * 0.6);
        for (int side : {-1, 1}) {
            const qreal b = a + side * qDegreesToRadians(45.0);
            g.drawLine(fork, fork + QPointF(qCos(b), qSin(b)) * (radius * 0.35));
        }
    }
}

void drawPellet(QPainter& g, QPointF centre) {
    g.setPen(QPen(kIce.darker(140), 0.8));
    g.setBrush(Qt::white);
    g.drawEllipse(centre, 2.2, 2.2);
}

void drawBolt(QPainter& g, QPointF top) {
    QPainterPath b;
    b.moveTo(top);
    b.lineTo(top + QPointF(-6, 10));
    b.lineTo(top + QPointF(-1, 10));
    b.lineTo(top + QPointF(-4, 19));
    b.lineTo(top + QPointF(5, 6));
    b.lineTo(top + QPointF(0, 6));
    b.lineTo(top + QPointF(3, 0));
    b.closeSubpath();
    g.setPen(QPen(kSunEdge, 1.0));
    g.setBrush(kBolt);
    g.drawPath(b);
}

void drawMoon(QPainter& g, QPointF centre, qreal radius) {
    QPainterPath disc, bite;
    disc.addEllipse(centre, radius, radius);
    bite.addEllipse(centre + QPointF(radius * 0.55, -radius * 0.35), radius * 0.85, radius * 0.85);
    QLinearGradient fill(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    fill.setColorAt(0, QColor(255, 240, 170));
    fill.setColorAt(1, QColor(240, 200, 80));
    g.setPen(QPen(kNight, 1.2));
    g.setBrush(fill);
    g.drawPath(disc.subtracted(bite));
}

void drawStar(QPainter& g, QPointF centre, qreal radius) {
    QPainterPath s;
    for (int i = 0; i < 8; ++i) {
        const qreal r = i % 2 ? radius * 0.35 : radius;
        const qreal a = qDegreesToRadians(45.0 * i - 90);
        const QPointF p = centre + QPointF(qCos(a), qSin(a)) * r;
        if (i == 0)
            s.moveTo(p);
        else
            s.lineTo(p);
    }
    s.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(kNight);
    g.drawPath(s);
}

}  // namespace

QImage conditionPicture(int bitmap, int size, qreal dpr) {
    if (size < 1) return {};
    switch (bitmap) {
        case 193:
        case 195:
        case 199:
        case 204:
        case 207:
        case 211:
        case 216:
        case 224:
        case 226:
            break;
        default:
            return {};
    }
    QImage p(qRound(size * dpr), qRound(size * dpr), QImage::Format_ARGB32_Premultiplied);
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 43-pixel square.
    g.scale(size / kDesignSize, size / kDesignSize);
    const QRectF upperCloud(3, 6, 37, 22);
    switch (bitmap) {
        case 193:  // sunny
            drawSun(g, QPointF(21.5, 21.5), 10, 8);
            break;
        case 195:  // partly cloudy: the sun behind a cloud
            drawSun(g, QPointF(26, 15), 8, 8);
            drawCloud(g, QRectF(2, 17, 31, 20), false);
            break;
        case 199:  // cloudy: two clouds
            drawCloud(g, QRectF(13, 6, 27, 17), true);
            drawCloud(g, QRectF(2, 14, 34, 22), false);
            break;
        case 204:  // drizzle: short light streaks
            drawCloud(g, upperCloud, false);
            g.setPen(QPen(kWater.lighter(125), 1.4, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 5; ++i) {
                const QPointF at(9 + 6.5 * i, 31 + (i % 2) * 4);
                g.drawLine(at, at + QPointF(-1, 3));
            }
            break;
        case 207:  // rain: full drops
            drawCloud(g, upperCloud, false);
            for (int i = 0; i < 4; ++i) drawDrop(g, QPointF(10 + 8 * i, 29 + (i % 2) * 3), 8, kWater);
            break;
        case 211:  // snow: flakes
            drawCloud(g, upperCloud, false);
            drawFlake(g, QPointF(11, 35), 5);
            drawFlake(g, QPointF(22, 37), 4.5);
            drawFlake(g, QPointF(33, 34), 5);
            break;
        case 216:  // sleet: drops and ice pellets
            drawCloud(g, upperCloud, false);
            drawDrop(g, QPointF(10, 29), 8, kWater);
            drawPellet(g, QPointF(18, 35));
            drawDrop(g, QPointF(26, 30), 8, kWater);
            drawPellet(g, QPointF(34, 36));
            break;
        case 224:  // storm: a dark cloud and a bolt
            drawCloud(g, QRectF(3, 4, 37, 22), true);
            drawBolt(g, QPointF(23, 22));
            break;
        case 226:  // clear (the night's): the moon and stars
            drawMoon(g, QPointF(19, 24), 13);
            drawStar(g, QPointF(34, 10), 4.5);
            drawStar(g, QPointF(36, 27), 3);
            break;
    }
    return p;
}

}  // namespace tripora
