#include "app/converters/WearerButton.h"

#include <QPainter>

namespace tripora {

namespace {

QImage letterBitmap(QChar letter) {
    QImage image(18, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, QString(letter));
    return image;
}

}  // namespace

WearerButton::WearerButton(QChar letter, QWidget* parent)
    : QAbstractButton(parent), m_bitmap(letterBitmap(letter)) {
    setText(QString(letter));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void WearerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QImage picture = m_bitmap;
    if (inverted()) picture.invertPixels();
    p.fillRect(rect(), inverted() ? Qt::black : Qt::white);
    p.drawImage((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tripora
